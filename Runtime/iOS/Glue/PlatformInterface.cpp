/*
 * Answers the iOS layer's questions from the engine's settings managers, with a fallback when a
 * manager is absent, and carries platform events into the engine. Input, focus and sensor values
 * go straight on to their engine functions, while display-list changes, ad events and announced
 * pauses only raise file-level flags. ProcessDeferredIOSEvents turns those flags into script calls
 * and messages once per frame. In the other direction, two tables of function pointers, empty
 * until installed, let engine code reach the platform's sensors, keyboard, controllers and device
 * texts. The flags are plain bools without a lock, so they must be raised and drained on the same
 * thread.
 */
#include "Runtime/iOS/Glue/PlatformInterface.h"

#include <algorithm>
#include <iterator>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Lifecycle/ScreenCapture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TargetFrameRate.h"
#include "Runtime/iOS/Glue/TouchInput.h"

namespace {

// Raised by either announcement and taken down by the next OrvexPause, which then leaves the
// message to the deferred flags. It is separate from them because OrvexPause and the frame's drain
// can come in either order.
bool s_DeferredPauseMarker = false;
bool s_DeferredDisplayListChanged = false;
bool s_DeferredPause = false;
bool s_DeferredResume = false;

void SendApplicationPause(bool paused) {
  MessageData data;
  data.type = kMessageParamBool;
  // The bool travels in the integer field, as 1 or 0.
  data.intValue = paused ? 1 : 0;
  SendMessageToAllActiveGameObjects(Messages::kOnApplicationPause, data);
}

}  // namespace

// The limit counts entries looked at, not entries written: with list {7, 16} and maxCount 1 only
// the 7 is read and skipped, so the fallback 2 is written. With {16, 8} and maxCount 2 the result
// is {4, 2} and the return value 2. The apis array needs room for maxCount values.
int OrvexRenderingAPIsFromList(const int32_t* list, size_t listSize, int maxCount, int* apis) {
  int written = 0;
  // A negative maxCount is raised to 0 before the cast; cast directly, -1 would become a huge
  // size_t and lift the limit.
  const size_t looked = std::min(listSize, static_cast<size_t>(std::max(maxCount, 0)));
  for (size_t i = 0; i < looked; ++i) {
    int api = 0;
    if (list[i] == 16) api = 4;
    else if (list[i] == 11) api = 3;
    else if (list[i] == 8) api = 2;
    else continue;
    apis[written++] = api;
  }
  // The fallback still respects the caller's array: with maxCount 0 or less nothing is written and
  // 0 is returned.
  if (written == 0 && maxCount > 0) apis[written++] = 2;
  return written;
}

int OrvexGetRenderingAPIs(int maxCount, int* apis) {
  const BuildSettings* build = GetBuildSettingsPtr();
  // A null list is fine here because its size of 0 keeps the loop from reading it; the caller gets
  // the single fallback entry.
  if (build == nullptr) return OrvexRenderingAPIsFromList(nullptr, 0, maxCount, apis);
  return OrvexRenderingAPIsFromList(build->m_GraphicsAPIs.data(), build->m_GraphicsAPIs.size(), maxCount, apis);
}

int OrvexGetMSAASampleCount(int defaultCount) {
  int count = defaultCount;
  // The level count is checked first so that GetCurrent is not asked for a level when there are
  // none.
  if (const QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && quality->GetQualitySettingsCount() > 0)
    count = quality->GetCurrent().antiAliasing;
  // The clamp covers the caller's default as well as the quality setting: 8 becomes 4, and -1
  // becomes 0.
  return std::clamp(count, 0, 4);
}

int OrvexGetTargetFrameRate() {
  const int32_t rate = GetTargetFrameRate();
  // For example -1 gives 30, 45 stays 45 and 120 gives 60.
  return rate <= 0 ? 30 : std::min(rate, 60);
}

bool OrvexIsDepthStencilDisabled() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  // Without player settings the answer is false, so the buffers count as wanted.
  return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

bool OrvexIsLinearColorSpace() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  return settings != nullptr && settings->m_ActiveColorSpace == 1;
}

void OrvexPause(int pause) {
  // Scripts hear an unannounced pause here, before the player's pause state changes below.
  if (!s_DeferredPauseMarker) SendApplicationPause(pause == 1);
  // Cleared on every call, so one announcement holds back the message of one OrvexPause only; the
  // next unannounced call sends at once again.
  s_DeferredPauseMarker = false;
  SetPlayerPause(pause != 0 ? kPlayerPaused : kPlayerRunning, true);
  // Preferences are written on resume as well as on pause.
  PlayerPrefs::Sync();
}

bool OrvexIsPaused() { return GetPlayerPause() == kPlayerPaused; }

// Two flags with different lifetimes: the marker lasts until OrvexPause, the pause flag until the
// next drain. Repeated announcements before a drain merge into one message.
void OrvexWillPause() {
  s_DeferredPauseMarker = true;
  s_DeferredPause = true;
}

void OrvexWillResume() {
  s_DeferredPauseMarker = true;
  s_DeferredResume = true;
}

namespace {

// Set by the ad wrappers' entry points, in the order of OrvexAdEvent.
bool s_AdEventFlags[5] = {};

}  // namespace

// Each flag is lowered before its call, so an event raised again from inside its own handler is
// kept for a later pass instead of being wiped. A pause and a resume both announced since the last
// pass arrive as two messages, true then false.
void ProcessDeferredIOSEvents() {
  if (s_DeferredDisplayListChanged) {
    s_DeferredDisplayListChanged = false;
    const PlatformScriptingHooks& scripting = GetPlatformScriptingHooks();
    // The flag is already down, so a change that finds no hook installed is dropped, not retried;
    // the ad events below behave the same way.
    if (scripting.fireDisplaysUpdated != nullptr) scripting.fireDisplaysUpdated();
  }
  for (size_t i = 0; i < std::size(s_AdEventFlags); ++i) {
    if (!s_AdEventFlags[i]) continue;
    s_AdEventFlags[i] = false;
    const PlatformScriptingHooks& scripting = GetPlatformScriptingHooks();
    // The array index is the event's enum value, so the array and OrvexAdEvent must keep the same
    // order.
    if (scripting.fireAdEvent != nullptr) scripting.fireAdEvent(static_cast<OrvexAdEvent>(i));
  }
  if (s_DeferredPause) {
    s_DeferredPause = false;
    SendApplicationPause(true);
  }
  if (s_DeferredResume) {
    s_DeferredResume = false;
    SendApplicationPause(false);
  }
}

void OrvexSetLogHandler(OrvexLogHandler handler) { SetConsoleHook(handler); }

void OrvexSetPlayerFocus(int focus) { SetPlayerFocus(focus != 0); }

bool OrvexUseAnimatedAutorotation() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  // A missing settings object counts as true here, unlike the depth and colour-space answers
  // above, which fall back to false.
  return settings == nullptr || settings->useOSAutorotation;
}

int OrvexAccelerometerFrequency() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  return settings != nullptr ? settings->accelerometerFrequency : 60;
}

int OrvexGetPauseOnResignSetting() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  return settings != nullptr ? settings->iosAppInBackgroundBehavior : 0;
}

bool IsPrimaryDisplay(int displayIndex) { return displayIndex == 0; }

bool OrvexIsOrientationEnabled(int orientation) {
  const ScreenManager* screen = GetScreenManagerPtr();
  return screen != nullptr && screen->IsOrientationEnabled(orientation);
}

int OrvexRequestedScreenOrientation() {
  const ScreenManager* screen = GetScreenManagerPtr();
  return screen != nullptr ? screen->GetRequestedOrientation() : 0;
}

// Without a screen manager the request reads as 0, which is not the auto-rotation value, so the
// answer is false.
bool OrvexIsAutorotating() { return OrvexRequestedScreenOrientation() == kAutoRotation; }

void OrvexSetKeyState(int keyCode, bool pressed) {
  if (InputManager* input = GetInputManagerPtr()) input->SetKeyState(keyCode, pressed);
}

void OrvexSetJoystickAxis(int joystick, int axis, float value) {
  if (InputManager* input = GetInputManagerPtr()) input->SetJoystickAxisValue(joystick, axis, value);
}

int OrvexStringToKey(const char* name) { return name != nullptr ? StringToKey(name) : 0; }

bool OrvexIsScreenshotRequested() { return IsScreenshotRequested(); }

void OrvexCaptureScreenshot() { CapturePendingScreenshot(); }

void OrvexSetDisplayList(void* const* screens, size_t count) {
  // The list is rebuilt at once but announced later, so scripts told of the change find the new
  // list in place. Several calls before the next drain give one announcement.
  s_DeferredDisplayListChanged = true;
  const PlatformScriptingHooks& scripting = GetPlatformScriptingHooks();
  if (scripting.recreateDisplayList != nullptr) scripting.recreateDisplayList(screens, count);
}

namespace {

// Both tables start with null functions and are replaced whole by their setters: a function left
// out of a later installation becomes null again, which is why each use checks its pointer.
PlatformInputHooks s_InputHooks{};
PlatformDeviceHooks s_DeviceHooks{};
// The event's value indexes the array unchecked, so a new OrvexAdEvent entry also needs the array
// to grow.
void FlagAdEvent(OrvexAdEvent event) { s_AdEventFlags[static_cast<size_t>(event)] = true; }

void StoreVector(MotionReading which, float x, float y, float z) {
  const float values[] = {x, y, z};
  StoreMotionReading(which, values);
}

// Both a missing function and a null answer end as an empty text, so EngineString is never built
// from a null pointer.
EngineString DeviceText(const char* (*query)()) {
  const char* text = query != nullptr ? query() : nullptr;
  return EngineString(text != nullptr ? text : "");
}

}  // namespace

void OrvexADBannerActionDidFinish() { FlagAdEvent(OrvexAdEvent::kBannerActionDidFinish); }
void OrvexADBannerDidLoad() { FlagAdEvent(OrvexAdEvent::kBannerDidLoad); }
void OrvexADBannerDidFail() { FlagAdEvent(OrvexAdEvent::kBannerDidFail); }
void OrvexADInterstitialDidLoad() { FlagAdEvent(OrvexAdEvent::kInterstitialDidLoad); }
void OrvexADInterstitialWillBegin() { FlagAdEvent(OrvexAdEvent::kInterstitialWillBegin); }

void SetPlatformInputHooks(const PlatformInputHooks& hooks) { s_InputHooks = hooks; }

void RunPlatformJoystickUpdate() {
  if (s_InputHooks.updateJoysticks != nullptr) s_InputHooks.updateJoysticks();
}

void OrvexUpdateDeviceInput() {
  // Any state but running stops the whole step, sensors included, not just the touches.
  if (GetPlayerPause() != kPlayerRunning) return;
  // Sensors are sampled before the touches and controllers are updated.
  if (s_InputHooks.sampleMotionSensors != nullptr) s_InputHooks.sampleMotionSensors();
  UpdateTouchesAndJoysticks();
}

void OrvexShowKeyboardIfRequested() {
  // The request is taken before the hook is looked at, so a taken request shows nothing when no
  // keyboard function is installed.
  if (!TakeKeyboardShowRequest()) return;
  if (s_InputHooks.keyboardShow != nullptr) s_InputHooks.keyboardShow();
}

void OrvexSendTouchesBegin(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches, size_t allCount) {
  UpdateTouchTable(touches, count, allTouches, allCount);
}
void OrvexSendTouchesEnded(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches, size_t allCount) {
  UpdateTouchTable(touches, count, allTouches, allCount);
}
void OrvexSendTouchesCancelled(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches,
                               size_t allCount) {
  UpdateTouchTable(touches, count, allTouches, allCount);
}
void OrvexSendTouchesMoved(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches, size_t allCount) {
  UpdateTouchTable(touches, count, allTouches, allCount);
}

void OrvexSetViewTouchProcessing(const void* view, int mode) { SetTouchViewProcessing(view, mode); }
void OrvexDropViewTouchProcessing(const void* view) { DropTouchViewProcessing(view); }

void OrvexSetGyroRotationRate(float x, float y, float z) { StoreVector(MotionReading::kRotationRate, x, y, z); }
void OrvexSetGyroRotationRateUnbiased(float x, float y, float z) {
  StoreVector(MotionReading::kRotationRateUnbiased, x, y, z);
}
void OrvexSetGravity(float x, float y, float z) { StoreVector(MotionReading::kGravity, x, y, z); }
void OrvexSetUserAcceleration(float x, float y, float z) { StoreVector(MotionReading::kUserAcceleration, x, y, z); }
// Attitude has four components, so it builds its own array instead of going through StoreVector,
// which passes three.
void OrvexSetAttitude(float x, float y, float z, float w) {
  const float values[] = {x, y, z, w};
  StoreMotionReading(MotionReading::kAttitude, values);
}
void OrvexDidAccelerate(float x, float y, float z, double timestamp) { AppendAccelerationEvent(x, y, z, timestamp); }
void OrvexSetLastLocation(double timestamp, float latitude, float longitude, float altitude,
                          float horizontalAccuracy, float verticalAccuracy) {
  // Filled by position: the timestamp comes first here but last in the heading below. Most values
  // are floats, so a swapped pair would still compile.
  SetLastLocation({timestamp, latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy});
}
void OrvexSetLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
                         double timestamp) {
  SetLastHeading({magneticHeading, trueHeading, {rawX, rawY, rawZ}, timestamp});
}

void SetPlatformDeviceHooks(const PlatformDeviceHooks& hooks) { s_DeviceHooks = hooks; }
EngineString GetDeviceModel() { return DeviceText(s_DeviceHooks.deviceModel); }
EngineString GetDeviceUniqueIdentifier() { return DeviceText(s_DeviceHooks.uniqueIdentifier); }
EngineString GetDeviceName() { return DeviceText(s_DeviceHooks.deviceName); }
EngineString GetOperatingSystemName() { return DeviceText(s_DeviceHooks.systemName); }
EngineString GetOperatingSystemVersion() { return DeviceText(s_DeviceHooks.systemVersion); }
