// The text editor behind text fields, run as compiled scripts run it: its operations against a model
// written apart from it (tests/EngineApi/text_editor_model.py), the edge cases of moves, deletion, word
// selection and the copy buffer, and the key table as key events reach it, caps lock and all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/InputManager.h"
#include "Text/DynamicFontFixture.h"
#include "TextEditorKeys.h"
#include "TravikApi.h"
#include "gc/GCHandle.h"
#include "mscorlib.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

using Editor = OrvexEngine_TextEditor_o;

TravikString* Managed(const std::u16string& text) {
  return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
}

std::u16string Units(TravikString* text) {
  if (text == nullptr) return std::u16string();
  return std::u16string(TravikStringChars(text), static_cast<size_t>(text->length));
}

std::u16string FromHex(const std::string& hex) {
  std::u16string units;
  if (hex == "-") return units;
  for (size_t i = 0; i + 3 < hex.size(); i += 4)
    units.push_back(static_cast<char16_t>(std::stoi(hex.substr(i, 4), nullptr, 16)));
  return units;
}

std::string Hex(const std::u16string& units) {
  if (units.empty()) return "-";
  std::string hex;
  char digits[8];
  for (char16_t unit : units) {
    std::snprintf(digits, sizeof(digits), "%04x", static_cast<unsigned>(unit));
    hex += digits;
  }
  return hex;
}

// The GUI state's copy buffer and keyboard control, through the natives the editor reaches.
void SetCopyBuffer(const std::u16string& text) {
  GUIUtility_Set_Custom_PropSystemCopyBuffer(reinterpret_cast<ScriptingStringPtr>(Managed(text)));
}
std::u16string CopyBuffer() { return Units(reinterpret_cast<TravikString*>(GUIUtility_Get_Custom_PropSystemCopyBuffer())); }
int32_t KeyboardControl() { return GUIUtility_Get_Custom_PropKeyboardControl(); }

// Editors start with the none style, whose native record lives as long as the program: freed after each
// test (and made again by the next), so that the leak check sees only what the tests leave behind.
void ReleaseNoneStyle() {
  TravikClass* styleClass = Class("OrvexEngine", "GUIStyle");
  travik::vm::Class::Init(styleClass);
  auto* statics = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields);
  if (statics == nullptr || statics->s_None == nullptr) return;
  OrvexEngine_GUIStyle_Cleanup(statics->s_None, nullptr);
  statics->s_None = nullptr;
}

class TextEditorTest : public ::testing::Test {
 protected:
  // The GUI module started as the engine's start-up starts it: it owns the keyboard control's state.
  void SetUp() override {
    EnsureStarted();
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    SetCopyBuffer(u"");
  }
  void TearDown() override {
    SetCopyBuffer(u"");
    ReleaseNoneStyle();
    CleanupIMGUIModule(nullptr);
  }

  // An editor holding the text with the given ends, already focused so that moves do not take focus.
  static Editor* Make(const std::u16string& text, int32_t cursor, int32_t select) {
    auto* editor = reinterpret_cast<Editor*>(travik::vm::Object::New(Class("OrvexEngine", "TextEditor")));
    OrvexEngine_TextEditor_ctor(editor, nullptr);
    OrvexEngine_TextEditor_set_text(editor, Managed(text), nullptr);
    editor->controlID = KeyboardControl();
    editor->m_HasFocus = true;
    OrvexEngine_TextEditor_set_cursorIndex(editor, cursor, nullptr);
    OrvexEngine_TextEditor_set_selectIndex(editor, select, nullptr);
    return editor;
  }
  static std::u16string Text(Editor* editor) { return Units(OrvexEngine_TextEditor_get_text(editor, nullptr)); }

  static OrvexEngine_Event_o* Key(const char* description, int32_t extraModifiers = 0) {
    OrvexEngine_Event_o* event = OrvexEngine_Event_KeyboardEvent(nullptr, travik_string_new(description), nullptr);
    OrvexEngine_Event_set_modifiers(event, OrvexEngine_Event_get_modifiers(event, nullptr) | extraModifiers, nullptr);
    return event;
  }
};

// Every operation that needs no font, on random texts of letters, digits, apostrophes, symbols and the
// kinds of white space, with random ends, flags and copy buffers.
TEST_F(TextEditorTest, OperationsMatchTheModel) {
  const std::string command = std::string(build_paths::kPython) + " -B '" + build_paths::kTextEditorModel + "' 125 3000";
  std::unique_ptr<FILE, int (*)(FILE*)> model(popen(command.c_str(), "r"), &pclose);
  ASSERT_NE(nullptr, model);
  char line[4096];
  int rows = 0;
  while (fgets(line, sizeof(line), model.get()) != nullptr) {
    std::istringstream fields(line);
    int op, multiline, password, just, cursor, select, wantCursor, wantSelect, wantJust, wantResult;
    std::string text, clip, wantText, wantClip;
    ASSERT_TRUE(fields >> op >> multiline >> password >> just >> cursor >> select >> text >> clip >> wantText >>
                wantCursor >> wantSelect >> wantJust >> wantResult >> wantClip)
        << line;
    SCOPED_TRACE(line);
    Editor* editor = Make(FromHex(text), cursor, select);
    editor->multiline = multiline != 0;
    editor->isPasswordField = password != 0;
    editor->m_bJustSelected = just != 0;
    SetCopyBuffer(FromHex(clip));
    LogCapture log;
    bool result = false;
    if (op == 100) OrvexEngine_TextEditor_SelectCurrentWord(editor, nullptr);
    else if (op == 101) OrvexEngine_TextEditor_SelectCurrentParagraph(editor, nullptr);
    else result = OrvexEngine_TextEditor_PerformOperation(editor, op, nullptr);
    EXPECT_EQ(wantText, Hex(Text(editor)));
    EXPECT_EQ(wantCursor, editor->m_CursorIndex);
    EXPECT_EQ(wantSelect, editor->m_SelectIndex);
    EXPECT_EQ(wantJust != 0, editor->m_bJustSelected);
    EXPECT_EQ(wantResult != 0, result);
    EXPECT_EQ(wantClip, Hex(CopyBuffer()));
    const bool unimplemented = op == 8 || op == 9 || op == 24 || op == 25 || op == 46;
    if (unimplemented) EXPECT_TRUE(log.Contains("Unimplemented: TextEditor operation " + std::to_string(op))) << log.All();
    else EXPECT_EQ("", log.All());
    ++rows;
  }
  EXPECT_EQ(0, pclose(model.release()));
  EXPECT_EQ(3000, rows);
}

TEST_F(TextEditorTest, EdgeCasesOfMovesDeletionAndTheCopyBuffer) {
  struct Row {
    const char* name;
    std::u16string text;
    int32_t cursor, select, op;
    std::u16string wantText;
    int32_t wantCursor, wantSelect;
    bool wantResult;
  };
  const Row rows[] = {
      {"move right at the end collapses there", u"abc", 3, 3, 1, u"abc", 3, 3, false},
      {"move right at the end with a selection", u"abc", 3, 1, 1, u"abc", 3, 3, false},
      {"move left at 0", u"abc", 0, 0, 0, u"abc", 0, 0, false},
      {"backspace at 0 changes nothing", u"abc", 0, 0, 37, u"abc", 0, 0, false},
      {"delete at the end changes nothing", u"abc", 3, 3, 36, u"abc", 3, 3, false},
      {"delete word back from the end", u"ab  cd", 6, 6, 38, u"ab  ", 4, 4, true},
      {"delete word back from after the spaces", u"ab  cd", 4, 4, 38, u"cd", 0, 0, true},
      {"delete word back at 0", u"ab  cd", 0, 0, 38, u"ab  cd", 0, 0, false},
      {"delete word forward takes the trailing spaces", u"ab  cd", 0, 0, 39, u"cd", 0, 0, true},
      {"delete line back stops after the line feed", u"ab\ncd", 5, 5, 40, u"ab\n", 3, 3, true},
      {"delete line back at a line start", u"ab\ncd", 3, 3, 40, u"ab\ncd", 3, 3, false},
      {"backspace deletes a selection only", u"abcd", 1, 3, 37, u"ad", 1, 1, true},
      {"word right skips symbols then letters", u"..ab cd", 0, 0, 13, u"..ab cd", 4, 4, false},
      {"word left over an apostrophe", u"go don't", 8, 8, 12, u"go don't", 3, 3, false},
      {"start of next word stops after a line feed", u"\nab", 0, 0, 16, u"\nab", 1, 1, false},
      {"paragraph backward within a line goes to its start", u"ab\ncd\nef", 7, 7, 15, u"ab\ncd\nef", 6, 6, false},
      {"paragraph backward from a line start goes to the one before", u"ab\ncd\nef", 6, 6, 15, u"ab\ncd\nef", 3, 3, false},
      {"select all", u"abc", 1, 1, 44, u"abc", 0, 3, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Editor* editor = Make(row.text, row.cursor, row.select);
    EXPECT_EQ(row.wantResult, OrvexEngine_TextEditor_PerformOperation(editor, row.op, nullptr));
    EXPECT_EQ(Hex(row.wantText), Hex(Text(editor)));
    EXPECT_EQ(row.wantCursor, editor->m_CursorIndex);
    EXPECT_EQ(row.wantSelect, editor->m_SelectIndex);
  }
}

// A double click selects the run of its character's class: white space, symbols, or letters with digits
// and apostrophes; a click at the end takes the last run.
TEST_F(TextEditorTest, DoubleClicksSelectTheRunOfTheClassUnderTheCursor) {
  struct Row {
    const char* name;
    std::u16string text;
    int32_t at, wantFrom, wantTo;
  };
  const Row rows[] = {
      {"white space", u"ab \t cd", 3, 2, 5},
      {"symbols", u"ab?!.cd", 3, 2, 5},
      {"letters, digits and apostrophes", u"x don't9 y", 4, 2, 8},
      {"at the end", u"ab cd", 5, 3, 5},
      {"non-ASCII letters", u"\u00e9t\u00e9 !", 1, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Editor* editor = Make(row.text, row.at, row.at);
    OrvexEngine_TextEditor_SelectCurrentWord(editor, nullptr);
    EXPECT_EQ(row.wantFrom, std::min(editor->m_CursorIndex, editor->m_SelectIndex));
    EXPECT_EQ(row.wantTo, std::max(editor->m_CursorIndex, editor->m_SelectIndex));
    EXPECT_TRUE(editor->m_bJustSelected);
  }
  Editor* empty = Make(u"", 0, 0);
  OrvexEngine_TextEditor_SelectCurrentWord(empty, nullptr);
  EXPECT_FALSE(empty->m_bJustSelected);
}

TEST_F(TextEditorTest, CopyCutAndPasteGoThroughTheCopyBuffer) {
  Editor* editor = Make(u"hello world", 6, 11);
  OrvexEngine_TextEditor_Copy(editor, nullptr);
  EXPECT_EQ(u"world", CopyBuffer());
  // A password field neither copies nor cuts.
  SetCopyBuffer(u"kept");
  editor->isPasswordField = true;
  OrvexEngine_TextEditor_Copy(editor, nullptr);
  EXPECT_FALSE(OrvexEngine_TextEditor_Cut(editor, nullptr));
  EXPECT_EQ(u"kept", CopyBuffer());
  EXPECT_EQ(u"hello world", Text(editor));
  editor->isPasswordField = false;
  EXPECT_TRUE(OrvexEngine_TextEditor_Cut(editor, nullptr));
  EXPECT_EQ(u"world", CopyBuffer());
  EXPECT_EQ(u"hello ", Text(editor));
  // An empty buffer pastes nothing; a single-line editor takes line breaks as spaces.
  SetCopyBuffer(u"");
  EXPECT_FALSE(OrvexEngine_TextEditor_Paste(editor, nullptr));
  EXPECT_EQ(u"hello ", Text(editor));
  SetCopyBuffer(u"a\nb\r\nc\rd");
  EXPECT_TRUE(OrvexEngine_TextEditor_Paste(editor, nullptr));
  EXPECT_EQ(u"hello a b c d", Text(editor));
  EXPECT_EQ(13, editor->m_CursorIndex);
  EXPECT_EQ(13, editor->m_SelectIndex);
  Editor* lines = Make(u"", 0, 0);
  lines->multiline = true;
  SetCopyBuffer(u"a\nb\r\n");
  EXPECT_TRUE(OrvexEngine_TextEditor_Paste(lines, nullptr));
  EXPECT_EQ(u"a\nb\r\n", Text(lines));
}

TEST_F(TextEditorTest, IndexSettersClampAndOnlyTheCursorRevealsItself) {
  Editor* editor = Make(u"abc", 0, 0);
  editor->m_RevealCursor = false;
  OrvexEngine_TextEditor_set_selectIndex(editor, 9, nullptr);
  EXPECT_EQ(3, editor->m_SelectIndex);
  EXPECT_FALSE(editor->m_RevealCursor);
  OrvexEngine_TextEditor_set_cursorIndex(editor, -4, nullptr);
  EXPECT_EQ(0, editor->m_CursorIndex);
  EXPECT_FALSE(editor->m_RevealCursor);
  OrvexEngine_TextEditor_set_cursorIndex(editor, 7, nullptr);
  EXPECT_EQ(3, editor->m_CursorIndex);
  EXPECT_TRUE(editor->m_RevealCursor);
  // A shorter text clamps both ends.
  OrvexEngine_TextEditor_set_text(editor, Managed(u"a"), nullptr);
  EXPECT_EQ(1, editor->m_CursorIndex);
  EXPECT_EQ(1, editor->m_SelectIndex);
  OrvexEngine_TextEditor_Insert(editor, u'z', nullptr);
  EXPECT_EQ(u"az", Text(editor));
  EXPECT_EQ(2, editor->m_CursorIndex);
}

// Focus taken by a single-line editor selects everything, by a multi-line one puts the cursor at 0; lost
// focus resets the scroll offset.
TEST_F(TextEditorTest, FocusChangesSelectOrResetAsTheEditorKind) {
  const int32_t keyboard = KeyboardControl();
  Editor* single = Make(u"abcd", 2, 2);
  single->m_HasFocus = false;
  OrvexEngine_TextEditor_DetectFocusChange(single, nullptr);
  EXPECT_TRUE(single->m_HasFocus);
  EXPECT_EQ(0, single->m_CursorIndex);
  EXPECT_EQ(4, single->m_SelectIndex);
  Editor* multi = Make(u"abcd", 2, 3);
  multi->multiline = true;
  multi->m_HasFocus = false;
  OrvexEngine_TextEditor_DetectFocusChange(multi, nullptr);
  EXPECT_EQ(0, multi->m_CursorIndex);
  EXPECT_EQ(0, multi->m_SelectIndex);
  Editor* other = Make(u"abcd", 2, 2);
  other->controlID = keyboard + 1;
  other->scrollOffset = OrvexEngine_Vector2_t{4, 5};
  OrvexEngine_TextEditor_DetectFocusChange(other, nullptr);
  EXPECT_FALSE(other->m_HasFocus);
  EXPECT_EQ(0.0f, other->scrollOffset.x);
  EXPECT_EQ(0.0f, other->scrollOffset.y);
}

// This build's platform takes the second key set: its bindings hold, the first set's do not, caps lock
// does not stop a match and the event's modifiers come back unchanged.
TEST_F(TextEditorTest, KeyEventsRunTheirOperationsWithCapsLockIgnored) {
  ASSERT_FALSE(OrvexEngine_TextEditor_UsesDesktopKeys(nullptr, OrvexEngine_Application_get_platform(nullptr, nullptr),
                                                      nullptr, nullptr));
  struct Row {
    const char* key;
    int32_t capsLock;
    bool handled;
    std::u16string wantText;
    int32_t wantCursor, wantSelect;
  };
  const Row rows[] = {
      {"left", 0, true, u"ab cd", 2, 2},
      {"left", 32, true, u"ab cd", 2, 2},
      {"#left", 32, true, u"ab cd", 2, 3},
      {"^left", 0, true, u"ab cd", 0, 0},
      {"^right", 32, true, u"ab cd", 5, 5},
      {"&left", 0, false, u"ab cd", 3, 3},
      {"backspace", 0, true, u"abcd", 2, 2},
      {"#backspace", 32, true, u"abcd", 2, 2},
      {"^backspace", 0, true, u"cd", 0, 0},
      {"%backspace", 0, true, u"cd", 0, 0},
      {"^a", 32, true, u"ab cd", 0, 5},
      {"#delete", 0, true, u"ab cd", 3, 3},
      {"x", 0, false, u"ab cd", 3, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + (row.capsLock ? " with caps lock" : ""));
    Editor* editor = Make(u"ab cd", 3, 3);
    editor->controlID = -7;  // a move that checks focus must not find it here
    editor->m_HasFocus = false;
    OrvexEngine_Event_o* event = Key(row.key, row.capsLock);
    const int32_t modifiers = OrvexEngine_Event_get_modifiers(event, nullptr);
    EXPECT_EQ(row.handled, OrvexEngine_TextEditor_HandleKeyEvent(editor, event, nullptr));
    EXPECT_EQ(modifiers, OrvexEngine_Event_get_modifiers(event, nullptr));
    EXPECT_EQ(Hex(row.wantText), Hex(Text(editor)));
    EXPECT_EQ(row.wantCursor, editor->m_CursorIndex);
    EXPECT_EQ(row.wantSelect, editor->m_SelectIndex);
  }
  // A bound key whose operation changes nothing still counts as handled.
  Editor* start = Make(u"ab", 0, 0);
  EXPECT_TRUE(OrvexEngine_TextEditor_HandleKeyEvent(start, Key("backspace"), nullptr));
  // Copy, cut and paste keys reach the copy buffer.
  Editor* clip = Make(u"one two", 4, 7);
  EXPECT_TRUE(OrvexEngine_TextEditor_HandleKeyEvent(clip, Key("^x", 32), nullptr));
  EXPECT_EQ(u"two", CopyBuffer());
  EXPECT_TRUE(OrvexEngine_TextEditor_HandleKeyEvent(clip, Key("#insert"), nullptr));
  EXPECT_TRUE(OrvexEngine_TextEditor_HandleKeyEvent(clip, Key("^v"), nullptr));
  EXPECT_EQ(u"one twotwo", Text(clip));
}

// The GUI module's shut-down frees the record of every managed event: a module started again in the
// same process starts as the first did, with no current event until it makes its master event current
// and a key table built anew on the next key, both wrapping records of the new module.
TEST_F(TextEditorTest, AModuleStartedAgainFindsNoEventOfTheOneBefore) {
  Editor* before = Make(u"ab", 2, 2);
  ASSERT_TRUE(OrvexEngine_TextEditor_HandleKeyEvent(before, Key("backspace"), nullptr));
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 0, nullptr);
  ASSERT_NE(nullptr, OrvexEngine_Event_get_current(nullptr, nullptr));
  CleanupIMGUIModule(nullptr);
  InitializeIMGUIModule(nullptr);

  EXPECT_EQ(nullptr, OrvexEngine_Event_get_current(nullptr, nullptr));
  Editor* after = Make(u"ab", 2, 2);
  bool handled = false;
  EXPECT_EQ("", Raised([&] { handled = OrvexEngine_TextEditor_HandleKeyEvent(after, Key("backspace"), nullptr); }));
  EXPECT_TRUE(handled);
  EXPECT_EQ(u"a", Text(after));
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 0, nullptr);
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  ASSERT_NE(nullptr, current);
  EXPECT_EQ(reinterpret_cast<InputEvent*>(current->m_Ptr), &GetGUIState(0).GetEvent());
  EXPECT_EQ("", Raised([&] { OrvexEngine_Event_set_modifiers(current, 1, nullptr); }));
}

// Every description parses to a key, the sets run their operations in the order the table gives, and no
// description of the shared keys and one set equals another (a later one would silently replace it).
TEST_F(TextEditorTest, EveryKeyDescriptionParsesAndEachSetBindsDistinctKeys) {
  using text_editor_keys::Binding;
  struct Set {
    const char* name;
    const Binding* keys;
    size_t count;
    std::vector<int32_t> operations;
  };
  const Set sets[] = {
      {"shared", text_editor_keys::kShared, 11, {0, 1, 2, 3, 18, 19, 20, 21, 36, 37, 37}},
      {"desktop", text_editor_keys::kDesktop, 37, {10, 11, 12, 13, 15, 14, 10, 11, 6, 7, 22, 23, 26, 27, 34, 35, 30, 31, 34,
                                                   35, 26, 27, 22, 23, 44, 41, 42, 43, 36, 37, 0, 1, 4, 5, 39, 38, 40}},
      {"other", text_editor_keys::kOther, 26, {10, 11, 12, 13, 15, 14, 17, 16, 15, 14, 32, 33, 34, 35, 28, 29, 39, 38, 40, 44,
                                               41, 42, 43, 41, 42, 43}},
  };
  // The events are held in handles: the collector does not look into this test's vectors.
  std::vector<uint32_t> handles;
  std::vector<OrvexEngine_Event_o*> shared;
  for (const Set& set : sets) {
    SCOPED_TRACE(set.name);
    std::vector<int32_t> operations;
    std::vector<OrvexEngine_Event_o*> events = set.keys == text_editor_keys::kShared ? std::vector<OrvexEngine_Event_o*>() : shared;
    for (size_t i = 0; i < set.count; ++i) {
      SCOPED_TRACE(set.keys[i].key);
      LogCapture log;
      OrvexEngine_Event_o* event = Key(set.keys[i].key);
      handles.push_back(travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(event), false));
      EXPECT_EQ("", log.All());
      EXPECT_NE(0, OrvexEngine_Event_get_keyCode(event, nullptr));
      for (OrvexEngine_Event_o* earlier : events)
        EXPECT_FALSE(OrvexEngine_Event_Equals(event, reinterpret_cast<TravikObject*>(earlier), nullptr));
      events.push_back(event);
      operations.push_back(set.keys[i].operation);
    }
    EXPECT_EQ(set.operations, operations);
    if (set.keys == text_editor_keys::kShared) shared = events;
  }
  for (uint32_t handle : handles) travik::gc::GCHandle::Free(handle);
  // Built again from nothing, this platform's table holds the shared keys and the other set, all parsed quietly.
  TravikClass* editorClass = Class("OrvexEngine", "TextEditor");
  travik::vm::Class::Init(editorClass);
  auto* statics = static_cast<OrvexEngine_TextEditor_StaticFields*>(editorClass->staticFields);
  statics->s_Keyactions = nullptr;
  LogCapture log;
  OrvexEngine_TextEditor_InitKeyActions(nullptr, nullptr);
  EXPECT_EQ("", log.All());
  ASSERT_NE(nullptr, statics->s_Keyactions);
  EXPECT_EQ(37, System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(
                    reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(statics->s_Keyactions),
                    nullptr));
}

TEST_F(TextEditorTest, TheDesktopKeySetFollowsThePlatformAndTheSystemText) {
  struct Row {
    int32_t platform;
    const char16_t* system;
    bool desktop;
  };
  const Row rows[] = {
      {0, nullptr, true},          {1, nullptr, true},          {3, nullptr, true},
      {4, nullptr, true},          {2, nullptr, false},         {8, u"Mac OS X 10.9", false},
      {17, u"Mac OS X 10.9", true}, {17, u"Mac OS", true},      {17, u"Mac O", false},
      {17, u"Linux 6.1", false},    {17, nullptr, false},       {18, u"Mac OS X", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.platform);
    TravikString* system = row.system != nullptr ? Managed(row.system) : nullptr;
    EXPECT_EQ(row.desktop, OrvexEngine_TextEditor_UsesDesktopKeys(nullptr, row.platform, system, nullptr));
  }
}

}  // namespace

namespace {

// An editor over a style drawn in DejaVu Sans at 16 pixels, in a field at (10, 20), with the GUI module and
// an input manager for the composition string.
class TextEditorFontTest : public text_test::DynamicFontTest {
 protected:
  void SetUp() override {
    DynamicFontTest::SetUp();
    EnsureStarted();
    ASSERT_EQ(GetIIMGUI(), nullptr);
    InitializeIMGUIModule(nullptr);
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    m_Style = reinterpret_cast<OrvexEngine_GUIStyle_o*>(travik::vm::Object::New(Class("OrvexEngine", "GUIStyle")));
    // Held by a handle: the collector does not look into the fixture.
    m_StyleHandle = travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(m_Style), false);
    OrvexEngine_GUIStyle_ctor(m_Style, nullptr);
    GUIStyle_CUSTOM_SetFontInternal(reinterpret_cast<ScriptingObjectPtr>(m_Style), GetScriptingWrapperForObject(font));
  }
  void TearDown() override {
    OrvexEngine_GUIStyle_Cleanup(m_Style, nullptr);
    travik::gc::GCHandle::Free(m_StyleHandle);
    ReleaseNoneStyle();
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
    CleanupIMGUIModule(nullptr);
    DynamicFontTest::TearDown();
  }

  Editor* Make(const std::u16string& text, int32_t cursor, int32_t select, OrvexEngine_Rect_t position, bool multiline) {
    auto* editor = reinterpret_cast<Editor*>(travik::vm::Object::New(Class("OrvexEngine", "TextEditor")));
    OrvexEngine_TextEditor_ctor(editor, nullptr);
    editor->style = m_Style;
    editor->multiline = multiline;
    editor->controlID = GUIUtility_Get_Custom_PropKeyboardControl();
    editor->m_HasFocus = true;
    OrvexEngine_TextEditor_set_text(editor, Managed(text), nullptr);
    OrvexEngine_TextEditor_set_position(editor, position, nullptr);
    OrvexEngine_TextEditor_set_cursorIndex(editor, cursor, nullptr);
    OrvexEngine_TextEditor_set_selectIndex(editor, select, nullptr);
    return editor;
  }
  // Where the style puts the cursor before an index of the editor's text, within (0, 0, width, height).
  OrvexEngine_Vector2_t PixelAt(Editor* editor, int32_t index) {
    const OrvexEngine_Rect_t area{0, 0, editor->m_Position.m_Width, editor->m_Position.m_Height};
    Vector2f out;
    GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(reinterpret_cast<void*>(m_Style->m_Ptr),
                                                                  reinterpret_cast<const Rectf*>(&area),
                                                                  reinterpret_cast<ScriptingObjectPtr>(editor->m_Content),
                                                                  index, &out);
    return OrvexEngine_Vector2_t{out.x, out.y};
  }
  static std::u16string Text(Editor* editor) { return Units(OrvexEngine_TextEditor_get_text(editor, nullptr)); }
  // A point inside the field just right of where the style puts the cursor before `index`, half a line down.
  OrvexEngine_Vector2_t PointAt(Editor* editor, int32_t index) {
    Vector2f out;
    GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(reinterpret_cast<void*>(m_Style->m_Ptr),
                                                                  reinterpret_cast<const Rectf*>(&editor->m_Position),
                                                                  reinterpret_cast<ScriptingObjectPtr>(editor->m_Content),
                                                                  index, &out);
    return OrvexEngine_Vector2_t{out.x + 0.5f, out.y + LineHeight() / 2};
  }
  float LineHeight() { return std::nearbyint(GUIStyle_CUSTOM_Internal_GetLineHeight(reinterpret_cast<void*>(m_Style->m_Ptr))); }

  ScopedScriptingManager m_Scripting;
  InputManager* m_Input = nullptr;
  OrvexEngine_GUIStyle_o* m_Style = nullptr;
  uint32_t m_StyleHandle = 0;
};

// Up and down keep the column across lines of equal letters' widths; the graphical line ends are the
// line's first and last positions.
TEST_F(TextEditorFontTest, LineMovesFollowTheLaidOutLines) {
  ASSERT_GT(LineHeight(), 10.0f);
  struct Row {
    const char* name;
    int32_t cursor, select, op;
    int32_t wantCursor, wantSelect;
  };
  const Row rows[] = {
      {"down keeps the column", 1, 1, 3, 5, 5},
      {"down from a selection starts at its cursor end", 1, 2, 3, 5, 5},
      {"up keeps the column", 9, 9, 2, 5, 5},
      {"graphical line start", 6, 6, 10, 4, 4},
      {"graphical line end", 5, 5, 11, 7, 7},
      {"select down", 1, 1, 21, 5, 1},
      {"select up", 9, 9, 20, 5, 9},
      {"select to the graphical line end", 4, 4, 29, 7, 4},
      {"select to the graphical line start", 6, 0, 28, 4, 0},
      {"expand to the line start from before the select index", 5, 9, 26, 4, 9},
      {"expand to the line end from before the select index", 5, 9, 27, 11, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Editor* editor = Make(u"abc\nabc\nabc", row.cursor, row.select, OrvexEngine_Rect_t{10, 20, 200, 100}, true);
    OrvexEngine_TextEditor_PerformOperation(editor, row.op, nullptr);
    EXPECT_EQ(row.wantCursor, editor->m_CursorIndex);
    EXPECT_EQ(row.wantSelect, editor->m_SelectIndex);
  }
}

// The five steps: no horizontal scroll while the text fits, the revealed cursor brought inside the field
// either side, the vertical offset kept inside the content, never negative, and nothing moves unrevealed.
TEST_F(TextEditorFontTest, TheScrollOffsetKeepsTheRevealedCursorInTheField) {
  Editor* line = Make(u"abcdefghijklmnopqrstuvwxyz", 0, 0, OrvexEngine_Rect_t{10, 20, 60, 24}, false);
  OrvexEngine_TextEditor_set_cursorIndex(line, 26, nullptr);
  ASSERT_TRUE(line->m_RevealCursor);
  OrvexEngine_TextEditor_UpdateScrollOffset(line, nullptr);
  const OrvexEngine_Vector2_t end = PixelAt(line, 26);
  EXPECT_FALSE(line->m_RevealCursor);
  EXPECT_FLOAT_EQ(end.x - 60.0f, line->scrollOffset.x);
  // Unrevealed, the offset stays where it is.
  OrvexEngine_TextEditor_set_cursorIndex(line, 26, nullptr);
  line->m_CursorIndex = 0;
  OrvexEngine_TextEditor_UpdateScrollOffset(line, nullptr);
  EXPECT_FLOAT_EQ(end.x - 60.0f, line->scrollOffset.x);
  OrvexEngine_TextEditor_set_cursorIndex(line, 2, nullptr);
  OrvexEngine_TextEditor_UpdateScrollOffset(line, nullptr);
  EXPECT_FLOAT_EQ(PixelAt(line, 2).x, line->scrollOffset.x);
  // A text that fits is never scrolled sideways.
  OrvexEngine_TextEditor_set_text(line, Managed(u"ab"), nullptr);
  OrvexEngine_TextEditor_UpdateScrollOffset(line, nullptr);
  EXPECT_EQ(0.0f, line->scrollOffset.x);

  const float lineHeight = LineHeight();
  Editor* lines = Make(u"1\n2\n3\n4\n5\n6\n7\n8", 0, 0, OrvexEngine_Rect_t{0, 0, 100, 3 * lineHeight}, true);
  const float contentHeight = GUIStyle_CUSTOM_Internal_CalcHeight(reinterpret_cast<void*>(m_Style->m_Ptr),
                                                                  reinterpret_cast<ScriptingObjectPtr>(lines->m_Content), 100);
  ASSERT_GT(contentHeight, 3 * lineHeight);
  OrvexEngine_TextEditor_set_cursorIndex(lines, 15, nullptr);
  OrvexEngine_TextEditor_UpdateScrollOffset(lines, nullptr);
  const float last = PixelAt(lines, 15).y;
  EXPECT_FLOAT_EQ(last - 3 * lineHeight + lineHeight, lines->scrollOffset.y);
  // Scrolled past the end, the offset comes back to the content's last field-full.
  lines->scrollOffset.y = 1000;
  OrvexEngine_TextEditor_UpdateScrollOffset(lines, nullptr);
  EXPECT_FLOAT_EQ(contentHeight - 3 * lineHeight, lines->scrollOffset.y);
  OrvexEngine_TextEditor_set_cursorIndex(lines, 0, nullptr);
  OrvexEngine_TextEditor_UpdateScrollOffset(lines, nullptr);
  EXPECT_EQ(0.0f, lines->scrollOffset.y);
  // The position setter updates only for another rectangle.
  lines->scrollOffset.y = -3;
  OrvexEngine_TextEditor_set_position(lines, lines->m_Position, nullptr);
  EXPECT_EQ(-3.0f, lines->scrollOffset.y);
  OrvexEngine_TextEditor_set_position(lines, OrvexEngine_Rect_t{0, 0, 100, 3 * lineHeight + 1}, nullptr);
  EXPECT_EQ(0.0f, lines->scrollOffset.y);
}

// Composed text stands in for the selection while drawing and the input method hears where the cursor is
// on screen; the editor's text and the style's offsets come back afterwards.
TEST_F(TextEditorFontTest, DrawingPlacesTheCompositionAndRestoresTheEditor) {
  // The style draws the cursor and selection in the current skin's colours, as inside a GUI pass.
  TravikClass* skinClass = Class("OrvexEngine", "GUISkin");
  travik::vm::Runtime::RunStaticConstructor(skinClass);
  auto* skin = reinterpret_cast<OrvexEngine_GUISkin_o*>(travik::vm::Object::New(skinClass));
  const uint32_t skinHandle = travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(skin), false);
  OrvexEngine_GUISkin_ctor(skin, nullptr);
  auto* skinStatics = static_cast<OrvexEngine_GUISkin_StaticFields*>(skinClass->staticFields);
  skinStatics->current = skin;
  // The skin's styles own native records, and the skin an engine object: all go at the end.
  struct Restore {
    OrvexEngine_GUISkin_StaticFields* statics;
    OrvexEngine_GUISkin_o* skin;
    uint32_t handle;
    ~Restore() {
      statics->current = nullptr;
      for (OrvexEngine_GUIStyle_o* style :
           {skin->m_box, skin->m_button, skin->m_toggle, skin->m_label, skin->m_textField, skin->m_textArea, skin->m_window,
            skin->m_horizontalSlider, skin->m_horizontalSliderThumb, skin->m_verticalSlider, skin->m_verticalSliderThumb,
            skin->m_horizontalScrollbar, skin->m_horizontalScrollbarThumb, skin->m_horizontalScrollbarLeftButton,
            skin->m_horizontalScrollbarRightButton, skin->m_verticalScrollbar, skin->m_verticalScrollbarThumb,
            skin->m_verticalScrollbarUpButton, skin->m_verticalScrollbarDownButton, skin->m_ScrollView})
        if (style != nullptr) OrvexEngine_GUIStyle_Cleanup(style, nullptr);
      // The shared error style the skin's look-ups made.
      if (statics->ms_Error != nullptr) OrvexEngine_GUIStyle_Cleanup(statics->ms_Error, nullptr);
      statics->ms_Error = nullptr;
      OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(skin), false, nullptr);
      travik::gc::GCHandle::Free(handle);
    }
  } restore{skinStatics, skin, skinHandle};
  Editor* editor = Make(u"abcd", 2, 3, OrvexEngine_Rect_t{10, 20, 200, 30}, false);
  editor->scrollOffset = OrvexEngine_Vector2_t{4, 1};
  m_Input->compositionString = "ka";
  OrvexEngine_TextEditor_DrawCursor(editor, Managed(u"abcd"), nullptr);
  EXPECT_EQ(u"abcd", Text(editor));
  // The composed text "abkad" puts the cursor after "abka".
  Editor* composed = Make(u"abkad", 0, 0, OrvexEngine_Rect_t{10, 20, 200, 30}, false);
  const OrvexEngine_Vector2_t at = PixelAt(composed, 4);
  EXPECT_FLOAT_EQ(at.x + 10 - 4, m_Input->compositionCursorPos.x);
  EXPECT_FLOAT_EQ(at.y + 20 + LineHeight() - 1, m_Input->compositionCursorPos.y);
  const OrvexEngine_Vector2_t offset = OrvexEngine_GUIStyle_get_contentOffset(m_Style, nullptr);
  EXPECT_EQ(0.0f, offset.x);
  EXPECT_EQ(0.0f, offset.y);
  Vector2f clip;
  GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(reinterpret_cast<ScriptingObjectPtr>(m_Style), &clip);
  EXPECT_EQ(0.0f, clip.x);
  // Ends beyond a shorter text to draw are taken at its end rather than read past it.
  Editor* beyond = Make(u"abcdef", 6, 6, OrvexEngine_Rect_t{10, 20, 200, 30}, false);
  OrvexEngine_TextEditor_DrawCursor(beyond, Managed(u"ab"), nullptr);
  EXPECT_EQ(u"abcdef", Text(beyond));
  Editor* shown = Make(u"abka", 0, 0, OrvexEngine_Rect_t{10, 20, 200, 30}, false);
  EXPECT_FLOAT_EQ(PixelAt(shown, 4).x + 10, m_Input->compositionCursorPos.x);
  // Without composition the cursor goes where the editor's own cursor is.
  m_Input->compositionString = "";
  OrvexEngine_TextEditor_DrawCursor(editor, Managed(u"abcd"), nullptr);
  EXPECT_FLOAT_EQ(PixelAt(editor, 2).x + 10 - 4, m_Input->compositionCursorPos.x);
}

// A click puts both ends at the point, or with shift only the select index; a drag after a double click
// snaps to whole runs of a class, after a triple click to whole lines, whichever side of the start it goes.
TEST_F(TextEditorFontTest, ClicksAndDragsPlaceTheEndsBySnapping) {
  OrvexEngine_Event_Internal_MakeMasterEventCurrent(nullptr, 0, nullptr);
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  ASSERT_NE(nullptr, current);
  const OrvexEngine_Rect_t field{10, 20, 200, 80};
  struct Click {
    int32_t modifiers, at, wantCursor, wantSelect;
  };
  for (const Click& click : {Click{0, 4, 4, 4}, Click{1, 4, 1, 4}}) {
    SCOPED_TRACE(click.modifiers);
    Editor* editor = Make(u"ab cd ef", 1, 1, field, false);
    OrvexEngine_Event_set_modifiers(current, click.modifiers, nullptr);
    OrvexEngine_TextEditor_MoveCursorToPosition(editor, PointAt(editor, click.at), nullptr);
    EXPECT_EQ(click.wantCursor, editor->m_CursorIndex);
    EXPECT_EQ(click.wantSelect, editor->m_SelectIndex);
  }
  OrvexEngine_Event_set_modifiers(current, 0, nullptr);
  struct Drag {
    const char* name;
    std::u16string text;
    bool multiline;
    int32_t start, snapping, to, wantCursor, wantSelect;
  };
  const Drag drags[] = {
      {"words, forward", u"ab cd ef", false, 3, 0, 7, 8, 2},
      {"words, backward", u"ab cd ef", false, 3, 0, 0, 0, 5},
      {"words, to the end", u"ab cd ef", false, 3, 0, 8, 8, 2},
      {"paragraphs, forward", u"ab\ncd\nef", true, 4, 1, 7, 8, 3},
      {"paragraphs, backward", u"ab\ncd\nef", true, 4, 1, 1, 0, 2},
  };
  for (const Drag& drag : drags) {
    SCOPED_TRACE(drag.name);
    Editor* editor = Make(drag.text, drag.start, drag.start, field, drag.multiline);
    OrvexEngine_TextEditor_MouseDragSelectsWholeWords(editor, true, nullptr);
    OrvexEngine_TextEditor_DblClickSnap(editor, static_cast<uint8_t>(drag.snapping), nullptr);
    OrvexEngine_TextEditor_SelectToPosition(editor, PointAt(editor, drag.to), nullptr);
    EXPECT_EQ(drag.wantCursor, editor->m_CursorIndex);
    EXPECT_EQ(drag.wantSelect, editor->m_SelectIndex);
  }
  // Without whole-word dragging only the cursor follows.
  Editor* plain = Make(u"ab cd ef", 3, 3, field, false);
  OrvexEngine_TextEditor_SelectToPosition(plain, PointAt(plain, 6), nullptr);
  EXPECT_EQ(6, plain->m_CursorIndex);
  EXPECT_EQ(3, plain->m_SelectIndex);
}

}  // namespace
