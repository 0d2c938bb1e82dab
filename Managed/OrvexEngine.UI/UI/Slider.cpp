// The slider: a clamped, optionally whole value shown by the anchors of its fill and handle rects,
// moved by a press or drag along its axis and by moves along it.
#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Slider = OrvexEngine_UI_Slider_o;
using Vector2 = OrvexEngine_Vector2_t;

// Directions 0 and 1 lie along x (axis 0), any other along y (axis 1). Together with Reversed,
// direction 3 gives axis 1 and reversed, while 2 gives axis 1 and not reversed.
int32_t Axis(Slider* self) { return Checked(self)->m_Direction == 0 || self->m_Direction == 1 ? 0 : 1; }
bool Reversed(Slider* self) { return Checked(self)->m_Direction == 1 || self->m_Direction == 3; }

// Through the control's own, overridable, setter.
void SetValue(Slider* self, float input, bool sendCallback) {
  // Every change of the value made in these bodies, apart from the animation hook's own clamp,
  // comes through here, so a derived control that overrides Set sees it.
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Slider", "Set", 2, input, sendCallback);
}

// True only when the field changed, which the range setters use to return early. Two NaNs count as
// equal, so setting NaN over NaN is no change.
bool StoreFloat(float* field, float value) { return OrvexEngine_UI_SetPropertyUtility_SetStruct_System_Single(nullptr, field, value, nullptr); }

template <class T>
bool StoreReference(T** field, T* value) {
  // The comparison is the stored object's own Equals, not a pointer test, so the field can keep
  // its old pointer when the two count as equal.
  return OrvexEngine_UI_SetPropertyUtility_SetClass_System_Object(nullptr, reinterpret_cast<TravikObject**>(field), reinterpret_cast<TravikObject*>(value),
                                                                 nullptr);
}

// The container is the rect of the direct parent. A rect without a parent gives back the container
// passed in, so the caller's cached one survives.
OrvexEngine_RectTransform_o* ParentRect(OrvexEngine_Transform_o* transform, TravikClass* rectClass, OrvexEngine_RectTransform_o* otherwise) {
  OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parent(transform, nullptr);
  if (parent == nullptr) return otherwise;
  return reinterpret_cast<OrvexEngine_RectTransform_o*>(FirstComponent(GameObjectOf(parent), rectClass));
}

}  // namespace

void OrvexEngine_UI_Slider_ctor(Slider* self, const MethodInfo*) {
  OrvexEngine_UI_Slider_ctor_ResolveUsages();
  // Only the maximum is set here; the minimum and the value keep what the new object started with.
  Checked(self)->m_MaxValue = 1.0f;
  auto* event = reinterpret_cast<OrvexEngine_UI_Slider_SliderEvent_o*>(travik_object_new(OrvexEngine_UI_Slider_ctor_use_eventClass));
  OrvexEngine_UI_Slider_SliderEvent_ctor(event, nullptr);
  self->m_OnValueChanged = event;
  OrvexEngine_UI_Selectable_ctor(AsSelectable(self), nullptr);
}
void OrvexEngine_UI_Slider_SliderEvent_ctor(OrvexEngine_UI_Slider_SliderEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Single(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(self), nullptr);
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_Slider_get_fillRect(Slider* self, const MethodInfo*) { return Checked(self)->m_FillRect; }
void OrvexEngine_UI_Slider_set_fillRect(Slider* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) {
  // An equal rect ends the call with no lookup and no redraw.
  if (!StoreReference(&Checked(self)->m_FillRect, value)) return;
  // The caches come first: UpdateVisuals decides by the cached container whether to place the
  // fill, and would otherwise work with the parent of the old rect.
  OrvexEngine_UI_Slider_UpdateCachedReferences(self, nullptr);
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
OrvexEngine_RectTransform_o* OrvexEngine_UI_Slider_get_handleRect(Slider* self, const MethodInfo*) { return Checked(self)->m_HandleRect; }
void OrvexEngine_UI_Slider_set_handleRect(Slider* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) {
  if (!StoreReference(&Checked(self)->m_HandleRect, value)) return;
  // Same order as for the fill: the handle's container must be known before the anchors are
  // written.
  OrvexEngine_UI_Slider_UpdateCachedReferences(self, nullptr);
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
int32_t OrvexEngine_UI_Slider_get_direction(Slider* self, const MethodInfo*) { return Checked(self)->m_Direction; }
void OrvexEngine_UI_Slider_set_direction(Slider* self, int32_t value, const MethodInfo*) {
  // The value itself does not depend on the direction, so a change only redraws and fires no
  // event.
  if (Checked(self)->m_Direction == value) return;
  self->m_Direction = value;
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
float OrvexEngine_UI_Slider_get_minValue(Slider* self, const MethodInfo*) { return Checked(self)->m_MinValue; }
void OrvexEngine_UI_Slider_set_minValue(Slider* self, float value, const MethodInfo*) {
  if (!StoreFloat(&Checked(self)->m_MinValue, value)) return;
  // Clamps the present value to the new range and fires the event if that moves it.
  SetValue(self, self->m_Value, true);
  // Needed even when Set found nothing to change. With value 5 in 0 to 10, raising the minimum to
  // 4 leaves the value at 5, so Set returns early, yet the shown fraction falls from 0.5 to about
  // 0.17.
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
float OrvexEngine_UI_Slider_get_maxValue(Slider* self, const MethodInfo*) { return Checked(self)->m_MaxValue; }
void OrvexEngine_UI_Slider_set_maxValue(Slider* self, float value, const MethodInfo*) {
  if (!StoreFloat(&Checked(self)->m_MaxValue, value)) return;
  // With value 5, lowering the maximum from 10 to 4 stores 4 and sends 4 to the listeners; raising
  // it to 20 keeps 5 and only the redraw below has an effect.
  SetValue(self, self->m_Value, true);
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
bool OrvexEngine_UI_Slider_get_wholeNumbers(Slider* self, const MethodInfo*) { return Checked(self)->m_WholeNumbers; }
void OrvexEngine_UI_Slider_set_wholeNumbers(Slider* self, bool value, const MethodInfo*) {
  if (Checked(self)->m_WholeNumbers == value) return;
  self->m_WholeNumbers = value;
  // Switching on rounds the stored value, for example 2.6 to 3, with an event. Switching off
  // leaves the value as it is, since the rounded number is still in range.
  SetValue(self, self->m_Value, true);
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
float OrvexEngine_UI_Slider_get_value(Slider* self, const MethodInfo*) {
  // Rounds on reading as well, because the field can hold a fraction that was written without
  // passing through Set.
  return Checked(self)->m_WholeNumbers ? OrvexEngine_Mathf_Round(nullptr, self->m_Value, nullptr) : self->m_Value;
}
void OrvexEngine_UI_Slider_set_value(Slider* self, float value, const MethodInfo*) { SetValue(self, value, true); }

float OrvexEngine_UI_Slider_get_normalizedValue(Slider* self, const MethodInfo*) {
  // Bounds that are approximately equal leave no range to take a fraction of, so the answer is 0.
  if (OrvexEngine_Mathf_Approximately(nullptr, Checked(self)->m_MinValue, self->m_MaxValue, nullptr)) return 0.0f;
  // Read through the overridable getter, so the fraction follows a derived control's value. With
  // bounds 2 and 10, a value of 4 gives 0.25.
  const float value = ORVEX_UI_VIRTUAL(float, self, "OrvexEngine.UI", "Slider", "get_value", 0);
  return OrvexEngine_Mathf_InverseLerp(nullptr, self->m_MinValue, self->m_MaxValue, value, nullptr);
}
void OrvexEngine_UI_Slider_set_normalizedValue(Slider* self, float value, const MethodInfo*) {
  // The result still passes through set_value and Set, which clamp and round it. On a whole slider
  // from 0 to 10, a fraction of 0.26 becomes 2.6 and is stored as 3.
  const float v = OrvexEngine_Mathf_Lerp(nullptr, Checked(self)->m_MinValue, self->m_MaxValue, value, nullptr);
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Slider", "set_value", 1, v);
}
OrvexEngine_UI_Slider_SliderEvent_o* OrvexEngine_UI_Slider_get_onValueChanged(Slider* self, const MethodInfo*) { return Checked(self)->m_OnValueChanged; }
void OrvexEngine_UI_Slider_set_onValueChanged(Slider* self, OrvexEngine_UI_Slider_SliderEvent_o* value, const MethodInfo*) {
  Checked(self)->m_OnValueChanged = value;
}
float OrvexEngine_UI_Slider_get_stepSize(Slider* self, const MethodInfo*) {
  // The step of one move event: a range of 0 to 5 gives 0.5. Whole sliders step by 1, because a
  // tenth of a short range would be rounded back to the starting value.
  return Checked(self)->m_WholeNumbers ? 1.0f : (self->m_MaxValue - self->m_MinValue) * 0.1f;
}

// The canvas rebuild steps have nothing to do: the setters and event handlers write the anchors
// directly.
void OrvexEngine_UI_Slider_Rebuild(Slider*, int32_t, const MethodInfo*) {}
void OrvexEngine_UI_Slider_LayoutComplete(Slider*, const MethodInfo*) {}
void OrvexEngine_UI_Slider_GraphicUpdateComplete(Slider*, const MethodInfo*) {}
OrvexEngine_Transform_o* OrvexEngine_UI_Slider_ICanvasElement_get_transform(Slider* self, const MethodInfo*) { return TransformOf(self); }
// Asks the engine's liveness rule rather than testing the pointer, as a destroyed control can
// still be referenced.
bool OrvexEngine_UI_Slider_ICanvasElement_IsDestroyed(Slider* self, const MethodInfo*) { return !Alive(Checked(self)); }

// A value stored out of range, or not whole where it must be, is mended without an event.
void OrvexEngine_UI_Slider_OnEnable(Slider* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnEnable(AsSelectable(self), nullptr);
  // Must precede Set and UpdateVisuals, which both draw by the cached containers.
  OrvexEngine_UI_Slider_UpdateCachedReferences(self, nullptr);
  SetValue(self, self->m_Value, false);
  // Set draws only when the value changes, so a stored value that was already valid is drawn by
  // this call.
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}
void OrvexEngine_UI_Slider_OnDisable(Slider* self, const MethodInfo*) { OrvexEngine_UI_Selectable_OnDisable(AsSelectable(self), nullptr); }

// An animation wrote the fields: the event fires when the shown fraction changes by it.
void OrvexEngine_UI_Slider_OnDidApplyAnimationProperties(Slider* self, const MethodInfo*) {
  // Written straight to the field, not through Set, so nothing is drawn or sent yet and the
  // anchors still show the fraction from before the animation.
  Checked(self)->m_Value = OrvexEngine_UI_Slider_ClampValue(self, self->m_Value, nullptr);
  const int32_t axis = Axis(self);
  float old;
  if (Alive(self->m_FillContainerRect) && Alive(self->m_FillRect)) {
    // Undoes what UpdateVisuals wrote. A reversed fill at 0.25 spans 0.75 to 1, so one minus its
    // lower anchor gives 0.25 back; a forward fill holds the fraction in its upper anchor.
    old = Reversed(self) ? 1.0f - Component(OrvexEngine_RectTransform_get_anchorMin(self->m_FillRect, nullptr), axis)
                         : Component(OrvexEngine_RectTransform_get_anchorMax(self->m_FillRect, nullptr), axis);
  } else if (Alive(self->m_HandleContainerRect) && Alive(self->m_HandleRect)) {
    // Both handle anchors hold the same number along the axis, so reading the lower one is enough.
    const float min = Component(OrvexEngine_RectTransform_get_anchorMin(self->m_HandleRect, nullptr), axis);
    old = Reversed(self) ? 1.0f - min : min;
  } else {
    old = OrvexEngine_UI_Slider_get_normalizedValue(self, nullptr);
  }
  // Has to come after the old fraction is read, since it overwrites the anchors that fraction
  // comes from.
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
  if (old != OrvexEngine_UI_Slider_get_normalizedValue(self, nullptr))
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(Checked(self->m_OnValueChanged)),
                                                         self->m_Value, nullptr);
}

void OrvexEngine_UI_Slider_UpdateCachedReferences(Slider* self, const MethodInfo*) {
  OrvexEngine_UI_Slider_UpdateCachedReferences_ResolveUsages();
  TravikClass* rectClass = OrvexEngine_UI_Slider_UpdateCachedReferences_use_rectClass;
  // Refreshes the containers and the fill image that UpdateVisuals and UpdateDrag rely on. It runs
  // on enable and whenever either rect is replaced.
  if (Alive(Checked(self)->m_FillRect)) {
    self->m_FillTransform = TransformOf(self->m_FillRect);
    // The image is looked for on the fill rect's own object. UpdateVisuals tests it for life
    // before use, so a fill without an image is stretched by its anchors instead.
    self->m_FillImage = reinterpret_cast<OrvexEngine_UI_Image_o*>(FirstComponent(
        OrvexEngine_Component_get_gameObject(self->m_FillRect, nullptr), OrvexEngine_UI_Slider_UpdateCachedReferences_use_imageClass));
    self->m_FillContainerRect = ParentRect(self->m_FillTransform, rectClass, self->m_FillContainerRect);
  } else {
    // Clearing the container is what switches the fill off: UpdateVisuals tests the container, not
    // the fill rect, before it writes the anchors.
    self->m_FillContainerRect = nullptr;
    self->m_FillImage = nullptr;
  }
  if (Alive(self->m_HandleRect)) {
    self->m_HandleTransform = TransformOf(self->m_HandleRect);
    self->m_HandleContainerRect = ParentRect(self->m_HandleTransform, rectClass, self->m_HandleContainerRect);
  } else {
    // Without a handle container, drags are measured against the fill's container and a press
    // never tests for the handle.
    self->m_HandleContainerRect = nullptr;
  }
}

float OrvexEngine_UI_Slider_ClampValue(Slider* self, float input, const MethodInfo*) {
  // Clamped first, then rounded: on a whole slider from 0 to 10, 12.3 becomes 10 and 3.4 becomes
  // 3.
  const float clamped = OrvexEngine_Mathf_Clamp(nullptr, input, Checked(self)->m_MinValue, self->m_MaxValue, nullptr);
  return self->m_WholeNumbers ? OrvexEngine_Mathf_Round(nullptr, clamped, nullptr) : clamped;
}

void OrvexEngine_UI_Slider_Set_Value(Slider* self, float input, const MethodInfo*) { SetValue(self, input, true); }
void OrvexEngine_UI_Slider_Set(Slider* self, float input, bool sendCallback, const MethodInfo*) {
  // Compared after clamping, so pushing a slider that stands at its maximum of 10 to 12 changes
  // nothing and sends no event.
  const float value = OrvexEngine_UI_Slider_ClampValue(self, input, nullptr);
  if (self->m_Value == value) return;
  // Stored before the redraw, because UpdateVisuals reads the value back from the control. The
  // event goes last, so listeners find the new value both stored and shown.
  self->m_Value = value;
  OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
  if (sendCallback)
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(Checked(self->m_OnValueChanged)),
                                                         value, nullptr);
}

void OrvexEngine_UI_Slider_OnRectTransformDimensionsChange(Slider* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnRectTransformDimensionsChange(self, nullptr);
  // An inactive slider is skipped here; OnEnable redraws it when it comes back.
  if (ControlIsActive(self)) OrvexEngine_UI_Slider_UpdateVisuals(self, nullptr);
}

int32_t OrvexEngine_UI_Slider_get_axis(Slider* self, const MethodInfo*) { return Axis(self); }
bool OrvexEngine_UI_Slider_get_reverseValue(Slider* self, const MethodInfo*) { return Reversed(self); }

// Only anchors move: the fill from the start to the value, the handle at the value keeping its size.
void OrvexEngine_UI_Slider_UpdateVisuals(Slider* self, const MethodInfo*) {
  const int32_t axis = Axis(self);
  const float nv = OrvexEngine_UI_Slider_get_normalizedValue(self, nullptr);
  // The container stands in for the fill rect as well, which is used below without a test of its
  // own. The two stay in step only while UpdateCachedReferences runs after each change of the
  // rect.
  if (Alive(self->m_FillContainerRect)) {
    // Starts as a full stretch, so the axis the slider does not run along keeps 0 to 1. At 0.3 a
    // forward fill ends up spanning 0 to 0.3, a reversed one 0.7 to 1.
    Vector2 min{0.0f, 0.0f}, max{1.0f, 1.0f};
    // A filled image shows the value by its fill over the whole rect.
    constexpr int32_t kFilled = 3;
    if (Alive(self->m_FillImage) && OrvexEngine_UI_Image_get_type(self->m_FillImage, nullptr) == kFilled)
      OrvexEngine_UI_Image_set_fillAmount(self->m_FillImage, nv, nullptr);
    else if (Reversed(self))
      SetComponent(min, axis, 1.0f - nv);
    else
      SetComponent(max, axis, nv);
    OrvexEngine_RectTransform_set_anchorMin(self->m_FillRect, min, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(self->m_FillRect, max, nullptr);
  }
  if (Alive(self->m_HandleContainerRect)) {
    Vector2 min{0.0f, 0.0f}, max{1.0f, 1.0f};
    // Both anchors get this one point along the axis, so the parent's length adds nothing to the
    // handle's size. At 0.3 the handle sits at 0.3, or at 0.7 when reversed.
    const float at = Reversed(self) ? 1.0f - nv : nv;
    SetComponent(min, axis, at);
    SetComponent(max, axis, at);
    OrvexEngine_RectTransform_set_anchorMin(self->m_HandleRect, min, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(self->m_HandleRect, max, nullptr);
  }
}

void OrvexEngine_UI_Slider_UpdateDrag(Slider* self, PointerData* eventData, OrvexEngine_Camera_o* cam, const MethodInfo*) {
  // The handle's container is preferred as the track; the fill's serves sliders without a handle.
  // With neither alive, a drag does nothing.
  OrvexEngine_RectTransform_o* clickRect = Alive(Checked(self)->m_HandleContainerRect) ? self->m_HandleContainerRect : self->m_FillContainerRect;
  if (!Alive(clickRect)) return;
  const int32_t axis = Axis(self);
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(clickRect, nullptr);
  const float size = axis == 0 ? r.m_Width : r.m_Height;
  // Guards the division below. Written as a negation so that a NaN size is turned away too.
  if (!(size > 0.0f)) return;
  Vector2 local{};
  if (!ScreenToLocal(clickRect, OrvexEngine_EventSystems_PointerEventData_get_position(Checked(eventData), nullptr), cam, &local)) return;
  // The local point is relative to the pivot, so the rect's minimum is taken off to measure from
  // its edge, then the grip offset. With width 200, minimum -100, local x 20 and offset 5, this is
  // 115, a fraction of 0.575, or 0.425 when reversed.
  const float along = Component(local, axis) - (axis == 0 ? r.m_XMin : r.m_YMin) - Component(self->m_Offset, axis);
  // A pointer dragged past either end of the track holds the value at that end.
  const float fraction = OrvexEngine_Mathf_Clamp01(nullptr, along / size, nullptr);
  // Goes on through set_value and Set, so dragging rounds whole sliders and fires the event only
  // when the stored value changes.
  OrvexEngine_UI_Slider_set_normalizedValue(self, Reversed(self) ? 1.0f - fraction : fraction, nullptr);
}

bool OrvexEngine_UI_Slider_MayDrag(Slider* self, PointerData* eventData, const MethodInfo*) {
  // The event record is looked at last, so an inactive or locked control answers false without
  // touching it.
  return ControlIsActive(self) && ControlIsInteractable(self) && IsLeft(eventData);
}

// A press on the handle keeps where it took hold, so the handle does not jump; elsewhere the value
// jumps to the pointer.
void OrvexEngine_UI_Slider_OnPointerDown(Slider* self, PointerData* eventData, const MethodInfo*) {
  if (!OrvexEngine_UI_Slider_MayDrag(self, eventData, nullptr)) return;
  OrvexEngine_UI_Selectable_OnPointerDown(AsSelectable(self), eventData, nullptr);
  // Cleared on every accepted press, or the grip of an earlier press on the handle would shift the
  // value of this one.
  self->m_Offset = Vector2{0.0f, 0.0f};
  const Vector2 position = OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr);
  if (Alive(self->m_HandleContainerRect) && ContainsScreenPoint(self->m_HandleRect, position, EnterCamera(eventData))) {
    Vector2 local{};
    // Holds the grip point in the handle's own space, for UpdateDrag to subtract on later drags.
    // The value stays as it is on this press; if the conversion fails, the offset remains zero.
    if (ScreenToLocal(self->m_HandleRect, position, PressCamera(eventData), &local)) self->m_Offset = local;
  } else {
    OrvexEngine_UI_Slider_UpdateDrag(self, eventData, PressCamera(eventData), nullptr);
  }
}

void OrvexEngine_UI_Slider_OnDrag(Slider* self, PointerData* eventData, const MethodInfo*) {
  // Asked again for each drag event, since the control may have been locked or deactivated after
  // the press.
  if (!OrvexEngine_UI_Slider_MayDrag(self, eventData, nullptr)) return;
  // Keeps to the camera of the press, the same one the grip offset was taken with, even when the
  // pointer has moved over something else.
  OrvexEngine_UI_Slider_UpdateDrag(self, eventData, PressCamera(eventData), nullptr);
}

// Along its own axis a move changes the value unless a neighbour lies that way; otherwise the
// selection moves.
void OrvexEngine_UI_Slider_OnMove(Slider* self, AxisData* eventData, const MethodInfo*) {
  // The type argument is spelled out because a lambda does not match a function pointer parameter
  // during deduction. On a whole slider with direction 1 standing at 2, a move to the right sets
  // 1.
  MoveAlongAxis<Slider>(self, eventData, Axis(self), Reversed(self), ORVEX_UI_VIRTUAL(float, self, "OrvexEngine.UI", "Slider", "get_value", 0),
                   OrvexEngine_UI_Slider_get_stepSize(self, nullptr), [](Slider* s, float v) { SetValue(s, v, true); });
}

Selectable* OrvexEngine_UI_Slider_FindSelectableOnLeft(Slider* self, const MethodInfo*) {
  // In automatic mode a horizontal slider finds no left neighbour, and that null is what lets
  // OnMove change the value instead of moving the selection.
  return FindUnlessAlongAxis(self, Axis(self), 0, &OrvexEngine_UI_Selectable_FindSelectableOnLeft);
}
Selectable* OrvexEngine_UI_Slider_FindSelectableOnRight(Slider* self, const MethodInfo*) {
  return FindUnlessAlongAxis(self, Axis(self), 0, &OrvexEngine_UI_Selectable_FindSelectableOnRight);
}
Selectable* OrvexEngine_UI_Slider_FindSelectableOnUp(Slider* self, const MethodInfo*) {
  // Search axis 1: a vertical slider in automatic mode finds none above, while a horizontal one
  // searches as usual.
  return FindUnlessAlongAxis(self, Axis(self), 1, &OrvexEngine_UI_Selectable_FindSelectableOnUp);
}
Selectable* OrvexEngine_UI_Slider_FindSelectableOnDown(Slider* self, const MethodInfo*) {
  return FindUnlessAlongAxis(self, Axis(self), 1, &OrvexEngine_UI_Selectable_FindSelectableOnDown);
}

void OrvexEngine_UI_Slider_OnInitializePotentialDrag(Slider*, PointerData* eventData, const MethodInfo*) {
  // Turns the drag threshold off, so the slider follows the pointer from its first small movement.
  OrvexEngine_EventSystems_PointerEventData_set_useDragThreshold(Checked(eventData), false, nullptr);
}

void OrvexEngine_UI_Slider_SetDirection(Slider* self, int32_t direction, bool includeRectLayouts, const MethodInfo*) {
  OrvexEngine_UI_Slider_SetDirection_ResolveUsages();
  // Both old answers are taken before the direction is stored, as Axis and Reversed read the field
  // that set_direction overwrites.
  const int32_t oldAxis = Axis(self);
  const bool oldReverse = Reversed(self);
  OrvexEngine_UI_Slider_set_direction(self, direction, nullptr);
  if (!includeRectLayouts) return;
  OrvexEngine_RectTransform_o* rect = AsRect(TransformOf(self), OrvexEngine_UI_Slider_SetDirection_use_rectClass);
  // Turning between horizontal and vertical swaps the layout's axes; a change of sense alone, such
  // as 0 to 1, skips this.
  if (Axis(self) != oldAxis) OrvexEngine_RectTransformUtility_FlipLayoutAxes(nullptr, rect, true, true, nullptr);
  // Mirrors along the new axis, after any swap. Going from 0 to 3 changes both axis and sense, so
  // both flips run; going from 0 to 2 only swaps the axes.
  if (Reversed(self) != oldReverse) OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(nullptr, rect, Axis(self), true, true, nullptr);
}
