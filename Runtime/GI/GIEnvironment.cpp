/*
 * Turns the ambient part of the render settings into colours, a change hash and a six-face float
 * image. The colour getters share Ambient, which reads the settings afresh on each call, so
 * nothing here is cached. The hash and the capture test the modes in the same order: skybox with a
 * material, then trilight, then the sky colour alone, which also serves a skybox mode without a
 * material. Keep those branches in step, or the image could change while its hash does not.
 */
#include "Runtime/GI/GIEnvironment.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/GI/GIUpdateCommands.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

constexpr uint32_t kAmbientHashConstant = 0x0C02C18Au;

ColorRGBAf Scaled(const ColorRGBAf& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
ColorRGBAf Linear(const ColorRGBAf& c) {
  return {GammaToLinearGI(c.r), GammaToLinearGI(c.g), GammaToLinearGI(c.b), c.a};
}

// The intensity is applied before the gamma conversion, so the order matters: 0.5 at intensity 2
// becomes 1.0 and stays 1.0 in linear, while converting first would give about 0.43. Without
// render settings the result is zero in all four channels.
ColorRGBAf Ambient(ColorRGBAf RenderSettings::*member, bool linear) {
  const RenderSettings* settings = GetRenderSettingsPtr();
  if (settings == nullptr) return {0, 0, 0, 0};
  const ColorRGBAf c = Scaled(settings->*member, settings->m_AmbientIntensity);
  return linear ? Linear(c) : c;
}

// a and b are seed and result at once: each call continues from the previous one, so the order and
// the sizes of the calls are part of the hash.
void ChainAmbientBytes(const void* bytes, size_t size, uint64_t& a, uint64_t& b) { SpookyHash::Hash128(bytes, size, &a, &b); }

float Linear8(uint8_t byte, float k) { return GammaToLinearGI(k / 255.0f * static_cast<float>(byte)); }

// Clamping comes first because a float outside the byte's range must not reach the cast. The added
// half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

ColorRGBAf GetLinearAmbientSkyColor() { return Ambient(&RenderSettings::m_AmbientSkyColor, true); }
ColorRGBAf GetLinearAmbientEquatorColor() { return Ambient(&RenderSettings::m_AmbientEquatorColor, true); }
ColorRGBAf GetLinearAmbientGroundColor() { return Ambient(&RenderSettings::m_AmbientGroundColor, true); }
ColorRGBAf GetAmbientSkyColor() { return Ambient(&RenderSettings::m_AmbientSkyColor, false); }
ColorRGBAf GetAmbientEquatorColor() { return Ambient(&RenderSettings::m_AmbientEquatorColor, false); }
ColorRGBAf GetAmbientGroundColor() { return Ambient(&RenderSettings::m_AmbientGroundColor, false); }

Geo::GeoGuid ComputeAmbientHash() {
  const RenderSettings* settings = GetRenderSettingsPtr();
  // Missing settings and negative intensity also give the zero hash, before any byte is chained.
  if (settings == nullptr || settings->m_AmbientIntensity <= 0.0f) return {};
  uint64_t a = 0, b = 0;
  const int32_t linearSpace = texture_device::GetActiveColorSpace() == 1 ? 1 : 0;
  const float intensity = settings->m_AmbientIntensity;
  if (settings->m_AmbientMode == kAmbientSkybox && settings->m_SkyboxMaterial.GetInstanceID() != 0) {
    // The skybox by its material and the sun's direction (the material's properties are not hashed).
    float direction[3] = {0, 0, -1};
    // Without a sun the default direction above is hashed, the same as for a sun with an unrotated
    // matrix.
    if (const Light* sun = settings->GetSun()) {
      const Vector3f d = sun->GetLightData().m_LocalToWorld.MultiplyVector3(Vector3f(0, 0, -1));
      direction[0] = d.x, direction[1] = d.y, direction[2] = d.z;
    }
    // Slots 0 to 2 take the direction in thousandths (0.7071 becomes 707); slot 3 is the
    // material's instance ID, unscaled.
    int32_t quantised[4] = {0, 0, 0, settings->m_SkyboxMaterial.GetInstanceID()};
    for (int i = 0; i < 3; ++i) quantised[i] = static_cast<int32_t>(direction[i] * 1000.0f + 0.5f);
    ChainAmbientBytes(quantised, sizeof(quantised), a, b);
    ChainAmbientBytes(&linearSpace, 4, a, b);
    ChainAmbientBytes(&intensity, 4, a, b);
    ChainAmbientBytes(&kAmbientHashConstant, 4, a, b);
    return {a, b};
  }
  if (settings->m_AmbientMode == kAmbientTrilight) {
    const ColorRGBAf colours[3] = {GetLinearAmbientSkyColor(), GetLinearAmbientEquatorColor(),
                                   GetLinearAmbientGroundColor()};
    for (const ColorRGBAf& c : colours) ChainAmbientBytes(&c, 16, a, b);
    ChainAmbientBytes(&linearSpace, 4, a, b);
  } else {
    const ColorRGBAf c = GetLinearAmbientSkyColor();
    // A black sky leaves out both its colour and the colour space, so it hashes alike in either
    // space, whatever its alpha.
    if (c.r != 0.0f || c.g != 0.0f || c.b != 0.0f) {
      ChainAmbientBytes(&c, 16, a, b);
      ChainAmbientBytes(&linearSpace, 4, a, b);
    }
  }
  // The colours already contain the intensity, yet it is chained again: 0.5 at intensity 2 and 1.0
  // at intensity 1 give equal colours but different hashes.
  ChainAmbientBytes(&intensity, 4, a, b);
  ChainAmbientBytes(&kAmbientHashConstant, 4, a, b);
  return {a, b};
}

Geo::GeoGuid ComputeEnvironmentHash() { return ComputeAmbientHash(); }

// The buffer must hold n * n * 6 * 4 floats, for example 393216 for n = 128. Each false return
// comes before the first write.
bool CaptureSkyEnvironment(int32_t n, float* buffer) {
  if (buffer == nullptr || n <= 0) return false;
  const RenderSettings* settings = GetRenderSettingsPtr();
  if (settings == nullptr) return false;
  const size_t perFace = static_cast<size_t>(n) * n;
  if (settings->m_AmbientMode == kAmbientSkybox && settings->m_SkyboxMaterial.GetInstanceID() != 0) return false;
  if (settings->m_AmbientMode == kAmbientTrilight) {
    // The gamma getters are used here because Linear8 converts after the rounding to bytes; the
    // linear ones would be converted twice.
    const ColorRGBAf sky = GetAmbientSkyColor(), equator = GetAmbientEquatorColor(), ground = GetAmbientGroundColor();
    for (int f = 0; f < 6; ++f) {
      // Face 2 takes the sky, face 3 the ground and the four others the equator.
      const ColorRGBAf& c = f == 2 ? sky : f == 3 ? ground : equator;
      // Through 8 bits, as an image of the colour would be: channels above 1 are clamped first.
      const uint8_t bytes[3] = {ToByte(c.r), ToByte(c.g), ToByte(c.b)};
      for (size_t t = 0; t < perFace; ++t) {
        float* texel = buffer + (f * perFace + t) * 4;
        for (int ch = 0; ch < 3; ++ch) texel[ch] = Linear8(bytes[ch], 1.0f);
        texel[3] = 1.0f;
      }
    }
    return true;
  }
  // The single colour skips the 8-bit step, so values above 1 survive, and its alpha is the scaled
  // one instead of the 1 written for trilight.
  const ColorRGBAf c = GetLinearAmbientSkyColor();
  for (size_t t = 0; t < perFace * 6; ++t) {
    float* texel = buffer + t * 4;
    texel[0] = c.r, texel[1] = c.g, texel[2] = c.b, texel[3] = c.a;
  }
  return true;
}
