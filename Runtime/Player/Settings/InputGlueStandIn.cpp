/*
 * Touches the platform delivers collect in one list by finger id, and the publication at the
 * frame's start swaps them into the list that scripts read by index. The same publication raises a
 * counter, which an appended acceleration sample compares with the previous sample's to tell
 * whether a new frame's event list begins. The acceleration state and the counter change under one
 * mutex; the touch lists, view sets and motion readings take no lock and so belong to one thread.
 */
#include "Runtime/Player/Settings/InputGlueStandIn.h"

#include <algorithm>
#include <mutex>

namespace {

std::vector<TouchRecord> gTouches;
std::vector<TouchRecord> gDelivered;
// Publications so far; the acceleration events belong to the frame of the last one.
uint32_t gTouchFrame = 1;

// Recursive because AppendAccelerationEvent and ResetTouchInput hold it while calling
// ClearAccelerationEvents, which locks it again; a plain mutex would deadlock there.
std::recursive_mutex gAccelerationMutex;
AccelerationSample gAcceleration;
std::vector<AccelerationEvent> gAccelerationEvents;
uint32_t gAccelerationFrame = 0;
// Not above zero means no sample yet, which makes the next delta 0; clearing the events leaves it
// alone.
double gPreviousAccelerationTime = -1.0;

// Ordered sets: unique, in registration order.
std::vector<TouchView> gMainViewCoordinateViews;
std::vector<TouchView> gIgnoredViews;

void RemoveView(std::vector<TouchView>& views, TouchView view) {
  views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

MotionReadings gMotion;
std::vector<std::string> gJoystickNames;
bool gMultiTouchEnabled = false;

}  // namespace

int32_t GetTouchCount() { return static_cast<int32_t>(gTouches.size()); }

bool GetTouch(int32_t index, TouchRecord& out) {
  if (index < 0 || static_cast<size_t>(index) >= gTouches.size()) return false;
  out = gTouches[static_cast<size_t>(index)];
  return true;
}

void AddTouch(const TouchRecord& touch) { gTouches.push_back(touch); }
void ClearTouches() { gTouches.clear(); }

void UpdateTouchTable(const TouchRecord* changed, size_t changedCount, const TouchRecord*, size_t) {
  for (size_t i = 0; i < changedCount; ++i) {
    bool replaced = false;
    for (TouchRecord& delivered : gDelivered) {
      if (delivered.fingerId != changed[i].fingerId) continue;
      // Finger 3 delivered twice before a publication keeps one entry, in its first place, with
      // the second record's values.
      delivered = changed[i];
      replaced = true;
      break;
    }
    if (!replaced) gDelivered.push_back(changed[i]);
  }
}

void UpdateTouchesAndJoysticks() {
  // The swap publishes without copying, and the clear then drops the last frame's touches, which
  // the swap left in gDelivered; uncleared, they would be published again a frame later.
  gTouches.swap(gDelivered);
  gDelivered.clear();
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  // AppendAccelerationEvent reads this, possibly on the sensors' thread, hence the lock.
  ++gTouchFrame;
}

void ResetTouchInput() {
  gTouches.clear();
  gDelivered.clear();
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  gTouchFrame = 1;
  ClearAccelerationEvents();
}

void SetTouchViewProcessing(TouchView view, int mode) {
  // Leaving both sets first keeps a view in at most one set and only once; a view registered again
  // moves to the end.
  DropTouchViewProcessing(view);
  if (mode == static_cast<int>(TouchViewProcessing::kMainViewCoordinates)) gMainViewCoordinateViews.push_back(view);
  else if (mode == static_cast<int>(TouchViewProcessing::kIgnored)) gIgnoredViews.push_back(view);
}

void DropTouchViewProcessing(TouchView view) {
  RemoveView(gMainViewCoordinateViews, view);
  RemoveView(gIgnoredViews, view);
}

TouchViewProcessing GetTouchViewProcessing(TouchView view) {
  if (std::find(gMainViewCoordinateViews.begin(), gMainViewCoordinateViews.end(), view) != gMainViewCoordinateViews.end())
    return TouchViewProcessing::kMainViewCoordinates;
  if (std::find(gIgnoredViews.begin(), gIgnoredViews.end(), view) != gIgnoredViews.end())
    return TouchViewProcessing::kIgnored;
  return TouchViewProcessing::kNone;
}

const std::vector<TouchView>& GetMainViewCoordinateTouchViews() { return gMainViewCoordinateViews; }
const std::vector<TouchView>& GetIgnoredTouchViews() { return gIgnoredViews; }

AccelerationSample GetAcceleration() {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  return gAcceleration;
}

void SetAcceleration(const AccelerationSample& sample) {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  gAcceleration = sample;
}

void AppendAccelerationEvent(float x, float y, float z, double timestamp) {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  // With gTouchFrame at 5, a sample at 2.00 s whose predecessor came in frame 4 clears the list;
  // the next, at 2.02 s, finds the frames equal, joins the list and carries a delta of 0.02.
  if (gAccelerationFrame != gTouchFrame) ClearAccelerationEvents();
  const double delta = gPreviousAccelerationTime > 0.0 ? timestamp - gPreviousAccelerationTime : 0.0;
  if (gAccelerationEvents.size() < kMaxAccelerationEvents)
    gAccelerationEvents.push_back({x, y, z, static_cast<float>(delta)});
  gAcceleration = {x, y, z};
  gPreviousAccelerationTime = timestamp;
  gAccelerationFrame = gTouchFrame;
}

std::vector<AccelerationEvent> GetAccelerationEvents() {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  // A copy, so the caller can walk it unlocked while the sensors' thread appends.
  return gAccelerationEvents;
}

void ClearAccelerationEvents() {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  gAccelerationEvents.clear();
  gAcceleration = {};
}

const MotionReadings& GetMotionReadings() { return gMotion; }

void StoreMotionReading(MotionReading which, const float* values) {
  // The defaults already point at the attitude; its case only raises the count, so values must
  // then hold four floats.
  float* target = gMotion.attitude;
  size_t count = 3;
  switch (which) {
    case MotionReading::kRotationRate: target = gMotion.rotationRate; break;
    case MotionReading::kRotationRateUnbiased: target = gMotion.rotationRateUnbiased; break;
    case MotionReading::kGravity: target = gMotion.gravity; break;
    case MotionReading::kUserAcceleration: target = gMotion.userAcceleration; break;
    case MotionReading::kAttitude: count = 4; break;
  }
  for (size_t i = 0; i < count; ++i) target[i] = values[i];
}

void GetJoystickNames(std::vector<std::string>& names) { names = gJoystickNames; }
void SetJoystickNames(const std::vector<std::string>& names) { gJoystickNames = names; }

bool IsMultiTouchEnabled() { return gMultiTouchEnabled; }
void SetMultiTouchEnabled(bool enabled) { gMultiTouchEnabled = enabled; }
