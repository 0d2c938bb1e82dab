// The touch table: platform touch events merged into 128 slots and published once per frame, and the
// mouse the published touches drive (keys 323 + b, position, delta and the GUI's mouse events), against a
// Python model written apart from it; the views registered for touch processing; the error reports.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/iOS/Glue/TouchInput.h"
#include "TouchInputWorld.h"

namespace {

// Gives back an empty string when the file cannot be opened, which ModelLines turns into a test
// failure. Each block is appended by the count fread returned, so zero bytes and a short last
// block come through unchanged.
std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    std::fclose(file);
  }
  return text;
}

// The format must take exactly one double. Results longer than 63 characters would be cut by
// snprintf.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}
// Four decimals on both sides: lines are compared as text, so differences that vanish in this
// rounding do not count, while a "-0.0000" against a "0.0000" would.
std::string F(double value) { return Format("%.4f", value); }

// The scenario's phase words and the numbers stored in a touch, which Line prints again for the
// published one. Run looks words up with at(), so a misspelled phase throws instead of passing as
// "began".
const std::map<std::string, int32_t> kPhases = {
    {"began", 0}, {"moved", 1}, {"stationary", 2}, {"ended", 3}, {"cancelled", 4}};

// Runs a scenario (the model's language) through the touch table on a screen of the scenario's size,
// with an input manager and the GUI queue, and prints the model's line for every frame.
class TouchTableTest : public ::testing::Test {
 protected:
  TouchInputWorld m_World{200, 100};
  HeadlessHost* m_Host = &m_World.Host();
  InputManager* m_Input = &m_World.Input();

  // Plays the system's part: every "ev" line becomes one call of UpdateTouchTable with the changed
  // touch and the full list, and every "frame" line publishes once and adds one line to the
  // result. Lines run strictly in order, so the events between two "frame" lines are what the
  // table has to merge.
  std::vector<std::string> Run(const std::string& scenario) {
    std::vector<std::string> lines;
    // Two views of the same touch objects: down keeps a finger's touch until it ends or is
    // cancelled, listed is what the system reports as present. They differ only after a "lose"
    // line.
    std::map<int, KitTouchRef> down, listed;
    LogCapture log;
    // Counts the log entries already printed, so that an error shows up in the line of the frame
    // that raised it and not in later ones.
    size_t seenLog = 0;
    int frameNumber = 0;
    int width = 0, height = 0;
    std::istringstream in(scenario);
    for (std::string raw; std::getline(in, raw);) {
      std::istringstream words(raw);
      std::string word;
      if (!(words >> word)) continue;
      if (word == "screen") {
        words >> width >> height;
        m_Host->SetScreenSize(width, height);
      } else if (word == "simulate") {
        int on = 1;
        words >> on;
        m_Input->simulateMouseWithTouches = on != 0;
      } else if (word == "lose") {
        int finger = 0;
        words >> finger;
        // Only the listing goes; down still holds the object. A later event of this finger would
        // reuse the same touch rather than start a new one.
        listed.erase(finger);
      } else if (word == "ev") {
        int finger = 0, type = 0;
        std::string phaseName;
        double x = 0, y = 0, t = 0;
        words >> finger >> phaseName >> x >> y >> t;
        // The last word is optional: "ev 0 began 10 10 0" has type 0, "ev 3 began 100 50 0 1" has
        // type 1.
        if (!(words >> type)) type = 0;
        const int32_t phase = kPhases.at(phaseName);
        // operator[] adds an empty entry for a finger not seen before, so a null pointer here
        // means a new touch.
        KitTouchRef& touch = down[finger];
        if (touch == nullptr) {
          touch = std::make_shared<KitTouch>();
          touch->location = {x, y};
          listed[finger] = touch;
        }
        // Must come before location is overwritten. After "began 10 10", the event "moved 30 20"
        // gives previous 10,10 and location 30,20; a began event has both at the same point and so
        // carries no movement.
        touch->previousLocation = phase == kKitTouchPhaseBegan ? KitPoint{x, y} : touch->location;
        touch->location = {x, y};
        touch->phase = phase;
        touch->timestamp = t;
        touch->type = type;
        touch->tapCount = 1;
        touch->viewSize = {static_cast<double>(width), static_cast<double>(height)};
        std::vector<KitTouchRef> all;
        bool listedItself = false;
        for (const auto& [f, other] : listed) {
          all.push_back(other);
          listedItself = listedItself || other == touch;
        }
        // The changed touch has to be in the full list even when "lose" took its finger out; it is
        // added for this one call and does not return to listed.
        if (!listedItself) all.push_back(touch);
        const KitTouchRef changed = touch;
        UpdateTouchTable(&changed, 1, all.data(), all.size());
        // The finger is forgotten only after the table was told, so the ending event still lists
        // its touch. The reference named touch points into down and must not be used after the
        // erase. A later event with the same finger number starts a new object.
        if (phase == kKitTouchPhaseEnded || phase == kKitTouchPhaseCancelled) {
          down.erase(finger);
          listed.erase(finger);
        }
      } else if (word == "frame") {
        UpdateTouchesAndJoysticks();
        // The line is taken between publishing and the clean-up below it; after the queue is
        // cleared this frame's GUI events could no longer be printed.
        lines.push_back(Line(frameNumber++, log, seenLog));
        m_Input->EndFrame();
        if (GUIEventManager* queue = GetGUIEventManager()) queue->Clear();
      } else {
        ADD_FAILURE() << "unknown scenario line: " << raw;
      }
    }
    return lines;
  }

  // Prints one frame in the model's format: touches, keys, mouse, GUI events, errors. Spaces,
  // order and number formats are part of the comparison, so a change here needs the same change in
  // the Python model.
  std::string Line(int frame, const LogCapture& log, size_t& seenLog) {
    std::string line = "frame " + std::to_string(frame) + " touches [";
    for (int32_t i = 0; i < GetTouchCount(); ++i) {
      TouchRecord t;
      EXPECT_TRUE(GetTouch(i, t));
      if (i > 0) line += " ";
      line += std::to_string(t.fingerId) + ":" + std::to_string(t.phase) + ":" + F(t.position[0]) + "," +
              F(t.position[1]) + ":" + F(t.positionDelta[0]) + "," + F(t.positionDelta[1]) + ":" + F(t.timeDelta) +
              ":" + std::to_string(t.tapCount);
    }
    line += "] keys";
    // Keys 323 to 325 are mouse buttons 0 to 2. Each prints three digits, for held, pressed and
    // released, so "110" is a button held and newly pressed.
    for (int code = 323; code <= 325; ++code)
      line += " " + std::to_string(m_Input->GetKey(code)) + std::to_string(m_Input->GetKeyDown(code)) +
              std::to_string(m_Input->GetKeyUp(code));
    line += " mouse " + F(m_Input->mousePosition.x) + "," + F(m_Input->mousePosition.y) + " delta " +
            F(m_Input->mouseDelta.x) + "," + F(m_Input->mouseDelta.y) + " gui [";
    GUIEventManager* queue = GetGUIEventManager();
    // Without a queue the list stays empty instead of failing.
    for (size_t i = 0; queue != nullptr && i < queue->GetEventCount(); ++i) {
      const InputEvent& e = queue->GetEventAt(i);
      if (i > 0) line += " ";
      line += std::to_string(e.type) + "/" + std::to_string(e.button) + "/" + Format("%g", e.mousePosition.x) + "," +
              Format("%g", e.mousePosition.y) + "/" + F(e.delta.x) + "," + F(e.delta.y) + "/" +
              std::to_string(e.clickCount) + "/" + F(e.pressure);
    }
    line += "] errors [";
    const std::vector<LogCapture::Entry> entries = log.Entries();
    bool first = true;
    // seenLog belongs to Run and is moved on here by reference. Entries with neither of the two
    // texts are passed over in silence.
    for (; seenLog < entries.size(); ++seenLog) {
      for (const char* text : {"Stale touch detected!", "Out of free touches!"}) {
        if (entries[seenLog].text.find(text) == std::string::npos) continue;
        std::string word = text;
        // Spaces separate the errors in the list, so each message is made one word:
        // "Stale_touch_detected!".
        for (char& c : word)
          if (c == ' ') c = '_';
        line += (first ? "" : " ") + word;
        first = false;
      }
    }
    return line + "]";
  }

};

// Failures here are not fatal: the caller gets few or no lines and stops at its comparison of the
// two sizes.
std::vector<std::string> ModelLines(const std::string& scenario) {
  std::vector<std::string> lines;
  const std::string script = ReadFile(std::string(build_paths::kTestsSourceDir) + "/iOS/touch_table_model.py");
  EXPECT_FALSE(script.empty());
  EXPECT_TRUE(python_reference::Run(script, scenario, &lines));
  return lines;
}

// 129 fingers down at once: the last is refused, the others go on; then all lift.
std::string ManyFingers() {
  std::string scenario = "screen 200 100\n";
  for (int finger = 0; finger < 129; ++finger)
    scenario += "ev " + std::to_string(finger) + " began " + std::to_string(finger % 200) + " 10 0.5\n";
  scenario += "frame\n";
  // Finger 128 was refused but still sends its end, which must not disturb the others. Of the last
  // two frames, the first publishes the ends and the second shows the table empty.
  for (int finger = 0; finger < 129; ++finger) scenario += "ev " + std::to_string(finger) + " ended 1 10 0.75\n";
  return scenario + "frame\nframe\n";
}

TEST_F(TouchTableTest, PublishedTouchesAndTheirMouseEqualTheModelFrameByFrame) {
  struct Case {
    const char* name;
    std::string scenario;
  };
  // An event reads "ev finger phase x y time", with an optional type. Most scenarios close with a
  // spare frame, which shows that nothing is published or released twice.
  const Case cases[] = {
      {"a tap between two frames is published began, then ended, then not at all",
       "screen 200 100\nframe\nev 0 began 20 30 1.0\nev 0 ended 20 30 1.25\nframe\nframe\nframe\n"},
      {"began and moved before a frame is published as began; moved beats stationary; a quiet touch is stationary",
       "screen 200 100\nev 0 began 10 10 0\nev 0 moved 30 20 0.25\nframe\nev 0 stationary 30 20 0.5\n"
       "ev 0 moved 40 20 0.5\nframe\nframe\nev 0 moved 50 60 1.0\nev 0 moved 52 61 1.5\nframe\n"
       "ev 0 ended 52 61 2.0\nframe\nframe\n"},
      {"three fingers hold buttons 0, 1 and 2; lifting them releases each once with an up event far away",
       "screen 200 100\nev 0 began 10 10 0\nframe\nev 1 began 50 50 0.25\nframe\nev 0 moved 20 10 0.5\n"
       "ev 2 began 90 90 0.5\nframe\nev 1 moved 60 40 0.75\nframe\nev 0 ended 20 10 1\nev 1 ended 60 40 1\n"
       "ev 2 ended 90 90 1\nframe\nframe\n"},
      {"finger ids are slots: a freed slot in the middle is reused first",
       "screen 200 100\nev 0 began 10 10 0\nev 1 began 20 10 0\nev 2 began 30 10 0\nframe\n"
       "ev 1 ended 20 10 0.5\nframe\nframe\nev 7 began 40 10 1\nframe\nev 0 cancelled 10 10 2\n"
       "ev 2 ended 30 10 2\nev 7 ended 40 10 2\nframe\nframe\n"},
      {"a touch the system stops listing is cancelled as stale and published once so",
       "screen 200 100\nev 0 began 10 10 0\nev 1 began 60 10 0\nframe\nlose 0\nev 1 moved 70 20 0.5\nframe\n"
       "frame\nev 1 ended 70 20 1\nframe\nframe\n"},
      {"a touch resting for frames that the system stops listing is cancelled; the one beside it rests on",
       "screen 200 100\nev 0 began 10 10 0\nev 1 began 60 10 0\nframe\nframe\nframe\nlose 1\nframe\nframe\n"
       "ev 0 moved 20 10 1\nframe\nframe\n"},
      {"an end in the frame a touch began waits for the next publication; indirect touches hold no button",
       "screen 200 100\nev 0 began 10 10 0\nev 0 moved 12 10 0.1\nev 0 cancelled 12 10 0.2\nev 3 began 100 50 0 1\n"
       "frame\nframe\nev 3 moved 110 50 0.5 1\nframe\nev 3 ended 110 50 1 1\nframe\nframe\n"},
      {"without mouse simulation the keys stay up while position and GUI events still follow",
       "screen 200 100\nsimulate 0\nev 0 began 10 10 0\nframe\nev 0 moved 30 10 0.5\nframe\nev 0 ended 30 10 1\n"
       "frame\nframe\nsimulate 1\n"},
      {"a screen twice the view's size scales positions and deltas",
       "screen 400 300\nev 0 began 10 20 0\nframe\nev 0 moved 15 25 0.5\nframe\nev 0 ended 15 25 1\nframe\n"},
      {"the 129th touch is refused, the other 128 go on", ManyFingers()},
  };
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = ModelLines(c.scenario);
    const std::vector<std::string> seen = Run(c.scenario);
    // Stops the test on unequal counts, as the loop below indexes expected by the positions of
    // seen.
    ASSERT_EQ(expected.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(expected[i], seen[i]) << "frame " << i;
    // All cases share one world. Its Reset covers the table, the mouse emulation and the GUI
    // queue; keys and mouse position live in the input manager and would otherwise leak into the
    // next case's first line. The scenario that turns mouse simulation off turns it on again
    // itself.
    m_World.Reset();
    m_Input->ResetInput();
    m_Input->mousePosition = {};
  }
}

// Touches on a view registered with mode 0 never reach the table; with mode 1 they are placed in the main
// view by the view's origin and converted with the main view's size; dropped, the view's own
// coordinates are used again.
TEST_F(TouchTableTest, RegisteredViewsAreIgnoredOrReportedInTheMainView) {
  // Only the address matters: it stands for a view, and the same pointer is registered, dropped
  // and set in the touch.
  const int overlay = 0;
  SetTouchMainViewSize({200.0, 100.0});
  struct Case {
    const char* name;
    int mode;  // -1: dropped
    int32_t count;
    float x, y;
  };
  // The order counts: the last case drops the registration that the one before it made. A row with
  // count 0 has no position to compare.
  const Case cases[] = {
      {"ignored", 0, 0, 0.0f, 0.0f},
      {"main-view coordinates", 1, 1, 60.0f, 80.0f},  // (10 + 50, 100 - (10 + 10))
      {"dropped: its own coordinates", -1, 1, 40.0f, 50.0f},  // 200 x 10 / 50, 100 x (1 - 10 / 20)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.mode >= 0) SetTouchViewProcessing(&overlay, c.mode);
    else DropTouchViewProcessing(&overlay);
    const KitTouchRef touch = std::make_shared<KitTouch>();
    touch->view = &overlay;
    touch->viewSize = {50.0, 20.0};
    touch->viewOrigin = {50.0, 10.0};
    touch->location = touch->previousLocation = {10.0, 10.0};
    UpdateTouchTable(&touch, 1, &touch, 1);
    UpdateTouchesAndJoysticks();
    ASSERT_EQ(GetTouchCount(), c.count);
    if (c.count > 0) {
      TouchRecord record;
      ASSERT_TRUE(GetTouch(0, record));
      EXPECT_EQ(record.position[0], c.x);
      EXPECT_EQ(record.position[1], c.y);
      // The raw position is not scaled or flipped: 10 + 50 = 60 when placed in the main view,
      // otherwise the touch's own 10, although the converted x is then 40.
      EXPECT_EQ(record.rawPosition[0], c.mode == 1 ? 60.0f : 10.0f);
    }
    // These touches never get an ending event, so the table is emptied before the next case
    // counts.
    ResetTouchInput();
  }
}

// Reading past the published list copies nothing; the screen conversion puts the view's top-left at the
// screen's bottom-left.
TEST_F(TouchTableTest, ConversionAndReadsOutsideTheList) {
  float out[2];
  // On the 200 x 100 screen the y axis is turned over: view y 0 becomes 100. Below, a 100 x 50
  // view is also scaled: x is 100 x 200 / 100 = 200, y is 100 x (1 - 25 / 50) = 50.
  ConvertViewPointToScreen({0.0, 0.0}, {200.0, 100.0}, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 100.0f);
  ConvertViewPointToScreen({100.0, 25.0}, {100.0, 50.0}, out);
  EXPECT_EQ(out[0], 200.0f);
  EXPECT_EQ(out[1], 50.0f);
  TouchRecord record;
  // A marker value: it must survive both failed reads. Nothing has been published in this test, so
  // index 0 already lies past the end.
  record.fingerId = 77;
  EXPECT_FALSE(GetTouch(0, record));
  EXPECT_FALSE(GetTouch(-1, record));
  EXPECT_EQ(record.fingerId, 77);
}

}  // namespace
