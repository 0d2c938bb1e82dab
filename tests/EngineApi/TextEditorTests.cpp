// The text editor behind text fields, run as compiled scripts run it: its operations against a model
// written apart from it (tests/EngineApi/text_editor_model.py), the edge cases of moves, deletion, word
// selection and the copy buffer, and the key table as key events reach it, caps lock and all.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "TravikApi.h"
#include "vm/Object.h"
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
