// Threads: two threads asking for one object's wrapper end with one managed object, and the counted
// attachment table holds four threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

using namespace bridge_test;

namespace {

TEST(WrapperThreadTest, TwoThreadsGetOneWrapper) {
  ScopedMonoManager manager;
  for (int round = 0; round < 20; ++round) {
    GameObject* object = NewRegisteredObject<GameObject>();
    std::atomic<int> ready{0};
    ScriptingObjectPtr seen[2] = {nullptr, nullptr};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      threads.emplace_back([&, i] {
        ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        seen[i] = GetScriptingWrapperForObject(object);
        ScriptingThreadDetach(thread);
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(nullptr, seen[0]);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], object->GetCachedScriptingObject());
    DestroySingleObject(object);
  }
}

TEST(WrapperThreadTest, AFifthCountedAttachmentGetsTokenZero) {
  EnsureRuntimeStarted();
  constexpr int kHolders = kCountedThreadAttachEntries;
  std::atomic<int> attached{0};
  std::atomic<bool> release{false};
  std::vector<uintptr_t> tokens(kHolders, 0);
  std::vector<std::thread> holders;
  for (int i = 0; i < kHolders; ++i) {
    holders.emplace_back([&, i] {
      tokens[i] = AttachThreadToScriptingCounted(ScriptingDomainGet());
      // Nested attachments of the same thread count, not take entries.
      AttachThreadToScriptingCounted(ScriptingDomainGet());
      attached.fetch_add(1);
      while (!release.load()) std::this_thread::yield();
      DetachThreadFromScriptingCounted();
      EXPECT_NE(nullptr, ScriptingThreadCurrent());
      DetachThreadFromScriptingCounted();
      EXPECT_EQ(nullptr, ScriptingThreadCurrent());
    });
  }
  while (attached.load() < kHolders) std::this_thread::yield();
  for (uintptr_t token : tokens) EXPECT_NE(0u, token);

  uintptr_t fifth = 1;
  bool detached = true;
  std::thread([&] {
    fifth = AttachThreadToScriptingCounted(ScriptingDomainGet());
    detached = DetachThreadFromScriptingCounted();
  }).join();
  EXPECT_EQ(0u, fifth);
  EXPECT_FALSE(detached);

  release.store(true);
  for (std::thread& thread : holders) thread.join();
  uintptr_t later = 0;
  std::thread([&] {
    later = AttachThreadToScriptingCounted(ScriptingDomainGet());
    if (later != 0) DetachThreadFromScriptingCounted();
  }).join();
  EXPECT_NE(0u, later);
}

}  // namespace
