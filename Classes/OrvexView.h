#pragma once
// The engine view: tracks the main display's size, tells the screen manager about it, decides when the
// main display surface must be rebuilt and rebuilds it. Here the view is the host's window (or the
// headless host's screen).
//
// Main thread only.

// The view's size changed (a window resize): the surface is rebuilt at the next check.
void OrvexViewLayoutSubviews();
// Every repaint: rebuilds the main surface when the wanted size, sample count, colour space or depth
// setting differ from what it holds, or a rebuild was requested.
void RecreateGLESSurfaceIfNeeded();
// Builds the main surface with the wanted parameters (only once rendering is ready), makes it the
// engine's back buffer and, once the app is ready, renders one frame that is not shown.
void RecreateGLESSurface();
bool IsSurfaceRebuildRequested();
// Forgets a pending rebuild request (tests).
void ResetOrvexView();

// The content orientation (0 until the first rotation or update), turned with the interface: from none
// the new orientation is taken as is, otherwise by the same rotation as from the old to the new one.
// Values above 4 read as portrait.
int OrvexViewContentOrientation();
void OrvexViewWillRotate(int toOrientation, int fromOrientation);
// After a rotation: the pending rebuild, then one frame at once once the app is ready and not paused.
void OrvexViewDidRotate();
