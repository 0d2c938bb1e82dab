/*
 * Defines out of line the destructors and transfers both classes declare.
 */
#include "Runtime/Settings/LevelManagers.h"

SceneSettings::~SceneSettings() = default;
NavMeshSettings::~NavMeshSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(SceneSettings)
ORVEX_DEFINE_VIRTUAL_TRANSFERS(NavMeshSettings)
