// Threads: two threads asking for one object's wrapper end with one managed object, the counted
// attachment table holds four threads, and scoped attachments let four threads call managed code at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "gc/GarbageCollector.h"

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

TEST(WrapperThreadTest, ScopedAttachmentsLetFourThreadsCallManagedCode) {
  EnsureRuntimeStarted();
  ScriptingMethodPtr describe = Method("Bridge.Tests", "Calls", "Describe");
  ASSERT_NE(nullptr, describe);
  {
    // The main thread is the runtime's own: nothing to attach.
    ScopedThreadAttach onMain(ScriptingDomainGet());
    EXPECT_FALSE(onMain.Attached());
  }
  constexpr int kThreads = 4;
  constexpr int kCalls = 50;
  std::atomic<int> started{0};
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
#if defined(__SANITIZE_THREAD__)
  // A collection stops the other attached threads with signals, which the thread sanitizer holds back
  // while they run, so it would never end: none runs while the four threads call.
  travik::gc::GarbageCollector::Disable();
#endif
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ScopedThreadAttach attach(ScriptingDomainGet());
      if (!attach.Attached() || ScriptingThreadCurrent() == nullptr) {
        failures[i] = "not attached";
        return;
      }
      {
        // An inner scope leaves the outer attachment alone.
        ScopedThreadAttach nested(ScriptingDomainGet());
        if (nested.Attached()) failures[i] = "attached twice";
      }
      if (ScriptingThreadCurrent() == nullptr) failures[i] = "the inner scope detached";
      // All four call at the same time.
      started.fetch_add(1);
      while (started.load() < kThreads) std::this_thread::yield();
      for (int call = 0; call < kCalls && failures[i].empty(); ++call) {
        ScriptingInvocation invocation(describe);
        invocation.arguments.AddBoolean(call % 2 == 0);
        invocation.arguments.AddInt(i);
        invocation.arguments.AddFloat(0.5f);
        invocation.arguments.AddString(("thread" + std::to_string(i)).c_str());
        invocation.arguments.AddInt64(call);
        invocation.arguments.AddEnum(1);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.Invoke(&exception);
        const std::string want = std::string(call % 2 == 0 ? "true " : "false ") + std::to_string(i) + " 50 thread" +
                                 std::to_string(i) + " " + std::to_string(call) + " 1";
        const std::string got =
            result != nullptr ? ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(result)).c_str() : "";
        if (exception != nullptr || got != want) failures[i] = "call " + std::to_string(call) + ": " + got;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
#if defined(__SANITIZE_THREAD__)
  travik::gc::GarbageCollector::Enable();
#endif
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ("", failures[i]) << "thread " << i;
  // Each scope detached its thread on leaving: a new thread attaches afresh.
  bool fresh = false;
  std::thread([&] {
    fresh = ScriptingThreadCurrent() == nullptr;
    ScopedThreadAttach attach(ScriptingDomainGet());
    fresh = fresh && attach.Attached();
  }).join();
  EXPECT_TRUE(fresh);
}

}  // namespace
