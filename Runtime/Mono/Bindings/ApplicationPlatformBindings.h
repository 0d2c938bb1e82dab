#pragma once
// The natives behind the managed Application members that ask the platform: the advertising
// identifier, opening an address and the internet reachability, registered by
// ApplicationPlatformBindings.inc, and the scripting calls the advertising-identifier handler delivers its
// answers through. Main thread.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

// The handler's answer goes to the callback's "Invoke" at once; false without a managed runtime.
bool Application_CUSTOM_RequestAdvertisingIdentifierAsync(ScriptingObjectPtr callback);
// Only http, https and mailto addresses are opened; any other is logged and left alone.
void Application_CUSTOM_OpenURL(ScriptingStringPtr url);
int32_t Application_Get_Custom_PropInternetReachability();

// Installed by this file's registration unit when the runtime starts, removed before it stops.
void ConnectAdvertisingIdentifierToScripting();
void DisconnectAdvertisingIdentifierFromScripting();
