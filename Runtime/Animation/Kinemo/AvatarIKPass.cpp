/*
 * Finishes a humanoid frame in two steps that share the workspace poses. AvatarIKPass puts the
 * root into the local pose and solves the requested goals on it; AvatarSkeletonPoseOutput then
 * takes that local pose, spreads the twist and writes the result into the avatar's pose. The
 * global pose is scratch space for both, so its contents do not carry over from one step to the
 * next.
 */
#include "Runtime/Animation/Kinemo/AvatarIKPass.h"

#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/HumanIK.h"
#include "Runtime/Animation/Kinemo/HumanRetarget.h"
#include "Runtime/Animation/Kinemo/LimbIK.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {

bool HumanoidRecords(const AvatarConstant& constant, const AvatarWorkspace& workspace) {
  return AvatarConstantIsHuman(&constant) && workspace.m_LocalPose != nullptr && workspace.m_GlobalPose != nullptr &&
         workspace.m_ScratchPose != nullptr;
}

}  // namespace

void AvatarIKPass(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                  AvatarWorkspace& workspace, bool hint) {
  if (!HumanoidRecords(constant, workspace) || output.m_IKPose == nullptr) return;
  const Human& human = *constant.m_Human;
  HumanPose& pose = *output.m_IKPose;
  SkeletonPose& local = *workspace.m_LocalPose;
  SkeletonPose& global = *workspace.m_GlobalPose;
  // Decided once up front, because the hints written below go into the same pose.
  const bool needed = HumanPoseNeedsIK(pose);
  // Set even when no IK runs, since the skeleton output later reads the body frame from node 0 of
  // the local pose.
  local.m_X[0] = pose.m_RootX;
  if (needed || hint) {
    // Hints are taken from this global pose before HumanIK is handed the same poses to solve.
    SkeletonPoseLocalToGlobal(*human.m_Skeleton, local, global);
    if (hint)
      for (int32_t goal = 0; goal < kGoalCount; ++goal)
        pose.m_GoalArray[goal].m_HintT = HumanGoalDefaultHint(human, global, goal);
    if (needed) HumanIK(human, pose, local, global, *workspace.m_ScratchPose);
  }
  // Stored on every humanoid pass, solved or not, and before the pose is handed to
  // HumanPoseClearIK.
  memory.m_LeftFootX = pose.m_GoalArray[kLeftFootGoal].m_X;
  memory.m_RightFootX = pose.m_GoalArray[kRightFootGoal].m_X;
  HumanPoseClearIK(pose);
}

xform MatrixToXform(const AffineX& m) {
  xform x;
  x.t = VectorPart(m.c3);
  const float4 c0 = VectorPart(m.c0), c1 = VectorPart(m.c1), c2 = VectorPart(m.c2);
  const float l0 = VectorLength(c0);
  const float4 c1o = c1 - Dot(c0, c1) * c0;
  const float l1 = VectorLength(c1o);
  float4 X{1, 0, 0, 0}, Y{0, 1, 0, 0}, Z{0, 0, 1, 0};
  if (l0 > 1e-6f && l1 > 1e-6f) {
    X = (1.0f / l0) * c0;
    Y = (1.0f / l1) * c1o;
    Z = Cross(X, Y);
  }
  x.q = BasisRotation(X, Y, Z);
  // Z comes from a cross product, so the basis is never mirrored and a mirrored matrix shows up as
  // a negative scale: unit x and y columns with a z column of (0, 0, -2) give the scale (1, 1,
  // -2).
  x.s = {Dot(X, c0), Dot(Y, c1), Dot(Z, c2), 1};
  return x;
}

void AvatarSkeletonPoseOutput(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output,
                              const xform& avatarX, AvatarWorkspace& workspace) {
  if (!HumanoidRecords(constant, workspace) || constant.m_HumanSkeletonIndexCount == 0 ||
      constant.m_AvatarSkeleton.IsNull() || constant.m_AvatarSkeletonPose.IsNull())
    return;
  const Human& human = *constant.m_Human;
  const Skeleton& humanSkeleton = *human.m_Skeleton;
  const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
  SkeletonPose& H = *workspace.m_GlobalPose;
  // Working on a copy keeps the twist and the node changes below out of the local pose.
  SkeletonPoseCopy(*workspace.m_LocalPose, H);
  HumanTwistPass(human, H, *workspace.m_ScratchPose);
  const int32_t e = constant.m_HumanSkeletonIndexArray[0];
  const uint32_t count = constant.m_HumanSkeletonIndexCount;
  const int32_t* indices = constant.m_HumanSkeletonIndexArray.Get();
  // Human node 1 hangs below node 0, which holds the body frame in world space; node 0 is then replaced
  // by the avatar node it maps to, where the hierarchy really places it, and node 1 made local to that.
  const bool chain = humanSkeleton.m_Count > 1;
  // The xform pose wins when both outputs are present; the matrix pose is written only in its
  // absence.
  if (output.m_AvatarPose != nullptr) {
    SkeletonPose& A = *output.m_AvatarPose;
    SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, A);
    A.m_X[0] = avatarX;
    if (chain) SkeletonPoseLocalToGlobalChain(humanSkeleton, H, H, 1, 1);
    SkeletonPoseLocalToGlobalChain(avatarSkeleton, A, A, e, 0);
    // Has to be read while the chain from e up to the root is still global. With translations
    // only, a body at height 1 and node 1 at 0.2 above it put node 1 at 1.2; if the avatar node
    // sits at 0.9, node 1 becomes 0.3 local to it.
    H.m_X[0] = A.m_X[e];
    SkeletonPoseGlobalToLocalChain(avatarSkeleton, A, A, e, 0);
    if (chain) SkeletonPoseGlobalToLocalChain(humanSkeleton, H, H, 1, 1);
    // The avatar node is local again by now, so the indexed copy below writes its own local value
    // back to it and not the global one.
    H.m_X[0] = A.m_X[e];
    SkeletonPoseCopyToIndices(H, A, count, indices);
  } else if (output.m_AvatarMatrixPose != nullptr) {
    SkeletonMatrixPose& M = *output.m_AvatarMatrixPose;
    SkeletonPoseToMatrixPose(*constant.m_AvatarSkeletonPose, M);
    M.m_X[0] = MatrixOf(avatarX);
    if (chain) SkeletonPoseLocalToGlobalChain(humanSkeleton, H, H, 1, 1);
    SkeletonMatrixPoseLocalToGlobalChain(avatarSkeleton, M, M, e, 0);
    // The human pose holds xforms, so the matrix is converted each time node 0 is replaced; the
    // order of steps matches the branch above.
    H.m_X[0] = MatrixToXform(M.m_X[e]);
    SkeletonMatrixPoseGlobalToLocalChain(avatarSkeleton, M, M, e, 0);
    if (chain) SkeletonPoseGlobalToLocalChain(humanSkeleton, H, H, 1, 1);
    H.m_X[0] = MatrixToXform(M.m_X[e]);
    SkeletonPoseToMatrixPoseAtIndices(H, M, count, indices);
  }
}

}  // namespace kinemo
