// Text fields: one editor per control keeps the text, cursor and selection between events. On a touch
// screen a press opens the on-screen keyboard, which then owns the field's text; on a desktop the field
// takes the pointer and the keys itself while it holds the keyboard control.
#include <cstdint>
#include <string>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

constexpr int32_t kMouseDown = 0;
constexpr int32_t kMouseUp = 1;
constexpr int32_t kMouseDrag = 3;
constexpr int32_t kKeyDown = 4;
constexpr int32_t kRepaint = 7;
constexpr int32_t kTabKey = 9;
constexpr char16_t kTab = u'\t';
constexpr char16_t kLineFeed = u'\n';

using Rect = OrvexEngine_Rect_t;
using Editor = OrvexEngine_TextEditor_o;
using Content = OrvexEngine_GUIContent_o;
using Style = OrvexEngine_GUIStyle_o;

template <class T>
T* FieldChecked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

OrvexEngine_GUI_StaticFields* FieldStatics(TravikClass* guiClass) {
  travik::vm::Runtime::RunStaticConstructor(guiClass);
  return static_cast<OrvexEngine_GUI_StaticFields*>(guiClass->staticFields);
}

Editor* FieldEditorOf(TravikClass* editorClass, int32_t id) {
  auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(editorClass)));
  return reinterpret_cast<Editor*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, type, id, nullptr));
}

int32_t FieldTextLength(TravikString* text) { return text != nullptr ? text->length : 0; }

// The text cut to the maximum length; a negative maximum is no limit.
TravikString* FieldCutTo(TravikString* text, int32_t maxLength) {
  if (maxLength < 0 || text == nullptr || text->length <= maxLength) return text;
  return travik::vm::String::NewUtf16(TravikStringChars(text), maxLength);
}

TravikString* FieldContentText(Content* content) { return OrvexEngine_GUIContent_get_text(content, nullptr); }
void FieldSetContentText(Content* content, TravikString* text) { OrvexEngine_GUIContent_set_text(content, text, nullptr); }

bool FieldInside(Rect rect, OrvexEngine_Event_o* current) {
  return OrvexEngine_Rect_Contains(&rect, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
}

// The font that draws the field: the style's own, else the skin's.
OrvexEngine_Font_o* FieldFont(Style* style) {
  OrvexEngine_Font_o* font = OrvexEngine_GUIStyle_get_font(style, nullptr);
  if (OrvexEngine_Object_op_Implicit(nullptr, font, nullptr)) return font;
  return OrvexEngine_GUISkin_get_font(FieldChecked(OrvexEngine_GUI_get_skin(nullptr, nullptr)), nullptr);
}

OrvexEngine_GUISettings_o* FieldSkinSettings() {
  return FieldChecked(OrvexEngine_GUISkin_get_settings(FieldChecked(OrvexEngine_GUI_get_skin(nullptr, nullptr)), nullptr));
}

struct FieldCall {
  Rect position;
  int32_t id;
  Content* content;
  bool multiline;
  int32_t maxLength;
  Style* style;
  TravikString* secureText;
  char16_t maskChar;
  Editor* editor;
  TravikClass* editorClass;
  OrvexEngine_GUI_StaticFields* statics;
};

void TouchField(const FieldCall& f, OrvexEngine_Event_o* current, bool& changed) {
  const int32_t type = OrvexEngine_Event_GetTypeForControl(current, f.id, nullptr);
  if (type == kMouseDown) {
    if (!FieldInside(f.position, current)) return;
    OrvexEngine_GUIUtility_set_hotControl(nullptr, f.id, nullptr);
    // One keyboard at a time: the field that had it lets it go.
    const int32_t owner = f.statics->s_HotTextField;
    if (owner != -1 && owner != f.id) FieldEditorOf(f.editorClass, owner)->keyboardOnScreen = nullptr;
    f.statics->s_HotTextField = f.id;
    OrvexEngine_GUIUtility_set_keyboardControl(nullptr, f.id, nullptr);
    TravikString* shown = f.secureText != nullptr ? f.secureText : FieldContentText(f.content);
    f.editor->keyboardOnScreen =
        OrvexEngine_TouchScreenKeyboard_Open_NoAlert(nullptr, shown, 0, true, f.multiline, f.secureText != nullptr, nullptr);
    OrvexEngine_Event_Use(current, nullptr);
    return;
  }
  if (type != kRepaint) return;
  if (f.editor->keyboardOnScreen != nullptr) {
    FieldSetContentText(f.content, FieldCutTo(OrvexEngine_TouchScreenKeyboard_get_text(f.editor->keyboardOnScreen, nullptr), f.maxLength));
    if (OrvexEngine_TouchScreenKeyboard_get_done(f.editor->keyboardOnScreen, nullptr)) {
      f.editor->keyboardOnScreen = nullptr;
      OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
    }
  }
  TravikString* text = FieldContentText(f.content);
  if (f.secureText != nullptr) FieldSetContentText(f.content, OrvexEngine_GUI_PasswordFieldGetStrToShow(nullptr, text, f.maskChar, nullptr));
  OrvexEngine_GUIStyle_Draw_ControlOn(FieldChecked(f.style), f.position, f.content, f.id, false, nullptr);
  FieldSetContentText(f.content, text);
  (void)changed;
}

void DesktopField(const FieldCall& f, OrvexEngine_Event_o* current, bool& changed) {
  Editor* editor = f.editor;
  switch (OrvexEngine_Event_GetTypeForControl(current, f.id, nullptr)) {
    case kMouseDown: {
      if (!FieldInside(f.position, current)) return;
      OrvexEngine_GUIUtility_set_hotControl(nullptr, f.id, nullptr);
      OrvexEngine_GUIUtility_set_keyboardControl(nullptr, f.id, nullptr);
      editor->m_HasFocus = true;
      OrvexEngine_TextEditor_MoveCursorToPosition(editor, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
      const int32_t clicks = OrvexEngine_Event_get_clickCount(current, nullptr);
      if (clicks == 2 && OrvexEngine_GUISettings_get_doubleClickSelectsWord(FieldSkinSettings(), nullptr)) {
        OrvexEngine_TextEditor_SelectCurrentWord(editor, nullptr);
        OrvexEngine_TextEditor_DblClickSnap(editor, 0, nullptr);
        OrvexEngine_TextEditor_MouseDragSelectsWholeWords(editor, true, nullptr);
      }
      if (clicks == 3 && OrvexEngine_GUISettings_get_tripleClickSelectsLine(FieldSkinSettings(), nullptr)) {
        OrvexEngine_TextEditor_SelectCurrentParagraph(editor, nullptr);
        OrvexEngine_TextEditor_MouseDragSelectsWholeWords(editor, true, nullptr);
        OrvexEngine_TextEditor_DblClickSnap(editor, 1, nullptr);
      }
      OrvexEngine_Event_Use(current, nullptr);
      return;
    }
    case kMouseUp:
      if (OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) != f.id) return;
      OrvexEngine_TextEditor_MouseDragSelectsWholeWords(editor, false, nullptr);
      OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      return;
    case kMouseDrag:
      if (OrvexEngine_GUIUtility_get_hotControl(nullptr, nullptr) != f.id) return;
      if (OrvexEngine_Event_get_shift(current, nullptr))
        OrvexEngine_TextEditor_MoveCursorToPosition(editor, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
      else
        OrvexEngine_TextEditor_SelectToPosition(editor, OrvexEngine_Event_get_mousePosition(current, nullptr), nullptr);
      OrvexEngine_Event_Use(current, nullptr);
      return;
    case kKeyDown: {
      if (OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr) != f.id) return;
      if (OrvexEngine_TextEditor_HandleKeyEvent(editor, current, nullptr)) {
        OrvexEngine_Event_Use(current, nullptr);
        FieldSetContentText(f.content, OrvexEngine_TextEditor_get_text(editor, nullptr));
        changed = true;
        return;
      }
      const char16_t c = OrvexEngine_Event_get_character(current, nullptr);
      if (OrvexEngine_Event_get_keyCode(current, nullptr) == kTabKey || c == kTab) return;
      if (c == kLineFeed && !f.multiline && !OrvexEngine_Event_get_alt(current, nullptr)) return;
      OrvexEngine_Font_o* font = FieldFont(f.style);
      if (c == kLineFeed || (c != 0 && OrvexEngine_Font_HasCharacter(FieldChecked(font), c, nullptr))) {
        OrvexEngine_TextEditor_Insert(editor, c, nullptr);
        changed = true;
        return;
      }
      if (c == 0) {
        // An input method composing: what it composes replaces the selection.
        if (FieldTextLength(OrvexEngine_Input_get_compositionString(nullptr, nullptr)) > 0) {
          OrvexEngine_TextEditor_ReplaceSelection(editor, travik::vm::String::NewUtf16(u"", 0), nullptr);
          changed = true;
        }
        OrvexEngine_Event_Use(current, nullptr);
      }
      return;
    }
    case kRepaint:
      if (OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr) != f.id)
        OrvexEngine_GUIStyle_Draw_ControlOn(FieldChecked(f.style), f.position, f.content, f.id, false, nullptr);
      else
        OrvexEngine_TextEditor_DrawCursor(editor, FieldContentText(f.content), nullptr);
      return;
    default:
      return;
  }
}

}  // namespace

void OrvexEngine_GUI_DoTextField_Plain(TravikObject*, Rect position, int32_t id, Content* content, bool multiline, int32_t maxLength,
                                       Style* style, const MethodInfo*) {
  OrvexEngine_GUI_DoTextField(nullptr, position, id, content, multiline, maxLength, style, nullptr, 0, nullptr);
}
void OrvexEngine_GUI_DoTextField_Secure(TravikObject*, Rect position, int32_t id, Content* content, bool multiline,
                                        int32_t maxLength, Style* style, TravikString* secureText, const MethodInfo*) {
  OrvexEngine_GUI_DoTextField(nullptr, position, id, content, multiline, maxLength, style, secureText, 0, nullptr);
}

void OrvexEngine_GUI_DoTextField(TravikObject*, Rect position, int32_t id, Content* content, bool multiline, int32_t maxLength,
                                 Style* style, TravikString* secureText, char16_t maskChar, const MethodInfo*) {
  OrvexEngine_GUI_DoTextFieldWith(nullptr, position, id, content, multiline, maxLength, style, secureText, maskChar,
                                  OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr), nullptr);
}

void OrvexEngine_GUI_DoTextFieldWith(TravikObject*, Rect position, int32_t id, Content* content, bool multiline, int32_t maxLength,
                                     Style* style, TravikString* secureText, char16_t maskChar, bool touchScreen, const MethodInfo*) {
  OrvexEngine_GUI_DoTextFieldWith_ResolveUsages();
  FieldChecked(content);
  // The longest text the field holds is cut before anything sees it.
  FieldSetContentText(content, FieldCutTo(FieldContentText(content), maxLength));
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  TravikClass* editorClass = OrvexEngine_GUI_DoTextFieldWith_use_editorClass;
  Editor* editor = FieldEditorOf(editorClass, id);
  OrvexEngine_TextEditor_set_text(editor, FieldContentText(content), nullptr);
  OrvexEngine_TextEditor_SaveBackup(editor, nullptr);
  OrvexEngine_TextEditor_set_position(editor, position, nullptr);
  editor->style = style;
  editor->multiline = multiline;
  editor->controlID = id;
  OrvexEngine_TextEditor_DetectFocusChange(editor, nullptr);

  const FieldCall field{position, id,      content,     multiline, maxLength, style, secureText, maskChar, editor, editorClass,
                    FieldStatics(OrvexEngine_GUI_DoTextFieldWith_use_guiClass)};
  OrvexEngine_Event_o* current = FieldChecked(OrvexEngine_Event_get_current(nullptr, nullptr));
  bool changed = false;
  if (touchScreen) {
    TouchField(field, current, changed);
  } else {
    DesktopField(field, current, changed);
    if (OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr) == id)
      OrvexEngine_GUIUtility_set_textFieldInput(nullptr, true, nullptr);
    if (changed) {
      OrvexEngine_GUI_set_changed(nullptr, true, nullptr);
      FieldSetContentText(content, FieldCutTo(OrvexEngine_TextEditor_get_text(editor, nullptr), maxLength));
      OrvexEngine_Event_Use(current, nullptr);
    }
  }
  OrvexEngine_TextEditor_UpdateScrollOffsetIfNeeded(editor, nullptr);
}

// The mask stands for the password only where it is seen or pressed; other events see the password.
TravikString* OrvexEngine_GUI_PasswordFieldGetStrToShow(TravikObject*, TravikString* password, char16_t maskChar, const MethodInfo*) {
  OrvexEngine_Event_o* current = FieldChecked(OrvexEngine_Event_get_current(nullptr, nullptr));
  const int32_t type = OrvexEngine_Event_get_type(current, nullptr);
  if (type != kRepaint && type != kMouseDown) return password;
  const std::u16string mask(static_cast<size_t>(FieldTextLength(password)), maskChar);
  return travik::vm::String::NewUtf16(mask.data(), static_cast<int32_t>(mask.size()));
}
