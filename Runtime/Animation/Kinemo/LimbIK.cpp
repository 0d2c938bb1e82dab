/*
 * Adjusts limbs by working in global space and writing the result back to local rotations or
 * translations. Each solve reads global positions, turns one global rotation by a left
 * multiplication and converts just that node back, so the global frames it reads must match the
 * local pose beforehand. The twist steps use the global pose as scratch and leave it unfit for
 * further position solves.
 */
#include "Runtime/Animation/Kinemo/LimbIK.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/JointAxes.h"
#include "Runtime/Animation/Kinemo/QuaternionLanes.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {


// The shortest rotation taking from onto to, not normalised.
float4 ShortestArc(const float4& from, const float4& to) {
  // Neither input needs unit length, because the scalar part adds the product of both lengths.
  // From (1, 0, 0) to (0, 2, 0) gives (0, 0, 2) with w = 2, a quarter turn about z once
  // normalised.
  float4 r = Cross(from, to);
  r.w = Dot(VectorPart(from), VectorPart(to)) + SqrtApprox(Dot(VectorPart(from), VectorPart(from)) * Dot(VectorPart(to), VectorPart(to)));
  return r;
}

}  // namespace

void SolveTwoBoneIK(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float4& target,
                    SkeletonPose& local, SkeletonPose& global, const float4& weight) {
  // The entry rotations are kept because both are blended against at the end of their step.
  const float4 qa0 = local.m_X[a].q;
  const float4 qb0 = local.m_X[b].q;

  // Drop the knee's side swing and ease its bend, so the solve starts from a plain hinge.
  float4 v = RotationToAxesValue(skeleton, local, b);
  v = {v.x, 0, v.z * 0.9f, 0};
  AxesValueToRotation(skeleton, local, v, b);
  SkeletonPoseLocalToGlobalChain(skeleton, local, global, c, b);

  const float4 A = VectorPart(global.m_X[a].t), B = VectorPart(global.m_X[b].t), C = VectorPart(global.m_X[c].t);
  const float4 T = VectorPart(target);
  const float l1 = VectorLength(B - A), l2 = VectorLength(C - B), d = VectorLength(C - A), dt = VectorLength(T - A);
  // The law of cosines gives the cosine of the inner angle at b, k0 for the present reach and k1
  // for the target's. With both segments 1 long, a reach of 1.414 gives 0 (90 degrees) and a
  // target at 2 gives -1 (180 degrees), so delta is -90 degrees and the limb opens. The clamp
  // turns an unreachable target into a straight limb.
  const float k0 = std::clamp((l1 * l1 + l2 * l2 - d * d) / (l1 * l2) / 2.0f, -1.0f, 1.0f);
  const float k1 = std::clamp((l1 * l1 + l2 * l2 - dt * dt) / (l1 * l2) / 2.0f, -1.0f, 1.0f);
  const float delta = AcosApprox(k0) - AcosApprox(k1);

  const float4 axis = VectorPart(Normalize(Cross(B - A, C - B)));
  const float t = delta * 0.5f * kRadiansToTurns;
  float4 s = SinTurns(t) * axis;
  s.w = CosTurns(t);
  global.m_X[b].q = NormalizedProduct(s, global.m_X[b].q);
  SkeletonPoseGlobalToLocalChain(skeleton, global, local, b, b);

  // The sign correction puts both quaternions in the same half, so that the lerp takes the short
  // way.
  const float4 qb = SignCorrected(qb0, local.m_X[b].q);
  local.m_X[b].q = Normalize(Lerp(qb0, qb, weight.x));
  SkeletonPoseLocalToGlobalChain(skeleton, local, global, c, b);

  // c has moved with the blended bend, so the aim is taken from its refreshed position. The turn
  // of a puts c on the line from a to the target.
  const float4 Y = VectorPart(global.m_X[c].t) - A, F = T - A;
  const float4 r = Normalize(ShortestArc(Y, F));
  global.m_X[a].q = NormalizedProduct(r, global.m_X[a].q);
  SkeletonPoseGlobalToLocalChain(skeleton, global, local, a, a);

  // (1 - w)^4 through the approximate log and power, as the blend of every solve is defined.
  const float k = Exp2Approx(4.0f * Log2Approx(1.0f - weight.x));
  const float4 q = local.m_X[a].q;
  // At weight 0.5, k is about 0.0625, so a goes back only a sixteenth of the way to its entry
  // rotation while b stops half way.
  local.m_X[a].q = Normalize(Lerp(q, SignCorrected(q, qa0), k));
}

void ApplyLimbHint(const Skeleton& skeleton, int32_t a, int32_t b, int32_t c, const float4& hint,
                   SkeletonPose& local, SkeletonPose& global, const float4& weight, float threshold) {
  const float4 A = VectorPart(global.m_X[a].t), B = VectorPart(global.m_X[b].t), C = VectorPart(global.m_X[c].t);
  const float L = VectorLength(C - A);
  if (!(L > 0)) return;
  const float4 u = (1.0f / L) * (C - A);
  // E and F are the offsets of b and of the hint from the a-to-c axis. Both are perpendicular to
  // it, so the turn between them runs about that axis and leaves c in place.
  const float4 E = (B - A) - Dot(B - A, u) * u;
  const float K = VectorLength(E);
  if (!(K > 0)) return;
  const float4 H = VectorPart(hint) - A;
  const float4 F = H - Dot(H, u) * u;
  const float lengthF = VectorLength(F);
  if (!(lengthF > 0)) return;
  const float e = (VectorLength(B - A) + VectorLength(C - B)) * threshold;
  if (!(K > e)) return;
  // A bend of 1.5 e gives a ramp of 0.5, so the turn fades in without a jump at the threshold.
  const float ramp = K > 2.0f * e ? 1.0f : 1.0f - (2.0f * e - K) / e;
  const float k = ramp * weight.x;
  // Scaling only the vector part scales the tangent of the half angle, not the angle itself.
  float4 r = k * Cross(E, F);
  r.w = Dot(E, F) + SqrtApprox(K * K * lengthF * lengthF);
  global.m_X[a].q = Normalize(QuaternionMultiply(r, global.m_X[a].q));
  SkeletonPoseGlobalToLocalChain(skeleton, global, local, a, a);
}

void StretchLimb(int32_t a, int32_t b, int32_t c, const float4& target, const float4& stretch, SkeletonPose& local,
                 const SkeletonPose& global) {
  const float4 A = VectorPart(global.m_X[a].t), B = VectorPart(global.m_X[b].t), C = VectorPart(global.m_X[c].t);
  const float ratio = VectorLength(VectorPart(target) - A) / (VectorLength(B - A) + VectorLength(C - B));
  const float g = stretch.x;
  if (!(ratio > 1.0f - g)) return;
  // The stretch eases in over ratios from 1 - g to 1 + g. With g = 0.1, a ratio of 1 gives f = 0.5
  // and a factor of 1.025, and 1.1 gives the full 1.1.
  const float f = std::clamp((ratio - (1.0f - g)) / (2.0f * g), 0.0f, 1.0f);
  const float factor = 1.0f + g * f * f;
  local.m_X[b].t = factor * local.m_X[b].t;
  local.m_X[c].t = factor * local.m_X[c].t;
}

void HumanTwistStep(const Human& human, SkeletonPose& local, SkeletonPose& global, int32_t boneA, int32_t boneB,
                    const float4& weight) {
  const int32_t a = human.m_HumanBoneIndex[boneA];
  const int32_t b = human.m_HumanBoneIndex[boneB];
  if (a < 0 || b < 0) return;
  const Skeleton& skeleton = *human.m_Skeleton;
  const int32_t parent = skeleton.m_Node[a].m_ParentId;
  // With an identity parent the chain's rotations are relative to that parent, which is enough to
  // hold b still, and no ancestor has to be valid.
  if (parent >= 0) global.m_X[parent].q = QuaternionIdentity();
  SkeletonRotationLocalToGlobalChain(skeleton, local, global, b, a);
  const float4 ls = local.m_X[a].q;
  const float4 gb = global.m_X[b].q;

  float4 v = RotationToAxesValue(skeleton, local, a);
  v.x *= weight.x;
  AxesValueToRotation(skeleton, local, v, a);
  // Rescaling the twist value can also swing the bone; this brings its direction back to that of
  // ls.
  PreserveBoneAxis(skeleton, ls, local.m_X[a].q, a);

  SkeletonRotationLocalToGlobalChain(skeleton, local, global, b, a);
  // Putting back b's earlier rotation before the conversion makes its local rotation absorb the
  // twist taken from a.
  global.m_X[b].q = gb;
  SkeletonRotationGlobalToLocalChain(skeleton, global, local, b, b);
}

void HumanTwistPass(const Human& human, SkeletonPose& local, SkeletonPose& global) {
  const float forearm = human.m_ForeArmTwist, arm = human.m_ArmTwist;
  const float leg = human.m_LegTwist, upperLeg = human.m_UpperLegTwist;
  struct Step {
    int32_t a, b;
    float w;
  };
  // Lower segments come before upper ones. In the other order a forearm would first receive twist
  // from the upper arm and then pass part of it on to the hand.
  const Step steps[] = {
      {kLeftLowerArm, kLeftHand, forearm},  {kLeftUpperArm, kLeftLowerArm, arm},
      {kRightLowerArm, kRightHand, forearm}, {kRightUpperArm, kRightLowerArm, arm},
      {kLeftLowerLeg, kLeftFoot, leg},       {kLeftUpperLeg, kLeftLowerLeg, upperLeg},
      {kRightLowerLeg, kRightFoot, leg},     {kRightUpperLeg, kRightLowerLeg, upperLeg},
  };
  for (const Step& step : steps) HumanTwistStep(human, local, global, step.a, step.b, {step.w, step.w, step.w, step.w});
}

}  // namespace kinemo
