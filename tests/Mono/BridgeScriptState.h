#pragma once
// What the test assemblies' stand-in of the engine's stack-trace utility answers and records; shared by
// the method bodies, the tests and the benchmark.
#include <string>

namespace bridge_test {

inline std::string g_ManagedStackTrace;
inline int g_ExtractStackTraceCalls = 0;
inline bool g_PostprocessThrows = false;
inline bool g_ExtractionThrows = false;
inline std::string g_ProjectFolder;
inline int g_CatcherRegistrations = 0;

}  // namespace bridge_test

#include <thread>
#include <vector>

namespace bridge_test {

// The script components' calls, "Class.Method" (with the argument for calls by name), in call order.
inline std::vector<std::string> g_ScriptCalls;
// The pass the tests' frame is in, read by the iterators' steps ("start" outside a frame).
inline std::string g_Pass = "start";
inline int g_Frame = 0;
// The iterators' steps: "kind step pass frame".
inline std::vector<std::string> g_Steps;
// Run by Bridge.Scripts.Hooked's Update with the script instance.
inline void (*g_UpdateHook)(void* instance) = nullptr;
// Run by every step of a Bridge.Scripts.Steps of kind 9, after the step is recorded.
inline void (*g_StepHook)() = nullptr;
// Run by Bridge.Scripts.Listener's Ping with the script instance.
inline void (*g_PingHook)(void* instance) = nullptr;
// The same with Ping's argument.
inline void (*g_PingValueHook)(void* instance, void* value) = nullptr;
// What Events.Tests.Listener's asynchronous-call listeners got, and the thread they ran on.
struct AsyncCall {
  std::string text;
  std::thread::id thread;
};
inline AsyncCall g_AsyncCall;
// What Events.Tests.Listener's Sink was given, summed.
inline float g_EventSum = 0.0f;
// Run by Events.Tests.Listener's Mutate with the script instance.
inline void (*g_EventHook)(void* instance) = nullptr;
// The events Bridge.Scripts' poke receivers got: the receiver and the event record, in call order.
struct PokeReceived {
  void* receiver;
  void* data;
};
inline std::vector<PokeReceived> g_Pokes;
// Run by Bridge.Scripts.PokeReceiver's OnPoke after it noted the event, with the receiver and the record.
inline void (*g_PokeHook)(void* receiver, void* data) = nullptr;

// The objects the state machine behaviours were given (the animator, then the controller when taken), in
// call order.
inline std::vector<void*> g_BehaviourObjects;
// How many more times Bridge.Scripts.StateRebinder rebinds its Animator from a state callback, and from
// OnStateMachineEnter.
inline int g_RebindsLeft = 0;
inline int g_MachineRebindsLeft = 0;

}  // namespace bridge_test
