/*
 * Passes each call on through one shared table of platform functions, so all handles drive and
 * read the same platform keyboard. Each pointer is tested on its own, which lets a platform fill
 * in only part of the table. Opening a keyboard sets a flag that TakeKeyboardShowRequest later
 * hands over.
 */
#include "Runtime/Settings/OnScreenKeyboard.h"

namespace {

constinit OnScreenKeyboardPlatform gPlatform{};
bool gShowRequested = false;

}  // namespace

void SetOnScreenKeyboardPlatform(const OnScreenKeyboardPlatform& platform) { gPlatform = platform; }
const OnScreenKeyboardPlatform& GetOnScreenKeyboardPlatform() { return gPlatform; }

OnScreenKeyboard::OnScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline,
                                   bool secure, bool alert, const std::string& placeholder)
    : m_Placeholder(placeholder),
      m_KeyboardType(keyboardType),
      m_Autocorrection(autocorrection),
      m_Multiline(multiline),
      m_Secure(secure),
      m_Alert(alert) {
  // The opening text is not kept in the handle, so GetText has to ask the platform for it.
  if (gPlatform.create != nullptr)
    gPlatform.create(keyboardType, autocorrection, multiline, secure, alert, text.c_str(), m_Placeholder.c_str());
  RequestKeyboardShow();
}

bool OnScreenKeyboard::IsActive() const { return gPlatform.isActive != nullptr && gPlatform.isActive(); }
bool OnScreenKeyboard::IsDone() const { return gPlatform.isDone != nullptr && gPlatform.isDone(); }
bool OnScreenKeyboard::WasCanceled() const { return gPlatform.wasCanceled != nullptr && gPlatform.wasCanceled(); }

std::string OnScreenKeyboard::GetText() const {
  return gPlatform.getText != nullptr ? gPlatform.getText() : std::string();
}

void OnScreenKeyboard::SetText(const std::string& text) {
  if (gPlatform.setText != nullptr) gPlatform.setText(text.c_str());
}

void OnScreenKeyboard::SetActive(bool active) {
  // Takes effect at once, unlike the constructor, which leaves showing to the flag.
  void (*change)() = active ? gPlatform.show : gPlatform.hide;
  if (change != nullptr) change();
}

void OnScreenKeyboard::SetInputHidden(bool hidden) {
  if (gPlatform.setInputHidden != nullptr) gPlatform.setInputHidden(hidden);
}

void OnScreenKeyboard::Hide() {
  if (gPlatform.hide != nullptr) gPlatform.hide();
}

void RequestKeyboardShow() { gShowRequested = true; }

// Several requests between two calls merge into one: the first call returns true, the next false.
bool TakeKeyboardShowRequest() {
  const bool requested = gShowRequested;
  gShowRequested = false;
  return requested;
}
