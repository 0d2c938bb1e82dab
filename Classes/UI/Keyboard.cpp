#include "Classes/UI/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController+ViewHandling.h"
#include "Platform/Kit/Application.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// Lives to the process's end (the notification center it observes may go first at exit).
KeyboardDelegate* s_Instance = nullptr;
// Whether a delegate is being made: the second one a constructor meets is refused.
bool s_Constructing = false;
bool s_RequestedHideInput = false;
bool s_HideInputPending = false;

constexpr double kToolbarHeight = 64;
constexpr double kStatusBarHeight = 20;

[[noreturn]] void AssertionFailure(const char* method, int line, const char* description) {
  std::fprintf(stderr, "*** Assertion failure in %s, Classes/UI/Keyboard:%d\n%s\n", method, line, description);
  std::fflush(stderr);
  std::abort();
}

// The main engine view, null before the application showed its interface.
KitView* MainView() { return OrvexRootView(); }

// From the key window's coordinates into the main view's (the kit's views are not turned).
KitRect ToMainView(KitRect rect) {
  for (const KitView* view = MainView(); view != nullptr; view = view->Superview()) {
    rect.x -= view->Frame().x;
    rect.y -= view->Frame().y;
  }
  return rect;
}

bool FrameOf(const KitNotification& notification, KitRect& rect) {
  if (notification.userInfo == nullptr) return false;
  const PlistValue* frame = notification.userInfo->Find(kKitKeyboardFrameEndUserInfoKey);
  if (frame == nullptr) return false;
  auto real = [frame](const char* key) {
    const PlistValue* value = frame->Find(key);
    return value != nullptr ? value->GetReal() : 0.0;
  };
  rect = ToMainView({real("x"), real("y"), real("width"), real("height")});
  return true;
}

}  // namespace

void KeyboardDelegate::Initialize() {
  if (s_Instance != nullptr)
    AssertionFailure("+[KeyboardDelegate Initialize]", 211, "[KeyboardDelegate Initialize] called after creating keyboard");
  s_Instance = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance() {
  if (s_Instance == nullptr) s_Instance = new KeyboardDelegate();
  return *s_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing() { return s_Instance; }

void KeyboardDelegate::DestroyForTests() {
  delete s_Instance;
  s_Instance = nullptr;
}

KeyboardDelegate::KeyboardDelegate()
    : m_TextView(KitRect{0, 480, 480, 30}), m_TextField(KitRect{0, 0, 120, 30}) {
  if (s_Instance != nullptr || s_Constructing)
    AssertionFailure("-[KeyboardDelegate init]", 254, "You can have only one instance of KeyboardDelegate");
  s_Constructing = true;
  m_TextView.SetFontSize(18);
  m_TextView.SetHidden(true);
  m_TextView.SetDelegate(this);
  m_TextField.SetBorderStyle(3);
  m_TextField.SetFontSize(20);
  m_TextField.SetClearButtonMode(1);
  m_TextField.SetDelegate(this);
  CreateToolbar(m_ViewToolbar, nullptr);
  CreateToolbar(m_FieldToolbar, &m_TextField);
  KitNotificationCenter& center = KitNotificationCenter::Default();
  center.AddObserver(this, [](void* self, const KitNotification& n) { static_cast<KeyboardDelegate*>(self)->KeyboardDidShow(n); },
                     kKitKeyboardDidShowNotification);
  center.AddObserver(this, [](void* self, const KitNotification&) { static_cast<KeyboardDelegate*>(self)->SystemHideKeyboard(); },
                     kKitKeyboardWillHideNotification);
  center.AddObserver(this,
                     [](void* self, const KitNotification& n) { static_cast<KeyboardDelegate*>(self)->KeyboardDidChangeFrame(n); },
                     kKitKeyboardDidChangeFrameNotification);
  center.AddObserver(this, [](void* self, const KitNotification&) { static_cast<KeyboardDelegate*>(self)->TextInputDone(); },
                     kKitTextFieldTextDidEndEditingNotification);
  s_Constructing = false;
}

KeyboardDelegate::~KeyboardDelegate() {
  KitNotificationCenter::Default().RemoveObserver(this);
  for (KitView* toolbar : {static_cast<KitView*>(&m_ViewToolbar), static_cast<KitView*>(&m_FieldToolbar)})
    OrvexDropViewTouchProcessing(toolbar);
  m_TextView.ResignFirstResponder();
  m_TextField.ResignFirstResponder();
}

// Touches on the toolbar are the toolbar's, never the engine's.
void KeyboardDelegate::CreateToolbar(KitToolbar& toolbar, KitView* view) {
  toolbar.SetFrame({0, 160, 320, kToolbarHeight});
  OrvexSetViewTouchProcessing(&toolbar, 0);
  toolbar.SetHidden(false);
  std::vector<KitBarButtonItem> items;
  if (view != nullptr) {
    toolbar.AddSubview(view);
    items.push_back({view, -1, nullptr, nullptr});
  }
  items.push_back({nullptr, 0, this, [](void* self) { static_cast<KeyboardDelegate*>(self)->TextInputDone(); }});
  items.push_back({nullptr, 1, this, [](void* self) { static_cast<KeyboardDelegate*>(self)->TextInputCancel(); }});
  toolbar.SetItems(std::move(items));
}

void KeyboardDelegate::SetTextInputTraits(KitTextInput& input, const KeyboardParams& params, int64_t capitalization) {
  KitTextInputTraits& traits = input.Traits();
  traits.keyboardType = params.keyboardType;
  traits.autocorrectionType = params.autocorrectionType;
  traits.secureTextEntry = params.secure;
  traits.keyboardAppearance = params.keyboardAppearance;
  traits.autocapitalizationType = capitalization;
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params) {
  if (m_Active) Hide();
  m_InitialText = params.text != nullptr ? params.text : "";
  m_Multiline = params.multiline;
  // Addresses are typed as they are.
  const int64_t capitalization = params.keyboardType == 3 || params.keyboardType == 7 ? 0 : 2;
  if (m_Multiline) {
    m_TextView.SetText(m_InitialText);
    SetTextInputTraits(m_TextView, params, capitalization);
  } else {
    m_TextField.SetText(m_InitialText);
    SetTextInputTraits(m_TextField, params, capitalization);
    m_TextField.SetPlaceholder(params.placeholder != nullptr ? params.placeholder : "");
  }
  m_InputView = m_Multiline ? static_cast<KitTextInput*>(&m_TextView) : &m_TextField;
  m_EditView = m_Multiline ? &m_ViewToolbar : &m_FieldToolbar;
  m_KeyboardType = params.keyboardType;
  ShouldHideInput(s_RequestedHideInput);
  m_Done = false;
  m_Canceled = false;
  m_Active = true;
}

void KeyboardDelegate::ShowUI() {
  if (m_EditView == nullptr) return;
  m_EditView->SetHidden(true);
  if (KitView* main = MainView()) main->AddSubview(m_EditView);
  m_InputView->BecomeFirstResponder();
}

void KeyboardDelegate::HideUI() {
  if (m_EditView == nullptr) return;
  m_InputView->ResignFirstResponder();
  m_EditView->RemoveFromSuperview();
  m_EditView->SetHidden(true);
}

void KeyboardDelegate::Show() { ShowUI(); }

void KeyboardDelegate::Hide() {
  HideUI();
  m_Done = true;
}

void KeyboardDelegate::TextInputDone() { Hide(); }

void KeyboardDelegate::TextInputCancel() {
  m_Canceled = true;
  Hide();
}

bool KeyboardDelegate::ShouldReturn(KitTextInput&) {
  Hide();
  return true;
}

bool KeyboardDelegate::ShouldBeginEditing(KitTextInput& input) {
  if (&input == &m_TextView) m_TextView.SetInputAccessoryView(&m_ViewToolbar);
  return true;
}

// Only the one-line field filters; the many-line editor takes whatever is typed.
bool KeyboardDelegate::ShouldChangeCharacters(KitTextInput& input, size_t, size_t, const std::string& replacement) {
  return &input != &m_TextField || !OrvexStringContainsEmoji(replacement.data(), replacement.size());
}

void KeyboardDelegate::KeyboardDidShow(const KitNotification& notification) {
  KitRect rect;
  if (m_InputView == nullptr || !FrameOf(notification, rect)) return;
  PositionInput(rect, static_cast<float>(rect.x), static_cast<float>(rect.y));
  m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(const KitNotification& notification) {
  m_Active = true;
  KitRect rect;
  if (!FrameOf(notification, rect)) return;
  const KitView* main = MainView();
  const double bottom = main != nullptr ? main->Bounds().height : 0.0;
  if (rect.y >= bottom) SystemHideKeyboard();
  else PositionInput(rect, static_cast<float>(rect.x), static_cast<float>(rect.y));
}

// The edit view is a toolbar, which never edits: the keyboard going leaves editing inactive.
void KeyboardDelegate::SystemHideKeyboard() {
  m_Active = false;
  if (m_EditView != nullptr) m_EditView->SetHidden(true);
  m_Area = {};
}

void KeyboardDelegate::PositionInput(KitRect keyboard, float x, float y) {
  if (m_EditView == nullptr) return;
  if (m_Multiline) {
    const double height = OrvexDeviceDPI() > 300.0f ? 75 : 100;
    m_EditView->SetFrame({0, y - kToolbarHeight, keyboard.width, height});
  } else {
    const double statusBar = std::trunc(KitApplication::IsStatusBarHidden() ? 0.0 : kStatusBarHeight);
    m_EditView->SetFrame({0, y - kToolbarHeight - statusBar, keyboard.width, kToolbarHeight});
    const KitRect field = m_InputView->Frame();
    m_InputView->SetFrame({field.x, field.y, keyboard.width - 54 - 100, field.height});
  }
  m_Area = {x, y, keyboard.width, keyboard.height};
  UpdateInputHidden();
}

KitRect KeyboardDelegate::QueryArea() const {
  if (m_EditView == nullptr || m_EditView->IsHidden()) return m_Area;
  const KitRect edit = m_EditView->Frame();
  const double left = std::min(m_Area.x, edit.x), top = std::min(m_Area.y, edit.y);
  const double right = std::max(m_Area.x + m_Area.width, edit.x + edit.width);
  const double bottom = std::max(m_Area.y + m_Area.height, edit.y + edit.height);
  return {left, top, right - left, bottom - top};
}

// Keyboards that type text may hide their field; the number and phone pads always show it.
void KeyboardDelegate::ShouldHideInput(bool hide) {
  const int64_t type = m_KeyboardType;
  const bool typesText = type == 0 || type == 1 || type == 2 || type == 3 || type == 7;
  m_InputHidden = hide && typesText;
}

void KeyboardDelegate::UpdateInputHidden() {
  if (s_HideInputPending) {
    ShouldHideInput(s_RequestedHideInput);
    s_HideInputPending = false;
  }
  m_TextField.Traits().returnKeyType = m_InputHidden ? 9 : 0;
  if (m_EditView != nullptr) m_EditView->SetHidden(m_InputHidden);
  if (m_InputView != nullptr) m_InputView->SetHidden(m_InputHidden);
}

std::string KeyboardDelegate::GetText() const {
  if (m_Canceled) return m_InitialText;
  return m_InputView != nullptr ? m_InputView->Text() : m_TextField.Text();
}

void KeyboardDelegate::SetText(const std::string& text) {
  KitTextInput& input = m_InputView != nullptr ? *m_InputView : static_cast<KitTextInput&>(m_TextField);
  input.SetText(text);
}

void KeyboardDelegate::StartReorientation() {
  if (s_Instance != nullptr && s_Instance->m_Active) {
    s_Instance->HideUI();
    s_Instance->m_Rotating = true;
  }
}

void KeyboardDelegate::FinishReorientation() {
  if (s_Instance != nullptr && s_Instance->m_Rotating) {
    s_Instance->ShowUI();
    s_Instance->m_Rotating = false;
  }
}

void OrvexKeyboardCreate(int keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                         const char* text, const char* placeholder) {
  KeyboardParams params;
  params.text = text;
  params.placeholder = placeholder;
  params.keyboardType = keyboardType;
  params.autocorrectionType = autocorrection ? 0 : 1;
  params.keyboardAppearance = alert ? 1 : 0;
  params.multiline = multiline;
  params.secure = secure;
  KeyboardDelegate::Instance().SetKeyboardParams(params);
}

void OrvexKeyboardShow() {
  if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing()) keyboard->Show();
}

void OrvexKeyboardHide() {
  if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing()) keyboard->Hide();
}

void OrvexKeyboardSetText(const char* text) { KeyboardDelegate::Instance().SetText(text != nullptr ? text : ""); }
std::string OrvexKeyboardGetText() { return KeyboardDelegate::Instance().GetText(); }

bool OrvexKeyboardIsActive() {
  const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
  return keyboard != nullptr && keyboard->Active();
}
bool OrvexKeyboardIsDone() {
  const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
  return keyboard != nullptr && keyboard->Done();
}
bool OrvexKeyboardWasCanceled() {
  const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
  return keyboard != nullptr && keyboard->Canceled();
}

void OrvexKeyboardSetInputHidden(bool hidden) {
  s_RequestedHideInput = hidden;
  s_HideInputPending = true;
  KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
  if (keyboard != nullptr && keyboard->Active()) keyboard->UpdateInputHidden();
}

KitRect OrvexKeyboardArea() {
  const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
  return keyboard != nullptr ? keyboard->QueryArea() : KitRect{};
}

void OrvexInstallKeyboard() {
  OnScreenKeyboardPlatform platform;
  platform.create = &OrvexKeyboardCreate;
  platform.show = &OrvexKeyboardShow;
  platform.hide = &OrvexKeyboardHide;
  platform.setText = &OrvexKeyboardSetText;
  platform.getText = &OrvexKeyboardGetText;
  platform.isActive = &OrvexKeyboardIsActive;
  platform.isDone = &OrvexKeyboardIsDone;
  platform.wasCanceled = &OrvexKeyboardWasCanceled;
  platform.setInputHidden = &OrvexKeyboardSetInputHidden;
  SetOnScreenKeyboardPlatform(platform);
}

void OrvexRemoveKeyboard() { SetOnScreenKeyboardPlatform({}); }

void ResetKeyboardRequestsForTests() { s_RequestedHideInput = s_HideInputPending = false; }
