#pragma once
// The bridge's tests share one runtime start (a process holds one), made on first use on the test main
// thread, and a scripting manager over the two test assemblies for the tests that need one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BridgeScriptState.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingTypes.h"

class MonoManager;

namespace bridge_test {

// Starts the runtime once for the process, through the engine's start-up.
void EnsureRuntimeStarted();
// Runs step right after that start (at once if the runtime has started). A wrapper resolves its native
// once per process, so a test that stands in for an engine native registers its stand-in here: in place
// before any test can call the wrapper, whichever test starts the runtime.
void AtRuntimeStart(void (*step)());

// Every engine allocator's live blocks and bytes, and the collector's running total of allocated bytes:
// two states equal when nothing was allocated in between (or all of it was freed again, for the engine).
struct HeapState {
  std::vector<size_t> engine;
  size_t collectorTotal = 0;
  static HeapState Now();
};

// A scripting manager in slot 5 over the given assemblies, loaded the way the global managers file
// loads it; destroyed (and the slot emptied) with the fixture.
class ScopedMonoManager {
 public:
  explicit ScopedMonoManager(std::vector<const char*> assemblies = {"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll"});
  ~ScopedMonoManager();
  MonoManager& Get() { return *m_Manager; }

 private:
  MonoManager* m_Manager;
};

// The exception entries the bridge logged while in scope.
class ExceptionLog {
 public:
  struct Entry {
    std::string message;
    std::string stackTrace;
    std::string strippedStackTrace;
    int32_t contextInstanceID;
  };
  ExceptionLog();
  ~ExceptionLog();
  const std::vector<Entry>& Entries() const { return s_Entries; }

 private:
  static void Record(const ScriptingExceptionLogEntry& entry);
  static inline std::vector<Entry> s_Entries;
};

ScriptingClassPtr Class(const char* namespaceName, const char* name);
ScriptingMethodPtr Method(const char* namespaceName, const char* className, const char* methodName, int parameters = -1);

// The message of a managed exception, as UTF-8.
std::string MessageOf(ScriptingExceptionPtr exception);
std::string ClassNameOf(ScriptingObjectPtr object);
// "Namespace.Class: message" of the managed exception the call raised, or empty when it raised none.
std::string RaisedWithMessage(const std::function<void()>& call);

}  // namespace bridge_test
