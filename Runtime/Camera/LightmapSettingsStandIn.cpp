#include "Runtime/Camera/LightmapSettingsStandIn.h"

LightmapSettings::~LightmapSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LightmapSettings)
