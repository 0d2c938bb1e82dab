// The event system's test classes: the set raycaster answers with what the test stored in it and
// appends what the tests' hook gives (EventSystemScriptState.h).
#include "BridgeScripts.h"
#include "EventSystemScriptState.h"

void Bridge_Events_SetRaycaster_ctor(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseRaycaster_ctor(self, nullptr);
}
void Bridge_Events_SetRaycaster_Raycast(Bridge_Events_SetRaycaster_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData,
                                        System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o* resultAppendList,
                                        const MethodInfo*) {
  if (bridge_test::g_RaycastHook != nullptr) bridge_test::g_RaycastHook(self, eventData, resultAppendList);
}
OrvexEngine_Camera_o* Bridge_Events_SetRaycaster_get_eventCamera(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) {
  return self->m_Camera;
}
int32_t Bridge_Events_SetRaycaster_get_sortOrderPriority(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) { return self->m_SortOrder; }
int32_t Bridge_Events_SetRaycaster_get_renderOrderPriority(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) {
  return self->m_RenderOrder;
}
