/*
 * Builds, frees and copies the records an avatar evaluation works with. What the constant and the
 * flags say decides which parts a record gets, and a part that is not needed stays null; the
 * evaluation steps and the copy test those pointers to see what there is to do. Each create
 * function returns null when the record itself cannot be allocated. A record must be destroyed
 * with the allocator that created it, since the destroy functions hand its parts and then the
 * record back to the allocator they are given.
 */
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"

#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {

// A null skeleton counts as an empty one, so CreateAvatarOutput dereferences m_AvatarSkeleton only
// when it has nodes.
uint32_t NodeCountOf(const OffsetPtr<Skeleton>& skeleton) { return skeleton.IsNull() ? 0 : skeleton->m_Count; }

}  // namespace

AvatarMemory* CreateAvatarMemory(const AvatarConstant& constant, memory::Allocator& allocator) {
  (void)constant;
  // The member defaults matter: m_FirstEval starts true, which keeps AvatarPivotMotion and
  // StabiliseFootGoal from using a pivot or foot frame that no earlier frame stored.
  return NewDefault<AvatarMemory>(allocator);
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator) { allocator.Deallocate(memory); }

AvatarInput* CreateAvatarInput(const AvatarConstant& constant, memory::Allocator& allocator) {
  (void)constant;
  return NewDefault<AvatarInput>(allocator);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator) { allocator.Deallocate(input); }

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, memory::Allocator& allocator) {
  auto* workspace = NewDefault<AvatarWorkspace>(allocator);
  if (workspace == nullptr) return nullptr;
  // The poses are made for the human's own skeleton, not the avatar's. For a generic avatar they
  // stay null, and AvatarHumanPoseToSkeleton returns without doing anything.
  if (AvatarConstantIsHuman(&constant) && !constant.m_AvatarSkeleton.IsNull()) {
    const Skeleton& human = *constant.m_Human->m_Skeleton;
    workspace->m_LocalPose = CreateSkeletonPose(human, allocator);
    workspace->m_GlobalPose = CreateSkeletonPose(human, allocator);
    workspace->m_ScratchPose = CreateSkeletonPose(human, allocator);
  }
  return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator) {
  if (workspace == nullptr) return;
  DestroySkeletonPose(workspace->m_LocalPose, allocator);
  DestroySkeletonPose(workspace->m_GlobalPose, allocator);
  DestroySkeletonPose(workspace->m_ScratchPose, allocator);
  allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool hasTransformHierarchy, bool applyRootMotion,
                                 memory::Allocator& allocator) {
  auto* output = NewDefault<AvatarOutput>(allocator);
  if (output == nullptr) return nullptr;
  const bool human = AvatarConstantIsHuman(&constant);
  if (NodeCountOf(constant.m_AvatarSkeleton) > 0) {
    // A generic avatar with a transform hierarchy gets neither pose.
    if (!hasTransformHierarchy)
      output->m_AvatarMatrixPose = CreateSkeletonMatrixPose(*constant.m_AvatarSkeleton, allocator);
    else if (human)
      output->m_AvatarPose = CreateSkeletonPose(*constant.m_AvatarSkeleton, allocator);
  }
  // With none of the three the motion stays null, and AvatarApplyMotion then leaves the root where
  // it is.
  if (human || constant.m_RootMotionBoneIndex != -1 || applyRootMotion)
    output->m_Motion = NewDefault<RootMotionOutput>(allocator);
  if (human) {
    output->m_Pose = NewDefault<HumanPose>(allocator);
    output->m_IKPose = NewDefault<HumanPose>(allocator);
  }
  return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator) {
  if (output == nullptr) return;
  // The values and mask are set from outside but freed here, so they must come from this same
  // allocator. The parts go before the record because their pointers are read from it.
  DestroyValueArray(output->m_Values, allocator);
  DestroyValueArrayMask(output->m_ValueMask, allocator);
  DestroySkeletonPose(output->m_AvatarPose, allocator);
  DestroySkeletonMatrixPose(output->m_AvatarMatrixPose, allocator);
  allocator.Deallocate(output->m_Motion);
  allocator.Deallocate(output->m_Pose);
  allocator.Deallocate(output->m_IKPose);
  allocator.Deallocate(output);
}

AnimationEvaluationOutput* CreateAnimationEvaluationOutput(const ValueArrayConstant* constant, bool hasRootMotion,
                                                           bool isHuman, bool noIK, memory::Allocator& allocator) {
  auto* output = NewDefault<AnimationEvaluationOutput>(allocator);
  if (output == nullptr) return nullptr;
  output->m_Values = CreateValueArray(constant, allocator);
  output->m_ValueMask = CreateValueArrayMask(constant, allocator);
  // A humanoid gets a motion record even without root motion. With noIK the IK pose stays null,
  // and CopyAnimationEvaluationOutput skips it.
  if (hasRootMotion || isHuman) output->m_Motion = NewDefault<RootMotionOutput>(allocator);
  if (isHuman) {
    output->m_Pose = NewDefault<HumanPose>(allocator);
    if (!noIK) output->m_IKPose = NewDefault<HumanPose>(allocator);
  }
  return output;
}

void DestroyAnimationEvaluationOutput(AnimationEvaluationOutput* output, memory::Allocator& allocator) {
  if (output == nullptr) return;
  DestroyValueArray(output->m_Values, allocator);
  DestroyValueArrayMask(output->m_ValueMask, allocator);
  allocator.Deallocate(output->m_Motion);
  allocator.Deallocate(output->m_Pose);
  allocator.Deallocate(output->m_IKPose);
  allocator.Deallocate(output);
}

void CopyAnimationEvaluationOutput(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                                   bool hasRootMotion, bool isHuman, const HumanPoseMask& mask) {
  // These two calls take their arguments in opposite order: source first here, destination first
  // in the next. The human pose mask plays no part in either.
  ValueArrayCopy(source.m_Values, destination.m_Values);
  CopyValueArrayMask(destination.m_ValueMask, source.m_ValueMask);
  // A record made without root motion or a human pose has no motion to copy.
  if (source.m_Motion != nullptr && destination.m_Motion != nullptr)
    RootMotionOutputCopy(*destination.m_Motion, *source.m_Motion, hasRootMotion, isHuman, mask);
  if (!isHuman || source.m_Pose == nullptr || destination.m_Pose == nullptr) return;
  HumanPoseMaskedCopy(*destination.m_Pose, *source.m_Pose, mask);
  // If either side has no IK pose, the other is left as it was.
  if (destination.m_IKPose != nullptr && source.m_IKPose != nullptr)
    HumanPoseMaskedCopy(*destination.m_IKPose, *source.m_IKPose, mask);
}

}  // namespace kinemo
