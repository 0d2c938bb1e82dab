// The player's classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/DirectorPlayer.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/LevelManagers.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"

namespace {

constexpr RenamedFieldEntry kPlayerSettingsRenamedFields[] = {
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
};

constexpr ClassImplementation kPlayerClasses[] = {
    ImplementedClass<PlayerSettings>(kPlayerSettingsRenamedFields,
                                     {.postInitialization = &PlayerSettings::PostInitializeClass}),
    ImplementedClass<InputManager>({}, {.initialization = &InputManager::InitializeClass,
                                        .cleanup = &InputManager::CleanupClass}),
    ImplementedClass<TimeManager>(),
    ImplementedClass<BuildSettings>({}, {.initialization = &BuildSettings::InitializeClass,
                                         .cleanup = &BuildSettings::CleanupClass}),
    ImplementedClass<QualitySettings>(),
    ImplementedClass<PreloadData>(),
    ImplementedClass<SceneSettings>(),
    ImplementedClass<NavMeshSettings>(),
    ImplementedClass<ResourceManager>(),
    ImplementedClass<DirectorPlayer>(),
};

const ClassRegistrationUnit gPlayerClasses(kPlayerClasses);

}  // namespace
