#pragma once
// What the event system's test classes do on the tests' behalf.
#include "OrvexEngine.UI.h"

namespace bridge_test {

// Run by Bridge.Events.SetRaycaster's Raycast with the raycaster, the pointer and the list to append to.
inline void (*g_RaycastHook)(OrvexEngine_EventSystems_BaseRaycaster_o* raycaster, OrvexEngine_EventSystems_PointerEventData_o* eventData,
                             System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o* results) = nullptr;

}  // namespace bridge_test
