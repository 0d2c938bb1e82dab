// The 2D physics classes the engine registers; linked as an object library so that no archive drops it.
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace {

// Ties two names of one Physics2DSettings field together; the table is handed over with that class
// below.
constexpr RenamedFieldEntry kPhysics2DSettingsRenamedFields[] = {
    {"Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks"},
};

// The settings class carries the 2D world's lifetime through its two phases, while
// PhysicsMaterial2D needs no phase function at all.
constexpr ClassImplementation kPhysics2DClasses[] = {
    ImplementedClass<Physics2DSettings>(kPhysics2DSettingsRenamedFields,
                                        {.initialization = &InitializePhysics2DSettingsClass,
                                         .cleanup = &CleanupPhysics2DSettingsClass}),
    ImplementedClass<PhysicsMaterial2D>(),
    ImplementedClass<Rigidbody2D>({}, {.initialization = &Rigidbody2D::InitializeClass}),
    ImplementedClass<Collider2D>({}, {.initialization = &Collider2D::InitializeClass}),
};

// Constructed during static initialisation, so linking this object in is enough to hand the table
// over.
const ClassRegistrationUnit gPhysics2DClasses(kPhysics2DClasses);

}  // namespace
