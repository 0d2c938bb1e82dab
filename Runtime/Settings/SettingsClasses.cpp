// The settings classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/LevelManagers.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/PreloadData.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// Each entry gives a class and two names for one of its fields. The table takes effect only
// through the PlayerSettings entry below.
constexpr RenamedFieldEntry kPlayerSettingsRenamedFields[] = {
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
};

// The first argument is the renamed-field table, the second the class hooks. A class with hooks
// but no renamed fields passes empty braces first to reach the second. InputManager and
// BuildSettings pair an initialisation with a clean-up, so a change to one usually concerns the
// other.
constexpr ClassImplementation kSettingsClasses[] = {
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
};

// Constructed during static initialisation. The tables above are constexpr, so they are complete
// by then, whatever order the files are initialised in.
const ClassRegistrationUnit gSettingsClasses(kSettingsClasses);

}  // namespace
