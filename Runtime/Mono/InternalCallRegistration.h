#pragma once
// The engine's natives by the managed name their wrappers resolve. Each area of bindings keeps its own
// list, a .inc file of ORVEX_SCRIPTING_BINDING(registered full managed name, native function) lines, and
// enters it here from its own registration unit, linked as an object library so that no archive drops it
// (the units join a constant-initialised list, so the order of static initialisation does not matter).
// The runtime's start-up adds every entered list's calls before the runtime starts, list by list in no
// particular order: no two lines of all the lists may name the same managed member, which the wrapper
// check (tests/EngineApi/check_wrapper_natives.py) holds over every list.
#include <cstddef>
#include <span>

struct InternalCallEntry {
  const char* name;
  const void* function;
};

// A list's line as an entry: `const InternalCallEntry kCalls[] = {` the list's include `};`.
#define ORVEX_SCRIPTING_BINDING(name, function) InternalCallEntry{name, reinterpret_cast<const void*>(function)},

// What an area does besides its natives while the runtime runs: it fills the hooks of lower floors it
// answers once the runtime has started, and empties them before it stops. Either may be null.
struct InternalCallAreaPhases {
  void (*connect)() = nullptr;
  void (*disconnect)() = nullptr;
};

class InternalCallRegistrationUnit {
 public:
  template <size_t N>
  explicit InternalCallRegistrationUnit(const InternalCallEntry (&calls)[N], InternalCallAreaPhases phases = {})
      : InternalCallRegistrationUnit(std::span<const InternalCallEntry>(calls), phases) {}
  InternalCallRegistrationUnit(std::span<const InternalCallEntry> calls, InternalCallAreaPhases phases);
  InternalCallRegistrationUnit(const InternalCallRegistrationUnit&) = delete;
  InternalCallRegistrationUnit& operator=(const InternalCallRegistrationUnit&) = delete;

  std::span<const InternalCallEntry> Calls() const { return m_Calls; }
  const InternalCallAreaPhases& Phases() const { return m_Phases; }
  const InternalCallRegistrationUnit* Next() const { return m_Next; }

 private:
  std::span<const InternalCallEntry> m_Calls;
  InternalCallAreaPhases m_Phases;
  const InternalCallRegistrationUnit* m_Next;
};

// Every entered list's lines, through ScriptingAddInternalCall.
void AddEngineInternalCalls();
// The entered areas' connect steps once the runtime has started, their disconnect steps before it stops.
void ConnectInternalCallAreas();
void DisconnectInternalCallAreas();
