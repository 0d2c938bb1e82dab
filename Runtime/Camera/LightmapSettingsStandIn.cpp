/*
 * Finds the lightmap settings manager by its slot, restores its values on reset and lends them out
 * by reference.
 */
#include "Runtime/Camera/LightmapSettingsStandIn.h"

#include "Runtime/Objects/ManagerContext.h"

LightmapSettings::~LightmapSettings() = default;

void LightmapSettings::Reset() {
  Super::Reset();
  m_GISettings = GISettings();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LightmapSettings)

LightmapSettings* GetLightmapSettingsPtr() { return ManagerOfClass<LightmapSettings>(kManagerSlotLightmapSettings); }

const GISettings& GetGISettings() {
  // Static because the function returns a reference, which has to stay valid after the call.
  static const GISettings kDefaults;
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  return settings != nullptr ? settings->GetGISettings() : kDefaults;
}
