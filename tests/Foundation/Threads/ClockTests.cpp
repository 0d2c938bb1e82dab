#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

TEST(ClockTests, TheFirstCallIsNearZero) {
  // The origin belongs to the whole process, so the first call is made in a fresh one.
  const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(GetMonotonicTimeSeconds() < 0.01 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, previousStyle);
}

TEST(ClockTests, TimeIsMonotonicAndFollowsSleeps) {
  double previous = GetMonotonicTimeSeconds();
  for (int i = 0; i < 1000; ++i) {
    const double now = GetMonotonicTimeSeconds();
    ASSERT_GE(now, previous);
    previous = now;
  }
  const double beforeSleep = GetMonotonicTimeSeconds();
  Thread::Sleep(0.02);
  // A hair of slack for the conversion to seconds.
  EXPECT_GE(GetMonotonicTimeSeconds() - beforeSleep, 0.0199);
}

struct ClockReader {
  Thread thread;
  bool monotonic = true;
  double first = -1.0;
  double last = -1.0;
  static void* Entry(void* data) {
    ClockReader* self = static_cast<ClockReader*>(data);
    self->first = GetMonotonicTimeSeconds();
    double previous = self->first;
    for (int i = 0; i < 2000; ++i) {
      const double now = GetMonotonicTimeSeconds();
      if (now < previous) self->monotonic = false;
      previous = now;
    }
    self->last = previous;
    return nullptr;
  }
};

TEST(ClockTests, ReadsFromSeveralThreadsAgreeOnOneOrigin) {
  ClockReader readers[4];
  for (ClockReader& reader : readers) reader.thread.Run(&ClockReader::Entry, &reader);
  for (ClockReader& reader : readers) reader.thread.WaitForExit();
  const double mainThreadNow = GetMonotonicTimeSeconds();
  for (const ClockReader& reader : readers) {
    EXPECT_TRUE(reader.monotonic);
    EXPECT_GE(reader.first, 0.0);
    // A tick difference wrapping around would show as centuries.
    EXPECT_LE(reader.last, mainThreadNow);
  }
}

TEST(ClockTests, TicksToNanoseconds) {
  EXPECT_EQ(TicksToNanoseconds(0), 0u);

  const double secondsBefore = GetMonotonicTimeSeconds();
  const uint64_t ticksBefore = GetAbsoluteTimeTicks();
  Thread::Sleep(0.02);
  const uint64_t ticksAfter = GetAbsoluteTimeTicks();
  const double secondsAfter = GetMonotonicTimeSeconds();

  const uint64_t nanoseconds = TicksToNanoseconds(ticksAfter - ticksBefore);
  EXPECT_GE(nanoseconds, 20000000u);
  // The tick interval lies inside the interval measured in seconds around it.
  EXPECT_LE(static_cast<double>(nanoseconds), (secondsAfter - secondsBefore) * 1e9 + 1.0);
}

}  // namespace
