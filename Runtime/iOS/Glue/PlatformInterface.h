#pragma once
// The engine's answers to the platform layer about how to draw: which rendering interfaces the build
// wants, in order, the anti-aliasing sample count, the display link's frame rate, the depth/stencil and
// colour-space settings. The platform layer reads them at launch and before each surface check. Beside
// them the thin entries the platform calls into the engine with: pause and focus, the orientation
// answers, key input, screen captures and the console hook.
//
// Main thread only. Each answers something sensible when its manager is absent (tests, early start-up).
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Platform/Kit/Touch.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"


// The renderer numbers the build settings list ("m_GraphicsAPIs": 8 OpenGL ES 2, 11 OpenGL ES 3, 16
// Metal) as the platform's interface values (2, 3, 4): the first min(maxCount, listSize) entries in order,
// unknown numbers skipped. When nothing was written, one entry, OpenGL ES 2. Returns the count.
int OrvexRenderingAPIsFromList(const int32_t* list, size_t listSize, int maxCount, int* apis);
// The same over the loaded build settings (an empty list without them).
int OrvexGetRenderingAPIs(int maxCount, int* apis);

// The current quality level's anti-aliasing when quality settings exist, else defaultCount; clamped to 0..4.
int OrvexGetMSAASampleCount(int defaultCount);
// The engine's target frame rate for the display link: 30 when 0 or negative, at most 60.
int OrvexGetTargetFrameRate();
// Player setting "disableDepthAndStencilBuffers".
bool OrvexIsDepthStencilDisabled();
// The active colour space is linear.
bool OrvexIsLinearColorSpace();

// Pause and resume from the platform. OrvexPause sends "OnApplicationPause" (true when pausing) to the
// active game objects at once, unless OrvexWillPause or OrvexWillResume announced it, in which case the
// next frame's deferred events deliver it; then the player's pause state is set (2 paused, 0 running),
// with the pause listeners told, and the player preferences are written.
void OrvexPause(int pause);
bool OrvexIsPaused();
void OrvexWillPause();
void OrvexWillResume();
// The events platform callbacks only flagged, delivered once per frame by the player loop in their order
// (a display-list change as the managed Display's "FireDisplaysUpdated", the ad events to the managed
// ad classes, then pause, then resume), each flag cleared after it.
void ProcessDeferredIOSEvents();

// The ad wrappers' events (OrvexAdEvent), only flagged here.
void OrvexADBannerActionDidFinish();
void OrvexADBannerDidLoad();
void OrvexADBannerDidFail();
void OrvexADInterstitialDidLoad();
void OrvexADInterstitialWillBegin();

// The platform's available screens, in its order, become the scripts' display list: a managed array of
// the native pointers handed to Display's "RecreateDisplayList" (the first is the main display), and the
// next frame's deferred events tell scripts the list changed. Without scripts only the flag is set.
void OrvexSetDisplayList(void* const* screens, size_t count);

// The platform's console: the hook gets every console line first; one returning 0 consumed it.
using OrvexLogHandler = int (*)(int level, const char* format, va_list args);
void OrvexSetLogHandler(OrvexLogHandler handler);

// Focus from the platform: scripts hear "OnApplicationFocus" with it.
void OrvexSetPlayerFocus(int focus);

// Player settings the platform reads: "useOSAutorotation" (whether rotations animate),
// "accelerometerFrequency" in Hz, "iosAppInBackgroundBehavior" (the platform pauses on resign for 0
// and 1). The settings' defaults (true, 60, 0) when none are loaded.
bool OrvexUseAnimatedAutorotation();
int OrvexAccelerometerFrequency();
int OrvexGetPauseOnResignSetting();

// Only the first display is the primary one.
bool IsPrimaryDisplay(int displayIndex);

// Orientations 1..4 the screen manager allows (false without one or outside 1..4), the orientation
// scripts requested (0 without a screen manager), and whether that request is auto-rotation (5).
bool OrvexIsOrientationEnabled(int orientation);
int OrvexRequestedScreenOrientation();
bool OrvexIsAutorotating();

// A key's state from the platform's keyboard; nothing happens before the input manager exists.
void OrvexSetKeyState(int keyCode, bool pressed);
// A game controller's axis value (joystick row and axis as the input manager numbers them).
void OrvexSetJoystickAxis(int joystick, int axis, float value);
// The key code of a key name ("space", "left shift"), 0 when the name is not a key (or null).
int OrvexStringToKey(const char* name);

// Whether a screen capture is pending, and taking it now from the current render target.
bool OrvexIsScreenshotRequested();
void OrvexCaptureScreenshot();

// The frame-start input step: unless the player is paused, the motion sensors are sampled, the touch
// table publishes the touches delivered since the last frame and the game controllers are polled. While
// paused nothing is published and delivered touches wait in the table.
void OrvexUpdateDeviceInput();
// A keyboard the engine asked for (RequestKeyboardShow of the engine's keyboard) is shown at the next
// repaint, once.
void OrvexShowKeyboardIfRequested();

// What the frame's input step and the keyboard request need of the platform layer: its motion-sensor
// sample, its game controllers' poll and its keyboard's show. The platform layer installs them when it
// starts; null functions do nothing.
struct PlatformInputHooks {
  void (*sampleMotionSensors)() = nullptr;
  void (*keyboardShow)() = nullptr;
  void (*updateJoysticks)() = nullptr;
};
void SetPlatformInputHooks(const PlatformInputHooks& hooks);
// The platform layer's game-controller poll (OrvexUpdateJoysticks), at the end of the touch publication.
void RunPlatformJoystickUpdate();

// The platform's touch events: each hands the changed touches and the event's complete set to the touch
// table; the phase comes from each touch, so the four behave alike.
void OrvexSendTouchesBegin(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches, size_t allCount);
void OrvexSendTouchesEnded(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches, size_t allCount);
void OrvexSendTouchesCancelled(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches,
                               size_t allCount);
void OrvexSendTouchesMoved(const KitTouchRef* touches, size_t count, const KitTouchRef* allTouches, size_t allCount);

// Views overlaying the main view, for the touch input: touches on a view registered with mode 1 are
// reported in the main view's coordinates, with mode 0 ignored; any other mode, like the drop, takes the
// view's registration back. The view is the platform's opaque handle.
void OrvexSetViewTouchProcessing(const void* view, int mode);
void OrvexDropViewTouchProcessing(const void* view);

// The latest motion readings from the platform's sensors, and one accelerometer sample (any thread).
void OrvexSetGyroRotationRate(float x, float y, float z);
void OrvexSetGyroRotationRateUnbiased(float x, float y, float z);
void OrvexSetGravity(float x, float y, float z);
void OrvexSetUserAcceleration(float x, float y, float z);
void OrvexSetAttitude(float x, float y, float z, float w);
void OrvexDidAccelerate(float x, float y, float z, double timestamp);
// The last location and heading of a location service (main thread).
void OrvexSetLastLocation(double timestamp, float latitude, float longitude, float altitude,
                          float horizontalAccuracy, float verticalAccuracy);
void OrvexSetLastHeading(float magneticHeading, float trueHeading, float rawX, float rawY, float rawZ,
                         double timestamp);

// The engine's system-information queries, answered by the platform layer's device functions through
// the hooks below; without them (or when the platform cannot tell) empty texts. (The processor count is
// the foundation's GetProcessorCount, which asks the same system the platform's count does.)
EngineString GetDeviceModel();
EngineString GetDeviceUniqueIdentifier();
EngineString GetDeviceName();
EngineString GetOperatingSystemName();
EngineString GetOperatingSystemVersion();
struct PlatformDeviceHooks {
  const char* (*deviceModel)() = nullptr;
  const char* (*uniqueIdentifier)() = nullptr;
  const char* (*deviceName)() = nullptr;
  const char* (*systemName)() = nullptr;
  const char* (*systemVersion)() = nullptr;
};
void SetPlatformDeviceHooks(const PlatformDeviceHooks& hooks);
