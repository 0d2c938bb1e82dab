/*
 * Keeps one table of the managed classes and field offsets that physics uses to create and fill
 * script values. The getter builds it on first use and registers the rebuild and clear functions,
 * so the scripting side can replace or drop it. A reference to the table must not be kept across
 * such a change, because the old table is deleted. If no table can be built, callers get an empty
 * one with null classes and offsets of -1.
 */
#include "Runtime/Physics/PhysicsScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";

PhysicsScriptingClasses* gClasses = nullptr;
bool gCallbacksRegistered = false;

}  // namespace

void RebuildPhysicsScriptingClasses() {
  PhysicsScriptingClasses* fresh = NewObjectWithLabel<PhysicsScriptingClasses>(kMemScriptManager, __FILE__, __LINE__);
  if (fresh == nullptr) return;
  fresh->collision = FindScriptingClass(kEngineAssembly, "OrvexEngine", "Collision");
  fresh->contactPoint = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "ContactPoint");
  fresh->controllerColliderHit = FindScriptingClass(kEngineAssembly, "OrvexEngine", "ControllerColliderHit");
  fresh->raycastHit = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit");
  // A missing field gives -1, the same as a missing class, so users need one test for both.
  auto offset = [](ScriptingClassPtr klass, const char* name) {
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
  };
  if (ScriptingClassPtr collision = fresh->collision) {
    fresh->impulseOffset = offset(collision, "m_Impulse");
    fresh->relativeVelocityOffset = offset(collision, "m_RelativeVelocity");
    fresh->rigidbodyOffset = offset(collision, "m_Rigidbody");
    fresh->colliderOffset = offset(collision, "m_Collider");
    fresh->contactsOffset = offset(collision, "m_Contacts");
  }
  if (ScriptingClassPtr hit = fresh->controllerColliderHit) {
    fresh->hitControllerOffset = offset(hit, "m_Controller");
    fresh->hitColliderOffset = offset(hit, "m_Collider");
    fresh->hitPointOffset = offset(hit, "m_Point");
    fresh->hitNormalOffset = offset(hit, "m_Normal");
    fresh->hitMoveDirectionOffset = offset(hit, "m_MoveDirection");
    fresh->hitMoveLengthOffset = offset(hit, "m_MoveLength");
    fresh->hitPushOffset = offset(hit, "m_Push");
  }
  // The old table is dropped only once the new one is filled in.
  ClearPhysicsScriptingClasses();
  gClasses = fresh;
}

void ClearPhysicsScriptingClasses() {
  if (gClasses == nullptr) return;
  DeleteObjectWithLabel(gClasses, kMemScriptManager);
  gClasses = nullptr;
}

const PhysicsScriptingClasses& GetPhysicsScriptingClasses() {
  if (gClasses == nullptr) {
    RebuildPhysicsScriptingClasses();
    // After a clear this branch runs again; without the flag it would then register the callbacks
    // a second time.
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&RebuildPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
    }
  }
  static const PhysicsScriptingClasses kNone;
  return gClasses != nullptr ? *gClasses : kNone;
}
