#pragma once
// Stands in for the player glue's input side until the glue exists: this frame's touch list, the latest
// acceleration sample with the frame's acceleration events, the latest motion readings, the connected
// game controllers, the views registered for touch processing and the main view's multiple-touch
// setting, all in memory. The platform layer (the headless host's test events) writes them before the
// frame's scripts run; the input bindings read them.
// Main thread only, but for the acceleration append, which the motion sensors' thread may call.
#include <cstddef>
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

// The touches the platform delivered since the last publication: each changed touch replaces the one
// of its finger id already delivered, or joins them. The event's complete set (allTouches) is what a
// full touch table checks for stale slots; nothing here keeps slots across frames, so it is not read.
void UpdateTouchTable(const TouchRecord* changed, size_t changedCount, const TouchRecord* allTouches,
                      size_t allCount);
// Once per frame, at its start: the touches delivered since the last publication become this frame's
// list, and the next frame starts with none delivered. No game controllers exist on this platform, so
// there is no controller to poll after the touches.
void UpdateTouchesAndJoysticks();
// Nothing delivered, nothing published, no acceleration events and the latest sample zero; the
// publication count starts again (graphics start-up).
void ResetTouchInput();

// Views that overlay the main view, registered so that touches on them are reported in the main view's
// coordinates (mode 1) or never reported (mode 0). Each is an opaque handle of the platform's view, never
// looked into; the platform keeps the view alive while it is registered. Registering removes the view
// from both sets and then appends it to the set of its mode; any other mode only removes it. The sets
// start empty with the process and outlive the touch input's resets: graphics start-up does not forget
// the views the platform registered before it. The host's touches carry no view yet, so nothing filters
// or converts them by these sets: the full touch table will read them.
using TouchView = const void*;
enum class TouchViewProcessing : int8_t {
  kNone = -1,  // not registered: the touch's own view's coordinates
  kIgnored = 0,
  kMainViewCoordinates = 1,
};
void SetTouchViewProcessing(TouchView view, int mode);
void DropTouchViewProcessing(TouchView view);
// The set a view is in.
TouchViewProcessing GetTouchViewProcessing(TouchView view);
// Each set in registration order.
const std::vector<TouchView>& GetMainViewCoordinateTouchViews();
const std::vector<TouchView>& GetIgnoredTouchViews();

struct AccelerationSample {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
AccelerationSample GetAcceleration();
void SetAcceleration(const AccelerationSample& sample);

struct AccelerationEvent {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float deltaTime = 0.0f;
};
constexpr size_t kMaxAccelerationEvents = 120;
// One sample at the timestamp (seconds): the first of a frame (since the last publication) starts the
// frame's event list afresh; the time delta is from the previous sample (0 for the first ever); past
// 120 events in one frame the event is dropped but the sample still becomes the latest. Locked: the
// motion sensors deliver from their own thread.
void AppendAccelerationEvent(float x, float y, float z, double timestamp);
// This frame's events, in arrival order.
std::vector<AccelerationEvent> GetAccelerationEvents();
// No events and the latest sample zero.
void ClearAccelerationEvents();

// The latest motion readings, each replaced by its setter: rotation rates (biased and unbiased),
// gravity, user acceleration (x, y, z) and the attitude quaternion (x, y, z, w; identity at start).
struct MotionReadings {
  float rotationRate[3] = {0.0f, 0.0f, 0.0f};
  float rotationRateUnbiased[3] = {0.0f, 0.0f, 0.0f};
  float gravity[3] = {0.0f, 0.0f, 0.0f};
  float userAcceleration[3] = {0.0f, 0.0f, 0.0f};
  float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};
const MotionReadings& GetMotionReadings();
enum class MotionReading : uint8_t {
  kRotationRate,
  kRotationRateUnbiased,
  kGravity,
  kUserAcceleration,
  kAttitude,  // four values
};
// Replaces one reading with values (three, four for the attitude).
void StoreMotionReading(MotionReading which, const float* values);

// Fills names with the connected controllers' names (none on this platform until one is added).
void GetJoystickNames(std::vector<std::string>& names);
void SetJoystickNames(const std::vector<std::string>& names);

// No mouse on this platform.
inline bool IsMousePresent() { return false; }
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
