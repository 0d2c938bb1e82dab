#pragma once
// The application controller's life-cycle state that the frame loop reads: the inactive flag (no frames
// are rendered or presented while set) and the quit handler that runs when scripts asked to quit.
//
// Main thread only.

// Set when the application resigns and when it quits; cleared when it becomes active again.
bool IsApplicationInactive();
void SetApplicationInactive(bool inactive);

// What the application does once the engine cleaned up after a script's quit request; without one the
// process exits with status 0.
using QuitHandler = void (*)();
void SetQuitHandler(QuitHandler handler);

// After the engine's clean-up: no more frames, then the quit handler (or the exit).
void OrvexRunQuitHandler();

// The platform layer's functions the engine reaches through the platform interface: the quit handler
// above, the motion updates' start and the motion-sensor sample, the device's facts and, when the
// session draws (rendering), the rendering controller's graphics-ready callback. Installed before the
// graphics phase; removed at shut-down.
void InstallPlatformLayerHooks(bool rendering);
void RemovePlatformLayerHooks();

// The application delegate: the kit makes it by the class name "OrvexAppController" and hands it the
// application's events. Launch runs the engine's first phase; the first activation schedules the second
// on the main loop, once; resigning pauses the player after one more frame unless the player settings'
// background behaviour keeps it running; the notifications go out through the kit's default center with
// the delegate as their object. Each event writes its "-> ..." line to standard output.
//
// After the first phase the delegate makes the window and the engine view from the main screen and the
// user interface (root controller, splash, loading indicator); after the second and the first scene it
// shows the game's interface (two frames, the first not shown) and starts the display link.
//
// What the delegate needs of the process it runs in: the platform's parts of the two phases, the main
// screen and the frames. The player installs them before the launch.
struct SplashScreenDevice;
struct AppControllerSteps {
  // The first phase with the platform's screen after it; false when it failed (it printed its line).
  bool (*launch)() = nullptr;
  // The main screen once the first phase opened it: the device's idiom, its size in points, its scale.
  void (*mainScreen)(SplashScreenDevice* screen) = nullptr;
  // The second phase, the display list handed to scripts and the first scene; false when it failed.
  bool (*start)() = nullptr;
  // One frame at once without the repaint's checks (the game's first, not shown).
  void (*drawFrame)() = nullptr;
  // One repaint at once (the game's second frame, and the last before a pause).
  void (*repaint)() = nullptr;
  // From now on frames come at the engine's target frame rate.
  void (*createDisplayLink)() = nullptr;
};
void SetAppControllerSteps(const AppControllerSteps& steps);
// The application's Info.plist and bundle folder (copies): the splash, the loading indicator's style and
// the controllers' status bar are read from them.
class PlistValue;
void SetAppControllerBundle(const PlistValue& info, const char* bundlePath);
// Registers the delegate's class with the kit (idempotent).
void RegisterOrvexAppController();
// True once a phase the delegate ran failed: the process ends with status 1.
bool AppControllerStartFailed();
// Forgets the flags of a previous launch (tests run several lives in one process).
void ResetAppControllerState();

// The render plug-in the delegate tells about the main display (not owned; null for none): once when the
// graphics device is up, around every rebuild of the main display's surface and after each frame is
// resolved. A player embedding plug-ins sets it before the graphics phase.
class RenderPluginDelegate;
void SetRenderDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* GetRenderDelegate();
