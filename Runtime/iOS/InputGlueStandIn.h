#pragma once
// Stands in for the player glue's input side until the glue exists: this frame's touch list, the latest
// acceleration sample, the connected game controllers and the main view's multiple-touch setting, all
// in memory. The platform layer (the headless host's test events) writes them before the frame's
// scripts run; the input bindings read them. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

// The touch record as scripts receive it, copied whole (68 bytes).
struct TouchRecord {
  int32_t fingerId = 0;
  float position[2] = {0.0f, 0.0f};
  float rawPosition[2] = {0.0f, 0.0f};
  float positionDelta[2] = {0.0f, 0.0f};
  float timeDelta = 0.0f;
  int32_t tapCount = 0;
  int32_t phase = 0;  // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled
  int32_t type = 0;
  float pressure = 0.0f;
  float maximumPossiblePressure = 0.0f;
  float radius = 0.0f;
  float radiusVariance = 0.0f;
  float altitudeAngle = 0.0f;
  float azimuthAngle = 0.0f;
};
static_assert(sizeof(TouchRecord) == 68, "scripts copy the touch record whole");

int32_t GetTouchCount();
// False when the index is outside this frame's list.
bool GetTouch(int32_t index, TouchRecord& out);
// Appends to this frame's list.
void AddTouch(const TouchRecord& touch);
// Empties the list: a new frame's touches replace the last frame's.
void ClearTouches();

struct AccelerationSample {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
AccelerationSample GetAcceleration();
void SetAcceleration(const AccelerationSample& sample);

// Fills names with the connected controllers' names (none on this platform until one is added).
void GetJoystickNames(std::vector<std::string>& names);
void SetJoystickNames(const std::vector<std::string>& names);

// No mouse on this platform.
inline bool IsMousePresent() { return false; }
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
