// The listener scripts' bodies: each call is logged as "Class.Method value" for the event tests.
#include <cstdio>
#include <string>
#include <thread>

#include "BridgeScriptState.h"
#include "EventScripts.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "vm/Exception.h"

using bridge_test::g_ScriptCalls;

namespace {

// Gives the managed listener classes native bodies that leave a trace the tests can compare. Most
// append a line of class, method and value to g_ScriptCalls, with floats and objects turned to
// text by the two helpers here. Sink adds to g_EventSum instead, and the listeners of the
// asynchronous calls store their arguments and thread in g_AsyncCall. Fail and Mutate go further:
// one raises a managed exception and the other hands control to a hook set by the test.
std::string FloatText(float v) {
  char text[32];
  // With %g trailing zeros are dropped, so 2.5 gives "2.5" and 3 gives "3"; expected lines have to
  // be written that way.
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
  return text;
}

std::string ObjectText(OrvexEngine_Object_o* o) {
  if (o == nullptr) return "null";
  // A destroyed object still has its managed part but no native one, so this has to be checked
  // before the name is asked for.
  if (o->m_CachedPtr == 0) return "destroyed";
  return ScriptingStringToStdString(OrvexEngine_Object_get_name(o, nullptr)).c_str();
}

}  // namespace

// The line names ListenerBase, so a log shows that the base class's method ran and not one of
// Listener.
void Events_Tests_ListenerBase_OnCount(Events_Tests_ListenerBase_o*, int32_t value, const MethodInfo*) {
  g_ScriptCalls.push_back("ListenerBase.OnCount " + std::to_string(value));
}
void Events_Tests_ListenerBase_Inherited(Events_Tests_ListenerBase_o*, const MethodInfo*) { g_ScriptCalls.push_back("ListenerBase.Inherited"); }
void Events_Tests_Listener_OnFloat(Events_Tests_Listener_o*, float value, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.OnFloat " + FloatText(value));
}
void Events_Tests_Listener_OnInt(Events_Tests_Listener_o*, int32_t value, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.OnInt " + std::to_string(value));
}
void Events_Tests_Listener_OnText(Events_Tests_Listener_o*, TravikString* value, const MethodInfo*) {
  // The temporary string lives until the whole expression is done, so its characters are still
  // valid when they are appended.
  g_ScriptCalls.push_back(std::string("Listener.OnText ") +
                          (value == nullptr ? "null" : ScriptingStringToStdString(value).c_str()));
}
void Events_Tests_Listener_OnFlag(Events_Tests_Listener_o*, bool value, const MethodInfo*) {
  g_ScriptCalls.push_back(std::string("Listener.OnFlag ") + (value ? "true" : "false"));
}
void Events_Tests_Listener_OnObject(Events_Tests_Listener_o*, OrvexEngine_Object_o* value, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.OnObject " + ObjectText(value));
}
void Events_Tests_Listener_OnTransform(Events_Tests_Listener_o*, OrvexEngine_Transform_o* value, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.OnTransform " + ObjectText(value));
}
void Events_Tests_Listener_OnVoid(Events_Tests_Listener_o*, const MethodInfo*) { g_ScriptCalls.push_back("Listener.OnVoid"); }
// An overload of OnCount that takes an object. It logs the word object in place of the value,
// which tells the tests which overload was bound.
void Events_Tests_Listener_OnCount_Object(Events_Tests_Listener_o*, TravikObject*, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.OnCount object");
}
void Events_Tests_Listener_Fail(Events_Tests_Listener_o*, const MethodInfo*) {
  // Logged before the raise, since nothing after the raise runs; the log then shows that the
  // listener was reached.
  g_ScriptCalls.push_back("Listener.Fail");
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidOperationException", "listener failed"));
}
void Events_Tests_Listener_Hidden(Events_Tests_Listener_o*, float value, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.Hidden " + FloatText(value));
}
void Events_Tests_Listener_Shared(TravikObject*, float value, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.Shared " + FloatText(value));
}
// Lets a test change things in the middle of an event: the hook gets the listener and runs after
// the call was logged. Without a hook just the line is logged.
void Events_Tests_Listener_Mutate(Events_Tests_Listener_o* self, const MethodInfo*) {
  g_ScriptCalls.push_back("Listener.Mutate");
  if (bridge_test::g_EventHook != nullptr) bridge_test::g_EventHook(self);
}
// Adds up instead of logging, so several calls show as a sum: 1 and then 2.5 give 3.5.
void Events_Tests_Listener_Sink(TravikObject*, float value, const MethodInfo*) { bridge_test::g_EventSum += value; }

// The asynchronous forms' listeners: what they got and on which thread, read after the end of the call.
void Events_Tests_Listener_OnLog(TravikObject*, TravikString* condition, TravikString* stackTrace, int32_t type, const MethodInfo*) {
  // Text and thread id are replaced together. A condition "a", a trace "b" and type 3 give
  // "a|b|3".
  bridge_test::g_AsyncCall = {std::string(ScriptingStringToStdString(condition).c_str()) + "|" +
                                  ScriptingStringToStdString(stackTrace).c_str() + "|" + std::to_string(type),
                              std::this_thread::get_id()};
}
void Events_Tests_Listener_OnAdvertising(TravikObject*, TravikString* advertisingId, bool trackingEnabled, TravikString* errorMsg,
                                         const MethodInfo*) {
  // The flag is written as 1 or 0, and a null error message as null, so it differs from an empty
  // one.
  bridge_test::g_AsyncCall = {std::string(ScriptingStringToStdString(advertisingId).c_str()) + "|" + (trackingEnabled ? "1" : "0") + "|" +
                                  (errorMsg == nullptr ? "null" : ScriptingStringToStdString(errorMsg).c_str()),
                              std::this_thread::get_id()};
}
