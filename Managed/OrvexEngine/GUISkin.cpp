// Skins: the twenty built-in styles, custom styles found by name without regard to case, the error style
// a failed look-up answers, and the current skin whose font every style without one uses. Also the
// display mask a GUI callback declares with its attribute.
#include <cstring>
#include <cwctype>
#include <string>

#include "EnumNames.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

using StyleMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// Runs the class's static constructor before handing out the static fields, because a static read
// ahead of it would see fields not yet set up. The functions here that need the current skin, the
// error style or the change delegate fetch them through this.
OrvexEngine_GUISkin_StaticFields* SkinStatics(TravikClass* skinClass) {
  travik::vm::Runtime::RunStaticConstructor(skinClass);
  return static_cast<OrvexEngine_GUISkin_StaticFields*>(skinClass->staticFields);
}

// Gives the cache its dictionary type, which the field is not declared with. The result is null
// until a build has run, so FindStyle and GetEnumerator test the field and build before they call
// this.
StyleMap* Styles(OrvexEngine_GUISkin_o* skin) { return reinterpret_cast<StyleMap*>(skin->m_Styles); }

// Folds one UTF-16 unit to one unit, so a folded name has the same length as the original.
// FoldedKey relies on that when it sizes its copy.
char16_t FoldCase(char16_t c) {
  // ASCII is folded by arithmetic, without asking the C locale: 'B' is 66 and becomes 98, 'b',
  // while digits, signs and lower-case letters come back unchanged.
  if (c < 128) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  // Going up before coming down joins letters that share a capital. Where the locale maps them,
  // the Greek final sigma and the ordinary small sigma both rise to the same capital and come down
  // as one letter.
  return static_cast<char16_t>(std::towlower(std::towupper(c)));
}

// The dictionary's key of a style name: the name with its letters folded, the name itself when folding
// changes nothing (the built-in keys and most look-ups), so a look-up allocates only for mixed case.
TravikObject* FoldedKey(TravikString* name) {
  const int32_t length = travik_string_length(name);
  const char16_t* chars = travik_string_chars(name);
  // Counts the leading units that folding leaves alone. For "box" it reaches 3, the length, and
  // the given string itself is the key; for "Button" it stops at 0 and a copy is made. An empty
  // name stops at once with 0 equal to 0 and is returned as it is.
  int32_t first = 0;
  while (first < length && FoldCase(chars[first]) == chars[first]) ++first;
  if (first == length) return reinterpret_cast<TravikObject*>(name);
  TravikString* folded = travik::vm::String::NewSize(length);
  char16_t* out = travik_string_chars(folded);
  // Starts again from 0 instead of from the first changed unit, since the new string holds nothing
  // of the unchanged prefix yet.
  for (int32_t i = 0; i < length; ++i) out[i] = FoldCase(chars[i]);
  return reinterpret_cast<TravikObject*>(folded);
}

// Allocation and construction are separate steps here: the constructor call is what runs the
// style's Init, so an object straight from travik_object_new is not yet usable as a style.
OrvexEngine_GUIStyle_o* NewStyle(TravikClass* styleClass) {
  auto* style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik_object_new(styleClass));
  OrvexEngine_GUIStyle_ctor(style, nullptr);
  return style;
}

// The built-in slots in declaration order.
OrvexEngine_GUIStyle_o** BuiltIn(OrvexEngine_GUISkin_o* skin, int index) {
  // Holds the addresses of the fields, not their values, so a caller can fill an empty slot
  // through the result. The index is not checked and must lie in 0 to 19. Index 4 is the text
  // field and 6 the window, whereas the cache's entry table puts the window fifth.
  OrvexEngine_GUIStyle_o** slots[] = {
      &skin->m_box,          &skin->m_button,
      &skin->m_toggle,       &skin->m_label,
      &skin->m_textField,    &skin->m_textArea,
      &skin->m_window,       &skin->m_horizontalSlider,
      &skin->m_horizontalSliderThumb, &skin->m_verticalSlider,
      &skin->m_verticalSliderThumb,   &skin->m_horizontalScrollbar,
      &skin->m_horizontalScrollbarThumb, &skin->m_horizontalScrollbarLeftButton,
      &skin->m_horizontalScrollbarRightButton, &skin->m_verticalScrollbar,
      &skin->m_verticalScrollbarThumb, &skin->m_verticalScrollbarUpButton,
      &skin->m_verticalScrollbarDownButton, &skin->m_ScrollView};
  return slots[index];
}
// Must equal the number of addresses in BuiltIn's table. A larger count would index past the
// table's end, and a smaller one would leave the last slots null when the cache names their
// styles.
constexpr int kBuiltInCount = 20;

}  // namespace

// Leaves the style cache unbuilt. It comes into being at the first enable, setter call, look-up or
// enumeration, whichever happens first.
void OrvexEngine_GUISkin_ctor(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  OrvexEngine_GUISkin_ctor_ResolveUsages();
  OrvexEngine_ScriptableObject_ctor(self, nullptr);
  // The one element starts out null. The cache build skips null elements, so a fresh skin has an
  // array to show but contributes no custom style.
  self->m_CustomStyles = travik_array_new(OrvexEngine_GUISkin_ctor_use_styleClass, 1);
  auto* settings = reinterpret_cast<OrvexEngine_GUISettings_o*>(travik_object_new(OrvexEngine_GUISkin_ctor_use_settingsClass));
  OrvexEngine_GUISettings_ctor(settings, nullptr);
  self->m_Settings = settings;
}
OrvexEngine_GUISettings_o* OrvexEngine_GUISkin_get_settings(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self->m_Settings;
}
void OrvexEngine_GUISkin_OnEnable(OrvexEngine_GUISkin_o* self, const MethodInfo*) { OrvexEngine_GUISkin_Apply(self, nullptr); }

// The common path after a change: the enable callback and the setters for the font, the styles and
// the custom array end here, so the cache is rebuilt in full each time. Setting five styles in a
// row therefore means five builds.
void OrvexEngine_GUISkin_Apply(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  OrvexEngine_GUISkin_Apply_ResolveUsages();
  // A null array is reported but does not stop the build, which then registers the built-in styles
  // alone.
  if (self->m_CustomStyles == nullptr)
    OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUISkin_Apply_use_nullCustomStyles), nullptr);
  OrvexEngine_GUISkin_BuildStyleCache(self, nullptr);
}

// Built from scratch: the built-ins under their keys in the entry order (the window comes before the
// text fields), then the custom styles under their own names, a later one replacing an earlier one with
// the same name, built-ins included.
void OrvexEngine_GUISkin_BuildStyleCache(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  OrvexEngine_GUISkin_BuildStyleCache_ResolveUsages();
  TravikClass* styleClass = OrvexEngine_GUISkin_BuildStyleCache_use_styleClass;
  // Empty slots are filled before the entry table below is made, because that table copies the
  // style pointers and would otherwise carry nulls into the dictionary and into set_name. It also
  // means that assigning null to a style property ends with a new default style in the slot.
  for (int i = 0; i < kBuiltInCount; ++i)
    if (*BuiltIn(self, i) == nullptr) *BuiltIn(self, i) = NewStyle(styleClass);
  auto* map = reinterpret_cast<StyleMap*>(travik::vm::Object::New(OrvexEngine_GUISkin_BuildStyleCache_use_mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  // A new dictionary replaces the old one instead of the old one being cleared, so an enumerator
  // taken earlier goes on walking the dictionary it started with.
  self->m_Styles = reinterpret_cast<decltype(self->m_Styles)>(map);
  const struct {
    OrvexEngine_GUIStyle_o* style;
    TravikString* key;
  } entries[] = {
      {self->m_box, OrvexEngine_GUISkin_BuildStyleCache_use_box},
      {self->m_button, OrvexEngine_GUISkin_BuildStyleCache_use_button},
      {self->m_toggle, OrvexEngine_GUISkin_BuildStyleCache_use_toggle},
      {self->m_label, OrvexEngine_GUISkin_BuildStyleCache_use_label},
      {self->m_window, OrvexEngine_GUISkin_BuildStyleCache_use_window},
      {self->m_textField, OrvexEngine_GUISkin_BuildStyleCache_use_textField},
      {self->m_textArea, OrvexEngine_GUISkin_BuildStyleCache_use_textArea},
      {self->m_horizontalSlider, OrvexEngine_GUISkin_BuildStyleCache_use_horizontalSlider},
      {self->m_horizontalSliderThumb, OrvexEngine_GUISkin_BuildStyleCache_use_horizontalSliderThumb},
      {self->m_verticalSlider, OrvexEngine_GUISkin_BuildStyleCache_use_verticalSlider},
      {self->m_verticalSliderThumb, OrvexEngine_GUISkin_BuildStyleCache_use_verticalSliderThumb},
      {self->m_horizontalScrollbar, OrvexEngine_GUISkin_BuildStyleCache_use_horizontalScrollbar},
      {self->m_horizontalScrollbarThumb, OrvexEngine_GUISkin_BuildStyleCache_use_horizontalScrollbarThumb},
      {self->m_horizontalScrollbarLeftButton, OrvexEngine_GUISkin_BuildStyleCache_use_horizontalScrollbarLeftButton},
      {self->m_horizontalScrollbarRightButton, OrvexEngine_GUISkin_BuildStyleCache_use_horizontalScrollbarRightButton},
      {self->m_verticalScrollbar, OrvexEngine_GUISkin_BuildStyleCache_use_verticalScrollbar},
      {self->m_verticalScrollbarThumb, OrvexEngine_GUISkin_BuildStyleCache_use_verticalScrollbarThumb},
      {self->m_verticalScrollbarUpButton, OrvexEngine_GUISkin_BuildStyleCache_use_verticalScrollbarUpButton},
      {self->m_verticalScrollbarDownButton, OrvexEngine_GUISkin_BuildStyleCache_use_verticalScrollbarDownButton},
      {self->m_ScrollView, OrvexEngine_GUISkin_BuildStyleCache_use_scrollView},
  };
  // These keys go in as they stand, without FoldedKey, so they have to be in folded form already:
  // FindStyle folds what it is asked for and would miss a key holding a capital.
  for (const auto& entry : entries) {
    System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
        map, reinterpret_cast<TravikObject*>(entry.key), reinterpret_cast<TravikObject*>(entry.style), nullptr);
    // Overwrites whatever name the style had with its slot's key. When one style object sits in
    // both the box and the button slot, both keys find it, but it ends up named after the button,
    // which comes later in the table.
    OrvexEngine_GUIStyle_set_name(entry.style, entry.key, nullptr);
  }
  if (TravikArray* custom = self->m_CustomStyles) {
    const uint32_t count = travik_array_length(custom);
    for (uint32_t i = 0; i < count; ++i) {
      OrvexEngine_GUIStyle_o* style = static_cast<OrvexEngine_GUIStyle_o**>(TravikArrayElements(custom))[i];
      // Arrays may hold gaps, and a null element has no name to be filed under.
      if (style == nullptr) continue;
      // The key is taken from the name at this moment, so renaming a style later has no effect on
      // look-ups until the next build. When a custom name folds to a built-in key, only the
      // dictionary entry changes: FindStyle then answers the custom style, while the skin's
      // property still returns the built-in one.
      System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
          map, FoldedKey(OrvexEngine_GUIStyle_get_name(style, nullptr)), reinterpret_cast<TravikObject*>(style), nullptr);
    }
  }
  // The error style is one object shared by the skins, and each build sets its stretching and its
  // opaque red again, undoing changes made to those two settings in between.
  OrvexEngine_GUIStyle_o* error = OrvexEngine_GUISkin_get_error(nullptr, nullptr);
  OrvexEngine_GUIStyle_set_stretchHeight(error, true, nullptr);
  OrvexEngine_GUIStyleState_set_textColor(OrvexEngine_GUIStyle_get_normal(error, nullptr), OrvexEngine_Color_t{1, 0, 0, 1},
                                          nullptr);
}

OrvexEngine_Font_o* OrvexEngine_GUISkin_get_font(OrvexEngine_GUISkin_o* self, const MethodInfo*) { return self->m_Font; }
void OrvexEngine_GUISkin_set_font(OrvexEngine_GUISkin_o* self, OrvexEngine_Font_o* value, const MethodInfo*) {
  OrvexEngine_GUISkin_set_font_ResolveUsages();
  self->m_Font = value;
  // The default font belongs to the current skin alone, so changing the font of another skin must
  // not touch it. That skin's font is passed on later, when MakeCurrent runs for it.
  if (SkinStatics(OrvexEngine_GUISkin_set_font_use_skinClass)->current == self)
    OrvexEngine_GUIStyle_SetDefaultFont(nullptr, value, nullptr);
  OrvexEngine_GUISkin_Apply(self, nullptr);
}

// Produces a getter and a setter per slot. The getter reads the field and not the dictionary, so
// it ignores a custom style of the same name. The setter stores first and applies afterwards,
// because the build reads the slot.
#define ORVEX_GUISKIN_STYLE(property, slot)                                                                     \
  OrvexEngine_GUIStyle_o* OrvexEngine_GUISkin_get_##property(OrvexEngine_GUISkin_o* self, const MethodInfo*) { \
    return self->slot;                                                                                          \
  }                                                                                                             \
  void OrvexEngine_GUISkin_set_##property(OrvexEngine_GUISkin_o* self, OrvexEngine_GUIStyle_o* value,           \
                                          const MethodInfo*) {                                                  \
    self->slot = value;                                                                                         \
    OrvexEngine_GUISkin_Apply(self, nullptr);                                                                   \
  }
ORVEX_GUISKIN_STYLE(box, m_box)
ORVEX_GUISKIN_STYLE(button, m_button)
ORVEX_GUISKIN_STYLE(toggle, m_toggle)
ORVEX_GUISKIN_STYLE(label, m_label)
ORVEX_GUISKIN_STYLE(textField, m_textField)
ORVEX_GUISKIN_STYLE(textArea, m_textArea)
ORVEX_GUISKIN_STYLE(window, m_window)
ORVEX_GUISKIN_STYLE(horizontalSlider, m_horizontalSlider)
ORVEX_GUISKIN_STYLE(horizontalSliderThumb, m_horizontalSliderThumb)
ORVEX_GUISKIN_STYLE(verticalSlider, m_verticalSlider)
ORVEX_GUISKIN_STYLE(verticalSliderThumb, m_verticalSliderThumb)
ORVEX_GUISKIN_STYLE(horizontalScrollbar, m_horizontalScrollbar)
ORVEX_GUISKIN_STYLE(horizontalScrollbarThumb, m_horizontalScrollbarThumb)
ORVEX_GUISKIN_STYLE(horizontalScrollbarLeftButton, m_horizontalScrollbarLeftButton)
ORVEX_GUISKIN_STYLE(horizontalScrollbarRightButton, m_horizontalScrollbarRightButton)
ORVEX_GUISKIN_STYLE(verticalScrollbar, m_verticalScrollbar)
ORVEX_GUISKIN_STYLE(verticalScrollbarThumb, m_verticalScrollbarThumb)
ORVEX_GUISKIN_STYLE(verticalScrollbarUpButton, m_verticalScrollbarUpButton)
ORVEX_GUISKIN_STYLE(verticalScrollbarDownButton, m_verticalScrollbarDownButton)
ORVEX_GUISKIN_STYLE(scrollView, m_ScrollView)
#undef ORVEX_GUISKIN_STYLE

TravikArray* OrvexEngine_GUISkin_get_customStyles(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  // Hands out the skin's own array. Writing an element into it does not rebuild the cache, so
  // look-ups see the change after the next Apply, for instance after the array is assigned back.
  return self->m_CustomStyles;
}
void OrvexEngine_GUISkin_set_customStyles(OrvexEngine_GUISkin_o* self, TravikArray* value, const MethodInfo*) {
  self->m_CustomStyles = value;
  OrvexEngine_GUISkin_Apply(self, nullptr);
}

OrvexEngine_GUIStyle_o* OrvexEngine_GUISkin_get_error(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUISkin_get_error_ResolveUsages();
  OrvexEngine_GUISkin_StaticFields* statics = SkinStatics(OrvexEngine_GUISkin_get_error_use_skinClass);
  // Created on first use and kept in the class's statics, so failed look-ups on different skins
  // return the same object and a caller that alters it alters it for the others.
  if (statics->ms_Error == nullptr) statics->ms_Error = NewStyle(OrvexEngine_GUISkin_get_error_use_styleClass);
  return statics->ms_Error;
}

OrvexEngine_GUIStyle_o* OrvexEngine_GUISkin_FindStyle(OrvexEngine_GUISkin_o* self, TravikString* styleName,
                                                      const MethodInfo*) {
  OrvexEngine_GUISkin_FindStyle_ResolveUsages();
  // This test comes before the name is examined, so a missing skin is logged and answers null even
  // when the name is null as well.
  if (!OrvexEngine_Object_op_Implicit(nullptr, self, nullptr)) {
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_GUISkin_FindStyle_use_nullSkin), nullptr);
    return nullptr;
  }
  // Raised before the key is folded, since FoldedKey reads the string's length and characters.
  if (styleName == nullptr) travik::vm::Exception::RaiseArgumentNullException("key");
  if (self->m_Styles == nullptr) OrvexEngine_GUISkin_BuildStyleCache(self, nullptr);
  // Starts as null so that a miss returns null, which GetStyle takes as the sign to fall back to
  // the error style.
  TravikObject* found = nullptr;
  System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(Styles(self), FoldedKey(styleName), &found,
                                                                                   nullptr);
  return reinterpret_cast<OrvexEngine_GUIStyle_o*>(found);
}

// A missing style answers the error style (red text, stretching), with a warning that names what was
// asked for, where, and during which event.
OrvexEngine_GUIStyle_o* OrvexEngine_GUISkin_GetStyle(OrvexEngine_GUISkin_o* self, TravikString* styleName, const MethodInfo*) {
  OrvexEngine_GUISkin_GetStyle_ResolveUsages();
  // The usual exit: nothing below runs, and no text is built, when the style exists. A null name
  // on a live skin does not reach the warning either, because FindStyle raises.
  if (OrvexEngine_GUIStyle_o* found = OrvexEngine_GUISkin_FindStyle(self, styleName, nullptr)) return found;
  TravikString* eventText = travik_string_new("");
  if (OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr)) {
    const int32_t type = OrvexEngine_Event_get_type(current, nullptr);
    const char* name = orvex_engine::EnumName(OrvexEngine_GUISkin_GetStyle_use_typeClass, type);
    // A type value without an enum name is written as its number, so 42 appears as "42". The
    // temporary std::string lives to the end of this statement, which keeps its characters valid
    // during the call.
    eventText = travik_string_new(name != nullptr ? name : std::to_string(type).c_str());
  }
  // A destroyed skin has no name left to give.
  TravikString* skinName = OrvexEngine_Object_op_Implicit(nullptr, self, nullptr) ? OrvexEngine_Object_get_name(self, nullptr) : nullptr;
  TravikString* text = System_String_Concat(nullptr, OrvexEngine_GUISkin_GetStyle_use_opening, styleName, nullptr);
  text = System_String_Concat(nullptr, text, OrvexEngine_GUISkin_GetStyle_use_middle, nullptr);
  text = System_String_Concat(nullptr, text, skinName, nullptr);
  text = System_String_Concat(nullptr, text, OrvexEngine_GUISkin_GetStyle_use_closing, nullptr);
  text = System_String_Concat(nullptr, text, eventText, nullptr);
  OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(text), nullptr);
  return OrvexEngine_GUISkin_get_error(nullptr, nullptr);
}

void OrvexEngine_GUISkin_MakeCurrent(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  OrvexEngine_GUISkin_MakeCurrent_ResolveUsages();
  OrvexEngine_GUISkin_StaticFields* statics = SkinStatics(OrvexEngine_GUISkin_MakeCurrent_use_skinClass);
  // The skin and its default font are in place before the listeners are called, so a listener that
  // reads either sees the new state.
  statics->current = self;
  OrvexEngine_GUIStyle_SetDefaultFont(nullptr, self->m_Font, nullptr);
  // With no listener attached the delegate field is null, and invoking it would have nothing to
  // walk.
  if (statics->m_SkinChanged != nullptr) OrvexEngine_GUISkin_SkinChangedDelegate_Invoke(statics->m_SkinChanged, nullptr);
}

// Walks the dictionary's values, so custom styles are included and a built-in style whose entry
// was replaced is not. A style filed under two keys comes up twice.
TravikObject* OrvexEngine_GUISkin_GetEnumerator(OrvexEngine_GUISkin_o* self, const MethodInfo*) {
  if (self->m_Styles == nullptr) OrvexEngine_GUISkin_BuildStyleCache(self, nullptr);
  auto* values = reinterpret_cast<System_Collections_Generic_DictionaryView_1_System_Object_o*>(
      System_Collections_Generic_Dictionary_2_get_Values_System_Object_System_Object(Styles(self), nullptr));
  return reinterpret_cast<TravikObject*>(System_Collections_Generic_DictionaryView_1_GetEnumerator_System_Object(values, nullptr));
}

void OrvexEngine_GUISkin_SkinChangedDelegate_Invoke(OrvexEngine_GUISkin_SkinChangedDelegate_o* self, const MethodInfo*) {
  // Calls the delegate's entries one by one and passes over an entry that has no method pointer.
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}

// GUITargetAttribute.

void OrvexEngine_GUITargetAttribute_ctor(OrvexEngine_GUITargetAttribute_o* self, int32_t displayIndex, const MethodInfo*) {
  System_Attribute_ctor(self, nullptr);
  // One bit per display: index 0 gives 1 and index 3 gives 8. Shifting an unsigned one lets index
  // 31 reach the sign bit without overflow. An index outside 0 to 31 gives 0, a mask with no
  // display in it, and is kept away from the shift, which would be undefined there.
  self->displayMask = displayIndex >= 0 && displayIndex < 32 ? static_cast<int32_t>(1u << displayIndex) : 0;
}

// The GUI module asks before it first runs a script's GUI method: the mask of the method's attribute, or
// -1 when the method or the attribute is missing. An instance method of any access, the class's own or a
// base class's, the nearest first.
int32_t OrvexEngine_GUITargetAttribute_GetGUITargetAttrValue(TravikObject*, System_Type_o* klass, TravikString* methodName,
                                                              const MethodInfo*) {
  OrvexEngine_GUITargetAttribute_GetGUITargetAttrValue_ResolveUsages();
  if (klass == nullptr || methodName == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikClass* attributeClass = OrvexEngine_GUITargetAttribute_GetGUITargetAttrValue_use_attributeClass;
  const int32_t nameLength = travik_string_length(methodName);
  const char16_t* nameChars = travik_string_chars(methodName);
  // Compares without making a managed string. The zero test stops at the end of a shorter
  // candidate, and the final test refuses a longer one: "OnGUI" matches neither "OnGU" nor
  // "OnGUIEx".
  auto sameName = [&](const char* candidate) {
    for (int32_t i = 0; i < nameLength; ++i)
      if (candidate[i] == 0 || static_cast<unsigned char>(candidate[i]) != nameChars[i]) return false;
    return candidate[nameLength] == 0;
  };
  const MethodInfo* found = nullptr;
  // Goes from the class towards its bases and stops at the first match, so an override hides the
  // base method together with its attribute. Parameters are not compared, so among overloads the
  // first one listed is taken.
  for (TravikClass* c = travik_class_from_system_type(reinterpret_cast<TravikObject*>(klass)); c != nullptr && found == nullptr;
       c = travik_class_get_parent(c)) {
    void* iterator = nullptr;
    while (const MethodInfo* method = travik_class_get_methods(c, &iterator))
      if (travik_method_is_instance(method) && sameName(travik_method_get_name(method))) {
        found = method;
        break;
      }
  }
  if (found == nullptr) return -1;
  // The method is reflected on the class that declares it, which may be a base of the class asked
  // about.
  TravikObject* methodObject = travik::vm::Reflection::GetMethodObject(found, travik_method_get_class(found));
  TravikArray* attributes = System_MonoCustomAttrs_GetCustomAttributesInternal(nullptr, methodObject, nullptr, false, nullptr);
  if (attributes == nullptr) return -1;
  const uint32_t count = travik_array_length(attributes);
  auto* const* elements = static_cast<TravikObject* const*>(TravikArrayElements(attributes));
  // Wants the attribute's exact class, so one of a derived class does not count. The first match
  // decides, and its mask may be 0, which is a different answer from the -1 given when there is no
  // attribute.
  for (uint32_t i = 0; i < count; ++i)
    if (elements[i] != nullptr && travik_object_get_class(elements[i]) == attributeClass)
      return reinterpret_cast<OrvexEngine_GUITargetAttribute_o*>(elements[i])->displayMask;
  return -1;
}
