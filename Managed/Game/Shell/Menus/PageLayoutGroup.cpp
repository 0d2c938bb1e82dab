// A horizontal layout of full-width pages: along the axis every child is as long as the rectangle of the
// group's parent (the viewport); across it, children size as in the standard horizontal group.
#include <algorithm>

#include "ManagedLists.h"
#include "MenuSupport.h"

using namespace game_menus;

namespace {

using Pages = Game_Shell_PageLayoutGroup_o;
using Group = OrvexEngine_UI_LayoutGroup_o;

Group* AsGroup(Pages* self) { return reinterpret_cast<Group*>(Checked(self)); }

// The axis convention used throughout this group: 0 reads the width and 1 reads the height of the
// rectangle.
float SizeOf(OrvexEngine_RectTransform_o* rect, int32_t axis) {
  OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(Checked(rect), nullptr);
  return axis == 0 ? r.m_Width : r.m_Height;
}

// The size along the axis of the rectangle of the group's parent.
float ParentSize(Pages* self, int32_t axis) {
  // The parent is read as a RectTransform with no class test, so the group has to sit directly
  // under a UI rectangle. The group's own rectangle plays no part in the page length.
  OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parent(TransformOf(self), nullptr);
  return SizeOf(reinterpret_cast<OrvexEngine_RectTransform_o*>(Checked(parent)), axis);
}

// Yields both sides together, left plus right for axis 0 and top plus bottom for axis 1. Code that
// needs only the leading side, as the page placement does, has to ask the offset itself.
float Padding(Pages* self, int32_t axis) {
  OrvexEngine_RectOffset_o* padding = OrvexEngine_UI_LayoutGroup_get_padding(AsGroup(self), nullptr);
  return static_cast<float>(axis == 0 ? OrvexEngine_RectOffset_get_horizontal(padding, nullptr) : OrvexEngine_RectOffset_get_vertical(padding, nullptr));
}

bool ForceExpand(Pages* self, int32_t axis) { return axis == 0 ? self->m_ChildForceExpandWidth : self->m_ChildForceExpandHeight; }

orvex_engine::ObjectList* Children(Pages* self) {
  return orvex_engine::AsObjectList(OrvexEngine_UI_LayoutGroup_get_rectChildren(AsGroup(self), nullptr));
}

}  // namespace

// Both expand flags start on, so by default a page reports a flexible size of 1 on either axis and
// may stretch over the group's full height. They are set ahead of the base constructor, in the
// order C# runs field initialisers.
void Game_Shell_PageLayoutGroup_ctor(Pages* self, const MethodInfo*) {
  self->m_ChildForceExpandWidth = true;
  self->m_ChildForceExpandHeight = true;
  OrvexEngine_UI_LayoutGroup_ctor(AsGroup(self), nullptr);
}

float Game_Shell_PageLayoutGroup_get_Spacing(Pages* self, const MethodInfo*) { return Checked(self)->m_Spacing; }
// The field goes by address to the base group's SetProperty instead of being assigned here, which
// leaves the write to the base; a direct store to m_Spacing would bypass it. The two expand
// setters follow the same rule.
void Game_Shell_PageLayoutGroup_set_Spacing(Pages* self, float value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Single(AsGroup(self), &self->m_Spacing, value, nullptr);
}
bool Game_Shell_PageLayoutGroup_get_ChildForceExpandWidth(Pages* self, const MethodInfo*) { return Checked(self)->m_ChildForceExpandWidth; }
void Game_Shell_PageLayoutGroup_set_ChildForceExpandWidth(Pages* self, bool value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Boolean(AsGroup(self), &self->m_ChildForceExpandWidth, value, nullptr);
}
bool Game_Shell_PageLayoutGroup_get_ChildForceExpandHeight(Pages* self, const MethodInfo*) { return Checked(self)->m_ChildForceExpandHeight; }
void Game_Shell_PageLayoutGroup_set_ChildForceExpandHeight(Pages* self, bool value, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_SetProperty_System_Boolean(AsGroup(self), &self->m_ChildForceExpandHeight, value, nullptr);
}

// The base call comes first because CalcAlongAxis then counts the base group's rectChildren. The
// vertical pass makes no base call of its own and works from that same list.
void Game_Shell_PageLayoutGroup_CalculateLayoutInputHorizontal(Pages* self, const MethodInfo*) {
  OrvexEngine_UI_LayoutGroup_CalculateLayoutInputHorizontal(AsGroup(self), nullptr);
  Game_Shell_PageLayoutGroup_CalcAlongAxis(self, 0, nullptr);
}
void Game_Shell_PageLayoutGroup_CalculateLayoutInputVertical(Pages* self, const MethodInfo*) { Game_Shell_PageLayoutGroup_CalcAlongAxis(self, 1, nullptr); }
void Game_Shell_PageLayoutGroup_SetLayoutHorizontal(Pages* self, const MethodInfo*) { Game_Shell_PageLayoutGroup_SetChildrenAlongAxis(self, 0, nullptr); }
void Game_Shell_PageLayoutGroup_SetLayoutVertical(Pages* self, const MethodInfo*) { Game_Shell_PageLayoutGroup_SetChildrenAlongAxis(self, 1, nullptr); }

// Reports the group's sizes from the viewport and the number of children alone; the children's own
// layout sizes are not asked for. With padding 20, a viewport 800 wide, spacing 10 and three
// pages, the width is 20 + 3 * 810 - 10 = 2440. With no children only the padding remains.
void Game_Shell_PageLayoutGroup_CalcAlongAxis(Pages* self, int32_t axis, const MethodInfo*) {
  const float pad = Padding(self, axis);
  const float page = ParentSize(self, axis);
  const float flexible = ForceExpand(self, axis) ? 1.0f : 0.0f;
  const bool along = axis == 0;
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0.0f;
  const int32_t count = orvex_engine::Count(Children(self));
  for (int32_t i = 0; i < count; ++i) {
    if (along) {
      totalMin += page + self->m_Spacing;
      totalPreferred += page + self->m_Spacing;
      totalFlexible += flexible;
    } else {
      // Across the axis pages lie side by side, so the largest counts, not the sum. Each child
      // offers the same value: a viewport 600 high with padding 20 gives 620 for one page or for
      // ten.
      totalMin = std::max(page + pad, totalMin);
      totalPreferred = std::max(page + pad, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    }
  }
  // The loop adds a spacing after every page, including the last, which has no neighbour. The
  // count test keeps an empty group at its padding instead of padding less one spacing.
  if (along && count > 0) {
    totalMin -= self->m_Spacing;
    totalPreferred -= self->m_Spacing;
  }
  OrvexEngine_UI_LayoutGroup_SetLayoutInputForAxis(AsGroup(self), totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis, nullptr);
}

// Places the children in list order. Along the axis neither a child's own sizes nor the expand
// flag matter; across it both do.
void Game_Shell_PageLayoutGroup_SetChildrenAlongAxis(Pages* self, int32_t axis, const MethodInfo*) {
  Group* group = AsGroup(self);
  orvex_engine::ObjectList* children = Children(self);
  const int32_t count = orvex_engine::Count(children);
  if (axis == 0) {
    const float page = ParentSize(self, axis);
    // Only the left padding shifts the first page. With left padding 10, pages of 800 and spacing
    // 10, the pages start at 10, 820 and 1630.
    float pos = static_cast<float>(OrvexEngine_RectOffset_get_left(OrvexEngine_UI_LayoutGroup_get_padding(group, nullptr), nullptr));
    for (int32_t i = 0; i < count; ++i) {
      auto* child = reinterpret_cast<OrvexEngine_RectTransform_o*>(orvex_engine::At(children, i));
      OrvexEngine_UI_LayoutGroup_SetChildAlongAxis(group, child, axis, pos, page, nullptr);
      pos += page + self->m_Spacing;
    }
    return;
  }
  // Here the group's own rectangle sets the limit, whereas CalcAlongAxis measures the parent's.
  const float size = SizeOf(OrvexEngine_UI_LayoutGroup_get_rectTransform(group, nullptr), axis);
  const float inner = size - Padding(self, axis);
  for (int32_t i = 0; i < count; ++i) {
    auto* child = reinterpret_cast<OrvexEngine_RectTransform_o*>(orvex_engine::At(children, i));
    const float min = OrvexEngine_UI_LayoutUtility_GetMinSize(nullptr, child, axis, nullptr);
    const float preferred = OrvexEngine_UI_LayoutUtility_GetPreferredSize(nullptr, child, axis, nullptr);
    float flexible = OrvexEngine_UI_LayoutUtility_GetFlexibleSize(nullptr, child, axis, nullptr);
    if (ForceExpand(self, axis)) flexible = std::max(flexible, 1.0f);
    // A child with any flexible size may fill the group, and forced expansion guarantees that by
    // raising the value to at least 1. Otherwise the child stops at its preferred size.
    const float high = flexible > 0.0f ? size : preferred;
    float required = inner;
    // The minimum is tested first and wins even over the padding. With size 600 and padding 20,
    // inner is 580: a child with minimum 100 and preferred 300 gets 300 when not flexible and 580
    // when flexible, while a minimum of 700 yields 700.
    if (required < min) required = min;
    else if (required > high) required = high;
    OrvexEngine_UI_LayoutGroup_SetChildAlongAxis(group, child, axis, OrvexEngine_UI_LayoutGroup_GetStartOffset(group, axis, required, nullptr),
                                                 required, nullptr);
  }
}
