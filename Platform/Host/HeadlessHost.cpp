/*
 * Supplies a run with its frame clock, its scripted events and its command line settings.
 * ParseHostArguments turns the arguments into a configuration, including a list of events read
 * from text. The host sorts that list once and hands the events out through PollEvent as EndFrame
 * brings the frame count up to their frames. Time is either the machine's monotonic clock or a
 * virtual one that moves only in EndFrame. The live host registers itself in a file-level pointer,
 * through which code without a host at hand can ask for the time. The last two functions build
 * per-application paths.
 */
#include "Platform/Host/HeadlessHost.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {
// The one live host, not owned through this pointer: the constructor sets it and the destructor
// clears it. Building a second host while one lives breaks the constructor's assertion.
HeadlessHost* gHost = nullptr;
}  // namespace

HeadlessHost::HeadlessHost(const HostConfig& config) : m_Config(config) {
  assert(gHost == nullptr);
  gHost = this;
  // Events are taken in frame order; equal frames keep the order they were given in.
  std::stable_sort(m_Config.events.begin(), m_Config.events.end(),
                   [](const HostScriptedEvent& a, const HostScriptedEvent& b) { return a.frame < b.frame; });
  if (!m_Config.bundlePath.empty()) SetHostBundlePath(m_Config.bundlePath.c_str());
  // The first tick lies one interval ahead, so the first frame is paced like the later ones.
  m_NextTick = Now() + m_FrameInterval;
}

HeadlessHost::~HeadlessHost() {
  if (!m_Config.bundlePath.empty()) SetHostBundlePath("");
  gHost = nullptr;
}

// Under the virtual clock, calls made between two EndFrame calls all give the same time, however
// long the frame really takes.
double HeadlessHost::Now() const {
  return m_Config.clock == HostClockMode::kVirtual ? m_VirtualTime : GetMonotonicTimeSeconds();
}

// Without a host this falls back to the monotonic clock, so it can be asked before a host is built
// and after it is gone.
double HeadlessHost::CurrentHostTime() { return gHost != nullptr ? gHost->Now() : GetMonotonicTimeSeconds(); }

// A rate of 0 or less gives 30 frames a second, 120 is cut to 60, and 45 gives an interval of 1/45
// second. A real-time tick that is already planned stays where it is; the new interval is first
// added in the next EndFrame.
void HeadlessHost::SetTargetFrameRate(int32_t rate) {
  const int32_t fps = rate <= 0 ? 30 : std::min(rate, 60);
  m_FrameInterval = 1.0 / fps;
}

// The frame count goes up before any return, so scripted events come due at the same frame
// whatever the clock and pacing.
void HeadlessHost::EndFrame() {
  ++m_Frame;
  // The virtual clock returns before the pacing test, so it never sleeps, whatever pacing is set.
  if (m_Config.clock == HostClockMode::kVirtual) {
    m_VirtualTime += m_FrameInterval;
    return;
  }
  if (m_Config.pacing == HostPacing::kUnpaced) return;
  const double now = Now();
  // With the tick at 10.00 and an interval of 0.02, a frame done at 9.99 sleeps 0.01 and the next
  // tick is 10.02. A frame done at 10.05 does not sleep, and the next tick is 10.07.
  if (now < m_NextTick) Thread::Sleep(m_NextTick - now);
  // A late frame does not make the next ones hurry to catch up.
  m_NextTick = std::max(m_NextTick, now) + m_FrameInterval;
}

// Draws from the same queue as the other overload: an event taken here is gone for both, and its
// details, such as the key, the finger or the address, are dropped.
bool HeadlessHost::PollEvent(HostEvent& event) {
  HostScriptedEvent scripted{};
  if (!PollEvent(scripted)) return false;
  event = scripted.event;
  return true;
}

bool HeadlessHost::PollEvent(HostScriptedEvent& event) {
  // The list is sorted by frame, so the first event that is not yet due ends the search. Events of
  // earlier frames still pass the test, so one that was not polled in its frame comes late and is
  // not lost. A caller drains a frame by polling until false.
  if (m_NextEvent >= m_Config.events.size() || m_Config.events[m_NextEvent].frame > m_Frame) return false;
  event = m_Config.events[m_NextEvent++];
  // The flags change when the event is taken, not when its frame arrives, so a quit request stays
  // unseen until someone polls it.
  if (event.event == HostEvent::kActivate) m_Active = true;
  if (event.event == HostEvent::kResign) m_Active = false;
  if (event.event == HostEvent::kQuit) m_QuitRequested = true;
  return true;
}

void HeadlessHost::SetScreenSize(int32_t width, int32_t height) {
  m_Config.screenWidth = width;
  m_Config.screenHeight = height;
}

HeadlessHost* GetHeadlessHost() { return gHost; }

namespace {

// Whole decimal numbers only, from 0 to limit.
bool ParseCount(const char* text, int64_t limit, int64_t& value) {
  // Signs, spaces and decimal points fail; leading zeros pass, so "007" gives 7. The value is
  // written only on success, so a default held by the caller survives a bad text.
  if (text == nullptr || *text == '\0') return false;
  int64_t result = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    result = result * 10 + (*c - '0');
    // Testing after each digit keeps the next step from overflowing: with a limit of 2147483647
    // the result reaches about 21 billion at most, far inside the 64-bit range.
    if (result > limit) return false;
  }
  value = result;
  return true;
}

// Splits at the first x: "1136x640" gives 1136 and 640, while "1x2x3" fails because "2x3" is not a
// count. A zero side fails too, and neither output is written unless both sides are good.
bool ParseScreen(const char* text, int32_t& width, int32_t& height) {
  if (text == nullptr) return false;
  const char* x = std::strchr(text, 'x');
  if (x == nullptr) return false;
  const EngineString first(text, static_cast<size_t>(x - text));
  int64_t w = 0;
  int64_t h = 0;
  constexpr int64_t kMaxSide = 16384;
  if (!ParseCount(first.c_str(), kMaxSide, w) || !ParseCount(x + 1, kMaxSide, h) || w == 0 || h == 0) return false;
  width = static_cast<int32_t>(w);
  height = static_cast<int32_t>(h);
  return true;
}

// Two or three counts separated by commas, each at most its limit.
bool ParseCounts(const char* text, const int64_t* limits, int64_t* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Each piece but the last must end at a comma, and the last runs to the end of the text. Read
    // as two counts, "1" fails for want of a comma and "1,2,3" fails on "2,3". After a failure the
    // values may be partly filled, so callers copy them only on success.
    const char* end = i + 1 < count ? std::strchr(text, ',') : text + std::strlen(text);
    if (end == nullptr) return false;
    const EngineString part(text, static_cast<size_t>(end - text));
    if (!ParseCount(part.c_str(), limits[i], values[i])) return false;
    text = end + 1;
  }
  return true;
}

// "key-down:<code>" and "key-up:<code>" with a code of 1..569; "touch:<x>,<y>" inside the largest screen,
// the finger events "touch-<phase>:<finger>,<x>,<y>" with a finger of 0..1023, "pad-attach", and
// "pad-down:<pad>,<button>" and "pad-up:<pad>,<button>" with a pad of 0..7 and a button of 0..20.
bool ParseInputEvent(const char* text, HostScriptedEvent& event) {
  constexpr int64_t kMaxKeyCode = 569;
  constexpr int64_t kMaxSide = 16384;
  constexpr int64_t kMaxFinger = 1023;
  // The library's game pads' buttons: A, B, X, Y, back, guide, start, the sticks, the shoulders, the
  // d-pad's four, and six more (20 in all, 0..20).
  constexpr int64_t kMaxPad = 7;
  constexpr int64_t kMaxPadButton = 20;
  int64_t value = 0;
  // Once a prefix matches, the text after it decides: a bad value fails the whole event, and no
  // other kind is tried.
  for (const auto& [prefix, kind] : {std::pair{"key-down:", HostEvent::kKeyDown}, std::pair{"key-up:", HostEvent::kKeyUp}}) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0) continue;
    // ParseCount accepts 0, so the lower bound of the key codes is tested here.
    if (!ParseCount(text + length, kMaxKeyCode, value) || value == 0) return false;
    event.event = kind;
    event.key = static_cast<int32_t>(value);
    return true;
  }
  for (const auto& [prefix, kind] :
       {std::pair{"touch-began:", HostEvent::kTouchBegan}, std::pair{"touch-moved:", HostEvent::kTouchMoved},
        std::pair{"touch-ended:", HostEvent::kTouchEnded}, std::pair{"touch-cancelled:", HostEvent::kTouchCancelled}}) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0) continue;
    const int64_t limits[] = {kMaxFinger, kMaxSide, kMaxSide};
    int64_t values[3] = {};
    if (!ParseCounts(text + length, limits, values, 3)) return false;
    event.event = kind;
    event.finger = static_cast<int32_t>(values[0]);
    event.x = static_cast<int32_t>(values[1]);
    event.y = static_cast<int32_t>(values[2]);
    return true;
  }
  for (const auto& [prefix, kind] : {std::pair{"pad-down:", HostEvent::kPadButtonDown}, std::pair{"pad-up:", HostEvent::kPadButtonUp}}) {
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0) continue;
    const int64_t limits[] = {kMaxPad, kMaxPadButton};
    int64_t values[2] = {};
    if (!ParseCounts(text + length, limits, values, 2)) return false;
    event.event = kind;
    event.pad = static_cast<int32_t>(values[0]);
    event.button = static_cast<int32_t>(values[1]);
    return true;
  }
  if (std::strcmp(text, "pad-attach") == 0) {
    event.event = HostEvent::kPadAttach;
    return true;
  }
  // This prefix cannot match the finger events, whose sixth character is a dash and not a colon. A
  // tap carries no finger number, so that field stays as the caller had it.
  constexpr const char* kTouch = "touch:";
  if (std::strncmp(text, kTouch, std::strlen(kTouch)) != 0) return false;
  const int64_t limits[] = {kMaxSide, kMaxSide};
  int64_t values[2] = {};
  if (!ParseCounts(text + std::strlen(kTouch), limits, values, 2)) return false;
  event.event = HostEvent::kTouch;
  event.x = static_cast<int32_t>(values[0]);
  event.y = static_cast<int32_t>(values[1]);
  return true;
}

// Only the first colon splits the text: "120:touch:10,20" gives frame 120 and the name
// "touch:10,20", and an address keeps its own colons. On failure the event may already hold its
// frame, so the caller must drop it.
bool ParseEvent(const char* text, HostScriptedEvent& event) {
  if (text == nullptr) return false;
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr) return false;
  const EngineString frame(text, static_cast<size_t>(colon - text));
  if (!ParseCount(frame.c_str(), INT32_MAX, event.frame)) return false;
  const char* name = colon + 1;
  if (std::strcmp(name, "activate") == 0) event.event = HostEvent::kActivate;
  else if (std::strcmp(name, "resign") == 0) event.event = HostEvent::kResign;
  else if (std::strcmp(name, "quit") == 0) event.event = HostEvent::kQuit;
  else if (std::strcmp(name, "background") == 0) event.event = HostEvent::kEnterBackground;
  else if (std::strcmp(name, "foreground") == 0) event.event = HostEvent::kEnterForeground;
  else if (std::strcmp(name, "memory-warning") == 0) event.event = HostEvent::kMemoryWarning;
  else if (std::strcmp(name, "local-notification") == 0) event.event = HostEvent::kLocalNotification;
  else if (std::strcmp(name, "remote-notification") == 0) event.event = HostEvent::kRemoteNotification;
  else if (std::strncmp(name, "open-url:", 9) == 0 && name[9] != '\0') {
    // The 9 is the length of "open-url:". With no address after it, the text goes on to
    // ParseInputEvent, which has no such prefix and fails it.
    event.event = HostEvent::kOpenURL;
    event.url = name + 9;
  } else return ParseInputEvent(name, event);
  return true;
}

}  // namespace

// Walks the arguments once, left to right. Options without a value continue straight away; those
// with one reach the end of the loop, where the index steps over the value. A repeated option
// keeps its last value, while each -event adds to the list. The first bad value ends the walk with
// the error set, and the options before it stay applied.
HostArguments ParseHostArguments(int argc, const char* const* argv) {
  HostArguments arguments;
  if (argc > 0) arguments.engineArguments.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* option = argv[i];
    // Null when the option is the last argument; the branches below and the parsers they call
    // count that as a bad value.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    // Help ends the walk at once, so neither a bad value after it nor a clash of -window and
    // -headless is reported.
    if (std::strcmp(option, "-help") == 0 || std::strcmp(option, "--help") == 0) {
      arguments.help = true;
      return arguments;
    }
    if (std::strcmp(option, "-unpaced") == 0) {
      arguments.config.pacing = HostPacing::kUnpaced;
      continue;
    }
    if (std::strcmp(option, "-virtual-clock") == 0) {
      arguments.config.clock = HostClockMode::kVirtual;
      continue;
    }
    if (std::strcmp(option, "-gl-core") == 0) {
      arguments.config.glDesktopCore = true;
      continue;
    }
    if (std::strcmp(option, "-window") == 0 || std::strcmp(option, "-headless") == 0) {
      (option[1] == 'w' ? arguments.window : arguments.headless) = true;
      continue;
    }
    if (std::strcmp(option, "-data") == 0) {
      ok = value != nullptr && *value != '\0';
      if (ok) arguments.dataFolder = value;
    } else if (std::strcmp(option, "-screenshot") == 0) {
      ok = value != nullptr && *value != '\0';
      if (ok) arguments.screenshotPath = value;
    } else if (std::strcmp(option, "-audio-capture") == 0) {
      ok = value != nullptr && *value != '\0';
      if (ok) arguments.audioCapturePath = value;
    } else if (std::strcmp(option, "-frames") == 0) {
      ok = ParseCount(value, INT32_MAX, arguments.frames);
    } else if (std::strcmp(option, "-screen") == 0) {
      ok = ParseScreen(value, arguments.config.screenWidth, arguments.config.screenHeight);
    } else if (std::strcmp(option, "-render") == 0) {
      ok = ParseScreen(value, arguments.renderWidth, arguments.renderHeight);
    } else if (std::strcmp(option, "-msaa") == 0) {
      int64_t samples = 0;
      ok = ParseCount(value, 16, samples);
      if (ok) arguments.msaa = static_cast<int32_t>(samples);
    } else if (std::strcmp(option, "-event") == 0) {
      HostScriptedEvent event{};
      ok = ParseEvent(value, event);
      if (ok) arguments.config.events.push_back(event);
    } else {
      // The engine's flags ("-batchmode", "-stackTraceLogType Full", ...) and their values, and any flag
      // another part of the engine asks for by name.
      arguments.engineArguments.push_back(option);
      continue;
    }
    if (!ok) {
      arguments.error = EngineString("bad value for ") + option;
      return arguments;
    }
    ++i;
  }
  // Tested after the walk, because the two options may come in either order.
  if (arguments.window && arguments.headless) arguments.error = "-window and -headless exclude each other";
  return arguments;
}

// The ranges printed here repeat the parsers' constants (569, 1023, 7 and 20), and the option
// names repeat the comparisons in ParseHostArguments, so a change there needs one here.
EngineString HostUsageText() {
  return EngineString(
      "usage: orvex-player [options]\n"
      "the game (its data folder is baked by `make run`, at build/release/Data/Game):\n"
      "  orvex-player -data build/release/Data/Game\n"
      "      plays it in a window until the window is closed (without a display, add -headless -frames <n>\n"
      "      as `make run` does); the first scene of its scene list comes first: the loader, then the\n"
      "      main menu, whose play buttons start a match; the mouse is a finger, game\n"
      "      pads join from their A button\n"
      "  orvex-player -data build/release/Data/Game -headless -frames 5400 -virtual-clock \\\n"
      "      -screenshot match.png -audio-capture match.wav\n"
      "      a headless match of 5400 frames, as fast as they run (the clock moves one frame interval a\n"
      "      frame), its last frame and its sound written to files\n"
      "options:\n"
      "  -data <folder>           the data folder (default: the bundle's Data folder)\n"
      "  -frames <n>              run n frames, then quit (default: until a quit event)\n"
      "  -screen <w>x<h>          the screen size in pixels (default: 1136x640)\n"
      "  -screenshot <path>       write the last frame to path as PNG (with -frames)\n"
      "  -audio-capture <path>    mix the audio in step with the host's clock into a WAV file at path\n"
      "  -unpaced                 run frames one after the other, without waiting for the display link\n"
      "  -virtual-clock           a clock that moves by one frame interval per frame\n"
      "  -gl-core                 a desktop core GL context instead of an OpenGL ES one (headless screen)\n"
      "  -window                  draw into a window (the default when a display is present)\n"
      "  -headless                draw into the headless screen even when a display is present\n"
      "  -render <w>x<h>          render at that size and stretch the frame over the screen\n"
      "  -msaa <n>                the anti-aliasing sample count (default: the quality level's)\n"
      "  -event <frame>:<event>   deliver activate, resign, quit, background, foreground, memory-warning,\n"
      "                           local-notification, remote-notification or open-url:<address> before\n"
      "                           that frame; test input:\n"
      "                           key-down:<code>, key-up:<code> (1..569), touch:<x>,<y> (a tap, in\n"
      "                           points from the top-left) or touch-began, touch-moved, touch-ended,\n"
      "                           touch-cancelled:<finger>,<x>,<y> (finger 0..1023); in a window, a\n"
      "                           virtual game pad: pad-attach, pad-down:<pad>,<button> or\n"
      "                           pad-up:<pad>,<button> (pad 0..7 in attach order, button 0..20: A, B, X,\n"
      "                           Y, back, guide, start, ...)\n"
      "  -help, --help            print this text\n"
      "engine flags (any letter case):\n"
      "  -batchmode               not an interactive session\n"
      "  -automated               not an interactive session\n"
      "  -runNativeTests          run the native tests\n"
      "  -stackTraceLogType <t>   None, ScriptOnly or Full: the stack traces the log report prints\n"
      "other arguments are kept for the engine's queries\n");
}

EngineString HostPreferencesFile(const char* applicationIdentifier) {
  const std::string_view identifier = applicationIdentifier != nullptr ? applicationIdentifier : "";
  // A slash would make the identifier reach into another folder, so it gives an empty result, as a
  // null or empty identifier does. With the folder "/cfg", the identifier "demo" gives
  // "/cfg/demo.prefs".
  if (identifier.empty() || identifier.find('/') != std::string_view::npos) return EngineString();
  const EngineString folder = GetUserConfigFolder();
  if (folder.empty()) return folder;
  return folder + "/" + EngineString(identifier) + ".prefs";
}

// Here the identifier is a whole step of the path, so "." and ".." are refused as well: ".." would
// lead out of the library folder. In HostPreferencesFile the ending makes them plain file names.
// The path is only put together; no folder is created.
EngineString HostDocumentsFolder(const char* applicationIdentifier) {
  const std::string_view identifier = applicationIdentifier != nullptr ? applicationIdentifier : "";
  if (identifier.empty() || identifier == "." || identifier == ".." || identifier.find('/') != std::string_view::npos)
    return EngineString();
  const EngineString data = GetHostLibraryPath();
  // Without a library folder the result stays empty; going on would give a path that starts at the
  // root, such as "/demo/Documents".
  if (data.empty()) return data;
  return data + "/" + EngineString(identifier) + "/Documents";
}
