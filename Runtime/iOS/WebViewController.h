#pragma once
// A web page shown over the game with a Close button under it. Both views go straight into the key
// window, not into a view of the controller's own, and the status bar shows while the page is up;
// closing takes them away, hides the bar again and resumes the player.
//
// The kit's web view has no page engine: the page asked for is kept, nothing is fetched or run (see
// KitWebView), so no address a script hands over reaches a program or the network.
//
// Main thread only.
#include <string>

#include "Platform/Kit/View.h"

class WebViewController : public KitViewController, public KitWebViewDelegate {
 public:
  WebViewController();
  ~WebViewController() override;
  WebViewController(const WebViewController&) = delete;
  WebViewController& operator=(const WebViewController&) = delete;

  // Puts both views in the key window (none when there is no key window) and asks for the page.
  void Load(const std::string& url);
  // The Close button's action.
  void Close();

  void WebViewDidFailLoad(KitWebView* view, const std::string& description) override;

  KitWebView& WebView() { return m_WebView; }
  KitButton& CloseButton() { return m_CloseButton; }

 private:
  KitWebView m_WebView;
  KitButton m_CloseButton;
};
