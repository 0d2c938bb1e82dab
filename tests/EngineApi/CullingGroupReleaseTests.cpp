// A culling group's release from scripts: Dispose on the main thread releases it at once; the finalizer,
// on a thread of its own, logs the error and leaves the release to the main thread's next message pass,
// so the registry the main thread culls with is never touched from the finalizer's thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/CurveBindings.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

const char kNotDisposed[] =
    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely "
    "result in a crash.";

std::vector<CullingGroupScriptHandle> gFreed;
void RecordFree(CullingGroupScriptHandle handle) { gFreed.push_back(handle); }
const CullingGroupScriptingHooks kHooks = {nullptr, &RecordFree};

class CullingGroupReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    gFreed.clear();
    SetCullingGroupScriptingHooks(&kHooks);
    if (GetMainThreadMessageQueue() == nullptr) CreateMainThreadMessageQueue();
    registry = GetCullingGroupRegistry();
    ASSERT_NE(registry, nullptr);
  }
  void TearDown() override { SetCullingGroupScriptingHooks(nullptr); }

  // A script object holding a registered native group with two script handles.
  OrvexEngine_CullingGroup_o* NewGroup(CullingGroupScriptHandle first) {
    auto* group = NewObjectWithLabel<CullingGroup>(kMemCulling, __FILE__, __LINE__);
    group->SetScriptHandles(first, first + 1);
    registry->AddGroup(*group);
    auto* object = reinterpret_cast<OrvexEngine_CullingGroup_o*>(travik::vm::Object::New(Class("OrvexEngine", "CullingGroup")));
    object->m_Ptr = reinterpret_cast<intptr_t>(group);
    return object;
  }

  CullingGroupRegistry* registry = nullptr;
};

TEST_F(CullingGroupReleaseTest, DisposeReleasesAtOnceAndASecondDisposeDoesNothing) {
  const int32_t before = registry->GetGroupCount();
  OrvexEngine_CullingGroup_o* group = NewGroup(40);
  EXPECT_EQ(registry->GetGroupCount(), before + 1);
  OrvexEngine_CullingGroup_Dispose(group, nullptr);
  EXPECT_EQ(group->m_Ptr, 0);
  EXPECT_EQ(registry->GetGroupCount(), before);
  EXPECT_EQ(gFreed, (std::vector<CullingGroupScriptHandle>{40, 41}));
  OrvexEngine_CullingGroup_Dispose(group, nullptr);
  EXPECT_EQ(gFreed.size(), 2u);
  // A disposed group's finalizer has nothing to report.
  ::testing::internal::CaptureStdout();
  OrvexEngine_CullingGroup_Finalize(group, nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout().find(kNotDisposed), std::string::npos);
}

TEST_F(CullingGroupReleaseTest, TheFinalizerThreadLogsAndTheMainThreadReleases) {
  const int32_t before = registry->GetGroupCount();
  OrvexEngine_CullingGroup_o* group = NewGroup(50);
  CullingGroup* native = reinterpret_cast<CullingGroup*>(group->m_Ptr);
  ::testing::internal::CaptureStdout();
  std::thread finalizer([group] { CullingGroup_CUSTOM_FinalizerFailure(reinterpret_cast<ScriptingObjectPtr>(group)); });
  finalizer.join();
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find(kNotDisposed), std::string::npos) << printed;
  EXPECT_EQ(group->m_Ptr, 0);
  // Untouched until the main thread runs its messages.
  EXPECT_EQ(registry->GetGroupCount(), before + 1);
  EXPECT_EQ(native->GetRegistryIndex(), before);
  EXPECT_TRUE(gFreed.empty());
  ProcessMainThreadMessages(*GetMainThreadMessageQueue());
  EXPECT_EQ(registry->GetGroupCount(), before);
  EXPECT_EQ(gFreed, (std::vector<CullingGroupScriptHandle>{50, 51}));
}

TEST_F(CullingGroupReleaseTest, TheManagedFinalizerReportsAGroupNeverDisposed) {
  const int32_t before = registry->GetGroupCount();
  OrvexEngine_CullingGroup_o* group = NewGroup(60);
  ::testing::internal::CaptureStdout();
  OrvexEngine_CullingGroup_Finalize(group, nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find(kNotDisposed), std::string::npos);
  EXPECT_EQ(group->m_Ptr, 0);
  ProcessMainThreadMessages(*GetMainThreadMessageQueue());
  EXPECT_EQ(registry->GetGroupCount(), before);
  EXPECT_EQ(gFreed.size(), 2u);
}

}  // namespace
