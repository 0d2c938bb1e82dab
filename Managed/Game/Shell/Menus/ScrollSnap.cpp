// A free-scrolling list that settles with one item on the content's centre line after a drag, pulls the
// content back inside its range, and glides the item the controller selects into view.
#include <cfloat>
#include <cmath>

#include "MenuSupport.h"

using namespace game_menus;

namespace {

using Snap = Game_Shell_ScrollSnap_o;

bool Vertical(Snap* self) { return OrvexEngine_UI_ScrollRect_get_vertical(Checked(self->scroll), nullptr); }

V2 SizeOf(OrvexEngine_RectTransform_o* rect) {
  OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(Checked(rect), nullptr);
  return V2{r.m_Width, r.m_Height};
}
float On(V2 v, bool vertical) { return vertical ? v.y : v.x; }
// Returns a reference, so a caller can assign one component of a target and leave the cross axis
// alone.
float& Axis(V2& v, bool vertical) { return vertical ? v.y : v.x; }

// The scrollable extent: content length less viewport length.
float Extent(Snap* self, bool vertical) { return On(SizeOf(self->content), vertical) - On(SizeOf(self->viewport), vertical); }

V2 Anchored(OrvexEngine_RectTransform_o* rect) { return OrvexEngine_RectTransform_get_anchoredPosition(Checked(rect), nullptr); }

}  // namespace

void Game_Shell_ScrollSnap_Awake(Snap* self, const MethodInfo*) {
  Game_Shell_ScrollSnap_Awake_ResolveUsages();
  Checked(self)->scroll = Checked(ComponentOf<OrvexEngine_UI_ScrollRect_o>(self, Game_Shell_ScrollSnap_Awake_use_scrollClass));
  // A scroll view without a separate viewport uses its own rectangle. Viewport and content are
  // cached once here, so replacing either on the scroll view later goes unnoticed.
  self->viewport = OrvexEngine_UI_ScrollRect_get_viewport(self->scroll, nullptr);
  if (!Present(self->viewport)) self->viewport = OrvexEngine_UI_ScrollRect_get_rectTransform(self->scroll, nullptr);
  self->content = OrvexEngine_UI_ScrollRect_get_content(self->scroll, nullptr);
}

// Treats the anchored position as the item's centre and flips y, so that vertical positions grow
// downwards. An item at (50, -300) measuring 100 by 80 gives xMin 0 and yMin 260, with its centre
// at 300.
OrvexEngine_Rect_t Game_Shell_ScrollSnap_ItemRect(Snap*, OrvexEngine_RectTransform_o* item, const MethodInfo*) {
  OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(Checked(item), nullptr);
  const V2 at = Anchored(item);
  return OrvexEngine_Rect_t{at.x - r.m_Width * 0.5f, -at.y - r.m_Height * 0.5f, r.m_Width, r.m_Height};
}

void Game_Shell_ScrollSnap_Update(Snap* self, const MethodInfo*) {
  Game_Shell_ScrollSnap_Update_ResolveUsages();
  OrvexEngine_Transform_o* content = reinterpret_cast<OrvexEngine_Transform_o*>(Checked(Checked(self)->content));
  const int32_t children = OrvexEngine_Transform_get_childCount(content, nullptr);
  if (children == 0) return;
  const bool vertical = Vertical(self);
  const float extent = Extent(self, vertical);
  // The content's valid positions run from minus half to plus half the extent: content 1000 in a
  // viewport of 400 gives -300 to 300. Being in range clears neither flag; a drag's end or a
  // followed selection does that.
  if (self->settlePending) {
    const float p = On(Anchored(self->content), vertical);
    if (p < extent * -0.5f) {
      self->belowRange = true;
      self->aboveRange = false;
    } else if (p > extent * 0.5f) {
      self->aboveRange = true;
      self->belowRange = false;
    }
  }
  if (self->moving) {
    // A raised flag overwrites the target on every frame, so it also overrides the one SnapTo has
    // chosen.
    if (self->belowRange) Axis(self->target, vertical) = extent * -0.5f;
    if (self->aboveRange) Axis(self->target, vertical) = extent * 0.5f;
    const V2 at = Anchored(self->content);
    // Covers a fraction of the remaining distance per frame: speed 10 with a frame of 0.02 s moves
    // 0.2 of the way. The clamp at 1 stops a long frame from overshooting the target.
    float t = self->Speed * OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    OrvexEngine_RectTransform_set_anchoredPosition(
        self->content, V2{at.x + (self->target.x - at.x) * t, at.y + (self->target.y - at.y) * t}, nullptr);
  }
  // Inertia carries on after the finger lifts, so the snap waits until the speed along the axis
  // drops below 20. Clearing the flag first makes it happen once per drag.
  if (self->settlePending && std::fabs(On(OrvexEngine_UI_ScrollRect_get_velocity(self->scroll, nullptr), vertical)) < 20.0f) {
    self->settlePending = false;
    Game_Shell_ScrollSnap_SnapToNearest(self, nullptr);
  }
  // ScrollTo sets this once the selected item is in view. Following then rests until the input
  // reports a new selection or ClearWaiting is called, so the user can drag without being pulled
  // back.
  if (self->waiting) {
    auto* input = Checked(Game_Match_GameInput_FindCurrent(nullptr, nullptr));
    if (!Present(input->newSelection)) return;
    self->waiting = false;
  }
  OrvexEngine_GameObject_o* selected = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  if (!Present(selected)) return;
  OrvexEngine_Transform_o* selectedTransform = OrvexEngine_GameObject_get_transform(selected, nullptr);
  for (int32_t i = 0; i < children; ++i) {
    OrvexEngine_Transform_o* child = OrvexEngine_Transform_GetChild(content, i, nullptr);
    // The selection may lie deep inside an item, so each direct child is tested as its ancestor;
    // IsChildOf also holds for the child itself.
    if (!OrvexEngine_Transform_IsChildOf(selectedTransform, child, nullptr)) continue;
    // Following a selection cancels any unfinished settle. ScrollTo sets moving again only while
    // the item is out of view, so the glide ends on the frame where the item fits.
    self->settlePending = false;
    self->moving = false;
    self->belowRange = false;
    self->aboveRange = false;
    Game_Shell_ScrollSnap_ScrollTo(self, ObjectOf(child), nullptr);
    self->Speed = self->FollowSpeed;
    return;
  }
}

void Game_Shell_ScrollSnap_OnBeginDrag(Snap* self, OrvexEngine_EventSystems_PointerEventData_o*, const MethodInfo*) {
  Checked(self)->moving = false;
  self->dragging = true;
  self->settlePending = false;
}
void Game_Shell_ScrollSnap_OnDrag(Snap* self, OrvexEngine_EventSystems_PointerEventData_o* eventData, const MethodInfo*) {
  Game_Shell_ScrollSnap_OnBeginDrag(self, eventData, nullptr);
}
// Forgets the range flags of an earlier drag and asks Update to settle. Nothing snaps here,
// because the content may still be coasting.
void Game_Shell_ScrollSnap_OnEndDrag(Snap* self, OrvexEngine_EventSystems_PointerEventData_o*, const MethodInfo*) {
  Checked(self)->belowRange = false;
  self->aboveRange = false;
  self->dragging = false;
  self->settlePending = true;
  self->Speed = self->SettleSpeed;
}

void Game_Shell_ScrollSnap_ClearWaiting(Snap* self, const MethodInfo*) { Checked(self)->waiting = false; }

// Works out the smallest scroll that brings the whole item into view. For a vertical list, take
// content 1000, viewport 400, an item 100 high at y -700, the viewport at 0 and the list at its
// top: range is 600, itemPosition 300, scrollOffset 600 and the window 650 to 950.
void Game_Shell_ScrollSnap_ScrollTo(Snap* self, OrvexEngine_GameObject_o* itemObject, const MethodInfo*) {
  Game_Shell_ScrollSnap_ScrollTo_ResolveUsages();
  auto* item = Checked(ComponentOnObject<OrvexEngine_RectTransform_o>(Checked(itemObject), Game_Shell_ScrollSnap_ScrollTo_use_rectClass));
  Checked(self)->item = item;
  const bool vertical = Vertical(self);
  const V2 view = Anchored(self->viewport);
  const V2 at = Anchored(item);
  self->offset = V2{view.x - at.x, view.y - at.y};
  self->range = Extent(self, vertical);
  const V2 itemSize = SizeOf(item);
  const V2 viewSize = SizeOf(self->viewport);
  if (vertical) {
    // Vertical normalised position is 1 at the top, so item positions here are measured up from
    // the content's bottom.
    self->itemPosition = SizeOf(self->content).y - self->offset.y;
    self->scrollOffset = OrvexEngine_UI_ScrollRect_get_verticalNormalizedPosition(self->scroll, nullptr) * self->range;
    // Both window ends are drawn in by half the item's size, so an item whose centre is inside
    // them is wholly visible.
    self->windowEnd = self->scrollOffset - itemSize.y * 0.5f + viewSize.y;
    self->windowStart = self->scrollOffset + itemSize.y * 0.5f;
  } else {
    self->itemPosition = -self->offset.x;
    self->scrollOffset = OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(self->scroll, nullptr) * self->range;
    self->windowEnd = self->scrollOffset - itemSize.x * 0.5f + viewSize.x;
    self->windowStart = self->scrollOffset + itemSize.x * 0.5f;
  }
  float b;
  if (self->itemPosition > self->windowEnd) {
    b = (self->itemPosition - self->windowEnd + self->scrollOffset) / self->range;
  } else if (self->itemPosition < self->windowStart) {
    // In the example 300 lies below 650, so b = (300 - 650 + 600) / 600, about 0.417.
    b = (self->itemPosition - self->windowStart + self->scrollOffset) / self->range;
  } else {
    self->waiting = true;
    return;
  }
  // Turns the normalised position into an anchored one: 1 maps to minus half the range and 0 to
  // plus half. The example gives 300 - 250 = 50, up from -300 at the top.
  Axis(self->target, vertical) = self->range * 0.5f - b * self->range;
  self->moving = true;
}

void Game_Shell_ScrollSnap_SnapToNearest(Snap* self, const MethodInfo*) {
  Game_Shell_ScrollSnap_SnapToNearest_ResolveUsages();
  const bool vertical = Vertical(Checked(self));
  // In a vertical list this is the viewport's centre measured down from the content's top: at
  // position -300 with content 1000 it is 200.
  const float f = On(Anchored(self->content), vertical) + On(SizeOf(self->content), vertical) * 0.5f;
  OrvexEngine_Transform_o* content = reinterpret_cast<OrvexEngine_Transform_o*>(self->content);
  const int32_t children = OrvexEngine_Transform_get_childCount(content, nullptr);
  OrvexEngine_RectTransform_o* nearest = nullptr;
  float best = FLT_MAX;
  for (int32_t i = 0; i < children; ++i) {
    auto* child = ComponentOf<OrvexEngine_RectTransform_o>(OrvexEngine_Transform_GetChild(content, i, nullptr), Game_Shell_ScrollSnap_SnapToNearest_use_rectClass);
    if (!Present(child)) continue;
    const OrvexEngine_Rect_t r = Game_Shell_ScrollSnap_ItemRect(self, child, nullptr);
    const float min = vertical ? r.m_YMin : r.m_XMin;
    const float max = min + (vertical ? r.m_Height : r.m_Width);
    // The first item containing the line wins at once. Both bounds are strict, so a line exactly
    // on an edge falls through to the distance test below, where a tie keeps the earlier child.
    if (min < f && f < max) {
      Game_Shell_ScrollSnap_SnapTo(self, child, nullptr);
      return;
    }
    const float distance = std::fmin(std::fabs(f - min), std::fabs(f - max));
    if (distance < best) {
      best = distance;
      nearest = child;
    }
  }
  // With no usable child the content stays where it is.
  if (nearest != nullptr) Game_Shell_ScrollSnap_SnapTo(self, nearest, nullptr);
}

void Game_Shell_ScrollSnap_SnapTo(Snap* self, OrvexEngine_RectTransform_o* item, const MethodInfo*) {
  const bool vertical = Vertical(Checked(self));
  const OrvexEngine_Rect_t r = Game_Shell_ScrollSnap_ItemRect(self, item, nullptr);
  self->moving = true;
  // Starting from the current position keeps the cross axis still; only the scrolling component is
  // replaced below.
  self->target = Anchored(self->content);
  const float centre = vertical ? r.m_YMin + r.m_Height * 0.5f : r.m_XMin + r.m_Width * 0.5f;
  const float extent = Extent(self, vertical);
  // Inverts the centre-line sum in SnapToNearest: with content 1000, an item centred at 450 gives
  // -50. An item centred at 100 would give -400, which with an extent of 600 is raised to -300, so
  // the list stops at its start.
  float t = centre + On(SizeOf(self->content), vertical) * -0.5f;
  if (t < extent * -0.5f) t = extent * -0.5f;
  Axis(self->target, vertical) = t;
}
