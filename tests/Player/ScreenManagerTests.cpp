// The screen manager's base behaviour over a recording stand-in for the platform's screen, and the
// headless host's screen, clock, pacing and scripted events.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Platform/Host/HeadlessHost.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Runtime/Settings/ScreenManager.h"

namespace {

// Lives at file scope because the rotation hook is a plain function pointer and can carry no state
// of its own. A test that reads it must set it to zero first.
int gRotationRequests = 0;
void CountRotation() { ++gRotationRequests; }

// Reports a fixed screen and stores what the base class asks of it, so a test can see the
// decisions that ScreenManager makes before they reach a platform.
class RecordingScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 1136; }
  int32_t GetHeight() const override { return 640; }
  Resolution GetCurrentResolution() const override { return {1136, 640, 60}; }
  // Receives the values after the base class has filled the gaps. The reported size stays 1136x640
  // whatever is applied here, so gaps are filled from the same numbers each time.
  bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override {
    applied.emplace_back(width, height, fullScreen, refreshRate);
    return true;
  }
  // Reads back what SetCursorLockMode stored, so the base class sees its own changes to the lock.
  int32_t GetCursorLockMode() const override { return lockMode; }
  void SetCursorLockMode(int32_t mode) override { lockMode = mode; }
  void SetShowCursor(bool show) override { shown.push_back(show); }

  // One entry per call, as width, height, full screen and refresh rate; its size therefore tells
  // how often a resolution was applied.
  std::vector<std::tuple<int32_t, int32_t, bool, int32_t>> applied;
  // Keeps the calls in order, not just the last state, so a superfluous show or hide is noticed
  // too.
  std::vector<bool> shown;
  // Starts at 1 and not 0, so that a lock left alone can be told from one that was released to 0.
  int32_t lockMode = 1;
};

TEST(ScreenManager, NothingRequestedAppliesNothing) {
  RecordingScreen screen;
  // With nothing pending the call returns false and must not reach SetResolutionImmediate at all.
  EXPECT_FALSE(screen.ApplyPendingResolution());
  EXPECT_TRUE(screen.applied.empty());
}

TEST(ScreenManager, PendingRequestsFillTheirGapsFromTheCurrentScreenAndApplyOnce) {
  struct Case {
    int32_t width, height, fullScreen, refreshRate;
    std::tuple<int32_t, int32_t, bool, int32_t> applied;
  };
  // A -1 marks a value as not given. In the second row 800 is kept, while the height and rate come
  // from the current screen as 640 and 60. Full screen is not filled that way: a -1 there ends as
  // false, as the last row shows.
  const Case cases[] = {
      {-1, -1, 1, -1, {1136, 640, true, 60}},
      {800, -1, 0, -1, {800, 640, false, 60}},
      {-1, 320, 2, 30, {1136, 320, false, 30}},  // any value but 1 is windowed
      {-1, -1, -1, 50, {1136, 640, false, 50}},
  };
  for (const Case& c : cases) {
    // A new screen for each row keeps the earlier requests out of the size check below.
    RecordingScreen screen;
    screen.RequestResolution(c.width, c.height, c.fullScreen, c.refreshRate);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    // The first call uses up the request, so a second one finds nothing pending. The size of 1
    // below confirms that it did not reach the platform again.
    EXPECT_FALSE(screen.ApplyPendingResolution());
    // Stops the test here if nothing was recorded, since the next line reads element 0.
    ASSERT_EQ(screen.applied.size(), 1u);
    EXPECT_EQ(screen.applied[0], c.applied) << c.width << " " << c.height << " " << c.fullScreen;
  }
}

TEST(ScreenManager, RequestingTheCurrentResolutionKeepsItPendingUntilApplied) {
  RecordingScreen screen;
  // The requested values equal the current ones, yet the request still counts as pending and is
  // applied; it is not dropped as a change of nothing.
  screen.RequestCurrentResolution();
  EXPECT_TRUE(screen.ApplyPendingResolution());
  ASSERT_EQ(screen.applied.size(), 1u);
  EXPECT_EQ(screen.applied[0], std::make_tuple(1136, 640, false, 60));
}

TEST(ScreenManager, OrientationMaskAndDefaultOrientations) {
  // The hook is static and so shared by every screen manager in the process. It is cleared again
  // below, and the checks in between are all EXPECTs, which do not leave the test early.
  ScreenManager::SetRotationHook(&CountRotation);
  gRotationRequests = 0;
  RecordingScreen screen;
  // The 4 selects the orientation that the query below calls kLandscapeLeft. The default
  // orientations further down use a different numbering, in which index 3 leads to kLandscapeLeft.
  screen.SetIsOrientationEnabled(4, true);
  EXPECT_TRUE(screen.IsOrientationEnabled(kLandscapeLeft));
  screen.SetIsOrientationEnabled(4, false);
  EXPECT_EQ(screen.GetEnabledOrientations(), 0u);
  // Enabling and disabling each asked for a rotation once, which makes two.
  EXPECT_EQ(gRotationRequests, 2);
  ScreenManager::SetRotationHook(nullptr);

  // Indices 0 to 3 each choose an orientation, with 2 giving the right landscape and 3 the left.
  // An index outside that range, such as 7 or -1, requests 0.
  const std::pair<int32_t, int32_t> defaults[] = {{0, kPortrait}, {1, kPortraitUpsideDown}, {2, kLandscapeRight},
                                                  {3, kLandscapeLeft}, {7, 0}, {-1, 0}};
  for (const auto& [index, orientation] : defaults) {
    // A fresh screen per index, so that the 0 expected for 7 and -1 cannot be confused with a
    // value left by the row before.
    RecordingScreen fresh;
    fresh.ApplyDefaultOrientation(index);
    EXPECT_EQ(fresh.GetRequestedOrientation(), orientation) << index;
  }
}

TEST(ScreenManager, CursorLockAndVisibility) {
  RecordingScreen screen;
  screen.SetAllowCursorLock(true);
  EXPECT_EQ(screen.lockMode, 1);  // allowing leaves the lock as it is
  // A locked cursor is hidden even inside the window.
  screen.SetCursorInsideWindow(true);
  EXPECT_TRUE(screen.GetCursorInsideWindow());
  // Withdrawing the permission also releases a lock already held: the mode goes from 1 to 0.
  screen.SetAllowCursorLock(false);
  EXPECT_EQ(screen.lockMode, 0);
  screen.SetCursorInsideWindow(false);
  // The whole test may produce just two calls, a hide while the cursor is locked and then a show
  // once it is not. Any additional call would make the lists differ.
  EXPECT_EQ(screen.shown, (std::vector<bool>{false, true}));
}

TEST(HeadlessHost, TheScreenIsConfigurableAndResizedByAppliedResolutions) {
  HostConfig config;
  EXPECT_EQ(config.screenWidth, 1136);
  EXPECT_EQ(config.screenHeight, 640);
  // The size has to be set before the host is built, because the host gets its configuration
  // through the constructor.
  config.screenWidth = 640;
  config.screenHeight = 480;
  HeadlessHost host(config);
  HeadlessScreenManager screen(host);
  EXPECT_EQ(screen.GetWidth(), 640);
  // Here 1 asks for full screen and -1 leaves the refresh rate open. Unlike the recording screen
  // above, this one reports the applied size afterwards.
  screen.RequestResolution(1024, 768, 1, -1);
  EXPECT_TRUE(screen.ApplyPendingResolution());
  EXPECT_EQ(screen.GetWidth(), 1024);
  EXPECT_EQ(screen.GetHeight(), 768);
  EXPECT_TRUE(screen.IsFullScreen());
}

TEST(HeadlessHost, TheVirtualClockMovesOneIntervalPerFrameAtTheClampedRate) {
  HostConfig config;
  // The virtual clock advances with EndFrame and not with real time, so the interval can be
  // compared as an exact value.
  config.clock = HostClockMode::kVirtual;
  HeadlessHost host(config);
  // Rates of 0 and below fall back to 30 frames a second, 45 is used as given, and 120 is limited
  // to 60, which gives an interval of 1/60 second.
  const std::pair<int32_t, double> rates[] = {{-1, 1.0 / 30}, {0, 1.0 / 30}, {45, 1.0 / 45}, {120, 1.0 / 60}};
  for (const auto& [rate, interval] : rates) {
    host.SetTargetFrameRate(rate);
    // The clock runs on from one rate to the next, so each step is measured as a difference and
    // not as an absolute time.
    const double before = host.Now();
    host.EndFrame();
    EXPECT_DOUBLE_EQ(host.Now() - before, interval) << rate;
    // The static time must follow the same clock as the host instance.
    EXPECT_DOUBLE_EQ(HeadlessHost::CurrentHostTime(), host.Now());
  }
}

TEST(HeadlessHost, ThePacedRealClockWaitsForTheDisplayLink) {
  HostConfig config;  // real clock, paced
  HeadlessHost host(config);
  host.SetTargetFrameRate(60);
  // Read after the host was built, so part of the first interval may already have passed. Three
  // frames therefore guarantee only two full intervals, and a slow machine can only make the wait
  // longer.
  const double start = host.Now();
  for (int i = 0; i < 3; ++i) host.EndFrame();
  // The first tick was due one interval after the host started; the later ones follow at the interval.
  EXPECT_GE(host.Now() - start, 2.0 / 60.0);
}

TEST(HeadlessHost, ScriptedEventsArriveAtTheirFramesInOrder) {
  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  // Listed out of frame order on purpose. The host must deliver by frame, yet keep the listed
  // order within one: on frame 1 the resign comes before the activate.
  config.events = {{2, HostEvent::kQuit}, {1, HostEvent::kResign}, {1, HostEvent::kActivate}, {0, HostEvent::kResign}};
  HeadlessHost host(config);
  std::vector<std::pair<int64_t, HostEvent>> seen;
  // Only the scripted quit ends this loop, so the event list must contain one.
  while (!host.QuitRequested()) {
    HostEvent event;
    while (host.PollEvent(event)) seen.emplace_back(host.GetFrameIndex(), event);
    // Frame 0 holds just a resign, which leaves the host inactive. Frame 1 resigns and then
    // activates, so the host is active at the end; the reverse order would leave it inactive.
    if (host.GetFrameIndex() == 0) {
      EXPECT_FALSE(host.IsActive());
    }
    host.EndFrame();
  }
  const std::vector<std::pair<int64_t, HostEvent>> expected = {
      {0, HostEvent::kResign}, {1, HostEvent::kResign}, {1, HostEvent::kActivate}, {2, HostEvent::kQuit}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(host.IsActive());
}

TEST(HeadlessHost, CommandLines) {
  const char* good[] = {"orvex-player", "-data", "/d", "-frames", "12", "-screen", "320x200", "-unpaced",
                        "-virtual-clock", "-event", "5:quit", "-screenshot", "out/frame.png", "-audio-capture",
                        "out/run.wav"};
  // The count must match the array, which holds 15 entries with the program path.
  const HostArguments parsed = ParseHostArguments(15, good);
  EXPECT_EQ(parsed.screenshotPath, "out/frame.png");
  EXPECT_EQ(parsed.audioCapturePath, "out/run.wav");
  // Only the program path remains, as the host took every other argument.
  EXPECT_EQ(parsed.engineArguments.size(), 1u);
  EXPECT_TRUE(parsed.error.empty()) << parsed.error.c_str();
  EXPECT_EQ(parsed.dataFolder, "/d");
  EXPECT_EQ(parsed.frames, 12);
  EXPECT_EQ(parsed.config.screenWidth, 320);
  EXPECT_EQ(parsed.config.screenHeight, 200);
  EXPECT_EQ(parsed.config.pacing, HostPacing::kUnpaced);
  EXPECT_EQ(parsed.config.clock, HostClockMode::kVirtual);
  ASSERT_EQ(parsed.config.events.size(), 1u);
  EXPECT_EQ(parsed.config.events[0].frame, 5);
  EXPECT_FALSE(parsed.config.glDesktopCore);
  // The first option belongs to the host and -batchmode does not, so the engine receives the path
  // and -batchmode.
  const char* core[] = {"orvex-player", "-gl-core", "-batchmode"};
  const HostArguments desktop = ParseHostArguments(3, core);
  EXPECT_TRUE(desktop.config.glDesktopCore);
  EXPECT_EQ(desktop.engineArguments.size(), 2u) << "the option is the host's, not the engine's";

  const char* window[] = {"p", "-window", "-render", "128x96", "-msaa", "4"};
  const HostArguments windowed = ParseHostArguments(6, window);
  EXPECT_TRUE(windowed.error.empty()) << windowed.error.c_str();
  EXPECT_TRUE(windowed.window);
  EXPECT_FALSE(windowed.headless);
  EXPECT_EQ(windowed.renderWidth, 128);
  EXPECT_EQ(windowed.renderHeight, 96);
  EXPECT_EQ(windowed.msaa, 4);
  const char* headless[] = {"p", "-headless"};
  EXPECT_TRUE(ParseHostArguments(2, headless).headless);
  EXPECT_EQ(ParseHostArguments(2, headless).msaa, -1) << "the quality level's count unless asked";

  // Each row breaks one rule: options that exclude each other, a zero or missing dimension, a
  // number out of range or not a number, an empty path, or an event without a name. Rows that end
  // with the option itself check that a missing value is reported and not read from beyond the
  // array.
  const std::vector<std::vector<const char*>> bad = {
      {"p", "-window", "-headless"}, {"p", "-render", "0x10"}, {"p", "-render"}, {"p", "-msaa", "17"}, {"p", "-msaa", "x"},
      {"p", "-frames", "99999999999"}, {"p", "-screen", "20000x10"}, {"p", "-screen", "x10"}, {"p", "-data", ""},
      {"p", "-event", "1:"}, {"p", "-data"}, {"p", "-screenshot", ""}, {"p", "-screenshot"}, {"p", "-audio-capture", ""},
      {"p", "-audio-capture"}};
  for (const auto& line : bad) {
    const HostArguments refused = ParseHostArguments(static_cast<int>(line.size()), line.data());
    // Every row has at least two entries, but a third must be checked for before it is printed.
    EXPECT_FALSE(refused.error.empty()) << line[1] << " " << (line.size() > 2 ? line[2] : "");
  }
}

// The application's other events, with the address an opened one carries whole (colons and all).
TEST(HeadlessHost, ApplicationEvents) {
  struct Case {
    const char* text;
    bool ok;
    HostEvent event = HostEvent::kActivate;
    const char* url = "";
  };
  const Case cases[] = {
      {"0:background", true, HostEvent::kEnterBackground},
      {"1:foreground", true, HostEvent::kEnterForeground},
      {"1:memory-warning", true, HostEvent::kMemoryWarning},
      {"2:local-notification", true, HostEvent::kLocalNotification},
      {"2:remote-notification", true, HostEvent::kRemoteNotification},
      {"3:open-url:orvex://level:2?a=1", true, HostEvent::kOpenURL, "orvex://level:2?a=1"},
      {"3:open-url:", false},
      {"3:open-url", false},
      {"3:backgroundx", false},
      {"-1:background", false},
  };
  for (const Case& c : cases) {
    const char* line[] = {"p", "-event", c.text};
    const HostArguments parsed = ParseHostArguments(3, line);
    EXPECT_EQ(c.ok, parsed.error.empty()) << c.text;
    // A refused row has no event to compare, so its default event and address are never looked at.
    if (!c.ok) continue;
    ASSERT_EQ(1u, parsed.config.events.size()) << c.text;
    EXPECT_EQ(c.event, parsed.config.events[0].event) << c.text;
    EXPECT_STREQ(c.url, parsed.config.events[0].url.c_str()) << c.text;
  }
}

// Key, touch and pad test events: codes of 1..569, positions inside the largest screen, finger numbers
// of 0..1023, pads of 0..7 and their buttons of 0..20, polled whole on their frame.
TEST(HeadlessHost, InputTestEvents) {
  struct Case {
    const char* text;
    bool ok;
    HostEvent event = HostEvent::kKeyDown;
    // Fields that an event does not use stay 0 and are compared as well, which exposes a number
    // stored in the wrong field.
    int32_t key = 0, x = 0, y = 0, finger = 0, pad = 0, button = 0;
  };
  // Limits are tried from both sides, such as key 569 against 570. The touch phases put the finger
  // first in the text but last in the row: "4:touch-moved:7,16384,0" is finger 7 at x 16384, y 0.
  // Too few or too many numbers refuse the event.
  const Case cases[] = {
      {"2:key-down:97", true, HostEvent::kKeyDown, 97, 0, 0},
      {"2:key-up:569", true, HostEvent::kKeyUp, 569, 0, 0},
      {"3:touch:100,200", true, HostEvent::kTouch, 0, 100, 200},
      {"3:touch:0,16384", true, HostEvent::kTouch, 0, 0, 16384},
      {"2:key-down:0", false},
      {"2:key-down:570", false},
      {"2:key-down:-1", false},
      {"2:key-down:", false},
      {"2:key-sideways:5", false},
      {"3:touch:100", false},
      {"3:touch:16385,1", false},
      {"3:touch:-1,1", false},
      {"4:touch-began:0,10,20", true, HostEvent::kTouchBegan, 0, 10, 20, 0},
      {"4:touch-moved:7,16384,0", true, HostEvent::kTouchMoved, 0, 16384, 0, 7},
      {"4:touch-ended:1023,1,2", true, HostEvent::kTouchEnded, 0, 1, 2, 1023},
      {"4:touch-cancelled:5,3,4", true, HostEvent::kTouchCancelled, 0, 3, 4, 5},
      {"4:touch-began:1024,1,1", false},
      {"4:touch-began:1,1", false},
      {"4:touch-began:1,1,2,3", false},
      {"4:touch-began:,1,2", false},
      {"4:touch-lifted:1,1,2", false},
      {"5:pad-attach", true, HostEvent::kPadAttach},
      {"5:pad-down:1,0", true, HostEvent::kPadButtonDown, 0, 0, 0, 0, 1, 0},
      {"5:pad-up:7,20", true, HostEvent::kPadButtonUp, 0, 0, 0, 0, 7, 20},
      {"5:pad-down:8,0", false},
      {"5:pad-down:0,21", false},
      {"5:pad-down:0", false},
      {"5:pad-up:0,1,2", false},
      {"5:pad-attach:1", false},
  };
  for (const Case& c : cases) {
    const char* line[] = {"p", "-event", c.text};
    const HostArguments parsed = ParseHostArguments(3, line);
    EXPECT_EQ(c.ok, parsed.error.empty()) << c.text;
    if (!c.ok) continue;
    ASSERT_EQ(1u, parsed.config.events.size()) << c.text;
    const HostScriptedEvent& event = parsed.config.events[0];
    EXPECT_EQ(c.event, event.event) << c.text;
    EXPECT_EQ(c.key, event.key) << c.text;
    EXPECT_EQ(c.x, event.x) << c.text;
    EXPECT_EQ(c.y, event.y) << c.text;
    EXPECT_EQ(c.finger, event.finger) << c.text;
    EXPECT_EQ(c.pad, event.pad) << c.text;
    EXPECT_EQ(c.button, event.button) << c.text;
  }
  HostConfig config;
  config.clock = HostClockMode::kVirtual;
  config.pacing = HostPacing::kUnpaced;
  HostScriptedEvent touch{1, HostEvent::kTouch};
  touch.x = 5;
  touch.y = 6;
  // The touch of frame 1 stands before the key of frame 0, so the polling below shows that the
  // frame decides the order.
  config.events = {touch, {0, HostEvent::kKeyDown, 97}};
  HeadlessHost host(config);
  // Polling into the whole record also yields the key and position, which the overload taking a
  // plain HostEvent cannot return.
  HostScriptedEvent polled{};
  ASSERT_TRUE(host.PollEvent(polled));
  EXPECT_EQ(HostEvent::kKeyDown, polled.event);
  EXPECT_EQ(97, polled.key);
  // The touch is held back until EndFrame moves the host on to frame 1.
  EXPECT_FALSE(host.PollEvent(polled));
  host.EndFrame();
  ASSERT_TRUE(host.PollEvent(polled));
  EXPECT_EQ(HostEvent::kTouch, polled.event);
  EXPECT_EQ(6, polled.y);
  // Input events leave the active state as it was.
  EXPECT_TRUE(host.IsActive());
}

TEST(HeadlessHost, ArgumentsThatAreNotTheHostsAreLeftToTheEngine) {
  // The engine's flags in any letter case, their values, and flags other parts of the engine ask for.
  // The engine is handed the program path and what is not the host's, in order; a host option's value
  // that looks like a flag stays the host's.
  struct Case {
    std::vector<const char*> line;
    // A value of -1 means that no frame count was given.
    int64_t frames;
    std::vector<std::string> engine;
  };
  // Flags reach the engine in their original spelling, and even the bare word "stray" is passed
  // on. In the last row -data takes "-batchmode" as its value, so the engine gets only the path
  // and "-automated".
  const Case cases[] = {
      {{"p", "-batchmode"}, -1, {"p", "-batchmode"}},
      {{"p", "-BatchMode", "-frames", "3"}, 3, {"p", "-BatchMode"}},
      {{"p", "-stackTraceLogType", "Full", "-automated", "-runNativeTests"},
       -1,
       {"p", "-stackTraceLogType", "Full", "-automated", "-runNativeTests"}},
      {{"p", "-frames", "4", "-no-extensions", "stray", "-force-clamped"},
       4,
       {"p", "-no-extensions", "stray", "-force-clamped"}},
      {{"p", "-data", "-batchmode", "-unpaced", "-automated"}, -1, {"p", "-automated"}},
  };
  for (const Case& c : cases) {
    const HostArguments parsed = ParseHostArguments(static_cast<int>(c.line.size()), c.line.data());
    EXPECT_TRUE(parsed.error.empty()) << c.line[1] << ": " << parsed.error.c_str();
    EXPECT_FALSE(parsed.help) << c.line[1];
    EXPECT_EQ(parsed.frames, c.frames) << c.line[1];
    EXPECT_EQ(std::vector<std::string>(parsed.engineArguments.begin(), parsed.engineArguments.end()), c.engine)
        << c.line[1];
  }
  const char* both[] = {"p", "-batchmode", "-frames", "7", "-unpaced"};
  const HostArguments parsed = ParseHostArguments(5, both);
  EXPECT_EQ(parsed.frames, 7);
  EXPECT_EQ(parsed.config.pacing, HostPacing::kUnpaced);
  // The host's own options keep their checks among the engine's flags.
  const char* malformed[] = {"p", "-batchmode", "-frames", "abc"};
  // The message names the option but not the value that was refused.
  EXPECT_EQ(std::string(ParseHostArguments(4, malformed).error.c_str()), "bad value for -frames");
}

TEST(HeadlessHost, HelpAsksForTheUsageText) {
  for (const char* flag : {"-help", "--help"}) {
    // The "-frames abc" would be an error by itself, but asking for help takes precedence, so no
    // error is reported.
    const char* line[] = {"p", "-batchmode", flag, "-frames", "abc"};
    const HostArguments parsed = ParseHostArguments(5, line);
    EXPECT_TRUE(parsed.help) << flag;
    EXPECT_TRUE(parsed.error.empty()) << flag;
  }
  const std::string usage = HostUsageText().c_str();
  // Searching for a line break, two spaces and the option requires each one to start its own line
  // in the usage text; a mention inside a sentence does not count.
  for (const char* option : {"-data", "-frames", "-screen", "-screenshot", "-audio-capture", "-unpaced", "-virtual-clock", "-event", "-help",
                             "-window", "-headless", "-render", "-msaa",
                             "-batchmode", "-automated", "-runNativeTests", "-stackTraceLogType"})
    EXPECT_NE(usage.find(std::string("\n  ") + option), std::string::npos) << option;
}

}  // namespace

// Each application's documents folder is its own in the user's data folder; an identifier that would
// reach out of it (or name the data folder itself) gets none.
TEST(HeadlessHost, TheDocumentsFolderIsTheApplicationsOwnInTheUsersDataFolder) {
  // The result is this path, the identifier and "Documents" joined by slashes. Dots inside an
  // identifier are fine, but one that is "." or "..", or that contains a slash, gives an empty
  // result, as does a null or empty one.
  SetHostLibraryPath("/data/of/user");
  for (const auto& [identifier, expected] : std::vector<std::pair<const char*, std::string>>{
           {"com.example.game", "/data/of/user/com.example.game/Documents"},
           {"", ""},
           {nullptr, ""},
           {".", ""},
           {"..", ""},
           {"../elsewhere", ""},
           {"com/example", ""}})
    EXPECT_EQ(std::string(HostDocumentsFolder(identifier).c_str()), expected) << (identifier != nullptr ? identifier : "(none)");
  // The path is held outside the test, so it is emptied again to keep it from reaching tests that
  // run later in the same process.
  SetHostLibraryPath("");
}
