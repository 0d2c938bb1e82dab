#pragma once
// An Animator on a small hierarchy (Root, Root/Hips, Root/Hips/Spine) playing one of the data builder's
// controllers (Content/TestData/controllers.desc, whose clip animates Hips/Spine), stepped frame by frame
// through the director's two stages with a time manager on a clock of its own.
#include <gtest/gtest.h>

#include "Animation/Assets/AnimationTestSupport.h"
#include "BuildPaths.h"
#include "Files/FilesTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Objects/GameObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayablePortPool.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace animator_test {

inline double gClock = 0.0;
inline double TestClock() { return gClock; }

class AnimatorScene : public files_test::PersistentManagerTest {
 protected:
  static constexpr int32_t kLocomotion = 1, kStriker = 2;

  void SetUp() override {
    files_test::PersistentManagerTest::SetUp();
    GetPersistentManager().SetDataFolder(build_paths::kTestDataDir);
    game_object_tests::BuildMessageTable([] { Animator::RegisterMessageHandlers(); });
    gClock = 0.0;
    m_Time.SetClock(&TestClock);
    m_Time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &m_Time);
    m_Hierarchy = std::make_unique<animation_test::Hierarchy>("Root");
    m_Hips = &m_Hierarchy->Add(m_Hierarchy->Root(), "Hips");
    m_Spine = &m_Hierarchy->Add(*m_Hips, "Spine");
  }
  void TearDown() override {
    m_Hierarchy.reset();
    GetDirectorManager().RunStage(3);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    files_test::PersistentManagerTest::TearDown();
  }

  AnimatorController* Controller(int32_t localID) {
    return PPtr<AnimatorController>(GetPersistentManager().InstanceIDFromPathAndLocalID("controllers.assets", localID))
        .Get();
  }
  // An Animator on the root playing the controller (null: none).
  Animator& AddAnimator(AnimatorController* controller) {
    GameObject& root = *m_Hierarchy->Root().GetGameObjectPtr();
    auto* animator = static_cast<Animator*>(AddComponent(root, kClassIDAnimator, nullptr, nullptr));
    EXPECT_NE(animator, nullptr);
    animator->SetController(controller);
    return *animator;
  }
  // One frame of delta seconds through the director's frame stages.
  void Step(float delta = 0.125f) {
    gClock += delta;
    m_Time.Update();
    DirectorManager& director = GetDirectorManager();
    director.AdvanceFrameTime();
    director.RunStage(3);
    director.RunStage(4);
  }

  // Three workers beside the main thread: the passes' jobs run on them.
  ScopedJobSystem m_Jobs{4};
  TimeManager m_Time{kMemBaseObject, CreationMode::Register};
  std::unique_ptr<animation_test::Hierarchy> m_Hierarchy;
  Transform* m_Hips = nullptr;
  Transform* m_Spine = nullptr;
};

}  // namespace animator_test
