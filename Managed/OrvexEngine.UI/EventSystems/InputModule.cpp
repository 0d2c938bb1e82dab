// The input modules' base: the event system on the same object lists each module while it is enabled;
// the base keeps one move record and one base record for reuse, quantises moves into directions and
// keeps a pointer's hovered chain, sending exit and enter only where that chain changes. The pointer
// modules' base keeps a record per finger and mouse button, raycasts them and moves and drags them.
#include <cmath>
#include <cstdint>

#include "EventSystems/Dispatch.h"
#include "UI/GraphicSupport.h"

using namespace orvex_engine::ui;

namespace {

using Module = OrvexEngine_EventSystems_BaseInputModule_o;
using Result = OrvexEngine_EventSystems_RaycastResult_t;
using ResultList = System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;

OrvexEngine_Transform_o* TransformOfObject(OrvexEngine_GameObject_o* go) { return OrvexEngine_GameObject_get_transform(Checked(go), nullptr); }
OrvexEngine_Transform_o* ParentOf(OrvexEngine_Transform_o* t) { return OrvexEngine_Transform_get_parent(t, nullptr); }

void RemoveFirst(orvex_engine::ObjectList* list, TravikObject* item) {
  auto** items = list->_items != nullptr ? static_cast<TravikObject**>(TravikArrayElements(list->_items)) : nullptr;
  for (int32_t i = 0; i < list->_size; ++i) {
    if (items[i] != item) continue;
    for (int32_t j = i + 1; j < list->_size; ++j) items[j - 1] = items[j];
    items[--list->_size] = nullptr;
    ++list->_version;
    return;
  }
}

}  // namespace

void OrvexEngine_EventSystems_BaseInputModule_ctor(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_ctor_ResolveUsages();
  Checked(self)->m_RaycastResultCache =
      reinterpret_cast<ResultList*>(orvex_engine::NewList(OrvexEngine_EventSystems_BaseInputModule_ctor_use_resultsClass));
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

OrvexEngine_EventSystems_EventSystem_o* OrvexEngine_EventSystems_BaseInputModule_get_eventSystem(Module* self, const MethodInfo*) {
  return Checked(self)->m_EventSystem;
}

OrvexEngine_EventSystems_AxisEventData_o* OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData(Module* self, float x, float y, float moveDeadZone,
                                                                                                   const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData_ResolveUsages();
  if (Checked(self)->m_AxisEventData == nullptr) {
    auto* made = reinterpret_cast<OrvexEngine_EventSystems_AxisEventData_o*>(
        travik_object_new(OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData_use_recordClass));
    OrvexEngine_EventSystems_AxisEventData_ctor(made, self->m_EventSystem, nullptr);
    self->m_AxisEventData = made;
  }
  OrvexEngine_EventSystems_AbstractEventData_Reset(self->m_AxisEventData, nullptr);
  self->m_AxisEventData->m_MoveVector = OrvexEngine_Vector2_t{x, y};
  self->m_AxisEventData->m_MoveDir = OrvexEngine_EventSystems_BaseInputModule_DetermineMoveDirection(nullptr, x, y, moveDeadZone, nullptr);
  return self->m_AxisEventData;
}

OrvexEngine_EventSystems_BaseEventData_o* OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData_ResolveUsages();
  if (Checked(self)->m_BaseEventData == nullptr) {
    auto* made = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(
        travik_object_new(OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData_use_recordClass));
    OrvexEngine_EventSystems_BaseEventData_ctor(made, self->m_EventSystem, nullptr);
    self->m_BaseEventData = made;
  }
  OrvexEngine_EventSystems_AbstractEventData_Reset(self->m_BaseEventData, nullptr);
  return self->m_BaseEventData;
}

bool OrvexEngine_EventSystems_BaseInputModule_IsPointerOverGameObject(Module*, int32_t, const MethodInfo*) { return false; }
bool OrvexEngine_EventSystems_BaseInputModule_ShouldActivateModule(Module* self, const MethodInfo*) {
  return OrvexEngine_Behaviour_get_enabled(Checked(self), nullptr) && OrvexEngine_GameObject_get_activeInHierarchy(GameObjectOf(self), nullptr);
}
void OrvexEngine_EventSystems_BaseInputModule_DeactivateModule(Module*, const MethodInfo*) {}
void OrvexEngine_EventSystems_BaseInputModule_ActivateModule(Module*, const MethodInfo*) {}
void OrvexEngine_EventSystems_BaseInputModule_UpdateModule(Module*, const MethodInfo*) {}
bool OrvexEngine_EventSystems_BaseInputModule_IsModuleSupported(Module*, const MethodInfo*) { return true; }

// A module joins its event system's list when enabled and leaves it when disabled; without an event
// system on the object both fail.
void OrvexEngine_EventSystems_BaseInputModule_OnEnable(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_OnEnable_ResolveUsages();
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  self->m_EventSystem = reinterpret_cast<OrvexEngine_EventSystems_EventSystem_o*>(
      FirstComponent(GameObjectOf(self), OrvexEngine_EventSystems_BaseInputModule_OnEnable_use_systemClass));
  OrvexEngine_EventSystems_EventSystem_UpdateModules(Checked(self->m_EventSystem), nullptr);
}
void OrvexEngine_EventSystems_BaseInputModule_OnDisable(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_UpdateModules(Checked(Checked(self)->m_EventSystem), nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}

Result OrvexEngine_EventSystems_BaseInputModule_FindFirstRaycast(TravikObject*, ResultList* candidates, const MethodInfo*) {
  for (int32_t i = 0; i < Checked(candidates)->_size; ++i) {
    const Result& candidate = static_cast<Result*>(TravikArrayElements(candidates->_items))[i];
    if (Alive(candidate.m_GameObject)) return candidate;
  }
  return Result{};
}

int32_t OrvexEngine_EventSystems_BaseInputModule_DetermineMoveDirection_Default(TravikObject*, float x, float y, const MethodInfo*) {
  return OrvexEngine_EventSystems_BaseInputModule_DetermineMoveDirection(nullptr, x, y, 0.6f, nullptr);
}

// Inside the dead zone a move points nowhere; otherwise along its larger axis, a tie going vertical.
int32_t OrvexEngine_EventSystems_BaseInputModule_DetermineMoveDirection(TravikObject*, float x, float y, float deadZone, const MethodInfo*) {
  enum { kLeft = 0, kUp = 1, kRight = 2, kDown = 3, kNone = 4 };
  if (x * x + y * y < deadZone * deadZone) return kNone;
  if (std::fabs(x) > std::fabs(y)) return x > 0.0f ? kRight : kLeft;
  return y > 0.0f ? kUp : kDown;
}

OrvexEngine_GameObject_o* OrvexEngine_EventSystems_BaseInputModule_FindCommonRoot(TravikObject*, OrvexEngine_GameObject_o* g1,
                                                                                 OrvexEngine_GameObject_o* g2, const MethodInfo*) {
  if (!Alive(g1) || !Alive(g2)) return nullptr;
  for (OrvexEngine_Transform_o* t1 = TransformOfObject(g1); Alive(t1); t1 = ParentOf(t1))
    for (OrvexEngine_Transform_o* t2 = TransformOfObject(g2); Alive(t2); t2 = ParentOf(t2))
      if (SameObject(t1, t2)) return GameObjectOf(t1);
  return nullptr;
}

// Keeps the record's hovered list equal to the chain from the entered object up to the top: objects
// that leave the chain get exit, objects that join it get enter, the shared part hears nothing.
void OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(Module*, Pointer* currentPointerData, OrvexEngine_GameObject_o* newEnterTarget,
                                                                       const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter_ResolveUsages();
  TravikClass* exitKind = OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter_use_exitKind;
  TravikClass* enterKind = OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter_use_enterKind;
  void* exitFunction = OrvexEngine_EventSystems_ExecuteEvents_get_pointerExitHandler(nullptr, nullptr);
  void* enterFunction = OrvexEngine_EventSystems_ExecuteEvents_get_pointerEnterHandler(nullptr, nullptr);
  Pointer* data = Checked(currentPointerData);
  auto* record = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(data);
  orvex_engine::ObjectList* hovered = orvex_engine::AsObjectList(Checked(data->hovered));
  if (!Alive(newEnterTarget) || !Alive(data->m_PointerEnter)) {
    for (int32_t i = 0; i < orvex_engine::Count(hovered); ++i)
      ExecuteKind(exitKind, reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::At(hovered, i)), record, exitFunction);
    orvex_engine::Clear(hovered);
    if (!Alive(newEnterTarget)) {
      data->m_PointerEnter = nullptr;
      return;
    }
  }
  if (SameObject(data->m_PointerEnter, newEnterTarget) && Alive(newEnterTarget)) return;
  OrvexEngine_GameObject_o* commonRoot = OrvexEngine_EventSystems_BaseInputModule_FindCommonRoot(nullptr, data->m_PointerEnter, newEnterTarget, nullptr);
  if (Alive(data->m_PointerEnter)) {
    OrvexEngine_Transform_o* stop = Alive(commonRoot) ? TransformOfObject(commonRoot) : nullptr;
    for (OrvexEngine_Transform_o* t = TransformOfObject(data->m_PointerEnter); Alive(t); t = ParentOf(t)) {
      if (stop != nullptr && SameObject(t, stop)) break;
      OrvexEngine_GameObject_o* go = GameObjectOf(t);
      ExecuteKind(exitKind, go, record, exitFunction);
      RemoveFirst(hovered, reinterpret_cast<TravikObject*>(go));
    }
  }
  data->m_PointerEnter = newEnterTarget;
  if (Alive(newEnterTarget)) {
    for (OrvexEngine_Transform_o* t = TransformOfObject(newEnterTarget); Alive(t) && !SameObject(GameObjectOf(t), commonRoot); t = ParentOf(t)) {
      OrvexEngine_GameObject_o* go = GameObjectOf(t);
      ExecuteKind(enterKind, go, record, enterFunction);
      orvex_engine::Add(hovered, reinterpret_cast<TravikObject*>(go));
    }
  }
}

using PointerModule = OrvexEngine_EventSystems_PointerInputModule_o;
using MouseState = OrvexEngine_EventSystems_PointerInputModule_MouseState_o;
using ButtonState = OrvexEngine_EventSystems_PointerInputModule_ButtonState_o;
using ButtonData = OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_o;

namespace {
enum { kPressed = 0, kReleased = 1, kPressedAndReleased = 2, kNotChanged = 3 };

orvex_engine::ObjectList* Records(PointerModule* self) { return orvex_engine::AsObjectList(Checked(self)->m_PointerData); }

Pointer* RecordOf(PointerModule* self, int32_t id) {
  orvex_engine::ObjectList* records = Records(self);
  for (int32_t i = 0; i < orvex_engine::Count(records); ++i) {
    auto* record = reinterpret_cast<Pointer*>(orvex_engine::At(records, i));
    if (record->m_PointerId == id) return record;
  }
  return nullptr;
}

// The first hit of the pointer's raycast through every raycaster becomes its current raycast.
void RaycastPointer(PointerModule* self, Pointer* data) {
  ResultList* cache = self->m_RaycastResultCache;
  OrvexEngine_EventSystems_EventSystem_RaycastAll(Checked(self->m_EventSystem), data, cache, nullptr);
  data->m_PointerCurrentRaycast = OrvexEngine_EventSystems_BaseInputModule_FindFirstRaycast(nullptr, cache, nullptr);
  cache->_size = 0;
  ++cache->_version;
}

OrvexEngine_Vector2_t MousePosition() {
  const OrvexEngine_Vector3_t p = OrvexEngine_Input_get_mousePosition(nullptr, nullptr);
  return OrvexEngine_Vector2_t{p.x, p.y};
}
}  // namespace

void OrvexEngine_EventSystems_PointerInputModule_ctor(PointerModule* self, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_ctor_ResolveUsages();
  Checked(self)->m_PointerData = reinterpret_cast<decltype(self->m_PointerData)>(
      orvex_engine::NewList(OrvexEngine_EventSystems_PointerInputModule_ctor_use_recordsClass));
  auto* mouse = reinterpret_cast<MouseState*>(travik_object_new(OrvexEngine_EventSystems_PointerInputModule_ctor_use_mouseClass));
  OrvexEngine_EventSystems_PointerInputModule_MouseState_ctor(mouse, nullptr);
  self->m_MouseState = mouse;
  OrvexEngine_EventSystems_BaseInputModule_ctor(self, nullptr);
}

bool OrvexEngine_EventSystems_PointerInputModule_GetPointerData(PointerModule* self, int32_t id, Pointer** data, bool create, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_GetPointerData_ResolveUsages();
  *data = RecordOf(self, id);
  if (*data != nullptr || !create) return false;
  auto* made = reinterpret_cast<Pointer*>(travik_object_new(OrvexEngine_EventSystems_PointerInputModule_GetPointerData_use_recordClass));
  OrvexEngine_EventSystems_PointerEventData_ctor(made, self->m_EventSystem, nullptr);
  made->m_PointerId = id;
  orvex_engine::Add(Records(self), reinterpret_cast<TravikObject*>(made));
  *data = made;
  return true;
}

void OrvexEngine_EventSystems_PointerInputModule_RemovePointerData(PointerModule* self, Pointer* data, const MethodInfo*) {
  if (Pointer* stored = RecordOf(self, Checked(data)->m_PointerId)) RemoveFirst(Records(self), reinterpret_cast<TravikObject*>(stored));
}

Pointer* OrvexEngine_EventSystems_PointerInputModule_GetLastPointerEventData(PointerModule* self, int32_t id, const MethodInfo*) {
  return RecordOf(self, id);
}

bool OrvexEngine_EventSystems_PointerInputModule_IsPointerOverGameObject(PointerModule* self, int32_t pointerId, const MethodInfo*) {
  Pointer* record = RecordOf(self, pointerId);
  return record != nullptr && Alive(record->m_PointerEnter);
}

// A finger's record from its first sight: pressed on that sight or when it began, released when it
// ended or was cancelled; its first delta is zero.
Pointer* OrvexEngine_EventSystems_PointerInputModule_GetTouchPointerEventData(PointerModule* self, OrvexEngine_Touch_t input, bool* pressed,
                                                                            bool* released, const MethodInfo*) {
  enum { kBegan = 0, kEnded = 3, kCanceled = 4 };
  Pointer* data = nullptr;
  const bool created = OrvexEngine_EventSystems_PointerInputModule_GetPointerData(self, input.m_FingerId, &data, true, nullptr);
  OrvexEngine_EventSystems_AbstractEventData_Reset(data, nullptr);
  *pressed = created || input.m_Phase == kBegan;
  *released = input.m_Phase == kCanceled || input.m_Phase == kEnded;
  if (created) data->m_Position = input.m_Position;
  data->m_Delta = *pressed ? OrvexEngine_Vector2_t{0.0f, 0.0f}
                           : OrvexEngine_Vector2_t{input.m_Position.x - data->m_Position.x, input.m_Position.y - data->m_Position.y};
  data->m_Position = input.m_Position;
  data->m_Button = 0;
  RaycastPointer(self, data);
  return data;
}

int32_t OrvexEngine_EventSystems_PointerInputModule_StateForMouseButton(PointerModule*, int32_t buttonId, const MethodInfo*) {
  const bool down = OrvexEngine_Input_GetMouseButtonDown(nullptr, buttonId, nullptr);
  const bool up = OrvexEngine_Input_GetMouseButtonUp(nullptr, buttonId, nullptr);
  if (down && up) return kPressedAndReleased;
  if (down) return kPressed;
  if (up) return kReleased;
  return kNotChanged;
}

OrvexEngine_EventSystems_PointerInputModule_MouseState_o* OrvexEngine_EventSystems_PointerInputModule_GetMousePointerEventData_Default(
    PointerModule* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_PointerInputModule_GetMousePointerEventData(self, 0, nullptr);
}

// The left button's record carries the mouse's position, travel, wheel and raycast; the right and
// middle ones share them.
MouseState* OrvexEngine_EventSystems_PointerInputModule_GetMousePointerEventData(PointerModule* self, int32_t, const MethodInfo*) {
  Pointer* left = nullptr;
  const bool created = OrvexEngine_EventSystems_PointerInputModule_GetPointerData(self, -1, &left, true, nullptr);
  OrvexEngine_EventSystems_AbstractEventData_Reset(left, nullptr);
  if (created) left->m_Position = MousePosition();
  const OrvexEngine_Vector2_t pos = MousePosition();
  left->m_Delta = OrvexEngine_Vector2_t{pos.x - left->m_Position.x, pos.y - left->m_Position.y};
  left->m_Position = pos;
  left->m_ScrollDelta = OrvexEngine_Input_get_mouseScrollDelta(nullptr, nullptr);
  left->m_Button = 0;
  RaycastPointer(self, left);
  Pointer* right = nullptr;
  OrvexEngine_EventSystems_PointerInputModule_GetPointerData(self, -2, &right, true, nullptr);
  OrvexEngine_EventSystems_PointerInputModule_CopyFromTo(nullptr, left, right, nullptr);
  right->m_Button = 1;
  Pointer* middle = nullptr;
  OrvexEngine_EventSystems_PointerInputModule_GetPointerData(self, -3, &middle, true, nullptr);
  OrvexEngine_EventSystems_PointerInputModule_CopyFromTo(nullptr, left, middle, nullptr);
  middle->m_Button = 2;
  MouseState* mouse = self->m_MouseState;
  OrvexEngine_EventSystems_PointerInputModule_MouseState_SetButtonState(
      mouse, 0, OrvexEngine_EventSystems_PointerInputModule_StateForMouseButton(self, 0, nullptr), left, nullptr);
  OrvexEngine_EventSystems_PointerInputModule_MouseState_SetButtonState(
      mouse, 1, OrvexEngine_EventSystems_PointerInputModule_StateForMouseButton(self, 1, nullptr), right, nullptr);
  OrvexEngine_EventSystems_PointerInputModule_MouseState_SetButtonState(
      mouse, 2, OrvexEngine_EventSystems_PointerInputModule_StateForMouseButton(self, 2, nullptr), middle, nullptr);
  return mouse;
}

// Every pointer leaves what it is over, the records go, and the selection is cleared.
void OrvexEngine_EventSystems_PointerInputModule_ClearSelection(PointerModule* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseEventData_o* base = OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData(self, nullptr);
  orvex_engine::ObjectList* records = Records(self);
  for (int32_t i = 0; i < orvex_engine::Count(records); ++i)
    if (TravikObject* record = orvex_engine::At(records, i))
      OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(self, reinterpret_cast<Pointer*>(record), nullptr, nullptr);
  orvex_engine::Clear(records);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(Checked(self->m_EventSystem), nullptr, base, nullptr);
}

void OrvexEngine_EventSystems_PointerInputModule_DeselectIfSelectionChanged(PointerModule* self, OrvexEngine_GameObject_o* currentOverGo,
                                                                          OrvexEngine_EventSystems_BaseEventData_o* pointerEvent, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_DeselectIfSelectionChanged_ResolveUsages();
  OrvexEngine_GameObject_o* selectable = EventHandlerOf(OrvexEngine_EventSystems_PointerInputModule_DeselectIfSelectionChanged_use_selectKind, currentOverGo);
  OrvexEngine_EventSystems_EventSystem_o* system = Checked(Checked(self)->m_EventSystem);
  if (!SameObject(selectable, OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr)))
    OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(system, nullptr, pointerEvent, nullptr);
}

void OrvexEngine_EventSystems_PointerInputModule_MouseState_ctor(MouseState* self, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_MouseState_ctor_ResolveUsages();
  Checked(self)->m_TrackedButtons = reinterpret_cast<decltype(self->m_TrackedButtons)>(
      orvex_engine::NewList(OrvexEngine_EventSystems_PointerInputModule_MouseState_ctor_use_buttonsClass));
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

namespace {
template <typename Test>
bool AnyTracked(MouseState* self, Test test) {
  orvex_engine::ObjectList* buttons = orvex_engine::AsObjectList(Checked(self)->m_TrackedButtons);
  for (int32_t i = 0; i < orvex_engine::Count(buttons); ++i)
    if (test(reinterpret_cast<ButtonState*>(orvex_engine::At(buttons, i))->m_EventData)) return true;
  return false;
}
}  // namespace

bool OrvexEngine_EventSystems_PointerInputModule_MouseState_AnyPressesThisFrame(MouseState* self, const MethodInfo*) {
  return AnyTracked(self, [](ButtonData* d) { return OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_PressedThisFrame(d, nullptr); });
}
bool OrvexEngine_EventSystems_PointerInputModule_MouseState_AnyReleasesThisFrame(MouseState* self, const MethodInfo*) {
  return AnyTracked(self, [](ButtonData* d) { return OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_ReleasedThisFrame(d, nullptr); });
}

ButtonState* OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState(MouseState* self, int32_t button, const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState_ResolveUsages();
  orvex_engine::ObjectList* buttons = orvex_engine::AsObjectList(Checked(self)->m_TrackedButtons);
  for (int32_t i = 0; i < orvex_engine::Count(buttons); ++i) {
    auto* state = reinterpret_cast<ButtonState*>(orvex_engine::At(buttons, i));
    if (state->m_Button == button) return state;
  }
  auto* state = reinterpret_cast<ButtonState*>(travik_object_new(OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState_use_stateClass));
  OrvexEngine_EventSystems_PointerInputModule_ButtonState_ctor(state, nullptr);
  auto* data = reinterpret_cast<ButtonData*>(travik_object_new(OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState_use_dataClass));
  OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_ctor(data, nullptr);
  state->m_Button = button;
  state->m_EventData = data;
  orvex_engine::Add(buttons, reinterpret_cast<TravikObject*>(state));
  return state;
}

void OrvexEngine_EventSystems_PointerInputModule_MouseState_SetButtonState(MouseState* self, int32_t button, int32_t stateForMouseButton,
                                                                         Pointer* data, const MethodInfo*) {
  ButtonData* eventData = OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState(self, button, nullptr)->m_EventData;
  eventData->buttonState = stateForMouseButton;
  eventData->buttonData = data;
}

void OrvexEngine_EventSystems_PointerInputModule_ButtonState_ctor(ButtonState* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
}
ButtonData* OrvexEngine_EventSystems_PointerInputModule_ButtonState_get_eventData(ButtonState* self, const MethodInfo*) { return Checked(self)->m_EventData; }
void OrvexEngine_EventSystems_PointerInputModule_ButtonState_set_eventData(ButtonState* self, ButtonData* value, const MethodInfo*) {
  Checked(self)->m_EventData = value;
}
int32_t OrvexEngine_EventSystems_PointerInputModule_ButtonState_get_button(ButtonState* self, const MethodInfo*) { return Checked(self)->m_Button; }
void OrvexEngine_EventSystems_PointerInputModule_ButtonState_set_button(ButtonState* self, int32_t value, const MethodInfo*) {
  Checked(self)->m_Button = value;
}

void OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_ctor(ButtonData* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
}
bool OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_PressedThisFrame(ButtonData* self, const MethodInfo*) {
  return Checked(self)->buttonState == kPressed || self->buttonState == kPressedAndReleased;
}
bool OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_ReleasedThisFrame(ButtonData* self, const MethodInfo*) {
  return Checked(self)->buttonState == kReleased || self->buttonState == kPressedAndReleased;
}

// A drag starts once the pointer has travelled the threshold from its press, or at once without one.
bool OrvexEngine_EventSystems_PointerInputModule_ShouldStartDrag(TravikObject*, OrvexEngine_Vector2_t pressPos, OrvexEngine_Vector2_t currentPos,
                                                               float threshold, bool useDragThreshold, const MethodInfo*) {
  if (!useDragThreshold) return true;
  const float dx = pressPos.x - currentPos.x, dy = pressPos.y - currentPos.y;
  return dx * dx + dy * dy >= threshold * threshold;
}

void OrvexEngine_EventSystems_PointerInputModule_ProcessMove(OrvexEngine_EventSystems_PointerInputModule_o* self, Pointer* pointerEvent,
                                                           const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(self, pointerEvent, Checked(pointerEvent)->m_PointerCurrentRaycast.m_GameObject,
                                                                     nullptr);
}

// A still pointer drags nothing. A moving one past the threshold begins its drag; while dragging, a
// press that went elsewhere than the drag is released first (it can no longer click), then the drag
// target hears the drag.
void OrvexEngine_EventSystems_PointerInputModule_ProcessDrag(OrvexEngine_EventSystems_PointerInputModule_o* self, Pointer* pointerEvent,
                                                           const MethodInfo*) {
  OrvexEngine_EventSystems_PointerInputModule_ProcessDrag_ResolveUsages();
  Pointer* data = Checked(pointerEvent);
  auto* record = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(data);
  if (!OrvexEngine_EventSystems_PointerEventData_IsPointerMoving(data, nullptr)) return;
  if (Alive(data->m_PointerDrag) && !data->m_Dragging &&
      OrvexEngine_EventSystems_PointerInputModule_ShouldStartDrag(
          nullptr, data->m_PressPosition, data->m_Position,
          static_cast<float>(OrvexEngine_EventSystems_EventSystem_get_pixelDragThreshold(Checked(Checked(self)->m_EventSystem), nullptr)),
          data->m_UseDragThreshold, nullptr)) {
    ExecuteKind(OrvexEngine_EventSystems_PointerInputModule_ProcessDrag_use_beginDragKind, data->m_PointerDrag, record,
                OrvexEngine_EventSystems_ExecuteEvents_get_beginDragHandler(nullptr, nullptr));
    data->m_Dragging = true;
  }
  if (!data->m_Dragging || !Alive(data->m_PointerDrag)) return;
  if (!SameObject(data->m_PointerPress, data->m_PointerDrag)) {
    ExecuteKind(OrvexEngine_EventSystems_PointerInputModule_ProcessDrag_use_upKind, data->m_PointerPress, record,
                OrvexEngine_EventSystems_ExecuteEvents_get_pointerUpHandler(nullptr, nullptr));
    data->m_EligibleForClick = false;
    OrvexEngine_EventSystems_PointerEventData_set_pointerPress(data, nullptr, nullptr);
    data->m_RawPointerPress = nullptr;
  }
  ExecuteKind(OrvexEngine_EventSystems_PointerInputModule_ProcessDrag_use_dragKind, data->m_PointerDrag, record,
              OrvexEngine_EventSystems_ExecuteEvents_get_dragHandler(nullptr, nullptr));
}

// What the right and middle buttons share with the left one.
void OrvexEngine_EventSystems_PointerInputModule_CopyFromTo(TravikObject*, Pointer* from, Pointer* to, const MethodInfo*) {
  Checked(to)->m_Position = Checked(from)->m_Position;
  to->m_Delta = from->m_Delta;
  to->m_ScrollDelta = from->m_ScrollDelta;
  to->m_PointerCurrentRaycast = from->m_PointerCurrentRaycast;
  to->m_PointerEnter = from->m_PointerEnter;
}
