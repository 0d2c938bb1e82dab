#pragma once
// A scene's render settings: fog, ambient light, the skybox material, halo and flare strengths, the
// default spot cookie, the default reflection and the sun. The manager in slot 24 pushes its state into
// the device's built-in vectors, the global keywords and the global property sheet; render loops and
// lights read its fields directly. A scene without one still reads sound values: the reset defaults
// of a process-wide fallback. Main thread only.
#include <cstdint>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedPPtr.h"

class Light;

enum FogMode : int32_t { kFogLinear = 1, kFogExponential = 2, kFogExponentialSquared = 3 };
enum AmbientMode : int32_t { kAmbientSkybox = 0, kAmbientTrilight = 1, kAmbientFlat = 3, kAmbientCustom = 4 };

// The probe as stored: "sh[ 0]" to "sh[26]".
struct StoredSphericalHarmonics {
  SphericalHarmonicsL2& value;
  static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static constexpr const char* kNames[27] = {
        "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
        "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
        "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
    for (int i = 0; i < 27; ++i) transfer.Transfer(value.sh[i], kNames[i]);
  }
};

class RenderSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDRenderSettings;
  static constexpr int kSerializedVersion = 6;
  static constexpr uint32_t kVisible = 0x800;
  static constexpr float kDefaultHaloStrength = 0.5f;

  RenderSettings(MemLabel label, CreationMode mode);
  ~RenderSettings() override;

  int GetClassID() const override { return kClassIDRenderSettings; }
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void ApplyRenderSettings();
  void UpdateAmbientProbe();
  void ApplyFog();
  void ApplyHaloTexture();
  // kind 0 both, 1 halos only, 2 flares only; any other value does nothing.
  void UpdateLightHalosAndFlares(int kind);
  void SetupAmbient() const;
  ColorRGBAf GetLightModelAmbient() const;
  ColorRGBAf GetScaledAmbientSkyColor() const;
  float CalcFogFactor(float distance) const;
  Object* GetSpotCookie() const;
  Light* GetSun() const;
  void SetUseFog(bool on);

  bool m_Fog = false;
  ColorRGBAf m_FogColor;
  int32_t m_FogMode = kFogExponentialSquared;
  float m_FogDensity = 0.01f;
  float m_LinearFogStart = 0.0f;
  float m_LinearFogEnd = 300.0f;
  ColorRGBAf m_AmbientSkyColor;
  ColorRGBAf m_AmbientEquatorColor;
  ColorRGBAf m_AmbientGroundColor;
  float m_AmbientIntensity = 1.0f;
  int32_t m_AmbientMode = kAmbientSkybox;
  NamedPPtr<"PPtr<Material>"> m_SkyboxMaterial;
  float m_HaloStrength = kDefaultHaloStrength;
  float m_FlareStrength = 1.0f;
  float m_FlareFadeSpeed = 3.0f;
  NamedPPtr<"PPtr<Texture2D>"> m_HaloTexture;
  NamedPPtr<"PPtr<Texture2D>"> m_SpotCookie;
  int32_t m_DefaultReflectionMode = 0;
  int32_t m_DefaultReflectionResolution = 128;
  int32_t m_ReflectionBounces = 1;
  float m_ReflectionIntensity = 1.0f;
  NamedPPtr<"PPtr<Cubemap>"> m_CustomReflection;
  SphericalHarmonicsL2 m_AmbientProbe;
  NamedPPtr<"PPtr<Cubemap>"> m_GeneratedSkyboxReflection;
  NamedPPtr<"PPtr<Light>"> m_Sun;
  // The probe in effect, written by UpdateAmbientProbe; not stored.
  SphericalHarmonicsL2 m_AmbientProbeInUse;

 private:
  void ConvertOlderData(int storedVersionAtMost);
};

// The manager in slot 24; null in a scene that has none.
RenderSettings* GetRenderSettingsPtr();
// The manager in slot 24, or a process-wide one holding the reset values when the active scene has
// none, so that fog, ambient light, the skybox and halos never read unset fields.
RenderSettings& GetRenderSettings();

// Where the settings hand on their default reflection (a cube map's instance ID, 0 for none, and its
// intensity); filled by the reflection probes of the render pipeline. Empty: no probe to tell.
struct RenderSettingsHooks {
  void (*setDefaultReflection)(int32_t textureInstanceID, float intensity) = nullptr;
};
void SetRenderSettingsHooks(const RenderSettingsHooks& hooks);
const RenderSettingsHooks& GetRenderSettingsHooks();

// Class start-up and clean-up: the light list and the active-scene callback.
void InitializeRenderSettingsClass();
void CleanupRenderSettingsClass();

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Fog, "m_Fog", kVisible);
  transfer.Align();
  transfer.Transfer(m_FogColor, "m_FogColor", kVisible);
  transfer.Transfer(m_FogMode, "m_FogMode", kVisible);
  transfer.Transfer(m_FogDensity, "m_FogDensity", kVisible);
  transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kVisible);
  transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kVisible);
  // Version 1 kept one ambient colour.
  const bool single = transfer.IsStoredVersionAtMost(1);
  if (single) {
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientLight");
  } else {
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
  }
  transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
  transfer.Transfer(m_AmbientMode, "m_AmbientMode");
  transfer.Align();
  transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kVisible);
  transfer.Transfer(m_HaloStrength, "m_HaloStrength");
  transfer.Transfer(m_FlareStrength, "m_FlareStrength");
  transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
  transfer.Transfer(m_HaloTexture, "m_HaloTexture");
  transfer.Transfer(m_SpotCookie, "m_SpotCookie");
  transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
  transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
  transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
  transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
  transfer.Transfer(m_CustomReflection, "m_CustomReflection", kVisible);
  StoredSphericalHarmonics probe{m_AmbientProbe};
  transfer.Transfer(probe, "m_AmbientProbe");
  transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", kVisible);
  transfer.Transfer(m_Sun, "m_Sun");
  for (int version = 1; version <= 5; ++version)
    if (transfer.IsStoredVersionAtMost(version)) {
      ConvertOlderData(version);
      break;
    }
}
