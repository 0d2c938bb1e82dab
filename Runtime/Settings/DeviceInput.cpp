/*
 * Holds the latest input values in file-level globals that setters replace and getters copy or
 * expose by reference. Touches sit in a fixed array of which the first gPublishedCount records are
 * valid; acceleration events gather in a vector tagged with the touch frame they belong to. An
 * append that finds the frame counter changed empties that vector first, so a new number from
 * SetTouchFrame is what ends a frame's list. The acceleration functions take the lock; the touch,
 * motion, location, heading and joystick name functions do not.
 */
#include "Runtime/Settings/DeviceInput.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

TouchRecord gPublished[kMaxTouches];
size_t gPublishedCount = 0;

// One recursive lock for the acceleration state: the motion sensors' thread appends while the main
// thread publishes and reads. The frame counter the append compares with is written by the main thread
// alone, once a frame; an atomic lets the append read it without the publication taking the lock.
std::recursive_mutex gAccelerationMutex;
std::atomic<uint32_t> gTouchFrame{1};
AccelerationSample gAcceleration;
std::vector<AccelerationEvent> gAccelerationEvents;
// The frame the stored events belong to. It starts at 0 and the counter at 1, so the first append
// sees a new frame.
uint32_t gAccelerationFrame = 0;
// Zero or below means there is no previous sample.
double gPreviousAccelerationTime = -1.0;

MotionReadings gMotion;
LocationReading gLocation;
HeadingReading gHeading;
std::vector<std::string> gJoystickNames;
bool gMultiTouchEnabled = false;

}  // namespace

int32_t GetTouchCount() { return static_cast<int32_t>(gPublishedCount); }

bool GetTouch(int32_t index, TouchRecord& out) {
  if (index < 0 || static_cast<size_t>(index) >= gPublishedCount) return false;
  out = gPublished[index];
  return true;
}

void SetPublishedTouches(const TouchRecord* touches, size_t count) {
  // Records past the limit are dropped and the earliest kept.
  count = std::min(count, kMaxTouches);
  std::copy(touches, touches + count, gPublished);
  gPublishedCount = count;
}

TouchRecord* GetPublishedTouchStorage() { return gPublished; }
// Only the count changes here, so the records must already be in the storage. Older ones past the
// count stay there, but GetTouch refuses their indices.
void SetPublishedTouchCount(size_t count) { gPublishedCount = std::min(count, kMaxTouches); }
const TouchRecord* GetPublishedTouches() { return gPublished; }

uint32_t GetTouchFrame() { return gTouchFrame.load(std::memory_order_relaxed); }

void SetTouchFrame(uint32_t frame) { gTouchFrame.store(frame, std::memory_order_relaxed); }

AccelerationSample GetAcceleration() {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  return gAcceleration;
}

void AppendAccelerationEvent(float x, float y, float z, double timestamp) {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  // Relaxed order is enough, as only the number itself is compared and no other data is handed
  // over through it.
  const uint32_t frame = gTouchFrame.load(std::memory_order_relaxed);
  // This takes the lock a second time, which the recursive mutex allows. The previous timestamp
  // survives the clear, so a frame's first delta reaches back to the last sample of an earlier
  // frame: 10.00 then 10.02 gives 0.02.
  if (gAccelerationFrame != frame) ClearAccelerationEvents();
  const double delta = gPreviousAccelerationTime > 0.0 ? timestamp - gPreviousAccelerationTime : 0.0;
  // The buffer keeps its capacity frame to frame: after the first frames this never allocates.
  if (gAccelerationEvents.size() < kMaxAccelerationEvents) {
    if (gAccelerationEvents.capacity() < kMaxAccelerationEvents) gAccelerationEvents.reserve(kMaxAccelerationEvents);
    gAccelerationEvents.push_back({x, y, z, static_cast<float>(delta)});
  }
  gAcceleration = {x, y, z};
  gPreviousAccelerationTime = timestamp;
  gAccelerationFrame = frame;
}

void GetAccelerationEvents(std::vector<AccelerationEvent>& events) {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  events.assign(gAccelerationEvents.begin(), gAccelerationEvents.end());
}

std::vector<AccelerationEvent> GetAccelerationEvents() {
  std::vector<AccelerationEvent> events;
  GetAccelerationEvents(events);
  return events;
}

void ClearAccelerationEvents() {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  gAccelerationEvents.clear();
  gAcceleration = {};
}

void ResetAccelerationHistory() {
  std::lock_guard<std::recursive_mutex> lock(gAccelerationMutex);
  ClearAccelerationEvents();
  gPreviousAccelerationTime = -1.0;
  gAccelerationFrame = 0;
}

const MotionReadings& GetMotionReadings() { return gMotion; }

void StoreMotionReading(MotionReading which, const float* values) {
  // The attitude is the preset target, so its case below changes only the count. values must hold
  // at least count floats.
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

const LocationReading& GetLastLocation() { return gLocation; }
void SetLastLocation(const LocationReading& location) { gLocation = location; }
const HeadingReading& GetLastHeading() { return gHeading; }
void SetLastHeading(const HeadingReading& heading) { gHeading = heading; }

void GetJoystickNames(std::vector<std::string>& names) { names = gJoystickNames; }
void SetJoystickNames(const std::vector<std::string>& names) { gJoystickNames = names; }

bool IsMultiTouchEnabled() { return gMultiTouchEnabled; }
void SetMultiTouchEnabled(bool enabled) { gMultiTouchEnabled = enabled; }
