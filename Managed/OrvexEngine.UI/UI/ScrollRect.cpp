// The scroll view: a content rect moved inside the view by drags and the wheel, sprung back or clamped
// into it, gliding on after a release, driving and hearing its scrollbars, hiding those not needed and
// widening the view into their room. Positions and bounds are in the view's local space.
#include <cmath>
#include <limits>

#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Scroll = OrvexEngine_UI_ScrollRect_o;
using Bar = OrvexEngine_UI_Scrollbar_o;
using Vector2 = OrvexEngine_Vector2_t;
using Vector3 = OrvexEngine_Vector3_t;
using Box = OrvexEngine_Bounds_t;
using FloatAction = OrvexEngine_Events_OrvexAction_1_System_Single_o;
using FloatEvent = OrvexEngine_Events_OrvexEvent_1_System_Single_o;

// These numbers are compared with the stored movement type, the stored bar visibility and the
// stage passed to Rebuild, so they must keep the values used there. A visibility other than
// kPermanent hides an unneeded bar; only kAutoHideAndExpand also gives its room to the view.
constexpr int32_t kUnrestricted = 0;
constexpr int32_t kElastic = 1;
constexpr int32_t kClamped = 2;
constexpr int32_t kPermanent = 0;
constexpr int32_t kAutoHideAndExpand = 2;
constexpr int32_t kPrelayout = 0;
constexpr int32_t kPostLayout = 2;
constexpr float kNoOpinion = -1.0f;

// Axis 0 is x and 1 is y. These helpers let the loops and the normalized positions treat both axes
// with one body; z is never reached through them.
float Get(const Vector3& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float& At(Vector3& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float& At(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// A box holds its centre and half its size, so the edges lie one extent either side of the centre:
// centre 50 with extent 100 runs from -50 to 150.
Vector3 Min(const Box& b) { return Vector3{b.m_Center.x - b.m_Extents.x, b.m_Center.y - b.m_Extents.y, b.m_Center.z - b.m_Extents.z}; }
Vector3 Max(const Box& b) { return Vector3{b.m_Center.x + b.m_Extents.x, b.m_Center.y + b.m_Extents.y, b.m_Center.z + b.m_Extents.z}; }
Vector3 Size(const Box& b) { return Vector3{b.m_Extents.x * 2.0f, b.m_Extents.y * 2.0f, b.m_Extents.z * 2.0f}; }
// Takes the full size and stores half of it, the reverse of Size.
Box BoxOf(const Vector3& centre, const Vector3& size) { return Box{centre, Vector3{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f}}; }

// The engine's 2-vector inequality: a squared distance of at least 1e-10.
bool Differ(const Vector2& a, const Vector2& b) {
  // Comparing squares spares the root. Points 0.00002 apart differ (4e-10), points 0.000005 apart
  // do not (2.5e-11), so rounding noise does not count as a move.
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy >= 9.9999994e-11f;
}
bool NotZero(const Vector2& v) { return Differ(v, Vector2{0.0f, 0.0f}); }

bool Active(Scroll* self) { return ControlIsActive(self); }

OrvexEngine_RectTransform_o* Content(Scroll* self) { return Checked(self)->m_Content; }
// Read anew at each call, since layout, listeners or other code may have moved the content in
// between.
Vector2 ContentPosition(Scroll* self) { return OrvexEngine_RectTransform_get_anchoredPosition(Checked(Content(self)), nullptr); }

// The wheel, the drag and LateUpdate move the content through this virtual call, so an override
// sees those moves. SetNormalizedPosition does not use it: it writes the local position directly.
void SetContent(Scroll* self, Vector2 position) {
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "ScrollRect", "SetContentAnchoredPosition", 1, position);
}

// A delegate over one of the scroll rect's own float methods, as compiled code makes one.
FloatAction* Listener(TravikClass* actionClass, const MethodInfo* method, Scroll* target) {
  // Each call allocates a new delegate. One made for RemoveListener is therefore never the object
  // that was added, and can match it only by target and method, so both must be the same as when
  // the listener was added.
  auto* action = reinterpret_cast<FloatAction*>(travik_object_new(actionClass));
  action->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  action->invokeEntry = reinterpret_cast<void*>(method->invoker);
  action->target = reinterpret_cast<TravikObject*>(target);
  action->method_ = const_cast<void*>(static_cast<const void*>(method));
  return action;
}
FloatEvent* ValueEvent(Bar* bar) { return reinterpret_cast<FloatEvent*>(Checked(bar)->m_OnValueChanged); }

void UpdateBounds(Scroll* self) { OrvexEngine_UI_ScrollRect_UpdateBounds(self, nullptr); }

}  // namespace

// The fields are filled before the base constructor runs, so the object already has its defaults,
// its event and its corner array by then.
void OrvexEngine_UI_ScrollRect_ctor(Scroll* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_ctor_ResolveUsages();
  Checked(self)->m_Horizontal = true;
  self->m_Vertical = true;
  self->m_MovementType = kElastic;
  // Passed to SmoothDamp in LateUpdate as the smoothing time: a smaller value springs the content
  // back faster.
  self->m_Elasticity = 0.1f;
  self->m_Inertia = true;
  // The share of the speed left after one second of gliding: 1000 units a second fall to 135.
  self->m_DecelerationRate = 0.135f;
  self->m_ScrollSensitivity = 1.0f;
  auto* event = reinterpret_cast<OrvexEngine_UI_ScrollRect_ScrollRectEvent_o*>(travik_object_new(OrvexEngine_UI_ScrollRect_ctor_use_eventClass));
  OrvexEngine_UI_ScrollRect_ScrollRectEvent_ctor(event, nullptr);
  self->m_OnValueChanged = event;
  // One array of four corners kept for the object's life. GetBounds refills it at each call,
  // several times a frame, without allocating.
  self->m_Corners = travik_array_new(OrvexEngine_UI_ScrollRect_ctor_use_vectorClass, 4);
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}
void OrvexEngine_UI_ScrollRect_ScrollRectEvent_ctor(OrvexEngine_UI_ScrollRect_ScrollRectEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_OrvexEngine_Vector2(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_OrvexEngine_Vector2_o*>(self), nullptr);
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_ScrollRect_get_content(Scroll* self, const MethodInfo*) { return Checked(self)->m_Content; }
// Only stores the reference. LateUpdate measures the content every frame, so the new one is picked
// up there by the change in bounds or position.
void OrvexEngine_UI_ScrollRect_set_content(Scroll* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) { Checked(self)->m_Content = value; }
bool OrvexEngine_UI_ScrollRect_get_horizontal(Scroll* self, const MethodInfo*) { return Checked(self)->m_Horizontal; }
void OrvexEngine_UI_ScrollRect_set_horizontal(Scroll* self, bool value, const MethodInfo*) { Checked(self)->m_Horizontal = value; }
bool OrvexEngine_UI_ScrollRect_get_vertical(Scroll* self, const MethodInfo*) { return Checked(self)->m_Vertical; }
void OrvexEngine_UI_ScrollRect_set_vertical(Scroll* self, bool value, const MethodInfo*) { Checked(self)->m_Vertical = value; }
int32_t OrvexEngine_UI_ScrollRect_get_movementType(Scroll* self, const MethodInfo*) { return Checked(self)->m_MovementType; }
// The value is not checked. The spring acts only for kElastic and the clamping only for kClamped,
// while CalculateOffset returns a correction for anything but kUnrestricted.
void OrvexEngine_UI_ScrollRect_set_movementType(Scroll* self, int32_t value, const MethodInfo*) { Checked(self)->m_MovementType = value; }
float OrvexEngine_UI_ScrollRect_get_elasticity(Scroll* self, const MethodInfo*) { return Checked(self)->m_Elasticity; }
void OrvexEngine_UI_ScrollRect_set_elasticity(Scroll* self, float value, const MethodInfo*) { Checked(self)->m_Elasticity = value; }
bool OrvexEngine_UI_ScrollRect_get_inertia(Scroll* self, const MethodInfo*) { return Checked(self)->m_Inertia; }
void OrvexEngine_UI_ScrollRect_set_inertia(Scroll* self, bool value, const MethodInfo*) { Checked(self)->m_Inertia = value; }
float OrvexEngine_UI_ScrollRect_get_decelerationRate(Scroll* self, const MethodInfo*) { return Checked(self)->m_DecelerationRate; }
void OrvexEngine_UI_ScrollRect_set_decelerationRate(Scroll* self, float value, const MethodInfo*) { Checked(self)->m_DecelerationRate = value; }
float OrvexEngine_UI_ScrollRect_get_scrollSensitivity(Scroll* self, const MethodInfo*) { return Checked(self)->m_ScrollSensitivity; }
void OrvexEngine_UI_ScrollRect_set_scrollSensitivity(Scroll* self, float value, const MethodInfo*) { Checked(self)->m_ScrollSensitivity = value; }
OrvexEngine_RectTransform_o* OrvexEngine_UI_ScrollRect_get_viewport(Scroll* self, const MethodInfo*) { return Checked(self)->m_Viewport; }
void OrvexEngine_UI_ScrollRect_set_viewport(Scroll* self, OrvexEngine_RectTransform_o* value, const MethodInfo*) {
  Checked(self)->m_Viewport = value;
  OrvexEngine_UI_ScrollRect_SetDirtyCaching(self, nullptr);
}

Bar* OrvexEngine_UI_ScrollRect_get_horizontalScrollbar(Scroll* self, const MethodInfo*) { return Checked(self)->m_HorizontalScrollbar; }
void OrvexEngine_UI_ScrollRect_set_horizontalScrollbar(Scroll* self, Bar* value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_set_horizontalScrollbar_ResolveUsages();
  TravikClass* actionClass = OrvexEngine_UI_ScrollRect_set_horizontalScrollbar_use_actionClass;
  const MethodInfo* listener = OrvexEngine_UI_ScrollRect_set_horizontalScrollbar_use_listener;
  // The old bar must let go of this view before the field is overwritten; afterwards nothing here
  // would know it, and it would go on scrolling the view.
  if (Alive(Checked(self)->m_HorizontalScrollbar))
    OrvexEngine_Events_OrvexEvent_1_RemoveListener_System_Single(ValueEvent(self->m_HorizontalScrollbar), Listener(actionClass, listener, self), nullptr);
  self->m_HorizontalScrollbar = value;
  if (Alive(value)) OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(ValueEvent(value), Listener(actionClass, listener, self), nullptr);
  // The bar's rectangle, size and expand flag are cached, so a new bar needs the caching kind of
  // dirtying, which leads back to UpdateCachedData.
  OrvexEngine_UI_ScrollRect_SetDirtyCaching(self, nullptr);
}
Bar* OrvexEngine_UI_ScrollRect_get_verticalScrollbar(Scroll* self, const MethodInfo*) { return Checked(self)->m_VerticalScrollbar; }
void OrvexEngine_UI_ScrollRect_set_verticalScrollbar(Scroll* self, Bar* value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_set_verticalScrollbar_ResolveUsages();
  TravikClass* actionClass = OrvexEngine_UI_ScrollRect_set_verticalScrollbar_use_actionClass;
  const MethodInfo* listener = OrvexEngine_UI_ScrollRect_set_verticalScrollbar_use_listener;
  // The same exchange as for the horizontal bar, with the listener of the vertical axis: remove
  // from the old bar, store, add to the new one.
  if (Alive(Checked(self)->m_VerticalScrollbar))
    OrvexEngine_Events_OrvexEvent_1_RemoveListener_System_Single(ValueEvent(self->m_VerticalScrollbar), Listener(actionClass, listener, self), nullptr);
  self->m_VerticalScrollbar = value;
  if (Alive(value)) OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(ValueEvent(value), Listener(actionClass, listener, self), nullptr);
  OrvexEngine_UI_ScrollRect_SetDirtyCaching(self, nullptr);
}
int32_t OrvexEngine_UI_ScrollRect_get_horizontalScrollbarVisibility(Scroll* self, const MethodInfo*) { return Checked(self)->m_HorizontalScrollbarVisibility; }
void OrvexEngine_UI_ScrollRect_set_horizontalScrollbarVisibility(Scroll* self, int32_t value, const MethodInfo*) {
  Checked(self)->m_HorizontalScrollbarVisibility = value;
  // The visibility decides the cached m_HSliderExpand, so marking the layout alone would leave the
  // old flag in use.
  OrvexEngine_UI_ScrollRect_SetDirtyCaching(self, nullptr);
}
int32_t OrvexEngine_UI_ScrollRect_get_verticalScrollbarVisibility(Scroll* self, const MethodInfo*) { return Checked(self)->m_VerticalScrollbarVisibility; }
void OrvexEngine_UI_ScrollRect_set_verticalScrollbarVisibility(Scroll* self, int32_t value, const MethodInfo*) {
  Checked(self)->m_VerticalScrollbarVisibility = value;
  OrvexEngine_UI_ScrollRect_SetDirtyCaching(self, nullptr);
}
float OrvexEngine_UI_ScrollRect_get_horizontalScrollbarSpacing(Scroll* self, const MethodInfo*) { return Checked(self)->m_HorizontalScrollbarSpacing; }
void OrvexEngine_UI_ScrollRect_set_horizontalScrollbarSpacing(Scroll* self, float value, const MethodInfo*) {
  Checked(self)->m_HorizontalScrollbarSpacing = value;
  // The spacing is read directly when the layout is set and nothing cached derives from it, so the
  // lighter SetDirty is enough.
  OrvexEngine_UI_ScrollRect_SetDirty(self, nullptr);
}
float OrvexEngine_UI_ScrollRect_get_verticalScrollbarSpacing(Scroll* self, const MethodInfo*) { return Checked(self)->m_VerticalScrollbarSpacing; }
void OrvexEngine_UI_ScrollRect_set_verticalScrollbarSpacing(Scroll* self, float value, const MethodInfo*) {
  Checked(self)->m_VerticalScrollbarSpacing = value;
  OrvexEngine_UI_ScrollRect_SetDirty(self, nullptr);
}
OrvexEngine_UI_ScrollRect_ScrollRectEvent_o* OrvexEngine_UI_ScrollRect_get_onValueChanged(Scroll* self, const MethodInfo*) { return Checked(self)->m_OnValueChanged; }
void OrvexEngine_UI_ScrollRect_set_onValueChanged(Scroll* self, OrvexEngine_UI_ScrollRect_ScrollRectEvent_o* value, const MethodInfo*) {
  Checked(self)->m_OnValueChanged = value;
}

// The view is the viewport when that is alive, else the scroll rect's own rectangle. The answer is
// kept in m_ViewRect and looked for again only once the kept one is no longer alive.
OrvexEngine_RectTransform_o* OrvexEngine_UI_ScrollRect_get_viewRect(Scroll* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_ViewRect)) self->m_ViewRect = self->m_Viewport;
  if (!Alive(self->m_ViewRect)) self->m_ViewRect = OrvexEngine_UI_ScrollRect_get_rectTransform(self, nullptr);
  return self->m_ViewRect;
}
Vector2 OrvexEngine_UI_ScrollRect_get_velocity(Scroll* self, const MethodInfo*) { return Checked(self)->m_Velocity; }
void OrvexEngine_UI_ScrollRect_set_velocity(Scroll* self, Vector2 value, const MethodInfo*) { Checked(self)->m_Velocity = value; }
// Looked up on the own game object at first use and kept from then on.
OrvexEngine_RectTransform_o* OrvexEngine_UI_ScrollRect_get_rectTransform(Scroll* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_get_rectTransform_ResolveUsages();
  if (Checked(self)->m_Rect == nullptr)
    self->m_Rect = reinterpret_cast<OrvexEngine_RectTransform_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_ScrollRect_get_rectTransform_use_rectClass));
  return self->m_Rect;
}

// Called for the stages of a canvas rebuild, of which two matter. Before layout the cached data
// are renewed, because SetLayoutHorizontal and UpdateScrollbarLayout rely on them. After layout
// the bounds are final, so the bars can be set from them. Other stages pass without effect.
void OrvexEngine_UI_ScrollRect_Rebuild(Scroll* self, int32_t executing, const MethodInfo*) {
  if (executing == kPrelayout) OrvexEngine_UI_ScrollRect_UpdateCachedData(self, nullptr);
  if (executing == kPostLayout) {
    UpdateBounds(self);
    OrvexEngine_UI_ScrollRect_UpdateScrollbars(self, Vector2{0.0f, 0.0f}, nullptr);
    // Comes after the bars are set, since their events may move the content. With the new state
    // remembered here, LateUpdate does not report a change made by layout alone as scrolling.
    OrvexEngine_UI_ScrollRect_UpdatePrevData(self, nullptr);
    // From here until the next OnDisable, EnsureLayoutHasRebuilt has nothing to force.
    self->m_HasRebuiltLayout = true;
  }
}
void OrvexEngine_UI_ScrollRect_LayoutComplete(Scroll*, const MethodInfo*) {}
void OrvexEngine_UI_ScrollRect_GraphicUpdateComplete(Scroll*, const MethodInfo*) {}
OrvexEngine_Transform_o* OrvexEngine_UI_ScrollRect_ICanvasElement_get_transform(Scroll* self, const MethodInfo*) { return TransformOf(self); }
bool OrvexEngine_UI_ScrollRect_ICanvasElement_IsDestroyed(Scroll* self, const MethodInfo*) { return !Alive(Checked(self)); }

// Collects what the layout methods need about the bars: their rectangles, whether each may give
// its room to the view, and their thickness. It runs before layout, so those methods work with one
// set of values throughout the pass.
void OrvexEngine_UI_ScrollRect_UpdateCachedData(Scroll* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_UpdateCachedData_ResolveUsages();
  TravikClass* rectClass = OrvexEngine_UI_ScrollRect_UpdateCachedData_use_rectClass;
  OrvexEngine_Transform_o* own = TransformOf(self);
  // Null stands for no live bar, so the tests below and the layout methods can go by the cached
  // rectangle.
  self->m_HorizontalScrollbarRect = Alive(self->m_HorizontalScrollbar) ? AsRect(TransformOf(self->m_HorizontalScrollbar), rectClass) : nullptr;
  self->m_VerticalScrollbarRect = Alive(self->m_VerticalScrollbar) ? AsRect(TransformOf(self->m_VerticalScrollbar), rectClass) : nullptr;
  auto childOfOwn = [&](OrvexEngine_RectTransform_o* rect) {
    return SameObject(OrvexEngine_Transform_get_parent(reinterpret_cast<OrvexEngine_Transform_o*>(rect), nullptr), own);
  };
  OrvexEngine_RectTransform_o* view = OrvexEngine_UI_ScrollRect_get_viewRect(self, nullptr);
  // Giving room away works by anchors and sizes relative to one common parent, so the view and
  // each bar present must be direct children of the scroll rect. When the view is the scroll rect
  // itself it is not its own child, both flags stay false, and its rectangle is never resized
  // here.
  const bool allChildren = childOfOwn(view) && (self->m_HorizontalScrollbarRect == nullptr || childOfOwn(self->m_HorizontalScrollbarRect)) &&
                           (self->m_VerticalScrollbarRect == nullptr || childOfOwn(self->m_VerticalScrollbarRect));
  self->m_HSliderExpand = allChildren && self->m_HorizontalScrollbarRect != nullptr && self->m_HorizontalScrollbarVisibility == kAutoHideAndExpand;
  self->m_VSliderExpand = allChildren && self->m_VerticalScrollbarRect != nullptr && self->m_VerticalScrollbarVisibility == kAutoHideAndExpand;
  // The thickness of the bar across its scrolling direction: height for the horizontal one, width
  // for the vertical one. It is the room the view loses when the bar shows.
  self->m_HSliderHeight =
      self->m_HorizontalScrollbarRect == nullptr ? 0.0f : OrvexEngine_RectTransform_get_rect(self->m_HorizontalScrollbarRect, nullptr).m_Height;
  self->m_VSliderWidth = self->m_VerticalScrollbarRect == nullptr ? 0.0f : OrvexEngine_RectTransform_get_rect(self->m_VerticalScrollbarRect, nullptr).m_Width;
}

// Connects the bars that are already assigned, then registers for a layout rebuild, through which
// Rebuild fills the cached data and sets m_HasRebuiltLayout.
void OrvexEngine_UI_ScrollRect_OnEnable(Scroll* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_OnEnable_ResolveUsages();
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  TravikClass* actionClass = OrvexEngine_UI_ScrollRect_OnEnable_use_actionClass;
  if (Alive(self->m_HorizontalScrollbar))
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(ValueEvent(self->m_HorizontalScrollbar),
                                                              Listener(actionClass, OrvexEngine_UI_ScrollRect_OnEnable_use_horizontalListener, self), nullptr);
  if (Alive(self->m_VerticalScrollbar))
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(ValueEvent(self->m_VerticalScrollbar),
                                                              Listener(actionClass, OrvexEngine_UI_ScrollRect_OnEnable_use_verticalListener, self), nullptr);
  OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForLayoutRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
}

// Undoes OnEnable: the pending rebuild is withdrawn and both bars are disconnected, so a disabled
// view is no longer moved by them. The listeners are matched by target and method, as Listener
// builds new delegates here.
void OrvexEngine_UI_ScrollRect_OnDisable(Scroll* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_OnDisable_ResolveUsages();
  OrvexEngine_UI_CanvasUpdateRegistry_UnRegisterCanvasElementForRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  TravikClass* actionClass = OrvexEngine_UI_ScrollRect_OnDisable_use_actionClass;
  if (Alive(self->m_HorizontalScrollbar))
    OrvexEngine_Events_OrvexEvent_1_RemoveListener_System_Single(ValueEvent(self->m_HorizontalScrollbar),
                                                                 Listener(actionClass, OrvexEngine_UI_ScrollRect_OnDisable_use_horizontalListener, self), nullptr);
  if (Alive(self->m_VerticalScrollbar))
    OrvexEngine_Events_OrvexEvent_1_RemoveListener_System_Single(ValueEvent(self->m_VerticalScrollbar),
                                                                 Listener(actionClass, OrvexEngine_UI_ScrollRect_OnDisable_use_verticalListener, self), nullptr);
  // The layout may change while the view is off. Clearing the flag makes the first use after
  // enabling force a new layout instead of trusting old bounds.
  self->m_HasRebuiltLayout = false;
  // Otherwise a view disabled in mid-glide would go on gliding when enabled again.
  self->m_Velocity = Vector2{0.0f, 0.0f};
  // Marked directly and not through SetDirty, which does nothing for a view that is not active.
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, OrvexEngine_UI_ScrollRect_get_rectTransform(self, nullptr), nullptr);
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
}

// A view without live content counts as inactive, even when its object is enabled.
bool OrvexEngine_UI_ScrollRect_IsActive(Scroll* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_UIBehaviour_IsActive(self, nullptr) && Alive(self->m_Content);
}

void OrvexEngine_UI_ScrollRect_EnsureLayoutHasRebuilt(Scroll* self, const MethodInfo*) {
  // Forces the canvases to update only when this view has had no layout since it was enabled.
  // During a rebuild it does nothing, as forcing an update there would start a layout from inside
  // the layout.
  if (!Checked(self)->m_HasRebuiltLayout && !OrvexEngine_UI_CanvasUpdateRegistry_IsRebuildingLayout(nullptr, nullptr))
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
}

// Ends the glide only. Elastic content lying past the edge is still sprung back, because
// LateUpdate finds its offset and sets a new speed.
void OrvexEngine_UI_ScrollRect_StopMovement(Scroll* self, const MethodInfo*) { Checked(self)->m_Velocity = Vector2{0.0f, 0.0f}; }

// The wheel's down is the UI's up; a view that scrolls on one axis only takes the larger delta on it.
void OrvexEngine_UI_ScrollRect_OnScroll(Scroll* self, PointerData* data, const MethodInfo*) {
  if (!Active(self)) return;
  // CalculateOffset reads the stored bounds and does not renew them, so both the layout and the
  // bounds must be current before the move is worked out.
  OrvexEngine_UI_ScrollRect_EnsureLayoutHasRebuilt(self, nullptr);
  UpdateBounds(self);
  Vector2 delta = OrvexEngine_EventSystems_PointerEventData_get_scrollDelta(Checked(data), nullptr);
  delta.y *= -1.0f;
  if (self->m_Vertical && !self->m_Horizontal) {
    // A sideways wheel can thus scroll a vertical list: a raw delta of (3, 1) becomes (3, -1)
    // above, and then (0, 3) here.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0.0f;
  }
  if (self->m_Horizontal && !self->m_Vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0.0f;
  }
  const Vector2 current = ContentPosition(self);
  Vector2 position{current.x + delta.x * self->m_ScrollSensitivity, current.y + delta.y * self->m_ScrollSensitivity};
  // Only a clamped view is corrected at once. An elastic one may overshoot, and LateUpdate springs
  // it back.
  if (self->m_MovementType == kClamped) {
    // The stored bounds describe the content where it is now, so the planned move goes in as the
    // difference from there. If that move would leave a gap of 10 at the left edge, offset.x is
    // -10 and the content stops at the edge.
    const Vector2 offset = OrvexEngine_UI_ScrollRect_CalculateOffset(self, Vector2{position.x - current.x, position.y - current.y}, nullptr);
    position = Vector2{position.x + offset.x, position.y + offset.y};
  }
  SetContent(self, position);
  UpdateBounds(self);
}

void OrvexEngine_UI_ScrollRect_OnInitializePotentialDrag(Scroll* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData)) return;
  // A press stops a gliding view, even when no drag follows it.
  Checked(self)->m_Velocity = Vector2{0.0f, 0.0f};
}

void OrvexEngine_UI_ScrollRect_OnBeginDrag(Scroll* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData) || !Active(self)) return;
  // Brings the stored bounds up to date before the start of the drag is recorded.
  UpdateBounds(self);
  // Set to zero first because the result of the conversion below is not tested: if it fails
  // without writing, the start point is at least not one left from an earlier drag.
  self->m_PointerStartLocalCursor = Vector2{0.0f, 0.0f};
  ScreenToLocal(OrvexEngine_UI_ScrollRect_get_viewRect(self, nullptr), OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr),
                PressCamera(eventData), &self->m_PointerStartLocalCursor);
  // The content's place and the pointer's place are taken together. OnDrag measures from this pair
  // for as long as the drag lasts.
  self->m_ContentStartPosition = ContentPosition(self);
  self->m_Dragging = true;
}

void OrvexEngine_UI_ScrollRect_OnEndDrag(Scroll* self, PointerData* eventData, const MethodInfo*) {
  // No test for an active view here, so a drag is ended even when the view became inactive
  // meanwhile. The speed is kept: it is what LateUpdate glides on with.
  if (!IsLeft(eventData)) return;
  Checked(self)->m_Dragging = false;
}

// Past the view's edge an elastic view gives less and less: the pull is eased by the rubber band.
void OrvexEngine_UI_ScrollRect_OnDrag(Scroll* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData) || !Active(self)) return;
  Vector2 local{};
  // When the pointer cannot be placed in the view's plane, the content stays where it is for this
  // event.
  if (!ScreenToLocal(OrvexEngine_UI_ScrollRect_get_viewRect(self, nullptr), OrvexEngine_EventSystems_PointerEventData_get_position(eventData, nullptr),
                     PressCamera(eventData), &local))
    return;
  UpdateBounds(self);
  const Vector2 current = ContentPosition(self);
  // Start plus the pointer's whole travel: content at 100 with the pointer gone from 20 to 50
  // gives 130. Measuring from the start and not from the last event keeps the easing below from
  // adding up, and the content meets the pointer again when it returns.
  Vector2 position{self->m_ContentStartPosition.x + (local.x - self->m_PointerStartLocalCursor.x),
                   self->m_ContentStartPosition.y + (local.y - self->m_PointerStartLocalCursor.y)};
  const Vector2 offset = OrvexEngine_UI_ScrollRect_CalculateOffset(self, Vector2{position.x - current.x, position.y - current.y}, nullptr);
  // Puts the content exactly at the edge. A clamped view stays there; in an unrestricted one the
  // offset is zero and the position is unchanged.
  position = Vector2{position.x + offset.x, position.y + offset.y};
  // Lets an elastic view go past the edge again by the eased amount. The offset points back
  // inside, so subtracting a value of the same sign moves the content outwards.
  if (self->m_MovementType == kElastic) {
    const Vector3 view = Size(self->m_ViewBounds);
    if (offset.x != 0.0f) position.x -= OrvexEngine_UI_ScrollRect_RubberDelta(nullptr, offset.x, view.x, nullptr);
    if (offset.y != 0.0f) position.y -= OrvexEngine_UI_ScrollRect_RubberDelta(nullptr, offset.y, view.y, nullptr);
  }
  SetContent(self, position);
}

// The one place where a switched-off axis is held still for drags, wheel and glide: its wanted
// coordinate is replaced by the current one, whatever the caller worked out.
void OrvexEngine_UI_ScrollRect_SetContentAnchoredPosition(Scroll* self, Vector2 position, const MethodInfo*) {
  const Vector2 current = ContentPosition(self);
  if (!self->m_Horizontal) position.x = current.x;
  if (!self->m_Vertical) position.y = current.y;
  // Ends here when nothing would move, so the transform is not written and the bounds are not
  // measured for nothing.
  if (!Differ(position, current)) return;
  OrvexEngine_RectTransform_set_anchoredPosition(self->m_Content, position, nullptr);
  // The content has moved, so the stored bounds no longer fit it; callers go on to use them.
  UpdateBounds(self);
}

// Once a frame on unscaled time: the spring back of an elastic view, the glide after a release, and,
// while dragging, the measured speed. A frame of no time measures nothing: the speed it would divide by
// zero into stays as it was, so the content never takes a position that is not a number.
void OrvexEngine_UI_ScrollRect_LateUpdate(Scroll* self, const MethodInfo*) {
  if (!Alive(Checked(self)->m_Content)) return;
  OrvexEngine_UI_ScrollRect_EnsureLayoutHasRebuilt(self, nullptr);
  // Hiding or showing a bar comes first, so that the bounds measured next are those the rest of
  // the frame works with.
  OrvexEngine_UI_ScrollRect_UpdateScrollbarVisibility(self, nullptr);
  UpdateBounds(self);
  const float dt = OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
  // With no move planned, this is how far the content already lies outside: zero on both axes when
  // it is in place.
  Vector2 offset = OrvexEngine_UI_ScrollRect_CalculateOffset(self, Vector2{0.0f, 0.0f}, nullptr);
  // While the user drags, the pointer alone places the content. Otherwise there is work only if
  // the content is out of place or still has speed.
  if (!self->m_Dragging && (NotZero(offset) || NotZero(self->m_Velocity))) {
    Vector2 current = ContentPosition(self);
    Vector2 position = current;
    for (int32_t axis = 0; axis < 2; ++axis) {
      // The spring wins over the glide, axis by axis: a view may be springing back in x while it
      // glides on in y.
      if (self->m_MovementType == kElastic && At(offset, axis) != 0.0f) {
        float speed = At(self->m_Velocity, axis);
        // Heads for the place where the offset would be zero. The speed goes in and comes back
        // changed, so a fast glide runs smoothly into the spring, and the next frame carries on
        // from it.
        At(position, axis) = OrvexEngine_Mathf_SmoothDamp(nullptr, At(current, axis), At(current, axis) + At(offset, axis),
                                                          &speed, self->m_Elasticity, std::numeric_limits<float>::infinity(), dt, nullptr);
        At(self->m_Velocity, axis) = speed;
      } else if (self->m_Inertia) {
        // Raising the rate to the frame time makes the slowing independent of the frame rate. With
        // 0.135 and a frame of 1/60 second the factor is about 0.967, so 1000 becomes about 967.
        At(self->m_Velocity, axis) *= OrvexEngine_Mathf_Pow(nullptr, self->m_DecelerationRate, dt, nullptr);
        // Repeated multiplying would never reach zero, so anything slower than one unit a second
        // is stopped.
        if (std::fabs(At(self->m_Velocity, axis)) < 1.0f) At(self->m_Velocity, axis) = 0.0f;
        At(position, axis) += At(self->m_Velocity, axis) * dt;
      } else {
        // Without inertia there is no glide: the speed is dropped and the position on this axis
        // stays.
        At(self->m_Velocity, axis) = 0.0f;
      }
    }
    // Tested again because the loop may have brought the speed to zero, in which case the content
    // is not moved.
    if (NotZero(self->m_Velocity)) {
      if (self->m_MovementType == kClamped) {
        // The glide may have carried the content over the edge in this frame; the correction puts
        // it back at the edge before it is applied.
        offset = OrvexEngine_UI_ScrollRect_CalculateOffset(self, Vector2{position.x - current.x, position.y - current.y}, nullptr);
        position = Vector2{position.x + offset.x, position.y + offset.y};
      }
      SetContent(self, position);
    }
  }
  if (self->m_Dragging && self->m_Inertia && dt > 0.0f) {
    const Vector2 current = ContentPosition(self);
    // Units per second since the place remembered by UpdatePrevData, so this must run before that
    // method is called below.
    const Vector2 measured{(current.x - self->m_PrevPosition.x) / dt, (current.y - self->m_PrevPosition.y) / dt};
    // Blends the measured speed in by ten times the frame time, so that one uneven frame before
    // the release does not decide the glide. At 1/60 second a sixth is taken: from 0 towards 600
    // gives 100. Frames of 0.1 second or longer take the measured speed whole.
    const float t = OrvexEngine_Mathf_Clamp01(nullptr, dt * 10.0f, nullptr);
    self->m_Velocity = Vector2{self->m_Velocity.x + (measured.x - self->m_Velocity.x) * t, self->m_Velocity.y + (measured.y - self->m_Velocity.y) * t};
  }
  // Compares with the state last remembered, so a change from any source is noticed: drag, glide,
  // layout or code that moved the content itself. When nothing changed, the bars are not touched
  // and no event is raised.
  if (OrvexEngine_Bounds_op_Inequality(nullptr, self->m_ViewBounds, self->m_PrevViewBounds, nullptr) ||
      OrvexEngine_Bounds_op_Inequality(nullptr, self->m_ContentBounds, self->m_PrevContentBounds, nullptr) ||
      Differ(ContentPosition(self), self->m_PrevPosition)) {
    // The bars are set before the event is raised, so a listener finds them in step with the
    // position it is given.
    OrvexEngine_UI_ScrollRect_UpdateScrollbars(self, offset, nullptr);
    OrvexEngine_Events_OrvexEvent_1_Invoke_OrvexEngine_Vector2(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_OrvexEngine_Vector2_o*>(Checked(self->m_OnValueChanged)),
                                                               OrvexEngine_UI_ScrollRect_get_normalizedPosition(self, nullptr), nullptr);
    // Last, after bars and listeners have run, so that moves they made belong to the remembered
    // state and do not by themselves raise the event again in the next frame.
    OrvexEngine_UI_ScrollRect_UpdatePrevData(self, nullptr);
  }
}

void OrvexEngine_UI_ScrollRect_UpdatePrevData(Scroll* self, const MethodInfo*) {
  // Rebuild comes here without testing the content first, so a view without one must get a
  // position too: zero.
  Checked(self)->m_PrevPosition = Alive(self->m_Content) ? ContentPosition(self) : Vector2{0.0f, 0.0f};
  self->m_PrevViewBounds = self->m_ViewBounds;
  self->m_PrevContentBounds = self->m_ContentBounds;
}

// The bars' sizes show how much of the content the view shows, less what is pulled past its edge; their
// events come back to this view, whose threshold ends the exchange.
void OrvexEngine_UI_ScrollRect_UpdateScrollbars(Scroll* self, Vector2 offset, const MethodInfo*) {
  const Vector3 view = Size(Checked(self)->m_ViewBounds);
  const Vector3 content = Size(self->m_ContentBounds);
  if (Alive(self->m_HorizontalScrollbar)) {
    // A view of 200 over a content of 800 gives 0.25; pulled 40 past its edge it gives 160 / 800 =
    // 0.2, so the handle shrinks under the pull. An empty content gives a full bar and avoids
    // dividing by zero.
    const float size = content.x > 0.0f ? OrvexEngine_Mathf_Clamp01(nullptr, (view.x - std::fabs(offset.x)) / content.x, nullptr) : 1.0f;
    OrvexEngine_UI_Scrollbar_set_size(self->m_HorizontalScrollbar, size, nullptr);
    OrvexEngine_UI_Scrollbar_set_value(self->m_HorizontalScrollbar, OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(self, nullptr), nullptr);
  }
  if (Alive(self->m_VerticalScrollbar)) {
    // The same measure by heights for the vertical bar.
    const float size = content.y > 0.0f ? OrvexEngine_Mathf_Clamp01(nullptr, (view.y - std::fabs(offset.y)) / content.y, nullptr) : 1.0f;
    OrvexEngine_UI_Scrollbar_set_size(self->m_VerticalScrollbar, size, nullptr);
    OrvexEngine_UI_Scrollbar_set_value(self->m_VerticalScrollbar, OrvexEngine_UI_ScrollRect_get_verticalNormalizedPosition(self, nullptr), nullptr);
  }
}

Vector2 OrvexEngine_UI_ScrollRect_get_normalizedPosition(Scroll* self, const MethodInfo*) {
  return Vector2{OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(self, nullptr), OrvexEngine_UI_ScrollRect_get_verticalNormalizedPosition(self, nullptr)};
}
// The axes are set one after the other. The second call measures the bounds anew and so starts
// from where the first left the content.
void OrvexEngine_UI_ScrollRect_set_normalizedPosition(Scroll* self, Vector2 value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_SetNormalizedPosition(self, value.x, 0, nullptr);
  OrvexEngine_UI_ScrollRect_SetNormalizedPosition(self, value.y, 1, nullptr);
}

namespace {
// A content no larger than the view sits at 0 or 1, by which side of the view its edge lies.
float NormalizedOn(Scroll* self, int32_t axis) {
  // Measured at each reading, so the value is right even straight after the content was moved from
  // outside. Reading the position therefore renews the stored bounds as well.
  UpdateBounds(self);
  const float contentSize = Get(Size(self->m_ContentBounds), axis);
  const float viewSize = Get(Size(self->m_ViewBounds), axis);
  const float viewMin = Get(Min(self->m_ViewBounds), axis);
  const float contentMin = Get(Min(self->m_ContentBounds), axis);
  if (contentSize <= viewSize) return viewMin > contentMin ? 1.0f : 0.0f;
  // The part hidden before the view's lower edge over all that is hidden: content from -150 with
  // size 800 in a view from 0 with size 200 gives 150 / 600 = 0.25. So 0 is the left or bottom end
  // and 1 the right or top. The test above keeps the divisor over zero.
  return (viewMin - contentMin) / (contentSize - viewSize);
}
}  // namespace

float OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(Scroll* self, const MethodInfo*) { return NormalizedOn(Checked(self), 0); }
void OrvexEngine_UI_ScrollRect_set_horizontalNormalizedPosition(Scroll* self, float value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_SetNormalizedPosition(self, value, 0, nullptr);
}
float OrvexEngine_UI_ScrollRect_get_verticalNormalizedPosition(Scroll* self, const MethodInfo*) { return NormalizedOn(Checked(self), 1); }
void OrvexEngine_UI_ScrollRect_set_verticalNormalizedPosition(Scroll* self, float value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_SetNormalizedPosition(self, value, 1, nullptr);
}
void OrvexEngine_UI_ScrollRect_SetHorizontalNormalizedPosition(Scroll* self, float value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_SetNormalizedPosition(self, value, 0, nullptr);
}
void OrvexEngine_UI_ScrollRect_SetVerticalNormalizedPosition(Scroll* self, float value, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_SetNormalizedPosition(self, value, 1, nullptr);
}

// Moves of 0.01 units or less are left undone, which ends the exchange with the scrollbars.
void OrvexEngine_UI_ScrollRect_SetNormalizedPosition(Scroll* self, float value, int32_t axis, const MethodInfo*) {
  // Works out where the content's lower edge should lie for the value, then shifts the content by
  // the difference. The value is not limited to 0 to 1 here; one beyond them places the content
  // past the edge.
  OrvexEngine_UI_ScrollRect_EnsureLayoutHasRebuilt(self, nullptr);
  UpdateBounds(self);
  // Not negative beyond rounding, because UpdateBounds has widened a smaller content to the view's
  // size. For such a content it is about zero, and every value asks for the same place.
  const float hidden = Get(Size(self->m_ContentBounds), axis) - Get(Size(self->m_ViewBounds), axis);
  // The reverse of NormalizedOn: with the view's edge at 0, 600 hidden and a value of 0.25, the
  // content's edge has to lie at -150.
  const float wantedMin = Get(Min(self->m_ViewBounds), axis) - value * hidden;
  OrvexEngine_Transform_o* content = reinterpret_cast<OrvexEngine_Transform_o*>(Checked(self->m_Content));
  Vector3 local = OrvexEngine_Transform_get_localPosition(content, nullptr);
  // Adds the missing distance to the present local position, so the pivot and the anchors need not
  // be known.
  const float next = Get(local, axis) + wantedMin - Get(Min(self->m_ContentBounds), axis);
  if (std::fabs(Get(local, axis) - next) > 0.01f) {
    At(local, axis) = next;
    OrvexEngine_Transform_set_localPosition(content, local, nullptr);
    // Stops a glide on this axis, which would otherwise carry the content away from the place just
    // set. The other axis keeps its speed.
    At(self->m_Velocity, axis) = 0.0f;
    UpdateBounds(self);
  }
}

float OrvexEngine_UI_ScrollRect_RubberDelta(TravikObject*, float overStretching, float viewSize, const MethodInfo*) {
  const float sign = overStretching >= 0.0f ? 1.0f : -1.0f;
  return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

void OrvexEngine_UI_ScrollRect_OnRectTransformDimensionsChange(Scroll* self, const MethodInfo*) { OrvexEngine_UI_ScrollRect_SetDirty(self, nullptr); }

bool OrvexEngine_UI_ScrollRect_get_hScrollingNeeded(Scroll* self, const MethodInfo*) {
  // Outside play mode both bars count as needed, so auto-hiding does not remove them there.
  if (!OrvexEngine_Application_get_isPlaying(nullptr, nullptr)) return true;
  // The margin keeps rounding from switching the bar on and off: 200.005 in a view of 200 still
  // counts as fitting.
  return Size(Checked(self)->m_ContentBounds).x > Size(self->m_ViewBounds).x + 0.01f;
}
bool OrvexEngine_UI_ScrollRect_get_vScrollingNeeded(Scroll* self, const MethodInfo*) {
  if (!OrvexEngine_Application_get_isPlaying(nullptr, nullptr)) return true;
  return Size(Checked(self)->m_ContentBounds).y > Size(self->m_ViewBounds).y + 0.01f;
}

// Nothing to work out beforehand: the sizes below are constants.
void OrvexEngine_UI_ScrollRect_CalculateLayoutInputHorizontal(Scroll*, const MethodInfo*) {}
void OrvexEngine_UI_ScrollRect_CalculateLayoutInputVertical(Scroll*, const MethodInfo*) {}
// The same constant answers for each size, so a large content never makes the scroll rect itself
// ask for more room.
float OrvexEngine_UI_ScrollRect_get_minWidth(Scroll*, const MethodInfo*) { return kNoOpinion; }
float OrvexEngine_UI_ScrollRect_get_preferredWidth(Scroll*, const MethodInfo*) { return kNoOpinion; }
float OrvexEngine_UI_ScrollRect_get_flexibleWidth(Scroll*, const MethodInfo*) { return kNoOpinion; }
float OrvexEngine_UI_ScrollRect_get_minHeight(Scroll*, const MethodInfo*) { return kNoOpinion; }
float OrvexEngine_UI_ScrollRect_get_preferredHeight(Scroll*, const MethodInfo*) { return kNoOpinion; }
float OrvexEngine_UI_ScrollRect_get_flexibleHeight(Scroll*, const MethodInfo*) { return kNoOpinion; }
int32_t OrvexEngine_UI_ScrollRect_get_layoutPriority(Scroll*, const MethodInfo*) { return -1; }

namespace {
// Measures view and content as they are, without the widening that UpdateBounds adds. The layout
// methods use it between their steps, since each step changes the view and the next one asks
// whether a bar is needed.
void RecomputeBounds(Scroll* self) {
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(OrvexEngine_UI_ScrollRect_get_viewRect(self, nullptr), nullptr);
  // The rectangle gives its lower corner and its size, while the box wants a centre: a corner at
  // -100 with width 200 is centred on 0. Depth is zero.
  self->m_ViewBounds = BoxOf(Vector3{r.m_XMin + r.m_Width * 0.5f, r.m_YMin + r.m_Height * 0.5f, 0.0f}, Vector3{r.m_Width, r.m_Height, 0.0f});
  self->m_ContentBounds = OrvexEngine_UI_ScrollRect_GetBounds(self, nullptr);
}
// Runs the content's own layout at once, because its size may depend on the view's, as with text
// that grows taller when it wraps in a narrower view. Without it the next measurement would use
// the old size.
void RebuildContent(Scroll* self) {
  if (Alive(self->m_Content)) OrvexEngine_UI_LayoutRebuilder_ForceRebuildLayoutImmediate(nullptr, self->m_Content, nullptr);
}
}  // namespace

// The view first fills the scroll rect; then the vertical bar takes its width when needed, the
// horizontal bar its height, and the vertical bar again when the horizontal one made it needed.
void OrvexEngine_UI_ScrollRect_SetLayoutHorizontal(Scroll* self, const MethodInfo*) {
  OrvexEngine_RectTransform_o* view = OrvexEngine_UI_ScrollRect_get_viewRect(Checked(self), nullptr);
  // The view's rectangle is taken over only when a bar may give its room away; otherwise it keeps
  // the anchors and size it was given.
  if (self->m_HSliderExpand || self->m_VSliderExpand) {
    // Anchors at the parent's corners with no size difference and no shift make the view exactly
    // as large as the scroll rect, whatever an earlier pass had taken from it.
    OrvexEngine_RectTransform_set_anchorMin(view, Vector2{0.0f, 0.0f}, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(view, Vector2{1.0f, 1.0f}, nullptr);
    OrvexEngine_RectTransform_set_sizeDelta(view, Vector2{0.0f, 0.0f}, nullptr);
    OrvexEngine_RectTransform_set_anchoredPosition(view, Vector2{0.0f, 0.0f}, nullptr);
    RebuildContent(self);
    RecomputeBounds(self);
  }
  if (self->m_VSliderExpand && OrvexEngine_UI_ScrollRect_get_vScrollingNeeded(self, nullptr)) {
    const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(view, nullptr);
    // With anchors stretched over the parent a negative sizeDelta is what the view lacks: a bar 20
    // wide with spacing 2 gives -22.
    OrvexEngine_RectTransform_set_sizeDelta(view, Vector2{-(self->m_VSliderWidth + self->m_VerticalScrollbarSpacing), size.y}, nullptr);
    RebuildContent(self);
    RecomputeBounds(self);
  }
  // Asked only now, because the width just taken may be what makes the content too wide.
  if (self->m_HSliderExpand && OrvexEngine_UI_ScrollRect_get_hScrollingNeeded(self, nullptr)) {
    const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(view, nullptr);
    OrvexEngine_RectTransform_set_sizeDelta(view, Vector2{size.x, -(self->m_HSliderHeight + self->m_HorizontalScrollbarSpacing)}, nullptr);
    // The view is lower now, so the vertical test below needs new bounds.
    RecomputeBounds(self);
  }
  if (self->m_VSliderExpand && OrvexEngine_UI_ScrollRect_get_vScrollingNeeded(self, nullptr)) {
    const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(view, nullptr);
    // A width difference of zero means the vertical bar has not taken its room yet, a negative
    // height difference that the horizontal one has. Example: a content 195 high fits a view of
    // 200, but not the 180 left above a horizontal bar of 20. The test also keeps a width already
    // taken from being set again.
    if (size.x == 0.0f && size.y < 0.0f)
      OrvexEngine_RectTransform_set_sizeDelta(view, Vector2{-(self->m_VSliderWidth + self->m_VerticalScrollbarSpacing), size.y}, nullptr);
  }
}

// Follows SetLayoutHorizontal and fits the bars to the sizes found there. The bounds are taken
// again at the end because the last step of that method may resize the view without measuring it.
void OrvexEngine_UI_ScrollRect_SetLayoutVertical(Scroll* self, const MethodInfo*) {
  OrvexEngine_UI_ScrollRect_UpdateScrollbarLayout(self, nullptr);
  RecomputeBounds(self);
}

void OrvexEngine_UI_ScrollRect_UpdateScrollbarVisibility(Scroll* self, const MethodInfo*) {
  // A permanent bar is left as it is, shown or hidden.
  if (Alive(Checked(self)->m_VerticalScrollbar) && self->m_VerticalScrollbarVisibility != kPermanent) {
    OrvexEngine_GameObject_o* bar = GameObjectOf(self->m_VerticalScrollbar);
    const bool needed = OrvexEngine_UI_ScrollRect_get_vScrollingNeeded(self, nullptr);
    // Switched only on a change. This runs every frame, and switching the object each time would
    // repeat work for nothing.
    if (OrvexEngine_GameObject_get_activeSelf(bar, nullptr) != needed) OrvexEngine_GameObject_SetActive(bar, needed, nullptr);
  }
  if (Alive(self->m_HorizontalScrollbar) && self->m_HorizontalScrollbarVisibility != kPermanent) {
    OrvexEngine_GameObject_o* bar = GameObjectOf(self->m_HorizontalScrollbar);
    const bool needed = OrvexEngine_UI_ScrollRect_get_hScrollingNeeded(self, nullptr);
    if (OrvexEngine_GameObject_get_activeSelf(bar, nullptr) != needed) OrvexEngine_GameObject_SetActive(bar, needed, nullptr);
  }
}

// Keeps the bars from overlapping in the corner: each is stretched along the scroll rect and
// shortened by the other one's room when that one is needed. The horizontal bar thus goes by the
// vertical one's expand flag, and the other way round.
void OrvexEngine_UI_ScrollRect_UpdateScrollbarLayout(Scroll* self, const MethodInfo*) {
  if (Checked(self)->m_VSliderExpand && Alive(self->m_HorizontalScrollbar) && self->m_HorizontalScrollbarRect != nullptr) {
    OrvexEngine_RectTransform_o* rect = self->m_HorizontalScrollbarRect;
    // All four values are read first and only their x parts changed, so the bar's height and its
    // place across the view stay as they were set up.
    Vector2 min = OrvexEngine_RectTransform_get_anchorMin(rect, nullptr), max = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
    Vector2 position = OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr), size = OrvexEngine_RectTransform_get_sizeDelta(rect, nullptr);
    min.x = 0.0f;
    max.x = 1.0f;
    position.x = 0.0f;
    // Shortened by the same amount by which the view is narrowed, so that bar and view stay
    // equally long. With the vertical bar hidden, the full width is used.
    size.x = OrvexEngine_UI_ScrollRect_get_vScrollingNeeded(self, nullptr) ? -(self->m_VSliderWidth + self->m_VerticalScrollbarSpacing) : 0.0f;
    OrvexEngine_RectTransform_set_anchorMin(rect, min, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(rect, max, nullptr);
    OrvexEngine_RectTransform_set_anchoredPosition(rect, position, nullptr);
    OrvexEngine_RectTransform_set_sizeDelta(rect, size, nullptr);
  }
  // The same for the vertical bar, with y in place of x and the horizontal bar's height as the
  // room to leave.
  if (self->m_HSliderExpand && Alive(self->m_VerticalScrollbar) && self->m_VerticalScrollbarRect != nullptr) {
    OrvexEngine_RectTransform_o* rect = self->m_VerticalScrollbarRect;
    Vector2 min = OrvexEngine_RectTransform_get_anchorMin(rect, nullptr), max = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
    Vector2 position = OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr), size = OrvexEngine_RectTransform_get_sizeDelta(rect, nullptr);
    min.y = 0.0f;
    max.y = 1.0f;
    position.y = 0.0f;
    size.y = OrvexEngine_UI_ScrollRect_get_hScrollingNeeded(self, nullptr) ? -(self->m_HSliderHeight + self->m_HorizontalScrollbarSpacing) : 0.0f;
    OrvexEngine_RectTransform_set_anchorMin(rect, min, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(rect, max, nullptr);
    OrvexEngine_RectTransform_set_anchoredPosition(rect, position, nullptr);
    OrvexEngine_RectTransform_set_sizeDelta(rect, size, nullptr);
  }
}

// A content smaller than the view acts as if it filled it, anchored at its pivot.
void OrvexEngine_UI_ScrollRect_UpdateBounds(Scroll* self, const MethodInfo*) {
  // Starts from the measured bounds each time, so the widening below never builds on that of an
  // earlier call.
  RecomputeBounds(Checked(self));
  if (!Alive(self->m_Content)) return;
  const Vector2 pivot = OrvexEngine_RectTransform_get_pivot(self->m_Content, nullptr);
  const Vector3 view = Size(self->m_ViewBounds);
  for (int32_t axis = 0; axis < 2; ++axis) {
    // Each axis is treated by itself: a long list narrower than the view is widened in x and left
    // alone in y.
    const float excess = Get(view, axis) - Get(Size(self->m_ContentBounds), axis);
    if (excess > 0.0f) {
      // Moves the centre so that the pivot's side stays in place. Content of 100 in a view of 200
      // with its pivot at the top (1): the centre goes down by 100 * 0.5 = 50 while the extent
      // grows from 50 to 100, and the top edge does not move. A pivot of 0.5 leaves the centre
      // alone.
      At(self->m_ContentBounds.m_Center, axis) -= excess * ((axis == 0 ? pivot.x : pivot.y) - 0.5f);
      // From here on the content is at least as large as the view, on which CalculateOffset and
      // SetNormalizedPosition rely.
      At(self->m_ContentBounds.m_Extents, axis) = Get(view, axis) * 0.5f;
    }
  }
}

Box OrvexEngine_UI_ScrollRect_GetBounds(Scroll* self, const MethodInfo*) {
  // Without content the box is empty at the origin, which counts as needing no scrollbar while
  // playing.
  if (!Alive(Checked(self)->m_Content)) return Box{};
  OrvexEngine_RectTransform_GetWorldCorners(self->m_Content, self->m_Corners, nullptr);
  // From world space into the view's own, so that content and view can be compared whatever the
  // scale or rotation of the canvas.
  OrvexEngine_Matrix4x4_t toLocal =
      OrvexEngine_Transform_get_worldToLocalMatrix(reinterpret_cast<OrvexEngine_Transform_o*>(OrvexEngine_UI_ScrollRect_get_viewRect(self, nullptr)), nullptr);
  const float big = std::numeric_limits<float>::max();
  // Starts inside out, so the first corner replaces both ends. All four corners are needed, since
  // content turned against the view may have its extremes at any of them.
  Vector3 min{big, big, big}, max{-big, -big, -big};
  const Vector3* corners = Vectors(self->m_Corners);
  for (int i = 0; i < 4; ++i) {
    const Vector3 p = OrvexEngine_Matrix4x4_MultiplyPoint3x4(&toLocal, corners[i], nullptr);
    min = Vector3{std::fmin(p.x, min.x), std::fmin(p.y, min.y), std::fmin(p.z, min.z)};
    max = Vector3{std::fmax(p.x, max.x), std::fmax(p.y, max.y), std::fmax(p.z, max.z)};
  }
  // Begins as a single point at the lower corner and is then grown to take in the upper one, which
  // gives the box its centre and extents.
  Box box{min, Vector3{0.0f, 0.0f, 0.0f}};
  OrvexEngine_Bounds_Encapsulate(&box, max, nullptr);
  return box;
}

// The correction that would bring the content, moved by delta, back inside the view.
Vector2 OrvexEngine_UI_ScrollRect_CalculateOffset(Scroll* self, Vector2 delta, const MethodInfo*) {
  Vector2 offset{0.0f, 0.0f};
  // An unrestricted view is never corrected, so its callers can add the result without asking for
  // the type.
  if (Checked(self)->m_MovementType == kUnrestricted) return offset;
  // Taken from the stored bounds, so callers run UpdateBounds first. The copies are moved by
  // delta; the bounds themselves stay untouched.
  Vector3 min = Min(self->m_ContentBounds), max = Max(self->m_ContentBounds);
  const Vector3 viewMin = Min(self->m_ViewBounds), viewMax = Max(self->m_ViewBounds);
  // An axis that is switched off gives no correction. View from 0 to 200, content from 0 to 800: a
  // move of 30 opens a gap on the left and gives -30; a move of -650 leaves the right edge at 150
  // and gives 50.
  if (self->m_Horizontal) {
    min.x += delta.x;
    max.x += delta.x;
    if (min.x > viewMin.x)
      offset.x = viewMin.x - min.x;
    else if (max.x < viewMax.x)
      offset.x = viewMax.x - max.x;
  }
  if (self->m_Vertical) {
    min.y += delta.y;
    max.y += delta.y;
    // Looks at the top edge first, where x begins with the left. As the content is at least as
    // large as the view, a gap opens on one side only, and the order matters just for rounding.
    if (max.y < viewMax.y)
      offset.y = viewMax.y - max.y;
    else if (min.y > viewMin.y)
      offset.y = viewMin.y - min.y;
  }
  return offset;
}

// Asks for a new layout and leaves the cached bar data alone. An inactive view asks for nothing;
// OnEnable registers it for a rebuild later.
void OrvexEngine_UI_ScrollRect_SetDirty(Scroll* self, const MethodInfo*) {
  if (!Active(self)) return;
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, OrvexEngine_UI_ScrollRect_get_rectTransform(self, nullptr), nullptr);
}
void OrvexEngine_UI_ScrollRect_SetDirtyCaching(Scroll* self, const MethodInfo*) {
  if (!Active(self)) return;
  // Registering this view itself brings Rebuild, and with it UpdateCachedData before layout.
  // Marking the layout alone, as SetDirty does, does not ask for that.
  OrvexEngine_UI_CanvasUpdateRegistry_TryRegisterCanvasElementForLayoutRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, OrvexEngine_UI_ScrollRect_get_rectTransform(self, nullptr), nullptr);
}
