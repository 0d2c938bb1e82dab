// The input field's editing on a game object: its defaults and presets, and a table of assignments,
// typed characters, deletions, caret moves and clipboard operations replayed against a Python model
// written apart from the control, comparing the content, both positions, the value-changed events
// and the clipboard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/TimeManager.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldSeedReader.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/String.h"

using namespace bridge_test;

namespace ui_input_field_test {

using Field = OrvexEngine_UI_InputField_o;

// A null managed string reads as empty, so the tests can't tell the two apart. The units are
// copied out, so a result stays valid whatever happens to the managed string afterwards.
std::u16string Units(TravikString* s) {
  if (s == nullptr) return {};
  return std::u16string(travik_string_chars(s), travik_string_chars(s) + travik_string_length(s));
}
// The length is passed on its own, so a text may be empty or hold zero units.
TravikString* Managed(const std::u16string& units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }

// Percent-quoting of ASCII texts, as the model prints them.
std::string Quote(const std::u16string& units) {
  // Besides letters and digits, only the underscore, point, hyphen and tilde stay plain. The bar
  // and comma are therefore always escaped, as %7C and %2C, which keeps them free to separate
  // parts in the line compared with the model. A line break becomes %0A.
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (char16_t c : units) {
    const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'.' || c == u'-' || c == u'~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      // The check does not stop the loop. A unit of 0x80 or more fails the test, but its low byte
      // is still written.
      EXPECT_LT(c, 0x80) << "the table's texts are ASCII";
      out += '%';
      out += kHex[(c >> 4) & 15];
      out += kHex[c & 15];
    }
  }
  return out;
}
// The inverse of Quote: an operation's argument arrives quoted because a raw space would end the
// operation.
std::u16string Unquote(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must be present. In "%41" the percent sign is at 0 and 0 + 2 < 3, so it decodes
    // to 'A'; in "%4" the test fails and the percent sign is kept as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char16_t>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      // Skips the two digits; the loop's own increment skips the percent sign.
      i += 2;
    } else {
      // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a unit
      // near 0xFFFF.
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
  }
  return out;
}

// The listeners are plain functions with no object to write to, so what they hear goes into this
// global. It outlives a test, so SetUp clears it, and the model test clears it again before each
// case.
std::vector<std::u16string> g_Changes;
// The parameters follow the calling convention of a compiled managed method: the target first,
// then the event's argument, then the method record.
void HeardChange(TravikObject*, TravikString* content, const MethodInfo*) { g_Changes.push_back(Units(content)); }
// A validator that changes what is typed: 'b' is 98 and comes back as 66, 'B'. Units outside a to
// z pass through.
char16_t Upper(TravikObject*, TravikString*, int32_t, char16_t c, const MethodInfo*) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
// A validator that refuses: returning zero for 'q' makes Type skip the insertion, while other
// units pass unchanged.
char16_t NoQ(TravikObject*, TravikString*, int32_t, char16_t c, const MethodInfo*) { return c == u'q' ? 0 : c; }

// Makes a managed delegate that calls a native function. No constructor runs; only the method
// pointer is filled in, so the function's signature must match what the delegate's invoker passes.
// D only sets the returned pointer's type; the real class is the one handed in.
template <class D>
D* NativeDelegate(TravikClass* delegateClass, void* function) {
  auto* d = reinterpret_cast<System_Delegate_o*>(travik_object_new(delegateClass));
  d->methodPointer = function;
  return reinterpret_cast<D*>(d);
}

// Gives each test a script world, an input manager the field can read its composition from, and a
// clipboard that is put back afterwards. Fields come from MakeField and live until TearDown, so a
// test may make as many as it likes without releasing them.
class UIInputField : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Changes.clear();
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    // The field finds the input manager through this slot, so a composition string set on m_Input
    // is the one it sees.
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    // The clipboard belongs to the whole system and outlives the test, so its text is saved here
    // before any operation can replace it.
    m_Clipboard = Units(OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr));
  }
  // The order matters. The event records are reached through the fields, so they go before the
  // objects that own those fields. The manager slot is emptied before the manager is destroyed, so
  // the context never points at a freed one.
  void TearDown() override {
    // The event records are native and freed by their finalizers, which the test process never reaches.
    for (Field* f : m_Fields) OrvexEngine_Event_Cleanup(f->m_ProcessingEvent, nullptr);
    // Objects go in the reverse order of their creation.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
    OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, Managed(m_Clipboard), nullptr);
  }

  // An active field with a listener on its value-changed event.
  Field* MakeField() {
    GameObject* g = CreateGameObjectWithHideFlags("field", false, 0, "RectTransform", nullptr);
    m_Objects.push_back(g);
    // The script is attached before the object is activated, so activation already finds the field
    // in place.
    MonoBehaviour& b = world.Attach(*g, world.Script("OrvexEngine.UI", "InputField"));
    g->Activate();
    auto* field = reinterpret_cast<Field*>(b.GetInstance());
    m_Fields.push_back(field);
    const TravikType* stringType = travik_class_get_type(Class("System", "String"));
    // The listener's class is the action closed over string. It is then added through the object
    // version of the event's method, which works because reference type arguments share one
    // compiled body.
    TravikClass* actionClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &stringType, 1);
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Object(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(field->m_OnValueChanged),
        NativeDelegate<OrvexEngine_Events_OrvexAction_1_System_Object_o>(actionClass, reinterpret_cast<void*>(&HeardChange)), nullptr);
    return field;
  }
  // The validator delegate's class, as the field declares it.
  static TravikClass* ValidatorClass() {
    // Looking the class up from the field's declaration gives the exact delegate type the setter
    // expects, without spelling out its name. A missing field gives null.
    FieldInfo* field = travik_class_get_field_from_name(Class("OrvexEngine.UI", "InputField"), "m_OnValidateInput");
    return field != nullptr ? travik_class_from_type(travik_field_get_type(field)) : nullptr;
  }

  // Typing one unit where no on-screen keyboard takes the text: the filter at the caret, then the
  // insertion of what it returns.
  static void Type(Field* f, char16_t c) {
    // Only typing is stopped here; other operations call the control directly and leave read-only
    // handling to it.
    if (f->m_ReadOnly) return;
    // A validator delegate takes precedence over the built-in rule. With no delegate and
    // validation 0, the unit goes in unfiltered.
    if (f->m_OnValidateInput != nullptr || f->m_CharacterValidation != 0) {
      c = f->m_OnValidateInput != nullptr
              ? OrvexEngine_UI_InputField_OnValidateInput_Invoke(f->m_OnValidateInput, f->m_Text, OrvexEngine_UI_InputField_get_caretPositionInternal(f, nullptr), c, nullptr)
              : OrvexEngine_UI_InputField_Validate(f, f->m_Text, OrvexEngine_UI_InputField_get_caretPositionInternal(f, nullptr), c, nullptr);
    }
    // Zero is the filter's way of refusing a unit, so nothing is inserted for it.
    if (c != 0) OrvexEngine_UI_InputField_Insert(f, c, nullptr);
  }

  // Runs one operation of a model case, written as a name with an optional quoted argument. For
  // example "key=a%20b" types 'a', a space and 'b'. Caret moves take suffixes instead: '+' for
  // shift and '^' for control, as in "left+^".
  void Run(Field* f, const std::string& op) {
    const size_t eq = op.find('=');
    const std::string name = op.substr(0, eq);
    const std::u16string arg = eq == std::string::npos ? u"" : Unquote(op.substr(eq + 1));
    // The numeric and keyword arguments are ASCII, so narrowing each unit loses nothing. Texts for
    // "set" and "key" use the wide form.
    const std::string narrow(arg.begin(), arg.end());
    if (name == "type") {
      OrvexEngine_UI_InputField_set_contentType(f, std::stoi(narrow), nullptr);
    } else if (name == "limit") {
      OrvexEngine_UI_InputField_set_characterLimit(f, std::stoi(narrow), nullptr);
    } else if (name == "ro") {
      OrvexEngine_UI_InputField_set_readOnly(f, narrow == "1", nullptr);
    } else if (name == "comp") {
      m_Input->compositionString = narrow.c_str();
    } else if (name == "validator") {
      // "upper" selects the capitalising validator; any other argument selects the one that
      // refuses 'q'.
      OrvexEngine_UI_InputField_set_onValidateInput(
          f, NativeDelegate<OrvexEngine_UI_InputField_OnValidateInput_o>(ValidatorClass(), reinterpret_cast<void*>(narrow == "upper" ? &Upper : &NoQ)), nullptr);
    } else if (name == "set") {
      OrvexEngine_UI_InputField_set_text(f, Managed(arg), nullptr);
    } else if (name == "key") {
      // Units are typed one at a time, so each is filtered against the content and caret left by
      // the one before.
      for (char16_t c : arg) Type(f, c);
    } else if (name == "bs") {
      OrvexEngine_UI_InputField_Backspace(f, nullptr);
    } else if (name == "fwd") {
      OrvexEngine_UI_InputField_ForwardSpace(f, nullptr);
    } else if (name == "del") {
      OrvexEngine_UI_InputField_Delete(f, nullptr);
    } else if (name == "all") {
      OrvexEngine_UI_InputField_SelectAll(f, nullptr);
    } else if (name == "copy" || name == "cut") {
      // Input type 2, which content types 7 and 8 preset, never gives out its text: copying puts
      // an empty string on the clipboard, replacing what was there.
      TravikString* copied = f->m_InputType == 2 ? Managed(u"") : OrvexEngine_UI_InputField_GetSelectedString(f, nullptr);
      OrvexEngine_UI_InputField_set_clipboard(nullptr, copied, nullptr);
      if (name == "cut") {
        OrvexEngine_UI_InputField_Delete(f, nullptr);
        // A cut reports its change with this separate call after the deletion; the plain "del"
        // operation makes no such call.
        OrvexEngine_UI_InputField_SendOnValueChangedAndUpdateLabel(f, nullptr);
      }
    } else if (name == "caret") {
      OrvexEngine_UI_InputField_set_caretPosition(f, std::stoi(narrow), nullptr);
    } else if (name == "anchor") {
      OrvexEngine_UI_InputField_set_selectionAnchorPosition(f, std::stoi(narrow), nullptr);
    } else if (name == "focus") {
      OrvexEngine_UI_InputField_set_selectionFocusPosition(f, std::stoi(narrow), nullptr);
    } else {
      std::string base = name;
      // The flags are read before the suffixes are stripped, so "left+^" and "left^+" mean the
      // same. Control only reaches the left and right moves; the other four ignore it.
      const bool ctrl = base.find('^') != std::string::npos, shift = base.find('+') != std::string::npos;
      while (!base.empty() && (base.back() == '^' || base.back() == '+')) base.pop_back();
      if (base == "home") OrvexEngine_UI_InputField_MoveTextStart(f, shift, nullptr);
      else if (base == "end") OrvexEngine_UI_InputField_MoveTextEnd(f, shift, nullptr);
      else if (base == "left") OrvexEngine_UI_InputField_MoveLeft(f, shift, ctrl, nullptr);
      else if (base == "right") OrvexEngine_UI_InputField_MoveRight(f, shift, ctrl, nullptr);
      else if (base == "up") OrvexEngine_UI_InputField_MoveUp_Shift(f, shift, nullptr);
      else if (base == "down") OrvexEngine_UI_InputField_MoveDown_Shift(f, shift, nullptr);
      else ADD_FAILURE() << "unknown operation " << op;
    }
  }

  // Being the first member declared, the world is destroyed last, after TearDown has removed the
  // objects whose scripts run in it.
  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  InputManager* m_Input = nullptr;
  std::u16string m_Clipboard;
  std::vector<GameObject*> m_Objects;
  // Kept apart from m_Objects because a field read from stored data has no game object here, yet
  // its event record still needs releasing.
  std::vector<Field*> m_Fields;
};

// The model's cases with what it expects, one line each.
std::vector<std::pair<std::string, std::string>> ModelCases() {
  // The -B switch keeps Python from writing bytecode files into the source tree.
  const std::string line = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/input_field_model.py";
  std::vector<std::pair<std::string, std::string>> cases;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    return cases;
  }
  std::string text;
  char chunk[4096];
  while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr) {
    text += chunk;
    // A line longer than the chunk arrives in pieces, so pieces are gathered until one ends in a
    // line break. A non-null result holds at least one character, which makes looking at the last
    // one valid.
    if (text.back() != '\n') continue;
    text.pop_back();
    const size_t tab = text.find('\t');
    // The operations stand before the first tab and the expected result after it. Lines without a
    // tab are not cases and are skipped.
    if (tab != std::string::npos) cases.emplace_back(text.substr(0, tab), text.substr(tab + 1));
    text.clear();
  }
  // A script that stops with an error fails the test here, even though the cases printed before
  // that are still returned.
  EXPECT_EQ(0, pclose(pipe)) << line;
  return cases;
}

TEST_F(UIInputField, TheDefaultsOfANewField) {
  Field* f = MakeField();
  EXPECT_EQ(u"", Units(f->m_Text));
  EXPECT_EQ(u'*', f->m_AsteriskChar);
  EXPECT_FLOAT_EQ(0.85f, f->m_CaretBlinkRate);
  EXPECT_EQ(1, f->m_CaretWidth);
  // Colours are stored as fractions of 255, so 50 is about 0.196. The comparison allows for
  // rounding in the division.
  EXPECT_FLOAT_EQ(50.0f / 255.0f, f->m_CaretColor.r);
  EXPECT_FLOAT_EQ(1.0f, f->m_CaretColor.a);
  EXPECT_FLOAT_EQ(168.0f / 255.0f, f->m_SelectionColor.r);
  EXPECT_FLOAT_EQ(206.0f / 255.0f, f->m_SelectionColor.g);
  EXPECT_FLOAT_EQ(1.0f, f->m_SelectionColor.b);
  EXPECT_FLOAT_EQ(192.0f / 255.0f, f->m_SelectionColor.a);
  EXPECT_NE(nullptr, f->m_OnEndEdit);
  EXPECT_NE(nullptr, f->m_OnValueChanged);
  EXPECT_NE(nullptr, f->m_ProcessingEvent);
  EXPECT_EQ(0, f->m_ContentType);
  EXPECT_EQ(0, f->m_CharacterLimit);
  EXPECT_FALSE(OrvexEngine_UI_InputField_get_isFocused(f, nullptr));
  // Compares pointers, not contents: a listener added under either name must reach the same event.
  EXPECT_EQ(f->m_OnValueChanged, OrvexEngine_UI_InputField_get_onValueChange(f, nullptr)) << "the former name is the same event";
}

// Each preset's line type, input type, keyboard and validation; a custom one leaves them alone.
TEST_F(UIInputField, ContentTypesApplyTheirPresets) {
  struct Row {
    int32_t content, line, input, keyboard, validation;
  };
  // Line type -1: the field's multi-line newline setting stays.
  const Row rows[] = {{0, -1, 0, 0, 0}, {1, -1, 1, 0, 0}, {2, 0, 0, 4, 1}, {3, 0, 0, 2, 2}, {4, 0, 0, 1, 3},
                      {5, 0, 0, 0, 4},  {6, 0, 0, 7, 5},  {7, 0, 2, 0, 0}, {8, 0, 2, 4, 1}};
  for (const Row& r : rows) {
    Field* f = MakeField();
    // These start values show what a preset overwrites. For content type 0, input must go from 1
    // to 0, keyboard from 3 to 0 and validation from 2 to 0, while line type 2 must survive.
    f->m_LineType = 2;
    f->m_InputType = 1;
    f->m_KeyboardType = 3;
    f->m_CharacterValidation = 2;
    // Starting from 9 makes every row a real change, including content type 0, which a new field
    // already has.
    f->m_ContentType = 9;
    OrvexEngine_UI_InputField_set_contentType(f, r.content, nullptr);
    EXPECT_EQ(r.line < 0 ? 2 : r.line, f->m_LineType) << r.content;
    EXPECT_EQ(r.input, f->m_InputType) << r.content;
    EXPECT_EQ(r.keyboard, f->m_KeyboardType) << r.content;
    EXPECT_EQ(r.validation, f->m_CharacterValidation) << r.content;
  }
  // The custom type is assigned to a field still at content type 0, so this is a change as well,
  // and both settings must come through untouched.
  Field* f = MakeField();
  f->m_LineType = 1;
  f->m_KeyboardType = 5;
  OrvexEngine_UI_InputField_set_contentType(f, 9, nullptr);
  EXPECT_EQ(1, f->m_LineType);
  EXPECT_EQ(5, f->m_KeyboardType);
}

// Changing a setting a preset fixes makes the preset custom; the line type of a free-text preset may change.
TEST_F(UIInputField, ChangingAPresetSettingMakesTheContentTypeCustom) {
  struct Row {
    int32_t content;
    const char* setting;
    int32_t want;
  };
  // Content type 2 fixes the line type at 0, so setting 1 turns it into 9. Types 0 and 1 leave the
  // line type free and keep their own number. The last row assigns the keyboard value already
  // held, which is no change and must not turn the type custom.
  const Row rows[] = {{2, "lineType", 9}, {0, "lineType", 0}, {1, "lineType", 1}, {5, "lineType", 9}, {0, "inputType", 9},
                      {2, "keyboardType", 9}, {0, "characterValidation", 9}, {0, "same keyboard", 0}};
  for (const Row& r : rows) {
    Field* f = MakeField();
    OrvexEngine_UI_InputField_set_contentType(f, r.content, nullptr);
    const std::string setting = r.setting;
    if (setting == "lineType") OrvexEngine_UI_InputField_set_lineType(f, 1, nullptr);
    if (setting == "inputType") OrvexEngine_UI_InputField_set_inputType(f, 2, nullptr);
    if (setting == "keyboardType") OrvexEngine_UI_InputField_set_keyboardType(f, 5, nullptr);
    if (setting == "characterValidation") OrvexEngine_UI_InputField_set_characterValidation(f, 3, nullptr);
    if (setting == "same keyboard") OrvexEngine_UI_InputField_set_keyboardType(f, f->m_KeyboardType, nullptr);
    EXPECT_EQ(r.want, f->m_ContentType) << r.content << " " << r.setting;
  }
}

// Data stored under the field's former names reads into the current fields.
TEST_F(UIInputField, TheStoredFieldsFormerNamesReachTheReader) {
  // The returned field is not used: the lookups below go by class name and not by instance.
  MakeField();
  struct Case {
    const char *current, *former;
  };
  const Case cases[] = {{"m_TextComponent", "text"},          {"m_InputType", "inputType"},
                        {"m_AsteriskChar", "asteriskChar"},   {"m_KeyboardType", "keyboardType"},
                        {"m_HideMobileInput", "hideMobileInput"}, {"m_CharacterValidation", "validation"},
                        {"m_CharacterLimit", "characterLimit"}, {"m_OnEndEdit", "m_OnSubmit"},
                        {"m_OnEndEdit", "onSubmit"},          {"m_OnEndEdit", "m_EndEdit"},
                        {"m_OnValueChanged", "onValueChange"}, {"m_OnValueChanged", "m_OnValueChange"},
                        {"m_OnValidateInput", "onValidateInput"}, {"m_SelectionColor", "selectionColor"},
                        {"m_Text", "mValue"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " " + c.former);
    const RenamedFieldNames* names = FindRenamedFieldNames("InputField", c.current);
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(1u, names->count(c.former));
  }
  const RenamedFieldNames* endEdit = FindRenamedFieldNames("InputField", "m_OnEndEdit");
  ASSERT_NE(nullptr, endEdit);
  // The end-edit event has three former names in the table above; the exact size shows that no
  // others are registered.
  EXPECT_EQ(3u, endEdit->size());
}

// The end-edit event carries the content; an assignment of the same content raises nothing.
TEST_F(UIInputField, TheEventsCarryTheContent) {
  Field* f = MakeField();
  // Both events write to the same list, as MakeField has already put a listener on the
  // value-changed one. The list therefore shows the order across the two events.
  std::vector<std::u16string>& heard = g_Changes;
  const TravikType* stringType = travik_class_get_type(Class("System", "String"));
  TravikClass* actionClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &stringType, 1);
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Object(
      reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(f->m_OnEndEdit),
      NativeDelegate<OrvexEngine_Events_OrvexAction_1_System_Object_o>(actionClass, reinterpret_cast<void*>(&HeardChange)), nullptr);
  OrvexEngine_UI_InputField_set_text(f, Managed(u"done"), nullptr);
  // Were this repeated assignment to raise a change, the list would hold three entries and not
  // two.
  OrvexEngine_UI_InputField_set_text(f, Managed(u"done"), nullptr);
  OrvexEngine_UI_InputField_SendOnSubmit(f, nullptr);
  EXPECT_EQ((std::vector<std::u16string>{u"done", u"done"}), heard) << "one change, then the end of editing";
}

// The field's stored fields as an independent Python writer stores them (the script-field fuzz target's
// seeds): read by the streamed and byte-swapped readers and by the matching reader under the class's own
// layout, a stored one and the fields' former names. A new field holds other values, so a field the
// reader missed shows.
TEST_F(UIInputField, StoredFieldsReadUnderTheirNamesAndFormerNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // The folder is quoted for the shell, so a space in its path does not split the argument.
  const std::string command =
      std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/input_field_field_writer.py '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str())) << command;
  TravikClass* klass = Class("OrvexEngine.UI", "InputField");
  for (const char* reader : {"streamed", "swapped", "matching", "stored", "former"}) {
    SCOPED_TRACE(reader);
    // The constructor gives the instance its defaults, such as '*' for the asterisk and 0.85 for
    // the blink rate. The stored '#' and 1.5 differ from them, so a skipped field can't pass by
    // chance.
    ScriptingObjectPtr instance = script_field_seeds::ReadSeed(folder.Path() + "/script_fields/ui-inputfield-python-" + reader, klass, [](ScriptingObjectPtr o) {
      OrvexEngine_UI_InputField_ctor(reinterpret_cast<Field*>(o), nullptr);
    });
    auto* f = reinterpret_cast<Field*>(instance);
    ASSERT_NE(nullptr, f);
    // The constructor made an event record for this instance too, so TearDown has to release it.
    m_Fields.push_back(f);
    EXPECT_EQ(4, f->m_Navigation.m_Mode) << "the selectable's fields come first";
    EXPECT_FALSE(f->m_Interactable);
    EXPECT_EQ(9, f->m_ContentType);
    EXPECT_EQ(2, f->m_InputType);
    EXPECT_EQ(u'#', f->m_AsteriskChar);
    EXPECT_EQ(5, f->m_KeyboardType);
    EXPECT_EQ(2, f->m_LineType);
    EXPECT_TRUE(f->m_HideMobileInput);
    EXPECT_EQ(3, f->m_CharacterValidation);
    EXPECT_EQ(12, f->m_CharacterLimit);
    EXPECT_NE(nullptr, f->m_OnEndEdit);
    EXPECT_NE(nullptr, f->m_OnValueChanged);
    // Exact comparison is right here: quarters and halves have exact binary forms, so reading must
    // return the very same bits.
    EXPECT_EQ(0.25f, f->m_CaretColor.r);
    EXPECT_EQ(0.75f, f->m_CaretColor.b);
    EXPECT_TRUE(f->m_CustomCaretColor);
    EXPECT_EQ(0.25f, f->m_SelectionColor.b);
    EXPECT_EQ(0.5f, f->m_SelectionColor.a);
    EXPECT_EQ(u"Ab3", Units(f->m_Text));
    EXPECT_EQ(1.5f, f->m_CaretBlinkRate);
    EXPECT_EQ(3, f->m_CaretWidth);
    EXPECT_TRUE(f->m_ReadOnly);
  }
}

// Before the field has laid its text out, a multi-line move up or down has no lines to move along and
// goes to the start or the end.
TEST_F(UIInputField, MultiLineMovesWithoutALayoutGoToTheEnds) {
  struct Row {
    bool up, shift;
    int32_t anchor, focus;
  };
  // The text has five units and the caret starts at 4, between 'c' and 'd'. Up goes to 0 and down
  // to 5. With shift the anchor stays at 4 and only the focus moves; without it both ends move
  // together.
  const Row rows[] = {{true, false, 0, 0}, {true, true, 4, 0}, {false, false, 5, 5}, {false, true, 4, 5}};
  for (const Row& r : rows) {
    Field* f = MakeField();
    OrvexEngine_UI_InputField_set_lineType(f, 2, nullptr);
    OrvexEngine_UI_InputField_set_text(f, Managed(u"ab\ncd"), nullptr);
    OrvexEngine_UI_InputField_set_caretPosition(f, 4, nullptr);
    if (r.up) OrvexEngine_UI_InputField_MoveUp_Shift(f, r.shift, nullptr);
    else OrvexEngine_UI_InputField_MoveDown_Shift(f, r.shift, nullptr);
    EXPECT_EQ(r.anchor, f->m_CaretPosition) << r.up << r.shift;
    EXPECT_EQ(r.focus, f->m_CaretSelectPosition) << r.up << r.shift;
  }
}

TEST_F(UIInputField, ANegativeCharacterLimitStoresNoLimit) {
  Field* f = MakeField();
  // A limit is set first because a new field already holds 0; only this way does the final 0 prove
  // that the negative value was stored as none.
  OrvexEngine_UI_InputField_set_characterLimit(f, 4, nullptr);
  EXPECT_EQ(4, f->m_CharacterLimit);
  OrvexEngine_UI_InputField_set_characterLimit(f, -5, nullptr);
  EXPECT_EQ(0, f->m_CharacterLimit);
}

// The platform has an on-screen keyboard, which brings the text: appending characters or a pasted
// string leaves the content alone and raises nothing.
TEST_F(UIInputField, AppendingDoesNothingWhereTheKeyboardBringsTheText) {
  Field* f = MakeField();
  // Everything below depends on this platform answer, so the test stops here if it is different.
  ASSERT_TRUE(OrvexEngine_TouchScreenKeyboard_get_isSupported(nullptr, nullptr));
  OrvexEngine_UI_InputField_Append(f, u'x', nullptr);
  OrvexEngine_UI_InputField_Append_String(f, Managed(u"pasted"), nullptr);
  EXPECT_EQ(u"", Units(f->m_Text));
  EXPECT_TRUE(g_Changes.empty());
}

// The validation rules only hold while the component is enabled.
TEST_F(UIInputField, ADisabledFieldValidatesNothing) {
  Field* f = MakeField();
  OrvexEngine_UI_InputField_set_contentType(f, 2, nullptr);
  // Content type 2 uses validation 1, which refuses a letter. Validate only answers for one
  // character and position, so the same question can be put again once the component is disabled.
  EXPECT_EQ(0, OrvexEngine_UI_InputField_Validate(f, Managed(u""), 0, u'a', nullptr));
  OrvexEngine_Behaviour_set_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(f), false, nullptr);
  EXPECT_EQ(u'a', OrvexEngine_UI_InputField_Validate(f, Managed(u""), 0, u'a', nullptr));
}

// Letters outside ASCII follow their Unicode case under name validation.
TEST_F(UIInputField, NameValidationCasesLettersBeyondAscii) {
  Field* f = MakeField();
  OrvexEngine_UI_InputField_set_contentType(f, 5, nullptr);
  // The first letter of each word is raised and the rest are lowered, the space starting a new
  // word. Both changes happen during the assignment, not just while typing.
  OrvexEngine_UI_InputField_set_text(f, Managed(u"\u00e9MILE \u00f6Zil"), nullptr);
  EXPECT_EQ(u"\u00c9mile \u00d6zil", Units(f->m_Text));
  // Name validation refuses digits, here after "Ab" at position 2.
  EXPECT_EQ(0, OrvexEngine_UI_InputField_Validate(f, Managed(u"Ab"), 2, u'7', nullptr));
}

// A pending composition moves the positions the field reports and keeps scripts from setting them.
TEST_F(UIInputField, APendingCompositionShiftsAndHoldsThePositions) {
  Field* f = MakeField();
  OrvexEngine_UI_InputField_set_text(f, Managed(u"abc"), nullptr);
  OrvexEngine_UI_InputField_set_caretPosition(f, 1, nullptr);
  // The composition has two units, so the reported positions become 1 + 2 = 3 while the stored
  // ones stay at 1.
  m_Input->compositionString = "xy";
  EXPECT_EQ(3, OrvexEngine_UI_InputField_get_caretPosition(f, nullptr));
  EXPECT_EQ(3, OrvexEngine_UI_InputField_get_selectionAnchorPosition(f, nullptr));
  OrvexEngine_UI_InputField_set_selectionAnchorPosition(f, 0, nullptr);
  OrvexEngine_UI_InputField_set_selectionFocusPosition(f, 0, nullptr);
  // The stored fields are read directly, since the getters would add the composition's length and
  // hide whether the setters had an effect.
  EXPECT_EQ(1, f->m_CaretPosition);
  EXPECT_EQ(1, f->m_CaretSelectPosition);
  m_Input->compositionString = "";
  // With the composition gone, the same setter that was ignored above takes effect.
  OrvexEngine_UI_InputField_set_selectionAnchorPosition(f, 0, nullptr);
  EXPECT_EQ(0, f->m_CaretPosition);
}

// Each case replays its operations on a new field, then joins content, anchor, focus, events and
// clipboard with bars and compares that with the model's line.
TEST_F(UIInputField, EditingMatchesTheModel) {
  const auto cases = ModelCases();
  // Without a minimum, a model that printed little or nothing would let the loop pass having
  // tested nothing.
  ASSERT_GT(cases.size(), 40u);
  for (const auto& [ops, want] : cases) {
    // All cases run inside one test, so SetUp does not come between them. Events, composition and
    // clipboard must be reset by hand, or one case would leak into the next.
    g_Changes.clear();
    m_Input->compositionString = "";
    OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, Managed(u""), nullptr);
    Field* f = MakeField();
    size_t start = 0;
    while (start < ops.size()) {
      size_t end = ops.find(' ', start);
      if (end == std::string::npos) end = ops.size();
      // Repeated spaces give empty pieces, which are skipped. After the last piece, start becomes
      // one more than the length and the loop ends.
      if (end > start) Run(f, ops.substr(start, end - start));
      start = end + 1;
    }
    std::string events;
    // Commas inside a content are escaped by Quote, so each comma here separates two events.
    for (size_t i = 0; i < g_Changes.size(); ++i) events += (i ? "," : "") + Quote(g_Changes[i]);
    TravikString* clipboard = OrvexEngine_UI_InputField_get_clipboard(nullptr, nullptr);
    const std::string got = Quote(Units(f->m_Text)) + "|" + std::to_string(f->m_CaretPosition) + "|" + std::to_string(f->m_CaretSelectPosition) + "|" +
                            events + "|" + Quote(Units(clipboard));
    EXPECT_EQ(want, got) << ops;
  }
}

namespace {
// Random texts of digits, minus signs, points and letters, with and without a leading minus.
std::vector<std::u16string> MixedTexts() {
  std::vector<std::u16string> texts = {u"", u"-", u"--1", u"1-2", u"-12a3", u"abc", u"0.5", u"-0-0-"};
  // A fixed seed gives the same texts on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  uint32_t seed = 12345;
  // Sixteen characters, with the minus sign twice so that it comes up more often. The index is
  // taken modulo 16, so the closing zero is never picked.
  const char16_t pool[] = u"0123456789--.ax ";
  for (int n = 0; n < 200; ++n) {
    std::u16string text;
    // The upper 16 bits are used because the low bits of such a generator repeat quickly. They are
    // never negative as an int, so the length runs from 0 to 23.
    const int length = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 24;
    for (int i = 0; i < length; ++i) text.push_back(pool[((seed = seed * 1103515245u + 12345u) >> 16) % 16]);
    texts.push_back(text);
  }
  return texts;
}
}  // namespace

// An assignment under integer validation keeps exactly what the field's own rule, asked character by
// character over the content built so far, keeps (with and without a limit, a caret at the start or not).
TEST_F(UIInputField, AnIntegerAssignmentKeepsWhatTheRuleKeepsCharacterByCharacter) {
  for (const int32_t limit : {0, 3, 7}) {
    for (const std::u16string& text : MixedTexts()) {
      Field* f = MakeField();
      OrvexEngine_UI_InputField_set_contentType(f, 2, nullptr);
      OrvexEngine_UI_InputField_set_characterLimit(f, limit, nullptr);
      std::u16string expected;
      // The limit counts characters examined, not characters kept. With limit 3, "-12a3" offers
      // only '-', '1' and '2'; a refused character would still use up its place.
      const size_t examined = limit > 0 ? std::min<size_t>(static_cast<size_t>(limit), text.size()) : text.size();
      // The assignment puts both positions after the whole text before it filters.
      for (size_t i = 0; i < examined; ++i) {
        f->m_CaretPosition = f->m_CaretSelectPosition = static_cast<int32_t>(text.size());
        // The question is always about appending: the position is the end of what has been kept so
        // far. The field's own content stays empty until the real assignment below, so the
        // expected text is built without it.
        const char16_t c = OrvexEngine_UI_InputField_Validate(f, Managed(expected), static_cast<int32_t>(expected.size()), text[i], nullptr);
        if (c != 0) expected.push_back(c);
      }
      OrvexEngine_UI_InputField_set_text(f, Managed(text), nullptr);
      EXPECT_EQ(Units(f->m_Text), expected) << "limit " << limit << ", text of " << text.size();
    }
  }
}

// A shorter text assigned while a selection reaches past it leaves both ends within the new content:
// the selection's far end past it would select characters that are gone (its selected text read past
// the string).
TEST_F(UIInputField, AShorterTextPullsBothEndsOfTheSelectionIntoIt) {
  Field* f = MakeField();
  OrvexEngine_UI_InputField_set_text(f, Managed(u"abcdefghi"), nullptr);
  // Both positions are written directly to select all nine characters, bypassing the setters.
  f->m_CaretPosition = 0;
  f->m_CaretSelectPosition = 9;
  OrvexEngine_UI_InputField_set_text(f, Managed(u"xy"), nullptr);
  EXPECT_EQ(f->m_CaretPosition, 0);
  // The far end drops from 9 to 2, the new length, while the near end at 0 is already in range.
  // The selection then covers exactly "xy".
  EXPECT_EQ(f->m_CaretSelectPosition, 2);
  EXPECT_EQ(Units(OrvexEngine_UI_InputField_GetSelectedString(f, nullptr)), u"xy");
  // An empty text is the extreme case: the only valid position left is 0.
  OrvexEngine_UI_InputField_set_text(f, Managed(u""), nullptr);
  EXPECT_EQ(f->m_CaretSelectPosition, 0);
}

}  // namespace ui_input_field_test
