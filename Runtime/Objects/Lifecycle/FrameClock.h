#pragma once
// Stands in for the TimeManager's clock until the player subsystem builds the TimeManager: the four
// values the object layer reads from it, kept in one settable record. The player loop (and, until it
// exists, tests) writes them; the TimeManager, once built, takes over this record's role and these
// accessors read from it instead. Main thread only.
#include <cstdint>

struct FrameClock {
  // The time of the current fixed step, in seconds.
  double fixedStepTime = 0.0;
  // The time of the current frame, in seconds.
  double frameTime = 0.0;
  // Increased by one by the time update of every frame.
  int32_t frameCount = 0;
  // True while the fixed-step loop runs.
  bool inFixedStep = false;
};

// Written by the time manager several times per frame: an inline access rather than a call.
extern constinit FrameClock gFrameClock;
inline FrameClock& GetFrameClock() { return gFrameClock; }

// The fixed-step time while the fixed-step loop runs, the frame time otherwise.
inline double GetFrameClockCurrentTime() {
  const FrameClock& clock = GetFrameClock();
  return clock.inFixedStep ? clock.fixedStepTime : clock.frameTime;
}
