/*
 * Lets scripts request the advertising identifier, open a URL and read the internet reachability.
 * Outgoing requests go through a table of platform functions whose entries may be null. For the
 * identifier, a second table goes the other way: once connected, it lets code without managed
 * types hold the script's callback by handle and invoke it with the result.
 */
#include "Runtime/Mono/Bindings/ApplicationPlatformBindings.h"

#include <string_view>

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Settings/InternetReachability.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"

namespace {

ScriptingObjectPtr Managed(ScriptingObject* object) { return reinterpret_cast<ScriptingObjectPtr>(object); }

// The callback has to outlive the script call that passed it in, so it is held through a GC
// handle, which must be released through the table's free entry.
uint32_t NewCallbackHandle(ScriptingObject* object) { return ScriptingGCHandleNew(Managed(object)); }

ScriptingObject* CallbackHandleTarget(uint32_t handle) {
  return reinterpret_cast<ScriptingObject*>(ScriptingGCHandleGetTarget(handle));
}

// A managed exception is logged by the invocation and goes no further.
void InvokeCallback(ScriptingObject* target, const char* methodName, const EngineString& identifier, bool trackingEnabled,
                    const EngineString& errorText) {
  ScriptingInvocation invocation(Managed(target), methodName);
  // The method is looked up by name on the target; when there is none, the result is dropped
  // before any argument is added.
  if (invocation.method == nullptr) return;
  invocation.arguments.AddString(identifier.c_str());
  invocation.arguments.AddBoolean(trackingEnabled);
  invocation.arguments.AddString(errorText.c_str());
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

// Filled by position, so the order must match the struct's fields. Static storage keeps the table
// valid after its address is handed over.
constexpr AdsIdScriptingCalls kAdsIdCalls = {&NewCallbackHandle, &ScriptingGCHandleFree, &CallbackHandleTarget,
                                             &InvokeCallback};

}  // namespace

bool Application_CUSTOM_RequestAdvertisingIdentifierAsync(ScriptingObjectPtr callback) {
  const ApplicationPlatformCalls& platform = GetApplicationPlatformCalls();
  // False means either that the platform has no such function or that it returned false itself.
  return platform.requestAdvertisingIdentifier != nullptr &&
         platform.requestAdvertisingIdentifier(reinterpret_cast<ScriptingObject*>(callback));
}

void Application_CUSTOM_OpenURL(ScriptingStringPtr url) {
  // The length is kept, so a NUL inside the script's text reaches the check instead of cutting it short.
  const EngineString text = ScriptingStringToStdString(url);
  const ApplicationPlatformCalls& platform = GetApplicationPlatformCalls();
  // The view points into the local string, so it is valid only during this call. Without a
  // platform function the request does nothing.
  if (platform.openURL != nullptr) platform.openURL(std::string_view(text.c_str(), text.size()));
}

int32_t Application_Get_Custom_PropInternetReachability() { return GetInternetReachability(); }

void ConnectAdvertisingIdentifierToScripting() { SetAdsIdScriptingCalls(&kAdsIdCalls); }
void DisconnectAdvertisingIdentifierFromScripting() { SetAdsIdScriptingCalls(nullptr); }

namespace {

const InternalCallEntry kApplicationPlatformCalls[] = {
#include "Runtime/Mono/Bindings/ApplicationPlatformBindings.inc"
};
// Besides the table, the unit takes the connect and disconnect functions as a pair, the second
// undoing the first by setting the table pointer to null.
const InternalCallRegistrationUnit gApplicationPlatformCalls(
    kApplicationPlatformCalls, {&ConnectAdvertisingIdentifierToScripting, &DisconnectAdvertisingIdentifierFromScripting});

}  // namespace
