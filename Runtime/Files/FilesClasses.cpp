// The classes the files library builds; linked as an object library so that no archive drops it.
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr ClassImplementation kFilesClasses[] = {
    ImplementedClass<AssetBundle>(),
};

const ClassRegistrationUnit gFilesClasses(kFilesClasses);

}  // namespace
