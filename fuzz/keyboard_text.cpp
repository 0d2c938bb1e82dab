// Text a script or the host hands the on-screen keyboard: the first byte picks the editor (bit 0: many
// lines) and the keyboard type (bits 1..3); the rest is the initial text up to the first NUL, then
// text inserted as typed, then, after a second NUL, host key codes (one a byte). Whatever the bytes, the
// one-line field takes an inserted text whole or not at all, refuses any text led by an emoji of the
// supplementary range, while the many-line editor takes everything; text set is read back unchanged and
// Cancel gives back the initial text.
#include <cstdint>
#include <string>

#include "Classes/UI/Keyboard.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Platform/Kit/TextInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartFoundationForFuzzing(), true);
  (void)started;
  if (size == 0) return 0;
  const bool multiline = (data[0] & 1) != 0;
  const int type = (data[0] >> 1) & 7;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t first = rest.find('\0');
  const std::string initial = rest.substr(0, first);
  std::string inserted, keys;
  if (first != std::string::npos) {
    const std::string after = rest.substr(first + 1);
    const size_t second = after.find('\0');
    inserted = after.substr(0, second);
    if (second != std::string::npos) keys = after.substr(second + 1);
  }

  KitResetTextInputForTests();
  OrvexKeyboardCreate(type, true, multiline, false, false, initial.c_str(), "");
  OrvexKeyboardShow();
  KitTextInput* input = KitFirstResponder();
  FUZZ_CHECK(input != nullptr && input->IsMultiline() == multiline);
  FUZZ_CHECK(OrvexKeyboardGetText() == initial);

  input->InsertText(inserted);
  const std::string afterInsert = OrvexKeyboardGetText();
  FUZZ_CHECK(afterInsert == initial || afterInsert == initial + inserted);
  if (multiline) FUZZ_CHECK(afterInsert == initial + inserted);

  const std::string led = "\xf0\x9f\x98\x80" + inserted;  // U+1F600 first
  input->InsertText(led);
  FUZZ_CHECK(OrvexKeyboardGetText() == (multiline ? afterInsert + led : afterInsert));

  OrvexKeyboardSetText(inserted.c_str());
  FUZZ_CHECK(OrvexKeyboardGetText() == inserted);
  for (unsigned char key : keys) {
    KitTypeHostKey(key, true);
    KitTypeHostKey(key, false);
  }
  if (OrvexKeyboardIsActive()) OrvexKeyboardHide();
  FUZZ_CHECK(OrvexKeyboardIsDone() && !OrvexKeyboardWasCanceled());

  OrvexKeyboardCreate(type, false, multiline, true, true, initial.c_str(), inserted.c_str());
  OrvexKeyboardShow();
  if (KitTextInput* again = KitFirstResponder()) again->InsertText(keys);
  KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
  if (!multiline) FUZZ_CHECK(keyboard.TextField().Placeholder() == inserted);
  FUZZ_CHECK((multiline ? keyboard.ViewToolbar() : keyboard.FieldToolbar()).TapSystemItem(1));
  FUZZ_CHECK(OrvexKeyboardWasCanceled() && OrvexKeyboardGetText() == initial);
  return 0;
}
