// The event trigger: every kind of event reaches it, and it invokes, in list order, each entry of that
// kind's number; the record's used flag is left as it was.
#include <cstdint>

#include "UI/GraphicSupport.h"

using namespace orvex_engine::ui;

namespace {

using Trigger = OrvexEngine_EventSystems_EventTrigger_o;
using Entry = OrvexEngine_EventSystems_EventTrigger_Entry_o;
using EntryList = System_Collections_Generic_List_1_OrvexEngine_EventSystems_EventTrigger_Entry_o;

}  // namespace

void OrvexEngine_EventSystems_EventTrigger_ctor(Trigger* self, const MethodInfo*) { OrvexEngine_MonoBehaviour_ctor(Checked(self), nullptr); }

// A trigger whose data held no list answers a new, empty one, kept from then on.
EntryList* OrvexEngine_EventSystems_EventTrigger_get_triggers(Trigger* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_get_triggers_ResolveUsages();
  if (Checked(self)->m_Delegates == nullptr)
    self->m_Delegates = reinterpret_cast<EntryList*>(orvex_engine::NewList(OrvexEngine_EventSystems_EventTrigger_get_triggers_use_listClass));
  return self->m_Delegates;
}
void OrvexEngine_EventSystems_EventTrigger_set_triggers(Trigger* self, EntryList* value, const MethodInfo*) { Checked(self)->m_Delegates = value; }
EntryList* OrvexEngine_EventSystems_EventTrigger_get_delegates(Trigger* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_EventTrigger_get_triggers(self, nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_set_delegates(Trigger* self, EntryList* value, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_set_triggers(self, value, nullptr);
}

// Entries of the kind in list order, each once; one without a callback is passed over. The count is
// read at each step, so a callback that changes the list is seen as it leaves it.
void OrvexEngine_EventSystems_EventTrigger_Execute(Trigger* self, int32_t id, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  orvex_engine::ObjectList* entries = orvex_engine::AsObjectList(OrvexEngine_EventSystems_EventTrigger_get_triggers(self, nullptr));
  for (int32_t i = 0; i < orvex_engine::Count(entries); ++i) {
    auto* entry = reinterpret_cast<Entry*>(orvex_engine::At(entries, i));
    if (Checked(entry)->eventID != id || entry->callback == nullptr) continue;
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(entry->callback),
                                                         reinterpret_cast<TravikObject*>(eventData), nullptr);
  }
}

void OrvexEngine_EventSystems_EventTrigger_TriggerEvent_ctor(OrvexEngine_EventSystems_EventTrigger_TriggerEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(self), nullptr);
}

// A new entry answers pointer clicks, with an empty callback.
void OrvexEngine_EventSystems_EventTrigger_Entry_ctor(Entry* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Entry_ctor_ResolveUsages();
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  self->eventID = 4;
  auto* callback = reinterpret_cast<OrvexEngine_EventSystems_EventTrigger_TriggerEvent_o*>(
      travik_object_new(OrvexEngine_EventSystems_EventTrigger_Entry_ctor_use_eventClass));
  OrvexEngine_EventSystems_EventTrigger_TriggerEvent_ctor(callback, nullptr);
  self->callback = callback;
}

void OrvexEngine_EventSystems_EventTrigger_OnPointerEnter(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 0, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnPointerExit(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 1, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnPointerDown(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 2, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnPointerUp(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 3, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnPointerClick(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 4, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnInitializePotentialDrag(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 5, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnBeginDrag(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 6, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnDrag(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 7, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnEndDrag(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 8, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnDrop(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 9, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnScroll(Trigger* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 10, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnUpdateSelected(Trigger* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 11, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnSelect(Trigger* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 12, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnDeselect(Trigger* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 13, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnMove(Trigger* self, OrvexEngine_EventSystems_AxisEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 14, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnSubmit(Trigger* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 15, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
void OrvexEngine_EventSystems_EventTrigger_OnCancel(Trigger* self, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_EventTrigger_Execute(self, 16, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(eventData), nullptr);
}
