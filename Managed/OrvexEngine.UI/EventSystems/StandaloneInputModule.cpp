// The module of every device: touches when there are any, else the mouse; presses and releases become
// down, up, click, potential-drag, drop, end-drag and exit; the selection moves by named axes with a key
// repeat on unscaled time and hears submit and cancel. The older touch-only module shares its touch
// presses, faking a finger with the left mouse button where there is no touch.
#include <cstdint>

#include "EventSystems/Dispatch.h"
#include "UI/GraphicSupport.h"

using namespace orvex_engine::ui;

namespace {

using Module = OrvexEngine_EventSystems_StandaloneInputModule_o;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;
using ButtonData = OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_o;
using GameObject = OrvexEngine_GameObject_o;
using Vector2 = OrvexEngine_Vector2_t;

// Only the static type changes. Handlers get the record itself, so what they set on it is seen by
// the steps that follow.
OrvexEngine_EventSystems_BaseEventData_o* AsBase(Pointer* p) { return reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(p); }
OrvexEngine_EventSystems_EventSystem_o* SystemOf(Module* self) { return Checked(Checked(self)->m_EventSystem); }
// Unscaled time keeps double clicks and key repeat working when the game's time scale is 0.
float Now() { return OrvexEngine_Time_get_unscaledTime(nullptr, nullptr); }
bool ButtonDown(TravikString* name) { return OrvexEngine_Input_GetButtonDown(nullptr, name, nullptr); }
bool NearZero(float v) { return OrvexEngine_Mathf_Approximately(nullptr, v, 0.0f, nullptr); }

Vector2 MousePosition() {
  const OrvexEngine_Vector3_t p = OrvexEngine_Input_get_mousePosition(nullptr, nullptr);
  return Vector2{p.x, p.y};
}

// The press half shared by touches and mouse buttons: click eligibility, the press target (a click
// handler alone makes one), the click count within 0.3 s on the same target, and the potential drag.
void Press(OrvexEngine_EventSystems_PointerInputModule_o* self, Pointer* data, GameObject* currentOverGo, bool handleEnter) {
  // Touches come through here too, so both kinds of press use the handles resolved for
  // ProcessMousePress.
  OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_ResolveUsages();
  // Release sends a click only if this is still true by then, so clearing it while the pointer is
  // held cancels the click.
  data->m_EligibleForClick = true;
  data->m_Delta = Vector2{0.0f, 0.0f};
  data->m_Dragging = false;
  // Set before the potential-drag event at the end of this method, so a handler of that event can
  // still turn the threshold off for this press.
  data->m_UseDragThreshold = true;
  data->m_PressPosition = data->m_Position;
  data->m_PointerPressRaycast = data->m_PointerCurrentRaycast;
  // This runs before the down event. A handler that selects its object on pointer down would
  // otherwise have its selection judged, and perhaps removed, right afterwards.
  OrvexEngine_EventSystems_PointerInputModule_DeselectIfSelectionChanged(self, currentOverGo, AsBase(data), nullptr);
  // A finger hovers over nothing before it lands, so its enter has to be sent here, ahead of the
  // down event. The mouse passes false because ProcessMove looks after its hover.
  if (handleEnter && !SameObject(data->m_PointerEnter, currentOverGo)) {
    OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(self, data, currentOverGo, nullptr);
    data->m_PointerEnter = currentOverGo;
  }
  // The down event climbs from the object under the pointer to one that handles it, and that
  // object becomes the press target. Pressing a label inside a button thus presses the button.
  GameObject* newPressed = ExecuteHierarchyKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_downKind, currentOverGo,
                                                AsBase(data), OrvexEngine_EventSystems_ExecuteEvents_get_pointerDownHandler(nullptr, nullptr));
  if (newPressed == nullptr) newPressed = EventHandlerOf(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_clickKind, currentOverGo);
  // Read once, so the interval test and the stored click time use the same moment.
  const float time = Now();
  if (SameObject(newPressed, data->m_LastPress)) {
    // The interval runs from press to press. Presses on one target at 1.00, 1.20 and 1.45 count 1,
    // 2, 3; another at 1.80 comes 0.35 s later and starts again at 1. A gap of exactly 0.3 also
    // starts again.
    data->m_ClickCount = time - data->m_ClickTime < 0.3f ? data->m_ClickCount + 1 : 1;
    data->m_ClickTime = time;
  } else {
    data->m_ClickCount = 1;
  }
  OrvexEngine_EventSystems_PointerEventData_set_pointerPress(data, newPressed, nullptr);
  // The object directly under the pointer, kept even if it handles nothing, whereas the press
  // target may be one of its parents.
  data->m_RawPointerPress = currentOverGo;
  data->m_ClickTime = time;
  // The drag target is searched for on its own, so it may differ from the press target: a button
  // inside a scrolling area takes the press while the area takes the drag.
  data->m_PointerDrag = EventHandlerOf(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_dragKind, currentOverGo);
  // Sent at the press, before any movement, while m_Dragging is still false.
  if (data->m_PointerDrag != nullptr)
    ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_potentialDragKind, data->m_PointerDrag, AsBase(data),
                OrvexEngine_EventSystems_ExecuteEvents_get_initializePotentialDrag(nullptr, nullptr));
}

// The release half: up to the press target, a click when released over it, else a drop under the
// pointer after a drag, then the drag's end.
void Release(Pointer* data, GameObject* currentOverGo) {
  OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_ResolveUsages();
  // Up goes to the object that took the press, wherever the pointer is now, so a pressed object
  // hears of the release even when the pointer has left it.
  ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_upKind, data->m_PointerPress, AsBase(data),
              OrvexEngine_EventSystems_ExecuteEvents_get_pointerUpHandler(nullptr, nullptr));
  // The click handler is looked up again from the object now under the pointer. Pressing a
  // button's label and releasing over its icon still clicks, since both lead to the same button.
  GameObject* clickTarget = EventHandlerOf(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_clickKind, currentOverGo);
  // A press target that took only the down event and has no click handler does not match here, so
  // it gets no click.
  if (SameObject(data->m_PointerPress, clickTarget) && data->m_EligibleForClick) {
    ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_clickKind, data->m_PointerPress, AsBase(data),
                OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(nullptr, nullptr));
  } else if (data->m_PointerDrag != nullptr && data->m_Dragging) {
    // Reached only when no click was sent, so one release does not give both a click and a drop.
    // The drop climbs from the object under the pointer, not from the dragged one.
    ExecuteHierarchyKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_dropKind, currentOverGo, AsBase(data),
                         OrvexEngine_EventSystems_ExecuteEvents_get_dropHandler(nullptr, nullptr));
  }
  // The press is closed before the end-drag event, so end-drag handlers find no press target on
  // the record, while drop handlers still did.
  data->m_EligibleForClick = false;
  OrvexEngine_EventSystems_PointerEventData_set_pointerPress(data, nullptr, nullptr);
  data->m_RawPointerPress = nullptr;
  // End-drag comes after the drop, so a drop handler can still read from the record which object
  // is being dragged.
  if (data->m_PointerDrag != nullptr && data->m_Dragging)
    ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress_use_endDragKind, data->m_PointerDrag, AsBase(data),
                OrvexEngine_EventSystems_ExecuteEvents_get_endDragHandler(nullptr, nullptr));
  // The drag fields are reset last, because both drop and end-drag handlers may look at them.
  data->m_Dragging = false;
  data->m_PointerDrag = nullptr;
}

// A finger's press and release; a lifted finger leaves what it was over.
void TouchPress(OrvexEngine_EventSystems_PointerInputModule_o* self, Pointer* pointerEvent, bool pressed, bool released) {
  OrvexEngine_EventSystems_StandaloneInputModule_ProcessTouchPress_ResolveUsages();
  Pointer* data = Checked(pointerEvent);
  GameObject* currentOverGo = data->m_PointerCurrentRaycast.m_GameObject;
  // A quick tap can be pressed and released in the same call. Both halves then run, the press
  // first, so that the release finds a press target.
  if (pressed) Press(self, data, currentOverGo, true);
  if (!released) return;
  Release(data, currentOverGo);
  // Uses the object stored as entered and not the one under the finger now, so the exit goes where
  // the enter went.
  ExecuteHierarchyKind(OrvexEngine_EventSystems_StandaloneInputModule_ProcessTouchPress_use_exitKind, data->m_PointerEnter, AsBase(data),
                       OrvexEngine_EventSystems_ExecuteEvents_get_pointerExitHandler(nullptr, nullptr));
  // Without this the record would still claim a hovered object after its exit had been sent.
  data->m_PointerEnter = nullptr;
}

// Touches of type 1 make no events; a lifted finger's record goes.
template <typename M>
int32_t TouchEvents(M* self, void (*press)(M*, Pointer*, bool, bool, const MethodInfo*)) {
  // Shared by both modules. With a press function each touch is passed to it; with null it goes
  // straight to TouchPress.
  const int32_t count = OrvexEngine_Input_get_touchCount(nullptr, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const OrvexEngine_Touch_t touch = OrvexEngine_Input_GetTouch(nullptr, i, nullptr);
    if (touch.m_Type == 1) continue;
    bool pressed = false, released = false;
    // Sets pressed and released for this touch, and they decide which halves of the press code run
    // and whether the record is kept.
    Pointer* data = OrvexEngine_EventSystems_PointerInputModule_GetTouchPointerEventData(self, touch, &pressed, &released, nullptr);
    if (press != nullptr)
      press(self, data, pressed, released, nullptr);
    else
      TouchPress(self, data, pressed, released);
    if (!released) {
      // Move and drag follow the press, so a finger that has just landed already has its press and
      // drag targets when they run.
      OrvexEngine_EventSystems_PointerInputModule_ProcessMove(self, data, nullptr);
      OrvexEngine_EventSystems_PointerInputModule_ProcessDrag(self, data, nullptr);
    } else {
      // Removed only after the release events have gone out, since they are sent from this record.
      OrvexEngine_EventSystems_PointerInputModule_RemovePointerData(self, data, nullptr);
    }
  }
  // The full touch count, including touches skipped for their type. The standalone module
  // therefore leaves the mouse alone even if all touches were of type 1.
  return count;
}

}  // namespace

void OrvexEngine_EventSystems_StandaloneInputModule_ctor(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_StandaloneInputModule_ctor_ResolveUsages();
  Checked(self)->m_HorizontalAxis = OrvexEngine_EventSystems_StandaloneInputModule_ctor_use_horizontal;
  self->m_VerticalAxis = OrvexEngine_EventSystems_StandaloneInputModule_ctor_use_vertical;
  self->m_SubmitButton = OrvexEngine_EventSystems_StandaloneInputModule_ctor_use_submit;
  self->m_CancelButton = OrvexEngine_EventSystems_StandaloneInputModule_ctor_use_cancel;
  // Ten moves a second make a repeat period of 0.1 s, used once the first, longer wait of 0.5 s is
  // over.
  self->m_InputActionsPerSecond = 10.0f;
  self->m_RepeatDelay = 0.5f;
  OrvexEngine_EventSystems_PointerInputModule_ctor(self, nullptr);
}

// The name is read both as an axis and as a button (see GetRawMoveVector), so it has to be defined
// in the input settings for both uses. The same holds for the vertical name.
TravikString* OrvexEngine_EventSystems_StandaloneInputModule_get_horizontalAxis(Module* self, const MethodInfo*) { return Checked(self)->m_HorizontalAxis; }
void OrvexEngine_EventSystems_StandaloneInputModule_set_horizontalAxis(Module* self, TravikString* value, const MethodInfo*) { Checked(self)->m_HorizontalAxis = value; }
TravikString* OrvexEngine_EventSystems_StandaloneInputModule_get_verticalAxis(Module* self, const MethodInfo*) { return Checked(self)->m_VerticalAxis; }
void OrvexEngine_EventSystems_StandaloneInputModule_set_verticalAxis(Module* self, TravikString* value, const MethodInfo*) { Checked(self)->m_VerticalAxis = value; }
TravikString* OrvexEngine_EventSystems_StandaloneInputModule_get_submitButton(Module* self, const MethodInfo*) { return Checked(self)->m_SubmitButton; }
void OrvexEngine_EventSystems_StandaloneInputModule_set_submitButton(Module* self, TravikString* value, const MethodInfo*) { Checked(self)->m_SubmitButton = value; }
TravikString* OrvexEngine_EventSystems_StandaloneInputModule_get_cancelButton(Module* self, const MethodInfo*) { return Checked(self)->m_CancelButton; }
void OrvexEngine_EventSystems_StandaloneInputModule_set_cancelButton(Module* self, TravikString* value, const MethodInfo*) { Checked(self)->m_CancelButton = value; }
float OrvexEngine_EventSystems_StandaloneInputModule_get_inputActionsPerSecond(Module* self, const MethodInfo*) { return Checked(self)->m_InputActionsPerSecond; }
// The repeat period is 1 divided by this value. Zero makes it infinite under IEEE floats, so a
// held direction gets its one delayed repeat and then no more.
void OrvexEngine_EventSystems_StandaloneInputModule_set_inputActionsPerSecond(Module* self, float value, const MethodInfo*) { Checked(self)->m_InputActionsPerSecond = value; }
float OrvexEngine_EventSystems_StandaloneInputModule_get_repeatDelay(Module* self, const MethodInfo*) { return Checked(self)->m_RepeatDelay; }
// Seconds between the first move and the first repeat; it applies only while the direction stays
// similar.
void OrvexEngine_EventSystems_StandaloneInputModule_set_repeatDelay(Module* self, float value, const MethodInfo*) { Checked(self)->m_RepeatDelay = value; }
bool OrvexEngine_EventSystems_StandaloneInputModule_get_forceModuleActive(Module* self, const MethodInfo*) { return Checked(self)->m_ForceModuleActive; }
// Forcing makes IsModuleSupported true without a mouse or touch screen, and ShouldActivateModule
// true without any input once the base class agrees.
void OrvexEngine_EventSystems_StandaloneInputModule_set_forceModuleActive(Module* self, bool value, const MethodInfo*) { Checked(self)->m_ForceModuleActive = value; }

void OrvexEngine_EventSystems_StandaloneInputModule_UpdateModule(Module* self, const MethodInfo*) {
  // The old position is saved before the new one is read. In the other order both would be equal
  // and ShouldActivateModule would not see the mouse move.
  Checked(self)->m_LastMousePosition = self->m_MousePosition;
  self->m_MousePosition = MousePosition();
}

bool OrvexEngine_EventSystems_StandaloneInputModule_IsModuleSupported(Module* self, const MethodInfo*) {
  return Checked(self)->m_ForceModuleActive || OrvexEngine_Input_get_mousePresent(nullptr, nullptr) ||
         OrvexEngine_Input_get_touchSupported(nullptr, nullptr);
}

// Willing once anything a user does reaches it: a forced module always is.
bool OrvexEngine_EventSystems_StandaloneInputModule_ShouldActivateModule(Module* self, const MethodInfo*) {
  // The base class is asked first, so even a forced module stays inactive when the base says no.
  if (!OrvexEngine_EventSystems_BaseInputModule_ShouldActivateModule(self, nullptr)) return false;
  if (self->m_ForceModuleActive || ButtonDown(self->m_SubmitButton) || ButtonDown(self->m_CancelButton)) return true;
  // The axes are read for being held, not just pressed, so a stick kept to one side activates the
  // module too.
  if (!NearZero(OrvexEngine_Input_GetAxisRaw(nullptr, self->m_HorizontalAxis, nullptr)) ||
      !NearZero(OrvexEngine_Input_GetAxisRaw(nullptr, self->m_VerticalAxis, nullptr)))
    return true;
  // The movement between the last two UpdateModule calls. The squared length is enough for a test
  // against 0: a move of 3 and 4 gives 25.
  const float dx = self->m_MousePosition.x - self->m_LastMousePosition.x, dy = self->m_MousePosition.y - self->m_LastMousePosition.y;
  if (dx * dx + dy * dy > 0.0f) return true;
  // Of the mouse buttons only the left one activates the module, while a touch of whatever type
  // does.
  return OrvexEngine_Input_GetMouseButtonDown(nullptr, 0, nullptr) || OrvexEngine_Input_get_touchCount(nullptr, nullptr) > 0;
}

void OrvexEngine_EventSystems_StandaloneInputModule_ActivateModule(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_ActivateModule(self, nullptr);
  // Both positions are set to the same point, so mouse movement from before the activation is not
  // counted.
  self->m_MousePosition = MousePosition();
  self->m_LastMousePosition = self->m_MousePosition;
  OrvexEngine_EventSystems_EventSystem_o* system = SystemOf(self);
  // An existing selection is kept. Only when it is missing or no longer alive does the event
  // system's first object take its place.
  GameObject* toSelect = OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr);
  if (!Alive(toSelect)) toSelect = OrvexEngine_EventSystems_EventSystem_get_firstSelectedGameObject(system, nullptr);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject(system, toSelect, OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData(self, nullptr),
                                                            nullptr);
}

void OrvexEngine_EventSystems_StandaloneInputModule_DeactivateModule(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_DeactivateModule(self, nullptr);
  OrvexEngine_EventSystems_PointerInputModule_ClearSelection(self, nullptr);
}

void OrvexEngine_EventSystems_StandaloneInputModule_Process(Module* self, const MethodInfo*) {
  // Sent whether or not navigation events are on. A selected object that uses it, such as a text
  // field taking keys, keeps the same input from also moving the selection or submitting.
  bool used = OrvexEngine_EventSystems_StandaloneInputModule_SendUpdateEventToSelectedObject(self, nullptr);
  if (OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(SystemOf(self), nullptr)) {
    // Each step runs only if the one before left its event unused, so a move that was used holds
    // back submit and cancel for this call.
    if (!used) used = OrvexEngine_EventSystems_StandaloneInputModule_SendMoveEventToSelectedObject(self, nullptr);
    if (!used) OrvexEngine_EventSystems_StandaloneInputModule_SendSubmitEventToSelectedObject(self, nullptr);
  }
  // Pointer input is handled even when the selected object used the update event. Mouse events are
  // made only when there are no touches.
  if (!OrvexEngine_EventSystems_StandaloneInputModule_ProcessTouchEvents(self, nullptr))
    OrvexEngine_EventSystems_StandaloneInputModule_ProcessMouseEvent(self, 0, nullptr);
}

bool OrvexEngine_EventSystems_StandaloneInputModule_SendUpdateEventToSelectedObject(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_StandaloneInputModule_SendUpdateEventToSelectedObject_ResolveUsages();
  GameObject* selected = OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(SystemOf(self), nullptr);
  // Without a live selection nothing is sent and false is returned, so the steps after it in
  // Process can still run.
  if (!Alive(selected)) return false;
  OrvexEngine_EventSystems_BaseEventData_o* data = OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData(self, nullptr);
  ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_SendUpdateEventToSelectedObject_use_updateKind, selected, data,
              OrvexEngine_EventSystems_ExecuteEvents_get_updateSelectedHandler(nullptr, nullptr));
  // True when a handler marked the event as used, which is what Process looks at.
  return data->m_Used;
}

// Submit goes first; cancel goes to the selection as the submit handlers left it.
bool OrvexEngine_EventSystems_StandaloneInputModule_SendSubmitEventToSelectedObject(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_StandaloneInputModule_SendSubmitEventToSelectedObject_ResolveUsages();
  OrvexEngine_EventSystems_EventSystem_o* system = SystemOf(self);
  // Checked before the buttons are read, so submit and cancel presses do nothing while no object
  // is selected.
  if (!Alive(OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr))) return false;
  OrvexEngine_EventSystems_BaseEventData_o* data = OrvexEngine_EventSystems_BaseInputModule_GetBaseEventData(self, nullptr);
  // Submit and cancel are independent tests on one shared record. If both buttons go down together
  // both events are sent, and a use by either shows in the result.
  if (ButtonDown(self->m_SubmitButton))
    ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_SendSubmitEventToSelectedObject_use_submitKind,
                OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr), data,
                OrvexEngine_EventSystems_ExecuteEvents_get_submitHandler(nullptr, nullptr));
  if (ButtonDown(self->m_CancelButton))
    ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_SendSubmitEventToSelectedObject_use_cancelKind,
                OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr), data,
                OrvexEngine_EventSystems_ExecuteEvents_get_cancelHandler(nullptr, nullptr));
  return data->m_Used;
}

// A fresh press of an axis's button moves a whole step whatever the axis reads yet.
Vector2 OrvexEngine_EventSystems_StandaloneInputModule_GetRawMoveVector(Module* self, const MethodInfo*) {
  Vector2 move{OrvexEngine_Input_GetAxisRaw(nullptr, Checked(self)->m_HorizontalAxis, nullptr),
               OrvexEngine_Input_GetAxisRaw(nullptr, self->m_VerticalAxis, nullptr)};
  // An axis may rise gradually after a key goes down: readings of 0.2 and -0.05 become 1 and -1. A
  // reading of exactly 0 has no direction and stays 0.
  if (ButtonDown(self->m_HorizontalAxis)) {
    if (move.x < 0.0f) move.x = -1.0f;
    if (move.x > 0.0f) move.x = 1.0f;
  }
  if (ButtonDown(self->m_VerticalAxis)) {
    if (move.y < 0.0f) move.y = -1.0f;
    if (move.y > 0.0f) move.y = 1.0f;
  }
  return move;
}

// A held direction moves at its press, again once the repeat delay has passed, then once per repeat
// period; a turn of 90 degrees or more waits one period and starts the count again.
bool OrvexEngine_EventSystems_StandaloneInputModule_SendMoveEventToSelectedObject(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_StandaloneInputModule_SendMoveEventToSelectedObject_ResolveUsages();
  const float time = Now();
  const Vector2 movement = OrvexEngine_EventSystems_StandaloneInputModule_GetRawMoveVector(self, nullptr);
  if (NearZero(movement.x) && NearZero(movement.y)) {
    // Back at rest, the count starts over. The last move's time and direction are kept, so a stick
    // pushed again still waits out one period from that move.
    self->m_ConsecutiveMoveCount = 0;
    return false;
  }
  // A fresh button press skips the waiting times, so quick taps each move once however short the
  // gap between them.
  bool allow = ButtonDown(self->m_HorizontalAxis) || ButtonDown(self->m_VerticalAxis);
  // The product is positive for directions less than 90 degrees apart. After (1, 0), the vector
  // (0.7, 0.7) gives 0.7 and is similar, while (0, 1) gives 0 and is not.
  const bool similarDir = movement.x * self->m_LastMoveVector.x + movement.y * self->m_LastMoveVector.y > 0.0f;
  if (!allow) {
    // With the default values, a direction held from time 1.0 moves at once, again just after 1.5,
    // and from then on a little over 0.1 s apart. A count of 1 means that only the first move has
    // been made, so the long delay applies.
    if (similarDir && self->m_ConsecutiveMoveCount == 1)
      allow = time > self->m_PrevActionTime + self->m_RepeatDelay;
    else
      allow = time > self->m_PrevActionTime + 1.0f / self->m_InputActionsPerSecond;
  }
  // Returning false tells Process that the input is unused, so submit and cancel can still be sent
  // while a direction is held between repeats.
  if (!allow) return false;
  OrvexEngine_EventSystems_AxisEventData_o* axis = OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData(self, movement.x, movement.y, 0.6f, nullptr);
  // The value of m_MoveDir that stands for no direction; with it no move event is sent.
  enum { kNone = 4 };
  if (axis->m_MoveDir != kNone) {
    ExecuteKind(OrvexEngine_EventSystems_StandaloneInputModule_SendMoveEventToSelectedObject_use_moveKind,
                OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(SystemOf(self), nullptr),
                reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(axis), OrvexEngine_EventSystems_ExecuteEvents_get_moveHandler(nullptr, nullptr));
    // Reset before the increment, so a turn ends with a count of 1 and its next repeat waits the
    // full delay again.
    if (!similarDir) self->m_ConsecutiveMoveCount = 0;
    ++self->m_ConsecutiveMoveCount;
    // Time and direction are stored only after a move was really sent, so refused attempts do not
    // push the next repeat back.
    self->m_PrevActionTime = time;
    self->m_LastMoveVector = movement;
  } else {
    // A tilt that gives no direction does not count as a move. The time of the last real move
    // stays as it was.
    self->m_ConsecutiveMoveCount = 0;
  }
  return axis->m_Used;
}

bool OrvexEngine_EventSystems_StandaloneInputModule_ProcessTouchEvents(Module* self, const MethodInfo*) {
  // Passes this module's own ProcessTouchPress. True tells Process to leave the mouse out.
  return TouchEvents<Module>(self, &OrvexEngine_EventSystems_StandaloneInputModule_ProcessTouchPress) > 0;
}

void OrvexEngine_EventSystems_StandaloneInputModule_ProcessTouchPress(Module* self, Pointer* pointerEvent, bool pressed, bool released,
                                                                      const MethodInfo*) {
  TouchPress(self, pointerEvent, pressed, released);
}

void OrvexEngine_EventSystems_StandaloneInputModule_ProcessMouseEvent_Default(Module* self, const MethodInfo*) {
  OrvexEngine_EventSystems_StandaloneInputModule_ProcessMouseEvent(self, 0, nullptr);
}

// The left button moves, presses and drags; the right and middle ones press and drag on its raycast;
// the wheel scrolls what the left record is over.
void OrvexEngine_EventSystems_StandaloneInputModule_ProcessMouseEvent(Module* self, int32_t id, const MethodInfo*) {
  OrvexEngine_EventSystems_StandaloneInputModule_ProcessMouseEvent_ResolveUsages();
  // One state holds all three buttons, so they are judged on the same pointer position and
  // raycast.
  auto* mouse = OrvexEngine_EventSystems_PointerInputModule_GetMousePointerEventData(self, id, nullptr);
  ButtonData* left = OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState(mouse, 0, nullptr)->m_EventData;
  // The press comes before the drag, which needs the drag target that Press stores.
  OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress(self, left, nullptr);
  // Called for the left record only, since there is one mouse and so one hover; the other two
  // buttons would repeat the enter and exit events.
  OrvexEngine_EventSystems_PointerInputModule_ProcessMove(self, left->buttonData, nullptr);
  OrvexEngine_EventSystems_PointerInputModule_ProcessDrag(self, left->buttonData, nullptr);
  for (int32_t button : {1, 2}) {
    ButtonData* other = OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState(mouse, button, nullptr)->m_EventData;
    // Each button has its own record with its own press and drag targets, so a right press does
    // not disturb a left drag.
    OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress(self, other, nullptr);
    OrvexEngine_EventSystems_PointerInputModule_ProcessDrag(self, other->buttonData, nullptr);
  }
  Pointer* leftData = left->buttonData;
  const Vector2 scroll = leftData->m_ScrollDelta;
  // The squared length covers both wheel directions, so sideways scrolling alone is sent as well.
  if (!NearZero(scroll.x * scroll.x + scroll.y * scroll.y)) {
    TravikClass* scrollKind = OrvexEngine_EventSystems_StandaloneInputModule_ProcessMouseEvent_use_scrollKind;
    // Finds the object that handles scrolling first, so turning the wheel over a list entry
    // reaches the list around it.
    GameObject* target = EventHandlerOf(scrollKind, leftData->m_PointerCurrentRaycast.m_GameObject);
    ExecuteHierarchyKind(scrollKind, target, AsBase(leftData), OrvexEngine_EventSystems_ExecuteEvents_get_scrollHandler(nullptr, nullptr));
  }
}

// The mouse's hover is kept by the move; objects passed over while held hear their enter at release.
void OrvexEngine_EventSystems_StandaloneInputModule_ProcessMousePress(Module* self, ButtonData* data, const MethodInfo*) {
  Pointer* pointerEvent = Checked(Checked(data)->buttonData);
  GameObject* currentOverGo = pointerEvent->m_PointerCurrentRaycast.m_GameObject;
  // False leaves the enter event out, because the hover of the mouse is tracked apart from its
  // presses.
  if (OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_PressedThisFrame(data, nullptr)) Press(self, pointerEvent, currentOverGo, false);
  // A separate test and not an else, so a button pressed and released within one frame goes
  // through both halves.
  if (!OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_ReleasedThisFrame(data, nullptr)) return;
  Release(pointerEvent, currentOverGo);
  if (!SameObject(currentOverGo, pointerEvent->m_PointerEnter)) {
    // The first call passes no object, to leave everything hovered so far; the second then enters
    // the object now under the pointer from a clean state.
    OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(self, pointerEvent, nullptr, nullptr);
    OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(self, pointerEvent, currentOverGo, nullptr);
  }
}

using TouchModule = OrvexEngine_EventSystems_TouchInputModule_o;

void OrvexEngine_EventSystems_TouchInputModule_ctor(TouchModule* self, const MethodInfo*) { OrvexEngine_EventSystems_PointerInputModule_ctor(self, nullptr); }
bool OrvexEngine_EventSystems_TouchInputModule_get_forceModuleActive(TouchModule* self, const MethodInfo*) { return Checked(self)->m_ForceModuleActive; }
void OrvexEngine_EventSystems_TouchInputModule_set_forceModuleActive(TouchModule* self, bool value, const MethodInfo*) { Checked(self)->m_ForceModuleActive = value; }

void OrvexEngine_EventSystems_TouchInputModule_UpdateModule(TouchModule* self, const MethodInfo*) {
  // Saved before the new position is read, so the difference shows the movement that
  // ShouldActivateModule looks for when the mouse plays the finger.
  Checked(self)->m_LastMousePosition = self->m_MousePosition;
  self->m_MousePosition = MousePosition();
}

bool OrvexEngine_EventSystems_TouchInputModule_IsModuleSupported(TouchModule* self, const MethodInfo*) {
  // Unlike in the standalone module, a mouse alone is not enough. On a device without touch, only
  // forcing makes this module supported, so faked touches depend on that switch.
  return Checked(self)->m_ForceModuleActive || OrvexEngine_Input_get_touchSupported(nullptr, nullptr);
}

bool OrvexEngine_EventSystems_TouchInputModule_UseFakeInput(TouchModule*, const MethodInfo*) {
  return !OrvexEngine_Input_get_touchSupported(nullptr, nullptr);
}

bool OrvexEngine_EventSystems_TouchInputModule_ShouldActivateModule(TouchModule* self, const MethodInfo*) {
  if (!OrvexEngine_EventSystems_BaseInputModule_ShouldActivateModule(self, nullptr)) return false;
  // Comes after the base class's answer, which forcing does not override, but before the input is
  // looked at.
  if (self->m_ForceModuleActive) return true;
  if (OrvexEngine_EventSystems_TouchInputModule_UseFakeInput(self, nullptr)) {
    const float dx = self->m_MousePosition.x - self->m_LastMousePosition.x, dy = self->m_MousePosition.y - self->m_LastMousePosition.y;
    // Moving the mouse is enough to activate the module, even though it produces no events until
    // the button goes down.
    return OrvexEngine_Input_GetMouseButtonDown(nullptr, 0, nullptr) || dx * dx + dy * dy > 0.0f;
  }
  return OrvexEngine_Input_get_touchCount(nullptr, nullptr) > 0;
}

void OrvexEngine_EventSystems_TouchInputModule_Process(TouchModule* self, const MethodInfo*) {
  // Asked anew on each call. Only one of the two paths runs, so real and faked touches are not
  // mixed.
  if (OrvexEngine_EventSystems_TouchInputModule_UseFakeInput(self, nullptr))
    OrvexEngine_EventSystems_TouchInputModule_FakeTouches(self, nullptr);
  else
    OrvexEngine_EventSystems_TouchInputModule_ProcessTouchEvents(self, nullptr);
}

// The left mouse button as one finger: pressed, moved while held, released; with the button up the
// mouse hovers nothing.
void OrvexEngine_EventSystems_TouchInputModule_FakeTouches(TouchModule* self, const MethodInfo*) {
  auto* mouse = OrvexEngine_EventSystems_PointerInputModule_GetMousePointerEventData(self, 0, nullptr);
  ButtonData* left = OrvexEngine_EventSystems_PointerInputModule_MouseState_GetButtonState(mouse, 0, nullptr)->m_EventData;
  const bool pressed = OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_PressedThisFrame(left, nullptr);
  if (pressed) left->buttonData->m_Delta = Vector2{0.0f, 0.0f};
  // Going through TouchPress gives the mouse a finger's behaviour: enter is sent with the press
  // and exit with the release, which ProcessMousePress does differently.
  TouchPress(self, left->buttonData, pressed, OrvexEngine_EventSystems_PointerInputModule_MouseButtonEventData_ReleasedThisFrame(left, nullptr));
  // On the frame of the press the button is already held, so move and drag run after it. Once it
  // is up they are skipped, or the move would enter objects again right after the exit.
  if (OrvexEngine_Input_GetMouseButton(nullptr, 0, nullptr)) {
    OrvexEngine_EventSystems_PointerInputModule_ProcessMove(self, left->buttonData, nullptr);
    OrvexEngine_EventSystems_PointerInputModule_ProcessDrag(self, left->buttonData, nullptr);
  }
}

void OrvexEngine_EventSystems_TouchInputModule_ProcessTouchEvents(TouchModule* self, const MethodInfo*) {
  // Null sends the touches straight to TouchPress. The count is ignored, since this path has no
  // mouse step to fall back on.
  TouchEvents<TouchModule>(self, nullptr);
}

void OrvexEngine_EventSystems_TouchInputModule_DeactivateModule(TouchModule* self, const MethodInfo*) {
  OrvexEngine_EventSystems_BaseInputModule_DeactivateModule(self, nullptr);
  // Clears the pointer state after the base class has deactivated, so that a later activation does
  // not start from old presses or hovers.
  OrvexEngine_EventSystems_PointerInputModule_ClearSelection(self, nullptr);
}

// The former names of the forcing switch.
bool OrvexEngine_EventSystems_StandaloneInputModule_get_allowActivationOnMobileDevice(Module* self, const MethodInfo*) { return Checked(self)->m_ForceModuleActive; }
void OrvexEngine_EventSystems_StandaloneInputModule_set_allowActivationOnMobileDevice(Module* self, bool value, const MethodInfo*) { Checked(self)->m_ForceModuleActive = value; }
bool OrvexEngine_EventSystems_TouchInputModule_get_allowActivationOnStandalone(TouchModule* self, const MethodInfo*) { return Checked(self)->m_ForceModuleActive; }
// Also changes what forceModuleActive returns; there is no separate setting behind this name.
void OrvexEngine_EventSystems_TouchInputModule_set_allowActivationOnStandalone(TouchModule* self, bool value, const MethodInfo*) { Checked(self)->m_ForceModuleActive = value; }
