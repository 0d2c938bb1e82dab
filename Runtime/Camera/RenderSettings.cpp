/*
 * Turns the active scene's fog, ambient, halo and reflection fields into device vectors, shader
 * keywords, global textures and light updates. ApplyRenderSettings pushes nearly all of it, and
 * runs when the active settings finish loading and at each scene switch. GetRenderSettings
 * supplies the scene's manager or a lazily made fallback, so callers needn't handle a missing one.
 * SetupAmbient stands apart: it writes the ambient vectors and has to be called separately.
 * Changing a field alone has no effect on the device until the matching apply method runs.
 */
#include "Runtime/Camera/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// The effective fog mode of the last ApplyFog, 0 when off.
int32_t gFogMode = 0;
// Created by GetRenderSettings on first need, owned here and deleted in
// CleanupRenderSettingsClass.
RenderSettings* gFallback = nullptr;
RenderSettingsHooks gHooks;

bool IsLinear() { return texture_device::GetActiveColorSpace() == 1; }

// Alpha passes through unconverted; only the colour channels are gamma encoded.
ColorRGBAf ToLinear(const ColorRGBAf& c) {
  return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Scales alpha along with the colour, so callers that need the original alpha must take it from
// the source.
ColorRGBAf Scaled(const ColorRGBAf& c, float k) { return ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a * k); }

void SetVector(int slot, float x, float y, float z, float w) {
  // Without a device the value is dropped, not queued, so settings applied too early must be
  // applied again once a device exists.
  if (!HasGfxDevice()) return;
  GetGfxDevice().GetBuiltinParamValues().vectors[slot] = Vector4f(x, y, z, w);
}

void SetVector(int slot, float v) { SetVector(slot, v, v, v, v); }

void SetGlobalTexture(const char* name, Object* texture) {
  ShaderPassContext& context = GetDefaultPassContext();
  if (context.properties == nullptr) return;
  const int32_t nameID = GetPropertyNameID(name);
  if (texture != nullptr && IsDerivedFrom(texture->GetCachedClassID(), kClassIDTexture)) {
    const Texture& t = *static_cast<const Texture*>(texture);
    context.properties->SetTextureID(nameID, static_cast<int32_t>(t.GetTextureID()), t.GetDimension());
  } else {
    // A null object or one that isn't a texture still sets the property, to texture 0, so that a
    // texture from the previous scene doesn't stay bound under this name.
    context.properties->SetTextureID(nameID, 0, 2);
  }
}

// ResolvePPtr wants the address of an ID, which the by-value parameter provides; 0 is the empty
// reference and skips the lookup.
Object* Resolve(int32_t instanceID) { return instanceID != 0 ? ResolvePPtr(&instanceID) : nullptr; }


// Every scene switch applies the new active scene's settings, or the defaults when it has none.
void OnActiveSceneChanged(int, int) { GetRenderSettings().ApplyRenderSettings(); }

}  // namespace

void SetRenderSettingsHooks(const RenderSettingsHooks& hooks) { gHooks = hooks; }
const RenderSettingsHooks& GetRenderSettingsHooks() { return gHooks; }

// The colours have no initialisers in the class, so they are set here to the same values as in
// Reset; keep the two in step.
RenderSettings::RenderSettings(MemLabel label, CreationMode mode)
    : LevelGameManager(label, mode),
      m_FogColor(0.5f, 0.5f, 0.5f, 1.0f),
      m_AmbientSkyColor(0.212f, 0.227f, 0.259f, 1.0f),
      m_AmbientEquatorColor(0.114f, 0.125f, 0.133f, 1.0f),
      m_AmbientGroundColor(0.047f, 0.043f, 0.035f, 1.0f) {
  m_AmbientProbe.Clear();
  m_AmbientProbeInUse.Clear();
}

RenderSettings::~RenderSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(RenderSettings)

void RenderSettings::Reset() {
  Super::Reset();
  m_Fog = false;
  m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
  m_FogMode = kFogExponentialSquared;
  m_FogDensity = 0.01f;
  m_LinearFogStart = 0.0f;
  m_LinearFogEnd = 300.0f;
  m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
  m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
  m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
  m_AmbientIntensity = 1.0f;
  m_AmbientMode = kAmbientSkybox;
  m_HaloStrength = kDefaultHaloStrength;
  m_FlareStrength = 1.0f;
  m_FlareFadeSpeed = 3.0f;
  m_HaloTexture = {};
  m_SpotCookie.SetInstanceID(GetBuiltinResourceTable().GetInstanceID(kClassIDTexture2D, "Soft.psd"));
  m_DefaultReflectionMode = 0;
  m_DefaultReflectionResolution = 128;
  m_ReflectionBounces = 1;
  m_ReflectionIntensity = 1.0f;
  m_CustomReflection = {};
}

void RenderSettings::CheckConsistency() {
  Super::CheckConsistency();
  // Loaded values may lie outside the ranges that the rest of the class expects. For example, a
  // density of 3 becomes 1 and a bounce count of 0 becomes 1.
  m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
  m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
  m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
  // Only a reversed range is repaired: start 300 with end 100 gives end 300.01. Equal values pass,
  // and ApplyFog guards its division against them.
  if (m_LinearFogEnd < m_LinearFogStart) m_LinearFogEnd = m_LinearFogStart + 0.01f;
  m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// The steps run from oldest to newest and build on each other: data of version 1 first becomes
// flat ambient with three equal colours, then also passes through the later steps. Data of version
// 3 skips the first step and takes the other two.
void RenderSettings::ConvertOlderData(int storedVersion) {
  if (storedVersion <= 1) {
    m_AmbientEquatorColor = m_AmbientGroundColor = m_AmbientSkyColor;
    m_AmbientMode = kAmbientFlat;
  }
  if (storedVersion <= 4 && m_AmbientMode == kAmbientFlat) m_AmbientSkyColor = m_AmbientEquatorColor;
  if (storedVersion <= 5) {
    m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    if (m_AmbientMode != kAmbientTrilight && IsLinear()) m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
  }
}

void RenderSettings::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Settings of a scene that isn't active must not overwrite the global state, so only the manager
  // in the slot applies itself.
  if (mode == 0 && GetRenderSettingsPtr() == this) ApplyRenderSettings();
}

void RenderSettings::ApplyRenderSettings() {
  SetGlobalTexture("_LightTextureB0", GetBuiltinAttenuationTexture());
  // The stored cookie may be unset or fail to resolve. The built-in one then replaces it in the
  // field itself, or 0 if that is unavailable too, before any light asks for it through
  // GetSpotCookie.
  if (Resolve(m_SpotCookie.GetInstanceID()) == nullptr) {
    Object* cookie = GetBuiltinResourceTable().GetResource(kClassIDTexture2D, "Soft.psd");
    m_SpotCookie.SetInstanceID(cookie != nullptr ? cookie->GetInstanceID() : 0);
  }
  UpdateAmbientProbe();
  ApplyFog();
  ApplyHaloTexture();
  UpdateLightHalosAndFlares(0);
  if (gHooks.setDefaultReflection != nullptr) {
    const int32_t cube = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID()
                                                      : m_CustomReflection.GetInstanceID();
    gHooks.setDefaultReflection(cube, m_ReflectionIntensity);
  }
}

void RenderSettings::UpdateAmbientProbe() {
  // Skybox mode counts only if its material resolves; without one it falls through and is treated
  // as flat ambient in the sky colour.
  if ((m_AmbientMode == kAmbientSkybox && Resolve(m_SkyboxMaterial.GetInstanceID()) != nullptr) ||
      m_AmbientMode == kAmbientCustom) {
    m_AmbientProbeInUse = m_AmbientProbe;
    return;
  }
  const float i = m_AmbientIntensity;
  const ColorRGBAf sky = ToLinear(Scaled(m_AmbientSkyColor, i));
  ColorRGBAf equator = ToLinear(Scaled(m_AmbientEquatorColor, i));
  ColorRGBAf ground = ToLinear(Scaled(m_AmbientGroundColor, i));
  // With all three colours equal, both directional terms below become zero and only the constant
  // term remains.
  if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat) equator = ground = sky;
  m_AmbientProbeInUse.Clear();
  m_AmbientProbeInUse.AddAmbient(equator);
  // The equator colour is the base everywhere, and the lights from above and below add just the
  // difference. With linear values sky 0.5, equator 0.2 and ground 0.1, the upper light is 0.3 and
  // the lower one -0.1; negative light is intended here.
  m_AmbientProbeInUse.AddDirectionalLight(
      Vector3f(0, 1, 0), ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f));
  m_AmbientProbeInUse.AddDirectionalLight(
      Vector3f(0, -1, 0), ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f));
}

void RenderSettings::ApplyFog() {
  const int32_t mode = m_Fog ? m_FogMode : 0;
  gFogMode = mode;
  if (mode == 0) {
    // With fog off the range is moved far away and the density zeroed, so a shader that still
    // reads these vectors doesn't see the last scene's fog.
    SetVector(kBuiltinVectorFogStart, 10000.0f);
    SetVector(kBuiltinVectorFogEnd, 20000.0f);
    SetVector(kBuiltinVectorFogDensity, 0.0f);
    SetVector(kBuiltinVectorFogParams, 0.0f);
  } else {
    SetVector(kBuiltinVectorFogStart, m_LinearFogStart);
    SetVector(kBuiltinVectorFogEnd, m_LinearFogEnd);
    SetVector(kBuiltinVectorFogDensity, m_FogDensity);
    float z = 0.0f, w = 0.0f;
    if (mode == kFogLinear) {
      const float d = m_LinearFogEnd - m_LinearFogStart;
      // z * distance + w falls from 1 at the start to 0 at the end. With start 0 and end 300, z is
      // -1/300 and w is 1, giving 0.5 at distance 150. For a range too small to divide by, both
      // stay 0.
      if (std::fabs(d) > 0.0001f) {
        z = -1.0f / d;
        w = m_LinearFogEnd / d;
      }
    }
    SetVector(kBuiltinVectorFogParams, m_FogDensity * 1.2011224f, m_FogDensity * 1.442695f, z, w);
  }
  const ColorRGBAf fog = IsLinear() ? ToLinear(m_FogColor) : m_FogColor;
  SetVector(kBuiltinVectorFogColor, fog.r, fog.g, fog.b, fog.a);
  ShaderKeywordSet& keywords = GetDefaultPassContext().keywords;
  // All three are cleared first so that at most one fog keyword is on after a mode change. The sum
  // relies on the keywords being consecutive and in FogMode order: mode 3 enables
  // kShaderKeywordFogLinear + 2.
  for (int k = 0; k < 3; ++k) keywords.Disable(kShaderKeywordFogLinear + k);
  if (mode >= 1 && mode <= 3) keywords.Enable(kShaderKeywordFogLinear + mode - 1);
}

void RenderSettings::ApplyHaloTexture() {
  Object* halo = Resolve(m_HaloTexture.GetInstanceID());
  SetGlobalTexture("_HaloFalloff", halo != nullptr ? halo : GetBuiltinHaloTexture());
}

void RenderSettings::UpdateLightHalosAndFlares(int kind) {
  // Needed because the tests below only exclude: a kind of 3 would otherwise update both halos and
  // flares.
  if (kind < 0 || kind > 2) return;
  LightManager* lights = GetLightManager();
  if (lights == nullptr) return;
  lights->ForEach([kind](Light& light) {
    if (kind != 2) light.SetupHalo();
    if (kind != 1) light.SetupFlare();
  });
}

ColorRGBAf RenderSettings::GetLightModelAmbient() const {
  const float i = m_AmbientIntensity;
  // Intensity is applied before the conversion, which isn't linear, so swapping the two would
  // change the result. The halving comes after it.
  ColorRGBAf c = Scaled(m_AmbientSkyColor, i);
  if (IsLinear()) c = ToLinear(c);
  return ColorRGBAf(0.5f * c.r, 0.5f * c.g, 0.5f * c.b, 0.5f * i * m_AmbientSkyColor.a);
}

void RenderSettings::SetupAmbient() const {
  const ColorRGBAf model = GetLightModelAmbient();
  SetVector(kBuiltinVectorLightModelAmbient, model.r, model.g, model.b, model.a);
  const bool linear = IsLinear();
  const int slots[3] = {kBuiltinVectorAmbientSky, kBuiltinVectorAmbientEquator, kBuiltinVectorAmbientGround};
  const ColorRGBAf* colors[3] = {&m_AmbientSkyColor, &m_AmbientEquatorColor, &m_AmbientGroundColor};
  for (int k = 0; k < 3; ++k) {
    // These three vectors carry the full colour, while the light model ambient above is halved.
    ColorRGBAf c = Scaled(*colors[k], m_AmbientIntensity);
    if (linear) c = ToLinear(c);
    SetVector(slots[k], c.r, c.g, c.b, c.a);
  }
}

ColorRGBAf RenderSettings::GetScaledAmbientSkyColor() const { return Scaled(m_AmbientSkyColor, m_AmbientIntensity); }

float RenderSettings::CalcFogFactor(float distance) const {
  if (!m_Fog) return 0.0f;
  // Follows the squared exponential curve: density 0.01 at distance 100 gives x = 1 and a factor
  // of about 0.63, where 0 means no fog.
  const float x = m_FogDensity * distance;
  return 1.0f - std::exp(-(x * x));
}

Object* RenderSettings::GetSpotCookie() const {
  Object* cookie = Resolve(m_SpotCookie.GetInstanceID());
  // Returns null for an unresolved cookie or one of another class, so callers must check.
  return cookie != nullptr && IsDerivedFrom(cookie->GetCachedClassID(), kClassIDTexture2D) ? cookie : nullptr;
}

Light* RenderSettings::GetSun() const {
  Object* sun = Resolve(m_Sun.GetInstanceID());
  // The exact class test is what makes the cast valid; an unset, unresolved or different object
  // leads to the main directional light instead.
  if (sun != nullptr && sun->GetCachedClassID() == kClassIDLight) return static_cast<Light*>(sun);
  return FindMainDirectionalLight(false);
}

void RenderSettings::SetUseFog(bool on) {
  // Pushes to the device at once, so call it on the settings in effect; on others it would replace
  // the active scene's fog.
  m_Fog = on;
  ApplyFog();
}

RenderSettings* GetRenderSettingsPtr() { return ManagerOfClass<RenderSettings>(kManagerSlotRenderSettings); }

RenderSettings& GetRenderSettings() {
  // Looked up at each call, so a scene's own manager takes over from the fallback as soon as it is
  // in the slot. Don't keep the reference across scene switches.
  if (RenderSettings* settings = GetRenderSettingsPtr()) return *settings;
  if (gFallback == nullptr) {
    gFallback = NewObjectWithLabel<RenderSettings>(kMemDefault, __FILE__, __LINE__, kMemDefault, CreationMode::Deferred);
    // Nothing is loaded into the fallback, so Reset gives it its values, the built-in spot cookie
    // included.
    gFallback->Reset();
  }
  return *gFallback;
}

void InitializeRenderSettingsClass() {
  // The light manager comes first because the scene callback reaches the lights when it applies
  // settings.
  CreateLightManager();
  GetGlobalCallbacks().ActiveSceneChangedCallbacks.Register(&OnActiveSceneChanged);
}

void CleanupRenderSettingsClass() {
  // Unregistering first keeps a scene switch during clean-up from creating the fallback anew or
  // reaching lights and textures that are being torn down.
  GetGlobalCallbacks().ActiveSceneChangedCallbacks.Unregister(&OnActiveSceneChanged);
  if (gFallback != nullptr) {
    DeleteObjectWithLabel(gFallback, kMemDefault);
    gFallback = nullptr;
  }
  CleanupBuiltinTextures();
  DestroyLightManager();
}
