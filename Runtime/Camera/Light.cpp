/*
 * Keeps a light's settings in a reference-counted record that jobs may still be reading, and
 * derives from it the values rendering uses. Each setter first calls UnshareLightData, which
 * copies the record if someone else holds it, then writes; Precalc follows where the render data
 * depends on the change. The halo and flare are added, updated and deleted through a table of
 * hooks. Registered lights are linked into the manager's circular list.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// A hook can be null until a module sets it, so each call here tests its pointer first.
LightEffectHooks gEffectHooks;
LightManager* gLightManager = nullptr;

void HandleTransformChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<Light*>(receiver)->OnTransformChanged();
}

Object* Resolve(int32_t instanceID) { return instanceID != 0 ? ResolvePPtr(&instanceID) : nullptr; }

bool IsLinear() { return texture_device::GetActiveColorSpace() == 1; }

// A game object built from outside data can lack its transform: the light keeps the placement it had.
void PlaceAt(SharedLightData& shared, const GameObject* gameObject) {
  if (Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
    shared.UpdateTransform(*transform);
}

// Packs position and direction with w = 1 for a point and w = 0 for a direction. It reads the
// matrices, so UpdateTransform has to come first after a move.
void SetupLightRenderData(SharedLightData& d) {
  LightRenderData& r = d.m_RenderData;
  r.type = d.m_Type;
  switch (d.m_Type) {
    case kLightSpot: {
      const Vector3f p = d.GetWorldPosition();
      const Vector3f f = d.GetForward();
      r.positionOrDirection = Vector4f(p.x, p.y, p.z, 1.0f);
      r.spotDirection = Vector4f(f.x, f.y, f.z, 0.0f);
      r.spotAngle = d.m_SpotAngle;
      // Range 10 gives 25 / 100 = 0.25; doubling the range quarters the value.
      r.attenuation = 25.0f / (d.m_Range * d.m_Range);
      break;
    }
    case kLightDirectional: {
      const Vector3f f = d.GetForward();
      r.positionOrDirection = Vector4f(f.x, f.y, f.z, 0.0f);
      r.spotDirection = Vector4f(1, 0, 0, 0);
      r.attenuation = 0.0f;
      r.spotAngle = -1.0f;
      break;
    }
    case kLightPoint: {
      const Vector3f p = d.GetWorldPosition();
      r.positionOrDirection = Vector4f(p.x, p.y, p.z, 1.0f);
      r.spotDirection = Vector4f(1, 0, 0, 0);
      r.spotAngle = -1.0f;
      r.attenuation = 25.0f / (d.m_Range * d.m_Range);
      break;
    }
    // An area light keeps the earlier position, direction, angle and attenuation; its type, colour
    // and range are still written.
    case kLightArea: break;
    default: ORVEX_LOG_ERROR_OBJECT("Unsupported light type", d.m_OwnerInstanceID); break;
  }
  const float i = d.m_Intensity;
  // Intensity multiplies before the conversion below, so it acts on the gamma-space colour. Alpha
  // is scaled but not converted.
  ColorRGBAf c(d.m_Color.r * i, d.m_Color.g * i, d.m_Color.b * i, d.m_Color.a * i);
  if (IsLinear()) {
    c.r = GammaToLinearSpace(c.r);
    c.g = GammaToLinearSpace(c.g);
    c.b = GammaToLinearSpace(c.b);
  }
  r.color = Vector4f(c.r, c.g, c.b, c.a);
  r.range = d.m_Range;
}

}  // namespace

// Replaces the whole table: a module that sets only some hooks must start from
// GetLightEffectHooks, or it wipes the others.
void SetLightEffectHooks(const LightEffectHooks& hooks) { gEffectHooks = hooks; }
const LightEffectHooks& GetLightEffectHooks() { return gEffectHooks; }

// SharedLightData

SharedLightData::SharedLightData(MemLabel label) : m_Label(label) {
  m_LocalToWorld.SetIdentity();
  m_WorldToLocal.SetIdentity();
}

// The base is default-constructed, not copied, so the copy starts with its own reference count.
// Fields are listed by hand: one added to the class must be added here too, or UnshareLightData
// would lose its value.
SharedLightData::SharedLightData(const SharedLightData& other, MemLabel label) : ThreadSharedObject(), m_Label(label) {
  m_CommandBuffers.CopyFrom(other.m_CommandBuffers);
  m_OwnerInstanceID = other.m_OwnerInstanceID;
  m_Color = other.m_Color;
  m_CullingMask = other.m_CullingMask;
  m_Type = other.m_Type;
  m_Intensity = other.m_Intensity;
  m_Range = other.m_Range;
  m_SpotAngle = other.m_SpotAngle;
  m_CookieSize = other.m_CookieSize;
  m_SpotCotangent = other.m_SpotCotangent;
  m_SpotInverseCosine = other.m_SpotInverseCosine;
  m_RenderMode = other.m_RenderMode;
  m_Lightmapping = other.m_Lightmapping;
  m_HasCookie = other.m_HasCookie;
  m_DrawHalo = other.m_DrawHalo;
  m_ActuallyLightmapped = other.m_ActuallyLightmapped;
  m_Flare = other.m_Flare;
  m_Cookie = other.m_Cookie;
  m_Shadows = other.m_Shadows;
  m_RenderData = other.m_RenderData;
  m_LinearColor = other.m_LinearColor;
  m_LocalToWorld = other.m_LocalToWorld;
  m_WorldToLocal = other.m_WorldToLocal;
}

void SharedLightData::Reset() {
  m_Type = kLightPoint;
  m_Color = ColorRGBAf(1, 1, 1, 1);
  m_Intensity = 1.0f;
  m_Range = 10.0f;
  m_SpotAngle = 30.0f;
  m_CookieSize = 10.0f;
  // These two belong to the 30 degree angle above: cot 15° = 3.732 and 1 / cos 15° = 1.035. Change
  // them together.
  m_SpotCotangent = 3.7320507f;
  m_SpotInverseCosine = 1.0352762f;
  m_RenderMode = kLightRenderAuto;
  m_Lightmapping = kLightmappingRealtimeOnly;
  m_HasCookie = false;
  m_DrawHalo = false;
  m_CullingMask = 0xFFFFFFFFu;
  m_LinearColor = Vector4f(1, 1, 1, 1);
  m_Shadows = ShadowSettings();
}

void SharedLightData::CheckConsistency() {
  if (Object* cookie = Resolve(m_Cookie.GetInstanceID())) {
    const bool cube = cookie->GetCachedClassID() == kClassIDCubemap;
    // A point light needs a cubemap and the other types must not have one; a mismatch either way
    // drops the cookie.
    if ((m_Type == kLightPoint) != cube) {
      m_Cookie = {};
    } else if (m_Type == kLightSpot && IsDerivedFrom(cookie->GetCachedClassID(), kClassIDTexture)) {
      const Texture* texture = static_cast<const Texture*>(cookie);
      if (texture->GetDataWidth() != texture->GetDataHeight()) {
        ORVEX_LOG_ERROR_OBJECT("Spotlight cookies must be square (width and height must be equal)", m_OwnerInstanceID);
        m_Cookie = {};
      }
    }
  }
  m_Type = std::clamp(m_Type, 0, 3);
  // Exactly one of the bits 1, 2 and 4 may be set. For 3, 3 & 2 leaves 2, and for 8, 8 & 7 is 0,
  // so both fall back to 4.
  if ((m_Lightmapping & 7) == 0 || (m_Lightmapping & (m_Lightmapping - 1)) != 0) m_Lightmapping = 4;
  if (m_Range < 0.0f) m_Range = 0.0f;
  if (m_SpotAngle > 179.0f) m_SpotAngle = 179.0f;
  if (m_SpotAngle < 1.0f) m_SpotAngle = 1.0f;
  if (m_CookieSize < 0.0f) m_CookieSize = 0.0f;
  m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
  m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
  // The lower limit follows the range: 5 gives 0.05, and 10 or more gives 0.1. The range must
  // therefore be corrected before this.
  const float floor = std::min(m_Range * 0.01f, 0.1f);
  if (m_Shadows.m_NearPlane < floor)
    m_Shadows.m_NearPlane = floor;
  else if (m_Shadows.m_NearPlane > 10.0f)
    m_Shadows.m_NearPlane = 10.0f;
}

void SharedLightData::UpdateTransform(Transform& transform) {
  m_LocalToWorld = transform.GetLocalToWorldMatrixNoScale();
  m_WorldToLocal = transform.GetWorldToLocalMatrixNoScale();
}

void SharedLightData::Precalc() {
  m_HasCookie = Resolve(m_Cookie.GetInstanceID()) != nullptr;
  const float i = m_Intensity;
  // Converted whatever the active colour space, unlike the colour in m_RenderData, which is
  // converted only in linear space.
  m_LinearColor = Vector4f(GammaToLinearSpace(m_Color.r * i), GammaToLinearSpace(m_Color.g * i),
                           GammaToLinearSpace(m_Color.b * i), m_Color.a * i);
  // Half the cone angle in radians: 60 degrees gives 0.5236, a cotangent of 1.732 and an inverse
  // cosine of 1.155.
  const float h = m_SpotAngle * 0.5f / 360.0f * 2.0f * 3.14159265358979f;
  m_SpotCotangent = std::cos(h) / std::sin(h);
  m_SpotInverseCosine = 1.0f / std::cos(h);
  SetupLightRenderData(*this);
}

// Each call doubles the value again, so it must run once per stored intensity. The doubling comes
// before the conversion: 0.5 becomes 1.0, which LinearToGammaSpace leaves at 1.0.
void ConvertStoredIntensity(SharedLightData& data) {
  data.m_Intensity *= 2.0f;
  if (texture_device::GetActiveColorSpace() == 1) data.m_Intensity = LinearToGammaSpace(data.m_Intensity);
}

float LightBrightness(const SharedLightData& light) {
  const ColorRGBAf& c = light.m_Color;
  // The weights add up to 1, so white at intensity 2 gives 2; alpha does not count.
  return light.m_Intensity * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
}

uint32_t ConvertColorToRGBA32(const ColorRGBAf& color) {
  // A stored NaN (a damaged colour) fails both tests of a plain clamp and would reach the cast: it takes 0.
  auto byte = [](float x) -> uint32_t {
    if (!(x > 0.0f)) return 0;
    if (x > 1.0f) return 255;
    return static_cast<uint32_t>(x * 255.0f + 0.5f);
  };
  // Red takes the lowest byte: (1, 0.5, 0, 1) packs to 0xFF0080FF, with 0.5 rounded to 128.
  return byte(color.r) | (byte(color.g) << 8) | (byte(color.b) << 16) | (byte(color.a) << 24);
}

// Light

Light::Light(MemLabel label, CreationMode mode) : Behaviour(label, mode) {
  // The light holds this first reference, so a count of 1 means nobody else holds the record.
  m_Shared = NewObjectWithLabel<SharedLightData>(GetMemoryLabel(), __FILE__, __LINE__, GetMemoryLabel());
}

Light::~Light() {
  if (m_Shared != nullptr) SharedLightData::Release(m_Shared);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Light)

void Light::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDLight, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
}

void Light::ReleaseBeforeDestroy() {
  // A light destroyed without being disabled first must not stay listed.
  if (IsInLightManager()) {
    if (LightManager* manager = GetLightManager()) manager->RemoveLight(*this);
  }
  if (m_Shared != nullptr) {
    // A record a job still holds is never written: its last holder frees the lists with it.
    if (m_Shared->GetRefCount() == 1) m_Shared->m_CommandBuffers.RemoveAll();
    SharedLightData::Release(m_Shared);
    // From here on, methods that touch the record, UnshareLightData included, must not be called:
    // they do not test for null.
    m_Shared = nullptr;
  }
  Super::ReleaseBeforeDestroy();
}

bool Light::AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer) {
  UnshareLightData();
  return m_Shared->m_CommandBuffers.Add(event, buffer);
}

void Light::RemoveCommandBuffer(int32_t event, const RenderingCommandBuffer* buffer) {
  UnshareLightData();
  m_Shared->m_CommandBuffers.Remove(event, buffer);
}

void Light::RemoveAllCommandBuffers() {
  UnshareLightData();
  m_Shared->m_CommandBuffers.RemoveAll();
}

// Copy-on-write: a reader with a reference keeps the old values while the light writes to a fresh
// copy. m_Shared may change here, so references into the record taken before the call must not be
// used after it.
void Light::UnshareLightData() {
  if (m_Shared->GetRefCount() == 1) return;
  SharedLightData* copy = NewObjectWithLabel<SharedLightData>(GetMemoryLabel(), __FILE__, __LINE__, *m_Shared, GetMemoryLabel());
  // Released after the copy, because dropping the reference earlier could free the source.
  SharedLightData::Release(m_Shared);
  m_Shared = copy;
}

void Light::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  UnshareLightData();
  m_Shared->m_OwnerInstanceID = GetInstanceID();
  GameObject* gameObject = GetGameObjectPtr();
  // A light that is disabled or on an inactive object is not placed here; AddToManager does it on
  // registration.
  if ((mode & 1) == 0 && GetEnabled() && gameObject != nullptr && gameObject->IsActive())
    PlaceAt(*m_Shared, gameObject);
  Precalc();
}

void Light::CheckConsistency() {
  Super::CheckConsistency();
  UnshareLightData();
  m_Shared->CheckConsistency();
}

void Light::Reset() {
  Super::Reset();
  UnshareLightData();
  m_Shared->Reset();
  m_BounceIntensity = 1.0f;
}

void Light::AddToManager() {
  UnshareLightData();
  // Placement goes before the halo and flare, which read position and direction from the matrices.
  PlaceAt(*m_Shared, GetGameObjectPtr());
  if (LightManager* manager = GetLightManager()) manager->AddLight(*this);
  SetupHalo();
  SetupFlare();
}

void Light::RemoveFromManager() {
  if (IsInLightManager()) {
    if (LightManager* manager = GetLightManager()) manager->RemoveLight(*this);
  }
  // 0 marks no halo, whereas -1 marks no flare, since 0 is a valid flare slot. Both handles are
  // cleared even when the delete hook is missing.
  if (m_HaloHandle != 0) {
    if (gEffectHooks.deleteHalo != nullptr) gEffectHooks.deleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
  }
  if (m_FlareHandle != -1) {
    if (gEffectHooks.deleteFlare != nullptr) gEffectHooks.deleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
  }
}

void Light::Precalc() {
  UnshareLightData();
  m_Shared->Precalc();
  SetupHalo();
  SetupFlare();
}

void Light::OnTransformChanged() {
  // A light that is not registered can ignore moves, because AddToManager reads the transform
  // again.
  if (!IsAddedToManager()) return;
  UnshareLightData();
  PlaceAt(*m_Shared, GetGameObjectPtr());
  Precalc();
}

namespace {
bool IsLive(const Light& light) {
  GameObject* gameObject = light.GetGameObjectPtr();
  return gameObject != nullptr && gameObject->IsActive() && light.GetEnabled();
}
}  // namespace

// Brings the halo in line with the record: adds one when wanted, updates it under the same handle
// on later calls, and deletes it once the flag is off or the light is not live.
void Light::SetupHalo() {
  const SharedLightData& d = *m_Shared;
  if (d.m_DrawHalo && IsLive(*this)) {
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float s = settings != nullptr ? settings->m_HaloStrength : RenderSettings::kDefaultHaloStrength;
    if (m_HaloHandle == 0) {
      if (gEffectHooks.addHalo == nullptr) return;
      m_HaloHandle = gEffectHooks.addHalo();
      if (m_HaloHandle == 0) return;
    }
    // The halo strength is gamma-converted for the colour but used raw for the size: strength 0.5
    // and range 10 give 5.
    const float k = d.m_Intensity * LinearToGammaSpace(s);
    const ColorRGBAf c(d.m_Color.r * k, d.m_Color.g * k, d.m_Color.b * k, d.m_Color.a * k);
    if (gEffectHooks.updateHalo != nullptr)
      gEffectHooks.updateHalo(m_HaloHandle, d.GetWorldPosition(), ConvertColorToRGBA32(c),
                              1u << GetGameObject().GetLayer(), d, s * d.m_Range);
  } else if (m_HaloHandle != 0) {
    if (gEffectHooks.deleteHalo != nullptr) gEffectHooks.deleteHalo(m_HaloHandle);
    m_HaloHandle = 0;
  }
}

void Light::SetupFlare() {
  const SharedLightData& d = *m_Shared;
  if (Resolve(d.m_Flare.GetInstanceID()) != nullptr && IsLive(*this)) {
    const bool directional = d.m_Type == kLightDirectional;
    const Vector3f where = directional ? d.GetForward() : d.GetWorldPosition();
    if (m_FlareHandle == -1) {
      if (gEffectHooks.addFlare == nullptr) return;
      m_FlareHandle = gEffectHooks.addFlare();
      if (m_FlareHandle == -1) return;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Intensity goes into the colour alone; brightness and fade speed come from the render
    // settings, or are 1 and 3 without them.
    const float i = d.m_Intensity;
    if (gEffectHooks.updateFlare != nullptr)
      gEffectHooks.updateFlare(m_FlareHandle, d.m_Flare.GetInstanceID(), where, directional,
                               ColorRGBAf(d.m_Color.r * i, d.m_Color.g * i, d.m_Color.b * i, d.m_Color.a * i),
                               1u << GetGameObject().GetLayer(), 6u,
                               settings != nullptr ? settings->m_FlareStrength : 1.0f,
                               settings != nullptr ? settings->m_FlareFadeSpeed : 3.0f);
  } else if (m_FlareHandle != -1) {
    if (gEffectHooks.deleteFlare != nullptr) gEffectHooks.deleteFlare(m_FlareHandle);
    m_FlareHandle = -1;
  }
}

void Light::SetType(int32_t type) {
  UnshareLightData();
  m_Shared->m_Type = type;
  Precalc();
}

void Light::SetColor(const ColorRGBAf& color) {
  UnshareLightData();
  m_Shared->m_Color = color;
  Precalc();
}

void Light::SetIntensity(float intensity) {
  UnshareLightData();
  m_Shared->m_Intensity = std::clamp(intensity, 0.0f, 8.0f);
  Precalc();
}

void Light::SetRange(float range) {
  UnshareLightData();
  m_Shared->m_Range = std::max(range, 0.0f);
  Precalc();
}

void Light::SetSpotAngle(float angle) {
  UnshareLightData();
  m_Shared->m_SpotAngle = angle;
  Precalc();
}

void Light::SetRenderMode(int32_t mode) {
  UnshareLightData();
  // No Precalc, because the computed render data does not use the render mode. The same goes for
  // the culling mask, shadow type and lightmapping setters.
  m_Shared->m_RenderMode = mode;
}

void Light::SetCullingMask(uint32_t mask) {
  UnshareLightData();
  m_Shared->m_CullingMask = mask;
}

void Light::SetShadowType(int32_t type) {
  UnshareLightData();
  m_Shared->m_Shadows.m_Type = type;
}

void Light::SetCookie(int32_t instanceID) {
  UnshareLightData();
  m_Shared->m_Cookie.SetInstanceID(instanceID);
  Precalc();
}

void Light::SetLightmapping(int32_t mode) {
  UnshareLightData();
  m_Shared->m_Lightmapping = mode;
}

void Light::SetActuallyLightmapped(bool baked) {
  UnshareLightData();
  m_Shared->m_ActuallyLightmapped = baked;
}

void Light::SetDrawHalo(bool draw) {
  UnshareLightData();
  m_Shared->m_DrawHalo = draw;
  // The render data does not depend on this flag, so updating the halo is enough.
  SetupHalo();
}

void Light::SetFlare(int32_t instanceID) {
  UnshareLightData();
  m_Shared->m_Flare.SetInstanceID(instanceID);
  SetupFlare();
}

// LightManager

LightManager::LightManager() { m_Sentinel.m_Previous = m_Sentinel.m_Next = &m_Sentinel; }

// Links the light in just before the sentinel, the end of a ring without null ends, so an empty
// list needs no special case. A light already listed moves to the end.
void LightManager::AddLight(Light& light) {
  if (light.m_Previous != nullptr) RemoveLight(light);
  light.m_Previous = m_Sentinel.m_Previous;
  light.m_Next = &m_Sentinel;
  m_Sentinel.m_Previous->m_Next = &light;
  m_Sentinel.m_Previous = &light;
}

void LightManager::RemoveLight(Light& light) {
  // A null m_Previous means the light is not listed, so a second removal does nothing.
  if (light.m_Previous == nullptr) return;
  light.m_Previous->m_Next = light.m_Next;
  light.m_Next->m_Previous = light.m_Previous;
  light.m_Previous = light.m_Next = nullptr;
}

size_t LightManager::Count() const {
  size_t n = 0;
  for (const LightListNode* node = m_Sentinel.m_Next; node != &m_Sentinel; node = node->m_Next) ++n;
  return n;
}

// Null before CreateLightManager and after DestroyLightManager, so callers must test it.
LightManager* GetLightManager() { return gLightManager; }

void CreateLightManager() {
  if (gLightManager == nullptr) gLightManager = NewObjectWithLabel<LightManager>(kMemDefault, __FILE__, __LINE__);
}

void DestroyLightManager() {
  if (gLightManager == nullptr) return;
  // Lights still listed must not point into freed memory.
  while (!gLightManager->Empty()) {
    Light* first = nullptr;
    gLightManager->ForEach([&](Light& light) {
      if (first == nullptr) first = &light;
    });
    // Removed after the walk, not inside it, so ForEach does not have to step on from an unlinked
    // node. Unlinking clears the light's pointers, so a later RemoveLight on it returns at once.
    gLightManager->RemoveLight(*first);
  }
  DeleteObjectWithLabel(gLightManager, kMemDefault);
  gLightManager = nullptr;
}
