/*
 * Restores, clamps and applies the player options held in the inherited record. Loading ends in
 * AfterLoad, which installs the default cursor only when the shared device-query table reports a
 * graphics device; PostInitializeClass makes the same install without asking the table. The
 * colour-space getter reads that table too, so its entries must be filled before either answer can
 * be positive.
 */
#include "Runtime/Settings/PlayerSettings.h"

#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/CursorState.h"

PlayerSettingsDeviceQueries& GetPlayerSettingsDeviceQueries() {
  static PlayerSettingsDeviceQueries queries;
  return queries;
}

PlayerSettings::PlayerSettings(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {
  preloadedAssets = dynamic_array<PPtr<Object>>(label);
}

PlayerSettings::~PlayerSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(PlayerSettings)

void PlayerSettings::Reset() {
  Super::Reset();
  PlayerSettingsValues& values = *this;
  // These keep what construction gave them.
  EngineString company = std::move(companyName), product = std::move(productName);
  EngineString cloud = std::move(cloudProjectId), project = std::move(projectName);
  EngineString organization = std::move(organizationId);
  const AspectRatios ratios = m_SupportedAspectRatios;
  const TextureReference splash = ps3SplashScreen;
  dynamic_array<PPtr<Object>> assets = std::move(preloadedAssets);

  // Assigning through the base reference replaces only the option record, not the manager part of
  // the object. The strings and the array were moved out first because this assignment would
  // overwrite them.
  PlayerSettingsValues defaults;
  values = std::move(defaults);
  companyName = std::move(company);
  productName = std::move(product);
  cloudProjectId = std::move(cloud);
  projectName = std::move(project);
  organizationId = std::move(organization);
  m_SupportedAspectRatios = ratios;
  ps3SplashScreen = splash;
  preloadedAssets = std::move(assets);
  // The record's own defaults for these two are empty, so the fallbacks have to be set after the
  // assignment.
  bundleIdentifier = kDefaultBundleIdentifier;
  bundleVersion = kDefaultBundleVersion;
}

void PlayerSettings::CheckConsistency() {
  Super::CheckConsistency();
  // Stored values outside 0 to 3 are pulled to the nearer end: 7 becomes 3 and -2 becomes 0.
  if (m_RenderingPath < 0) m_RenderingPath = 0;
  if (m_RenderingPath > 3) m_RenderingPath = 3;
  if (m_ActiveColorSpace < 0) m_ActiveColorSpace = 0;
  if (m_ActiveColorSpace > 1) m_ActiveColorSpace = 1;
}

void PlayerSettings::InstallDefaultCursor() const {
  Object* texture = ResolvePPtr(&defaultCursor.instanceID);
  // A reference that resolves to nothing, or to an object that is no texture, leaves the present
  // cursor as it is.
  if (texture == nullptr || !IsDerivedFrom(texture->GetCachedClassID(), kClassIDTexture2D)) return;
  SetDefaultCursor(texture->GetInstanceID(), cursorHotspot.x, cursorHotspot.y);
}

void PlayerSettings::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if (mode != 1 && mode != 2) return;
  const PlayerSettingsDeviceQueries& queries = GetPlayerSettingsDeviceQueries();
  if (queries.hasGfxDevice != nullptr && queries.hasGfxDevice()) InstallDefaultCursor();
}

void PlayerSettings::PostInitializeClass() {
  if (PlayerSettings* settings = GetPlayerSettingsPtr()) settings->InstallDefaultCursor();
}

bool PlayerSettings::GetAutoRotationAllowed(int32_t index) const {
  switch (index) {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default: break;
  }
  ReportLogMessage("orientation out of range", 0, "", 0, kLogModeError, 0, 0, nullptr);
  return false;
}

int32_t PlayerSettings::GetDesiredColorSpace() const {
  const PlayerSettingsDeviceQueries& queries = GetPlayerSettingsDeviceQueries();
  // A stored 1 answers 1 with sRGB support, and 0 without it or while the query is null.
  return queries.supportsSRGB != nullptr && queries.supportsSRGB() ? m_ActiveColorSpace : 0;
}

PlayerSettings* GetPlayerSettingsPtr() {
  return ManagerOfClass<PlayerSettings>(kManagerSlotPlayerSettings);
}

PlayerSettings& GetPlayerSettings() { return *GetPlayerSettingsPtr(); }
