// A humanoid clip's pose from its per-curve values, and the root motion record's mixing: accumulate and
// finish for mixers, blend for layers, each touching only what root motion, the rig and the mask select.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Animation/PoseTestSupport.h"
#include "Runtime/Animation/Kinemo/ClipHumanPose.h"
#include "Runtime/Animation/Kinemo/RootMotionOutput.h"

namespace {

using kinemo::float4;
using kinemo::HumanPose;
using kinemo::RootMotionOutput;
using kinemo::xform;

using pose_test::ExpectNear;
using pose_test::Unit;


TEST(ClipHumanPose, MissingCurvesReadZeroAndMissingRotationsIdentity) {
  kinemo::ClipMuscleConstant clip;
  std::vector<float> values = {3.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.5f, 9.0f};
  clip.m_IndexArray[kinemo::kGoalCurvesBegin + 7 + 3] = 1;  // right foot goal rotation (0, 0, 0, 2)
  clip.m_IndexArray[kinemo::kGoalCurvesBegin + 7 + 4] = 2;
  clip.m_IndexArray[kinemo::kGoalCurvesBegin + 7 + 5] = 3;
  clip.m_IndexArray[kinemo::kGoalCurvesBegin + 7 + 6] = 4;
  clip.m_IndexArray[kinemo::kBodyMuscleCurvesBegin + 0] = 0;
  clip.m_IndexArray[kinemo::kTDoFCurvesBegin + 4] = 5;  // offset 1, y
  clip.m_IndexArray[kinemo::kLeftHandCurvesBegin + 19] = 70;  // past the values: no curve
  HumanPose pose;
  pose.m_DoFArray[7] = 4.0f;
  pose.m_LeftHandPose.m_DoFArray[19] = 5.0f;
  pose.m_RightHandPose.m_DoFArray[0] = 5.0f;
  pose.m_GoalArray[2].m_WeightT = 1.0f;
  pose.m_GoalArray[2].m_X.s = {2, 2, 2, 2};
  pose.m_LookAtWeight = {1, 1, 1, 1};
  pose.m_RootX.s = {3, 3, 3, 3};
  kinemo::HumanPoseFromClipValues(clip, values.data(), static_cast<uint32_t>(values.size()), pose);
  EXPECT_EQ(pose.m_RootX, xform{});  // no root curves: identity, scale 1
  ExpectNear(pose.m_GoalArray[1].m_X.q, kinemo::QuaternionIdentity(), 1e-6f, "goal rotation (0, 0, 0, 2)");
  EXPECT_EQ(pose.m_DoFArray[0], 3.0f);
  EXPECT_EQ(pose.m_DoFArray[7], 0.0f);
  EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[19], 0.0f);
  EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[0], 0.0f);
  EXPECT_EQ(pose.m_TDoFArray[1], (float4{0, 0.5f, 0, 0}));
  // Outside the written fields: goal weights, goal scales, look-at.
  EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, 1.0f);
  EXPECT_EQ(pose.m_GoalArray[2].m_X.s, (float4{2, 2, 2, 2}));
  EXPECT_EQ(pose.m_LookAtWeight, (float4{1, 1, 1, 1}));

  // The start values of the deltas.
  std::vector<kinemo::ValueDelta> deltas(1);
  deltas[0] = {3.0f, 7.0f};
  kinemo::HumanPoseFromValueDeltaStarts(clip, deltas.data(), 1, pose);
  EXPECT_EQ(pose.m_DoFArray[0], 3.0f);
  ExpectNear(pose.m_GoalArray[1].m_X.q, kinemo::QuaternionIdentity(), 0.0f, "curves past the deltas");
}

RootMotionOutput Sample(float seed, const float4& q) {
  RootMotionOutput out;
  out.m_DeltaTime = 0.5f;
  out.m_Velocity = {seed, 1, 0, 0};
  out.m_AngularVelocity = {0, seed, 0, 0};
  out.m_MotionX = {float4{seed, 0, 0, 0}, q, float4{1, 1, 1, 1}};
  out.m_MotionStartX = out.m_MotionX;
  out.m_MotionStopX = out.m_MotionX;
  out.m_PrevRootX = out.m_MotionX;
  out.m_LeftFootX = out.m_MotionX;
  out.m_RightFootX = out.m_MotionX;
  out.m_TargetX = out.m_MotionX;
  out.m_GravityWeight = seed;
  out.m_HorizontalWeight = 1;
  for (int i = 0; i < 4; ++i) out.m_FootSpeeds[i] = seed * (i + 1);
  return out;
}

TEST(RootMotionOutput, OppositeRotationsAccumulateToTheRotation) {
  const float4 q = Unit({0.1f, 0.7f, -0.2f, 0.6f});
  const kinemo::HumanPoseMask full = kinemo::FullHumanPoseMask();
  RootMotionOutput acc;
  kinemo::RootMotionOutputZero(acc);
  kinemo::RootMotionOutputAccumulate(acc, Sample(2.0f, q), true, true, full, 0.5f);
  kinemo::RootMotionOutputAccumulate(acc, Sample(4.0f, -q), true, true, full, 0.5f);
  ExpectNear(acc.m_MotionX.q, q, 1e-6f, "before finishing");
  float weightSum = 1.0f;
  kinemo::RootMotionOutputFinish(acc, true, true, full, weightSum);
  ExpectNear(acc.m_MotionX.q, q, 1e-6f, "motion");
  ExpectNear(acc.m_LeftFootX.q, q, 1e-6f, "left foot");
  EXPECT_FLOAT_EQ(acc.m_Velocity.x, 3.0f);
  EXPECT_FLOAT_EQ(acc.m_GravityWeight, 3.0f);
  // Foot speeds are never averaged: the faster input's stay.
  EXPECT_EQ(acc.m_FootSpeeds[3], 16.0f);
  EXPECT_EQ(acc.m_DeltaTime, 0.0f);  // never touched: a fresh record's
}

TEST(RootMotionOutput, FinishFillsMissingWeightWithIdentityAndDividesOnlyWithAWeight) {
  const float4 q = Unit({0.0f, 0.6f, 0.0f, 0.8f});
  const kinemo::HumanPoseMask full = kinemo::FullHumanPoseMask();
  struct Case {
    float inputWeight, weightSum;
    float4 expected;
    float gravity;
  };
  for (const Case& c : {Case{0.25f, 0.25f, Unit(0.25f * q + float4{0, 0, 0, 0.75f}), 2.0f},
                        Case{0.0f, 0.0f, kinemo::QuaternionIdentity(), 0.0f}}) {
    RootMotionOutput acc;
    kinemo::RootMotionOutputZero(acc);
    kinemo::RootMotionOutputAccumulate(acc, Sample(2.0f, q), true, false, full, c.inputWeight);
    kinemo::RootMotionOutputFinish(acc, true, false, full, c.weightSum);
    ExpectNear(acc.m_MotionStopX.q, c.expected, 1e-6f, "motion stop");
    EXPECT_FLOAT_EQ(acc.m_GravityWeight, c.gravity) << c.weightSum;
  }
}

TEST(RootMotionOutput, BlendSelectsByRootMotionRigAndMask) {
  const float4 q = Unit({0.3f, 0.1f, 0.0f, 0.9f});
  const RootMotionOutput src = Sample(6.0f, q);
  const RootMotionOutput base = Sample(1.0f, kinemo::QuaternionIdentity());
  // Weight 1 or more copies exactly what is selected and never the delta time.
  RootMotionOutput dst = base;
  dst.m_DeltaTime = 9.0f;
  kinemo::RootMotionOutputBlend(dst, src, true, true, kinemo::FullHumanPoseMask(), 1.5f);
  EXPECT_EQ(dst.m_MotionX, src.m_MotionX);
  EXPECT_EQ(dst.m_TargetX, src.m_TargetX);
  EXPECT_EQ(dst.m_Velocity, src.m_Velocity);
  EXPECT_EQ(dst.m_DeltaTime, 9.0f);
  // No root motion, a humanoid, a mask without the root but with the left foot.
  kinemo::HumanPoseMask leftFoot;
  leftFoot.Set(kinemo::kMaskFirstGoalBit + kinemo::kLeftFootGoal);
  dst = base;
  kinemo::RootMotionOutputBlend(dst, src, false, true, leftFoot, 0.5f);
  EXPECT_EQ(dst.m_Velocity, base.m_Velocity);
  EXPECT_EQ(dst.m_AngularVelocity, base.m_AngularVelocity);
  EXPECT_EQ(dst.m_GravityWeight, base.m_GravityWeight);
  EXPECT_EQ(dst.m_MotionX, base.m_MotionX);
  EXPECT_EQ(dst.m_PrevRootX, base.m_PrevRootX);
  EXPECT_EQ(dst.m_RightFootX, base.m_RightFootX);
  ExpectNear(dst.m_LeftFootX.t, float4{3.5f, 0, 0, 0}, 1e-6f, "left foot t");
  ExpectNear(dst.m_LeftFootX.q, Unit(kinemo::QuaternionIdentity() + 0.5f * (q - kinemo::QuaternionIdentity())), 1e-6f,
             "left foot q");
  EXPECT_EQ(dst.m_FootSpeeds[0], 6.0f);  // the larger, whatever the weight
  // A generic rig without root motion: nothing changes.
  dst = base;
  kinemo::RootMotionOutputBlend(dst, src, false, false, kinemo::FullHumanPoseMask(), 0.5f);
  EXPECT_EQ(dst.m_Velocity, base.m_Velocity);
  EXPECT_EQ(dst.m_LeftFootX, base.m_LeftFootX);
  EXPECT_EQ(dst.m_FootSpeeds[0], base.m_FootSpeeds[0]);
  // Reset: identity frames, zero velocities and weights; the previous motion frame and foot speeds stay.
  dst = src;
  kinemo::RootMotionOutputReset(dst);
  EXPECT_EQ(dst.m_MotionX, xform{});
  EXPECT_EQ(dst.m_Velocity, float4{});
  EXPECT_EQ(dst.m_DeltaTime, 0.0f);
  EXPECT_EQ(dst.m_PrevMotionX, src.m_PrevMotionX);
  EXPECT_EQ(dst.m_FootSpeeds[2], src.m_FootSpeeds[2]);
}

}  // namespace
