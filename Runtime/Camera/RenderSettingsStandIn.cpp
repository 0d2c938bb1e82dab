/*
 * Defines the destructors and the transfer entry points of two field-less managers.
 */
#include "Runtime/Camera/RenderSettingsStandIn.h"

RenderSettings::~RenderSettings() = default;
LightmapSettings::~LightmapSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(RenderSettings)
ORVEX_DEFINE_VIRTUAL_TRANSFERS(LightmapSettings)
