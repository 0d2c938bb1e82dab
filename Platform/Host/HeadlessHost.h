#pragma once
// The headless platform host: what the platform's application and run-loop kit gives the player on a
// device (a frame clock, a display link that paces frames, a screen of some size, and the application's
// activate / resign / quit events), here without any window or display, for servers, tests and CI.
// It also fills the file system's platform-path table with the folders of this process.
//
// Main thread only. It knows nothing of the engine above the foundation.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"

enum class HostClockMode : uint8_t {
  kReal,     // the monotonic clock of the machine
  kVirtual,  // starts at 0 and moves only when the pacer ends a frame, by one frame interval
};

enum class HostPacing : uint8_t {
  kPaced,    // each frame waits for its display-link tick
  kUnpaced,  // frames follow each other at once (tests, benchmarks)
};

// Key and touch events are test input: the player hands them to the engine's input before the frame.
// The application's other events go to its delegate as the system would send them: moving to the
// background and back, a memory warning, a local or remote notification, an address opened with the
// application.
enum class HostEvent : uint8_t {
  kActivate,
  kResign,
  kQuit,
  kKeyDown,
  kKeyUp,
  kTouch,
  kEnterBackground,
  kEnterForeground,
  kMemoryWarning,
  kLocalNotification,
  kRemoteNotification,
  kOpenURL,
  // One finger of the host's screen, by its number: goes down, moves, lifts, or is taken away by the
  // system.
  kTouchBegan,
  kTouchMoved,
  kTouchEnded,
  kTouchCancelled,
  // A virtual game pad of the windowing library plugged in (the next pad number, from 0), and a button
  // of one pressed or released (the library's game-pad button numbers); the window's controllers read
  // them as a real pad's.
  kPadAttach,
  kPadButtonDown,
  kPadButtonUp,
};

struct HostScriptedEvent {
  int64_t frame;  // delivered before that frame runs (frames count from 0)
  HostEvent event;
  int32_t key = 0;  // key events: the key code, 1..569
  // Touches: the position in points of the screen from its top-left (a tap, kTouch, goes down and lifts
  // there within the frame), and the finger's number (0..1023) for the four finger events.
  int32_t x = 0;
  int32_t y = 0;
  int32_t finger = 0;
  // Pad buttons: the pad's number in the order they were attached, and the button.
  int32_t pad = 0;
  int32_t button = 0;
  EngineString url{};  // opened addresses: the address, never empty
};

struct HostConfig {
  HostClockMode clock = HostClockMode::kReal;
  HostPacing pacing = HostPacing::kPaced;
  int32_t screenWidth = 1136;
  int32_t screenHeight = 640;
  float screenDPI = 326.0f;
  // The folder of the application bundle; empty keeps the platform-path table's default.
  EngineString bundlePath;
  std::vector<HostScriptedEvent> events;
  // The GL context kit makes a desktop core context instead of an OpenGL ES one ("-gl-core").
  bool glDesktopCore = false;
};

class HeadlessHost {
 public:
  explicit HeadlessHost(const HostConfig& config);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Seconds on the host's clock.
  double Now() const;
  // A plain function over the current host's clock, for readers that take a function pointer.
  static double CurrentHostTime();

  // The display link follows the scripts' target frame rate: 30 when it is 0 or less, at most 60.
  void SetTargetFrameRate(int32_t rate);
  double GetFrameInterval() const { return m_FrameInterval; }
  // Ends the current frame: waits for the next display-link tick when paced, and moves the virtual clock
  // by one interval.
  void EndFrame();
  int64_t GetFrameIndex() const { return m_Frame; }

  // The events scripted for the current frame, one per call, in the order given; false when none is left.
  bool PollEvent(HostEvent& event);
  // The same with the event's key code or touch position.
  bool PollEvent(HostScriptedEvent& event);
  bool IsActive() const { return m_Active; }
  bool QuitRequested() const { return m_QuitRequested; }
  void RequestQuit() { m_QuitRequested = true; }

  int32_t GetScreenWidth() const { return m_Config.screenWidth; }
  int32_t GetScreenHeight() const { return m_Config.screenHeight; }
  float GetScreenDPI() const { return m_Config.screenDPI; }
  void SetScreenSize(int32_t width, int32_t height);

 private:
  HostConfig m_Config;
  double m_VirtualTime = 0.0;
  double m_NextTick = 0.0;
  double m_FrameInterval = 1.0 / 30.0;
  int64_t m_Frame = 0;
  size_t m_NextEvent = 0;
  bool m_Active = true;
  bool m_QuitRequested = false;
};

// The host of this process, null when none exists.
HeadlessHost* GetHeadlessHost();

// Where the host keeps an application's player preferences, as the device keeps its user defaults: the
// file "<identifier>.prefs" in the user's configuration folder (created when missing); empty without a
// home folder, or for an identifier that is empty or holds a path separator.
EngineString HostPreferencesFile(const char* applicationIdentifier);

// The application's documents folder, as the device gives each application one of its own: the folder
// "<identifier>/Documents" in the user's data folder (GetHostLibraryPath); empty without one, or for an
// identifier that is empty, "." or "..", or holds a path separator. The folder is not created: the
// persistent data folder's query creates it when it is first asked for.
EngineString HostDocumentsFolder(const char* applicationIdentifier);

// What the player's command line asks of the host.
struct HostArguments {
  HostConfig config;
  EngineString dataFolder;  // empty: the bundle's "Data" folder
  int64_t frames = -1;      // -1: until a quit event
  EngineString screenshotPath;  // empty: none; else the last frame is written there as PNG
  EngineString audioCapturePath;  // empty: the audio kit's own output; else its capture into this WAV file
  bool help = false;        // "-help" or "--help": print HostUsageText and run nothing
  bool window = false;      // "-window": draw into a window (fails without a display)
  bool headless = false;    // "-headless": the headless screen even when a display is present
  int32_t renderWidth = -1;   // "-render <w>x<h>": the rendering resolution asked for (-1: the screen's)
  int32_t renderHeight = -1;
  int32_t msaa = -1;        // "-msaa <n>": the anti-aliasing sample count (-1: the quality level's)
  EngineString error;       // set, and the rest unspecified, when one of the host's options is malformed
  // The program path, then every argument that is not one of the host's options or their values, in
  // order (pointers into the parsed argument list): the command line the engine is set up with.
  std::vector<const char*> engineArguments;
};

// The host's options: "-data <folder>", "-frames <n>", "-screen <w>x<h>", "-screenshot <path>", "-audio-capture <path>", "-unpaced", "-virtual-clock", "-gl-core",
// "-window", "-headless", "-render <w>x<h>", "-msaa <n>" and "-event <frame>:<activate|resign|quit|background|foreground|memory-warning|local-notification|remote-notification|open-url:<address>|key-down:<code>|key-up:<code>|touch:<x>,<y>|touch-began:<finger>,<x>,<y>|touch-moved:<finger>,<x>,<y>|touch-ended:<finger>,<x>,<y>|touch-cancelled:<finger>,<x>,<y>>", and "-help". Every other argument belongs to the engine
// (SetupCommandLine, HasCommandLineArgument): the one pass over the command line hands it on, so each
// argument has one reader and a host option's value is never taken for an engine flag.
HostArguments ParseHostArguments(int argc, const char* const* argv);
// The host's options and the engine's flags, one line each.
EngineString HostUsageText();
