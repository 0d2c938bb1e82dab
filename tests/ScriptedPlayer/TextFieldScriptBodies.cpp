// The text field scene's probe body. Its OnGUI runs one GUI text field over the text it keeps and prints
// the text on every repaint. A tap on the field opens the on-screen keyboard, into which the host's keys
// type. Once the keyboard is done, the probe selects the word under index 7 as a double click does, cuts
// it and pastes it back at the start through the system copy buffer, and prints each step.
#include <cstdio>
#include <string>

#include "OrvexEngine.h"
#include "PlayerScripts.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "mscorlib.h"

namespace {

constexpr int32_t kRepaint = 7;
constexpr int32_t kKeyboardFocus = 1;
ScriptingGCHandle gText = 0;
int gRepaints = 0;
bool gEdited = false;

std::string Utf8(TravikString* text) {
  return text != nullptr ? ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str() : "<null>";
}
TravikString* Kept() { return reinterpret_cast<TravikString*>(ScriptingGCHandleGetTarget(gText)); }
void Keep(TravikString* text) {
  if (gText != 0) ScriptingGCHandleFree(gText);
  gText = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(text));
}

}  // namespace

void Match_TextFieldProbe_OnGUI(Match_TextFieldProbe_o*, const MethodInfo*) {
  Match_TextFieldProbe_OnGUI_ResolveUsages();
  if (gText == 0) Keep(reinterpret_cast<TravikString*>(ScriptingStringNew("")));
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 4711, kKeyboardFocus, nullptr);
  OrvexEngine_GUIContent_o* content = OrvexEngine_GUIContent_Temp(nullptr, Kept(), nullptr);
  OrvexEngine_GUI_DoTextField_Plain(nullptr, OrvexEngine_Rect_t{0, 0, 4000, 4000}, id, content, false, -1,
                                    OrvexEngine_GUIStyle_get_none(nullptr, nullptr), nullptr);
  Keep(OrvexEngine_GUIContent_get_text(content, nullptr));
  if (OrvexEngine_Event_get_type(OrvexEngine_Event_get_current(nullptr, nullptr), nullptr) != kRepaint) return;

  auto* editorType = reinterpret_cast<System_Type_o*>(
      travik_type_get_object(travik_class_get_type(Match_TextFieldProbe_OnGUI_use_editorClass)));
  auto* editor = reinterpret_cast<OrvexEngine_TextEditor_o*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, editorType, id, nullptr));
  std::printf("field: repaint %d text '%s' keyboard %d\n", gRepaints++, Utf8(Kept()).c_str(), editor->keyboardOnScreen != nullptr ? 1 : 0);
  if (!gEdited && editor->keyboardOnScreen == nullptr && Kept()->length > 7) {
    gEdited = true;
    OrvexEngine_TextEditor_set_text(editor, Kept(), nullptr);
    OrvexEngine_TextEditor_set_cursorIndex(editor, 7, nullptr);
    OrvexEngine_TextEditor_set_selectIndex(editor, 7, nullptr);
    OrvexEngine_TextEditor_SelectCurrentWord(editor, nullptr);
    std::printf("field: selected '%s'\n", Utf8(OrvexEngine_TextEditor_get_SelectedText(editor, nullptr)).c_str());
    const bool cut = OrvexEngine_TextEditor_Cut(editor, nullptr);
    std::printf("field: cut %d left '%s' buffer '%s'\n", cut ? 1 : 0, Utf8(OrvexEngine_TextEditor_get_text(editor, nullptr)).c_str(),
                Utf8(OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr)).c_str());
    OrvexEngine_TextEditor_MoveTextStart(editor, nullptr);
    const bool pasted = OrvexEngine_TextEditor_Paste(editor, nullptr);
    Keep(OrvexEngine_TextEditor_get_text(editor, nullptr));
    std::printf("field: pasted %d text '%s'\n", pasted ? 1 : 0, Utf8(Kept()).c_str());
  }
  std::fflush(stdout);
}
