// An Animator playing a controller that keeps no binding set of its own (a stand-in over a machine of two
// states, Walk and Run, each playing a clip of three position curves on Hips): the Animator binds the
// clips itself, and a bool set through it moves the machine from Walk to Run, after which Hips follows
// the Run clip at the state's time.
#include <memory>
#include <vector>

#include "Animation/Animator/AnimatorTestSupport.h"
#include "Animation/BlendTreeSupport.h"
#include "Animation/Controllers/ControllerStandIn.h"
#include "Animation/MotionTestSupport.h"
#include "Animation/StateMachineSupport.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace animator_test {
namespace {

constexpr uint32_t kRunning = 7;

TEST_F(AnimatorScene, AControllerWithoutABindingSetIsBoundByTheAnimatorAndFollowsItsParameters) {
  kinemo::memory::ChainedAllocator constants;
  // Made as engine objects are: the fixture's tear-down destroys it after the Animator.
  auto& controller = *NewObjectWithLabel<controller_playable_test::ControllerStandIn>(kMemAnimation, __FILE__, __LINE__);
  kinemo_test::MachineSpec machine;
  machine.states.resize(2);
  machine.states[0].id = animation_test::Crc("Walk");
  machine.states[1].id = animation_test::Crc("Run");
  machine.states[0].transitions.push_back(kinemo_test::TransitionSpec{{{kinemo::kConditionIf, kRunning, 0}}, 1, 0.0f});
  controller.constant =
      controller_playable_test::BuildController(constants, {machine}, {{0, 0, 1}}, {{kRunning, kinemo::kBoolType}});
  // Walk moves Hips along x at 1 unit a second, Run at 3; both clips last 10 s.
  std::vector<std::unique_ptr<motion_test::MotionClip>> motions;
  std::vector<AnimationClip*> clips;
  kinemo::StateMachineConstant& constant = *controller.constant->m_StateMachineArray[0];
  for (uint32_t k = 0; k < 2; ++k) {
    const float speed = k == 0 ? 1.0f : 3.0f;
    motions.push_back(std::make_unique<motion_test::MotionClip>(
        std::vector<motion_test::Curve>{[speed](float t) { return speed * t; }, [](float) { return 0.0f; },
                                        [k](float) { return float(k); }},
        0.0f, 10.0f, 8.0f));
    auto* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
    clip->m_MuscleClip = motions.back()->muscle;
    clip->m_MuscleClipSize = 1;
    GenericBinding hips;
    hips.path = animation_test::Crc("Hips");
    hips.attribute = kBindTransformPosition;
    hips.classID = kClassIDTransform;
    clip->m_ClipBindingConstant.genericBindings.push_back(hips);
    clips.push_back(clip);
    controller.clips.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
    kinemo::StateConstant& state = *constant.m_StateConstantArray[k];
    state.m_MotionSetCount = 1;
    state.m_BlendTreeConstantIndexArray.Set(kinemo::NewElements<int32_t>(constants, 1));
    state.m_BlendTreeConstantIndexArray[0] = 0;
    state.m_BlendTreeCount = 1;
    state.m_BlendTreeConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::BlendTreeConstant>>(constants, 1));
    state.m_BlendTreeConstantArray[0].Set(kinemo_test::BuildTree(constants, {kinemo_test::Leaf(k, 10.0f)}));
  }

  Animator& animator = AddAnimator(nullptr);
  animator.SetController(&controller);
  ASSERT_TRUE(animator.IsInitialised()) << "the Animator binds the stand-in's clips itself";
  for (int frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 5) { EXPECT_EQ(animator.SetBool(static_cast<int32_t>(kRunning), true), kParameterDone); }
    Step();
    const kinemo::AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(0);
    const bool running = frame >= 5;
    EXPECT_EQ(static_cast<uint32_t>(info.m_Name), running ? animation_test::Crc("Run") : animation_test::Crc("Walk"));
    const float time = info.m_NormalizedTime * 10.0f;
    const Vector3f position = m_Hips->GetLocalPosition();
    EXPECT_NEAR(position.x, (running ? 3.0f : 1.0f) * time, 1e-4f);
    EXPECT_EQ(position.z, running ? 1.0f : 0.0f);
  }
  animator.SetController(nullptr);
  for (AnimationClip* clip : clips) {
    clip->m_MuscleClip = nullptr;  // the test's motions own them
    DestroySingleObject(clip);
  }
}

}  // namespace
}  // namespace animator_test
