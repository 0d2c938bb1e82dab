/*
 * Supplies the controller playable tests with a controller built in memory and a rig of clips
 * whose output can be worked out by hand. BuildController turns specs into a constant, which the
 * test stores in a ControllerStandIn. ClipRig::GiveStatesClips then adds blend trees to that
 * constant's machine, lists the clips in the controller and fills the binding table, so it runs
 * after BuildController. Evaluation reads the rig's context and input and writes into what Output
 * creates, so the rig must outlive every evaluation.
 */
#pragma once
// A controller whose constant, behaviours and clips a test sets directly (the asset's loading is tested
// apart), machines built from specs into it, and clips whose one float reads 10 x the clip's index plus
// the clip's time (1 s long), with the evaluation context that binds them.
#include <memory>
#include <utility>
#include <vector>

#include "Animation/BlendTreeSupport.h"
#include "Animation/MotionTestSupport.h"
#include "Animation/StateMachineSupport.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

namespace controller_playable_test {

// A controller whose constant, behaviours and clips a test sets directly.
class ControllerStandIn final : public RuntimeAnimatorController {
 public:
  ControllerStandIn() : RuntimeAnimatorController(kMemAnimation, CreationMode::Register) { AllocateInstanceID(); }
  kinemo::ControllerConstant* GetControllerConstant() const override { return constant; }
  kinemo::AnimationSet* GetAnimationSet() const override { return nullptr; }
  const ClipReferences& GetClipList() const override { return clips; }
  EngineString NameOfHash(uint32_t) const override { return EngineString(""); }
  const BehaviourReferences& GetBehaviourList() const override { return behaviours; }
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override {
    return description;
  }
  // Comes back empty whatever clips holds; a caller that needs the entries reads GetClipList.
  dynamic_array<int32_t> CopyClipList() const override { return dynamic_array<int32_t>(kMemTempAlloc); }

  // Not freed here: the memory belongs to the allocator handed to BuildController, which must
  // outlive this controller's use.
  kinemo::ControllerConstant* constant = nullptr;
  ClipReferences clips{kMemDynamicArray};
  BehaviourReferences behaviours{kMemDynamicArray};
  kinemo::StateMachineBehaviourVectorDescription description;
};

// machine indexes the machines given to BuildController and is not range checked. With states
// filled by GiveStatesClips motionSet must be 0, as each state gets one set.
struct LayerSpec {
  uint32_t machine;
  uint32_t motionSet;
  float weight;
};

// Machines from their specs, layers naming them, parameters (ID, type).
inline kinemo::ControllerConstant* BuildController(kinemo::memory::Allocator& allocator,
                                                   const std::vector<kinemo_test::MachineSpec>& machines,
                                                   const std::vector<LayerSpec>& layers,
                                                   const std::vector<std::pair<uint32_t, uint32_t>>& parameters) {
  auto* constant = kinemo::NewDefault<kinemo::ControllerConstant>(allocator);
  constant->m_StateMachineCount = static_cast<uint32_t>(machines.size());
  constant->m_StateMachineArray.Set(
      kinemo::NewElements<kinemo::OffsetPtr<kinemo::StateMachineConstant>>(allocator, constant->m_StateMachineCount));
  for (uint32_t m = 0; m < constant->m_StateMachineCount; ++m)
    constant->m_StateMachineArray[m].Set(kinemo_test::BuildMachine(allocator, machines[m]));
  // This must precede the loop, which takes its bound from m_LayerCount and writes through the
  // pointers set up here. A layer {0, 0, 1} then runs machine 0 with motion set 0 at weight 1.
  kinemo_test::FillPointers(allocator, constant->m_LayerCount, constant->m_LayerArray, layers.size());
  for (uint32_t l = 0; l < constant->m_LayerCount; ++l) {
    constant->m_LayerArray[l]->m_StateMachineIndex = layers[l].machine;
    constant->m_LayerArray[l]->m_StateMachineMotionSetIndex = layers[l].motionSet;
    constant->m_LayerArray[l]->m_DefaultWeight = layers[l].weight;
  }
  constant->m_Values.Set(kinemo_test::BuildParameters(allocator, parameters));
  return constant;
}

// Clips for a machine's states, one each, and the context that evaluates them.
struct ClipRig {
  // Declared ahead of defaults, whose initializer calls layout.Array(); members initialize in
  // declaration order.
  motion_test::Values layout{0, 0, 0, 1, 0};
  std::vector<std::unique_ptr<motion_test::MotionClip>> motions;
  std::vector<AnimationClip*> clips;
  std::vector<kinemo::ClipBindingEntry> table;
  // Every table entry points at this one index, so all clips drive the same float, value 0. The
  // table and input hold addresses inside the rig, so it must stay where it was built.
  int16_t floatIndex[1] = {0};
  kinemo::ValueArray* defaults = layout.Array();
  AnimationEvaluationContext context;
  kinemo::AvatarInput avatar;
  AnimationEvaluationInput input;

  ClipRig() {
    context.valueArrayConstant = layout.constant;
    context.defaultValues = defaults;
    input.avatarInput = &avatar;
  }
  ~ClipRig() {
    // Runs while motions is still alive, since members are destroyed after this body.
    for (AnimationClip* clip : clips) {
      clip->m_MuscleClip = nullptr;  // the test clip owns it
      DestroySingleObject(clip);
    }
  }
  // State k plays clip k through a one-leaf tree; the controller lists the clips.
  void GiveStatesClips(kinemo::StateMachineConstant& machine, kinemo::memory::Allocator& constants,
                       ControllerStandIn& controller) {
    // Call once per rig, with an empty controller list: table restarts at 0 while the clip lists
    // append, and state, leaf, list and table must share the index k. Sizing the table up front
    // also keeps its storage fixed.
    table.resize(machine.m_StateConstantCount);
    for (uint32_t k = 0; k < machine.m_StateConstantCount; ++k) {
      kinemo::StateConstant& state = *machine.m_StateConstantArray[k];
      state.m_MotionSetCount = 1;
      state.m_BlendTreeConstantIndexArray.Set(kinemo::NewElements<int32_t>(constants, 1));
      state.m_BlendTreeConstantIndexArray[0] = 0;
      state.m_BlendTreeCount = 1;
      state.m_BlendTreeConstantArray.Set(kinemo::NewElements<kinemo::OffsetPtr<kinemo::BlendTreeConstant>>(constants, 1));
      state.m_BlendTreeConstantArray[0].Set(kinemo_test::BuildTree(constants, {kinemo_test::Leaf(k)}));
      // Ranges of different clips never meet, so a value shows which clip plays: clip 2 at 0.25 s
      // reads 20.25. An even blend of clips 0 and 1, both at 0.5 s, gives 5.5.
      const float base = 10.0f * static_cast<float>(k);
      motions.push_back(std::make_unique<motion_test::MotionClip>(
          std::vector<motion_test::Curve>{[base](float t) { return base + t; }}, 0.0f, 1.0f, 32.0f));
      auto* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
      clip->m_MuscleClip = motions.back()->muscle;
      clip->m_MuscleClipSize = 1;
      clips.push_back(clip);
      controller.clips.push_back(PPtr<AnimationClip>(clip->GetInstanceID()));
      table[k].m_Clip = clip;
      table[k].m_CurveCount = 1;
      table[k].m_FloatIndex = floatIndex;
    }
    context.clipBindingTable = table.data();
    context.clipBindingCount = static_cast<uint32_t>(table.size());
  }
  // The caller owns the result and releases it with DestroyAnimationEvaluationOutput and the same
  // allocator.
  kinemo::AnimationEvaluationOutput* Output(kinemo::memory::Allocator& allocator) const {
    return kinemo::CreateAnimationEvaluationOutput(layout.constant, false, false, true, allocator);
  }
};

}  // namespace controller_playable_test
