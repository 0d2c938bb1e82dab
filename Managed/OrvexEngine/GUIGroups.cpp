// Groups, scroll views and windows: the controls that hold other controls. A group moves and clips what
// it holds; a scroll view shows part of a larger content behind its bars and the wheel; a window's contents
// run in a pass of their own, which the GUI module's window manager starts.
#include <algorithm>
#include <cstdint>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

constexpr int32_t kRepaintEvent = 7;
constexpr int32_t kLayoutEvent = 8;
constexpr int32_t kUsedEvent = 12;
constexpr int32_t kScrollWheelEvent = 6;
constexpr int32_t kFocusPassive = 2;
// How far one step of the wheel moves a scroll view.
constexpr float kWheelStep = 20.0f;

using Rect = OrvexEngine_Rect_t;
using Vector2 = OrvexEngine_Vector2_t;
using Style = OrvexEngine_GUIStyle_o;

// The hashes for control IDs and the stack of open scroll views live in these statics, so the
// class's static constructor has to run before they are read.
OrvexEngine_GUI_StaticFields* GroupStatics(TravikClass* guiClass) {
  travik::vm::Runtime::RunStaticConstructor(guiClass);
  return static_cast<OrvexEngine_GUI_StaticFields*>(guiClass->staticFields);
}

// Turns a missing current event into a managed null reference exception, so the callers can use
// the result without a check of their own.
OrvexEngine_Event_o* GroupCurrentEvent() {
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  if (current == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return current;
}

// The mouse position and the rectangle must be in the same coordinates, so callers make this test
// while the clip that the rectangle was given in is on top.
bool GroupMouseInside(Rect rect, OrvexEngine_Event_o* current) {
  return OrvexEngine_Rect_Contains(&rect, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
}

// This style is compared by identity below: a different style object that happens to draw nothing
// still counts as a real style.
Style* GroupNoneStyle() { return OrvexEngine_GUIStyle_get_none(nullptr, nullptr); }

// Passes the pointer through so the check can sit inside an expression. Null raises a managed
// exception there.
template <class T>
T* GroupChecked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

float BarFixedHeight(Style* style) { return OrvexEngine_GUIStyle_get_fixedHeight(GroupChecked(style), nullptr); }
float BarFixedWidth(Style* style) { return OrvexEngine_GUIStyle_get_fixedWidth(GroupChecked(style), nullptr); }
// Margins are whole numbers, converted here because the bar rectangles are worked out in floats.
float BarMarginTop(Style* style) {
  return static_cast<float>(OrvexEngine_RectOffset_get_top(OrvexEngine_GUIStyle_get_margin(GroupChecked(style), nullptr), nullptr));
}
float BarMarginLeft(Style* style) {
  return static_cast<float>(OrvexEngine_RectOffset_get_left(OrvexEngine_GUIStyle_get_margin(GroupChecked(style), nullptr), nullptr));
}

// A scroll bar that is not shown still takes its IDs (its slider's and its two buttons'), so the IDs of the
// controls after the view stay the same whether its bars show or not.
void TakeScrollbarIDs(OrvexEngine_GUI_StaticFields* statics) {
  // The returned IDs are dropped, as the calls matter only for taking them. The hashes and their
  // order, slider first and then two repeat buttons, have to stay in step with what a shown bar
  // takes.
  OrvexEngine_GUIUtility_GetControlID(nullptr, statics->s_SliderHash, kFocusPassive, nullptr);
  OrvexEngine_GUIUtility_GetControlID(nullptr, statics->s_RepeatButtonHash, kFocusPassive, nullptr);
  OrvexEngine_GUIUtility_GetControlID(nullptr, statics->s_RepeatButtonHash, kFocusPassive, nullptr);
}

// Without a bar the offset goes to the start, or, for a view that shows no bars by design, stays within
// the content.
float UnbarredScroll(float scroll, Style* barStyle, float content, float shown) {
  // A real bar style means the bar is missing because the content fits, so the offset returns to
  // 0. With the none style the caller's offset is kept within limits: content 500 with 200 shown
  // turns 350 into 300. Content smaller than the view makes the limit 0, which also keeps the
  // clamp's upper bound from falling below its lower one.
  if (barStyle != GroupNoneStyle()) return 0.0f;
  return std::clamp(scroll, 0.0f, std::max(content - shown, 0.0f));
}

}  // namespace

// Groups.

void OrvexEngine_GUI_BeginGroup(TravikObject*, Rect position, OrvexEngine_GUIContent_o* content, Style* style, const MethodInfo*) {
  OrvexEngine_GUI_BeginGroup_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  OrvexEngine_GUI_StaticFields* statics = GroupStatics(OrvexEngine_GUI_BeginGroup_use_guiClass);
  // The ID is taken before looking at the event's type, so the controls that follow get the same
  // IDs on each event.
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, statics->s_BeginGroupHash, kFocusPassive, nullptr);
  TravikClass* contentClass = OrvexEngine_GUI_BeginGroup_use_contentClass;
  travik::vm::Runtime::RunStaticConstructor(contentClass);
  auto* none = static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields)->none;
  // A group with neither content nor style only clips: it draws nothing and does not claim the
  // mouse. Both are compared by identity, so null content counts as content.
  if (content != none || style != GroupNoneStyle()) {
    OrvexEngine_Event_o* current = GroupCurrentEvent();
    if (OrvexEngine_Event_get_type(current, nullptr) == kRepaintEvent)
      OrvexEngine_GUIStyle_Draw_Control(GroupChecked(style), position, content, id, nullptr);
    else if (GroupMouseInside(position, current))
      OrvexEngine_GUIUtility_set_mouseUsed(nullptr, true, nullptr);
  }
  // The push comes last because the position is in the enclosing group's coordinates, which the
  // drawing and the mouse test above still need. It happens on every event and needs one EndGroup
  // to match.
  OrvexEngine_GUIClip_Push(nullptr, position, Vector2{0, 0}, Vector2{0, 0}, false, nullptr);
}

void OrvexEngine_GUI_EndGroup(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // Removes whichever clip is on top, so groups have to be closed innermost first.
  OrvexEngine_GUIClip_Pop(nullptr, nullptr);
}

// Scroll views.

void OrvexEngine_ScrollViewState_ctor(OrvexEngine_ScrollViewState_o* self, const MethodInfo*) { System_Object_ctor(self, nullptr); }

// Opens the view and returns the offset, which the caller has to pass in again next time. What the
// matching end needs is left in a state object on a stack. That object is found by control ID and
// survives between events, which is how a wheel movement seen by the end reaches the next begin.
Vector2 OrvexEngine_GUI_BeginScrollView(TravikObject*, Rect position, Vector2 scrollPosition, Rect viewRect,
                                        bool alwaysShowHorizontal, bool alwaysShowVertical, Style* horizontalScrollbar,
                                        Style* verticalScrollbar, Style* background, const MethodInfo*) {
  OrvexEngine_GUI_BeginScrollView_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  OrvexEngine_GUI_StaticFields* statics = GroupStatics(OrvexEngine_GUI_BeginScrollView_use_guiClass);
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, statics->s_ScrollviewHash, kFocusPassive, nullptr);
  TravikClass* stateClass = OrvexEngine_GUI_BeginScrollView_use_stateClass;
  auto* stateType = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(stateClass)));
  auto* state = reinterpret_cast<OrvexEngine_ScrollViewState_o*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, stateType, id, nullptr));
  // The wheel's scroll of the last event comes in now, in place of what the caller kept.
  if (state->apply) {
    scrollPosition = state->scrollPosition;
    // Cleared so that one wheel movement is taken over once and the caller's value counts again
    // afterwards.
    state->apply = false;
  }
  state->position = position;
  state->scrollPosition = scrollPosition;
  state->viewRect = viewRect;
  state->visibleRect = viewRect;
  state->visibleRect.m_Width = position.m_Width;
  state->visibleRect.m_Height = position.m_Height;
  // A stack, because views can be nested: the end of the inner view finds its own state on top.
  System_Collections_Stack_Push(GroupChecked(statics->s_ScrollViewStates), reinterpret_cast<TravikObject*>(state), nullptr);

  // The clip starts as the whole view and shrinks as bars take room. The position itself stays
  // whole for the background and the mouse tests.
  Rect clip = position;
  const int32_t type = OrvexEngine_Event_get_type(GroupCurrentEvent(), nullptr);
  // On the layout event no bar is placed, but the six IDs of two bars are still taken.
  if (type == kLayoutEvent) {
    TakeScrollbarIDs(statics);
    TakeScrollbarIDs(statics);
  } else if (type != kUsedEvent) {
    // A used event skips this branch altogether: it gets no bars and no limiting of the offset,
    // and the clip stays as large as the view.
    bool horizontal = alwaysShowHorizontal, vertical = alwaysShowVertical;
    auto takeHorizontal = [&] {
      state->visibleRect.m_Height = position.m_Height - BarFixedHeight(horizontalScrollbar) + BarMarginTop(horizontalScrollbar);
      // The bar and its margin come off the bottom of the clip: 200 high with a bar of 15 and a
      // margin of 1 leaves 184.
      clip.m_Height -= BarFixedHeight(horizontalScrollbar) + BarMarginTop(horizontalScrollbar);
      horizontal = true;
    };
    if (horizontal || viewRect.m_Width > clip.m_Width) takeHorizontal();
    // This compares with the clip after the horizontal bar has taken its room. Content 190 high
    // fits a view of 200, but not the 184 left above a bar, so one bar can bring in the other.
    if (vertical || viewRect.m_Height > clip.m_Height) {
      state->visibleRect.m_Width = position.m_Width - BarFixedWidth(verticalScrollbar) + BarMarginLeft(verticalScrollbar);
      clip.m_Width -= BarFixedWidth(verticalScrollbar) + BarMarginLeft(verticalScrollbar);
      vertical = true;
      // The vertical bar's room can make the content too wide after all.
      if (!horizontal && viewRect.m_Width > clip.m_Width) takeHorizontal();
    }
    OrvexEngine_Event_o* current = GroupCurrentEvent();
    // Drawn before the bars so that it lies behind them, and over the whole position so that it
    // also fills the corner between them.
    if (type == kRepaintEvent && background != GroupNoneStyle())
      OrvexEngine_GUIStyle_Draw(GroupChecked(background), position, GroupMouseInside(position, current), false, horizontal && vertical, false,
                                nullptr);
    if (horizontal && horizontalScrollbar != GroupNoneStyle()) {
      // The bar sits on the bottom edge and is as wide as the clip, which leaves the corner free
      // when there is a vertical bar too.
      const Rect bar{position.m_XMin, position.m_YMin + position.m_Height - BarFixedHeight(horizontalScrollbar), clip.m_Width,
                     BarFixedHeight(horizontalScrollbar)};
      // The thumb's size is limited to the content's width, so it cannot exceed the bar's range
      // when the bar is shown for content that fits. The value returned replaces the caller's
      // offset.
      scrollPosition.x = OrvexEngine_GUI_HorizontalScrollbar(nullptr, bar, scrollPosition.x, std::min(clip.m_Width, viewRect.m_Width),
                                                             0.0f, viewRect.m_Width, horizontalScrollbar, nullptr);
    } else {
      TakeScrollbarIDs(statics);
      scrollPosition.x = UnbarredScroll(scrollPosition.x, horizontalScrollbar, viewRect.m_Width, position.m_Width);
    }
    if (vertical && verticalScrollbar != GroupNoneStyle()) {
      // Placed to the right of the clip by the same left margin that was taken off the clip's
      // width above.
      const Rect bar{clip.m_XMin + clip.m_Width + BarMarginLeft(verticalScrollbar), clip.m_YMin, BarFixedWidth(verticalScrollbar),
                     clip.m_Height};
      scrollPosition.y = OrvexEngine_GUI_VerticalScrollbar(nullptr, bar, scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height),
                                                           0.0f, viewRect.m_Height, verticalScrollbar, nullptr);
    } else {
      TakeScrollbarIDs(statics);
      scrollPosition.y = UnbarredScroll(scrollPosition.y, verticalScrollbar, viewRect.m_Height, position.m_Height);
    }
  }
  // Moves the content so that its scrolled point falls on the clip's corner: an offset of 30.4
  // with a content edge at 10 gives -40.4, rounded to -40. Rounding keeps the content on whole
  // units, while the caller gets the unrounded offset back and so loses no small movements.
  const Vector2 offset{OrvexEngine_Mathf_Round(nullptr, -scrollPosition.x - viewRect.m_XMin, nullptr),
                       OrvexEngine_Mathf_Round(nullptr, -scrollPosition.y - viewRect.m_YMin, nullptr)};
  OrvexEngine_GUIClip_Push(nullptr, clip, offset, Vector2{0, 0}, false, nullptr);
  return scrollPosition;
}

void OrvexEngine_GUI_EndScrollView(TravikObject*, bool handleScrollWheel, const MethodInfo*) {
  OrvexEngine_GUI_EndScrollView_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  System_Collections_Stack_o* states = GroupChecked(GroupStatics(OrvexEngine_GUI_EndScrollView_use_guiClass)->s_ScrollViewStates);
  // One end too many fails on the empty stack before the clip stack loses anything.
  auto* state = reinterpret_cast<OrvexEngine_ScrollViewState_o*>(System_Collections_Stack_Peek(states, nullptr));
  // The clip goes before the mouse test below, because the saved position is in the coordinates
  // outside the view.
  OrvexEngine_GUIClip_Pop(nullptr, nullptr);
  // Done before the early return, so the stack is balanced whether or not the wheel is handled.
  System_Collections_Stack_Pop(states, nullptr);
  OrvexEngine_Event_o* current = GroupCurrentEvent();
  if (!handleScrollWheel || OrvexEngine_Event_get_type(current, nullptr) != kScrollWheelEvent || !GroupMouseInside(state->position, current))
    return;
  // One wheel step counts as 20 units. With content 500 wide and 200 visible, an offset of 280 and
  // a step of 3 would give 340 and is held at 300.
  const Vector2 delta = OrvexEngine_Event_get_delta(current, nullptr);
  state->scrollPosition.x =
      OrvexEngine_Mathf_Clamp(nullptr, state->scrollPosition.x + delta.x * kWheelStep, 0.0f,
                              state->viewRect.m_Width - state->visibleRect.m_Width, nullptr);
  state->scrollPosition.y =
      OrvexEngine_Mathf_Clamp(nullptr, state->scrollPosition.y + delta.y * kWheelStep, 0.0f,
                              state->viewRect.m_Height - state->visibleRect.m_Height, nullptr);
  // This function has no way to hand the new offset to the caller, so it is left in the state for
  // the next BeginScrollView with the same ID to pick up.
  state->apply = true;
  // Using the event keeps an enclosing view, whose end runs later, from scrolling by the same
  // wheel movement.
  OrvexEngine_Event_Use(current, nullptr);
}

// Windows.

Rect OrvexEngine_GUI_Window(TravikObject*, int32_t id, Rect clientRect, OrvexEngine_GUI_WindowFunction_o* func,
                            OrvexEngine_GUIContent_o* title, Style* style, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  // The short form takes the skin in force at the call and asks for the rectangle to be forced on
  // layout.
  return OrvexEngine_GUI_DoWindow(nullptr, id, clientRect, func, title, style, OrvexEngine_GUI_get_skin(nullptr, nullptr), true,
                                  nullptr);
}

Rect OrvexEngine_GUI_DoWindow(TravikObject*, int32_t id, Rect clientRect, OrvexEngine_GUI_WindowFunction_o* func,
                              OrvexEngine_GUIContent_o* title, Style* style, OrvexEngine_GUISkin_o* skin, bool forceRectOnLayout,
                              const MethodInfo*) {
  // Rectangles cross to the module by address: the client rectangle is this function's own copy,
  // and the answer comes back through the result.
  Rect result{};
  OrvexEngine_GUI_INTERNAL_CALL_DoWindow(nullptr, id, &clientRect, func, title, style, skin, forceRectOnLayout, &result, nullptr);
  return result;
}

// The whole window is the handle.
void OrvexEngine_GUI_DragWindow_Whole(TravikObject*, const MethodInfo*) {
  // The handle is simply a square of 10000 from the window's corner. A part of a window beyond
  // that would not drag.
  OrvexEngine_GUI_DragWindow(nullptr, Rect{0, 0, 10000, 10000}, nullptr);
}
void OrvexEngine_GUI_DragWindow(TravikObject*, Rect position, const MethodInfo*) {
  OrvexEngine_GUI_INTERNAL_CALL_DragWindow(nullptr, &position, nullptr);
}
