/*
 * Holds the window, the view it shows and the cached root controllers as file-level state, and
 * hands that one view from controller to controller when the wanted orientation changes. At launch
 * the window and the engine view have to exist before CreateUI, which picks the first controller
 * and puts up the splash; ShowGameUI later places the view in the window. After that
 * CheckOrientationRequest decides whether a swap is due, and OrientInterface wraps it in the
 * will/did calls that keep the engine view's content orientation in step. The raw pointers own
 * nothing, so they must be repointed or cleared whenever their owners are replaced.
 */
#include "Classes/OrvexAppController+ViewHandling.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexView.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvexViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "Runtime/iOS/Glue/PlatformInterface.h"

namespace {

// Borrowed: either s_OwnWindow's object or a window passed to SetOrvexWindow.
KitWindow* s_Window = nullptr;
std::unique_ptr<KitWindow> s_OwnWindow;
std::unique_ptr<OrvexView> s_EngineView;
// A root view of its own only when no engine view was made (the controllers' tests).
std::unique_ptr<KitView> s_FallbackRootView;
// Points at s_EngineView or s_FallbackRootView; null until WillStartWithViewController has run.
KitView* s_RootView = nullptr;
KitViewController* s_RootController = nullptr;
// A controller stays cached after it stops being the root: going through orientations 1, 3, 1
// makes two controllers, and slot 1 serves twice.
std::unique_ptr<KitViewController> s_ViewControllerForOrientation[5];
// 0 means not known yet, which is what lets CreateRootViewController set it the first time.
int s_CurOrientation = 0;

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

}  // namespace

void SetOrvexWindow(KitWindow* window) {
  s_Window = window;
}
KitWindow* OrvexWindow() { return s_Window; }
KitView* OrvexRootView() { return s_RootView; }

// The former window lets go of its root controller first, because the assignment below destroys
// that window if it was made here. The controllers themselves live on in their slots.
void CreateOrvexWindow(KitSize screenPoints) {
  if (s_Window != nullptr && s_Window->RootViewController() != nullptr) s_Window->SetRootViewController(nullptr);
  s_OwnWindow = std::make_unique<KitWindow>(KitRect{0, 0, screenPoints.width, screenPoints.height});
  s_Window = s_OwnWindow.get();
}

KitView* CreateOrvexView(KitSize screenPoints, double scale) {
  s_EngineView = std::make_unique<OrvexView>(KitRect{0, 0, screenPoints.width, screenPoints.height}, scale);
  return s_EngineView.get();
}

KitView* OrvexEngineView() { return s_EngineView.get(); }

// The order is fixed: WillStartWithViewController sets s_RootView, which is checked next, and the
// splash must exist before the indicator is placed on it. The root view is not yet added to the
// window; ShowGameUI does that.
void CreateUI(int activityIndicatorStyle) {
  if (!s_EngineView) Fail("_orvexView should be inited at this point");
  if (s_Window == nullptr) Fail("_window should be inited at this point");
  KitViewController* root = CreateRootViewController();
  s_RootController = root;
  WillStartWithViewController(root);
  if (s_RootView == nullptr) Fail("_rootView  should be inited at this point");
  if (s_RootController == nullptr) Fail("_rootController should be inited at this point");
  s_Window->MakeKeyAndVisible();
  // Off until the game's interface is up: the splash and the first layout do not animate in.
  KitSetAnimationsEnabled(false);
  ShowSplashScreen(*s_Window);
  ShowActivityIndicator(SplashScreenInstance(), activityIndicatorStyle);
}

// The indicator goes before the splash that carries it. The surface is rebuilt while the app is
// not yet marked ready, so RecreateGLESSurface draws no frame of its own here; the two frames come
// from the end of this function.
void ShowGameUI(const GameUIFrames& frames) {
  HideActivityIndicator();
  HideSplashScreen();
  RecreateGLESSurface();
  if (s_Window != nullptr && s_RootView != nullptr) {
    s_Window->AddSubview(s_RootView);
    s_Window->SetRootViewController(s_RootController);
    s_Window->BringSubviewToFront(s_RootView);
    // Shown, the view is laid out: the screen manager hears its size and content orientation.
    s_RootView->SetNeedsLayout();
    s_RootView->LayoutIfNeeded();
  }
  SetAppReady(true);
  // The engine's frame-dependent state sees the surface before anything is shown.
  SetSkipPresent(true);
  // A paused player skips only this hidden frame; the repaint below is called either way.
  if (!OrvexIsPaused() && frames.drawFrame != nullptr) frames.drawFrame();
  SetSkipPresent(false);
  if (frames.repaint != nullptr) frames.repaint();
  KitSetAnimationsEnabled(true);
}
KitViewController* OrvexRootViewController() { return s_RootController; }
int OrvexInterfaceOrientation() { return s_CurOrientation; }

KitViewController* CreateOrvexViewControllerForOrientation(int orientation) {
  if (orientation < 1 || orientation > 4) Fail("bad UIInterfaceOrientation provided");
  return new OrvexFixedViewController(orientation);
}

// Slot 0 belongs to the auto-rotating controller, so 0 is refused here along with values above 4.
KitViewController* CreateRootViewControllerForOrientation(int orientation) {
  if (orientation < 1 || orientation > 4) Fail("Bad UIInterfaceOrientation provided");
  auto& slot = s_ViewControllerForOrientation[orientation];
  if (!slot) slot.reset(CreateOrvexViewControllerForOrientation(orientation));
  return slot.get();
}

KitViewController* CreateRootViewController() {
  KitViewController* controller;
  if (OrvexIsAutorotating()) {
    auto& slot = s_ViewControllerForOrientation[0];
    if (!slot) slot = std::make_unique<OrvexDefaultViewController>();
    controller = slot.get();
  } else {
    controller = CreateRootViewControllerForOrientation(OrvexClampOrientation(OrvexRequestedScreenOrientation()));
  }
  // Runs only while the orientation is unknown. UpdateAppOrientation passes 0 as the old
  // orientation, so the content orientation is set outright instead of being turned from an
  // earlier one.
  if (s_CurOrientation == 0) UpdateAppOrientation(OrvexClampOrientation(OrvexViewControllerOrientation(*controller)));
  return controller;
}

void WillStartWithViewController(KitViewController* controller) {
  if (s_EngineView) {
    s_EngineView->SetContentScaleFactor(s_EngineView->MainScreenScale());
    s_RootView = s_EngineView.get();
  } else {
    if (!s_FallbackRootView) s_FallbackRootView = std::make_unique<KitView>(s_Window != nullptr ? s_Window->Bounds() : KitRect{});
    s_RootView = s_FallbackRootView.get();
  }
  s_RootView->SetAutoresizingMask(18);
  controller->SetView(s_RootView);
  controller->SetWantsFullScreenLayout(true);
}

// The old controller gives up the view before the new one takes it, so that two controllers never
// hold it at once. Layout is then forced, so the view has its new size before the controller is
// told that layout is done.
void TransitionToViewController(KitViewController* controller) {
  if (s_RootController != nullptr) s_RootController->SetView(nullptr);
  controller->SetView(s_RootView);
  s_RootController = controller;
  if (s_Window != nullptr) s_Window->SetRootViewController(controller);
  if (s_RootView) {
    s_RootView->SetNeedsLayout();
    s_RootView->LayoutIfNeeded();
  }
  controller->ViewDidLayoutSubviews();
}

void UpdateAppOrientation(int orientation) {
  s_CurOrientation = orientation;
  OrvexViewWillRotate(orientation, 0);
  OrvexViewDidRotate();
}

// The old value is saved before it is overwritten: the view needs both ends of the change to work
// out the turn.
void InterfaceWillChangeOrientationTo(int orientation) {
  int old = s_CurOrientation;
  s_CurOrientation = orientation;
  OrvexViewWillRotate(orientation, old);
}

// The old orientation is not needed any more: the turn was applied in the will-change call, and
// only the surface check and a frame remain.
void InterfaceDidChangeOrientationFrom(int) { OrvexViewDidRotate(); }

// An equal orientation is enough to stop only when a fixed controller is already the root. With
// the auto-rotating one as root, current 1 and requested 1 still swaps in slot 1, which pins the
// interface there.
void OrientInterface(int orientation) {
  bool autorotatingIsRoot = s_RootController != nullptr && s_RootController == s_ViewControllerForOrientation[0].get();
  if (orientation == s_CurOrientation && !autorotatingIsRoot) return;
  int old = s_CurOrientation;
  InterfaceWillChangeOrientationTo(orientation);
  KitViewController* controller = CreateRootViewControllerForOrientation(orientation);
  TransitionToViewController(controller);
  controller->SetInterfaceOrientation(orientation);
  InterfaceDidChangeOrientationFrom(old);
}

// Auto-rotation needs a swap only once, when its controller is not yet the root. That path leaves
// s_CurOrientation as it is.
void CheckOrientationRequest() {
  if (OrvexIsAutorotating()) {
    if (s_RootController != nullptr && s_RootController == s_ViewControllerForOrientation[0].get()) return;
    TransitionToViewController(CreateRootViewController());
    return;
  }
  OrientInterface(OrvexClampOrientation(OrvexRequestedScreenOrientation()));
}

KitViewController* TopMostController() {
  KitViewController* top = s_Window != nullptr ? s_Window->RootViewController() : nullptr;
  while (top != nullptr && top->PresentedViewController() != nullptr) top = top->PresentedViewController();
  return top;
}

// Users go before what they use: the window drops its controller before the slots are emptied, and
// the view leaves its superview before it is destroyed. Animations are turned on again because
// CreateUI leaves them off until ShowGameUI.
void ResetViewHandling() {
  HideActivityIndicator();
  HideSplashScreen();
  if (s_Window != nullptr) s_Window->SetRootViewController(nullptr);
  s_RootController = nullptr;
  for (auto& slot : s_ViewControllerForOrientation) slot.reset();
  if (s_RootView != nullptr) s_RootView->RemoveFromSuperview();
  s_RootView = nullptr;
  s_FallbackRootView.reset();
  s_EngineView.reset();
  s_CurOrientation = 0;
  s_Window = nullptr;
  s_OwnWindow.reset();
  KitSetAnimationsEnabled(true);
}
