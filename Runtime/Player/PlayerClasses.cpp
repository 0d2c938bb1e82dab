// The player's classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Player/PreloadData.h"

namespace {

constexpr RenamedFieldEntry kPlayerSettingsRenamedFields[] = {
    {"PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb"},
    {"PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb"},
    {"PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier"},
    {"PlayerSettings", "iPhoneBundleVersion", "bundleVersion"},
    {"PlayerSettings", "enableHWStatistics", "submitAnalytics"},
};

constexpr ClassImplementation kPlayerClasses[] = {
    UnbuiltClass(kClassIDPlayerSettings, kPlayerSettingsRenamedFields),
    ImplementedClass<PreloadData>(),
};

const ClassRegistrationUnit gPlayerClasses(kPlayerClasses);

}  // namespace
