// The time manager: frame and fixed-step trajectories over many frames against a float32 Python model
// of the clock's rules, the edge cases of resets, pauses, scene loads and clamped frames, the repairs
// of stored settings and the time-scale limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// Drives a time manager with a clock the tests set by hand, so no result hangs on real time. The
// fixture resets the manager at 1000 seconds; a frame then moves the clock, calls Update once and
// calls StepFixedTime until it gives false. The single tests check chosen rules against numbers
// worked out by hand. The parameterised one feeds 1500 frames to the manager and to a Python model
// and compares both states bit for bit.
double gNow = 0.0;
double FakeClock() { return gNow; }

// The clock variable is a global that outlives a test, so it goes back to 1000 first. The clock
// function has to be in place before ResetTime, because the reset takes its zero point from it.
class TimeManagerTest : public ::testing::Test {
 protected:
  TimeManagerTest() : time(kMemBaseObject, CreationMode::Register) {
    gNow = 1000.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
  }
  // Runs one frame of real length seconds: the frame step, then every fixed step due; the steps run.
  int Frame(double seconds) {
    gNow += seconds;
    // Update comes first because fixed steps are due up to the frame time it sets. The call that
    // gives false also leaves the fixed step.
    time.Update();
    int steps = 0;
    while (time.StepFixedTime()) ++steps;
    return steps;
  }
  TimeManager time;
};

// The first frame after a reset only counts itself and moves the real time. The second ignores its
// real 0.25 seconds and advances by 0.02 x 0.5 = 0.01.
TEST_F(TimeManagerTest, TheFirstFrameAfterResetHoldsAndTheSecondAdvancesByTheStartupDelta) {
  time.SetTimeScale(0.5f);
  gNow += 0.25;
  time.Update();
  EXPECT_EQ(time.GetDynamicTime().curFrameTime, 0.0);
  EXPECT_EQ(time.GetFrameCount(), 1);
  EXPECT_DOUBLE_EQ(time.GetRealtimeAtFrame(), 0.25);
  gNow += 0.25;
  time.Update();
  EXPECT_EQ(time.GetDynamicTime().curFrameTime, static_cast<double>(0.5f * 0.02f));
  EXPECT_EQ(time.GetDeltaTime(), 0.5f * 0.02f);
}

TEST_F(TimeManagerTest, ALongFrameIsClampedAndTheNextContinuesFromThere) {
  Frame(0.016);
  Frame(0.016);  // startup delta: 0.02
  const int steps = Frame(2.0);
  const double afterSpike = time.GetDynamicTime().curFrameTime;
  EXPECT_EQ(afterSpike, static_cast<double>(0.02f) + static_cast<double>(TimeManager::kDefaultMaximumTimestep));
  // The fixed clock stood at 0.02; steps at 0.04 ... 0.34 cover the clamped frame.
  EXPECT_EQ(steps, 16);
  // The time cut off by the clamp is dropped, not caught up later, so this frame adds just its own
  // 0.05. The sum goes through clock values near 1000, hence the tolerance.
  Frame(0.05);
  EXPECT_NEAR(time.GetDynamicTime().curFrameTime - afterSpike, 0.05, 1e-9);
}

// With a delta of 0 the inverse is given as 1 instead of dividing by it. The freeze comes at a
// frame time near 0.036 with the fixed clock at 0.02, so the next step at 0.04 is never reached.
TEST_F(TimeManagerTest, AZeroTimeScaleFreezesTimeAndNoFixedStepIsDue) {
  Frame(0.016);
  Frame(0.016);
  Frame(0.016);
  time.SetTimeScale(0.0f);
  const double before = time.GetDynamicTime().curFrameTime;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Frame(0.03), 0);
    EXPECT_EQ(time.GetDeltaTime(), 0.0f);
    EXPECT_EQ(time.GetInvDeltaTime(), 1.0f);
  }
  EXPECT_EQ(time.GetDynamicTime().curFrameTime, before);
}

// One fixed step is due at once after a reset, at time 0. The next would be at 0.02, past the
// frame time of 0, so the second call gives false.
TEST_F(TimeManagerTest, TheFirstFixedStepRunsAtTheFixedTimeWithoutAdvancingIt) {
  gNow += 0.001;
  time.Update();
  ASSERT_TRUE(time.StepFixedTime());
  EXPECT_TRUE(time.IsInFixedTimeStep());
  EXPECT_EQ(time.GetCurTime(), 0.0);
  EXPECT_EQ(time.GetDeltaTime(), 0.02f);
  EXPECT_FALSE(time.StepFixedTime());
  EXPECT_FALSE(time.IsInFixedTimeStep());
}

TEST_F(TimeManagerTest, ASceneLoadRestartsTimeSinceLoadAndSkipsOneFrame) {
  for (int i = 0; i < 4; ++i) Frame(0.02);
  const double atLoad = time.GetDynamicTime().curFrameTime;
  time.DidFinishLoadingLevel();
  Frame(0.5);
  EXPECT_EQ(time.GetDynamicTime().curFrameTime, atLoad);
  EXPECT_EQ(time.GetTimeSinceLevelLoad(), 0.0);
  Frame(0.5);
  EXPECT_EQ(time.GetDynamicTime().curFrameTime, atLoad + static_cast<double>(0.02f));
}

// Unlike a load, a pause change holds no frame: the next one adds 0.02 in place of its real 0.3.
// It leaves the smoothing weight at 0, so in the model the following frame blends with 0.2 / 0.2 =
// 1 and the smoothed delta starts afresh.
TEST_F(TimeManagerTest, ThePlayerPausingRestartsFromTheStartupDelta) {
  for (int i = 0; i < 4; ++i) Frame(0.02);
  const double before = time.GetDynamicTime().curFrameTime;
  time.OnPlayerPauseChanged();
  Frame(0.3);
  EXPECT_EQ(time.GetDynamicTime().curFrameTime, before + static_cast<double>(0.02f));
  EXPECT_EQ(time.GetDynamicTime().smoothingWeight, 0.0f);
}

TEST_F(TimeManagerTest, TimeScaleOutsideZeroToHundredIsReportedAndIgnored) {
  struct Case {
    float scale;
    bool accepted;
  };
  const Case cases[] = {{150.0f, false}, {-1.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
                        {100.0f, true},  {0.0f, true},   {2.5f, true}};
  for (const Case& c : cases) {
    // Back to 1 before the log is captured, so a refused value must leave 1 behind and the log
    // holds only the call under test.
    time.SetTimeScale(1.0f);
    LogCapture log;
    time.SetTimeScale(c.scale);
    EXPECT_EQ(time.GetTimeScale(), c.accepted ? c.scale : 1.0f) << c.scale;
    EXPECT_EQ(log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100."), !c.accepted) << c.scale;
  }
}

TEST_F(TimeManagerTest, CheckConsistencyRepairsStoredSteps) {
  struct Case {
    float fixedStep, maximumStep;
    float expectedFixed, expectedMaximum;
  };
  // The fixed step is brought into 0.0001 to 10, then the maximum is raised to at least that: 25
  // with 1 becomes 10 with 10.
  const Case cases[] = {
      {0.0f, 0.3f, 0.0001f, 0.3f},  {0.02f, 0.01f, 0.02f, 0.02f},
      {25.0f, 1.0f, 10.0f, 10.0f},  {0.02f, 0.5f, 0.02f, 0.5f},
      {-3.0f, -1.0f, 0.0001f, 0.0001f},
  };
  for (const Case& c : cases) {
    time.SetFixedDeltaTime(c.fixedStep);
    time.SetMaximumDeltaTime(c.maximumStep);
    time.CheckConsistency();
    EXPECT_EQ(time.GetFixedDeltaTime(), c.expectedFixed) << c.fixedStep << " " << c.maximumStep;
    EXPECT_EQ(time.GetMaximumDeltaTime(), c.expectedMaximum) << c.fixedStep << " " << c.maximumStep;
  }
}

TEST_F(TimeManagerTest, AFixedStepThatCannotMoveTheFixedClockIsNeverDue) {
  // Set without the repair a load runs; a step that never advances the fixed clock would be due for ever.
  const float steps[] = {0.0f, -0.02f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (float step : steps) {
    time.SetFixedDeltaTime(step);
    time.ResetTime(true);
    for (int frame = 0; frame < 4; ++frame) {
      gNow += 0.1;
      time.Update();
      // The limit of 1000 lets a broken rule fail the check below instead of hanging. NaN is the
      // subtle case: a plain "next > now" test is false for it, which would make it due.
      int due = 0;
      while (due < 1000 && time.StepFixedTime()) ++due;
      // Only the first step after a reset, which runs without advancing the clock, is taken.
      EXPECT_EQ(due, frame == 0 ? 1 : 0) << step << " frame " << frame;
      EXPECT_FALSE(time.IsInFixedTimeStep()) << step;
    }
  }
}

TEST_F(TimeManagerTest, TheManagerInItsSlotDrivesTheObjectLayersFrameClock) {
  SetManagerInContext(kManagerSlotTimeManager, &time);
  time.ResetTime(true);
  Frame(0.02);
  Frame(0.02);
  gNow += 0.02;
  time.Update();
  EXPECT_EQ(GetFrameClock().frameTime, time.GetDynamicTime().curFrameTime);
  EXPECT_EQ(GetFrameClock().frameCount, 3);
  // The step is due by a hair: 0.02f is slightly below 0.02, so two of them (0.0399999991) still
  // fit in the frame time (0.03999999955).
  ASSERT_TRUE(time.StepFixedTime());
  EXPECT_TRUE(GetFrameClock().inFixedStep);
  EXPECT_EQ(GetFrameClockCurrentTime(), time.GetFixedTime().curFrameTime);
  // The slot was given the address of a fixture member, so it is emptied before that member goes
  // away.
  SetManagerInContext(kManagerSlotTimeManager, nullptr);
}

// The clock's rules written apart from the engine: times in double precision, deltas and weights in
// float32, products of two float32 values formed in float32.
const char* kTimeModel = R"PY(
import sys
import struct
import numpy as np
f = np.float32
def bits(x): return '%08x' % int(np.array([x], dtype=np.float32).view(np.uint32)[0])
def dbits(x): return struct.pack('>d', x).hex()
fixed_step = f(FIXED); max_step = f(MAXSTEP)
now = 1000.0
def reset():
    global zero, start, realtime_at, dyn_cur, dyn_delta, dyn_smooth, dyn_weight, dyn_inv
    global fixed_cur, first_reset, first_pause, first_fixed, frames
    zero = start = now; realtime_at = 0.0
    dyn_cur = 0.0; dyn_delta = f(0.02); dyn_smooth = f(0); dyn_weight = f(0); dyn_inv = f(50)
    fixed_cur = 0.0; first_reset = first_pause = first_fixed = True; frames = 0
reset()
scale = f(1)
for line in sys.stdin:
    step, new_scale, event = line.split()
    now = now + float.fromhex(step)
    scale = f(float.fromhex(new_scale))
    if event == 'pause': first_pause = True
    if event == 'load': first_reset = True; first_pause = True
    frames += 1
    realtime = now - start; unscaled = realtime - realtime_at; realtime_at = realtime
    if first_reset:
        first_reset = False
    else:
        last = dyn_cur
        if first_pause:
            t = last + float(scale * f(0.02))
        else:
            elapsed = now - zero; d = elapsed - last
            if d > float(max_step): t = last + float(scale * max_step)
            elif d < 0.00001: t = last + float(scale) * 0.00001
            elif abs(scale - f(1)) <= f(0.000001): t = elapsed
            else: t = last + float(scale) * d
        dyn_cur = t
        dyn_delta = f(t - last)
        dyn_inv = f(1) / dyn_delta if dyn_delta > f(0.00001) else f(1)
        dyn_weight = dyn_weight * f(0.8) + f(0.2)
        a = f(0.2) / dyn_weight
        dyn_smooth = (f(1) - a) * dyn_smooth + a * dyn_delta
        zero = now - t
        if first_pause:
            first_pause = False; dyn_weight = f(0)
    steps = 0
    while True:
        nxt = fixed_cur + float(fixed_step)
        if nxt > dyn_cur and not first_fixed: break
        if not first_fixed: fixed_cur = nxt
        first_fixed = False; steps += 1
    print('%d %s %s %s %s %s %d %s' % (frames, dbits(dyn_cur), bits(dyn_delta), bits(dyn_smooth), bits(dyn_inv),
                                       dbits(fixed_cur), steps, dbits(unscaled)))
)PY";

// Comparing bit patterns as text is exact: it tells 0 from -0 and shows a difference in the last
// bit.
std::string Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  char text[16];
  std::snprintf(text, sizeof(text), "%08x", bits);
  return text;
}

// Sixteen digits, highest byte first whatever the host's byte order, to match the model's
// big-endian packing.
std::string Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  char text[24];
  std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

// Exact text of a double that Python's float.fromhex reads back.
std::string Hex(double value) {
  char text[40];
  std::snprintf(text, sizeof(text), "%a", value);
  return text;
}

struct Trajectory {
  float fixedStep, maximumStep;
};

class TimeTrajectoryTest : public TimeManagerTest, public ::testing::WithParamInterface<Trajectory> {};

TEST_P(TimeTrajectoryTest, FramesAndFixedStepsFollowTheFloat32Model) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Trajectory params = GetParam();
  time.SetFixedDeltaTime(params.fixedStep);
  time.SetMaximumDeltaTime(params.maximumStep);
  time.ResetTime(true);

  // Frame lengths of a jittery 60 Hz game with stalls, bursts of tiny frames, scale changes, pauses and
  // scene loads, from a fixed linear congruential sequence.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps at 2^32, so the sequence is the same on every host. The lowest bits
  // of such a generator repeat after short periods, which the remainders below would pick up, so
  // eight are dropped.
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  std::string input;
  std::vector<std::string> engine;
  float scale = 1.0f;
  for (int frame = 0; frame < 1500; ++frame) {
    const uint32_t r = next();
    // An ordinary frame lasts 12 to 21.99 ms. The next two lines override it: 1.5 to 2.1 seconds
    // exceeds the maximum step of each setting, and 0, 3 or 6 microseconds stay under the model's
    // 0.00001 floor.
    double step = 0.012 + (r % 1000) * 0.00001;
    if (r % 97 == 0) step = 1.5 + (r % 7) * 0.1;
    if (r % 31 == 0) step = (r % 3) * 0.000003;
    // Gives 0, 0.75, 1.5, 2.25 or 3. The return to 1 below matters because the model then takes
    // the elapsed time itself instead of adding scaled deltas.
    if (r % 211 == 0) scale = static_cast<float>((r >> 4) % 5) * 0.75f;
    if (r % 301 == 0) scale = 1.0f;
    const char* event = r % 173 == 0 ? "pause" : r % 389 == 0 ? "load" : "none";
    char line[128];
    std::snprintf(line, sizeof(line), "%s %s %s\n", Hex(step).c_str(), Hex(static_cast<double>(scale)).c_str(), event);
    input += line;

    // Scale and event take effect before the frame, as in the model. Both sides add the same
    // doubles to the same 1000, so their clocks round alike.
    time.SetTimeScale(scale);
    if (std::strcmp(event, "pause") == 0) time.OnPlayerPauseChanged();
    if (std::strcmp(event, "load") == 0) time.DidFinishLoadingLevel();
    gNow += step;
    time.Update();
    int steps = 0;
    while (time.StepFixedTime()) ++steps;
    const TimeHolder& dynamic = time.GetDynamicTime();
    char out[256];
    // Fields and order must match the model's print, since whole lines are compared. The fixed
    // time is read after the step loop, as the model prints it.
    std::snprintf(out, sizeof(out), "%d %s %s %s %s %s %d %s", time.GetFrameCount(), Bits(dynamic.curFrameTime).c_str(),
                  Bits(dynamic.deltaTime).c_str(), Bits(dynamic.smoothDeltaTime).c_str(),
                  Bits(dynamic.invDeltaTime).c_str(), Bits(time.GetFixedTime().curFrameTime).c_str(), steps,
                  Bits(time.GetUnscaledDeltaTime()).c_str());
    engine.push_back(out);
  }
  const std::string script = "FIXED = float.fromhex('" + Hex(params.fixedStep) + "')\nMAXSTEP = float.fromhex('" + Hex(params.maximumStep) + "')" + "\n" +
                             kTimeModel;
  std::vector<std::string> model;
  ASSERT_TRUE(python_reference::Run(script, input, &model));
  ASSERT_EQ(model.size(), engine.size());
  // Stops at the first frame that differs, since later ones build on its state.
  for (size_t i = 0; i < engine.size(); ++i) ASSERT_EQ(engine[i], model[i]) << "frame " << i + 1;
}

// At scale 1 a stall is cut to 1/3, 0.1 or 0.05 seconds, about 16, 6 and 1 fixed steps.
INSTANTIATE_TEST_SUITE_P(Settings, TimeTrajectoryTest,
                         ::testing::Values(Trajectory{0.02f, 1.0f / 3.0f}, Trajectory{0.0166f, 0.1f},
                                           Trajectory{0.05f, 0.05f}));

}  // namespace
