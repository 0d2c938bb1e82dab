#pragma once
// The platform's on-screen keyboard: one KeyboardDelegate per process owns a one-line edit field and a
// many-line edit view of the kit, each with a toolbar of Done and Cancel, follows the system keyboard's
// notifications to keep the edit field just above the keyboard, and records whether editing is active,
// done or cancelled. The engine polls those flags through the plain entry points below; nothing calls
// the engine back.
//
// Main thread only.
#include <cstdint>
#include <string>

#include "Platform/Kit/NotificationCenter.h"
#include "Platform/Kit/TextInput.h"

struct KeyboardParams {
  const char* text = nullptr;  // UTF-8, may be null
  const char* placeholder = nullptr;
  int64_t keyboardType = 0;  // the system's keyboard type
  int64_t autocorrectionType = 0;
  int64_t keyboardAppearance = 0;
  bool multiline = false;
  bool secure = false;
};

class KeyboardDelegate final : public KitTextInputDelegate {
 public:
  // Makes the instance during launch; a second call is a programming error and stops the process.
  static void Initialize();
  // The instance, made when missing; Existing is null before.
  static KeyboardDelegate& Instance();
  static KeyboardDelegate* Existing();
  // Around an interface rotation: the edit field goes while the interface turns and comes back after.
  static void StartReorientation();
  static void FinishReorientation();
  // Takes the instance down (tests).
  static void DestroyForTests();

  KeyboardDelegate();
  ~KeyboardDelegate() override;
  KeyboardDelegate(const KeyboardDelegate&) = delete;
  KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

  void SetKeyboardParams(const KeyboardParams& params);
  void Show();
  void Hide();
  // The keyboard's rectangle in the main view while it is up, with the edit field's while that shows.
  KitRect QueryArea() const;
  std::string GetText() const;
  void SetText(const std::string& text);
  bool Active() const { return m_Active; }
  bool Done() const { return m_Done; }
  bool Canceled() const { return m_Canceled; }
  // Applies a pending hide-input request, then shows or hides the edit field by it.
  void UpdateInputHidden();
  void ShouldHideInput(bool hide);

  // The kit's views (tests read them; the Done and Cancel items are tapped through the toolbars).
  KitTextField& TextField() { return m_TextField; }
  KitTextView& TextView() { return m_TextView; }
  KitToolbar& FieldToolbar() { return m_FieldToolbar; }
  KitToolbar& ViewToolbar() { return m_ViewToolbar; }
  KitTextInput* InputView() const { return m_InputView; }
  KitView* EditView() const { return m_EditView; }
  bool InputHidden() const { return m_InputHidden; }

  // The edit field's delegate calls.
  bool ShouldChangeCharacters(KitTextInput& input, size_t location, size_t length,
                              const std::string& replacement) override;
  bool ShouldReturn(KitTextInput& input) override;
  bool ShouldBeginEditing(KitTextInput& input) override;

 private:
  void CreateToolbar(KitToolbar& toolbar, KitView* view);
  void SetTextInputTraits(KitTextInput& input, const KeyboardParams& params, int64_t capitalization);
  void ShowUI();
  void HideUI();
  void SystemHideKeyboard();
  void PositionInput(KitRect keyboard, float x, float y);
  void TextInputDone();
  void TextInputCancel();
  void KeyboardDidShow(const KitNotification& notification);
  void KeyboardDidChangeFrame(const KitNotification& notification);

  KitTextView m_TextView;
  KitToolbar m_ViewToolbar;
  KitTextField m_TextField;
  KitToolbar m_FieldToolbar;
  KitTextInput* m_InputView = nullptr;
  KitView* m_EditView = nullptr;
  KitRect m_Area{};
  std::string m_InitialText;
  int64_t m_KeyboardType = 0;
  bool m_Multiline = false;
  bool m_InputHidden = false;
  bool m_Active = false;
  bool m_Done = false;
  bool m_Canceled = false;
  bool m_Rotating = false;
};

// The entry points the engine's keyboard reaches (OrvexInstallKeyboard hands them to it). Keyboard type
// 0..7 and the flags as scripts gave them; the text and the placeholder are UTF-8.
void OrvexKeyboardCreate(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                         const char* text, const char* placeholder);
void OrvexKeyboardShow();
void OrvexKeyboardHide();
void OrvexKeyboardSetText(const char* text);
std::string OrvexKeyboardGetText();
bool OrvexKeyboardIsActive();
bool OrvexKeyboardIsDone();
bool OrvexKeyboardWasCanceled();
void OrvexKeyboardSetInputHidden(bool hidden);
// The keyboard's rectangle as QueryArea gives it; zero without an instance.
KitRect OrvexKeyboardArea();

// Hands the entry points to the engine's keyboard, and takes them back.
void OrvexInstallKeyboard();
void OrvexRemoveKeyboard();
// Forgets the pending hide-input request (tests).
void ResetKeyboardRequestsForTests();
