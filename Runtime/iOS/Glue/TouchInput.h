#pragma once
// The touch table: the platform's touch events merged into 128 fixed slots between frames, published
// once per frame (at the frame's input step) as the list scripts read, and the engine's mouse driven
// from the published touches (position, delta, buttons 323 + b and the GUI's mouse events), so that
// scripts and GUIs written for a mouse work with touches. A slot's index is its touch's finger id. A
// touch that begins and ends between two frames is published as began, then as ended, then not at all;
// one without events since the last publication is published as stationary.
//
// Views overlaying the engine view can be registered so that touches on them are ignored (mode 0) or
// reported in the engine view's coordinates (mode 1).
//
// Main thread only; the touch records are the platform's, shared with the slots that follow them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Kit/Touch.h"

// The changed touches of one platform event, then all touches the event lists: every touch entry of the
// platform interface calls this (the phase comes from each touch).
void UpdateTouchTable(const KitTouchRef* changed, size_t changedCount, const KitTouchRef* allTouches,
                      size_t allCount);
// Once per frame at its start: publishes the touches, drives the mouse of display 0 from them, then
// polls the platform's game controllers.
void UpdateTouchesAndJoysticks();
// Published touches that hold a touch, are neither ended nor cancelled and are not indirect.
uint32_t CountActiveDirectTouches();
// Every slot free and cancelled, nothing published (the acceleration is left alone).
void ClearTouchTable();
// The frame counter back to 1, the table cleared and the acceleration events with it (graphics start).
void ResetTouchInput();
// The table and the acceleration events cleared (player shut-down).
void ShutdownInput();

// The engine view's bounds in points: the coordinate view of touches on views registered with mode 1.
void SetTouchMainViewSize(KitSize bounds);

// A point of a view of that size, in points from its top-left, in screen pixels from the bottom-left:
// x' = W x / w, y' = H (1 - y / h) with the screen manager's size W x H.
void ConvertViewPointToScreen(KitPoint point, KitSize viewSize, float out[2]);

// The view sets, by the platform's opaque handle: registering removes the view from both sets, then
// appends it to the set of its mode; any other mode only removes it. The sets outlive the table's resets.
using TouchView = const void*;
enum class TouchViewProcessing : int8_t {
  kNone = -1,  // not registered: the touch's own view's coordinates
  kIgnored = 0,
  kMainViewCoordinates = 1,
};
void SetTouchViewProcessing(TouchView view, int mode);
void DropTouchViewProcessing(TouchView view);
TouchViewProcessing GetTouchViewProcessing(TouchView view);
const std::vector<TouchView>& GetMainViewCoordinateTouchViews();
const std::vector<TouchView>& GetIgnoredTouchViews();

// What the touch table keeps of the mouse it drives: forgotten with the table's reset (tests).
void ResetTouchMouseEmulation();
