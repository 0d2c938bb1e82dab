/*
 * Models text entry around a single first responder, with the focus, the keyboard's frame and the
 * held host keys as state shared by all inputs. A host key press goes through KitTypeHostKey to
 * the first responder, where it becomes an insertion, a deletion or a return, and edits end in
 * Replace, which may ask the delegate. Changes of focus or frame update the shared state first and
 * post their notification afterwards, so an observer that asks back does not see the old state.
 */
#include "Platform/Kit/TextInput.h"

#include <bitset>
#include <cctype>

#include "Platform/Kit/NotificationCenter.h"

const char* const kKitKeyboardDidShowNotification = "KitKeyboardDidShowNotification";
const char* const kKitKeyboardWillHideNotification = "KitKeyboardWillHideNotification";
const char* const kKitKeyboardDidChangeFrameNotification = "KitKeyboardDidChangeFrameNotification";
const char* const kKitTextFieldTextDidEndEditingNotification = "KitTextFieldTextDidEndEditingNotification";
const char* const kKitKeyboardFrameEndUserInfoKey = "KitKeyboardFrameEndUserInfoKey";

namespace {

// A phone's keyboard: the window's width, 216 points high.
constexpr double kKeyboardHeight = 216;
// Without a key window the keyboard sits under a 320 x 480 screen.
constexpr KitRect kDefaultScreen{0, 0, 320, 480};

constexpr int kKeyCodeCount = 570;
constexpr int kKeyBackspace = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyKeypad0 = 256;
constexpr int kKeyKeypadEnter = 271;
constexpr int kKeyRightShift = 303;
constexpr int kKeyLeftShift = 304;

KitTextInput* s_FirstResponder = nullptr;
KitRect s_KeyboardFrame{};
// Keys whose press was accepted, so that their release is claimed as well, even if the focus has
// gone in between.
std::bitset<kKeyCodeCount> s_TakenKeys;
bool s_ShiftHeld[2] = {false, false};

void PostKeyboard(const char* name, const void* object, KitRect frame) {
  PlistValue rect = PlistValue::Dictionary();
  rect.Set("x", PlistValue::Real(frame.x));
  rect.Set("y", PlistValue::Real(frame.y));
  rect.Set("width", PlistValue::Real(frame.width));
  rect.Set("height", PlistValue::Real(frame.height));
  PlistValue info = PlistValue::Dictionary();
  info.Set(kKitKeyboardFrameEndUserInfoKey, std::move(rect));
  // The dictionary lives only for the duration of the post; an observer that wants the frame later
  // must copy it.
  KitNotificationCenter::Default().Post(name, object, &info);
}

KitRect RaisedKeyboardFrame() {
  const KitWindow* window = KitWindow::KeyWindow();
  const KitRect screen = window != nullptr ? window->Bounds() : kDefaultScreen;
  // Without a key window this gives y = 480 - 216 = 264, at 320 by 216.
  return {0, screen.height - kKeyboardHeight, screen.width, kKeyboardHeight};
}

// The start of the last UTF-8 character of a non-empty text.
size_t LastCharacterStart(const std::string& text) {
  // An empty text would wrap this around to a huge index. Continuation bytes have the form
  // 10xxxxxx and are stepped over: in the bytes 61 C3 A9 the start moves from 2 to 1, so both
  // bytes of the last character go together.
  size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

bool StartsWord(const std::string& text) {
  return text.empty() || std::isspace(static_cast<unsigned char>(text.back())) != 0;
}

// Looks past trailing spaces only: "Hi. " starts a sentence, "Hi, " does not, and a text of
// nothing but spaces does.
bool StartsSentence(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  if (end == 0) return true;
  const char last = text[end - 1];
  return last == '.' || last == '!' || last == '?' || last == '\n';
}

// Judges by the end of the text, which is where InsertText puts the character. Shift can only add
// a capital; it does not turn one back into a small letter.
char Capitalised(const KitTextInput& input, char typed) {
  if (typed < 'a' || typed > 'z') return typed;
  bool upper = s_ShiftHeld[0] || s_ShiftHeld[1];
  switch (input.Traits().autocapitalizationType) {
    case 1: upper = upper || StartsWord(input.Text()); break;
    case 2: upper = upper || StartsSentence(input.Text()); break;
    case 3: upper = true; break;
    default: break;
  }
  return upper ? static_cast<char>(typed - 'a' + 'A') : typed;
}

// The character a key types, 0 for keys that type none.
char TypedCharacter(int keyCode) {
  if (keyCode >= 32 && keyCode <= 126) return static_cast<char>(keyCode);
  // Key 258, for example, gives '0' + 2, which is '2'.
  if (keyCode >= kKeyKeypad0 && keyCode < kKeyKeypad0 + 10) return static_cast<char>('0' + keyCode - kKeyKeypad0);
  switch (keyCode) {
    case 266: return '.';
    case 267: return '/';
    case 268: return '*';
    case 269: return '-';
    case 270: return '+';
    case 272: return '=';
    default: return 0;
  }
}

void Type(KitTextInput& input, int keyCode) {
  if (keyCode == kKeyBackspace) {
    input.DeleteBackward();
  } else if (keyCode == kKeyReturn || keyCode == kKeyKeypadEnter) {
    input.Return();
  } else if (const char typed = TypedCharacter(keyCode)) {
    input.InsertText(std::string(1, Capitalised(input, typed)));
  }
}

}  // namespace

KitTextInput::~KitTextInput() {
  // Otherwise the next key press would be sent to a destroyed input. Nothing is posted from here.
  if (s_FirstResponder == this) s_FirstResponder = nullptr;
}

bool KitTextInput::BecomeFirstResponder() {
  if (s_FirstResponder == this) return true;
  // Asked before anything changes, so a refusal leaves the previous first responder in place. Only
  // multi-line inputs ask this.
  if (IsMultiline() && m_Delegate != nullptr && !m_Delegate->ShouldBeginEditing(*this)) return false;
  // The keyboard stays up while the first responder changes hands.
  if (KitTextInput* previous = s_FirstResponder) {
    s_FirstResponder = nullptr;
    if (!previous->IsMultiline())
      KitNotificationCenter::Default().Post(kKitTextFieldTextDidEndEditingNotification, previous);
  }
  s_FirstResponder = this;
  s_KeyboardFrame = RaisedKeyboardFrame();
  PostKeyboard(kKitKeyboardDidShowNotification, this, s_KeyboardFrame);
  return true;
}

void KitTextInput::ResignFirstResponder() {
  if (s_FirstResponder != this) return;
  s_FirstResponder = nullptr;
  // The frame is saved before it is cleared, because the notification still has to say where the
  // keyboard was.
  const KitRect frame = s_KeyboardFrame;
  s_KeyboardFrame = {};
  PostKeyboard(kKitKeyboardWillHideNotification, this, frame);
  if (!IsMultiline()) KitNotificationCenter::Default().Post(kKitTextFieldTextDidEndEditingNotification, this);
}

bool KitTextInput::IsFirstResponder() const { return s_FirstResponder == this; }

// Location and length count bytes, and the location must not exceed the text's size, or the string
// throws. A single-line input asks its delegate while the old text is still in place; a refusal
// leaves it unchanged.
bool KitTextInput::Replace(size_t location, size_t length, const std::string& replacement) {
  if (!IsMultiline() && m_Delegate != nullptr && !m_Delegate->ShouldChangeCharacters(*this, location, length, replacement))
    return false;
  m_Text.replace(location, length, replacement);
  return true;
}

void KitTextInput::InsertText(const std::string& text) { Replace(m_Text.size(), 0, text); }

void KitTextInput::DeleteBackward() {
  if (m_Text.empty()) return;
  const size_t start = LastCharacterStart(m_Text);
  Replace(start, m_Text.size() - start, std::string());
}

void KitTextInput::ReplaceAll(const std::string& text) { Replace(0, m_Text.size(), text); }

void KitTextField::Return() {
  if (Delegate() == nullptr || Delegate()->ShouldReturn(*this)) ResignFirstResponder();
}

// The first item of that kind wins and later duplicates are not reached. An item without an action
// still counts as tapped.
bool KitToolbar::TapSystemItem(int systemItem) {
  for (const KitBarButtonItem& item : m_Items) {
    if (item.customView != nullptr || item.systemItem != systemItem) continue;
    if (item.action != nullptr) item.action(item.target);
    return true;
  }
  return false;
}

KitTextInput* KitFirstResponder() { return s_FirstResponder; }
KitRect KitKeyboardFrame() { return s_KeyboardFrame; }

void KitMoveKeyboard(KitRect frame) {
  if (s_FirstResponder == nullptr) return;
  s_KeyboardFrame = frame;
  PostKeyboard(kKitKeyboardDidChangeFrameNotification, s_FirstResponder, frame);
}

void KitDismissKeyboard() {
  // An empty frame means the keyboard is already down, so a second call posts nothing. Unlike
  // ResignFirstResponder, this keeps the focus, and host keys go on typing.
  if (s_FirstResponder == nullptr || s_KeyboardFrame == KitRect{}) return;
  const KitRect frame = s_KeyboardFrame;
  s_KeyboardFrame = {};
  PostKeyboard(kKitKeyboardWillHideNotification, s_FirstResponder, frame);
}

bool KitTypeHostKey(int keyCode, bool pressed) {
  if (keyCode < 0 || keyCode >= kKeyCodeCount) return false;
  const bool shift = keyCode == kKeyRightShift || keyCode == kKeyLeftShift;
  if (!pressed) {
    if (!s_TakenKeys.test(static_cast<size_t>(keyCode))) return false;
    s_TakenKeys.reset(static_cast<size_t>(keyCode));
    // The right shift (303) maps to index 0 and the left (304) to 1, so letting go of one leaves
    // the other held.
    if (shift) s_ShiftHeld[keyCode - kKeyRightShift] = false;
    return true;
  }
  if (s_FirstResponder == nullptr) return false;
  // Marked as taken even if the key types nothing. A repeated press without a release types again.
  s_TakenKeys.set(static_cast<size_t>(keyCode));
  if (shift) s_ShiftHeld[keyCode - kKeyRightShift] = true;
  else Type(*s_FirstResponder, keyCode);
  return true;
}

void KitResetTextInputForTests() {
  s_FirstResponder = nullptr;
  s_KeyboardFrame = {};
  s_TakenKeys.reset();
  s_ShiftHeld[0] = s_ShiftHeld[1] = false;
}
