#pragma once
// The per-character records evaluating an avatar needs beside its read-only constant: what the Animator
// feeds in each frame, what survives from frame to frame, the scratch poses of one evaluation and its
// results; and the record every node of a playable graph hands up to its parent. All come from the
// caller's allocator and go back through the matching destroy, which accepts null.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/RootMotionOutput.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

struct AvatarInput {
  float m_DeltaTime = 0;
  int32_t m_TargetIndex = -1;  // the match target (0 to 5) the clip evaluation computes, -1 for none
  float m_TargetTime = 1;
  float m_PivotWeight = 1;  // scales the feet pivot correction
  bool m_StabilizeFeet = false;
  bool m_NoIK = false;
  bool m_LinearVelocityBlending = false;
  bool m_IKOnFeet = false;  // written each frame from the controller workspace
};
static_assert(sizeof(AvatarInput) == 20 && alignof(AvatarInput) == 4);

struct AvatarMemory {
  xform m_AvatarX;     // the character root in world space
  xform m_LeftFootX;   // foot goal frames of the previous frame, world space
  xform m_RightFootX;
  float4 m_Pivot;      // the feet pivot point between the foot goals
  float m_PivotWeight = 0.5f;  // 0 the left foot, 1 the right foot
  bool m_FirstEval = true;
  bool m_SkeletonPoseOutputReady = false;
};
static_assert(sizeof(AvatarMemory) == 176 && alignof(AvatarMemory) == 16);

struct AvatarWorkspace {
  // Poses of the human skeleton; null unless the constant is humanoid and has an avatar skeleton.
  SkeletonPose* m_LocalPose = nullptr;
  SkeletonPose* m_GlobalPose = nullptr;
  SkeletonPose* m_ScratchPose = nullptr;
  xform m_NextAvatarX;
  bool m_IKNeeded = false;
  bool m_IKPassRequested = false;
  bool m_WriteBackRequested = false;
};
static_assert(alignof(AvatarWorkspace) == 16);

struct AvatarOutput {
  ValueArray* m_Values = nullptr;         // set by the Animator's binding
  ValueArrayMask* m_ValueMask = nullptr;  // set by the Animator's binding
  SkeletonPose* m_AvatarPose = nullptr;   // of the avatar skeleton, for an Animator with a transform hierarchy
  SkeletonMatrixPose* m_AvatarMatrixPose = nullptr;  // of the avatar skeleton, for one without
  RootMotionOutput* m_Motion = nullptr;
  HumanPose* m_Pose = nullptr;
  HumanPose* m_IKPose = nullptr;  // the pose the IK pass works on
};
static_assert(alignof(AvatarOutput) == 8);

struct AnimationEvaluationOutput {
  ValueArray* m_Values = nullptr;
  ValueArrayMask* m_ValueMask = nullptr;
  RootMotionOutput* m_Motion = nullptr;  // with generic root motion or a humanoid graph
  HumanPose* m_Pose = nullptr;           // humanoid
  HumanPose* m_IKPose = nullptr;         // humanoid with IK
};

AvatarMemory* CreateAvatarMemory(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);
AvatarInput* CreateAvatarInput(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& constant, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);
// The avatar pose when the Animator keeps a transform hierarchy and the avatar is humanoid, the matrix pose
// when it keeps none (both need a non-empty avatar skeleton); the motion when humanoid, when the constant
// names a root motion bone or when the Animator applies root motion; both human poses when humanoid. The
// values and their mask stay null for the Animator's binding to set.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& constant, bool hasTransformHierarchy, bool applyRootMotion,
                                 memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

AnimationEvaluationOutput* CreateAnimationEvaluationOutput(const ValueArrayConstant* constant, bool hasRootMotion,
                                                           bool isHuman, bool noIK, memory::Allocator& allocator);
void DestroyAnimationEvaluationOutput(AnimationEvaluationOutput* output, memory::Allocator& allocator);
// Values and mask flags; the motion with root motion or a humanoid graph; the human pose (and the IK pose
// when the destination has one) through the mask when humanoid.
void CopyAnimationEvaluationOutput(const AnimationEvaluationOutput& source, AnimationEvaluationOutput& destination,
                                   bool hasRootMotion, bool isHuman, const HumanPoseMask& mask);

}  // namespace kinemo
