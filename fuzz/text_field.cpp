// Texts, maximum lengths and events scripts and players hand a GUI text field: the first byte sets the
// field's kind (bit 0 multi-line, 1 a secret text shown through the mask, 2 the on-screen keyboard's path),
// the second its maximum length less one (0 for none), the third the text's length in UTF-16 units, read
// two bytes each; every later pair of bytes is one event: its kind (bits 0-2 the type, 3-6 the modifiers,
// 7 whether the second byte is also the key code), then a character, a click count or a
// place. After every event the field's text keeps within the maximum and the editor's ends within its
// text; the sanitizer sees reads past them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "OrvexEngine.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "TravikRecords.h"
#include "mscorlib.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

TravikClass* gEditorClass = nullptr;
TravikClass* gContentClass = nullptr;
TravikClass* gStateClass = nullptr;
constexpr int32_t kFieldID = 7;

TravikString* Text(const std::u16string& units) {
  return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
}

OrvexEngine_TextEditor_o* FieldEditor() {
  auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(gEditorClass)));
  return reinterpret_cast<OrvexEngine_TextEditor_o*>(OrvexEngine_GUIUtility_GetStateObject(nullptr, type, kFieldID, nullptr));
}

// Every input starts on a field no earlier input touched.
void ForgetFields() {
  travik::vm::Runtime::RunStaticConstructor(gStateClass);
  System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(
      reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(
          static_cast<OrvexEngine_GUIStateObjects_StaticFields*>(gStateClass->staticFields)->s_StateCache),
      nullptr);
  OrvexEngine_GUIUtility_set_keyboardControl(nullptr, 0, nullptr);
  OrvexEngine_GUIUtility_set_hotControl(nullptr, 0, nullptr);
}

void SetEvent(InputEvent& event, uint8_t kind, uint8_t argument) {
  static const uint64_t kKinds[] = {kInputEventMouseDown, kInputEventMouseUp, kInputEventMouseDrag, kInputEventKeyDown,
                                    kInputEventRepaint,   kInputEventLayout,  kInputEventScrollWheel};
  event.type = kKinds[(kind & 7) % 7];
  event.modifiers = (kind >> 3) & 0xF;
  event.clickCount = 1 + argument % 3;
  event.mousePosition = Vector2f(static_cast<float>(argument), static_cast<float>(argument % 40));
  event.character = argument < 0x80 ? argument : static_cast<uint16_t>(0x3000 + argument);
  event.keyCode = (kind & 0x80) != 0 ? argument : 0;
}

void CheckField(OrvexEngine_GUIContent_o* content, int32_t maxLength) {
  TravikString* shown = OrvexEngine_GUIContent_get_text(content, nullptr);
  FUZZ_CHECK(maxLength < 0 || shown == nullptr || shown->length <= maxLength);
  OrvexEngine_TextEditor_o* editor = FieldEditor();
  TravikString* text = OrvexEngine_TextEditor_get_text(editor, nullptr);
  const int32_t length = text != nullptr ? text->length : 0;
  FUZZ_CHECK(editor->m_CursorIndex >= 0 && editor->m_CursorIndex <= length);
  FUZZ_CHECK(editor->m_SelectIndex >= 0 && editor->m_SelectIndex <= length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  static const char* const kArguments[] = {"fuzz_text_field"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  // The GUI module owns the event, the keyboard control and the copy buffer the field reads.
  InitializeIMGUIModule(nullptr);
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 0, nullptr);
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(travik_domain_get(), "OrvexEngine");
  FUZZ_CHECK(assembly != nullptr);
  const TravikImage* image = travik_assembly_get_image(assembly);
  gEditorClass = travik_class_from_name(image, "OrvexEngine", "TextEditor");
  gContentClass = travik_class_from_name(image, "OrvexEngine", "GUIContent");
  gStateClass = travik_class_from_name(image, "OrvexEngine", "GUIStateObjects");
  FUZZ_CHECK(gEditorClass != nullptr && gContentClass != nullptr && gStateClass != nullptr);
  static OrvexEngine_GUIStyle_o* none = OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
  std::atexit([] { OrvexEngine_GUIStyle_Cleanup(none, nullptr); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  ForgetFields();
  const uint8_t kind = data[0];
  const int32_t maxLength = static_cast<int32_t>(data[1]) - 1;
  size_t at = 3;
  std::u16string units;
  for (size_t i = 0; i < data[2] && at + 1 < size; ++i, at += 2)
    units.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
  auto* content = reinterpret_cast<OrvexEngine_GUIContent_o*>(travik::vm::Object::New(gContentClass));
  OrvexEngine_GUIContent_ctor_Text(content, Text(units), nullptr);
  TravikString* secret = (kind & 2) != 0 ? Text(units) : nullptr;
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  InputEvent& event = *reinterpret_cast<InputEvent*>(current->m_Ptr);
  GUIState& state = GetCurrentGUIState();
  state.onGUIDepth = 1;
  std::vector<uint32_t> keyboards;
  for (; at + 1 < size; at += 2) {
    SetEvent(event, data[at], data[at + 1]);
    try {
      OrvexEngine_GUI_DoTextFieldWith(nullptr, OrvexEngine_Rect_t{0, 0, 200, 40}, kFieldID, content, (kind & 1) != 0, maxLength,
                                      OrvexEngine_GUIStyle_get_none(nullptr, nullptr), secret, u'*', (kind & 4) != 0, nullptr);
    } catch (const TravikExceptionWrapper&) {
      // A field drawn without a skin or a font fails as managed code does; the field stays consistent.
    }
    CheckField(content, maxLength);
    if (auto* keyboard = reinterpret_cast<TravikObject*>(FieldEditor()->keyboardOnScreen))
      keyboards.push_back(travik_gchandle_new(keyboard, 1));
  }
  state.onGUIDepth = 0;
  // The on-screen keyboards' records go with their finalizers, which no collection runs here.
  for (uint32_t handle : keyboards) {
    OrvexEngine_TouchScreenKeyboard_Destroy(reinterpret_cast<OrvexEngine_TouchScreenKeyboard_o*>(travik_gchandle_get_target(handle)),
                                            nullptr);
    travik_gchandle_free(handle);
  }
  return 0;
}
