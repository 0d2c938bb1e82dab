// The script-cache registry from two threads: the preload thread binds the scripts it reads while the
// main thread binds components added by code, so both build and release records of one class at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"

using namespace bridge_test;

namespace {

TEST(ScriptCacheThreadTest, TwoThreadsBuildingOneClassShareOneRecordAndReleaseItOnce) {
  ScopedMonoManager manager;
  ScriptingClassPtr klass = Class("Bridge.Scripts", "Lifecycle");
  const int before = GetScriptCacheRegistrySize();
  for (int round = 0; round < 50; ++round) {
    std::atomic<int> ready{0};
    MonoScriptCache* seen[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        seen[i] = AcquireScriptCache(klass, false, nullptr);
        ScriptingThreadDetach(thread);
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(3, seen[0]->GetRefCount());
    std::thread releaser([&] { seen[0]->Release(); });
    seen[1]->Release();
    releaser.join();
    EXPECT_EQ(before, GetScriptCacheRegistrySize());
  }
}

}  // namespace
