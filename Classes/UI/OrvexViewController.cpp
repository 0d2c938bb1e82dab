#include "Classes/UI/OrvexViewController.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Classes/OrvexAppController+ViewHandling.h"
#include "Platform/Kit/NotificationCenter.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {
PlistValue gInfo = PlistValue::Dictionary();
std::optional<bool> gStatusBarHidden;
std::optional<int> gStatusBarStyle;
}  // namespace

void SetViewControllerInfoPlist(const PlistValue& info) {
  gInfo = info;
  gStatusBarHidden.reset();
  gStatusBarStyle.reset();
}

void OrvexPostViewNotification(const char* name) {
  const void* object = OrvexWindow() != nullptr ? OrvexWindow()->RootViewController() : nullptr;
  KitNotificationCenter::Default().Post(name, object);
}

bool OrvexViewControllerBase::PrefersStatusBarHidden() const {
  if (!gStatusBarHidden) {
    const PlistValue* value = gInfo.Find("UIStatusBarHidden");
    gStatusBarHidden = value == nullptr || gInfo.FindBool("UIStatusBarHidden");
  }
  return *gStatusBarHidden;
}

int OrvexViewControllerBase::PreferredStatusBarStyle() const {
  if (!gStatusBarStyle) {
    std::string style = gInfo.FindString("UIStatusBarStyle");
    gStatusBarStyle = style == "UIStatusBarStyleBlackOpaque" || style == "UIStatusBarStyleBlackTranslucent" ? 1 : 0;
  }
  return *gStatusBarStyle;
}

void OrvexViewControllerBase::ViewWillAppear(bool) { OrvexPostViewNotification("kOrvexViewWillAppear"); }
void OrvexViewControllerBase::ViewDidAppear(bool) { OrvexPostViewNotification("kOrvexViewDidAppear"); }
void OrvexViewControllerBase::ViewWillDisappear(bool) { OrvexPostViewNotification("kOrvexViewWillDisappear"); }
void OrvexViewControllerBase::ViewDidDisappear(bool) { OrvexPostViewNotification("kOrvexViewDidDisappear"); }
void OrvexViewControllerBase::ViewDidLayoutSubviews() { OrvexPostViewNotification("kOrvexViewDidLayoutSubviews"); }

uint32_t OrvexDefaultViewController::SupportedInterfaceOrientations() const {
  if (!OrvexIsAutorotating()) {
    std::fputs("OrvexDefaultViewController should be used only if orvex is set to autorotate\n", stderr);
    std::abort();
  }
  uint32_t mask = 0;
  for (int o = 1; o <= 4; ++o)
    if (OrvexIsOrientationEnabled(o)) mask |= 1u << o;
  return mask;
}

void OrvexFixedViewController::ViewWillAppear(bool animated) {
  UpdateAppOrientation(m_Orientation);
  OrvexViewControllerBase::ViewWillAppear(animated);
}
