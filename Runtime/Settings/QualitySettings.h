#pragma once
// The graphics quality levels and the index of the one in force. Most consumers read the current
// level's record when they need a value; only the texture limits, the anisotropic filtering mode and the
// LOD values are pushed to their owners when the level changes. The chosen level survives restarts in
// the player preference "OrvexGraphicsQuality", which wins over the stored index at load. Main thread
// only.
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"

// The default constructor gives the "Fastest" level.
struct QualitySetting {
  static constexpr int kSerializedVersion = 2;
  // An empty name, fifteen ints and floats, four flags padded to four bytes, then six ints and floats:
  // stored level counts are refused when fewer bytes than this per level are left.
  static constexpr uint64_t kMinimumStreamedSize = 4 + 15 * 4 + 4 + 6 * 4;
  static const char* GetTypeString() { return "QualitySetting"; }

  EngineString name{"Fastest"};
  int32_t pixelLightCount = 0;
  int32_t shadows = 0;
  int32_t shadowResolution = 0;
  int32_t shadowProjection = 1;
  int32_t shadowCascades = 1;
  float shadowDistance = 15.0f;
  float shadowNearPlaneOffset = 2.0f;
  float shadowCascade2Split = 1.0f / 3.0f;
  Vector3f shadowCascade4Split{1.0f / 15.0f, 0.2f, 7.0f / 15.0f};
  int32_t blendWeights = 1;
  int32_t textureQuality = 1;
  int32_t anisotropicTextures = 0;
  int32_t antiAliasing = 0;
  int32_t vSyncCount = 0;
  bool softParticles = false;
  bool softVegetation = false;
  bool realtimeReflectionProbes = false;
  bool billboardsFaceCameraPosition = false;
  float lodBias = 0.3f;
  int32_t maximumLODLevel = 0;
  int32_t particleRaycastBudget = 4;
  int32_t asyncUploadTimeSlice = 2;
  int32_t asyncUploadBufferSize = 4;

  // Keeps every field in its range: clamped, or snapped for the cascade, weight and sample counts.
  void Clamp();

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
};

// Where the applied level goes. The render pipeline, the textures and the screen manager fill these in
// when they exist; an empty entry skips its step.
struct QualityApplyTargets {
  void (*setAnisotropicFiltering)(int32_t mode) = nullptr;
  void (*setMasterTextureLimit)(int32_t limit, bool reloadTextures) = nullptr;
  // Null while no LOD group manager exists.
  void (*setLODBias)(float bias) = nullptr;
  void (*setMaximumLODLevel)(int32_t level) = nullptr;
  void (*requestCurrentResolution)() = nullptr;
  // The global playing flag; null counts as not playing.
  bool (*isPlaying)() = nullptr;
};
QualityApplyTargets& GetQualityApplyTargets();

class QualitySettings : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDQualitySettings;
  static constexpr int kSerializedVersion = 5;
  static constexpr int kDefaultLevelCount = 6;
  static constexpr const char* kQualityPreferenceKey = "OrvexGraphicsQuality";

  // Starts without levels; Reset or a read fills them.
  QualitySettings(MemLabel label, CreationMode mode);
  ~QualitySettings() override;

  int GetClassID() const override { return kClassIDQualitySettings; }
  bool HasNoObjectReferences() const override { return true; }
  // The six default levels, "Fantastic" in force.
  void Reset() override;
  void CheckConsistency() override;
  // The preference selects the level, which is then applied.
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // "Fastest" ... "Fantastic".
  static QualitySetting DefaultLevel(int index);

  const QualitySetting& GetCurrent() const { return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)]; }
  int32_t GetCurrentIndex() const { return m_CurrentQuality; }
  int32_t GetQualitySettingsCount() const { return static_cast<int32_t>(m_QualitySettings.size()); }
  float GetCurrentShadowDistance() const { return GetCurrent().shadowDistance; }
  void SetShadowDistance(float distance);

  // Clamps the index, stores it in the preference (also when unchanged) and applies the level.
  void SetCurrentIndex(int32_t index, bool applyExpensiveChanges);
  // previousIndex is read only with applyExpensiveChanges.
  void ApplySettings(int32_t previousIndex, bool applyExpensiveChanges);
  void SetAntiAliasing(int32_t value);
  void ApplyExpensiveChanges();

  dynamic_array<QualitySetting> m_QualitySettings;
  int32_t m_StrippedMaximumLODLevel = 0;
  int32_t m_CurrentQuality = 0;

 private:
  QualitySetting& Current() { return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)]; }
};

QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(name, "name", 0x800);
  transfer.Align();
  transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
  transfer.Transfer(shadows, "shadows", 0x800);
  transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
  transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
  transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
  transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
  transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", 0x800);
  transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", 0x800);
  transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", 0x800);
  transfer.Transfer(blendWeights, "blendWeights", 0x800);
  transfer.Transfer(textureQuality, "textureQuality", 0x800);
  transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
  transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
  transfer.Transfer(softParticles, "softParticles", 0x800);
  transfer.Transfer(softVegetation, "softVegetation", 0x801);
  transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", 0x800);
  transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", 0x800);
  transfer.Align();
  if (transfer.IsStoredVersionAtMost(1)) {
    // The first layout stored a yes/no for syncing to the vertical blank; a level without it keeps its
    // count.
    bool syncToVBL = vSyncCount != 0;
    transfer.Transfer(syncToVBL, "syncToVBL");
    if (transfer.DidReadLastField()) vSyncCount = syncToVBL ? 1 : 0;
  } else {
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
  }
  transfer.Transfer(lodBias, "lodBias", 0x800);
  transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
  transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
  transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", 0x800);
  transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", 0x800);
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) return;
  const bool before5 = transfer.IsStoredVersionAtMost(4);
  if (before5) {
    // The old per-platform defaults; only the mobile one still means something here.
    int32_t unused = 0;
    transfer.Transfer(unused, "m_DefaultStandaloneQuality");
    transfer.Transfer(unused, "m_DefaultWebPlayerQuality");
    transfer.Transfer(unused, "m_EditorQuality");
    int32_t mobile = 2;
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
    m_CurrentQuality = mobile;
  } else {
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
  }
  if (transfer.IsStoredVersionAtMost(3)) {
    // Each level was a field of its own, named after it.
    dynamic_array<QualitySetting> levels(m_QualitySettings.label());
    for (int i = 0; i < kDefaultLevelCount; ++i) {
      QualitySetting& level = levels.emplace_back(DefaultLevel(i));
      const EngineString fieldName = level.name;
      transfer.Transfer(level, fieldName.c_str());
      if (transfer.IsStoredVersionAtMost(2)) level.shadowProjection = 0;
    }
    m_QualitySettings = std::move(levels);
  } else {
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
  }
  if (before5 && m_QualitySettings.size() == kDefaultLevelCount)
    for (int i = 0; i < kDefaultLevelCount; ++i) m_QualitySettings[static_cast<size_t>(i)].name = DefaultLevel(i).name;
  transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
