// The per-character records of an avatar, the record a playable node hands up and the clip binding set:
// which records each constant and flag makes, their defaults, and every block given back.
#include <gtest/gtest.h>

#include <cstdint>

#include "Animation/LedgerAllocator.h"
#include "Runtime/Animation/Kinemo/AnimationSet.h"
#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace {

using kinemo::memory::ChainedAllocator;
using kinemo_test::LedgerAllocator;

// The traces print these as numbers, from 0 for kEmpty to 4 for kHumanWithoutAvatarSkeleton, so a
// new kind belongs at the end.
enum class Kind { kEmpty, kGenericSkeleton, kRootMotionBone, kHuman, kHumanWithoutAvatarSkeleton };

// Avatar skeleton of 5 nodes, human skeleton of 3.
kinemo::AvatarConstant* MakeConstant(Kind kind, ChainedAllocator& allocator) {
  // The node counts 5 and 3 differ on purpose of the checks: a pose of 5 was sized by the avatar
  // skeleton, one of 3 by the human's.
  kinemo::Skeleton* avatar = kind == Kind::kEmpty || kind == Kind::kHumanWithoutAvatarSkeleton
                                 ? nullptr
                                 : kinemo::CreateSkeleton(5, 0, allocator);
  kinemo::Human* human = nullptr;
  if (kind == Kind::kHuman || kind == Kind::kHumanWithoutAvatarSkeleton) {
    human = kinemo::NewDefault<kinemo::Human>(allocator);
    // The human carries a skeleton of its own, so it has one even in the kind whose avatar
    // skeleton is null.
    human->m_Skeleton.Set(kinemo::CreateSkeleton(3, 0, allocator));
    // A humanoid maps every required bone; which node each takes does not matter to the records.
    for (const int32_t bone : kinemo::kRequiredHumanBones) human->m_HumanBoneIndex[bone] = bone % 3;
  }
  // Node 2 lies within the 5 nodes of the avatar skeleton; -1 means that no bone drives the root
  // motion.
  const int32_t bone = kind == Kind::kRootMotionBone ? 2 : -1;
  return kinemo::CreateAvatarConstant(avatar, nullptr, nullptr, human, nullptr, bone, kinemo::xform(), allocator);
}

// Rules the table spells out: the matrix pose needs an avatar skeleton and no hierarchy; the
// avatar pose needs a hierarchy, an avatar skeleton and a human; motion needs applied root motion,
// a root motion bone or a human; the two human poses need a human alone.
TEST(AvatarRuntime, TheOutputHoldsWhatTheConstantAndTheFlagsAskFor) {
  struct Case {
    Kind kind;
    bool hierarchy, applyRootMotion;
    bool avatarPose, matrixPose, motion, humanPoses;
  };
  // Columns: kind, hierarchy, applied root motion, then the expected avatar pose, matrix pose,
  // motion and human poses. A human with a hierarchy, for example, gets all but the matrix pose.
  const Case cases[] = {
      {Kind::kEmpty, false, false, false, false, false, false},
      {Kind::kEmpty, true, true, false, false, true, false},
      {Kind::kGenericSkeleton, false, false, false, true, false, false},
      // A generic avatar gets no xform pose even with a hierarchy.
      {Kind::kGenericSkeleton, true, false, false, false, false, false},
      {Kind::kGenericSkeleton, true, true, false, false, true, false},
      {Kind::kRootMotionBone, true, false, false, false, true, false},
      {Kind::kHuman, true, false, true, false, true, true},
      {Kind::kHuman, false, false, false, true, true, true},
      {Kind::kHumanWithoutAvatarSkeleton, true, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " hierarchy " << c.hierarchy
                                    << " apply " << c.applyRootMotion);
    // The constant comes from an allocator of its own, so the ledger counts nothing but what the
    // output allocates.
    ChainedAllocator constants;
    const kinemo::AvatarConstant* constant = MakeConstant(c.kind, constants);
    LedgerAllocator allocator;
    kinemo::AvatarOutput* output = kinemo::CreateAvatarOutput(*constant, c.hierarchy, c.applyRootMotion, allocator);
    ASSERT_NE(output, nullptr);
    // Creation leaves the values and their mask null; the binding fills them in later, as the next
    // test does.
    EXPECT_EQ(output->m_Values, nullptr);
    EXPECT_EQ(output->m_ValueMask, nullptr);
    // An ASSERT, since the line below dereferences the pose when the case expects one.
    ASSERT_EQ(output->m_AvatarPose != nullptr, c.avatarPose);
    if (c.avatarPose) { EXPECT_EQ(output->m_AvatarPose->m_Count, 5u); }
    ASSERT_EQ(output->m_AvatarMatrixPose != nullptr, c.matrixPose);
    if (c.matrixPose) { EXPECT_EQ(output->m_AvatarMatrixPose->m_Count, 5u); }
    ASSERT_EQ(output->m_Motion != nullptr, c.motion);
    if (c.motion) { EXPECT_EQ(output->m_Motion->m_MotionX, kinemo::xform()); }
    EXPECT_EQ(output->m_Pose != nullptr, c.humanPoses);
    EXPECT_EQ(output->m_IKPose != nullptr, c.humanPoses);
    kinemo::DestroyAvatarOutput(output, allocator);
    // Checked for each case, so a record made under just one combination of flags and then not
    // freed is traced to that case.
    EXPECT_EQ(allocator.Live(), 0u);
  }
}

TEST(AvatarRuntime, TheDestroyedOutputGivesBackTheValuesTheBindingSet) {
  ChainedAllocator constants;
  const kinemo::AvatarConstant* constant = MakeConstant(Kind::kHuman, constants);
  // The layout stays in the constants allocator, because the output takes over the arrays built
  // from it but not the layout itself.
  kinemo::ValueArrayConstant* layout = kinemo::CreateValueArrayConstant(kinemo::kPositionType, 2, constants);
  LedgerAllocator allocator;
  kinemo::AvatarOutput* output = kinemo::CreateAvatarOutput(*constant, true, true, allocator);
  // Values and mask must come from the same allocator that is handed to DestroyAvatarOutput, which
  // frees them along with the output.
  output->m_Values = kinemo::CreateValueArray(layout, allocator);
  output->m_ValueMask = kinemo::CreateValueArrayMask(layout, allocator);
  kinemo::DestroyAvatarOutput(output, allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

// The poses are used to carry a human pose over to the avatar's nodes, so either skeleton missing
// leaves all three null.
TEST(AvatarRuntime, TheWorkspaceHasHumanSkeletonPosesOnlyForAHumanWithAnAvatarSkeleton) {
  const struct {
    Kind kind;
    bool poses;
  } cases[] = {{Kind::kEmpty, false},
               {Kind::kGenericSkeleton, false},
               {Kind::kHuman, true},
               {Kind::kHumanWithoutAvatarSkeleton, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    ChainedAllocator constants;
    const kinemo::AvatarConstant* constant = MakeConstant(c.kind, constants);
    LedgerAllocator allocator;
    kinemo::AvatarWorkspace* workspace = kinemo::CreateAvatarWorkspace(*constant, allocator);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->m_NextAvatarX, kinemo::xform());
    // One expectation for three flags: it fails as soon as any of them starts out true.
    EXPECT_FALSE(workspace->m_IKNeeded || workspace->m_IKPassRequested || workspace->m_WriteBackRequested);
    for (const kinemo::SkeletonPose* pose : {workspace->m_LocalPose, workspace->m_GlobalPose, workspace->m_ScratchPose}) {
      ASSERT_EQ(pose != nullptr, c.poses);
      // 3 is the node count of the human skeleton; 5 would mean the poses had been sized by the
      // avatar's.
      if (pose != nullptr) { EXPECT_EQ(pose->m_Count, 3u); }
    }
    kinemo::DestroyAvatarWorkspace(workspace, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
  }
}

TEST(AvatarRuntime, NewMemoryAndInputHaveTheirDefaults) {
  ChainedAllocator constants;
  const kinemo::AvatarConstant* constant = MakeConstant(Kind::kHuman, constants);
  LedgerAllocator allocator;
  kinemo::AvatarMemory* memory = kinemo::CreateAvatarMemory(*constant, allocator);
  ASSERT_NE(memory, nullptr);
  // A new memory must report its first evaluation as still to come, so that state left at its
  // defaults is not taken for the result of an earlier frame.
  EXPECT_TRUE(memory->m_FirstEval);
  EXPECT_FALSE(memory->m_SkeletonPoseOutputReady);
  // The pivot weight starts halfway between the feet here, while the input below starts at 1: two
  // fields of the same name with different defaults.
  EXPECT_EQ(memory->m_PivotWeight, 0.5f);
  EXPECT_EQ(memory->m_AvatarX, kinemo::xform());
  EXPECT_EQ(memory->m_LeftFootX, kinemo::xform());
  EXPECT_EQ(memory->m_RightFootX, kinemo::xform());
  EXPECT_EQ(memory->m_Pivot, kinemo::float4(0, 0, 0, 0));
  kinemo::AvatarInput* input = kinemo::CreateAvatarInput(*constant, allocator);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->m_DeltaTime, 0.0f);
  // -1 stands for no target; 0 would be a valid index.
  EXPECT_EQ(input->m_TargetIndex, -1);
  EXPECT_EQ(input->m_TargetTime, 1.0f);
  EXPECT_EQ(input->m_PivotWeight, 1.0f);
  EXPECT_FALSE(input->m_StabilizeFeet || input->m_NoIK || input->m_LinearVelocityBlending || input->m_IKOnFeet);
  kinemo::DestroyAvatarMemory(memory, allocator);
  kinemo::DestroyAvatarInput(input, allocator);
  // Memory and input are separate blocks with a destroy each, and both must be gone before the
  // ledger reads zero.
  EXPECT_EQ(allocator.Live(), 0u);
}

// Callers can tear down a partly built character without testing each pointer first. The ledger
// has handed out nothing, so its count must stay at zero.
TEST(AvatarRuntime, EveryDestroyAcceptsNull) {
  LedgerAllocator allocator;
  kinemo::DestroyAvatarMemory(nullptr, allocator);
  kinemo::DestroyAvatarInput(nullptr, allocator);
  kinemo::DestroyAvatarWorkspace(nullptr, allocator);
  kinemo::DestroyAvatarOutput(nullptr, allocator);
  kinemo::DestroyAnimationEvaluationOutput(nullptr, allocator);
  kinemo::DestroyAnimationSet(nullptr, allocator);
  kinemo::DestroyAnimationSetMemory(nullptr, allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

// A float, two positions and a quaternion.
kinemo::ValueArrayConstant* MakeLayout(ChainedAllocator& allocator) {
  // Creation gives all four entries the float type; the loop then overwrites type and index of
  // each.
  kinemo::ValueArrayConstant* layout = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 4, allocator);
  const uint32_t types[] = {kinemo::kFloatType, kinemo::kPositionType, kinemo::kPositionType,
                            kinemo::kQuaternionType};
  // An index counts within its own type, not across the layout: the two positions have 0 and 1,
  // and the quaternion starts again at 0.
  const uint32_t indices[] = {0, 0, 1, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    layout->m_ValueArray[i].m_Type = types[i];
    layout->m_ValueArray[i].m_Index = indices[i];
  }
  return layout;
}

// Motion is made for root motion or a human, the pose for a human, and the IK pose for a human
// unless noIK is set. So human with noIK gives motion and pose but no IK pose, and noIK without a
// human changes nothing.
TEST(AnimationEvaluationOutput, TheFlagsChooseTheMotionAndTheHumanPoses) {
  const struct {
    bool rootMotion, human, noIK;
    bool motion, pose, ikPose;
  } cases[] = {
      {false, false, false, false, false, false}, {true, false, false, true, false, false},
      {false, true, false, true, true, true},     {false, true, true, true, true, false},
      {true, true, true, true, true, false},      {false, false, true, false, false, false},
  };
  ChainedAllocator constants;
  const kinemo::ValueArrayConstant* layout = MakeLayout(constants);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rootMotion << c.human << c.noIK);
    LedgerAllocator allocator;
    kinemo::AnimationEvaluationOutput* output =
        kinemo::CreateAnimationEvaluationOutput(layout, c.rootMotion, c.human, c.noIK, allocator);
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->m_Values, nullptr);
    // The counts per type come from the layout: one float, two positions, one quaternion. The
    // values and the mask are sized alike, and one count of each kind is sampled here.
    EXPECT_EQ(output->m_Values->m_FloatCount, 1u);
    EXPECT_EQ(output->m_Values->m_PositionCount, 2u);
    ASSERT_NE(output->m_ValueMask, nullptr);
    EXPECT_EQ(output->m_ValueMask->m_QuaternionCount, 1u);
    EXPECT_EQ(output->m_Motion != nullptr, c.motion);
    EXPECT_EQ(output->m_Pose != nullptr, c.pose);
    EXPECT_EQ(output->m_IKPose != nullptr, c.ikPose);
    kinemo::DestroyAnimationEvaluationOutput(output, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
  }
}

TEST(AnimationEvaluationOutput, ACopyTakesValuesMaskMotionAndTheMaskedPoses) {
  ChainedAllocator constants;
  const kinemo::ValueArrayConstant* layout = MakeLayout(constants);
  LedgerAllocator allocator;
  auto* source = kinemo::CreateAnimationEvaluationOutput(layout, false, true, false, allocator);
  auto* destination = kinemo::CreateAnimationEvaluationOutput(layout, false, true, false, allocator);
  // Human but without IK, so its IK pose is null, and the second copy below has a source pose with
  // nowhere to go.
  auto* withoutIK = kinemo::CreateAnimationEvaluationOutput(layout, false, true, true, allocator);
  source->m_Values->m_FloatValues[0] = 2.5f;
  source->m_Values->m_PositionValues[1] = kinemo::float4(1, 2, 3, 0);
  // Position 1 is marked and position 0 is not, so the checks below can tell a copied mask from
  // one that was merely filled.
  source->m_ValueMask->m_PositionValues[1] = 1;
  source->m_Motion->m_MotionX.t = kinemo::float4(4, 5, 6, 0);
  source->m_Pose->m_DoFArray[3] = 0.75f;
  // DoF 4 is set in the source but left out of the mask, to show that the copy respects the mask.
  source->m_Pose->m_DoFArray[4] = 0.5f;
  source->m_IKPose->m_DoFArray[3] = -0.25f;
  kinemo::HumanPoseMask mask;
  // Muscle bits start at kMaskFirstMuscleBit, so this selects muscle 3 alone, which is element 3
  // of m_DoFArray.
  mask.Set(kinemo::kMaskFirstMuscleBit + 3);
  kinemo::CopyAnimationEvaluationOutput(*source, *destination, false, true, mask);
  EXPECT_EQ(destination->m_Values->m_FloatValues[0], 2.5f);
  EXPECT_EQ(destination->m_Values->m_PositionValues[1], kinemo::float4(1, 2, 3, 0));
  EXPECT_EQ(destination->m_ValueMask->m_PositionValues[1], 1);
  EXPECT_EQ(destination->m_ValueMask->m_PositionValues[0], 0);
  EXPECT_EQ(destination->m_Pose->m_DoFArray[3], 0.75f);
  EXPECT_EQ(destination->m_Pose->m_DoFArray[4], 0.0f);  // masked out
  // The same mask governs the IK pose.
  EXPECT_EQ(destination->m_IKPose->m_DoFArray[3], -0.25f);
  // A destination without an IK pose takes the pose alone.
  kinemo::CopyAnimationEvaluationOutput(*source, *withoutIK, false, true, mask);
  EXPECT_EQ(withoutIK->m_Pose->m_DoFArray[3], 0.75f);
  EXPECT_EQ(withoutIK->m_IKPose, nullptr);
  for (auto* output : {source, destination, withoutIK}) kinemo::DestroyAnimationEvaluationOutput(output, allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

TEST(AnimationSet, ANewSetIsEmptyAndItsDestroyGivesBackWhatTheBindingCacheAdded) {
  LedgerAllocator allocator;
  // Two clips, three masks, four values. The counts differ, so swapped arguments would show in the
  // checks below.
  kinemo::AnimationSet* set = kinemo::CreateAnimationSet(2, 3, 4, allocator);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->m_ClipCount, 2u);
  EXPECT_EQ(set->m_MaskCount, 3u);
  ASSERT_EQ(set->m_ValueCount, 4u);
  // -1 marks a value not yet mapped; 0 would already name the first one.
  for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(set->m_ValueMap[v], -1);
  for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(set->m_Masks[m], nullptr);
  for (uint32_t c = 0; c < 2; ++c) {
    const kinemo::ClipBindingEntry& entry = set->m_ClipTable[c];
    EXPECT_EQ(entry.m_Clip, nullptr);
    EXPECT_EQ(entry.m_CurveCount, 0u);
    // Each index table is a separate allocation that the binding makes later, so a new entry must
    // start with null ones: the destroy below runs while entry 0 still has none.
    for (const int16_t* indices : {entry.m_PositionIndex, entry.m_QuaternionIndex, entry.m_EulerIndex,
                                   entry.m_EulerOrder, entry.m_ScaleIndex, entry.m_FloatIndex, entry.m_IntIndex})
      EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(entry.m_ObjectTable, nullptr);
  }
  EXPECT_EQ(set->m_ValueConstant, nullptr);
  EXPECT_EQ(set->m_GravityWeightIndex, -1);
  EXPECT_EQ(set->m_SecondIndex, -1);
  EXPECT_EQ(set->m_Flags, 0);

  // What the binding cache fills in belongs to the set from then on.
  set->m_ValueConstant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 4, allocator);
  // Masks 0 and 2 stay null, so the destroy has to cope with a mixture of set and empty slots.
  set->m_Masks[1] = kinemo::CreateValueArrayMask(set->m_ValueConstant, allocator);
  kinemo::ClipBindingEntry& entry = set->m_ClipTable[1];
  // The loop walks over the addresses of the pointers, so that it can set the fields themselves.
  // Each table gets a block of its own; one that the destroy forgets keeps the ledger above zero.
  for (int16_t** indices : {&entry.m_PositionIndex, &entry.m_QuaternionIndex, &entry.m_EulerIndex, &entry.m_EulerOrder,
                            &entry.m_ScaleIndex, &entry.m_FloatIndex, &entry.m_IntIndex})
    *indices = static_cast<int16_t*>(allocator.Allocate(8, 2));
  kinemo::DestroyAnimationSet(set, allocator);
  EXPECT_EQ(allocator.Live(), 0u);

  // A set with no clips, masks or values must also be created and destroyed without leaving a
  // block behind.
  kinemo::DestroyAnimationSet(kinemo::CreateAnimationSet(0, 0, 0, allocator), allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

// Stands in for the engine's clip: a clip object is a pointer to its compiled constant or to null.
const kinemo::ClipMuscleConstant* ConstantOfTestClip(const void* clip) {
  // The clip arrives as an untyped pointer to a pointer; one dereference yields the constant, or
  // null for a clip that has none.
  return *static_cast<const kinemo::ClipMuscleConstant* const*>(clip);
}

TEST(AnimationSet, ItsMemoryHasAClipMemoryPerClipWithAConstantAndTheLargestOutput) {
  ChainedAllocator constants;
  // Constant clips of 3 and 6 curves.
  auto makeClip = [&](uint32_t curves) {
    auto* muscle = kinemo::NewDefault<kinemo::ClipMuscleConstant>(constants);
    auto* clip = kinemo::NewDefault<kinemo::Clip>(constants);
    // The count and the length of the data below must agree, since readers of a constant clip go
    // by the count.
    clip->m_ConstantClip.m_DataCount = curves;
    clip->m_ConstantClip.m_Data.Set(kinemo::NewElements<float>(constants, curves));
    muscle->m_Clip.Set(clip);
    return muscle;
  };
  const kinemo::ClipMuscleConstant* small = makeClip(3);
  const kinemo::ClipMuscleConstant* large = makeClip(6);
  const kinemo::ClipMuscleConstant* none = nullptr;
  // The table holds the addresses of the local pointers, so those locals must outlive each
  // creation of a memory from the set.
  const kinemo::ClipMuscleConstant* const* clips[] = {&small, &none, &large};

  LedgerAllocator allocator;
  kinemo::AnimationSet* set = kinemo::CreateAnimationSet(4, 0, 0, allocator);
  // Entry 1 has a clip without a constant and entry 3 no clip at all. Both must end with a null
  // clip memory, while the slots keep their places.
  for (uint32_t c = 0; c < 3; ++c) set->m_ClipTable[c].m_Clip = clips[c];  // entry 3 has no clip
  // The stored counts 9 and 7 differ from the 3 and 6 curves of the clips, so each result shows
  // which source was used.
  set->m_ClipTable[0].m_CurveCount = 9;
  set->m_ClipTable[2].m_CurveCount = 7;
  // The shared output is sized for the largest clip: max(3, 6) = 6 from the constants, max(9, 7) =
  // 9 from the stored counts. The largest is last in one case and first in the other, so taking
  // just the first or last clip would fail.
  const struct {
    bool useStoredCount;
    uint32_t output;
    uint32_t constantCounts[2];
  } cases[] = {{false, 6, {3, 6}}, {true, 9, {9, 7}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.useStoredCount);
    kinemo::AnimationSetMemory* memory =
        kinemo::CreateAnimationSetMemory(*set, c.useStoredCount, ConstantOfTestClip, allocator);
    ASSERT_NE(memory, nullptr);
    // The memory has a slot per table entry, including those without a clip, so one index serves
    // both the set and its memory.
    ASSERT_EQ(memory->m_ClipCount, 4u);
    ASSERT_NE(memory->m_ClipMemory[0], nullptr);
    EXPECT_EQ(memory->m_ClipMemory[0]->m_ConstantCount, c.constantCounts[0]);
    EXPECT_EQ(memory->m_ClipMemory[1], nullptr);
    ASSERT_NE(memory->m_ClipMemory[2], nullptr);
    EXPECT_EQ(memory->m_ClipMemory[2]->m_ConstantCount, c.constantCounts[1]);
    EXPECT_EQ(memory->m_ClipMemory[3], nullptr);
    ASSERT_NE(memory->m_ClipOutput, nullptr);
    EXPECT_EQ(memory->m_ClipOutput->m_Count, c.output);
    kinemo::DestroyAnimationSetMemory(memory, allocator);
  }
  // The set is destroyed after the memories made from it. The clips are not its own: they stay in
  // the constants allocator.
  kinemo::DestroyAnimationSet(set, allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

}  // namespace
