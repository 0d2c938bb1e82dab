/*
 * Caches the managed classes and field offsets that the 2D physics code needs to build script
 * objects. The cache is filled on first use and is handed to the class cache callbacks, so it can
 * be rebuilt or dropped along with the scripting classes. Callers should fetch it through the
 * getter each time, since a rebuild frees the old object.
 */
#include "Runtime/Physics2D/Physics2DScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";

Physics2DScriptingClasses* gClasses = nullptr;
bool gCallbacksRegistered = false;

}  // namespace

void RebuildPhysics2DScriptingClasses() {
  Physics2DScriptingClasses* fresh = NewObjectWithLabel<Physics2DScriptingClasses>(kMemScriptManager, __FILE__, __LINE__);
  // On a failed allocation the existing cache, if there is one, stays in place.
  if (fresh == nullptr) return;
  fresh->collision2D = FindScriptingClass(kEngineAssembly, "OrvexEngine", "Collision2D");
  fresh->contactPoint2D = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "ContactPoint2D");
  fresh->raycastHit2D = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit2D");
  if (fresh->collision2D != nullptr) {
    auto offset = [&](const char* name) {
      ScriptingFieldPtr field = ScriptingClassGetFieldFromName(fresh->collision2D, name);
      // A field that is not found is marked by -1, which CreateScriptCollision2D tests before it
      // writes anything.
      return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
    };
    fresh->rigidbodyOffset = offset("m_Rigidbody");
    fresh->colliderOffset = offset("m_Collider");
    fresh->contactsOffset = offset("m_Contacts");
    fresh->relativeVelocityOffset = offset("m_RelativeVelocity");
    fresh->enabledOffset = offset("m_Enabled");
  }
  // The old cache is freed only once the new one is complete, and the pointer is set after that
  // because the clean-up resets it to null.
  CleanupPhysics2DScriptingClasses();
  gClasses = fresh;
}

void CleanupPhysics2DScriptingClasses() {
  if (gClasses == nullptr) return;
  DeleteObjectWithLabel(gClasses, kMemScriptManager);
  // Null makes the next call of the getter build the cache again.
  gClasses = nullptr;
}

const Physics2DScriptingClasses& GetPhysics2DScriptingClasses() {
  if (gClasses == nullptr) {
    RebuildPhysics2DScriptingClasses();
    // The flag outlives the cache, so a rebuild after a clean-up does not register the callbacks a
    // second time.
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&RebuildPhysics2DScriptingClasses, &CleanupPhysics2DScriptingClasses);
    }
  }
  // An empty fallback with static lifetime, so the returned reference stays valid even when the
  // cache could not be allocated.
  static const Physics2DScriptingClasses kNone;
  return gClasses != nullptr ? *gClasses : kNone;
}
