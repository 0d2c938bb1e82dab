#pragma once
// What the event system's test classes do on the tests' behalf.
#include <string>
#include <vector>

#include "OrvexEngine.UI.h"

namespace bridge_test {

// Run by Bridge.Events.SetRaycaster's Raycast with the raycaster, the pointer and the list to append to.
inline void (*g_RaycastHook)(OrvexEngine_EventSystems_BaseRaycaster_o* raycaster, OrvexEngine_EventSystems_PointerEventData_o* eventData,
                             System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o* results) = nullptr;

// What Bridge.Events.AllKindsReceiver's methods were given: the method's name, the receiver and the record.
struct KindCall {
  std::string method;
  void* receiver;
  void* data;
};
inline std::vector<KindCall> g_KindCalls;
// Run by Bridge.Events.AllKindsReceiver's methods after they noted the call.
inline void (*g_KindHook)(const KindCall& call) = nullptr;
// Bridge.Events.ScriptedModule's calls: "<id> <call>".
inline std::vector<std::string> g_ModuleCalls;

}  // namespace bridge_test
