// A paged scroll list: items at a fixed step, pages as content positions, a glide on unscaled time to a
// page, quick swipes that turn pages, the controller selection followed, input actions for previous, next
// and submit, and a page indicator.
#include <cmath>

#include "MenuSupport.h"
#include "EventSystems/Dispatch.h"
#include "mscorlib/System/DelegateChain.h"
#include "mscorlib.h"

using namespace game_menus;

namespace {

using List = Game_Shell_ListLayout_o;

int32_t ClampInt(int32_t v, int32_t min, int32_t max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}
float ClampFloat(float v, float min, float max) {
  if (v < min) return min;
  if (v > max) return max;
  return v;
}

// Paging works on one axis at a time: x for a horizontal list, y for a vertical one. SetAlong
// leaves the other coordinates as they are, so a page position keeps the content's sideways offset
// and depth.
float Along(const V3& v, bool horizontal) { return horizontal ? v.x : v.y; }
void SetAlong(V3& v, bool horizontal, float value) { (horizontal ? v.x : v.y) = value; }

V2 RectSize(OrvexEngine_RectTransform_o* rect) {
  OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(Checked(rect), nullptr);
  return V2{r.m_Width, r.m_Height};
}

OrvexEngine_Transform_o* ContentTransform(List* self) { return reinterpret_cast<OrvexEngine_Transform_o*>(Checked(self->content)); }

V3 ContentPosition(List* self) { return OrvexEngine_Transform_get_localPosition(ContentTransform(self), nullptr); }

float Normalized(List* self) {
  return self->Horizontal ? OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(self->scroll, nullptr)
                          : OrvexEngine_UI_ScrollRect_get_verticalNormalizedPosition(self->scroll, nullptr);
}
// Writes the scroll axis only. The meaning of 0 differs by direction: the left end of a horizontal
// list, but the bottom of a vertical one.
void SetNormalized(List* self, float value) {
  if (self->Horizontal)
    OrvexEngine_UI_ScrollRect_set_horizontalNormalizedPosition(self->scroll, value, nullptr);
  else
    OrvexEngine_UI_ScrollRect_set_verticalNormalizedPosition(self->scroll, value, nullptr);
}

// The array is indexed directly with no range test here, so the page must already lie in 0 to
// PageCount - 1. LayoutPages fills only those entries; the array itself is ItemCount long.
V3 PagePosition(List* self, int32_t page) { return static_cast<V3*>(TravikArrayElements(Checked(self->PagePositions)))[page]; }

// Only records where to go; LateUpdate moves the content frame by frame. CurrentPage is not
// touched, so a caller that wants listeners told at once calls PageChangedInternal itself.
void GlideTo(List* self, int32_t page) {
  self->moving = true;
  self->target = PagePosition(self, page);
}

float Distance(const V3& a, const V3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

// A non-zero step turns that many pages, while step 0 means submit. The press counts only when
// IsSelected accepts this list's object, which keeps one button from driving other lists on the
// same screen.
void Pressed(List* self, TravikString* action, int32_t step) {
  auto* input = Checked(Game_Match_GameInput_FindCurrent(nullptr, nullptr));
  if (!Game_Match_GameInput_GetButtonDown(input, action, -1, nullptr)) return;
  if (!Game_Match_GameInput_IsSelected(nullptr, ObjectOf(self), false, nullptr)) return;
  if (step != 0) {
    Game_Shell_ListLayout_SetPage(self, self->CurrentPage + step, false, nullptr);
    return;
  }
  OrvexEngine_Transform_o* content = ContentTransform(self);
  // Submit takes the child one past CurrentPage, counted among all children, inactive ones
  // included. With CurrentPage 2 it takes child 3; if there are only three children, the press
  // does nothing.
  const int32_t index = self->CurrentPage + 1;
  if (index >= OrvexEngine_Transform_get_childCount(content, nullptr)) return;
  OrvexEngine_Transform_o* child = OrvexEngine_Transform_GetChild(content, index, nullptr);
  // A child without the button component gets no click but is still scrolled to below. The click
  // is sent first, so its handlers run while CurrentPage still holds the old page.
  if (Present(ComponentOf<OrvexEngine_Component_o>(child, Game_Shell_ListLayout_Update_use_buttonClass))) {
    auto* data = static_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(Game_Shell_ListLayout_Update_use_pointerClass));
    OrvexEngine_EventSystems_PointerEventData_ctor(data, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), nullptr);
    orvex_engine::ui::ExecuteKind(Game_Shell_ListLayout_Update_use_clickClass, ObjectOf(child),
                                  reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(data),
                                  OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(nullptr, nullptr));
  }
  Game_Shell_ListLayout_GoToItem(self, child, false, nullptr);
}

}  // namespace

// Caches the components the other methods rely on, so it must run before any layout or drag. The
// drag latch starts set so that the first OnDrag opens a drag. An action whose name is null or
// empty is marked absent here once, and Update then skips its input lookup; a name filled in later
// is not noticed.
void Game_Shell_ListLayout_Awake(List* self, const MethodInfo*) {
  Game_Shell_ListLayout_Awake_ResolveUsages();
  Checked(self)->scroll = ComponentOf<OrvexEngine_UI_ScrollRect_o>(self, Game_Shell_ListLayout_Awake_use_scrollClass);
  self->scrollRect = ComponentOf<OrvexEngine_RectTransform_o>(self, Game_Shell_ListLayout_Awake_use_rectClass);
  self->content = OrvexEngine_UI_ScrollRect_get_content(Checked(self->scroll), nullptr);
  self->dragStartPending = true;
  auto named = [](TravikString* text) { return text != nullptr && text->length != 0; };
  self->hasPrevious = named(self->PreviousAction);
  self->hasNext = named(self->NextAction);
  self->hasExtra = named(self->ExtraAction);
  self->hasSubmit = named(self->SubmitAction);
}

// Counts by each child's own active flag, not by whether it is visible in the scene. Hiding a
// parent of the list therefore leaves the count alone and does not make LateUpdate lay the pages
// out again.
int32_t Game_Shell_ListLayout_CountActiveItems(List* self, const MethodInfo*) {
  OrvexEngine_Transform_o* content = ContentTransform(Checked(self));
  const int32_t children = OrvexEngine_Transform_get_childCount(content, nullptr);
  int32_t count = 0;
  for (int32_t i = 0; i < children; ++i)
    if (OrvexEngine_GameObject_get_activeSelf(ObjectOf(OrvexEngine_Transform_GetChild(content, i, nullptr)), nullptr)) ++count;
  return count;
}

// The index counts active children only. With children A, B (inactive) and C, index 1 gives C. A
// negative index, or one past the last active child, gives null.
OrvexEngine_GameObject_o* Game_Shell_ListLayout_GetActiveItem(List* self, int32_t index, const MethodInfo*) {
  if (index < 0) return nullptr;
  OrvexEngine_Transform_o* content = ContentTransform(Checked(self));
  const int32_t children = OrvexEngine_Transform_get_childCount(content, nullptr);
  for (int32_t i = 0, active = 0; i < children; ++i) {
    OrvexEngine_GameObject_o* child = ObjectOf(OrvexEngine_Transform_GetChild(content, i, nullptr));
    if (!OrvexEngine_GameObject_get_activeSelf(child, nullptr)) continue;
    if (active++ == index) return child;
  }
  return nullptr;
}

// Rebuilds everything that depends on the viewport or the items: step, content size, page count
// and page positions. The order matters, because the end positions can be measured only after the
// content has its new size. LateUpdate compares against the viewport size, item count and resize
// flag stored here to decide when to run it again.
void Game_Shell_ListLayout_LayoutPages(List* self, const MethodInfo*) {
  Game_Shell_ListLayout_LayoutPages_ResolveUsages();
  Checked(self)->Horizontal = OrvexEngine_UI_ScrollRect_get_horizontal(Checked(self->scroll), nullptr);
  self->viewportSize = RectSize(self->scrollRect);
  self->ItemCount = Game_Shell_ListLayout_CountActiveItems(self, nullptr);
  self->lastResizeItems = self->ResizeItems;
  const bool horizontal = self->Horizontal;
  // One step is the room a single item gets along the scroll axis. A viewport 600 wide showing 3
  // items gives a step of 200. ItemsPerView must not be zero.
  self->Step = (horizontal ? self->viewportSize.x : self->viewportSize.y) / static_cast<float>(self->ItemsPerView);

  OrvexEngine_Transform_o* content = ContentTransform(self);
  if (self->ResizeItems && self->ItemCount >= 1) {
    TravikClass* elementClass = Game_Shell_ListLayout_LayoutPages_use_elementClass;
    const int32_t children = OrvexEngine_Transform_get_childCount(content, nullptr);
    for (int32_t i = 0; i < children; ++i) {
      OrvexEngine_GameObject_o* child = ObjectOf(OrvexEngine_Transform_GetChild(content, i, nullptr));
      if (!OrvexEngine_GameObject_get_activeSelf(child, nullptr)) continue;
      auto* element = ComponentOnObject<OrvexEngine_UI_LayoutElement_o>(child, elementClass);
      if (!Present(element))
        element = reinterpret_cast<OrvexEngine_UI_LayoutElement_o*>(OrvexEngine_GameObject_AddComponent(child, orvex_engine::TypeOf(elementClass), nullptr));
      // Only the scroll axis gets a preferred size; the other is set to 0, so this element asks
      // for no room across the list.
      OrvexEngine_UI_LayoutElement_set_preferredWidth(element, horizontal ? self->Step : 0.0f, nullptr);
      OrvexEngine_UI_LayoutElement_set_preferredHeight(element, horizontal ? 0.0f : self->Step, nullptr);
    }
  }
  // Axis 0 is horizontal and 1 is vertical. The content is long enough for the items spread over
  // the rows: step 200 with 10 items in 2 rows gives 1000.
  OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(self->content, horizontal ? 0 : 1,
                                                      self->Step * static_cast<float>(self->ItemCount) / static_cast<float>(self->Rows), nullptr);
  // The array is replaced only when the item count changed, so an unchanged list reuses it. An
  // empty list gets a zero-length array and leaves below with PageCount 0, which the other methods
  // test before they read a position.
  if (self->PagePositions == nullptr || static_cast<int32_t>(self->PagePositions->length) != self->ItemCount)
    self->PagePositions = travik_array_new(Game_Shell_ListLayout_LayoutPages_use_positionClass, static_cast<uint32_t>(self->ItemCount));
  self->PageCount = 0;
  if (self->ItemCount == 0) return;
  // A page is a scroll stop that advances by one item, not a full screen. Ten items in one row
  // with 3 in view give 10 - 3 + 1 = 8 stops, the last showing items 7 to 9. Two items with 3 in
  // view would give 0, so the count is raised to 1.
  self->PageCount = self->ItemsPerView == 1 ? self->ItemCount : self->ItemCount / self->Rows - self->ItemsPerView + 1;
  if (self->PageCount < 1) self->PageCount = 1;

  // The two ends are measured by moving the content to normalized 0 and then 1 and reading its
  // position each time. Both axes are saved first and put back afterwards, so the position read
  // next for the page entries is the list's real one.
  const float normalizedX = OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(self->scroll, nullptr);
  const float normalizedY = OrvexEngine_UI_ScrollRect_get_verticalNormalizedPosition(self->scroll, nullptr);
  SetNormalized(self, 0.0f);
  self->startPosition = Along(ContentPosition(self), horizontal) / static_cast<float>(self->Rows);
  SetNormalized(self, 1.0f);
  self->endPosition = Along(ContentPosition(self), horizontal);
  OrvexEngine_UI_ScrollRect_set_horizontalNormalizedPosition(self->scroll, normalizedX, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalNormalizedPosition(self->scroll, normalizedY, nullptr);
  // The content coordinate falls as the list scrolls from 0 to 1, so start minus end is the
  // positive travel that PageFromPosition clamps to.
  self->range = self->startPosition - self->endPosition;

  auto* positions = static_cast<V3*>(TravikArrayElements(self->PagePositions));
  const V3 at = ContentPosition(self);
  for (int32_t i = 0; i < self->PageCount; ++i) {
    positions[i] = at;
    // Each page lies one step further down the axis. With a start of 0 and a step of 200 the pages
    // sit at 0, -200, -400 and so on.
    SetAlong(positions[i], horizontal, self->startPosition - static_cast<float>(i) * self->Step);
  }
  // Puts the list back on its page under the new sizes without a glide. This also ends a glide in
  // progress, whose target belonged to the old layout. Listeners are not called.
  Game_Shell_ListLayout_GoToPage(self, self->CurrentPage, true, nullptr);
  if (Present(self->PageDots)) Game_Shell_ChildPool_EnsureChildren(self->PageDots, self->CurrentPage, self->PageCount, nullptr);
}

// Moves the content only: CurrentPage stays as it was and no listener is told. SetPage is the call
// that does both.
void Game_Shell_ListLayout_GoToPage(List* self, int32_t index, bool immediate, const MethodInfo*) {
  if (Checked(self)->PageCount == 0) {
    self->moving = false;
    SetNormalized(self, 0.0f);
    return;
  }
  index = ClampInt(index, 0, self->PageCount - 1);
  if (immediate) {
    self->moving = false;
    // Pages spread evenly over the normalized range: page 2 of 5 is 2 / 4 = 0.5. A single page
    // uses 0, which avoids dividing by zero.
    SetNormalized(self, self->PageCount > 1 ? static_cast<float>(index) / static_cast<float>(self->PageCount - 1) : 0.0f);
    return;
  }
  GlideTo(self, index);
}

// CurrentPage and the listeners are updated at once, even though a glide may still be running.
// When that glide lands, LateUpdate reports the page again, so a listener must accept the same
// page twice.
void Game_Shell_ListLayout_SetPage(List* self, int32_t index, bool immediate, const MethodInfo*) {
  index = ClampInt(index, 0, Checked(self)->PageCount - 1);
  Game_Shell_ListLayout_GoToPage(self, index, immediate, nullptr);
  Game_Shell_ListLayout_PageChangedInternal(self, index, nullptr);
}

// Stepping past either end is clamped by SetPage and does not wrap: from page 4 of 5, the next
// page is 4 again. Listeners are still called.
void Game_Shell_ListLayout_NextPage(List* self, bool immediate, const MethodInfo*) {
  Game_Shell_ListLayout_SetPage(self, Checked(self)->CurrentPage + 1, immediate, nullptr);
}
void Game_Shell_ListLayout_PreviousPage(List* self, bool immediate, const MethodInfo*) {
  Game_Shell_ListLayout_SetPage(self, Checked(self)->CurrentPage - 1, immediate, nullptr);
}

// The child's place among all children, inactive ones included, is used as the page number. An
// item that is not a direct child of the content changes nothing.
void Game_Shell_ListLayout_GoToItem(List* self, OrvexEngine_Transform_o* item, bool immediate, const MethodInfo*) {
  OrvexEngine_Transform_o* content = ContentTransform(Checked(self));
  const int32_t children = OrvexEngine_Transform_get_childCount(content, nullptr);
  for (int32_t i = 0; i < children; ++i) {
    if (!Same(OrvexEngine_Transform_GetChild(content, i, nullptr), item)) continue;
    Game_Shell_ListLayout_SetPage(self, i, immediate, nullptr);
    return;
  }
}

// Scrolls just far enough to bring the item into view, using its x position. Its column is d, and
// e is the first page on which that column is visible. With step 200, x 1000 and 3 in view, d is 5
// and e is 3: from page 1 it goes to page 3, from page 6 to page 5, and on pages 3 to 5 it stays.
// With jump set it goes to the opposite end of that window, so page 1 would lead to 5.
void Game_Shell_ListLayout_ScrollToItem_Flags(List* self, OrvexEngine_Transform_o* item, bool immediate, bool jump, const MethodInfo*) {
  const V2 at = OrvexEngine_RectTransform_get_anchoredPosition(reinterpret_cast<OrvexEngine_RectTransform_o*>(Checked(item)), nullptr);
  const int32_t step = static_cast<int32_t>(Checked(self)->Step);
  // The step is cut to a whole number, so a step below 1, such as before the first layout, becomes
  // 0 and would otherwise divide by zero.
  if (step == 0) return;
  const int32_t d = static_cast<int32_t>(at.x) / step;
  const int32_t e = d + 1 - self->ItemsPerView > 0 ? d + 1 - self->ItemsPerView : 0;
  const int32_t c = self->CurrentPage;
  int32_t page;
  if (c < e)
    page = jump ? d : e;
  else if (c > d)
    page = jump ? e : d;
  else
    return;
  Game_Shell_ListLayout_SetPage(self, page, immediate, nullptr);
}

void Game_Shell_ListLayout_ScrollToItem(List* self, OrvexEngine_Transform_o* item, const MethodInfo*) {
  Game_Shell_ListLayout_ScrollToItem_Flags(self, item, false, false, nullptr);
}

OrvexEngine_RectTransform_o* Game_Shell_ListLayout_get_Content(List* self, const MethodInfo*) {
  return OrvexEngine_UI_ScrollRect_get_content(Checked(Checked(self)->scroll), nullptr);
}

// Combining gives a new delegate instead of changing the old one, so the result must be stored
// back. A listener added twice is called twice, and each removal takes away one of them.
void Game_Shell_ListLayout_AddPageChangedListener(List* self, Game_Shell_PageChangedHandler_o* listener, const MethodInfo*) {
  Checked(self)->PageChanged = reinterpret_cast<Game_Shell_PageChangedHandler_o*>(System_Delegate_Combine(
      nullptr, reinterpret_cast<System_Delegate_o*>(self->PageChanged), reinterpret_cast<System_Delegate_o*>(listener), nullptr));
}
void Game_Shell_ListLayout_RemovePageChangedListener(List* self, Game_Shell_PageChangedHandler_o* listener, const MethodInfo*) {
  Checked(self)->PageChanged = reinterpret_cast<Game_Shell_PageChangedHandler_o*>(System_Delegate_Remove(
      nullptr, reinterpret_cast<System_Delegate_o*>(self->PageChanged), reinterpret_cast<System_Delegate_o*>(listener), nullptr));
}

void Game_Shell_PageChangedHandler_Invoke(Game_Shell_PageChangedHandler_o* self, int32_t page, OrvexEngine_GameObject_o* item, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, page, item);
  });
}

// The new page is stored before the listeners run, so one that reads CurrentPage sees the new
// value. A page with no matching active item is reported with a null item.
void Game_Shell_ListLayout_PageChangedInternal(List* self, int32_t page, const MethodInfo*) {
  Checked(self)->CurrentPage = page;
  if (self->PageChanged != nullptr) {
    OrvexEngine_GameObject_o* item = page < self->ItemCount ? Game_Shell_ListLayout_GetActiveItem(self, page, nullptr) : nullptr;
    Game_Shell_PageChangedHandler_Invoke(self->PageChanged, page, item, nullptr);
  }
  if (!Present(self->PageDots)) return;
  // Page 0 of a vertical list is at the bottom, so the index is mirrored for the indicator: page 0
  // of 5 is passed as 4.
  Game_Shell_ChildPool_EnsureChildren(self->PageDots, self->Horizontal ? page : self->PageCount - page - 1, self->PageCount, nullptr);
}

int32_t Game_Shell_ListLayout_PageFromPosition(List* self, const MethodInfo*) {
  const float p = Along(ContentPosition(Checked(self)), self->Horizontal);
  const float v = ClampFloat(self->startPosition - p, 0.0f, self->range);
  const int32_t page = self->Step != 0.0f ? static_cast<int32_t>(std::nearbyint(v / self->Step)) : 0;
  return ClampInt(page, 0, self->PageCount - 1);
}

void Game_Shell_ListLayout_Update(List* self, const MethodInfo*) {
  Game_Shell_ListLayout_Update_ResolveUsages();
  if (!OrvexEngine_Application_get_isPlaying(nullptr, nullptr)) return;
  Checked(self);
  if (self->hasPrevious) Pressed(self, self->PreviousAction, -1);
  if (self->hasNext) Pressed(self, self->NextAction, 1);
  if (self->hasSubmit) Pressed(self, self->SubmitAction, 0);
}

void Game_Shell_ListLayout_LateUpdate(List* self, const MethodInfo*) {
  Checked(self);
  const V2 size = RectSize(self->scrollRect);
  // Sizes, item count and the resize flag are compared every frame because nothing announces their
  // changes. The layout comes before the glide and selection code, so both work with current page
  // positions.
  if (Game_Shell_ListLayout_CountActiveItems(self, nullptr) != self->ItemCount || size.x != self->viewportSize.x ||
      size.y != self->viewportSize.y || self->ResizeItems != self->lastResizeItems)
    Game_Shell_ListLayout_LayoutPages(self, nullptr);
  if (self->moving) {
    const V3 at = ContentPosition(self);
    const float d0 = Distance(at, self->target);
    // Each frame covers a share of the remaining distance. At 60 frames a second the share is 15 /
    // 60 = 0.25, so 200 units left become 150, then 112.5. A frame of 1/15 second or longer covers
    // all of it. Unscaled time keeps the glide running while the game is paused through the time
    // scale.
    const float t = ClampFloat(OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr) * 15.0f, 0.0f, 1.0f);
    const V3 next{at.x + (self->target.x - at.x) * t, at.y + (self->target.y - at.y) * t, at.z + (self->target.z - at.z) * t};
    const float d1 = Distance(next, self->target);
    // The share never quite reaches the target, so within one unit it snaps there; the second test
    // ends a glide that has stopped getting closer. The flag is cleared before the listeners run,
    // so a glide started by one of them survives. After a slow drag, this is where CurrentPage
    // catches up.
    if (d1 < 1.0f || d1 > d0) {
      OrvexEngine_Transform_set_localPosition(ContentTransform(self), self->target, nullptr);
      self->moving = false;
      Game_Shell_ListLayout_PageChangedInternal(self, Game_Shell_ListLayout_PageFromPosition(self, nullptr), nullptr);
    } else {
      OrvexEngine_Transform_set_localPosition(ContentTransform(self), next, nullptr);
    }
  }
  if (self->dragging) ++self->dragFrames;
  if (!self->FollowSelection || !OrvexEngine_Application_get_isPlaying(nullptr, nullptr)) return;
  auto* input = Game_Match_GameInput_FindCurrent(nullptr, nullptr);
  OrvexEngine_GameObject_o* selected = Checked(input)->newSelection;
  if (!Present(selected)) return;
  OrvexEngine_Transform_o* transform = OrvexEngine_GameObject_get_transform(selected, nullptr);
  if (!OrvexEngine_Transform_IsChildOf(transform, ContentTransform(self), nullptr)) return;
  // Runs every frame while the selection is inside the content. Once the item's page is in view
  // the call returns early, so listeners are not called again each frame.
  Game_Shell_ListLayout_ScrollToItem_Flags(self, transform, false, false, nullptr);
}

// A drag cancels any glide, otherwise LateUpdate would pull the content away from the pointer.
// Only the first event of a drag opens it; OnEndDrag sets the latch again for the next one.
void Game_Shell_ListLayout_OnDrag(List* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  Checked(self)->moving = false;
  if (!self->dragStartPending) return;
  Game_Shell_ListLayout_BeginDrag(self, eventData, nullptr);
  self->dragStartPending = false;
}

void Game_Shell_ListLayout_BeginDrag(List* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  Checked(self)->dragFrames = 0;
  self->dragging = true;
  const V2 at = OrvexEngine_EventSystems_PointerEventData_get_position(Checked(eventData), nullptr);
  self->dragStart = V3{at.x, at.y, 0.0f};
  // Taken from the content's position rather than CurrentPage, since the drag may have interrupted
  // a glide between pages. The swipe methods count from this page.
  self->pageAtDragStart = Game_Shell_ListLayout_PageFromPosition(self, nullptr);
}

void Game_Shell_ListLayout_OnEndDrag(List* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  Checked(self)->dragStartPending = true;
  const V2 at = OrvexEngine_EventSystems_PointerEventData_get_position(Checked(eventData), nullptr);
  // Positive when the pointer moved left or down, which leads to the next page.
  const float delta = self->Horizontal ? self->dragStart.x - at.x : self->dragStart.y - at.y;
  if (self->FastSwipe) {
    self->fastSwipeDone = false;
    self->dragging = false;
    // A quick swipe must be both short in time and long in distance. With limits of 10 frames and
    // 100 units, a drag from x 500 to 350 in 8 frames gives 150 and turns the page; the same drag
    // over 30 frames settles on the nearest page below. LateUpdate counts the frames.
    if (self->dragFrames <= self->FastSwipeFrames && std::fabs(delta) > static_cast<float>(self->FastSwipeDistance)) {
      self->fastSwipeDone = true;
      if (delta > 0)
        Game_Shell_ListLayout_SwipeNext(self, nullptr);
      else
        Game_Shell_ListLayout_SwipePrevious(self, nullptr);
      return;
    }
  }
  if (self->PageCount >= 1) GlideTo(self, Game_Shell_ListLayout_PageFromPosition(self, nullptr));
}

// Advances by a full view from the page where the drag began and stops at the last page. With 8
// pages and 3 in view, page 3 leads to 6 and page 5 to 7. Listeners hear of it at once, before the
// glide ends.
void Game_Shell_ListLayout_SwipeNext(List* self, const MethodInfo*) {
  const int32_t s = Checked(self)->pageAtDragStart;
  if (s >= self->PageCount - 1) return;
  const int32_t page = s + self->ItemsPerView < self->PageCount - 1 ? s + self->ItemsPerView : self->PageCount - 1;
  GlideTo(self, page);
  Game_Shell_ListLayout_PageChangedInternal(self, page, nullptr);
}

void Game_Shell_ListLayout_SwipePrevious(List* self, const MethodInfo*) {
  const int32_t s = Checked(self)->pageAtDragStart;
  if (s <= 0) return;
  // The mirror of SwipeNext, stopping at page 0: with 3 in view, page 5 leads to 2 and page 2 to
  // 0.
  const int32_t page = s - self->ItemsPerView > 0 ? s - self->ItemsPerView : 0;
  GlideTo(self, page);
  Game_Shell_ListLayout_PageChangedInternal(self, page, nullptr);
}
