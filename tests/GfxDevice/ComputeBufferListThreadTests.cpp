#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace {

// Records are made on one thread and destroyed on another, as the managed finaliser does, while more
// threads make and destroy their own: the list must come out whole and empty.
TEST(ComputeBufferList, RecordsDestroyedOnOtherThreadsLeaveTheListWhole) {
  // Installed before any thread starts: the accessor is a plain pointer written at start-up.
  NullGfxDevice device;
  SetGfxDevice(&device);
  constexpr int kThreads = 4;
  constexpr int kRounds = 300;
  std::atomic<ComputeBuffer*> handOver[kRounds] = {};
  std::thread finaliser([&] {
    for (int i = 0; i < kRounds; ++i) {
      ComputeBuffer* record;
      while ((record = handOver[i].load(std::memory_order_acquire)) == nullptr) std::this_thread::yield();
      delete record;
    }
  });
  std::vector<std::thread> makers;
  for (int t = 0; t < kThreads; ++t)
    makers.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) {
        ComputeBuffer own(1, 4, 0);
        ComputeBuffer other(2, 4, 2);
      }
    });
  for (int i = 0; i < kRounds; ++i) handOver[i].store(new ComputeBuffer(1, 4, 0), std::memory_order_release);
  for (std::thread& maker : makers) maker.join();
  finaliser.join();
  int live = 0;
  ForEachComputeBuffer([&](const ComputeBuffer&) { ++live; });
  EXPECT_EQ(live, 0);
  SetGfxDevice(nullptr);
}

}  // namespace
