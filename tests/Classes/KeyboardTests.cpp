// The platform's on-screen keyboard over the kit's text inputs: the settings table, typing with the
// host's keys, the emoji filter of the one-line field, Done and Cancel, the hidden edit field, the
// placement above the kit's keyboard, and the engine's keyboard raised at the repaint after it was
// opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/TextInput.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

class KeyboardTest : public testing::Test {
 protected:
  void SetUp() override {
    KitResetTextInputForTests();
    KeyboardDelegate::DestroyForTests();
    ResetKeyboardRequestsForTests();
    ResetViewHandling();
    m_Window.MakeKeyAndVisible();
    SetOrvexWindow(&m_Window);
    WillStartWithViewController(&m_Controller);
    KitApplication::SetStatusBarHidden(false);
  }
  void TearDown() override {
    KeyboardDelegate::DestroyForTests();
    ResetKeyboardRequestsForTests();
    KitResetTextInputForTests();
    ResetViewHandling();
    OrvexRemoveKeyboard();
    SetPlatformInputHooks({});
    TakeKeyboardShowRequest();
  }
  static void Type(const std::string& keys) {
    for (char key : keys) {
      const int code = key == '\b' ? 8 : key == '\r' ? 13 : key;
      EXPECT_TRUE(KitTypeHostKey(code, true)) << key;
      EXPECT_TRUE(KitTypeHostKey(code, false)) << key;
    }
  }
  static KeyboardDelegate& Keyboard() { return KeyboardDelegate::Instance(); }

  KitWindow m_Window{KitRect{0, 0, 320, 480}};
  KitViewController m_Controller;
};

// Types 0..7 reach the system unchanged; autocorrection and the alert look are turned into the system's
// values; addresses (3 URL, 7 e-mail) are typed without capitals, the rest start sentences with one.
TEST_F(KeyboardTest, TheSettingsTableReachesTheFieldAndItsTyping) {
  for (int type = 0; type <= 7; ++type) {
    for (bool flags : {false, true}) {
      OrvexKeyboardCreate(type, flags, false, flags, flags, "", "name");
      OrvexKeyboardShow();
      KitTextField& field = Keyboard().TextField();
      ASSERT_TRUE(field.IsFirstResponder()) << type;
      const KitTextInputTraits& traits = field.Traits();
      EXPECT_EQ(type, traits.keyboardType);
      EXPECT_EQ(flags ? 0 : 1, traits.autocorrectionType) << type;
      EXPECT_EQ(flags ? 1 : 0, traits.keyboardAppearance) << type;
      EXPECT_EQ(flags, traits.secureTextEntry) << type;
      const bool address = type == 3 || type == 7;
      EXPECT_EQ(address ? 0 : 2, traits.autocapitalizationType) << type;
      EXPECT_EQ("name", field.Placeholder());
      Type("hi. ok\bk");
      EXPECT_EQ(address ? "hi. ok" : "Hi. Ok", OrvexKeyboardGetText()) << type;
      Type("\r");
      EXPECT_TRUE(OrvexKeyboardIsDone()) << type;
      EXPECT_FALSE(OrvexKeyboardIsActive()) << type;
      EXPECT_FALSE(OrvexKeyboardWasCanceled()) << type;
      EXPECT_EQ(nullptr, KitFirstResponder()) << type;
    }
  }
  // With the field down the host's keys go to the engine again.
  EXPECT_FALSE(KitTypeHostKey('a', true));
}

// A key held before the field took the keys goes up in the engine's input; shift gives capitals even
// where the rule would not, and keys the field took go up there.
TEST_F(KeyboardTest, KeysHeldAcrossTheFieldsEditGoUpWhereTheyWentDown) {
  EXPECT_FALSE(KitTypeHostKey('a', true));
  OrvexKeyboardCreate(3, true, false, false, false, "", "");
  OrvexKeyboardShow();
  EXPECT_FALSE(KitTypeHostKey('a', false));
  EXPECT_TRUE(KitTypeHostKey(304, true));
  Type("ab");
  EXPECT_TRUE(KitTypeHostKey(304, false));
  Type("c");
  EXPECT_TRUE(KitTypeHostKey('d', true));
  EXPECT_EQ("ABcd", OrvexKeyboardGetText());
  OrvexKeyboardHide();
  EXPECT_TRUE(KitTypeHostKey('d', false));
  EXPECT_FALSE(KitTypeHostKey('d', false));
  EXPECT_FALSE(KitTypeHostKey(-1, true));
  EXPECT_FALSE(KitTypeHostKey(570, true));
}

TEST_F(KeyboardTest, EmojiAreRefusedInTheOneLineFieldOnly) {
  struct Case {
    const char* text;
    bool emoji;
  };
  const Case cases[] = {
      {"abc", false},
      {"\xf0\x9f\x98\x80", true},              // U+1F600, a supplementary character of the range
      {"\xf0\x9f\xa9\xb0", false},             // U+1FA70, past it
      {"\xf0\x9d\x80\x80", true},              // U+1D000, its first
      {"\xe2\x84\xa2", true},                  // U+2122 alone
      {"\xe2\xac\x85", true},                  // U+2B05 alone
      {"\xe2\xa4\x80", true},                  // U+2900 alone
      {"\xe2\x82\xac", false},                 // U+20AC, before the blocks
      {"1\xe2\x83\xa3", true},                 // a key cap: 1 with U+20E3
      {"\xe2\x9c\x8a\xf0\x9f\x8f\xbb", true},  // U+270A with a skin-tone modifier
      {"e\xcc\x81", false},                    // e with a combining acute
      {"\xff\xfe", false},                     // no UTF-8: replacement characters
      {"a\xe2\x98\xba", true},                 // U+263A after a letter
  };
  for (bool multiline : {false, true}) {
    OrvexKeyboardCreate(0, true, multiline, false, false, "x", "");
    OrvexKeyboardShow();
    for (const Case& c : cases) {
      KitTextInput* input = KitFirstResponder();
      ASSERT_NE(nullptr, input);
      input->SetText("x");
      input->InsertText(c.text);
      const bool refused = !multiline && c.emoji;
      EXPECT_EQ(refused ? std::string("x") : std::string("x") + c.text, OrvexKeyboardGetText())
          << c.text << (multiline ? " multiline" : "");
    }
    OrvexKeyboardHide();
  }
}

TEST_F(KeyboardTest, CancelGivesBackTheInitialTextAndDoneKeepsTheTyped) {
  for (bool multiline : {false, true}) {
    for (int button : {0, 1}) {
      OrvexKeyboardCreate(0, true, multiline, false, false, "start", "");
      EXPECT_TRUE(OrvexKeyboardIsActive());
      OrvexKeyboardShow();
      Type(" x");
      OrvexKeyboardSetText("start and x");
      KitToolbar& toolbar = multiline ? Keyboard().ViewToolbar() : Keyboard().FieldToolbar();
      EXPECT_EQ(multiline ? &toolbar : nullptr, Keyboard().TextView().InputAccessoryView());
      ASSERT_TRUE(toolbar.TapSystemItem(button));
      EXPECT_TRUE(OrvexKeyboardIsDone());
      EXPECT_EQ(button == 1, OrvexKeyboardWasCanceled());
      EXPECT_EQ(button == 1 ? "start" : "start and x", OrvexKeyboardGetText()) << multiline;
      EXPECT_EQ(nullptr, toolbar.Superview());
      EXPECT_TRUE(toolbar.IsHidden());
    }
  }
}

// Only keyboards that type text hide their field; a request before the keyboard exists waits for its
// configuration, one while it edits applies at once.
TEST_F(KeyboardTest, TheEditFieldHidesForTextKeyboardsOnly) {
  OrvexKeyboardSetInputHidden(true);
  for (int type = 0; type <= 7; ++type) {
    OrvexKeyboardCreate(type, true, false, false, false, "", "");
    OrvexKeyboardShow();
    const bool hides = type != 4 && type != 5 && type != 6;
    EXPECT_EQ(hides, Keyboard().InputHidden()) << type;
    EXPECT_EQ(hides, Keyboard().TextField().IsHidden()) << type;
    EXPECT_EQ(hides, Keyboard().FieldToolbar().IsHidden()) << type;
    EXPECT_EQ(hides ? 9 : 0, Keyboard().TextField().Traits().returnKeyType) << type;
    OrvexKeyboardSetInputHidden(false);
    EXPECT_FALSE(Keyboard().TextField().IsHidden()) << type;
    OrvexKeyboardSetInputHidden(true);
    EXPECT_EQ(hides, Keyboard().TextField().IsHidden()) << type;
    OrvexKeyboardHide();
  }
}

// The field sits just above the kit's keyboard (below the status bar's height less), the area is the
// keyboard's rectangle with the field's; the keyboard moved below the view's bottom takes both away.
TEST_F(KeyboardTest, TheFieldFollowsTheKeyboardAndGoesWhenItLeavesTheView) {
  OrvexKeyboardCreate(0, true, false, false, false, "", "");
  OrvexKeyboardShow();
  const KitRect keyboard = KitKeyboardFrame();
  EXPECT_EQ((KitRect{0, 264, 320, 216}), keyboard);
  KitToolbar& toolbar = Keyboard().FieldToolbar();
  EXPECT_EQ(OrvexRootView(), toolbar.Superview());
  EXPECT_EQ((KitRect{0, 264 - 64 - 20, 320, 64}), toolbar.Frame());
  EXPECT_EQ(320 - 54 - 100, Keyboard().TextField().Frame().width);
  EXPECT_EQ((KitRect{0, 180, 320, 300}), OrvexKeyboardArea());
  KitMoveKeyboard({0, 200, 320, 280});
  EXPECT_EQ((KitRect{0, 200 - 84, 320, 64}), toolbar.Frame());
  EXPECT_TRUE(OrvexKeyboardIsActive());
  KitMoveKeyboard({0, 480, 320, 216});
  EXPECT_TRUE(toolbar.IsHidden());
  EXPECT_EQ((KitRect{}), OrvexKeyboardArea());
  EXPECT_FALSE(OrvexKeyboardIsActive());
  EXPECT_FALSE(OrvexKeyboardIsDone());

  // The many-line editor's bar is 75 points on screens above 300 dots per inch, else 100.
  OrvexKeyboardHide();
  OrvexKeyboardCreate(0, true, true, false, false, "", "");
  OrvexKeyboardShow();
  EXPECT_EQ((KitRect{0, 264 - 64, 320, OrvexDeviceDPI() > 300.0f ? 75.0 : 100.0}), Keyboard().ViewToolbar().Frame());
  // The system taking its keyboard away without Done or Cancel leaves the edit neither.
  KitDismissKeyboard();
  EXPECT_FALSE(OrvexKeyboardIsActive());
  EXPECT_FALSE(OrvexKeyboardIsDone());
  EXPECT_EQ((KitRect{}), OrvexKeyboardArea());
}

// Through the engine's keyboard: opened during a frame it waits for the next repaint; a scene load's
// hide ends the edit.
TEST_F(KeyboardTest, TheEnginesKeyboardRisesAtTheNextRepaint) {
  OrvexInstallKeyboard();
  PlatformInputHooks hooks;
  hooks.keyboardShow = &OrvexKeyboardShow;
  SetPlatformInputHooks(hooks);
  OnScreenKeyboard keyboard("hello", 0, true, false, false, false, "");
  EXPECT_EQ("hello", keyboard.GetText());
  EXPECT_TRUE(keyboard.IsActive());
  EXPECT_EQ(nullptr, KitFirstResponder());
  OrvexShowKeyboardIfRequested();
  EXPECT_EQ(&Keyboard().TextField(), KitFirstResponder());
  Type("!");
  EXPECT_EQ("hello!", keyboard.GetText());
  OnScreenKeyboard::Hide();
  EXPECT_TRUE(keyboard.IsDone());
  EXPECT_EQ(nullptr, KitFirstResponder());
  OrvexShowKeyboardIfRequested();
  EXPECT_EQ(nullptr, KitFirstResponder());
}

TEST_F(KeyboardTest, ASecondDelegateIsAProgrammingError) {
  KeyboardDelegate::Initialize();
  EXPECT_DEATH(KeyboardDelegate::Initialize(), "\\[KeyboardDelegate Initialize\\] called after creating keyboard");
  EXPECT_DEATH(KeyboardDelegate another, "You can have only one instance of KeyboardDelegate");
}

}  // namespace
