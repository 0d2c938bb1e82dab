#pragma once
// The time manager on a clock the test moves: each Step is one 60 Hz frame unless told otherwise.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace game_test {

inline double gClock = 0.0;
inline double Clock() { return gClock; }

class FrameTime {
 public:
  FrameTime() {
    gClock = 0.0;
    m_Time.SetClock(&Clock);
    m_Time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &m_Time);
    // The frames after a reset start from a fixed delta; run until the clock's own steps show.
    for (int i = 0; i < 8 && std::fabs(m_Time.GetDeltaTime() - 1.0f / 60.0f) > 1e-6f; ++i) Step();
    EXPECT_NEAR(1.0f / 60.0f, m_Time.GetDeltaTime(), 1e-6f);
  }
  ~FrameTime() { SetManagerInContext(kManagerSlotTimeManager, nullptr); }
  void SetTimeScale(float scale) { m_Time.SetTimeScale(scale); }
  // Physics steps as long as the frames.
  void SetFixedStep(float seconds) { m_Time.SetFixedDeltaTime(seconds); }
  void Step(double seconds = 1.0 / 60.0) {
    gClock += seconds;
    m_Time.Update();
  }

 private:
  TimeManager m_Time{kMemBaseObject, CreationMode::Register};
};

}  // namespace game_test
