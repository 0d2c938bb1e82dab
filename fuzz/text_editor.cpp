// Texts and editing steps scripts hand the text editor: the first byte sets the editor's kind (bit 0
// multi-line, 1 password, 2 whole-word dragging, 3 paragraph snapping), the second the text's length in
// UTF-16 units, read two bytes each; every later byte is a step, an operation number below 48 and above it
// a double or triple click, a typed character, an index, a paste or a mouse placement taking the next byte.
// After every step both ends lie inside the text; the sanitizer sees reads past it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "OrvexEngine.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "TravikRecords.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

TravikClass* gEditorClass = nullptr;

TravikString* Text(const std::u16string& units) {
  return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

void CheckEnds(OrvexEngine_TextEditor_o* editor) {
  TravikString* text = OrvexEngine_TextEditor_get_text(editor, nullptr);
  const int32_t length = text != nullptr ? text->length : 0;
  FUZZ_CHECK(editor->m_CursorIndex >= 0 && editor->m_CursorIndex <= length);
  FUZZ_CHECK(editor->m_SelectIndex >= 0 && editor->m_SelectIndex <= length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  static const char* const kArguments[] = {"fuzz_text_editor"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  // The GUI module owns the keyboard control and the copy buffer the editor reads.
  InitializeIMGUIModule(nullptr);
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 0, nullptr);
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(travik_domain_get(), "OrvexEngine");
  FUZZ_CHECK(assembly != nullptr);
  gEditorClass = travik_class_from_name(travik_assembly_get_image(assembly), "OrvexEngine", "TextEditor");
  FUZZ_CHECK(gEditorClass != nullptr);
  // Every editor starts with the none style, whose native record lives as long as the program: freed at
  // exit, so that the leak check sees only what the inputs leave behind.
  static OrvexEngine_GUIStyle_o* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
  std::atexit([] { OrvexEngine_GUIStyle_Cleanup(none, nullptr); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  auto* editor = reinterpret_cast<OrvexEngine_TextEditor_o*>(travik::vm::Object::New(gEditorClass));
  OrvexEngine_TextEditor_ctor(editor, nullptr);
  const uint8_t kind = data[0];
  editor->multiline = (kind & 1) != 0;
  editor->isPasswordField = (kind & 2) != 0;
  size_t at = 2;
  std::u16string units;
  for (size_t i = 0; i < data[1] && at + 1 < size; ++i, at += 2)
    units.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
  OrvexEngine_TextEditor_set_text(editor, Text(units), nullptr);
  OrvexEngine_TextEditor_MouseDragSelectsWholeWords(editor, (kind & 4) != 0, nullptr);
  OrvexEngine_TextEditor_DblClickSnap(editor, (kind & 8) != 0 ? 1 : 0, nullptr);
  while (at < size) {
    // Copy and paste steps double the text each time they are repeated: a short input could ask for
    // gigabytes. Past a long text the input has said all it can.
    if (TravikString* text = OrvexEngine_TextEditor_get_text(editor, nullptr); text != nullptr && text->length > (1 << 16)) break;
    const uint8_t step = data[at++];
    const uint8_t argument = at < size ? data[at] : 0;
    if (step < 48) {
      OrvexEngine_TextEditor_PerformOperation(editor, step, nullptr);
    } else {
      ++at;
      switch (step % 8) {
        case 0: OrvexEngine_TextEditor_SelectCurrentWord(editor, nullptr); break;
        case 1: OrvexEngine_TextEditor_SelectCurrentParagraph(editor, nullptr); break;
        case 2: OrvexEngine_TextEditor_Insert(editor, static_cast<char16_t>(argument | (step << 8)), nullptr); break;
        case 3: OrvexEngine_TextEditor_set_cursorIndex(editor, argument - 8, nullptr); break;
        case 4: OrvexEngine_TextEditor_set_selectIndex(editor, argument - 8, nullptr); break;
        case 5: {
          const std::u16string pasted(units.substr(0, argument % (units.size() + 1)));
          GUIUtility_Set_Custom_PropSystemCopyBuffer(reinterpret_cast<ScriptingStringPtr>(Text(pasted)));
          OrvexEngine_TextEditor_Paste(editor, nullptr);
          break;
        }
        case 6: {
          editor->m_DblClickInitPos = argument - 8;
          OrvexEngine_TextEditor_SelectToPosition(editor, OrvexEngine_Vector2_t{0, 0}, nullptr);
          break;
        }
        default:
          OrvexEngine_TextEditor_MoveCursorToPosition(editor, OrvexEngine_Vector2_t{0, 0}, nullptr);
          break;
      }
    }
    CheckEnds(editor);
  }
  return 0;
}
