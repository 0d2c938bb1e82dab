// The 2D physics classes the engine registers; linked as an object library so that no archive drops
// it. None is built yet: what is known is their former field names.
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr RenamedFieldEntry kPhysics2DSettingsRenamedFields[] = {
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
};

constexpr ClassImplementation kPhysics2DClasses[] = {
    UnbuiltClass(kClassIDPhysics2DSettings, kPhysics2DSettingsRenamedFields),
};

const ClassRegistrationUnit gPhysics2DClasses(kPhysics2DClasses);

}  // namespace
