// Script field command caches built by several threads at once: the first published cache is the one
// every thread uses, and the others are freed by the threads that built them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"

using namespace bridge_test;

namespace {

TEST(ScriptFieldThreadTest, EightThreadsBuildingOneClassPublishOneList) {
  EnsureRuntimeStarted();
  ScopedMonoManager manager({"OrvexEngine.dll", "BridgeEngine.dll", "BridgeScripts.dll", "ScriptFieldScripts.dll"});
  ScriptingClassPtr klass = Class("Fields.Tests", "Twenty");
  ASSERT_NE(nullptr, klass);
  constexpr int kThreads = 8;
  for (int round = 0; round < 10; ++round) {
    MonoScriptCache* record = AcquireScriptCache(klass, false, nullptr);
    // Each round starts from an empty slot: a fresh record.
    ASSERT_EQ(nullptr, record->GetSerializationLayout());
    std::atomic<int> ready{0};
    const ScriptFieldCommandList* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
        ready.fetch_add(1);
        while (ready.load() < kThreads) std::this_thread::yield();
        uint8_t reported = 0;
        seen[i] = GetCachedScriptFieldCommands(record, kScriptFieldsTypeTree, reported);
        ScriptingThreadDetach(thread);
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_NE(nullptr, seen[0]);
    for (int i = 1; i < kThreads; ++i) EXPECT_EQ(seen[0], seen[i]);
    EXPECT_EQ(20u, seen[0]->commands.size());
    auto* cache = static_cast<const ScriptFieldCommandCache*>(record->GetSerializationLayout());
    EXPECT_EQ(FindScriptFieldCommands(*cache, kScriptFieldsTypeTree), seen[0]);
    // The registry lets the record go with the last release, and the record its cache.
    record->Release();
  }
}

}  // namespace
