/*
 * Feeds scene lights and system or probe set parameters to the kit's update manager as queued
 * commands, and computes the hashes that identify lights. GatherLightSet walks the enabled, active
 * lights and files each under its ComputeLightHash, so a changed light appears under a new key.
 * UpdateEnlightenLight takes such a hash as the light's identifier and translates the light into
 * the record of its type. Colours pass through GammaToLinearGI on the way.
 */
#include "Runtime/GI/GIUpdateCommands.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

// The sRGB curve up to 1, then a plain power of 2.2 so that over-bright values keep growing: 2
// gives about 4.59. Negative input takes the linear part and stays negative.
float GammaToLinearGI(float v) {
  if (v <= 0.04045f) return v / 12.92f;
  if (v < 1.0f) return std::pow((v + 0.055f) / 1.055f, 2.4f);
  if (v == 1.0f) return 1.0f;
  return std::pow(v, 2.2f);
}

void EnqueueSetSystemParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                               const Geo::GeoGuid& parameter, void (Enlighten::BaseSystem::*setter)(Geo::GeoGuid)) {
  Enlighten::SetParameterCommand<Enlighten::BaseSystem, Geo::GeoGuid> command(system, parameter, setter);
  manager.EnqueueCommand(command);
}

void EnqueueSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& probeSet,
                         const Geo::GeoGuid& parameter, void (Enlighten::BaseProbeSet::*setter)(Geo::GeoGuid)) {
  Enlighten::SetParameterCommand<Enlighten::BaseProbeSet, Geo::GeoGuid> command(probeSet, parameter, setter);
  manager.EnqueueCommand(command);
}

void EnqueueSetParameter(Enlighten::MultithreadCpuUpdateManager& manager, const Geo::GeoGuid& system,
                         const Enlighten::SystemAlbedoData& albedo) {
  Enlighten::SetParameterCommand<Enlighten::BaseSystem, Enlighten::SystemAlbedoData> command(
      system, albedo, &Enlighten::BaseSystem::SetAlbedoData);
  manager.EnqueueCommand(command);
}

// False means that nothing was queued: no manager, no light, a type other than spot, directional
// or point, or zero bounce. It does not remove a light queued earlier under the same hash.
bool UpdateEnlightenLight(const Geo::GeoGuid& lightHash, const Light* light,
                          Enlighten::MultithreadCpuUpdateManager* manager, EnlightenRuntimeManager& runtime) {
  if (manager == nullptr || light == nullptr) return false;
  const int32_t type = light->GetType();
  if (type != kLightSpot && type != kLightDirectional && type != kLightPoint) return false;
  const float bounce = light->GetBounceIntensity();
  if (bounce == 0.0f) return false;
  const ColorRGBAf& c = light->GetColor();
  const float intensity = light->GetIntensity();
  // Intensity and bounce multiply the gamma colour before conversion, so doubling the intensity
  // more than doubles the linear result. Alpha is multiplied but not converted.
  const float colour[4] = {GammaToLinearGI(intensity * c.r * bounce), GammaToLinearGI(intensity * c.g * bounce),
                           GammaToLinearGI(intensity * c.b * bounce), intensity * c.a * bounce};
  const SharedLightData& data = light->GetLightData();
  const Vector3f forward = data.GetForward();
  const Vector3f position = data.GetWorldPosition();
  // A directional record carries no position, in keeping with ComputeLightHash, which blanks the
  // translation for this type.
  if (type == kLightDirectional) {
    Enlighten::DirectionalLight record;
    record.direction[0] = forward.x, record.direction[1] = forward.y, record.direction[2] = forward.z;
    std::memcpy(record.colour, colour, 16);
    Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight> command(record, lightHash, true, true, 0, 1);
    manager->EnqueueCommand(command);
    return true;
  }
  if (type == kLightPoint) {
    Enlighten::PointLight record;
    record.position[0] = position.x, record.position[1] = position.y, record.position[2] = position.z;
    record.position[3] = 1.0f;
    std::memcpy(record.colour, colour, 16);
    record.range = light->GetRange();
    record.falloff = runtime.GetLightFalloffTable();
    Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight> command(record, lightHash, false, true, 0, 1);
    manager->EnqueueCommand(command);
    return true;
  }
  Enlighten::Spotlight record;
  record.position[0] = position.x, record.position[1] = position.y, record.position[2] = position.z;
  record.position[3] = 1.0f;
  record.direction[0] = forward.x, record.direction[1] = forward.y, record.direction[2] = forward.z;
  std::memcpy(record.colour, colour, 16);
  record.range = light->GetRange();
  // The spot angle is the full cone in degrees; this gives radians, so 60 becomes about 1.047.
  const double outer = static_cast<double>(light->GetSpotAngle()) / 360.0 * 2.0 * 3.14159265358979323846;
  record.outerAngle = static_cast<float>(outer);
  // The inner cone has 0.71875 of the outer cone's radius at equal distance. The ratio applies to
  // the tangent of the half angle and not to the angle: 60 degrees gives about 45.1, not 43.1.
  record.innerAngle = static_cast<float>(2.0 * std::atan(0.71875 * std::tan(outer / 2.0)));
  record.falloff = runtime.GetLightFalloffTable();
  Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight> command(record, lightHash, false, true, 0, 1);
  manager->EnqueueCommand(command);
  return true;
}

Light* FindLightByInstanceID(int32_t instanceID) {
  Object* object = LookupObjectInMemory(instanceID);
  // The class is checked before the cast because an instance ID can belong to any kind of object;
  // an unknown ID gives null as well.
  return object != nullptr && object->GetCachedClassID() == kClassIDLight ? static_cast<Light*>(object) : nullptr;
}

namespace {

template <class F>
void ForEachGatheredLight(int32_t mask, F&& f) {
  const LightManager* lights = GetLightManager();
  if (lights == nullptr) return;
  lights->ForEach([&](Light& light) {
    if (light.IsPersistent() || !light.GetEnabled()) return;
    GameObject* go = light.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive()) return;
    // Area lights count as 2 whatever their own setting.
    const int32_t b = light.GetType() == kLightArea ? 2 : light.GetLightmapping();
    // All bits of the light's mode must be in the mask. Mask 4 accepts mode 4, rejects 2, and lets
    // mode 0 through because it has no bits to miss.
    if ((b & mask) != b) return;
    f(light);
  });
}

void ChainLightBytes(const void* bytes, size_t size, uint64_t& a, uint64_t& b) { SpookyHash::Hash128(bytes, size, &a, &b); }

}  // namespace

// Appends without clearing, and returns only the number added by this call.
size_t GatherLights(dynamic_array<Light*>& lights, int32_t mask) {
  size_t count = 0;
  ForEachGatheredLight(mask, [&](Light& light) {
    lights.push_back(&light);
    ++count;
  });
  return count;
}

Geo::GeoGuid ComputeLightHash(const Light& light) {
  uint64_t a = 0, b = 0;
  const int32_t type = light.GetType();
  ChainLightBytes(&type, 4, a, b);
  const SharedLightData& data = light.GetLightData();
  float matrix[16];
  std::memcpy(matrix, data.m_LocalToWorld.m_Data, sizeof(matrix));
  // Elements 12 to 14 are the translation. Blanking them lets a directional light be moved without
  // changing its hash; rotating it still does.
  if (type == kLightDirectional) {
    matrix[12] = matrix[13] = matrix[14] = 0.0f;
    matrix[15] = 1.0f;
  }
  int32_t quantised[16];
  // Matrix elements are hashed in thousandths, so 1.25 enters as 1250 and tiny float noise mostly
  // drops out.
  for (int i = 0; i < 16; ++i) quantised[i] = static_cast<int32_t>(matrix[i] * 1000.0f + 0.5f);
  ChainLightBytes(quantised, sizeof(quantised), a, b);
  const float range = light.GetRange(), angle = light.GetSpotAngle();
  ChainLightBytes(&range, 4, a, b);
  ChainLightBytes(&angle, 4, a, b);
  ChainLightBytes(&light.GetColor(), 16, a, b);
  const float intensity = light.GetIntensity(), bounce = light.GetBounceIntensity();
  const int32_t shadows = light.GetShadowType();
  ChainLightBytes(&intensity, 4, a, b);
  ChainLightBytes(&bounce, 4, a, b);
  ChainLightBytes(&shadows, 4, a, b);
  // These zero blocks still alter a and b, so removing, merging or resizing them would change the
  // hash of every light.
  const uint8_t zeros[16] = {};
  ChainLightBytes(zeros, 4, a, b);
  ChainLightBytes(zeros, 4, a, b);
  ChainLightBytes(zeros, 8, a, b);
  return {a, b};
}

void GatherLightSet(GuidSet<int32_t>& lights) {
  // Mask 4 leaves area lights out, since they count as 2. Two lights with identical properties
  // produce the same key and differ only in the instance ID stored with it.
  ForEachGatheredLight(4, [&](Light& light) { lights.Append(ComputeLightHash(light), light.GetInstanceID()); });
}
