// Measuring content for layout: the style's measuring members over the GUI module's natives, and the
// word-wrapping entry, whose height is asked for at the width the width pass gave it.
#include "GUILayoutCalls.h"
#include "OrvexEngine.h"
#include "TravikApi.h"

using namespace orvex_engine::gui_layout;

namespace {

using LayoutContent = OrvexEngine_GUIContent_o;
using LayoutSizer = OrvexEngine_GUIWordWrapSizer_o;

intptr_t LayoutStylePointer(LayoutStyle* style) { return LayoutChecked(style)->m_Ptr; }

}  // namespace

OrvexEngine_Vector2_t OrvexEngine_GUIStyle_CalcSize(LayoutStyle* self, LayoutContent* content, const MethodInfo*) {
  OrvexEngine_Vector2_t size{};
  OrvexEngine_GUIStyle_Internal_CalcSize(nullptr, LayoutStylePointer(self), content, &size, nullptr);
  return size;
}

OrvexEngine_Vector2_t OrvexEngine_GUIStyle_CalcSizeWithConstraints(LayoutStyle* self, LayoutContent* content,
                                                                   OrvexEngine_Vector2_t constraints, const MethodInfo*) {
  OrvexEngine_Vector2_t size{};
  OrvexEngine_GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(nullptr, LayoutStylePointer(self), content, &constraints, &size,
                                                                      nullptr);
  return size;
}

float OrvexEngine_GUIStyle_CalcHeight(LayoutStyle* self, LayoutContent* content, float width, const MethodInfo*) {
  return OrvexEngine_GUIStyle_Internal_CalcHeight(nullptr, LayoutStylePointer(self), content, width, nullptr);
}

void OrvexEngine_GUIStyle_CalcMinMaxWidth(LayoutStyle* self, LayoutContent* content, float* minWidth, float* maxWidth,
                                          const MethodInfo*) {
  OrvexEngine_GUIStyle_Internal_CalcMinMaxWidth(nullptr, LayoutStylePointer(self), content, minWidth, maxWidth, nullptr);
}

void OrvexEngine_GUIWordWrapSizer_ctor(LayoutSizer* self, LayoutStyle* style, LayoutContent* content, TravikArray* options,
                                       const MethodInfo*) {
  OrvexEngine_GUIWordWrapSizer_ctor_ResolveUsages();
  OrvexEngine_GUILayoutEntry_ctor(LayoutChecked(self), 0, 0, 0, 0, style, nullptr);
  auto* copy = reinterpret_cast<LayoutContent*>(travik_object_new(OrvexEngine_GUIWordWrapSizer_ctor_use_contentClass));
  OrvexEngine_GUIContent_ctor_Copy(copy, content, nullptr);
  self->m_Content = copy;
  LayoutApplyOptionsOf(self, options);
  self->m_ForcedMinHeight = self->minHeight;
  self->m_ForcedMaxHeight = self->maxHeight;
}

// A width an option gave stays; only the unset ones are measured.
void OrvexEngine_GUIWordWrapSizer_CalcWidth(LayoutSizer* self, const MethodInfo*) {
  if (LayoutChecked(self)->minWidth != 0 && self->maxWidth != 0) return;
  float minWidth = 0, maxWidth = 0;
  OrvexEngine_GUIStyle_CalcMinMaxWidth(LayoutChecked(self->m_Style), self->m_Content, &minWidth, &maxWidth, nullptr);
  if (self->minWidth == 0) self->minWidth = minWidth;
  if (self->maxWidth == 0) self->maxWidth = maxWidth;
}

// Starting from the forced heights each time makes a second height pass (a scroll view that showed its
// bar) measure at the new width instead of keeping the first pass's height.
void OrvexEngine_GUIWordWrapSizer_CalcHeight(LayoutSizer* self, const MethodInfo*) {
  if (LayoutChecked(self)->m_ForcedMinHeight != 0 && self->m_ForcedMaxHeight != 0) return;
  const float height = OrvexEngine_GUIStyle_CalcHeight(LayoutChecked(self->m_Style), self->m_Content, self->rect.m_Width, nullptr);
  self->minHeight = self->m_ForcedMinHeight == 0 ? height : self->m_ForcedMinHeight;
  self->maxHeight = self->m_ForcedMaxHeight != 0 ? self->m_ForcedMaxHeight : height;
}
