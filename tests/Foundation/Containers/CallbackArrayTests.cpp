/*
 * Checks how callback arrays run, drop and refuse their entries, how arguments reach the
 * callbacks, and where the arrays sit in the global callback block. The callbacks are plain
 * functions that leave their trace in the file-level gCalls or gSum, so a test reads those after
 * Invoke. RunAll clears gCalls before a run, while gSum is reset by the test that uses it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "Runtime/Foundation/Containers/CallbackArray.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"

namespace {

std::vector<int> gCalls;
// A different N gives a different function address, so Unregister can tell the entries apart while
// gCalls shows which one ran.
template <int N>
void Record() {
  gCalls.push_back(N);
}

std::vector<int> RunAll(const CallbackArray<>& array) {
  gCalls.clear();
  array.Invoke();
  return gCalls;
}

TEST(CallbackArrayTests, RunsInRegistrationOrderAndUnregistersTheFirstOccurrence) {
  CallbackArray<> array;
  array.Register(&Record<1>);
  array.Register(&Record<2>);
  array.Register(&Record<3>);
  EXPECT_EQ(RunAll(array), (std::vector<int>{1, 2, 3}));

  array.Unregister(&Record<2>);
  EXPECT_EQ(RunAll(array), (std::vector<int>{1, 3})) << "the others keep their order";
  array.Unregister(&Record<4>);
  EXPECT_EQ(RunAll(array), (std::vector<int>{1, 3})) << "an absent function changes nothing";

  // The array now holds 1, 3, 1. Dropping the first 1 leaves 3, 1, whereas dropping the last would
  // leave 1, 3.
  array.Register(&Record<1>);
  array.Unregister(&Record<1>);
  EXPECT_EQ(RunAll(array), (std::vector<int>{3, 1})) << "registered twice, unregistered once: still there once";
}

TEST(CallbackArrayTests, FullArrayReportsAndKeepsItsEntries) {
  CallbackArray<> array;
  for (uint32_t i = 0; i < CallbackArray<>::kMaxCallback; ++i) array.Register(&Record<1>);
  // Capture starts once the array is full, so the single expected entry belongs to the refused
  // registration.
  LogCapture capture;
  array.Register(&Record<2>);
  const std::vector<LogCapture::Entry> entries = capture.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].level, 0);
  // rfind with start position 0 can only match at the very beginning, so this is a prefix test
  // that leaves the line number free.
  EXPECT_EQ(entries[0].text.rfind("Callback registration failed. Increase kMaxCallback.\n \n"
                                  "(Filename: Runtime/Foundation/Containers/CallbackArray.cpp Line: ",
                                  0),
            0u)
      << entries[0].text;
  ASSERT_EQ(array.size(), 64u);
  for (uint32_t i = 0; i < array.size(); ++i) EXPECT_EQ(array[i], &Record<1>);
}

void AddsAnother();
CallbackArray<> gGrowing;
void AddsAnother() {
  gCalls.push_back(0);
  // Entry one adds the second, the second adds the third, and the third sees a size of 3 and
  // stops. Without the limit the pass would keep feeding itself.
  if (gGrowing.size() < 3) gGrowing.Register(&AddsAnother);
}

TEST(CallbackArrayTests, EntryRegisteredDuringARunRunsInTheSamePass) {
  gGrowing = CallbackArray<>();
  gGrowing.Register(&AddsAnother);
  EXPECT_EQ(RunAll(gGrowing).size(), 3u);
}

int gSum = 0;
void AddValue(int value) { gSum += value; }

TEST(CallbackArrayTests, ArraysPassTheirArguments) {
  CallbackArray<void(int)> array;
  array.Register(&AddValue);
  array.Register(&AddValue);
  gSum = 0;
  array.Invoke(21);
  EXPECT_EQ(gSum, 42);
}

TEST(GlobalCallbacksTests, BlockHoldsFortyTwoEmptyArraysAtTheirPositions) {
  GlobalCallbacks& block = GetGlobalCallbacks();
  EXPECT_EQ(&block, &GetGlobalCallbacks());
  EXPECT_EQ(sizeof(GlobalCallbacks), 42 * sizeof(CallbackArray<>));
  const char* base = reinterpret_cast<const char*>(&block);
  EXPECT_EQ(reinterpret_cast<const char*>(&block.LogMessageCallbacks) - base, 39 * sizeof(CallbackArray<>));
  EXPECT_EQ(reinterpret_cast<const char*>(&block.RendererTypeCallbacks[10]) - base, 38 * sizeof(CallbackArray<>));
  EXPECT_TRUE(block.SceneLoadedCallbacks.empty());
  EXPECT_TRUE(block.GraphicsDeviceEventCallbacks.empty());
}

}  // namespace
