/*
 * Pushes screen changes from the platform layer into the managed Display class. The registration
 * unit at the end supplies a connect and a disconnect function: the first installs two callbacks
 * as hooks, the second replaces them with an empty set. Each callback fetches its managed method
 * at call time and returns without effect when the scripting manager or that method is absent.
 */
#include "Runtime/Mono/Bindings/PlatformScriptingBindings.h"

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"

namespace {

// A managed array of the native pointers, one per screen, in the platform's order.
void RecreateDisplayList(void* const* screens, size_t count) {
  // Must precede the GetScriptingManager() call below, which needs a manager to exist.
  if (GetScriptingManagerPtr() == nullptr) return;
  ScriptingMethodPtr recreate = GetCoreScriptingClasses().display_RecreateDisplayList;
  if (recreate == nullptr) return;
  ScriptingArrayPtr array =
      ScriptingArrayNew(GetScriptingManager().GetCommonClasses().intPtr, sizeof(void*), static_cast<int>(count));
  // A count of 0 skips the loop and still invokes the method, with an empty array.
  for (size_t i = 0; i < count; ++i)
    *static_cast<void**>(ScriptingArrayElementAddress(array, static_cast<int>(i), sizeof(void*))) = screens[i];
  ScriptingInvocation invocation(recreate);
  invocation.arguments.AddArray(array);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void FireDisplaysUpdated() {
  if (GetScriptingManagerPtr() == nullptr) return;
  ScriptingMethodPtr fire = GetCoreScriptingClasses().display_FireDisplaysUpdated;
  if (fire == nullptr) return;
  ScriptingInvocation invocation(fire);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

}  // namespace

void ConnectPlatformInterfaceToScripting() { SetPlatformScriptingHooks({&RecreateDisplayList, &FireDisplaysUpdated}); }
void DisconnectPlatformInterfaceFromScripting() { SetPlatformScriptingHooks({}); }

namespace {

// No natives: the platform interface reaches the managed Display through its hooks alone.
const InternalCallRegistrationUnit gPlatformInterfaceCalls({}, {&ConnectPlatformInterfaceToScripting,
                                                                &DisconnectPlatformInterfaceFromScripting});

}  // namespace
