// The entry-point resolver opens the image under a one-time guard that any thread may reach first.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GLES/GLESEntryPoints.h"

namespace {

TEST(EntryPointResolver, EightThreadsRaceToTheOneTimeGuard) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::vector<void*> answers(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      answers[t] = ResolveGLEntryPoint(t % 2 ? "glBindTexture" : "glUseProgram");
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_NE(answers[t], nullptr) << t;
    EXPECT_EQ(answers[t], answers[t % 2]) << t;
  }
}

}  // namespace
