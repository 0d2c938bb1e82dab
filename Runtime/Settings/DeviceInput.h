#pragma once
// What the device's input hands to scripts for the current frame: the touches the platform glue's touch
// table published at the frame's start, the latest acceleration sample with the frame's acceleration
// events, the latest motion readings, the connected game controllers' names and the main view's
// multiple-touch setting. The platform glue and the platform layer write them; the input bindings read
// them. Main thread only, but for the acceleration append, which the motion sensors' thread calls.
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
  // Numbered as the platform kit's touches are: 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled;
  // 0 direct, 1 indirect, 2 stylus.
  int32_t phase = 0;
  int32_t type = 0;
  float pressure = 0.0f;
  float maximumPossiblePressure = 0.0f;
  float radius = 0.0f;
  float radiusVariance = 0.0f;
  float altitudeAngle = 0.0f;
  float azimuthAngle = 0.0f;
};
static_assert(sizeof(TouchRecord) == 68, "scripts copy the touch record whole");

constexpr size_t kMaxTouches = 128;

int32_t GetTouchCount();
// False, copying nothing, unless the index is below the published count.
bool GetTouch(int32_t index, TouchRecord& out);
// The frame's published list, replaced whole by the touch table's publication (at most 128 records):
// copied in, or written in place into its storage of 128 records and then counted.
void SetPublishedTouches(const TouchRecord* touches, size_t count);
TouchRecord* GetPublishedTouchStorage();
void SetPublishedTouchCount(size_t count);
const TouchRecord* GetPublishedTouches();

// The touch frame counter: 1 after a reset, one more at every publication. The acceleration buffer
// belongs to the frame it was last written in.
uint32_t GetTouchFrame();
void SetTouchFrame(uint32_t frame);

struct AccelerationSample {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
AccelerationSample GetAcceleration();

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
// This frame's events, in arrival order, copied into events (its storage is reused).
void GetAccelerationEvents(std::vector<AccelerationEvent>& events);
std::vector<AccelerationEvent> GetAccelerationEvents();
// No events and the latest sample zero.
void ClearAccelerationEvents();
// The previous sample's timestamp forgotten as well: the next sample is the first ever (tests).
void ResetAccelerationHistory();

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

// The last location and heading a location service reported (zero until one does).
struct LocationReading {
  double timestamp = 0.0;  // seconds since 1970
  float latitude = 0.0f;
  float longitude = 0.0f;
  float altitude = 0.0f;
  float horizontalAccuracy = 0.0f;
  float verticalAccuracy = 0.0f;
};
struct HeadingReading {
  float magneticHeading = 0.0f;  // degrees
  float trueHeading = 0.0f;
  float raw[3] = {0.0f, 0.0f, 0.0f};
  double timestamp = 0.0;
};
const LocationReading& GetLastLocation();
void SetLastLocation(const LocationReading& location);
const HeadingReading& GetLastHeading();
void SetLastHeading(const HeadingReading& heading);

// Fills names with the connected controllers' descriptions, in controller order.
void GetJoystickNames(std::vector<std::string>& names);
void SetJoystickNames(const std::vector<std::string>& names);

// No mouse on this platform.
inline bool IsMousePresent() { return false; }
bool IsMultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);
