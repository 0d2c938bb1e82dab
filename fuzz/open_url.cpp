// Addresses scripts hand to Application.OpenURL and to the in-game web page: the scheme check takes any
// bytes without harm, gives the same answer twice, and passes only addresses whose scheme is http, https
// or mailto and that hold no NUL; the web view keeps exactly the addresses that are URLs (a scheme, no
// space or control character) and refuses the rest once. Nothing is opened or fetched here.
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "Platform/Kit/URL.h"
#include "Platform/Kit/View.h"
#include "Runtime/iOS/OpenURL.h"

namespace {

struct CountingDelegate : KitWebViewDelegate {
  int failures = 0;
  void WebViewDidFailLoad(KitWebView*, const std::string&) override { ++failures; }
};

void CheckWebView(std::string_view url) {
  const bool isURL = KitIsURL(url);
  KitWebView view;
  CountingDelegate delegate;
  view.SetDelegate(&delegate);
  view.LoadRequest(std::string(url));
  FUZZ_CHECK(delegate.failures == (isURL ? 0 : 1));
  FUZZ_CHECK(view.RequestedURL() == (isURL ? url : std::string_view()));
  if (!isURL) return;
  const std::string_view scheme = KitURLScheme(url);
  FUZZ_CHECK(!scheme.empty() && url.substr(0, scheme.size()) == scheme && url[scheme.size()] == ':');
  for (char c : url) FUZZ_CHECK(static_cast<unsigned char>(c) > 0x20 && c != 0x7f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  CheckWebView(url);
  const bool openable = IsOpenableURL(url);
  FUZZ_CHECK(IsOpenableURL(url) == openable);
  if (!openable) return 0;
  FUZZ_CHECK(url.find('\0') == std::string_view::npos);
  const std::string_view scheme = url.substr(0, url.find(':'));
  bool allowed = false;
  for (std::string_view name : {"http", "https", "mailto"}) {
    if (scheme.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = (scheme[i] | 0x20) == name[i];
    allowed = allowed || same;
  }
  FUZZ_CHECK(allowed);
  return 0;
}
