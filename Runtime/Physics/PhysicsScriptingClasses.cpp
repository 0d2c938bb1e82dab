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
  if (fresh->collision != nullptr) {
    auto offset = [&](const char* name) {
      ScriptingFieldPtr field = ScriptingClassGetFieldFromName(fresh->collision, name);
      return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
    };
    fresh->impulseOffset = offset("m_Impulse");
    fresh->relativeVelocityOffset = offset("m_RelativeVelocity");
    fresh->rigidbodyOffset = offset("m_Rigidbody");
    fresh->colliderOffset = offset("m_Collider");
    fresh->contactsOffset = offset("m_Contacts");
  }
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
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&RebuildPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
    }
  }
  static const PhysicsScriptingClasses kNone;
  return gClasses != nullptr ? *gClasses : kNone;
}
