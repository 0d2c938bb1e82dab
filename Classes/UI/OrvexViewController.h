#pragma once
// The engine's root view controllers: one auto-rotating controller that allows what the screen manager
// enables, and one fixed controller per interface orientation. Each posts its view's appearance and
// layout through the default notification center ("kOrvexViewWillAppear" ...), with the root view
// controller as the object, and answers the status bar from the application's Info.plist. The
// application delegate keeps them (slot 0 the auto-rotating one, 1..4 the fixed ones) for the process.
//
// Main thread only.
#include <cstdint>

#include "Platform/Kit/PropertyList.h"
#include "Platform/Kit/View.h"

class OrvexViewControllerBase : public KitViewController {
 public:
  bool ShouldAutorotate() const override { return true; }
  // "UIStatusBarHidden", hidden when the key is absent; read once.
  bool PrefersStatusBarHidden() const override;
  // Light content (1) for "UIStatusBarStyleBlackOpaque" and "UIStatusBarStyleBlackTranslucent", else 0;
  // read once.
  int PreferredStatusBarStyle() const override;
  void ViewWillAppear(bool animated) override;
  void ViewDidAppear(bool animated) override;
  void ViewWillDisappear(bool animated) override;
  void ViewDidDisappear(bool animated) override;
  void ViewDidLayoutSubviews() override;
};

// Asserts that the engine requests auto-rotation when asked.
class OrvexDefaultViewController : public OrvexViewControllerBase {
 public:
  uint32_t SupportedInterfaceOrientations() const override;
};

// A fixed controller: its one orientation, and the delegate's orientation updated when it appears.
class OrvexFixedViewController : public OrvexViewControllerBase {
 public:
  // Shown, it can only stand in its one orientation.
  explicit OrvexFixedViewController(int orientation) : m_Orientation(orientation) { SetInterfaceOrientation(orientation); }
  uint32_t SupportedInterfaceOrientations() const override { return 1u << m_Orientation; }
  void ViewWillAppear(bool animated) override;
  int Orientation() const { return m_Orientation; }

 private:
  int m_Orientation;
};

// The application's Info.plist the controllers answer from (a copy); the cached answers are read again.
void SetViewControllerInfoPlist(const PlistValue& info);

// Posts a view notification with the root view controller as the object and no user info.
void OrvexPostViewNotification(const char* name);
