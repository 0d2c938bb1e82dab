#include "Runtime/Physics2D/Physics2DScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";

Physics2DScriptingClasses* gClasses = nullptr;
bool gCallbacksRegistered = false;

}  // namespace

void RebuildPhysics2DScriptingClasses() {
  Physics2DScriptingClasses* fresh = NewObjectWithLabel<Physics2DScriptingClasses>(kMemScriptManager, __FILE__, __LINE__);
  if (fresh == nullptr) return;
  fresh->collision2D = FindScriptingClass(kEngineAssembly, "OrvexEngine", "Collision2D");
  fresh->contactPoint2D = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "ContactPoint2D");
  fresh->raycastHit2D = FindOptionalScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit2D");
  CleanupPhysics2DScriptingClasses();
  gClasses = fresh;
}

void CleanupPhysics2DScriptingClasses() {
  if (gClasses == nullptr) return;
  DeleteObjectWithLabel(gClasses, kMemScriptManager);
  gClasses = nullptr;
}

const Physics2DScriptingClasses& GetPhysics2DScriptingClasses() {
  if (gClasses == nullptr) {
    RebuildPhysics2DScriptingClasses();
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&RebuildPhysics2DScriptingClasses, &CleanupPhysics2DScriptingClasses);
    }
  }
  static const Physics2DScriptingClasses kNone;
  return gClasses != nullptr ? *gClasses : kNone;
}
