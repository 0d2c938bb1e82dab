/*
 * Starts the scripting runtime once per process and gives tests the means to look into it: class
 * and method lookup, heap snapshots, a temporary scripting manager and a record of logged
 * exceptions. Class and ScopedMonoManager start the runtime themselves, and Method does so through
 * Class. Steps registered before the start wait in a list and run right after it; later ones run
 * at once. Lookups report a missing class or method as a test failure and return null, so callers
 * still have to expect null.
 */
#include "BridgeTestSupport.h"

#include <gc/gc.h>

#include "BuildPaths.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Objects/ObjectTestHelpers.h"
#include "TravikApi.h"

namespace bridge_test {

namespace {

// Filled by static objects while the program loads, so made on first use.
std::vector<void (*)()>& StartSteps() {
  static std::vector<void (*)()> steps;
  return steps;
}
bool gRuntimeStarted = false;

}  // namespace

// The static's initializer runs once, and its result is kept: after a failed start each later call
// fails the assertion again without retrying. A start step must not call back into this function,
// since the initializer is still running then.
void EnsureRuntimeStarted() {
  static const bool started = [] {
    static const char* const argv[] = {"bridge_tests"};
    const bool initialized = InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, argv);
    // Set before the steps run, so a step that registers another has it run at once instead of
    // growing the list being walked.
    gRuntimeStarted = initialized;
    if (initialized)
      for (void (*step)() : StartSteps()) step();
    return initialized;
  }();
  // A failed assertion returns from this function only; the caller carries on.
  ASSERT_TRUE(started);
}

void AtRuntimeStart(void (*step)()) {
  if (gRuntimeStarted)
    step();
  else
    StartSteps().push_back(step);
}

// Adds two numbers per allocator, blocks then bytes, with the fallback allocator last: three
// allocators give eight entries.
HeapState HeapState::Now() {
  HeapState state;
  MemoryManager& manager = GetMemoryManager();
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) {
    state.engine.push_back(static_cast<size_t>(manager.GetAllocatorAt(i)->GetNumberOfAllocations()));
    state.engine.push_back(manager.GetAllocatorAt(i)->GetAllocatedMemorySize());
  }
  state.engine.push_back(static_cast<size_t>(manager.GetFallbackAllocator()->GetNumberOfAllocations()));
  state.engine.push_back(manager.GetFallbackAllocator()->GetAllocatedMemorySize());
  // A running total that collections don't lower, so managed garbage made in between still shows
  // as a difference.
  state.collectorTotal = GC_get_total_bytes();
  return state;
}

ScopedMonoManager::ScopedMonoManager(std::vector<const char*> assemblies) {
  EnsureRuntimeStarted();
  m_Manager = NewRegisteredObject<MonoManager>();
  // The names go in before AfterLoad, so the list is complete when the manager loads.
  for (const char* name : assemblies) m_Manager->m_AssemblyNames.push_back(EngineString(name));
  m_Manager->AfterLoad(0);
}

ScopedMonoManager::~ScopedMonoManager() {
  DestroySingleObject(m_Manager);
  // The core table was filled from this manager's assemblies; the next manager fills its own.
  CleanupCoreScriptingClasses();
}

// The entries and the hook are shared by all instances, so only one log can be in scope at a time:
// a second would clear the first's entries and, when destroyed, remove the hook.
ExceptionLog::ExceptionLog() {
  s_Entries.clear();
  SetScriptingExceptionLogHook(&Record);
}
ExceptionLog::~ExceptionLog() { SetScriptingExceptionLogHook(nullptr); }
void ExceptionLog::Record(const ScriptingExceptionLogEntry& entry) {
  s_Entries.push_back({entry.message, entry.stackTrace, entry.strippedStackTrace, entry.contextInstanceID});
}

ScriptingClassPtr Class(const char* namespaceName, const char* name) {
  EnsureRuntimeStarted();
  if (ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), namespaceName, name)) return klass;
  // Searched in this order after the core library; the first match wins, and an assembly that
  // doesn't open is skipped.
  for (const char* assembly : {"OrvexEngine", "OrvexEngine.UI", "BridgeScripts", "ScriptFieldScripts", "EventScripts"}) {
    const TravikAssemblyDefinition* opened = travik_domain_assembly_open(ScriptingDomainGet(), assembly);
    if (opened == nullptr) continue;
    if (ScriptingClassPtr klass = ScriptingClassFromName(travik_assembly_get_image(opened), namespaceName, name))
      return klass;
  }
  ADD_FAILURE() << "no class " << namespaceName << "." << name;
  return nullptr;
}

ScriptingMethodPtr Method(const char* namespaceName, const char* className, const char* methodName, int parameters) {
  ScriptingClassPtr klass = Class(namespaceName, className);
  ScriptingMethodPtr method = klass != nullptr ? ScriptingClassFindMethod(klass, methodName, parameters) : nullptr;
  EXPECT_NE(nullptr, method) << className << "::" << methodName;
  return method;
}

std::string MessageOf(ScriptingExceptionPtr exception) {
  if (exception == nullptr) return "";
  return ScriptingStringToStdString(exception->message).c_str();
}

std::string ClassNameOf(ScriptingObjectPtr object) {
  if (object == nullptr) return "";
  ScriptingClassPtr klass = ScriptingObjectGetClass(object);
  return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
}

// Gives, for example, "System.InvalidOperationException: boom". Only managed exceptions are
// caught; other C++ exceptions pass through to the caller.
std::string RaisedWithMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    return ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception)) + ": " + MessageOf(wrapper.exception);
  }
  return "";
}

}  // namespace bridge_test
