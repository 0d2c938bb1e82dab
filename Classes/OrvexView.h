#pragma once
// The engine view: tracks the main display's size, tells the screen manager about it, decides when the
// main display surface must be rebuilt and rebuilds it. Here the view is the host's window (or the
// headless host's screen).
//
// Main thread only.
#include <cstdint>

#include "Platform/Kit/View.h"

// The engine view as the kit's view the root controllers show: made from the main screen (its bounds in
// points and its scale). Each layout does the surface check below and then tells the subviews that have
// something to do when the engine view laid itself out.
class OrvexView : public KitView {
 public:
  OrvexView(KitRect frame, double scale) : KitView(frame), m_MainScreenScale(scale) { SetContentScaleFactor(scale); }
  double MainScreenScale() const { return m_MainScreenScale; }
  void LayoutSubviews() override;

 private:
  double m_MainScreenScale;
};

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

// The view's touches: a pointer of the host (a finger by its number, the mouse, a scripted finger) going
// down, moving, lifting or cancelled at (x, y) points of the view from its top-left, at the host's time.
// The view keeps one kit touch per pointer that is down and hands every event to the touch table with all
// the touches down, unchanged: no filtering and no conversion here. An event for a pointer that is not
// down starts nothing but its down; a down for one that is down is dropped.
void OrvexViewPointer(int64_t pointer, int32_t phase, double x, double y, double timestamp, KitSize viewSize);
// A touch that goes down and lifts at once at (x, y): a pointer of its own.
void OrvexViewTap(double x, double y, double timestamp, KitSize viewSize);
// Forgets the view's touches (the table keeps its own references).
void OrvexViewForgetTouches();
