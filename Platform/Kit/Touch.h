#pragma once
// A touch of the kit: one finger (or the mouse, or a stylus) on a view, followed from the moment it goes
// down until it lifts. The host makes one record per finger, shares it with whoever keeps the touch
// (the engine's touch table holds it for as long as the touch has a slot) and updates it in place with
// every event, so the record itself is the touch's identity. Locations are in points of the touch's
// view, origin at the view's top-left; the view is the host's opaque handle of it.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "Platform/Kit/View.h"

enum : int32_t {
  kKitTouchPhaseBegan = 0,
  kKitTouchPhaseMoved = 1,
  kKitTouchPhaseStationary = 2,
  kKitTouchPhaseEnded = 3,
  kKitTouchPhaseCancelled = 4,
};
enum : int32_t { kKitTouchTypeDirect = 0, kKitTouchTypeIndirect = 1, kKitTouchTypeStylus = 2 };

struct KitTouch {
  int32_t phase = kKitTouchPhaseBegan;
  int32_t type = kKitTouchTypeDirect;
  int32_t tapCount = 1;
  double timestamp = 0.0;  // seconds on the host's clock
  const void* view = nullptr;
  // The view's bounds, and where its top-left lies in the main view's points.
  KitSize viewSize;
  KitPoint viewOrigin;
  KitPoint location;
  KitPoint previousLocation;
  double force = 0.0;
  double maximumPossibleForce = 0.0;
  double majorRadius = 0.0;
  double majorRadiusTolerance = 0.0;
  double altitudeAngle = 0.0;  // stylus only
  double azimuthAngle = 0.0;
};
using KitTouchRef = std::shared_ptr<KitTouch>;
