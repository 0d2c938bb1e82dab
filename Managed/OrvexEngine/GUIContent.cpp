// What a control shows. The three temporary contents are made once, by the class initialiser, and reused by
// every control call so that drawing allocates nothing; the end of a normal pass clears them so that no
// text or texture stays reachable through them.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

namespace {

// Builds GUIContent objects and hands out a few shared ones kept in the class's static fields.
// ContentStatics runs the static constructor before it returns those fields, so the Temp methods
// and ClearStaticCache can use the shared contents without a null test. The class initialiser
// reads the fields directly, because it is the code that fills them. Each Temp call writes into
// the same object as the one before, so its result holds good only until the next call of that
// kind, while Temp_Texts allocates new contents.
OrvexEngine_GUIContent_StaticFields* ContentStatics(TravikClass* contentClass) {
  travik::vm::Runtime::RunStaticConstructor(contentClass);
  return static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields);
}

OrvexEngine_GUIContent_o* NewContent(TravikClass* contentClass) {
  auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik::vm::Object::New(contentClass));
  OrvexEngine_GUIContent_ctor(content, nullptr);
  return content;
}

}  // namespace

// Text and tooltip start at the resolved `empty` string rather than null, so a fresh content
// differs from one that ClearStaticCache has been over, whose text or image is null.
void OrvexEngine_GUIContent_ctor(OrvexEngine_GUIContent_o* self, const MethodInfo*) {
  OrvexEngine_GUIContent_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  self->m_Text = OrvexEngine_GUIContent_ctor_use_empty;
  self->m_Image = nullptr;
  self->m_Tooltip = OrvexEngine_GUIContent_ctor_use_empty;
}
// The text is stored as passed: a null stays null and is not replaced by `empty`.
void OrvexEngine_GUIContent_ctor_Text(OrvexEngine_GUIContent_o* self, TravikString* text, const MethodInfo*) {
  OrvexEngine_GUIContent_ctor_Text_ResolveUsages();
  System_Object_ctor(self, nullptr);
  self->m_Text = text;
  self->m_Image = nullptr;
  self->m_Tooltip = OrvexEngine_GUIContent_ctor_Text_use_empty;
}
// The copy is shallow. Both contents refer to the same strings and texture, but setting a field on
// one later leaves the other alone. A null source raises before any field is read.
void OrvexEngine_GUIContent_ctor_Copy(OrvexEngine_GUIContent_o* self, OrvexEngine_GUIContent_o* src, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  if (src == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->m_Text = src->m_Text;
  self->m_Image = src->m_Image;
  self->m_Tooltip = src->m_Tooltip;
}
void OrvexEngine_GUIContent_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIContent_cctor_ResolveUsages();
  TravikClass* contentClass = OrvexEngine_GUIContent_cctor_use_contentClass;
  auto* statics = static_cast<OrvexEngine_GUIContent_StaticFields*>(contentClass->staticFields);
  statics->s_Text = NewContent(contentClass);
  statics->s_Image = NewContent(contentClass);
  statics->s_TextImage = NewContent(contentClass);
  statics->none = NewContent(contentClass);
}

TravikString* OrvexEngine_GUIContent_get_text(OrvexEngine_GUIContent_o* self, const MethodInfo*) {
  return self->m_Text;
}
void OrvexEngine_GUIContent_set_text(OrvexEngine_GUIContent_o* self, TravikString* value, const MethodInfo*) {
  self->m_Text = value;
}
TravikString* OrvexEngine_GUIContent_get_tooltip(OrvexEngine_GUIContent_o* self, const MethodInfo*) {
  return self->m_Tooltip;
}

// The tooltip is reset because the previous user of this shared object may have left one behind.
// The image is not touched. A second call before the first result is consumed replaces the first
// caller's text.
OrvexEngine_GUIContent_o* OrvexEngine_GUIContent_Temp(TravikObject*, TravikString* t, const MethodInfo*) {
  OrvexEngine_GUIContent_Temp_ResolveUsages();
  OrvexEngine_GUIContent_o* content = ContentStatics(OrvexEngine_GUIContent_Temp_use_contentClass)->s_Text;
  content->m_Text = t;
  content->m_Tooltip = OrvexEngine_GUIContent_Temp_use_empty;
  return content;
}
OrvexEngine_GUIContent_o* OrvexEngine_GUIContent_Temp_Image(TravikObject*, OrvexEngine_Texture_o* i, const MethodInfo*) {
  OrvexEngine_GUIContent_Temp_Image_ResolveUsages();
  OrvexEngine_GUIContent_o* content = ContentStatics(OrvexEngine_GUIContent_Temp_Image_use_contentClass)->s_Image;
  content->m_Image = i;
  content->m_Tooltip = OrvexEngine_GUIContent_Temp_Image_use_empty;
  return content;
}
// A list of captions becomes contents of its own: callers keep these (toolbars and grids hold them across
// their call), so nothing here is shared.
TravikArray* OrvexEngine_GUIContent_Temp_Texts(TravikObject*, TravikArray* texts, const MethodInfo*) {
  OrvexEngine_GUIContent_Temp_Texts_ResolveUsages();
  if (texts == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikClass* contentClass = OrvexEngine_GUIContent_Temp_Texts_use_contentClass;
  // The result has one content per caption, in the same order. An empty input gives an empty
  // array, and a null caption gives a content with null text, not a null element.
  const int32_t count = static_cast<int32_t>(travik_array_length(texts));
  TravikArray* result = travik_array_new(contentClass, count);
  auto* const* in = static_cast<TravikString* const*>(TravikArrayElements(texts));
  for (int32_t i = 0; i < count; ++i) {
    auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik::vm::Object::New(contentClass));
    OrvexEngine_GUIContent_ctor_Text(content, in[i], nullptr);
    static_cast<OrvexEngine_GUIContent_o**>(TravikArrayElements(result))[i] = content;
  }
  return result;
}

void OrvexEngine_GUIContent_ClearStaticCache(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIContent_ClearStaticCache_ResolveUsages();
  OrvexEngine_GUIContent_StaticFields* statics = ContentStatics(OrvexEngine_GUIContent_ClearStaticCache_use_contentClass);
  TravikString* empty = OrvexEngine_GUIContent_ClearStaticCache_use_empty;
  // Only references are dropped here; the content objects stay in the static fields, so the next
  // Temp call can fill them again without a null test.
  statics->s_Text->m_Text = nullptr;
  statics->s_Text->m_Tooltip = empty;
  statics->s_Image->m_Image = nullptr;
  statics->s_Image->m_Tooltip = empty;
  statics->s_TextImage->m_Text = nullptr;
  statics->s_TextImage->m_Image = nullptr;
}
