#pragma once
// The engine's side of the on-screen keyboard: one OnScreenKeyboard behind each managed keyboard handle.
// It keeps the settings it was opened with and forwards everything to the platform's keyboard, which
// the platform layer installs (SetOnScreenKeyboardPlatform); the engine polls the platform's flags each
// frame instead of being called back. A keyboard opened during a frame is raised at the next repaint.
//
// Main thread only, except that a keyboard may be destroyed on any thread (the managed finalizer's):
// the destructor frees what it keeps and leaves the platform's keyboard alone.
#include <string>

// The platform keyboard's entry points. An empty table (the default) is a platform without a keyboard:
// reads answer inactive, not done, not cancelled and the empty text; the rest does nothing.
struct OnScreenKeyboardPlatform {
  // Keyboard type 0..7 as the script gave it; the text and placeholder are UTF-8.
  void (*create)(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                 const char* placeholder) = nullptr;
  void (*show)() = nullptr;
  void (*hide)() = nullptr;
  void (*setText)(const char* text) = nullptr;
  std::string (*getText)() = nullptr;
  bool (*isActive)() = nullptr;
  bool (*isDone)() = nullptr;
  bool (*wasCanceled)() = nullptr;
  void (*setInputHidden)(bool hidden) = nullptr;
};
// Replaces the whole table; {} removes the platform's keyboard.
void SetOnScreenKeyboardPlatform(const OnScreenKeyboardPlatform& platform);
const OnScreenKeyboardPlatform& GetOnScreenKeyboardPlatform();

class OnScreenKeyboard {
 public:
  // Configures the platform's keyboard with these settings and asks for it to be shown at the next
  // repaint.
  OnScreenKeyboard(const std::string& text, int keyboardType, bool autocorrection, bool multiline, bool secure,
                   bool alert, const std::string& placeholder);
  OnScreenKeyboard(const OnScreenKeyboard&) = delete;
  OnScreenKeyboard& operator=(const OnScreenKeyboard&) = delete;

  bool IsActive() const;
  bool IsDone() const;
  bool WasCanceled() const;
  std::string GetText() const;
  void SetText(const std::string& text);
  // true shows the platform's keyboard, false hides it.
  void SetActive(bool active);

  // Whether the platform hides the edit field above the keyboard; kept for the next configuration too.
  static void SetInputHidden(bool hidden);
  // Hides the platform's keyboard, whichever handle opened it (a scene load starting does).
  static void Hide();

  // The settings it was opened with.
  int KeyboardType() const { return m_KeyboardType; }
  const std::string& Placeholder() const { return m_Placeholder; }
  bool Autocorrection() const { return m_Autocorrection; }
  bool Multiline() const { return m_Multiline; }
  bool Secure() const { return m_Secure; }
  bool Alert() const { return m_Alert; }

 private:
  std::string m_Placeholder;
  int m_KeyboardType;
  bool m_Autocorrection;
  bool m_Multiline;
  bool m_Secure;
  bool m_Alert;
};

// A show request for the platform's keyboard; the next repaint takes it (once) and shows the keyboard.
void RequestKeyboardShow();
// Whether a show was requested since the last call; clears the request.
bool TakeKeyboardShowRequest();
