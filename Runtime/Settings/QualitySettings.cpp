/*
 * Turns stored or scripted quality levels into valid ones and pushes the level in force to the
 * engine parts that must be told of it. Loading ends in AfterLoad, which lets the player
 * preference pick the level; SetCurrentIndex writes that preference when the level is switched.
 * Both finish in ApplySettings, which calls through one shared table of function pointers.
 * GetCurrent and Current index the list unchecked, so they rely on a list that is not empty and on
 * an index kept in range.
 */
#include "Runtime/Settings/QualitySettings.h"

#include <algorithm>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/PlayerPrefs.h"

namespace {

int32_t ClampInt(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

// 3 is not a count the renderer supports; it becomes 2.
int32_t SnapOneTwoFour(int32_t value) {
  // Zero and negative values also end at 1, and 4 or more ends at 4.
  if (value <= 1) return 1;
  if (value <= 3) return 2;
  return 4;
}

// Rounds down to 0, 2, 4 or 8, so 1 turns multisampling off, 5 becomes 4 and 16 becomes 8.
int32_t SnapSampleCount(int32_t value) {
  if (value <= 1) return 0;
  if (value <= 3) return 2;
  if (value <= 7) return 4;
  return 8;
}

// Holds just the values that differ from level to level. Fields left out, such as shadowProjection
// and the cascade splits, keep the initialisers of QualitySetting in each default level.
struct LevelValues {
  const char* name;
  int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
  float shadowDistance;
  int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
  bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
  float lodBias;
  int32_t particleRaycastBudget;
};

// Rows are filled by position, so a column moved or inserted in LevelValues must move in each row
// as well. "Good", for instance, reads as 2 pixel lights, shadows 2, resolution 1, 2 cascades and
// distance 40.
constexpr LevelValues kDefaultLevels[QualitySettings::kDefaultLevelCount] = {
    {"Fastest", 0, 0, 0, 1, 15, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
    {"Fast", 0, 0, 0, 1, 20, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
    {"Simple", 1, 1, 0, 1, 20, 2, 0, 1, 0, 0, false, false, false, false, 0.7f, 64},
    {"Good", 2, 2, 1, 2, 40, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
    {"Beautiful", 3, 2, 2, 2, 70, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
    {"Fantastic", 4, 2, 2, 4, 150, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
};

}  // namespace

void QualitySetting::Clamp() {
  pixelLightCount = std::max(pixelLightCount, 0);
  shadows = ClampInt(shadows, 0, 2);
  shadowResolution = ClampInt(shadowResolution, 0, 3);
  shadowProjection = ClampInt(shadowProjection, 0, 1);
  shadowCascades = SnapOneTwoFour(shadowCascades);
  antiAliasing = SnapSampleCount(antiAliasing);
  if (shadowDistance < 0.0f) shadowDistance = 0.0f;
  if (shadowNearPlaneOffset < 0.0f) shadowNearPlaneOffset = 0.0f;
  blendWeights = SnapOneTwoFour(blendWeights);
  textureQuality = ClampInt(textureQuality, 0, 10);
  anisotropicTextures = ClampInt(anisotropicTextures, 0, 2);
  vSyncCount = ClampInt(vSyncCount, 0, 2);
  // Written as a negated test so that NaN, which fails the comparison, becomes 0 too.
  if (!(lodBias > 0.0f)) lodBias = 0.0f;
  maximumLODLevel = ClampInt(maximumLODLevel, 0, 7);
}

// One table for the whole program, built on the first call. It is handed out by reference, so an
// owner installs its function by writing to the result.
QualityApplyTargets& GetQualityApplyTargets() {
  static QualityApplyTargets targets;
  return targets;
}

QualitySettings::QualitySettings(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_QualitySettings(label) {}

QualitySettings::~QualitySettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(QualitySettings)

QualitySetting QualitySettings::DefaultLevel(int index) {
  // The index is not checked; callers pass 0 to kDefaultLevelCount - 1.
  const LevelValues& v = kDefaultLevels[index];
  QualitySetting level;
  level.name = v.name;
  level.pixelLightCount = v.pixelLightCount;
  level.shadows = v.shadows;
  level.shadowResolution = v.shadowResolution;
  level.shadowCascades = v.shadowCascades;
  level.shadowDistance = v.shadowDistance;
  level.blendWeights = v.blendWeights;
  level.textureQuality = v.textureQuality;
  level.anisotropicTextures = v.anisotropicTextures;
  level.antiAliasing = v.antiAliasing;
  level.vSyncCount = v.vSyncCount;
  level.softParticles = v.softParticles;
  level.softVegetation = v.softVegetation;
  level.realtimeReflectionProbes = v.realtimeReflectionProbes;
  level.billboardsFaceCameraPosition = v.billboardsFaceCameraPosition;
  level.lodBias = v.lodBias;
  level.particleRaycastBudget = v.particleRaycastBudget;
  return level;
}

void QualitySettings::Reset() {
  Super::Reset();
  m_QualitySettings.clear();
  for (int i = 0; i < kDefaultLevelCount; ++i) m_QualitySettings.push_back(DefaultLevel(i));
  m_CurrentQuality = kDefaultLevelCount - 1;
}

void QualitySettings::CheckConsistency() {
  Super::CheckConsistency();
  // An empty list gets "Good" as its single level. This has to come before the index is clamped:
  // with no levels the upper bound would be -1, and so would the index.
  if (m_QualitySettings.empty()) m_QualitySettings.push_back(DefaultLevel(3));
  for (QualitySetting& level : m_QualitySettings) level.Clamp();
  m_CurrentQuality = ClampInt(m_CurrentQuality, 0, GetQualitySettingsCount() - 1);
}

void QualitySettings::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Whatever the loader did first, the level list must not be empty from here on.
  if (m_QualitySettings.empty()) CheckConsistency();
  const int32_t chosen = PlayerPrefs::GetInt(kQualityPreferenceKey, m_CurrentQuality);
  // The preference may name a level this list does not have: 7 with six levels becomes 5.
  m_CurrentQuality = chosen < 0 ? 0 : std::min(chosen, GetQualitySettingsCount() - 1);
  // With false, the surface is not requested again; the level's values are still pushed.
  ApplySettings(-1, false);
}

// Edits the current level's record in place and pushes nothing, as the distance has no entry among
// the apply targets.
void QualitySettings::SetShadowDistance(float distance) {
  if (!m_QualitySettings.empty()) Current().shadowDistance = std::max(distance, 0.0f);
}

void QualitySettings::SetCurrentIndex(int32_t index, bool applyExpensiveChanges) {
  // Taken before the index is overwritten, because ApplySettings compares the old level with the
  // new one.
  const int32_t previous = m_CurrentQuality;
  // The outer max serves an empty list, where the count minus one is -1: the index becomes 0, and
  // ApplySettings then returns at once.
  m_CurrentQuality = index < 0 ? 0 : std::max(0, std::min(index, GetQualitySettingsCount() - 1));
  PlayerPrefs::SetInt(kQualityPreferenceKey, m_CurrentQuality);
  ApplySettings(previous, applyExpensiveChanges);
}

void QualitySettings::ApplySettings(int32_t previousIndex, bool applyExpensiveChanges) {
  if (m_QualitySettings.empty()) return;
  const QualitySetting& level = GetCurrent();
  const QualityApplyTargets& targets = GetQualityApplyTargets();
  if (targets.setAnisotropicFiltering != nullptr) targets.setAnisotropicFiltering(level.anisotropicTextures);
  if (targets.setMasterTextureLimit != nullptr) targets.setMasterTextureLimit(level.textureQuality, true);
  if (targets.setLODBias != nullptr) targets.setLODBias(level.lodBias);
  int32_t maximumLOD = level.maximumLODLevel;
  // While playing, the higher of the two limits wins: a level asking for 0 with a stripped level
  // of 2 applies 2.
  if (targets.isPlaying != nullptr && targets.isPlaying()) maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
  if (targets.setMaximumLODLevel != nullptr) targets.setMaximumLODLevel(maximumLOD);
  if (!applyExpensiveChanges) return;
  // An index outside the list (the -1 of a fresh load) has no level to compare with: the surface is
  // rebuilt as for a changed level.
  const bool previousValid = previousIndex >= 0 && previousIndex < GetQualitySettingsCount();
  if (!previousValid) {
    ApplyExpensiveChanges();
    return;
  }
  const QualitySetting& previous = m_QualitySettings[static_cast<size_t>(previousIndex)];
  // Just these two fields call for a new surface. Among the defaults, going from "Fantastic" to
  // "Beautiful" keeps 2 samples and sync count 1 and requests nothing, while "Good" to "Beautiful"
  // goes from 0 to 2 samples and does.
  if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount) ApplyExpensiveChanges();
}

void QualitySettings::SetAntiAliasing(int32_t value) {
  if (m_QualitySettings.empty() || value == Current().antiAliasing) return;
  Current().antiAliasing = value;
  // Snaps the new count, 3 to 2 for example, before the surface is requested.
  CheckConsistency();
  ApplyExpensiveChanges();
}

void QualitySettings::ApplyExpensiveChanges() {
  const QualityApplyTargets& targets = GetQualityApplyTargets();
  if (targets.requestCurrentResolution != nullptr) targets.requestCurrentResolution();
}

QualitySettings* GetQualitySettingsPtr() {
  return ManagerOfClass<QualitySettings>(kManagerSlotQualitySettings);
}

// Dereferences without a check, so it may be called only while the manager exists; use the pointer
// form where it may not.
QualitySettings& GetQualitySettings() { return *GetQualitySettingsPtr(); }
