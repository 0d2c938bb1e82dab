#pragma once
// The application delegate's views and root view controllers: the cached controllers (slot 0 the
// auto-rotating one, 1..4 one per fixed orientation), the swap of the window's root controller when the
// orientation scripts request changes (checked every repaint), and the interface orientation it keeps in
// step with the engine view's content.
//
// Main thread only.
#include "Platform/Kit/View.h"

// The window the controllers are shown in (not owned; null for none) and the view they show.
void SetOrvexWindow(KitWindow* window);
KitWindow* OrvexWindow();
KitView* OrvexRootView();

// The application's only window, with the main screen's bounds in points, and the engine view made from
// the main screen (its bounds and scale). Both are kept here until ResetViewHandling; the window becomes
// the one the controllers are shown in.
void CreateOrvexWindow(KitSize screenPoints);
KitView* CreateOrvexView(KitSize screenPoints, double scale);
KitView* OrvexEngineView();

// The user interface at launch: the root controller for the requested orientation shows the engine view,
// the window is made key and visible with animations off, and the splash covers it, with an activity
// indicator of the style when the style is 0 or more. Stops the process when the window or the engine
// view is missing.
void CreateUI(int activityIndicatorStyle);
// What the game's interface renders with when it is shown: one frame at once, and a repaint.
struct GameUIFrames {
  void (*drawFrame)() = nullptr;
  void (*repaint)() = nullptr;
};
// The first scene is loaded: the indicator and the splash go, the main surface is rebuilt, the engine
// view and its controller take the window, the app is ready, and two frames are rendered (the first,
// unless the player is paused, not shown; the second a repaint); animations are on again.
void ShowGameUI(const GameUIFrames& frames);

// A new controller of the orientation's class (1..4); another value stops the process.
KitViewController* CreateOrvexViewControllerForOrientation(int orientation);
// The cached fixed controller of the orientation (1..4), made on first use; another value stops the
// process with "Bad UIInterfaceOrientation provided".
KitViewController* CreateRootViewControllerForOrientation(int orientation);
// The auto-rotating controller when the engine asks for auto-rotation, else the requested orientation's;
// the interface orientation is taken from the chosen controller when it is still unknown.
KitViewController* CreateRootViewController();
// The controller shows the root view, full screen, resizing with the window.
void WillStartWithViewController(KitViewController* controller);
void TransitionToViewController(KitViewController* controller);
void UpdateAppOrientation(int orientation);
void InterfaceWillChangeOrientationTo(int orientation);
void InterfaceDidChangeOrientationFrom(int orientation);
void OrientInterface(int orientation);
void CheckOrientationRequest();
// The window's root controller, followed through what each presents.
KitViewController* TopMostController();

KitViewController* OrvexRootViewController();
int OrvexInterfaceOrientation();
// Drops the cached controllers, the views and the window (tests run several lives in one process).
void ResetViewHandling();
