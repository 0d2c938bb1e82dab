// The handles over the native GUI style and rectangle offsets. A style owns its record; the offsets it
// hands out borrow memory inside that record and keep the style alive through their source reference, so
// their finalizers never free. The finalizers run the base finalizer even when the release raises, then
// let it propagate.
#include <cmath>

#include "OrvexEngine.h"
#include "HandleFinalizer.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using orvex_engine::ReleaseThenFinalize;

namespace {

// The style's offset indices as the native record orders them; the managed slots are declared border,
// padding, margin, overflow, so each accessor names its own index.
enum OffsetIndex : int32_t { kBorder = 0, kMargin = 1, kPadding = 2, kOverflow = 3 };

OrvexEngine_RectOffset_o* BorrowedOffset(OrvexEngine_GUIStyle_o* style, OrvexEngine_RectOffset_o*& slot,
                                         TravikClass* offsetClass, int32_t index) {
  if (slot == nullptr) {
    const intptr_t pointer = OrvexEngine_GUIStyle_GetRectOffsetPtr(style, index, nullptr);
    auto* offset = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(offsetClass));
    OrvexEngine_RectOffset_ctor_Borrowed(offset, style, pointer, nullptr);
    slot = offset;
  }
  return slot;
}

void AssignOffset(OrvexEngine_GUIStyle_o* style, int32_t index, OrvexEngine_RectOffset_o* value) {
  if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_GUIStyle_AssignRectOffset(style, index, value->m_Ptr, nullptr);
}

}  // namespace

void OrvexEngine_RectOffset_ctor(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_RectOffset_Init(self, nullptr);
}
void OrvexEngine_RectOffset_ctor_Borrowed(OrvexEngine_RectOffset_o* self, OrvexEngine_GUIStyle_o* sourceStyle,
                                          intptr_t source, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_Ptr = source;
  self->m_SourceStyle = sourceStyle;
}
void OrvexEngine_RectOffset_ctor_Values(OrvexEngine_RectOffset_o* self, int32_t left, int32_t right, int32_t top,
                                        int32_t bottom, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_RectOffset_Init(self, nullptr);
  OrvexEngine_RectOffset_set_left(self, left, nullptr);
  OrvexEngine_RectOffset_set_right(self, right, nullptr);
  OrvexEngine_RectOffset_set_top(self, top, nullptr);
  OrvexEngine_RectOffset_set_bottom(self, bottom, nullptr);
}
// A borrowed record belongs to its style: freeing it here would free memory inside the style's record.
void OrvexEngine_RectOffset_Finalize(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] {
    if (self->m_SourceStyle == nullptr) OrvexEngine_RectOffset_Cleanup(self, nullptr);
  });
}
OrvexEngine_Rect_t OrvexEngine_RectOffset_Add(OrvexEngine_RectOffset_o* self, OrvexEngine_Rect_t rect, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectOffset_INTERNAL_CALL_Add(nullptr, self, &rect, &value, nullptr);
  return value;
}
OrvexEngine_Rect_t OrvexEngine_RectOffset_Remove(OrvexEngine_RectOffset_o* self, OrvexEngine_Rect_t rect,
                                                 const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectOffset_INTERNAL_CALL_Remove(nullptr, self, &rect, &value, nullptr);
  return value;
}
TravikString* OrvexEngine_RectOffset_ToString(OrvexEngine_RectOffset_o* self, const MethodInfo*) {
  OrvexEngine_RectOffset_ToString_ResolveUsages();
  int32_t values[] = {OrvexEngine_RectOffset_get_left(self, nullptr), OrvexEngine_RectOffset_get_right(self, nullptr),
                            OrvexEngine_RectOffset_get_top(self, nullptr), OrvexEngine_RectOffset_get_bottom(self, nullptr)};
  TravikArray* args = travik_array_new(OrvexEngine_RectOffset_ToString_use_objectClass, 4);
  for (int i = 0; i < 4; ++i)
    static_cast<TravikObject**>(TravikArrayElements(args))[i] =
        travik_value_box(OrvexEngine_RectOffset_ToString_use_intClass, &values[i]);
  return OrvexEngine_EngineString_Format(nullptr, OrvexEngine_RectOffset_ToString_use_format, args, nullptr);
}

void OrvexEngine_GUIStyleState_ctor_Borrowed(OrvexEngine_GUIStyleState_o* self, OrvexEngine_GUIStyle_o* sourceStyle,
                                             intptr_t source, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_SourceStyle = sourceStyle;
  self->m_Ptr = source;
}

void OrvexEngine_GUIStyle_ctor(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_GUIStyle_Init(self, nullptr);
}
void OrvexEngine_GUIStyle_ctor_Copy(OrvexEngine_GUIStyle_o* self, OrvexEngine_GUIStyle_o* other, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  if (other == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_GUIStyle_InitCopy(self, other, nullptr);
}
void OrvexEngine_GUIStyle_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIStyle_cctor_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_GUIStyle_StaticFields*>(OrvexEngine_GUIStyle_cctor_use_styleClass->staticFields);
  statics->showKeyboardFocus = true;
}
void OrvexEngine_GUIStyle_Finalize(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_GUIStyle_Cleanup(self, nullptr); });
}
// Called once the serializer filled the native style. The managed style keeps no copies of native
// values that would need refreshing.
void OrvexEngine_GUIStyle_InternalOnAfterDeserialize(OrvexEngine_GUIStyle_o*, const MethodInfo*) {}

#define ORVEX_GUISTYLE_OFFSET(property, slot, index)                                                       \
  OrvexEngine_RectOffset_o* OrvexEngine_GUIStyle_get_##property(OrvexEngine_GUIStyle_o* self, const MethodInfo*) { \
    OrvexEngine_GUIStyle_get_##property##_ResolveUsages();                                                  \
    return BorrowedOffset(self, self->slot, OrvexEngine_GUIStyle_get_##property##_use_offsetClass, index);  \
  }                                                                                                         \
  void OrvexEngine_GUIStyle_set_##property(OrvexEngine_GUIStyle_o* self, OrvexEngine_RectOffset_o* value,   \
                                           const MethodInfo*) {                                             \
    AssignOffset(self, index, value);                                                                       \
  }
ORVEX_GUISTYLE_OFFSET(border, m_Border, kBorder)
ORVEX_GUISTYLE_OFFSET(margin, m_Margin, kMargin)
ORVEX_GUISTYLE_OFFSET(padding, m_Padding, kPadding)
ORVEX_GUISTYLE_OFFSET(overflow, m_Overflow, kOverflow)
#undef ORVEX_GUISTYLE_OFFSET

OrvexEngine_Vector2_t OrvexEngine_GUIStyle_get_contentOffset(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_GUIStyle_INTERNAL_get_contentOffset(self, &value, nullptr);
  return value;
}
void OrvexEngine_GUIStyle_set_contentOffset(OrvexEngine_GUIStyle_o* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  OrvexEngine_GUIStyle_INTERNAL_set_contentOffset(self, &value, nullptr);
}

// Image above text (2) keeps the height of the image; otherwise wrapped text grows with a narrower width.
bool OrvexEngine_GUIStyle_get_isHeightDependantOnWidth(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  return OrvexEngine_GUIStyle_get_fixedHeight(self, nullptr) == 0 && OrvexEngine_GUIStyle_get_wordWrap(self, nullptr) &&
         OrvexEngine_GUIStyle_get_imagePosition(self, nullptr) != 2;
}

OrvexEngine_GUIStyle_o* OrvexEngine_GUIStyle_get_none(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIStyle_get_none_ResolveUsages();
  TravikClass* styleClass = OrvexEngine_GUIStyle_get_none_use_styleClass;
  travik::vm::Runtime::RunStaticConstructor(styleClass);
  auto* statics = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields);
  if (statics->s_None == nullptr) {
    auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(styleClass));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    statics->s_None = style;
  }
  return statics->s_None;
}

// A fixed size wins; otherwise the content plus the padding, summed left to right, rounded up.
OrvexEngine_Vector2_t OrvexEngine_GUIStyle_CalcScreenSize(OrvexEngine_GUIStyle_o* self, OrvexEngine_Vector2_t contentSize,
                                                          const MethodInfo*) {
  OrvexEngine_RectOffset_o* padding = OrvexEngine_GUIStyle_get_padding(self, nullptr);
  const float fixedWidth = OrvexEngine_GUIStyle_get_fixedWidth(self, nullptr);
  const float fixedHeight = OrvexEngine_GUIStyle_get_fixedHeight(self, nullptr);
  OrvexEngine_Vector2_t size{};
  if (fixedWidth != 0) {
    size.x = fixedWidth;
  } else {
    float width = contentSize.x + static_cast<float>(OrvexEngine_RectOffset_get_left(padding, nullptr));
    width += static_cast<float>(OrvexEngine_RectOffset_get_right(padding, nullptr));
    size.x = std::ceil(width);
  }
  if (fixedHeight != 0) {
    size.y = fixedHeight;
  } else {
    float height = contentSize.y + static_cast<float>(OrvexEngine_RectOffset_get_top(padding, nullptr));
    height += static_cast<float>(OrvexEngine_RectOffset_get_bottom(padding, nullptr));
    size.y = std::ceil(height);
  }
  return size;
}

TravikString* OrvexEngine_GUIStyle_ToString(OrvexEngine_GUIStyle_o* self, const MethodInfo*) {
  OrvexEngine_GUIStyle_ToString_ResolveUsages();
  TravikArray* args = travik_array_new(OrvexEngine_GUIStyle_ToString_use_objectClass, 1);
  static_cast<TravikObject**>(TravikArrayElements(args))[0] =
      reinterpret_cast<TravikObject*>(OrvexEngine_GUIStyle_get_name(self, nullptr));
  return OrvexEngine_EngineString_Format(nullptr, OrvexEngine_GUIStyle_ToString_use_format, args, nullptr);
}
