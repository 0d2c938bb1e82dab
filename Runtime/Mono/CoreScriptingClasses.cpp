#include "Runtime/Mono/CoreScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";

bool gCallbacksRegistered = false;

ScriptingClassPtr LookUpClass(const char* namespaceName, const char* className, bool optional) {
  return optional ? FindOptionalScriptingClass(kEngineAssembly, namespaceName, className)
                  : FindScriptingClass(kEngineAssembly, namespaceName, className);
}

ScriptingMethodPtr LookUpMethod(const char* namespaceName, const char* className, const char* methodName,
                                bool optional) {
  return optional ? FindOptionalScriptingMethod(kEngineAssembly, namespaceName, className, methodName)
                  : FindScriptingMethod(kEngineAssembly, namespaceName, className, methodName);
}

}  // namespace

CoreScriptingClasses* core_scripting_detail::gRecord = nullptr;

void InitializeCoreScriptingClasses() {
  // Each call replaces the record: the rebuild reruns this after the assemblies changed.
  CoreScriptingClasses* fresh = NewObjectWithLabel<CoreScriptingClasses>(kMemMono, __FILE__, __LINE__);
  if (fresh == nullptr) return;  // out of memory, already reported
#define ORVEX_CORE_SCRIPTING_CLASS(field, namespaceName, className, optional) \
  fresh->field = LookUpClass(namespaceName, className, optional);
#define ORVEX_CORE_SCRIPTING_METHOD(field, namespaceName, className, methodName, optional) \
  fresh->field = LookUpMethod(namespaceName, className, methodName, optional);
#include "Runtime/Mono/CoreScriptingClasses.inc"
#undef ORVEX_CORE_SCRIPTING_CLASS
#undef ORVEX_CORE_SCRIPTING_METHOD
  CleanupCoreScriptingClasses();
  core_scripting_detail::gRecord = fresh;
}

void CleanupCoreScriptingClasses() {
  if (core_scripting_detail::gRecord == nullptr) return;
  DeleteObjectWithLabel(core_scripting_detail::gRecord, kMemMono);
  core_scripting_detail::gRecord = nullptr;
}

const CoreScriptingClasses& core_scripting_detail::FillRecord() {
  if (core_scripting_detail::gRecord == nullptr) {
    InitializeCoreScriptingClasses();
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&InitializeCoreScriptingClasses, &CleanupCoreScriptingClasses);
    }
  }
  // Only an allocation failure leaves it null: then every entry reads as missing.
  static const CoreScriptingClasses kNone;
  return core_scripting_detail::gRecord != nullptr ? *core_scripting_detail::gRecord : kNone;
}
