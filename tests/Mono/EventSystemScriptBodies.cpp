// The event system's test classes: the set raycaster answers with what the test stored in it and
// appends what the tests' hook gives, and the receiver of every kind notes each call
// (EventSystemScriptState.h).
#include "BridgeScripts.h"
#include "EventSystemScriptState.h"

#include <string>

// Supplies the bodies of the managed classes the event system tests put on their objects. The
// raycaster answers from fields and a hook set by the test, the receiver notes an event in
// g_KindCalls and then runs g_KindHook, and the scripted module writes its calls to g_ModuleCalls
// under its own id. Calls are noted at the moment they arrive, so the lists give the order in
// which the event system made them. The lists and hooks are globals shared with the tests, which
// have to reset them between runs.
void Bridge_Events_SetRaycaster_ctor(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseRaycaster_ctor(self, nullptr);
}
// The class finds no hits by itself: the hook appends them to the list. With no hook set the list
// is left as it came.
void Bridge_Events_SetRaycaster_Raycast(Bridge_Events_SetRaycaster_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData,
                                        System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o* resultAppendList,
                                        const MethodInfo*) {
  if (bridge_test::g_RaycastHook != nullptr) bridge_test::g_RaycastHook(self, eventData, resultAppendList);
}
// The camera may be null, which stands for a raycaster without one when hits are ordered.
OrvexEngine_Camera_o* Bridge_Events_SetRaycaster_get_eventCamera(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) {
  return self->m_Camera;
}
// Read on request from the field, so a test can set the priorities after the object was made.
int32_t Bridge_Events_SetRaycaster_get_sortOrderPriority(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) { return self->m_SortOrder; }
int32_t Bridge_Events_SetRaycaster_get_renderOrderPriority(Bridge_Events_SetRaycaster_o* self, const MethodInfo*) {
  return self->m_RenderOrder;
}
// The call is noted before the hook runs, so events the hook causes come later in the list. The
// hook gets a reference into g_KindCalls; a further receiver call may move the vector's elements,
// so a hook has to read what it needs from the reference first.
void Bridge_Events_AllKindsReceiver_OnPointerEnter(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  // Receiver and record are kept as bare pointers. They serve to compare identities and to look up
  // the receiver's object while it is alive.
  bridge_test::g_KindCalls.push_back({"OnPointerEnter", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnPointerExit(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnPointerExit", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// Like the other pointer events, this leaves the record unused and the pointer's state unchanged,
// so what a test sees there afterwards comes from the event system.
void Bridge_Events_AllKindsReceiver_OnPointerDown(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnPointerDown", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnPointerUp(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnPointerUp", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// The name is stored as literal text and has to stay the same as the method's, since the tests
// compare it in lines such as "OnPointerUp pressed".
void Bridge_Events_AllKindsReceiver_OnPointerClick(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnPointerClick", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnInitializePotentialDrag(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnInitializePotentialDrag", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// Noted apart from OnDrag, so a test can check that the beginning comes before the first drag of
// the same update.
void Bridge_Events_AllKindsReceiver_OnBeginDrag(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnBeginDrag", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnDrag(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnDrag", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// Has an entry of its own, so the end of a drag cannot be mistaken for the release of the press,
// which is noted as OnPointerUp.
void Bridge_Events_AllKindsReceiver_OnEndDrag(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnEndDrag", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnDrop(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnDrop", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnScroll(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnScroll", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// From here on some events carry the plain base record and not a pointer record; the noted data
// pointer has no type, so both kinds fit in the same list.
void Bridge_Events_AllKindsReceiver_OnUpdateSelected(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnUpdateSelected", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// A hook that selects another object from here runs while the selection is still under way, which
// is how the refusal of nested selections is tested.
void Bridge_Events_AllKindsReceiver_OnSelect(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnSelect", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// Selection changes reach the old object here before the new one gets OnSelect, and the shared
// list makes that order visible.
void Bridge_Events_AllKindsReceiver_OnDeselect(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnDeselect", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
// The move event brings an axis record, which is stored by address like the rest; its direction is
// not copied.
void Bridge_Events_AllKindsReceiver_OnMove(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_AxisEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnMove", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnSubmit(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnSubmit", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}
void Bridge_Events_AllKindsReceiver_OnCancel(Bridge_Events_AllKindsReceiver_o* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  bridge_test::g_KindCalls.push_back({"OnCancel", self, eventData});
  if (bridge_test::g_KindHook != nullptr) bridge_test::g_KindHook(bridge_test::g_KindCalls.back());
}

namespace {
// Writes lines such as "1 activate". The id comes from the module's field, so it has to be set
// before the first call is noted.
void NoteModuleCall(Bridge_Events_ScriptedModule_o* self, const char* call) {
  bridge_test::g_ModuleCalls.push_back(std::to_string(self->m_Id) + " " + call);
}
}  // namespace

// Runs the base module's constructor, so the inherited fields get their initial values before a
// test sets the scripted ones.
void Bridge_Events_ScriptedModule_ctor(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_ctor(self, nullptr);
}
// Noted as process, and expected from the current module alone; a module chosen in this frame gets
// its first one in the next.
void Bridge_Events_ScriptedModule_Process(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) { NoteModuleCall(self, "process"); }
// Both have to agree: an unwilling module answers false at once, and a willing one still leaves
// the last word to the base class.
bool Bridge_Events_ScriptedModule_ShouldActivateModule(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) {
  return self->m_Willing && OrvexEngine_EventSystems_BaseInputModule_ShouldActivateModule(self, nullptr);
}
// Answers from the field and notes nothing, so the number of times the event system asks does not
// show in the expected call lists.
bool Bridge_Events_ScriptedModule_IsModuleSupported(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) { return self->m_Supported; }
// Notes the call and does not pass it on to the base class, as do the deactivate and update
// bodies.
void Bridge_Events_ScriptedModule_ActivateModule(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) { NoteModuleCall(self, "activate"); }
void Bridge_Events_ScriptedModule_DeactivateModule(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) { NoteModuleCall(self, "deactivate"); }
// Noted as tick, which keeps it apart from process: modules that are not current are ticked as
// well.
void Bridge_Events_ScriptedModule_UpdateModule(Bridge_Events_ScriptedModule_o* self, const MethodInfo*) { NoteModuleCall(self, "tick"); }
void Bridge_Events_ScriptedPointerModule_ctor(Bridge_Events_ScriptedPointerModule_o* self, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_ctor(self, nullptr);
}
// Left empty, so an event system update moves no pointer and the tests can call the inherited drag
// handling directly.
void Bridge_Events_ScriptedPointerModule_Process(Bridge_Events_ScriptedPointerModule_o*, const MethodInfo*) {}
