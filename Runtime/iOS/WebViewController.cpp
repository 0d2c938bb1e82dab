/*
 * Lays a page view and a Close button out for a 320 by 480 screen: the page from y 16 to 448, the
 * button in the 32 below it. Load adds both to the key window and Close takes them out, so the
 * same two views serve each opening.
 */
#include "Runtime/iOS/WebViewController.h"

#include "Platform/Kit/Application.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"

WebViewController::WebViewController()
    : m_WebView(KitRect{0, 16, 320, 432}), m_CloseButton(1, KitRect{0, 448, 320, 32}) {
  m_WebView.SetBackgroundColor(KitColor::White());
  m_WebView.SetScalesPageToFit(true);
  m_WebView.SetDelegate(this);
  m_CloseButton.SetTitle("Close", KitButton::kStateNormal);
  m_CloseButton.SetBackgroundColor(KitColor::Clear());
  m_CloseButton.AddTarget(
      this, [](void* controller) { static_cast<WebViewController*>(controller)->Close(); }, KitButton::kEventTouchUpInside);
}

WebViewController::~WebViewController() {
  // The delegate goes first, so the web view keeps no pointer to a controller being destroyed.
  // Both views are members, so they must leave the window before their storage ends.
  m_WebView.SetDelegate(nullptr);
  m_WebView.RemoveFromSuperview();
  m_CloseButton.RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url) {
  if (KitWindow* window = KitWindow::KeyWindow()) {
    window->AddSubview(&m_WebView);
    window->AddSubview(&m_CloseButton);
  }
  KitApplication::SetStatusBarHidden(false);
  m_WebView.LoadRequest(url);
}

void WebViewController::Close() {
  m_WebView.RemoveFromSuperview();
  m_CloseButton.RemoveFromSuperview();
  KitApplication::SetStatusBarHidden(true);
  SetPlayerPause(kPlayerRunning, true);
}

void WebViewController::WebViewDidFailLoad(KitWebView* view, const std::string& description) {
  view->LoadHTMLString(
      FormatString("<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>",
                   description.c_str())
          .c_str(),
      std::string());
}
