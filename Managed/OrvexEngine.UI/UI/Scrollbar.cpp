// The scrollbar: a position from 0 to 1, optionally stepped, and a handle size, shown by the handle's
// anchors; dragged, paged by a press beside the handle once a frame, and moved along its axis.
#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Bar = OrvexEngine_UI_Scrollbar_o;
using Repeat = OrvexEngine_UI_Scrollbar_ClickRepeatIterator_o;
using Vector2 = OrvexEngine_Vector2_t;

// The iterator's state as MoveNext reads it: only 0 and 1 let a step run. Any other value, such as
// the -1 left by a finished or disposed run, makes MoveNext return false.
constexpr int32_t kNotStarted = 0;
constexpr int32_t kWaiting = 1;
constexpr int32_t kDone = -1;

// Directions 0 and 1 lie along x (axis 0), and any other value counts as y (axis 1). The result
// picks the anchor component in UpdateVisuals and the container's width or height in UpdateDrag.
int32_t Axis(Bar* self) { return Checked(self)->m_Direction == 0 || self->m_Direction == 1 ? 0 : 1; }
// Directions 1 and 3 run backwards: value 0 puts the handle at the high end of the axis, and
// rising values move it towards the low end.
bool Reversed(Bar* self) { return Checked(self)->m_Direction == 1 || self->m_Direction == 3; }


}  // namespace

void OrvexEngine_UI_Scrollbar_ctor(Bar* self, const MethodInfo*) {
  OrvexEngine_UI_Scrollbar_ctor_ResolveUsages();
  // A new bar's handle covers a fifth of its container along the axis until set_size changes it.
  Checked(self)->m_Size = 0.2f;
  auto* event = reinterpret_cast<OrvexEngine_UI_Scrollbar_ScrollEvent_o*>(travik_object_new(OrvexEngine_UI_Scrollbar_ctor_use_eventClass));
  OrvexEngine_UI_Scrollbar_ScrollEvent_ctor(event, nullptr);
  // Set invokes this event on every change it reports, so the bar needs one before its value can
  // change with callbacks on.
  self->m_OnValueChanged = event;
  OrvexEngine_UI_Selectable_ctor(AsSelectable(self), nullptr);
}
void OrvexEngine_UI_Scrollbar_ScrollEvent_ctor(OrvexEngine_UI_Scrollbar_ScrollEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Single(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(self), nullptr);
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_Scrollbar_get_handleRect(Bar* self, const MethodInfo*) { return Checked(self)->m_HandleRect; }
void OrvexEngine_UI_Scrollbar_set_handleRect(Bar* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) {
  if (!OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object(nullptr, reinterpret_cast<TravikObject**>(&Checked(self)->m_HandleRect),
                                                               reinterpret_cast<TravikObject*>(value), nullptr))
    return;
  // The container is the handle's parent, so it must be looked up again before UpdateVisuals,
  // which writes no anchors without a live container.
  OrvexEngine_UI_Scrollbar_UpdateCachedReferences(self, nullptr);
  OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
}
int32_t OrvexEngine_UI_Scrollbar_get_direction(Bar* self, const MethodInfo*) { return Checked(self)->m_Direction; }
void OrvexEngine_UI_Scrollbar_set_direction(Bar* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_Direction == value) return;
  self->m_Direction = value;
  // The stored value stays as it is and no event is raised; only the handle's anchors move to the
  // new axis or end.
  OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
}

// The stored position, or the nearest of the steps to it.
float OrvexEngine_UI_Scrollbar_get_value(Bar* self, const MethodInfo*) {
  // With 5 steps the positions are 0, 0.25, 0.5, 0.75 and 1: a stored 0.3 gives 0.3 * 4 = 1.2,
  // rounded to 1, and 1 / 4 = 0.25. Below 2 steps the raw value is returned, which also keeps a
  // step count of 1 from dividing by zero.
  const int32_t steps = Checked(self)->m_NumberOfSteps;
  if (steps < 2) return self->m_Value;
  const float last = static_cast<float>(steps - 1);
  return OrvexEngine_Mathf_Round(nullptr, self->m_Value * last, nullptr) / last;
}
void OrvexEngine_UI_Scrollbar_set_value(Bar* self, float value, const MethodInfo*) { OrvexEngine_UI_Scrollbar_Set(self, value, true, nullptr); }
float OrvexEngine_UI_Scrollbar_get_size(Bar* self, const MethodInfo*) { return Checked(self)->m_Size; }
void OrvexEngine_UI_Scrollbar_set_size(Bar* self, float value, const MethodInfo*) {
  // The value is clamped before it is compared, so setting 1.5 on a bar whose size is already 1
  // counts as no change and skips the redraw.
  if (OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single(nullptr, &Checked(self)->m_Size, OrvexEngine_Mathf_Clamp01(nullptr, value, nullptr), nullptr))
    OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
}
int32_t OrvexEngine_UI_Scrollbar_get_numberOfSteps(Bar* self, const MethodInfo*) { return Checked(self)->m_NumberOfSteps; }
void OrvexEngine_UI_Scrollbar_set_numberOfSteps(Bar* self, int32_t value, const MethodInfo*) {
  if (Checked(self)->m_NumberOfSteps == value) return;
  self->m_NumberOfSteps = value;
  // The raw value goes through Set again, so listeners hear of it if the new step count shows it
  // elsewhere: a raw 0.3 with 5 steps raises the event with 0.25.
  OrvexEngine_UI_Scrollbar_Set(self, self->m_Value, true, nullptr);
  // Still needed after Set, which can return before drawing. Going from 5 steps to 0 with a raw
  // 0.3, Set finds 0.3 before and 0.3 after and returns, while the handle still stands at 0.25.
  OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
}
OrvexEngine_UI_Scrollbar_ScrollEvent_o* OrvexEngine_UI_Scrollbar_get_onValueChanged(Bar* self, const MethodInfo*) { return Checked(self)->m_OnValueChanged; }
void OrvexEngine_UI_Scrollbar_set_onValueChanged(Bar* self, OrvexEngine_UI_Scrollbar_ScrollEvent_o* value, const MethodInfo*) {
  // The whole event object is replaced, so listeners held by the old one no longer hear changes
  // from this bar. Nothing is raised here.
  Checked(self)->m_OnValueChanged = value;
}
float OrvexEngine_UI_Scrollbar_get_stepSize(Bar* self, const MethodInfo*) {
  // The distance between neighbouring steps, 0.25 for 5 steps, or a fixed 0.1 when the bar isn't
  // stepped. OnMove uses it as the size of one move.
  return Checked(self)->m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(self->m_NumberOfSteps - 1) : 0.1f;
}

// The canvas rebuild callbacks have nothing to do, because UpdateVisuals writes the handle's
// anchors directly whenever the state changes.
void OrvexEngine_UI_Scrollbar_Rebuild(Bar*, int32_t, const MethodInfo*) {}
void OrvexEngine_UI_Scrollbar_LayoutComplete(Bar*, const MethodInfo*) {}
void OrvexEngine_UI_Scrollbar_GraphicUpdateComplete(Bar*, const MethodInfo*) {}
OrvexEngine_Transform_o* OrvexEngine_UI_Scrollbar_ICanvasElement_get_transform(Bar* self, const MethodInfo*) { return TransformOf(self); }
bool OrvexEngine_UI_Scrollbar_ICanvasElement_IsDestroyed(Bar* self, const MethodInfo*) { return !Alive(Checked(self)); }

void OrvexEngine_UI_Scrollbar_OnEnable(Bar* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnEnable(AsSelectable(self), nullptr);
  OrvexEngine_UI_Scrollbar_UpdateCachedReferences(self, nullptr);
  // Enabling clamps the stored value without raising the event. As Set returns early when the
  // value is unchanged, the explicit UpdateVisuals after it is what places the handle in that
  // case.
  OrvexEngine_UI_Scrollbar_Set(self, self->m_Value, false, nullptr);
  OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
}
void OrvexEngine_UI_Scrollbar_OnDisable(Bar* self, const MethodInfo*) { OrvexEngine_UI_Selectable_OnDisable(AsSelectable(self), nullptr); }

// The container is cleared first, so a missing handle or one without a parent leaves it null
// rather than pointing at an earlier parent. UpdateVisuals, UpdateDrag, OnBeginDrag and OnDrag all
// do nothing in that state.
void OrvexEngine_UI_Scrollbar_UpdateCachedReferences(Bar* self, const MethodInfo*) {
  OrvexEngine_UI_Scrollbar_UpdateCachedReferences_ResolveUsages();
  self->m_ContainerRect = nullptr;
  if (!Alive(Checked(self)->m_HandleRect)) return;
  OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parent(TransformOf(self->m_HandleRect), nullptr);
  if (parent != nullptr)
    self->m_ContainerRect =
        reinterpret_cast<OrvexEngine_RectTransform_o*>(FirstComponent(GameObjectOf(parent), OrvexEngine_UI_Scrollbar_UpdateCachedReferences_use_rectClass));
}

void OrvexEngine_UI_Scrollbar_Set_Value(Bar* self, float input, const MethodInfo*) { OrvexEngine_UI_Scrollbar_Set(self, input, true, nullptr); }

// The raw value before is compared with the stepped value after: setting a raw value that shows as
// another step raises the event even when the raw value is unchanged.
void OrvexEngine_UI_Scrollbar_Set(Bar* self, float input, bool sendCallback, const MethodInfo*) {
  const float before = Checked(self)->m_Value;
  // The clamped raw input is stored, not the stepped one, and it stays stored even when the
  // comparison below returns early. Changing the step count later therefore works from the raw
  // position.
  self->m_Value = OrvexEngine_Mathf_Clamp01(nullptr, input, nullptr);
  const float stepped = OrvexEngine_UI_Scrollbar_get_value(self, nullptr);
  if (before == stepped) return;
  // The anchors are updated before the event is raised, so listeners see the handle already in its
  // new place. They receive the stepped value, not the raw one.
  OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
  if (sendCallback)
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(Checked(self->m_OnValueChanged)),
                                                         stepped, nullptr);
}

void OrvexEngine_UI_Scrollbar_OnRectTransformDimensionsChange(Bar* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnRectTransformDimensionsChange(self, nullptr);
  // An inactive bar is skipped here; OnEnable draws it again when it comes back.
  if (ControlIsActive(self)) OrvexEngine_UI_Scrollbar_UpdateVisuals(self, nullptr);
}

int32_t OrvexEngine_UI_Scrollbar_get_axis(Bar* self, const MethodInfo*) { return Axis(self); }
bool OrvexEngine_UI_Scrollbar_get_reverseValue(Bar* self, const MethodInfo*) { return Reversed(self); }

void OrvexEngine_UI_Scrollbar_UpdateVisuals(Bar* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_ContainerRect)) return;
  const int32_t axis = Axis(self);
  Vector2 min{0.0f, 0.0f}, max{1.0f, 1.0f};
  // The handle's near edge can travel only over the part it doesn't cover. With size 0.2 and value
  // 0.25, movement is 0.25 * 0.8 = 0.2, so the anchors run from 0.2 to 0.4, or from 0.6 to 0.8
  // when reversed. The other axis keeps 0 to 1 and fills the container.
  const float movement = OrvexEngine_UI_Scrollbar_get_value(self, nullptr) * (1.0f - self->m_Size);
  if (Reversed(self)) {
    SetComponent(min, axis, 1.0f - movement - self->m_Size);
    SetComponent(max, axis, 1.0f - movement);
  } else {
    SetComponent(min, axis, movement);
    SetComponent(max, axis, movement + self->m_Size);
  }
  OrvexEngine_RectTransform_set_anchorMin(self->m_HandleRect, min, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(self->m_HandleRect, max, nullptr);
}

void OrvexEngine_UI_Scrollbar_UpdateDrag(Bar* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData) || !Alive(Checked(self)->m_ContainerRect)) return;
  Vector2 local{};
  if (!ScreenToLocal(self->m_ContainerRect, OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr), PressCamera(eventData), &local)) return;
  const OrvexEngine_Rect_t container = OrvexEngine_RectTransform_get_rect(self->m_ContainerRect, nullptr);
  const OrvexEngine_Rect_t handle = OrvexEngine_RectTransform_get_rect(self->m_HandleRect, nullptr);
  const Vector2 sizeDelta = OrvexEngine_RectTransform_get_sizeDelta(self->m_HandleRect, nullptr);
  // The pointer measured from the container's minimum corner, less the grab offset from
  // OnBeginDrag. This is where the handle's centre should go.
  const Vector2 p{local.x - self->m_Offset.x - container.m_XMin, local.y - self->m_Offset.y - container.m_YMin};
  // A rect's size is its anchor span plus sizeDelta, so subtracting sizeDelta leaves the span
  // alone. Half of it is taken off to get from the centre to the span's lower corner, which is
  // what the value positions.
  const Vector2 corner{p.x - (handle.m_Width - sizeDelta.x) * 0.5f, p.y - (handle.m_Height - sizeDelta.y) * 0.5f};
  const float parentSize = Axis(self) == 0 ? container.m_Width : container.m_Height;
  // The length the corner can travel. In a container 200 wide with size 0.2 it is 160, so a corner
  // at 40 gives 0.25, or 0.75 for direction 1. A size of 1 leaves no travel, and the return below
  // avoids dividing by zero.
  const float remaining = parentSize * (1.0f - self->m_Size);
  if (remaining <= 0.0f) return;
  switch (self->m_Direction) {
    case 0:
      OrvexEngine_UI_Scrollbar_Set(self, corner.x / remaining, true, nullptr);
      break;
    case 1:
      OrvexEngine_UI_Scrollbar_Set(self, 1.0f - corner.x / remaining, true, nullptr);
      break;
    case 2:
      OrvexEngine_UI_Scrollbar_Set(self, corner.y / remaining, true, nullptr);
      break;
    case 3:
      OrvexEngine_UI_Scrollbar_Set(self, 1.0f - corner.y / remaining, true, nullptr);
      break;
    // Values outside 0 to 3 leave the position alone, although Axis and Reversed would treat them
    // as a forward vertical bar.
    default:
      break;
  }
}

bool OrvexEngine_UI_Scrollbar_MayDrag(Bar* self, PointerData* eventData, const MethodInfo*) {
  return ControlIsActive(self) && ControlIsInteractable(self) && IsLeft(eventData);
}

void OrvexEngine_UI_Scrollbar_OnBeginDrag(Bar* self, PointerData* eventData, const MethodInfo*) {
  // Cleared before any test, so the click repeat stops at its next step even when the drag itself
  // is refused below.
  Checked(self)->isPointerDownAndNotDragging = false;
  if (!OrvexEngine_UI_Scrollbar_MayDrag(self, eventData, nullptr) || !Alive(self->m_ContainerRect)) return;
  // The offset stays zero when the press is off the handle, so the first drag centres the handle
  // on the pointer.
  self->m_Offset = Vector2{0.0f, 0.0f};
  const Vector2 position = OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr);
  Vector2 local{};
  if (ContainsScreenPoint(self->m_HandleRect, position, EnterCamera(eventData)) &&
      ScreenToLocal(self->m_HandleRect, position, PressCamera(eventData), &local)) {
    const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(self->m_HandleRect, nullptr);
    // The grab point relative to the handle's centre, which keeps the handle from jumping when a
    // drag starts. With a rect from -20 to 20 and the pointer at 8, the offset is 8, and
    // UpdateDrag subtracts it on every move.
    self->m_Offset = Vector2{local.x - (r.m_XMin + r.m_Width * 0.5f), local.y - (r.m_YMin + r.m_Height * 0.5f)};
  }
}

void OrvexEngine_UI_Scrollbar_OnDrag(Bar* self, PointerData* eventData, const MethodInfo*) {
  if (!OrvexEngine_UI_Scrollbar_MayDrag(self, eventData, nullptr) || !Alive(self->m_ContainerRect)) return;
  OrvexEngine_UI_Scrollbar_UpdateDrag(self, eventData, nullptr);
}

void OrvexEngine_UI_Scrollbar_OnPointerDown(Bar* self, PointerData* eventData, const MethodInfo*) {
  if (!OrvexEngine_UI_Scrollbar_MayDrag(self, eventData, nullptr)) return;
  OrvexEngine_UI_Selectable_OnPointerDown(AsSelectable(self), eventData, nullptr);
  // The flag must be set before the coroutine starts, since MoveNext ends the repeat as soon as it
  // reads false.
  self->isPointerDownAndNotDragging = true;
  TravikObject* repeat = OrvexEngine_UI_Scrollbar_ClickRepeat(self, eventData, nullptr);
  self->m_PointerDownRepeat = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), repeat, nullptr);
  // The repeat ends itself, so the handle's hold on the coroutine goes now rather than at a collection
  // that may not come before the process ends.
  if (self->m_PointerDownRepeat != nullptr) OrvexEngine_Coroutine_ReleaseCoroutine(self->m_PointerDownRepeat, nullptr);
}

TravikObject* OrvexEngine_UI_Scrollbar_ClickRepeat(Bar* self, PointerData* eventData, const MethodInfo*) {
  OrvexEngine_UI_Scrollbar_ClickRepeat_ResolveUsages();
  auto* repeat = reinterpret_cast<Repeat*>(travik_object_new(OrvexEngine_UI_Scrollbar_ClickRepeat_use_iteratorClass));
  OrvexEngine_UI_Scrollbar_ClickRepeatIterator_ctor(repeat, self, eventData, nullptr);
  return reinterpret_cast<TravikObject*>(repeat);
}

void OrvexEngine_UI_Scrollbar_OnPointerUp(Bar* self, PointerData* eventData, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnPointerUp(AsSelectable(self), eventData, nullptr);
  // Cleared without asking MayDrag, so a bar that became inactive or not interactable during the
  // press still stops paging on release.
  self->isPointerDownAndNotDragging = false;
}

void OrvexEngine_UI_Scrollbar_OnMove(Bar* self, AxisData* eventData, const MethodInfo*) {
  // The move starts from the stepped value, and the callback goes through Set, so the result is
  // clamped and listeners are told.
  MoveAlongAxis<Bar>(self, eventData, Axis(self), Reversed(self), OrvexEngine_UI_Scrollbar_get_value(self, nullptr),
                   OrvexEngine_UI_Scrollbar_get_stepSize(self, nullptr), [](Bar* b, float v) { OrvexEngine_UI_Scrollbar_Set(b, v, true, nullptr); });
}

Selectable* OrvexEngine_UI_Scrollbar_FindSelectableOnLeft(Bar* self, const MethodInfo*) {
  // Left and right pass axis 0, up and down pass axis 1, each compared with the bar's own axis to
  // decide how the base search is used.
  return FindUnlessAlongAxis(self, Axis(self), 0, &OrvexEngine_UI_Selectable_FindSelectableOnLeft);
}
Selectable* OrvexEngine_UI_Scrollbar_FindSelectableOnRight(Bar* self, const MethodInfo*) {
  return FindUnlessAlongAxis(self, Axis(self), 0, &OrvexEngine_UI_Selectable_FindSelectableOnRight);
}
Selectable* OrvexEngine_UI_Scrollbar_FindSelectableOnUp(Bar* self, const MethodInfo*) {
  return FindUnlessAlongAxis(self, Axis(self), 1, &OrvexEngine_UI_Selectable_FindSelectableOnUp);
}
Selectable* OrvexEngine_UI_Scrollbar_FindSelectableOnDown(Bar* self, const MethodInfo*) {
  return FindUnlessAlongAxis(self, Axis(self), 1, &OrvexEngine_UI_Selectable_FindSelectableOnDown);
}

void OrvexEngine_UI_Scrollbar_OnInitializePotentialDrag(Bar*, PointerData* eventData, const MethodInfo*) {
  // With the threshold off, a drag can begin without the pointer first travelling the event
  // system's minimum distance.
  OrvexEngine_EventSystems_PointerEventData_set_useDragThreshold(Checked(eventData), false, nullptr);
}

void OrvexEngine_UI_Scrollbar_SetDirection(Bar* self, int32_t direction, bool includeRectLayouts, const MethodInfo*) {
  OrvexEngine_UI_Scrollbar_SetDirection_ResolveUsages();
  // Both must be read before set_direction overwrites the direction; read afterwards they would
  // match the new state, and neither flip would run.
  const int32_t oldAxis = Axis(self);
  const bool oldReverse = Reversed(self);
  OrvexEngine_UI_Scrollbar_set_direction(self, direction, nullptr);
  if (!includeRectLayouts) return;
  OrvexEngine_RectTransform_o* rect = AsRect(TransformOf(self), OrvexEngine_UI_Scrollbar_SetDirection_use_rectClass);
  // The two flips are independent: going from 0 to 2 swaps only the axes, from 0 to 1 only
  // mirrors, and from 0 to 3 does both. The mirror runs second and uses the new axis.
  if (Axis(self) != oldAxis) OrvexEngine_RectTransformUtility_FlipLayoutAxes(nullptr, rect, true, true, nullptr);
  if (Reversed(self) != oldReverse) OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(nullptr, rect, Axis(self), true, true, nullptr);
}

// The click repeat.

void OrvexEngine_UI_Scrollbar_ClickRepeatIterator_ctor(Repeat* self, Bar* bar, PointerData* eventData, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  self->m_Bar = bar;
  // The iterator keeps the event data object itself, and each step reads the position from it
  // again.
  self->m_EventData = eventData;
  self->m_State = kNotStarted;
}

// Each step pages towards the pointer while it is beside the handle, then waits for the frame's end;
// a release or a drag ends it.
bool OrvexEngine_UI_Scrollbar_ClickRepeatIterator_MoveNext(Repeat* self, const MethodInfo*) {
  OrvexEngine_UI_Scrollbar_ClickRepeatIterator_MoveNext_ResolveUsages();
  const int32_t state = Checked(self)->m_State;
  // The state is marked done before any work, so an early return or an exception leaves the
  // iterator finished. Only a step that reaches the end sets it back to waiting.
  self->m_State = kDone;
  self->m_Current = nullptr;
  if (state != kNotStarted && state != kWaiting) return false;
  Bar* bar = Checked(self->m_Bar);
  if (!bar->isPointerDownAndNotDragging) {
    // The bar drops its reference to the coroutine here, on the step that notices the release or
    // the drag.
    bar->m_PointerDownRepeat = nullptr;
    return false;
  }
  PointerData* eventData = self->m_EventData;
  const Vector2 position = OrvexEngine_EventSystems_PointerEventData_get_position(Checked(eventData), nullptr);
  Vector2 local{};
  if (!ContainsScreenPoint(bar->m_HandleRect, position, EnterCamera(eventData)) &&
      ScreenToLocal(bar->m_HandleRect, position, PressCamera(eventData), &local)) {
    const float value = OrvexEngine_UI_Scrollbar_get_value(bar, nullptr);
    // Local coordinates are measured from the handle's pivot, so a negative component means the
    // pointer lies on the low side along the bar's axis.
    const bool towardsLess = Component(local, Axis(bar)) < 0.0f;
    // One page is the handle's own size. With value 0.5 and size 0.2, a press on the low side
    // leads to 0.3, or to 0.7 on a reversed bar, where the low side holds the higher values. Set
    // clamps pages that pass either end.
    const float step = towardsLess != Reversed(bar) ? -bar->m_Size : bar->m_Size;
    OrvexEngine_UI_Scrollbar_Set(bar, value + step, true, nullptr);
  }
  auto* wait = reinterpret_cast<OrvexEngine_WaitForEndOfFrame_o*>(travik_object_new(OrvexEngine_UI_Scrollbar_ClickRepeatIterator_MoveNext_use_waitClass));
  OrvexEngine_WaitForEndOfFrame_ctor(wait, nullptr);
  // Current hands this wait object to the coroutine's runner. A step with the pointer over the
  // handle still waits, so paging can resume if the pointer leaves it while held.
  self->m_Current = reinterpret_cast<TravikObject*>(wait);
  self->m_State = kWaiting;
  return true;
}

TravikObject* OrvexEngine_UI_Scrollbar_ClickRepeatIterator_get_Current(Repeat* self, const MethodInfo*) { return Checked(self)->m_Current; }
// The iterator can't be rewound: a call raises NotSupportedException. Each press gets a new
// iterator from ClickRepeat instead.
void OrvexEngine_UI_Scrollbar_ClickRepeatIterator_Reset(Repeat*, const MethodInfo*) {
  OrvexEngine_UI_Scrollbar_ClickRepeatIterator_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);
  error->message = OrvexEngine_UI_Scrollbar_ClickRepeatIterator_Reset_use_cannotReset;
  travik::vm::Exception::Raise(error);
}
// After this MoveNext returns false at once. The bar's press flag and its coroutine reference are
// left as they are.
void OrvexEngine_UI_Scrollbar_ClickRepeatIterator_Dispose(Repeat* self, const MethodInfo*) { Checked(self)->m_State = kDone; }
