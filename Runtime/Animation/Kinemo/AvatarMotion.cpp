/*
 * Moves a character's root by the frame's motion record and turns a human pose into a skeleton
 * pose with foot goals for IK. AvatarPivotMotion corrects the displacement, writes it back to the
 * record and predicts the next root frame in the workspace; AvatarApplyMotion commits the record's
 * displacement to AvatarMemory. StabiliseFootGoal takes the root's speed from the gap between the
 * stored and the predicted frame, so that share of the speed is zero once the same displacement
 * has been committed.
 */
#include "Runtime/Animation/Kinemo/AvatarMotion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/HumanIK.h"
#include "Runtime/Animation/Kinemo/HumanRetarget.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace kinemo {

namespace {

// A foot at most this fast counts as standing still, one ten times as fast as running: 0.1 and 1 per
// second, 10 and 100 degrees per second.
constexpr float kStillLinearSpeed = 0.1f, kFastLinearSpeed = 1.0f;
constexpr float kStillAngularSpeed = 0.17453292f, kFastAngularSpeed = 1.7453293f;

// The combined speed 0 when still, doubled when fast, and at most what reaches the goal this frame.
float LimitedSpeed(float speed, float still, float fast, float reach) {
  // The negated test also turns a NaN speed into 0. With the linear limits 0.05 gives 0, 0.5 stays
  // 0.5, and 1.5 becomes 3, or 2 if the reach is 2.
  if (!(speed > still)) speed = 0;
  if (speed > fast) speed *= 2.0f;
  return std::min(speed, reach);
}

float4 Times(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }

// How fast a foot goal moves against the foot frame the clip measured, over the displacement D.
float FootSpeed(const xform& D, const float4& goal, const xform& clipFoot, float dt) {
  // The goal is carried through D and compared with the clip's foot in that foot's own axes and
  // scale. dt must not be zero; AvatarPivotMotion checks that before calling.
  const float4 moved = D.t + QuaternionRotate(D.q, Times(goal, D.s)) - clipFoot.t;
  const float4 local = QuaternionRotate(QuaternionConjugate(clipFoot.q), moved);
  const float4 scaled{local.x / clipFoot.s.x, local.y / clipFoot.s.y, local.z / clipFoot.s.z, 0};
  return VectorLength(scaled) / dt;
}

}  // namespace

void AvatarPivotMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output) {
  if (!AvatarConstantIsHuman(&constant) || output.m_Motion == nullptr || output.m_IKPose == nullptr) return;
  RootMotionOutput& motion = *output.m_Motion;
  xform D = RootMotionDeltaX(motion);
  const float4 L = output.m_IKPose->m_GoalArray[kLeftFootGoal].m_X.t;
  const float4 R = output.m_IKPose->m_GoalArray[kRightFootGoal].m_X.t;
  const float dt = motion.m_DeltaTime;
  const float leftSpeed = dt == 0 ? 0.0f : FootSpeed(D, L, motion.m_LeftFootX, dt);
  const float rightSpeed = dt == 0 ? 0.0f : FootSpeed(D, R, motion.m_RightFootX, dt);
  if (!memory.m_FirstEval) {
    // Keep the foot the body pivots on where it was: shift the root by how far the pivot drifted.
    const float k = input.m_PivotWeight * motion.m_HorizontalWeight;
    // Last frame's weight also blended the stored pivot, so both sides name the same point between
    // the feet. The new weight would count a shift of that point as drift, so memory is
    // overwritten only further down.
    float4 c = k * (memory.m_Pivot - Lerp(motion.m_LeftFootX.t, motion.m_RightFootX.t, memory.m_PivotWeight));
    c.y = 0;
    D.t = D.t + QuaternionRotate(D.q, Times(c, D.s));
    // Stored before the human scale goes in, because AvatarApplyMotion multiplies by m_Scale
    // itself.
    SetVelocityFromTranslation(motion, D.t);
  }
  // The faster the left foot moves, the nearer the pivot is to the right foot.
  float w = 0;
  if (leftSpeed + rightSpeed > 0) {
    // Left speed 3 and right speed 1 give 0.75, then 0.25 after centring; with a horizontal weight
    // of 1 the stored weight is 0.75. Two still feet, or a horizontal weight of 0, give 0.5, the
    // midpoint.
    w = std::max(leftSpeed / (leftSpeed + rightSpeed), 0.0f);
    w = w <= 1 ? w - 0.5f : 0.5f;
  }
  memory.m_PivotWeight = w * motion.m_HorizontalWeight + 0.5f;
  memory.m_Pivot = Lerp(L, R, memory.m_PivotWeight);
  D.t = constant.m_Human->m_Scale * D.t;
  workspace.m_NextAvatarX = LocalToGlobal(memory.m_AvatarX, D);
}

void AvatarApplyMotion(const AvatarConstant& constant, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                       AvatarWorkspace&) {
  if (output.m_Motion == nullptr) return;
  // Reads the record rather than m_NextAvatarX, which AvatarPivotMotion fills only for humanoids.
  // Each call moves the root once more.
  xform D = RootMotionDeltaX(*output.m_Motion);
  if (AvatarConstantIsHuman(&constant)) D.t = constant.m_Human->m_Scale * D.t;
  memory.m_AvatarX = LocalToGlobal(memory.m_AvatarX, D);
}

float4 AxisAngleTriple(const float4& q) {
  // Keeps 0 / 0 from giving NaN: a half turn about x, (1, 0, 0, 0), comes out as 2 atan(1e6), just
  // under pi, with y and z at 0.
  const float w = q.w == 0 ? 1e-6f : q.w;
  return {2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0};
}

float4 AxisAngleTripleRotation(const float4& a) {
  // A unit quaternion divided by its w has these tangents and a 1, so normalising restores it: 90
  // degrees about x gives (1, 0, 0, 1), then (0.7071, 0, 0, 0.7071).
  return Normalize({HalfAngleTangent(a.x), HalfAngleTangent(a.y), HalfAngleTangent(a.z), 1});
}

void StabiliseFootGoal(int32_t side, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       const AvatarWorkspace& workspace, AvatarOutput& output) {
  if (!AvatarConstantIsHuman(&constant) || output.m_IKPose == nullptr) return;
  const bool left = side == kLeftFootSide;
  xform& F = left ? memory.m_LeftFootX : memory.m_RightFootX;
  HumanGoal& goal = output.m_IKPose->m_GoalArray[left ? kLeftFootGoal : kRightFootGoal];
  goal.m_WeightT = goal.m_WeightR = 1;
  const float dt = input.m_DeltaTime;
  if (input.m_StabilizeFeet && !memory.m_FirstEval) {
    // The limit is a speed: without time passing the goal cannot leave the stored frame.
    if (dt > 0) {
      const xform& P = memory.m_AvatarX;
      const xform& N = workspace.m_NextAvatarX;
      const float4 inverseP = QuaternionConjugate(P.q);
      const float rootLinear = VectorLength(QuaternionRotate(inverseP, N.t - P.t)) / dt;
      const float rootAngular = VectorLength(AxisAngleTriple(QuaternionMultiply(inverseP, N.q))) / dt;
      const float* footSpeeds = output.m_Motion != nullptr ? output.m_Motion->m_FootSpeeds : nullptr;
      // m_FootSpeeds is read as left linear, left angular, right linear, right angular; without a
      // motion record the clip adds no speed.
      const float clipLinear = footSpeeds ? footSpeeds[left ? 0 : 2] : 0.0f;
      const float clipAngular = footSpeeds ? footSpeeds[left ? 1 : 3] : 0.0f;

      const float4 inverseF = QuaternionConjugate(F.q);
      float4 d = QuaternionRotate(inverseF, goal.m_X.t - F.t);
      const float distance = VectorLength(d);
      float4 r = Normalize(QuaternionMultiply(inverseF, goal.m_X.q));
      float4 angles = AxisAngleTriple(r);
      const float turn = VectorLength(angles);
      if (distance > 0) {
        // The reach keeps the factor below at 1 or less. Distance 0.05 and dt 0.02 make a reach of
        // 2.5; a combined speed of 0.5 then gives 0.2, a step of 0.01, while 0.08 leaves the foot
        // planted.
        const float v = LimitedSpeed(rootLinear + clipLinear, kStillLinearSpeed, kFastLinearSpeed, distance / dt);
        d = (v / (distance / dt)) * d;
      }
      if (turn > 0) {
        const float u = LimitedSpeed(rootAngular + clipAngular, kStillAngularSpeed, kFastAngularSpeed, turn / dt);
        angles = (u / (turn / dt)) * angles;
        r = AxisAngleTripleRotation(angles);
      }
      // The position goes first: d was measured in the axes of the old F.q, which the next line
      // replaces.
      F.t = F.t + QuaternionRotate(F.q, float4{d.x * F.s.x, d.y * F.s.y, d.z * F.s.z, 0});
      F.q = Normalize(QuaternionMultiply(F.q, r));
    }
    // Copied before the spacing offset is added, so the offset stays out of memory and cannot
    // build up over frames.
    goal.m_X = F;
  }
  const Human& human = *constant.m_Human;
  const float k = human.m_Scale * human.m_FeetSpacing;
  float4 offset = QuaternionRotate(goal.m_X.q, {0, 0, left ? -k : k, 0});
  offset.y = 0;
  const float4& s = memory.m_AvatarX.s;
  goal.m_X.t = goal.m_X.t + float4{s.x * offset.x, s.y * offset.y, s.z * offset.z, 0};
}

void AvatarHumanPoseToSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                               AvatarMemory& memory, AvatarWorkspace& workspace, bool takeIKPose) {
  if (!AvatarConstantIsHuman(&constant) || output.m_Pose == nullptr || output.m_IKPose == nullptr ||
      workspace.m_LocalPose == nullptr || workspace.m_GlobalPose == nullptr)
    return;
  const xform avatarX = memory.m_AvatarX;
  HumanPose& ikPose = *output.m_IKPose;
  HumanPose muscles;
  const HumanPose* musclePose = nullptr;
  if (takeIKPose) {
    HumanPoseCopy(*output.m_Pose, ikPose, false);
  } else {
    HumanPoseInit(muscles);
    HumanPoseCopy(muscles, ikPose, false);
    musclePose = &muscles;
  }
  HumanPoseToSkeletonPose(*constant.m_Human, *output.m_Pose, musclePose, avatarX, ikPose, *workspace.m_LocalPose,
                          *workspace.m_GlobalPose);
  // Clearing comes before the foot calls because they set their goals' weights to 1; without
  // m_IKOnFeet neither foot goal is turned on here.
  HumanPoseClearIK(ikPose);
  if (input.m_IKOnFeet) {
    StabiliseFootGoal(kLeftFootSide, constant, input, memory, workspace, output);
    StabiliseFootGoal(kRightFootSide, constant, input, memory, workspace, output);
  }
}

}  // namespace kinemo
