// Native records behind managed handles released from two threads at once: compute buffers disposed on
// the main thread while the finalizer's thread frees others, on-screen keyboard handles finalized while
// the main thread opens and reads others, and playable unique IDs drawn on four threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/CameraBindings.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Player/SceneBindings.h"
#include "Runtime/Settings/OnScreenKeyboard.h"

using namespace engine_api_test;

namespace {

// Counts by walking the list of live buffers. Tests compare it with an earlier count, so buffers
// that other tests left alive do not disturb them.
size_t LiveBuffers() {
  size_t count = 0;
  ForEachComputeBuffer([&](const ComputeBuffer&) { ++count; });
  return count;
}

TEST(HandleReleaseThreadTest, BuffersDisposedOnMainWhileTheFinalizerFreesOthers) {
  EnsureStarted();
  NullGfxDevice device;
  // The device lives on this test's stack, so it has to be taken out again before the test
  // returns.
  SetGfxDevice(&device);
  const size_t before = LiveBuffers();
  constexpr int kCount = 200;
  std::vector<OrvexEngine_ComputeBuffer_o*> disposed;
  std::vector<OrvexEngine_ComputeBuffer_o*> finalized;
  std::vector<uint32_t> handles;
  for (int i = 0; i < 2 * kCount; ++i) {
    auto* buffer = reinterpret_cast<OrvexEngine_ComputeBuffer_o*>(ScriptingObjectNew(Class("OrvexEngine", "ComputeBuffer")));
    // The handle keeps the managed object from being collected, so that the runtime's own
    // finalizer cannot free the buffer in the middle of the test.
    handles.push_back(ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(buffer)));
    OrvexEngine_ComputeBuffer_ctor(buffer, 8, 4, 0, nullptr);
    (i % 2 == 0 ? disposed : finalized).push_back(buffer);
  }
  ASSERT_EQ(before + 2 * kCount, LiveBuffers());
  std::thread finalizer([&] {
    for (OrvexEngine_ComputeBuffer_o* buffer : finalized)
      ComputeBuffer_CUSTOM_DestroyBuffer(reinterpret_cast<ScriptingObjectPtr>(buffer));
  });
  for (OrvexEngine_ComputeBuffer_o* buffer : disposed) {
    OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr);
    // A second Dispose must find nothing left to free.
    OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr);
  }
  // The counts and the m_Ptr checks need both threads to be done; the join also makes the other
  // thread's writes visible here.
  finalizer.join();
  EXPECT_EQ(before, LiveBuffers());
  for (auto* list : {&disposed, &finalized})
    for (OrvexEngine_ComputeBuffer_o* buffer : *list) EXPECT_EQ(0, buffer->m_Ptr);
  for (uint32_t handle : handles) ScriptingGCHandleFree(handle);
  SetGfxDevice(nullptr);
}

TEST(HandleReleaseThreadTest, UniqueIdsOnFourThreadsNeverRepeat) {
  EnsureStarted();
  DirectorManager director;
  constexpr int kPerThread = 5000;
  // Sized before the threads start, so the references they hold stay valid. Each thread appends
  // only to its own vector and needs no lock for it.
  std::vector<std::vector<int32_t>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& ids : drawn)
    threads.emplace_back([&ids] {
      for (int i = 0; i < kPerThread; ++i) ids.push_back(Playable_CUSTOM_GenerateUniqueId());
    });
  for (std::thread& thread : threads) thread.join();
  std::set<int32_t> all;
  for (const auto& ids : drawn) {
    // Within one thread the IDs must rise. Equal neighbours would still count as sorted; the size
    // of the set below catches those.
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    all.insert(ids.begin(), ids.end());
  }
  // 4 * 5000 = 20000 distinct IDs, with 1 the smallest and 20000 the largest, leave no room for a
  // gap either.
  EXPECT_EQ(4u * kPerThread, all.size());
  EXPECT_EQ(1, *all.begin());
  EXPECT_EQ(4 * kPerThread, *all.rbegin());
}

// Each keyboard finalizer frees its own record, and none of them reaches the platform's keyboard, which
// only the main thread may touch.
std::atomic<std::thread::id> gMainThread;
std::atomic<int> gCallsOffMain{0};
std::atomic<int> gCalls{0};

// The platform callbacks capture nothing, so they report through globals. These are atomic because
// a callback reached from the finalizer's thread would count at the same time as one on the main
// thread.
void Count() {
  gCalls.fetch_add(1);
  if (std::this_thread::get_id() != gMainThread.load()) gCallsOffMain.fetch_add(1);
}

TEST(HandleReleaseThreadTest, FinalizersFreeTheirRecordsAndLeaveThePlatformToTheMainThread) {
  EnsureStarted();
  // Has to be set before the first keyboard opens, since Count compares every caller with it.
  gMainThread = std::this_thread::get_id();
  gCalls = 0;
  gCallsOffMain = 0;
  OnScreenKeyboardPlatform platform;
  platform.create = [](int, bool, bool, bool, bool, const char*, const char*) { Count(); };
  platform.show = platform.hide = [] { Count(); };
  platform.isDone = [] {
    Count();
    return true;
  };
  SetOnScreenKeyboardPlatform(platform);
  constexpr int kCount = 200;
  std::vector<OrvexEngine_TouchScreenKeyboard_o*> finalized;
  std::vector<uint32_t> handles;
  for (int i = 0; i < kCount; ++i) {
    OrvexEngine_TouchScreenKeyboard_o* keyboard =
        OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, ScriptingStringNew("x"), 0, true, false, nullptr);
    handles.push_back(ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(keyboard)));
    finalized.push_back(keyboard);
  }
  std::thread finalizer([&] {
    for (OrvexEngine_TouchScreenKeyboard_o* keyboard : finalized)
      OrvexEngine_TouchScreenKeyboard_Finalize(keyboard, nullptr);
  });
  for (int i = 0; i < kCount; ++i) {
    OrvexEngine_TouchScreenKeyboard_o* keyboard =
        OrvexEngine_TouchScreenKeyboard_Open_NotSecure(nullptr, ScriptingStringNew("y"), 0, true, false, nullptr);
    EXPECT_TRUE(OrvexEngine_TouchScreenKeyboard_get_done(keyboard, nullptr));
    // Alternates between true and false, so that both showing and hiding are exercised.
    OrvexEngine_TouchScreenKeyboard_set_active(keyboard, i % 2 == 0, nullptr);
    OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
  }
  finalizer.join();
  for (OrvexEngine_TouchScreenKeyboard_o* keyboard : finalized) EXPECT_EQ(0, keyboard->m_Ptr);
  // With 200 per loop, the sum is 400 for the opens of both loops plus 400 for the 200 done reads
  // and 200 active changes, 800 in all. Any call from a finalizer would push the total past it.
  EXPECT_EQ(2 * kCount + 2 * kCount, gCalls.load());
  EXPECT_EQ(0, gCallsOffMain.load());
  for (uint32_t handle : handles) ScriptingGCHandleFree(handle);
  SetOnScreenKeyboardPlatform({});
  // Takes a show request that the opens may have left pending, so that it does not carry over into
  // a later test.
  TakeKeyboardShowRequest();
}

}  // namespace
