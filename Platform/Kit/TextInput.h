#pragma once
// Text inputs of the kit: a one-line field and a many-line view that the user types into while one of
// them is the first responder. The system keyboard rises when an input becomes the first responder and
// goes when it resigns, each told by a notification whose user info holds the keyboard's frame (in the
// key window's coordinates, along the bottom of that window). The host's keys type into the first
// responder: printable keys insert their character (capitalised as the input's traits ask), backspace
// deletes the last character, return ends a field's line (its delegate decides) and starts a new line
// in a view. Toolbars hold bar items with their actions.
//
// Main thread only. Views do not own each other: whoever makes them keeps them.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Kit/View.h"

extern const char* const kKitKeyboardDidShowNotification;
extern const char* const kKitKeyboardWillHideNotification;
extern const char* const kKitKeyboardDidChangeFrameNotification;
extern const char* const kKitTextFieldTextDidEndEditingNotification;
// The key of the keyboard notifications' frame: a dictionary of "x", "y", "width" and "height" reals.
extern const char* const kKitKeyboardFrameEndUserInfoKey;

// How the system keyboard treats an input. Keyboard types 0 default .. 7 e-mail address; autocorrection
// 0 default, 1 no, 2 yes; appearance 0 default, 1 alert; capitalisation 0 none, 1 words, 2 sentences,
// 3 all characters; return key 0 default, 9 done.
struct KitTextInputTraits {
  int64_t keyboardType = 0;
  int64_t autocorrectionType = 0;
  bool secureTextEntry = false;
  int64_t keyboardAppearance = 0;
  int64_t autocapitalizationType = 2;
  int64_t returnKeyType = 0;
};

class KitTextInput;

class KitTextInputDelegate {
 public:
  virtual ~KitTextInputDelegate() = default;
  // A field asks before text replaces the characters [location, location + length) of its text (byte
  // offsets of the UTF-8 text); false leaves the text as it was.
  virtual bool ShouldChangeCharacters(KitTextInput& input, size_t location, size_t length,
                                      const std::string& replacement) {
    (void)input, (void)location, (void)length, (void)replacement;
    return true;
  }
  // The return key in a field.
  virtual bool ShouldReturn(KitTextInput& input) {
    (void)input;
    return true;
  }
  // A view asks before it becomes the first responder; false keeps it from editing.
  virtual bool ShouldBeginEditing(KitTextInput& input) {
    (void)input;
    return true;
  }
};

class KitTextInput : public KitView {
 public:
  using KitView::KitView;
  ~KitTextInput() override;

  virtual bool IsMultiline() const = 0;

  const std::string& Text() const { return m_Text; }
  void SetText(const std::string& text) { m_Text = text; }
  KitTextInputTraits& Traits() { return m_Traits; }
  const KitTextInputTraits& Traits() const { return m_Traits; }
  KitTextInputDelegate* Delegate() const { return m_Delegate; }
  void SetDelegate(KitTextInputDelegate* delegate) { m_Delegate = delegate; }
  double FontSize() const { return m_FontSize; }
  void SetFontSize(double points) { m_FontSize = points; }
  // The view shown on top of the keyboard while this input edits (not owned; null for none).
  KitView* InputAccessoryView() const { return m_AccessoryView; }
  void SetInputAccessoryView(KitView* view) { m_AccessoryView = view; }

  // Raises the keyboard for this input (a view first asks its delegate); the input that was the first
  // responder resigns first. False when the delegate refused.
  bool BecomeFirstResponder();
  // Lowers the keyboard when this input is the first responder; a field then ends its editing.
  void ResignFirstResponder();
  bool IsFirstResponder() const;

  // Typing at the end of the text (this kit keeps no selection). A field asks its delegate first.
  void InsertText(const std::string& text);
  void DeleteBackward();
  // The whole text replaced by typing over a selection of all of it.
  void ReplaceAll(const std::string& text);
  // The return key.
  virtual void Return() = 0;

 protected:
  bool Replace(size_t location, size_t length, const std::string& replacement);

 private:
  std::string m_Text;
  KitTextInputTraits m_Traits;
  KitTextInputDelegate* m_Delegate = nullptr;
  KitView* m_AccessoryView = nullptr;
  double m_FontSize = 17;
};

// One line; the return key asks the delegate and, when it agrees, ends the editing (the field resigns).
class KitTextField : public KitTextInput {
 public:
  using KitTextInput::KitTextInput;
  bool IsMultiline() const override { return false; }
  void Return() override;

  const std::string& Placeholder() const { return m_Placeholder; }
  void SetPlaceholder(const std::string& placeholder) { m_Placeholder = placeholder; }
  // 3 rounded rectangle; 1 clear button while editing.
  int BorderStyle() const { return m_BorderStyle; }
  void SetBorderStyle(int style) { m_BorderStyle = style; }
  int ClearButtonMode() const { return m_ClearButtonMode; }
  void SetClearButtonMode(int mode) { m_ClearButtonMode = mode; }

 private:
  std::string m_Placeholder;
  int m_BorderStyle = 0;
  int m_ClearButtonMode = 0;
};

// Many lines; the return key starts a new one. Nothing filters what is typed.
class KitTextView : public KitTextInput {
 public:
  using KitTextInput::KitTextInput;
  bool IsMultiline() const override { return true; }
  void Return() override { InsertText("\n"); }
};

// An item of a toolbar: a custom view, or one of the system's items (0 done, 1 cancel) sending its
// action to its target.
struct KitBarButtonItem {
  using Action = void (*)(void* target);
  KitView* customView = nullptr;
  int systemItem = -1;
  void* target = nullptr;
  Action action = nullptr;
};

class KitToolbar : public KitView {
 public:
  using KitView::KitView;
  const std::vector<KitBarButtonItem>& Items() const { return m_Items; }
  void SetItems(std::vector<KitBarButtonItem> items) { m_Items = std::move(items); }
  // What a tap on the first item of that system kind sends; false when there is none.
  bool TapSystemItem(int systemItem);

 private:
  std::vector<KitBarButtonItem> m_Items;
};

// The input that is the first responder, null for none.
KitTextInput* KitFirstResponder();
// The system keyboard's frame while it is up, in the key window's coordinates; zero while it is down.
KitRect KitKeyboardFrame();
// The system moving its keyboard to another frame (a rotation, a split keyboard, or the user pulling it
// below the window's bottom), told as a frame change; the first responder stays.
void KitMoveKeyboard(KitRect frame);
// The user dismissing the system keyboard without leaving the input: told as the keyboard going.
void KitDismissKeyboard();

// A key of the host (the engine's key code) for the first responder. True when it was taken there,
// which is every press while an input is the first responder and the release of a key it took; the
// engine's input does not see those.
bool KitTypeHostKey(int keyCode, bool pressed);
// Forgets the first responder and the keys held (tests).
void KitResetTextInputForTests();
