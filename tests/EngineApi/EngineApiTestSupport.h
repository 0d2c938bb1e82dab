#pragma once
// The engine assembly's tests run its method bodies (the managed code, compiled ahead of time) on the
// program's own metadata, with the runtime started once per process through the engine's start-up, so
// the engine's natives are registered as in the player.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "OrvexEngine.h"
#include "TravikRecords.h"

class MonoManager;

namespace engine_api_test {

void EnsureStarted();

// A scripting manager over the engine assembly in its slot, loaded the way the global managers file
// loads it (so the engine's core class table is filled); destroyed with the scope.
class ScopedScriptingManager {
 public:
  ScopedScriptingManager();
  ~ScopedScriptingManager();

 private:
  MonoManager* m_Manager;
};

// A class of the engine assembly, or of the core library for namespace "System".
TravikClass* Class(const char* namespaceName, const char* name);

// A class of the named assembly ("OrvexEngine.UI", ...).
TravikClass* ClassIn(const char* assemblyName, const char* namespaceName, const char* name);

// The inflated record of owner's generic method `name` with `parameters` parameters for one type
// argument: what compiled code hands the shared body (or a value type's own body).
const MethodInfo* GenericInstance(TravikClass* owner, const char* name, int parameters, TravikClass* argument);

// The value boxed as an object of its class.
TravikObject* Box(TravikClass* klass, const void* value);

// "Namespace.Class: message" of the managed exception `call` raises; empty when it raises none.
template <typename Call>
std::string Raised(Call&& call);

std::string Describe(const TravikException* exception);

// The engine allocators' live counts and bytes, and the collector's running total of allocated bytes:
// two readings around a steady-state path are equal when it allocated nothing.
struct HeapState {
  std::vector<int> counts;
  std::vector<size_t> bytes;
  size_t collectorTotal = 0;
  static HeapState Now();
};

// Floats to compare a value record with, bit for bit.
inline std::vector<float> Floats(std::initializer_list<float> values) { return values; }

template <typename Call>
std::string Raised(Call&& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    return Describe(wrapper.exception);
  }
  return std::string();
}

}  // namespace engine_api_test
