// UTF-16 text scripts hand an input field, under every content type and validation. The first byte's
// low four bits pick the content type (modulo 10), its upper four a validation that replaces the
// preset's when below 6; the second byte is the character limit as a signed byte. Every later byte is a
// step, its value modulo 16 an operation: 0 assigns the text of the next byte's count of UTF-16 units
// (two bytes each), 1 types that many units at the caret, 2 to 13 delete, select or move, 14 and 15 set
// the caret or the focus to the next byte less 8. Step 12 with bit 16 set pastes that many units through
// the system copy buffer (the paste key, then the units a keyboardless platform appends); with bit 32
// set it gives an on-screen keyboard that many bytes as its UTF-8 text and lets the field take them in.
// After every step both positions lie inside the content, the limit holds, and the number validations
// have let nothing else in.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "TravikApi.h"
#include "vm/String.h"

namespace {

using Field = OrvexEngine_UI_InputField_o;

MonoScript* gScript = nullptr;
GameObject* gObject = nullptr;
TravikClass* gEventClass = nullptr;
// The on-screen keyboard's text, always shown and never done.
std::string gKeyboardText;

TravikString* Text(const std::u16string& units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }

bool Allowed(int32_t validation, char16_t c) {
  const bool digit = c >= u'0' && c <= u'9';
  switch (validation) {
    case 1: return digit || c == u'-';
    case 2: return digit || c == u'-' || c == u'.';
    case 3: return digit || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    default: return true;
  }
}

void Check(Field* f) {
  const int32_t length = f->m_Text != nullptr ? f->m_Text->length : -1;
  FUZZ_CHECK(length >= 0);
  FUZZ_CHECK(f->m_CaretPosition >= 0 && f->m_CaretPosition <= length);
  FUZZ_CHECK(f->m_CaretSelectPosition >= 0 && f->m_CaretSelectPosition <= length);
  FUZZ_CHECK(f->m_CharacterLimit >= 0);
  FUZZ_CHECK(f->m_CharacterLimit == 0 || length <= f->m_CharacterLimit);
  const char16_t* units = TravikStringChars(f->m_Text);
  for (int32_t i = 0; i < length; ++i) FUZZ_CHECK(Allowed(f->m_CharacterValidation, units[i]));
}

// A typed unit where no on-screen keyboard brings the text: the filter at the caret, then the insertion.
void Type(Field* f, char16_t c) {
  const int32_t at = OrvexEngine_UI_InputField_get_caretPositionInternal(f, nullptr);
  if (f->m_CharacterValidation != 0) c = OrvexEngine_UI_InputField_Validate(f, f->m_Text, at, c, nullptr);
  if (c != 0) OrvexEngine_UI_InputField_Insert(f, c, nullptr);
}

// The paste shortcut reaches the field; where an on-screen keyboard brings the text it appends nothing,
// so the units it would append elsewhere are typed after it, through the same filter.
void Paste(Field* f, const std::u16string& pasted) {
  OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, Text(pasted), nullptr);
  auto* key = reinterpret_cast<OrvexEngine_Event_o*>(travik_object_new(gEventClass));
  OrvexEngine_Event_ctor(key, nullptr);
  OrvexEngine_Event_set_keyCode(key, 118, nullptr);
  OrvexEngine_Event_set_modifiers(key, 2, nullptr);
  OrvexEngine_Event_set_character(key, u'v', nullptr);
  OrvexEngine_UI_InputField_KeyPressed(f, key, nullptr);
  // The record is native and freed by a finalizer no fuzzing run reaches.
  OrvexEngine_Event_Cleanup(key, nullptr);
  const std::u16string buffer = [] {
    TravikString* s = OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr);
    return s != nullptr ? std::u16string(TravikStringChars(s), TravikStringChars(s) + s->length) : std::u16string();
  }();
  if (f->m_ReadOnly) return;
  for (char16_t c : buffer)
    if (c >= u' ' || c == u'\t' || c == u'\n' || c == u'\r') Type(f, c);
}

// The field focused with a keyboard holding the bytes, for one late update; the keyboard handles are
// kept so that the input's end frees them.
void KeyboardSync(Field* f, const std::string& typed, std::vector<ScriptingGCHandle>& keyboards) {
  gKeyboardText = typed;
  OrvexEngine_TouchScreenKeyboard_o* keyboard = OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, Text(u""), 0, false, false, nullptr);
  keyboards.push_back(ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(keyboard)));
  f->m_Keyboard = keyboard;
  f->m_AllowInput = true;
  OrvexEngine_UI_InputField_LateUpdate(f, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  // The field has a late update, which enabling it registers.
  CreateBehaviourManagers();
  static const char* const kArguments[] = {"fuzz_input_field_text"};
  FUZZ_CHECK(InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, kArguments));
  auto* manager = static_cast<MonoManager*>(ProduceObject(MonoManager::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  for (const char* name : {"OrvexEngine.dll", "OrvexEngine.UI.dll"}) manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  // The composition string the field's positions count past.
  SetManagerInContext(kManagerSlotInputManager, ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(travik_domain_get(), "OrvexEngine.UI");
  FUZZ_CHECK(assembly != nullptr);
  TravikClass* klass = travik_class_from_name(travik_assembly_get_image(assembly), "OrvexEngine.UI", "InputField");
  FUZZ_CHECK(klass != nullptr);
  gScript = CreateMonoScriptForClass(klass);
  FUZZ_CHECK(gScript != nullptr);
  gObject = CreateGameObjectWithHideFlags("input field", true, 0, "RectTransform", nullptr);
  FUZZ_CHECK(gObject != nullptr);
  gEventClass = travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), "OrvexEngine")), "OrvexEngine", "Event");
  FUZZ_CHECK(gEventClass != nullptr);
  OnScreenKeyboardPlatform keyboard;
  keyboard.getText = [] { return gKeyboardText; };
  keyboard.isActive = [] { return true; };
  SetOnScreenKeyboardPlatform(keyboard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // A new field for every input, so that no state carries from one to the next.
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  gObject->AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(gScript));
  auto* f = reinterpret_cast<Field*>(behaviour->GetInstance());
  FUZZ_CHECK(f != nullptr);
  OrvexEngine_UI_InputField_set_contentType(f, (data[0] & 15) % 10, nullptr);
  if ((data[0] >> 4) < 6) OrvexEngine_UI_InputField_set_characterValidation(f, data[0] >> 4, nullptr);
  OrvexEngine_UI_InputField_set_characterLimit(f, static_cast<int8_t>(data[1]), nullptr);
  size_t at = 2;
  std::vector<ScriptingGCHandle> keyboards;
  auto units = [&](size_t count) {
    std::u16string read;
    for (size_t i = 0; i < count && at + 1 < size; ++i, at += 2) read.push_back(static_cast<char16_t>(data[at] | (data[at + 1] << 8)));
    return read;
  };
  while (at < size) {
    const uint8_t step = data[at++];
    const uint8_t argument = at < size ? data[at] : 0;
    switch (step % 16) {
      case 0: ++at; OrvexEngine_UI_InputField_set_text(f, Text(units(argument)), nullptr); break;
      case 1: ++at; for (char16_t c : units(argument)) Type(f, c); break;
      case 2: OrvexEngine_UI_InputField_Backspace(f, nullptr); break;
      case 3: OrvexEngine_UI_InputField_ForwardSpace(f, nullptr); break;
      case 4: OrvexEngine_UI_InputField_Delete(f, nullptr); break;
      case 5: OrvexEngine_UI_InputField_SelectAll(f, nullptr); break;
      case 6: OrvexEngine_UI_InputField_MoveLeft(f, (step & 16) != 0, (step & 32) != 0, nullptr); break;
      case 7: OrvexEngine_UI_InputField_MoveRight(f, (step & 16) != 0, (step & 32) != 0, nullptr); break;
      case 8: OrvexEngine_UI_InputField_MoveTextStart(f, (step & 16) != 0, nullptr); break;
      case 9: OrvexEngine_UI_InputField_MoveTextEnd(f, (step & 16) != 0, nullptr); break;
      case 10: OrvexEngine_UI_InputField_MoveUp_Shift(f, (step & 16) != 0, nullptr); break;
      case 11: OrvexEngine_UI_InputField_MoveDown_Shift(f, (step & 16) != 0, nullptr); break;
      case 12:
        if (step & 16) {
          ++at;
          Paste(f, units(argument));
        } else if (step & 32) {
          ++at;
          const size_t count = std::min<size_t>(argument, size - at);
          KeyboardSync(f, std::string(reinterpret_cast<const char*>(data + at), count), keyboards);
          at += count;
        } else {
          FUZZ_CHECK(OrvexEngine_UI_InputField_GetSelectedString(f, nullptr) != nullptr);
        }
        break;
      case 13: OrvexEngine_UI_InputField_set_readOnly(f, (step & 16) != 0, nullptr); break;
      case 14: ++at; OrvexEngine_UI_InputField_set_caretPosition(f, argument - 8, nullptr); break;
      default: ++at; OrvexEngine_UI_InputField_set_selectionFocusPosition(f, argument - 8, nullptr); break;
    }
    Check(f);
  }
  // The field's event record is native and freed by its finalizer, which a fuzzing run that ends by
  // exiting never reaches: freed here so that the leak check sees only what the inputs leave behind.
  OrvexEngine_Event_Cleanup(f->m_ProcessingEvent, nullptr);
  DestroyObjectImmediate(behaviour, true);
  // The keyboards' native records likewise, once the field that may still hold one is gone.
  for (ScriptingGCHandle handle : keyboards) {
    if (auto* keyboard = reinterpret_cast<OrvexEngine_TouchScreenKeyboard_o*>(ScriptingGCHandleGetTarget(handle)))
      OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
    ScriptingGCHandleFree(handle);
  }
  return 0;
}
