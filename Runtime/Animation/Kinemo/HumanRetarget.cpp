/*
 * Turns a skeleton-independent pose into joint rotations and a hip placement for one avatar, and
 * measures the body frame this needs. The main path carries root and goals into avatar space in a
 * work pose, folds the muscles of absent bones, rotates the joints, measures the resulting body
 * frame and stores the hips relative to it. Node 0 receives the wanted root last, so that root
 * positions the body's centre, not the hips. A negative bone index marks a bone the avatar lacks.
 * Folding must come before the joint rotations, or the motion of absent bones is lost.
 */
#include "Runtime/Animation/Kinemo/HumanRetarget.h"

#include <cassert>

#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/JointAxes.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {

float4 Scaled(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

int32_t NodeOf(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone]; }
bool Has(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

// A node without joint axes has a negative m_AxesId and gets the identity, so callers can multiply
// by the result without a test. The static keeps the returned reference valid after the call.
const float4& PostQ(const Skeleton& skeleton, int32_t node) {
  static const float4 kIdentity{0, 0, 0, 1};
  const int32_t axes = skeleton.m_Node[node].m_AxesId;
  return axes < 0 ? kIdentity : skeleton.m_AxesArray[axes].m_PostQ;
}

// The goal frame of pose carried into avatar space.
xform GoalInAvatarSpace(const Human& human, const xform& goal, const xform& avatarX) {
  // Only the translation is multiplied by m_Scale, and before avatarX applies: with m_Scale 0.9 a
  // goal 1.0 high becomes 0.9 high.
  xform x = goal;
  x.t = human.m_Scale * x.t;
  return LocalToGlobal(avatarX, x);
}

// Neighbour a += share x b, then b = 0.
void Fold(HumanPose& pose, int32_t into, int32_t from, float share) {
  // The source is read before it is cleared. Clearing it means a second fold of the same pose adds
  // nothing.
  pose.m_DoFArray[into] += share * pose.m_DoFArray[from];
  pose.m_DoFArray[from] = 0;
}

}  // namespace

// The quaternion of the rotation matrix with columns X, Y, Z (branch by the diagonal), normalised.
float4 BasisRotation(const float4& X, const float4& Y, const float4& Z) {
  // Each branch builds the quaternion times four times one of its components, choosing a component
  // whose term is at least 1 for an orthonormal basis, so the normalisation never divides by
  // something near zero. The identity basis gives (0, 0, 0, 4) and a half turn about y gives (0,
  // 4, 0, 0).
  float4 q;
  if (X.x < 0) {
    if (Y.y - Z.z >= 0)
      q = {Y.x + X.y, 1 - X.x + Y.y - Z.z, Y.z + Z.y, Z.x - X.z};
    else
      q = {Z.x + X.z, Y.z + Z.y, 1 - X.x - Y.y + Z.z, X.y - Y.x};
  } else {
    if (Y.y + Z.z >= 0)
      q = {Y.z - Z.y, Z.x - X.z, X.y - Y.x, 1 + X.x + Y.y + Z.z};
    else
      q = {1 + X.x - Y.y - Z.z, Y.x + X.y, Z.x + X.z, Y.z - Z.y};
  }
  return Normalize(q);
}

void FoldMissingBoneMuscles(const Human& human, HumanPose& pose) {
  // Neck muscles 6 to 8 go whole onto 9 to 11, axis by axis.
  if (!Has(human, kNeck))
    for (int i = 0; i < 3; ++i) Fold(pose, 9 + i, 6 + i, 1);
  // Chest muscles 3 to 5 go whole onto 0 to 2.
  if (!Has(human, kChest))
    for (int i = 0; i < 3; ++i) Fold(pose, 0 + i, 3 + i, 1);
  // Without shoulders the arm takes over part of their down-up and front-back range.
  if (!Has(human, kLeftShoulder)) {
    // A shoulder value of 1 in muscle 34 adds 0.15 to arm muscle 36, and one in muscle 35 adds
    // 0.28125 to 37.
    Fold(pose, 36, 34, 0.15f);
    Fold(pose, 37, 35, 0.28125f);
  }
  if (!Has(human, kRightShoulder)) {
    Fold(pose, 45, 43, 0.15f);
    Fold(pose, 46, 44, 0.28125f);
  }
}

void HandPoseToSkeletonPose(const Skeleton& skeleton, const Hand& hand, const HandPose& handPose,
                            SkeletonPose& localPose) {
  for (int32_t finger = 0; finger < kFingerCount; ++finger) {
    for (int32_t phalange = 0; phalange < kPhalangeCount; ++phalange) {
      const int32_t node = hand.m_HandBoneIndex[finger * kPhalangeCount + phalange];
      // An absent phalange is skipped and its muscle values have no effect; finger muscles are not
      // folded onto a neighbour.
      if (node < 0) continue;
      // The row depends on the phalange alone, so all fingers share one layout; the finger number
      // only shifts the index into m_DoFArray.
      const int8_t* muscles = kPhalangeMuscleTable[phalange];
      const auto value = [&](int axis) {
        return muscles[axis] < 0 ? 0.0f : handPose.m_DoFArray[finger * kFingerMuscleCount + muscles[axis]];
      };
      AxesValueToRotation(skeleton, localPose, {0, value(kAxisY), value(kAxisZ), 0}, node);
    }
  }
}

void HumanMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose) {
  const Skeleton& skeleton = *human.m_Skeleton;
  // The loop starts at 1, so bone 0 takes no rotation from muscles.
  for (int32_t bone = 1; bone < kHumanBoneCount; ++bone) {
    const int32_t node = NodeOf(human, bone);
    if (node < 0) continue;
    const int8_t* muscles = kBoneMuscleTable[bone];
    // A negative table entry means that no muscle drives this axis, which then gets the value 0.
    const auto value = [&](int axis) { return muscles[axis] < 0 ? 0.0f : pose.m_DoFArray[muscles[axis]]; };
    AxesValueToRotation(skeleton, localPose, {value(kAxisX), value(kAxisY), value(kAxisZ), 0}, node);
  }
  // The hand pointers are dereferenced only when their flags are set.
  if (human.m_HasLeftHand) HandPoseToSkeletonPose(skeleton, *human.m_LeftHand, pose.m_LeftHandPose, localPose);
  if (human.m_HasRightHand) HandPoseToSkeletonPose(skeleton, *human.m_RightHand, pose.m_RightHandPose, localPose);
}

// Estimates where a bone's mass sits, mostly as the midpoint between its joint and the next one.
// globalPose must already hold current positions for the joints read.
float4 HumanBodyPartCentre(const Human& human, const SkeletonPose& globalPose, int32_t bone) {
  const auto P = [&](int32_t b) {
    assert(Has(human, b) && "the body frame reads only bones every humanoid has, or tests for them");
    return globalPose.m_X[NodeOf(human, b)].t;
  };
  const auto mid = [&](int32_t a, int32_t b) { return 0.5f * (P(a) + P(b)); };
  switch (bone) {
    case kHips:
      return 0.33333334f * (P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine));
    case kLeftUpperLeg:
      return mid(kLeftUpperLeg, kLeftLowerLeg);
    case kRightUpperLeg:
      return mid(kRightUpperLeg, kRightLowerLeg);
    case kLeftLowerLeg:
      return mid(kLeftLowerLeg, kLeftFoot);
    case kRightLowerLeg:
      return mid(kRightLowerLeg, kRightFoot);
    case kSpine:
      if (Has(human, kChest)) return mid(kSpine, kChest);
      // Without a chest the spine part stands for the whole trunk, so the point moves towards the
      // arms. The weights add up to 1: a spine at height 1.0 and both arms at 1.4 give 1.36.
      return 0.1f * P(kSpine) + 0.45f * (P(kLeftUpperArm) + P(kRightUpperArm));
    case kChest:
      // The four-point average needs the neck and both shoulders; if one is absent, the upper arms
      // stand in for them.
      if (Has(human, kNeck) && Has(human, kLeftShoulder) && Has(human, kRightShoulder))
        return 0.25f * (P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder));
      return 0.33333334f * (P(kChest) + P(kLeftUpperArm) + P(kRightUpperArm));
    case kNeck:
      return mid(kNeck, kHead);
    case kLeftShoulder:
      return mid(kLeftShoulder, kLeftUpperArm);
    case kRightShoulder:
      return mid(kRightShoulder, kRightUpperArm);
    case kLeftUpperArm:
      return mid(kLeftUpperArm, kLeftLowerArm);
    case kRightUpperArm:
      return mid(kRightUpperArm, kRightLowerArm);
    case kLeftLowerArm:
      return mid(kLeftLowerArm, kLeftHand);
    case kRightLowerArm:
      return mid(kRightLowerArm, kRightHand);
    // Bones with no case of their own count as a point mass at their joint.
    default:
      return P(bone);
  }
}

// Builds axes from the trunk: up runs from the middle of the upper legs to the middle of the upper
// arms, right from the left limbs to the right ones. Both upper legs and both upper arms must be
// mapped, since their indices are used without a test.
float4 HumanBodyOrientation(const Human& human, const SkeletonPose& globalPose) {
  const auto P = [&](int32_t b) { return globalPose.m_X[NodeOf(human, b)].t; };
  const float4 hipsMid = 0.5f * (P(kLeftUpperLeg) + P(kRightUpperLeg));
  const float4 armsMid = 0.5f * (P(kLeftUpperArm) + P(kRightUpperArm));
  const float4 u = Normalize(armsMid - hipsMid);
  const float4 r = Normalize((P(kRightUpperLeg) - P(kLeftUpperLeg)) + (P(kRightUpperArm) - P(kLeftUpperArm)));
  const float4 Z = Cross(r, u);
  // Right is rebuilt from up and forward, so up stays exact and a sideways lean of the hip or
  // shoulder line changes only X.
  const float4 X = Cross(u, Z);
  // Multiplying by the conjugate of the reference rotation gives identity when the measured basis
  // equals m_RootX.q.
  return Normalize(QuaternionMultiply(BasisRotation(X, u, Z), QuaternionConjugate(human.m_RootX.q)));
}

xform HumanBodyFrame(const Human& human, const SkeletonPose& globalPose) {
  float mass = 0;
  float4 centre{0, 0, 0, 0};
  for (int32_t bone = 0; bone < kHumanBoneCount; ++bone) {
    if (!Has(human, bone)) continue;
    mass += human.m_HumanBoneMass[bone];
    centre = centre + human.m_HumanBoneMass[bone] * HumanBodyPartCentre(human, globalPose, bone);
  }
  xform frame;
  // Absent bones add neither mass nor position, so the average stays correct without them: mass 2
  // at height 1 and mass 1 at height 4 give height 2. At least one existing bone must have mass.
  frame.t = (1.0f / mass) * centre;
  frame.q = HumanBodyOrientation(human, globalPose);
  return frame;
}

void HumanApplyTDoF(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose) {
  const Skeleton& skeleton = *human.m_Skeleton;
  for (int32_t i = 0; i < kTDoFCount; ++i) {
    const int32_t b = NodeOf(human, kTDoFTable[i].bone);
    const int32_t a = NodeOf(human, kTDoFTable[i].parentBone);
    if (a < 0 || b < 0) continue;
    // Work relative to a's parent: only the offset's direction in a's frame matters.
    const int32_t parent = skeleton.m_Node[a].m_ParentId;
    // This overwrites the parent's entry in globalPose, so that pose no longer describes the
    // character afterwards.
    if (parent >= 0) globalPose.m_X[parent] = xform();
    SkeletonPoseLocalToGlobalChain(skeleton, localPose, globalPose, b, a);
    const xform& ga = globalPose.m_X[a];
    // The offset is multiplied by the body scale and by a's own scale: 0.1 with m_Scale 0.9 and
    // unit scale moves the bone by 0.09.
    const float4 d = Scaled(human.m_Scale * pose.m_TDoFArray[i], ga.s);
    const float4 frame = Normalize(QuaternionMultiply(ga.q, PostQ(skeleton, a)));
    globalPose.m_X[b].t = globalPose.m_X[b].t + QuaternionRotate(frame, d);
    // Only b's local transform is rewritten. Later table entries read localPose again, so they
    // build on this offset.
    SkeletonPoseGlobalToLocalChain(skeleton, globalPose, localPose, b, b);
  }
}

float4 HumanGoalDefaultHint(const Human& human, const SkeletonPose& globalPose, int32_t goal) {
  const int32_t middle = NodeOf(human, kGoalTable[goal].middle);
  const int32_t end = NodeOf(human, kGoalTable[goal].end);
  if (middle < 0 || end < 0) return {0, 0, 0, 0};
  const float4 knee = globalPose.m_X[middle].t;
  // Elbows serve as their own hint; only knees are pushed away from the joint.
  if (goal == kLeftHandGoal || goal == kRightHandGoal) return knee;
  const xform& foot = globalPose.m_X[end];
  const float4 frame = Normalize(QuaternionMultiply(foot.q, PostQ(*human.m_Skeleton, end)));
  // A quarter of the body's scale in front of the knee, along the foot's up axis.
  return knee - (0.25f * human.m_Scale) * QuaternionRotate(frame, {0, 1, 0, 0});
}

void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* musclePose,
                             const xform& avatarX, HumanPose& work, SkeletonPose& localPose, SkeletonPose& globalPose) {
  const Skeleton& skeleton = *human.m_Skeleton;
  // Goal weights and hints are not copied, so work keeps the ones it had.
  HumanPoseCopy(work, pose, false);
  work.m_RootX = GoalInAvatarSpace(human, work.m_RootX, avatarX);
  // The root comes from pose in both cases, while the goals follow musclePose when there is one.
  const HumanPose& goals = musclePose != nullptr ? *musclePose : pose;
  for (int32_t g = 0; g < kGoalCount; ++g) {
    xform x = GoalInAvatarSpace(human, goals.m_GoalArray[g].m_X, avatarX);
    if (g == kLeftFootGoal || g == kRightFootGoal) {
      // Foot goals name the sole; the solve works on the ankle, one foot length back along the goal's x.
      const int32_t foot = NodeOf(human, g == kLeftFootGoal ? kLeftFoot : kRightFoot);
      const int32_t axes = foot < 0 ? -1 : skeleton.m_Node[foot].m_AxesId;
      if (axes >= 0) x.t = x.t - QuaternionRotate(x.q, {x.s.x * skeleton.m_AxesArray[axes].m_Length, 0, 0, 0});
    }
    work.m_GoalArray[g].m_X = x;
  }
  // Starting from the avatar's stored pose gives translations, scales and bones without muscles
  // their values.
  SkeletonPoseCopy(*human.m_SkeletonPose, localPose);
  FoldMissingBoneMuscles(human, work);
  HumanMusclesToSkeletonPose(human, work, localPose);
  SkeletonPoseLocalToGlobal(skeleton, localPose, globalPose);
  // The frame is measured with the muscles of pose, before the hips move. With no rotation, hips
  // at height 0.95 and a body centre at 1.0 give the hips a local height of -0.05.
  const xform body = HumanBodyFrame(human, globalPose);
  const int32_t hips = NodeOf(human, kHips);
  if (hips >= 0) {
    const xform& g = globalPose.m_X[hips];
    const float4 inverse = QuaternionConjugate(body.q);
    localPose.m_X[hips].t = QuaternionRotate(inverse, g.t - body.t);
    localPose.m_X[hips].q = Normalize(QuaternionMultiply(inverse, g.q));
    localPose.m_X[hips].s = g.s;
  }
  if (musclePose != nullptr) {
    // The muscles just folded are replaced, so the fold must run again. The body frame is not
    // measured again: the hips keep the offset found with the muscles of pose.
    HumanPoseCopy(work, *musclePose, true);
    FoldMissingBoneMuscles(human, work);
    HumanMusclesToSkeletonPose(human, work, localPose);
  }
  // Runs after the last muscle pass because the offset directions depend on the joint rotations.
  if (human.m_HasTDoF) HumanApplyTDoF(human, work, localPose, globalPose);
  // globalPose now holds earlier or scratch values, so it must be rebuilt from localPose before
  // its positions are used.
  localPose.m_X[0] = work.m_RootX;
}

}  // namespace kinemo
