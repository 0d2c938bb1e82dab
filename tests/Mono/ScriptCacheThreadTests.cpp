// Script components across threads: the script-cache registry, which the preload thread and the main
// thread both build and release records of, and the coroutine handle's finalizer, which runs on the
// runtime's finalizer thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/Bindings/ObjectBindings.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ScriptComponentSupport.h"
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

TEST(CoroutineTest, AFinalizedHandleFreesItsFinishedRecordOnlyOnTheMainThread) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Receiver"));
  gameObject.Activate();
  const int32_t before = GetLiveCoroutineCount();
  ScriptingObjectPtr handle = StartCoroutineByName(behaviour, "Iterate", nullptr);
  ASSERT_NE(nullptr, handle);
  world.RunFrame();  // the coroutine ends; the handle keeps the record
  EXPECT_EQ(before + 1, GetLiveCoroutineCount());
  std::thread finalizer([handle] { Coroutine_CUSTOM_ReleaseCoroutine(handle); });
  finalizer.join();
  // Handed over, not freed on the other thread.
  EXPECT_EQ(before + 1, GetLiveCoroutineCount());
  ProcessMainThreadMessages(*GetMainThreadMessageQueue());
  EXPECT_EQ(before, GetLiveCoroutineCount());
}

}  // namespace
