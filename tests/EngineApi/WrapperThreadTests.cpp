// Threads: several threads making a wrapper's first call at once all resolve it and get its native.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"

using namespace engine_api_test;

namespace {

TEST(WrapperThreadTest, ThreadsRacingTheFirstCallAllReachTheNative) {
  EnsureStarted();
  constexpr int kThreads = 4;
  std::atomic<int> ready{0};
  std::vector<OrvexEngine_Quaternion_t> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      OrvexEngine_Quaternion_t q{1.0f + i, 2, 3, 4}, out{};
      OrvexEngine_Quaternion_INTERNAL_CALL_Inverse(nullptr, &q, &out, nullptr);
      results[i] = out;
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(-1.0f - i, results[i].x);
    EXPECT_EQ(4.0f, results[i].w);
  }
}

}  // namespace
