// A humanoid clip's evaluation: the motion frame split off the body root (root settings, height from
// feet), root motion, the pose in the motion frame, foot speeds, and the match target, mirror and loop
// pose correction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "Runtime/Animation/Kinemo/HumanoidClipEvaluation.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace humanoid_clip_test {

using kinemo::float4;
using kinemo::xform;
using motion_test::AxisRotation;
using motion_test::ExpectNear4;
using motion_test::ExpectSameRotation;

constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180;

using FrameCurve = std::function<xform(float)>;

xform Frame(const float4& t, const float4& q) { return {t, q, float4{1, 1, 1, 1}}; }

// Body: on the ground plane at a height, turning about y, tilted forward about x.
FrameCurve Body(std::function<float4(float)> position, std::function<float(float)> yaw,
                std::function<float(float)> tilt) {
  return [=](float t) {
    return Frame(position(t), kinemo::QuaternionMultiply(AxisRotation(0, 1, 0, yaw(t)), AxisRotation(1, 0, 0, tilt(t))));
  };
}
FrameCurve Fixed(const xform& x) {
  return [=](float) { return x; };
}

// A 2 s humanoid clip: curves 0-6 the body root, 7-13 and 14-20 the left and right foot goals (relative
// to the body), 21 the first body muscle, 22-28 motion curves when asked for.
struct HumanoidClip : motion_test::MotionClip {
  FrameCurve body, left, right;
  static std::vector<motion_test::Curve> Curves(const std::vector<FrameCurve>& frames) {
    std::vector<motion_test::Curve> curves;
    for (const FrameCurve& frame : frames) {
      for (int k = 0; k < 7; ++k)
        curves.push_back([=](float t) {
          const xform x = frame(t);
          const float values[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
          return values[k];
        });
      if (curves.size() == 21) curves.push_back([](float t) { return 0.25f * t; });
    }
    return curves;
  }
  HumanoidClip(FrameCurve bodyCurve, FrameCurve leftCurve, FrameCurve rightCurve, FrameCurve motion = nullptr)
      : MotionClip(Curves(motion ? std::vector<FrameCurve>{bodyCurve, leftCurve, rightCurve, motion}
                                 : std::vector<FrameCurve>{bodyCurve, leftCurve, rightCurve}),
                   0.0f, 2.0f, 120.0f),
        body(bodyCurve),
        left(leftCurve),
        right(rightCurve) {
    BindFrame(kinemo::kRootTX, 0);
    BindFrame(kinemo::kGoalCurvesBegin, 7);
    BindFrame(kinemo::kGoalCurvesBegin + 7, 14);
    muscle->m_IndexArray[kinemo::kBodyMuscleCurvesBegin] = 21;
    if (motion) BindFrame(kinemo::kMotionTX, 22);
    muscle->m_StartX = body(0);
    muscle->m_LeftFootStartX = left(0);
    muscle->m_RightFootStartX = right(0);
    kinemo::HumanPoseInit(muscle->m_DeltaPose);
    muscle->m_DeltaPose.m_RootX = kinemo::RigidMultiply(kinemo::RigidInverse(body(2)), body(0));
    muscle->m_DeltaPose.m_GoalArray[0].m_X = kinemo::RigidMultiply(kinemo::RigidInverse(left(2)), left(0));
    muscle->m_DeltaPose.m_GoalArray[1].m_X = kinemo::RigidMultiply(kinemo::RigidInverse(right(2)), right(0));
    muscle->m_DeltaPose.m_DoFArray[0] = curves[21](0) - curves[21](2);
  }
  kinemo::ClipEvalInput input;
  kinemo::RootMotionOutput out;
  kinemo::HumanPose pose;
  std::vector<float> values;
  void Evaluate(float previous, float current) {
    input.m_PreviousTime = previous;
    input.m_Time = current;
    float position, whole;
    const float time = kinemo::ComputeClipTime(muscle->m_LoopTime, position, whole, current < 0, current,
                                               muscle->m_StartTime, muscle->m_StopTime,
                                               muscle->m_CycleOffset + input.m_ExtraCycleOffset, input.m_Speed);
    values = Sample(time);
    kinemo::SamplePreviousFrames(*muscle, input, out, *memory);
    kinemo::EvaluateHumanoidClip(*muscle, input, values.data(), uint32_t(values.size()), out, pose, *memory);
  }
};

float4 Walk(float t) { return {0.5f * t, 0.9f, 3 * t, 0}; }
float Turn(float t) { return 0.5f * t; }
float Upright(float) { return 0; }
const xform kLeftFoot = Frame({-0.1f, -0.85f, 0.05f, 0}, {0, 0, 0, 1});
const xform kRightFoot = Frame({0.1f, -0.78f, -0.05f, 0}, {0, 0, 0, 1});

float Length(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(HumanoidClip, GroundMotionOfTheBodyBecomesRootMotion) {
  for (float tilt : {0.0f, 20 * kDegree}) {
    SCOPED_TRACE(tilt == 0 ? "upright" : "tilted 20 degrees");
    HumanoidClip clip(Body(Walk, Turn, [=](float) { return tilt; }), Fixed(kLeftFoot), Fixed(kRightFoot));
    clip.Evaluate(0.5f, 0.6f);
    EXPECT_NEAR(clip.out.m_DeltaTime, 0.2f, 1e-6f);
    // What is left in the pose root is the tilt alone.
    ExpectNear4(clip.pose.m_RootX.t, {0, 0, 0, 0}, 1e-5f, "pose root position");
    ExpectSameRotation(clip.pose.m_RootX.q, AxisRotation(1, 0, 0, tilt), 1e-4f, "pose root rotation");
    ExpectNear4(clip.out.m_MotionX.t, Walk(1.2f), 1e-5f, "motion frame position");
    ExpectSameRotation(clip.out.m_MotionX.q, AxisRotation(0, 1, 0, Turn(1.2f)), 1e-4f, "motion frame heading");
    ExpectNear4(clip.out.m_AngularVelocity, {0, 0.5f, 0, 0}, 1e-2f, "angular velocity");
    const float4 world = Walk(1.2f) - Walk(1.0f);
    ExpectNear4(clip.out.m_Velocity, 5 * kinemo::QuaternionRotate(AxisRotation(0, -1, 0, Turn(1.0f)), world), 1e-3f,
                "velocity");
    EXPECT_EQ(clip.out.m_HorizontalWeight, 1.0f);
    // Goals follow the root into the motion frame.
    const xform expectedFoot = kinemo::LocalToGlobal(clip.pose.m_RootX, kLeftFoot);
    ExpectNear4(clip.pose.m_GoalArray[0].m_X.t, expectedFoot.t, 1e-5f, "left foot goal");
    // The feet ride with the body: their speeds are those of the feet in the world.
    auto footWorld = [&](float t) { return kinemo::LocalToGlobal(clip.body(t), kLeftFoot); };
    EXPECT_NEAR(clip.out.m_FootSpeeds[0], Length(footWorld(1.2f).t - footWorld(1.0f).t) / 0.2f, 2e-3f);
    EXPECT_NEAR(clip.out.m_FootSpeeds[1], 0.5f, 2e-3f);
  }
}

TEST(HumanoidClip, HeightFromFeetLowersTheMotionFrameToTheLowerFoot) {
  HumanoidClip clip(Body(Walk, Turn, Upright), Fixed(kLeftFoot), Fixed(kRightFoot));
  clip.muscle->m_HeightFromFeet = true;
  clip.input.m_TargetIndex = 0;
  clip.input.m_TargetTime = 0.6f;
  clip.Evaluate(0.5f, 0.6f);
  // The body 0.9 high, the feet at 0.05 and 0.12.
  EXPECT_NEAR(clip.out.m_MotionX.t.y, 0.05f, 1e-5f);
  EXPECT_NEAR(clip.pose.m_RootX.t.y, 0.85f, 1e-5f);
  // A target motion frame is lowered to the higher foot only.
  ExpectNear4(clip.out.m_TargetX.t, {0, 0.07f, 0, 0}, 1e-4f, "target frame");
  EXPECT_NEAR(clip.out.m_Velocity.y, 0.0f, 1e-5f);
}

TEST(HumanoidClip, LoopBlendAndSpeedSwitchOffWhatTheyName) {
  HumanoidClip clip(Body(Walk, Turn, Upright), Fixed(kLeftFoot), Fixed(kRightFoot));
  clip.muscle->m_LoopBlendPositionXZ = true;
  clip.Evaluate(0.5f, 0.6f);
  EXPECT_EQ(clip.out.m_Velocity.x, 0.0f);
  EXPECT_EQ(clip.out.m_Velocity.z, 0.0f);
  EXPECT_EQ(clip.out.m_HorizontalWeight, 0.0f);
  EXPECT_GT(clip.out.m_AngularVelocity.y, 0.4f);
  clip.muscle->m_LoopBlendPositionXZ = false;
  clip.muscle->m_LoopBlendOrientation = true;
  clip.Evaluate(0.5f, 0.6f);
  EXPECT_EQ(clip.out.m_AngularVelocity, (float4{}));
  // No speed or no time passing: no velocity and no foot speed.
  clip.muscle->m_LoopBlendOrientation = false;
  for (float speed : {0.0f, 1.0f}) {
    clip.input.m_Speed = speed;
    for (float& s : clip.out.m_FootSpeeds) s = 9;
    clip.Evaluate(0.5f, speed == 0 ? 0.6f : 0.5f);
    EXPECT_EQ(clip.out.m_DeltaTime, 0.0f);
    EXPECT_EQ(clip.out.m_Velocity, (float4{}));
    EXPECT_EQ(clip.out.m_AngularVelocity, (float4{}));
    for (float s : clip.out.m_FootSpeeds) EXPECT_EQ(s, 0.0f);
  }
}

TEST(HumanoidClip, MotionCurvesAreTheMotionFrameWhateverTheRootSettings) {
  const FrameCurve motion = [](float t) { return Frame({t, 0, 2 * t, 0}, AxisRotation(0, 1, 0, 0.2f * t)); };
  HumanoidClip clip(Body(Walk, Turn, Upright), Fixed(kLeftFoot), Fixed(kRightFoot), motion);
  clip.Evaluate(0.5f, 0.6f);
  const kinemo::RootMotionOutput plain = clip.out;
  ExpectNear4(plain.m_MotionX.t, motion(1.2f).t, 1e-5f, "motion frame");
  ExpectNear4(plain.m_AngularVelocity, {0, 0.2f, 0, 0}, 1e-2f, "angular velocity");
  // The pose root relative to the sampled motion frame.
  const xform relative = kinemo::RelativeFrame(motion(1.2f), clip.body(1.2f));
  ExpectNear4(clip.pose.m_RootX.t, relative.t, 1e-4f, "pose root");
  clip.muscle->m_OrientationOffsetY = 45;
  clip.muscle->m_Level = 1;
  clip.muscle->m_HeightFromFeet = true;
  clip.muscle->m_LoopBlendPositionXZ = true;
  clip.out.m_HorizontalWeight = 0.3f;
  clip.Evaluate(0.5f, 0.6f);
  EXPECT_EQ(clip.out.m_MotionX, plain.m_MotionX);
  EXPECT_EQ(clip.out.m_Velocity, plain.m_Velocity);
  EXPECT_EQ(clip.out.m_HorizontalWeight, 0.3f);
}

// Walking forward while turning left, the left foot swinging more than the right.
FrameCurve SwingingFoot(const xform& foot, float reach) {
  return [=](float t) {
    xform x = foot;
    x.t.z += reach * std::sin(3 * t);
    x.q = AxisRotation(1, 0, 0, reach * t);
    return x;
  };
}

TEST(HumanoidClip, MirroringExchangesLeftAndRight) {
  HumanoidClip clip(Body(Walk, Turn, Upright), SwingingFoot(kLeftFoot, 0.3f), SwingingFoot(kRightFoot, -0.1f));
  clip.Evaluate(0.5f, 0.6f);
  const kinemo::RootMotionOutput plain = clip.out;
  const kinemo::HumanPose plainPose = clip.pose;
  for (bool byClip : {false, true}) {
    SCOPED_TRACE(byClip ? "mirrored clip" : "mirror asked");
    clip.muscle->m_Mirror = byClip;
    clip.input.m_MirrorRequest = !byClip;
    clip.Evaluate(0.5f, 0.6f);
    ExpectNear4(clip.out.m_Velocity, {-plain.m_Velocity.x, plain.m_Velocity.y, plain.m_Velocity.z, 0}, 1e-5f,
                "velocity");
    ExpectNear4(clip.out.m_AngularVelocity, {0, -plain.m_AngularVelocity.y, 0, 0}, 1e-5f, "turns right");
    EXPECT_EQ(clip.out.m_MotionX, plain.m_MotionX);
    EXPECT_NEAR(clip.out.m_FootSpeeds[0], plain.m_FootSpeeds[2], 1e-4f);
    EXPECT_NEAR(clip.out.m_FootSpeeds[1], plain.m_FootSpeeds[3], 1e-4f);
    EXPECT_NEAR(clip.out.m_FootSpeeds[2], plain.m_FootSpeeds[0], 1e-4f);
    EXPECT_NEAR(clip.out.m_FootSpeeds[3], plain.m_FootSpeeds[1], 1e-4f);
    EXPECT_NE(plain.m_FootSpeeds[0], plain.m_FootSpeeds[2]);
    EXPECT_NEAR(clip.pose.m_GoalArray[0].m_X.t.x, -plainPose.m_GoalArray[1].m_X.t.x, 1e-5f);
    EXPECT_NEAR(clip.out.m_LeftFootX.t.x, -plain.m_RightFootX.t.x, 1e-5f);
    EXPECT_NEAR(clip.out.m_LeftFootX.t.z, plain.m_RightFootX.t.z, 1e-5f);
  }
}

// The target frame in the world: the current motion frame composed with the target.
xform WorldTarget(const HumanoidClip& clip) { return kinemo::RigidMultiply(clip.out.m_MotionX, clip.out.m_TargetX); }

TEST(HumanoidClip, MatchTargetsSayWhereAPartWillBe) {
  HumanoidClip clip(Body(Walk, Turn, [](float t) { return 0.1f * t; }), SwingingFoot(kLeftFoot, 0.3f),
                    SwingingFoot(kRightFoot, -0.1f));
  clip.muscle->m_OrientationOffsetY = 90;
  clip.input.m_TargetTime = 0.3f;
  // The body is not turned by the offset; the motion frame is.
  clip.input.m_TargetIndex = 1;
  clip.Evaluate(0.5f, 0.6f);
  ExpectNear4(WorldTarget(clip).t, clip.body(0.6f).t, 1e-4f, "body target");
  ExpectSameRotation(WorldTarget(clip).q, clip.body(0.6f).q, 1e-4f, "body target rotation");
  clip.input.m_TargetIndex = 0;
  clip.Evaluate(0.5f, 0.6f);
  ExpectSameRotation(WorldTarget(clip).q, AxisRotation(0, 1, 0, Turn(0.6f) + kPi / 2), 2e-3f, "motion target");
  // A foot target: the foot at the target time.
  clip.input.m_TargetIndex = 3;
  clip.Evaluate(0.5f, 0.6f);
  ExpectNear4(WorldTarget(clip).t, kinemo::LocalToGlobal(clip.body(0.6f), clip.right(0.6f)).t, 1e-4f, "foot target");
  // Mirrored, the left foot target is the right foot's goal, mirrored with the foot's half turn.
  const xform unmirroredRight = clip.out.m_TargetX;
  clip.input.m_TargetIndex = 2;
  clip.input.m_MirrorRequest = true;
  clip.Evaluate(0.5f, 0.6f);
  ExpectNear4(clip.out.m_TargetX.t, {-unmirroredRight.t.x, unmirroredRight.t.y, unmirroredRight.t.z, 0}, 1e-5f,
              "mirrored foot target");
  const float4 q = unmirroredRight.q;
  ExpectSameRotation(clip.out.m_TargetX.q, kinemo::QuaternionMultiply({q.x, -q.y, -q.z, q.w}, {0, 1, 0, 0}), 1e-5f,
                     "mirrored foot target rotation");
  clip.input.m_MirrorRequest = false;

  // At target time 1 without motion curves the body is where the stored stop says, whatever the curves.
  clip.muscle->m_DeltaPose.m_RootX.t.x += 0.5f;
  clip.input.m_TargetIndex = 1;
  clip.input.m_TargetTime = 1.0f;
  clip.Evaluate(0.5f, 0.6f);
  const xform stop = kinemo::LocalToGlobal(clip.muscle->m_StartX, kinemo::FullInverse(clip.muscle->m_DeltaPose.m_RootX));
  ExpectNear4(WorldTarget(clip).t, stop.t, 1e-4f, "stop body target");
}

TEST(HumanoidClip, LoopPoseMovesTargetsByWholeCycles) {
  HumanoidClip clip(Body(Walk, Turn, Upright), Fixed(kLeftFoot), Fixed(kRightFoot));
  clip.muscle->m_LoopTime = true;
  clip.input.m_TargetIndex = 0;
  auto targetAt = [&](float targetTime) {
    clip.input.m_TargetTime = targetTime;
    clip.Evaluate(0.5f, 0.6f);
    return clip.out.m_TargetX;
  };
  const xform near = targetAt(0.3f), far = targetAt(1.3f);
  ExpectNear4(far.t, near.t, 1e-5f, "no shift without loop pose");
  clip.muscle->m_LoopBlend = true;
  ExpectNear4(targetAt(0.3f).t, near.t, 1e-5f, "same cycle: no shift");
  const xform s = kinemo::BodyMotionFrame(clip.body(0)), e = kinemo::BodyMotionFrame(clip.body(2));
  const xform shifted = kinemo::RigidMultiply(near, kinemo::RigidMultiply(kinemo::RigidInverse(s), e));
  const xform next = targetAt(1.3f);
  ExpectNear4(next.t, shifted.t, 1e-4f, "one cycle further");
  ExpectSameRotation(next.q, shifted.q, 1e-4f, "one cycle further, turned");
}

TEST(HumanoidClip, LoopPoseSpreadsTheEndsDifferenceOverTheCycle) {
  // The body ends the cycle tilted 10 degrees more than it began; the left foot drifts forward.
  const FrameCurve drifting = [](float t) {
    xform x = kLeftFoot;
    x.t.z += 0.1f * t;
    return x;
  };
  HumanoidClip clip(Body(Walk, Turn, [](float t) { return 5 * kDegree * t; }), drifting, Fixed(kRightFoot));
  clip.muscle->m_LoopTime = true;
  clip.Evaluate(0.4f, 0.5f);
  const kinemo::HumanPose plain = clip.pose;
  const kinemo::RootMotionOutput plainOut = clip.out;
  clip.muscle->m_LoopBlend = true;
  clip.Evaluate(0.4f, 0.5f);
  // Mid-cycle: the 5 degrees of tilt come back to about 0, half the muscle's difference is added.
  const float tilt = 2 * std::atan2(clip.pose.m_RootX.q.x, clip.pose.m_RootX.q.w);
  EXPECT_NEAR(2 * std::atan2(plain.m_RootX.q.x, plain.m_RootX.q.w), 5 * kDegree, 1e-3f);
  EXPECT_NEAR(tilt, 0.0f, 0.1f * kDegree);
  EXPECT_NEAR(clip.pose.m_DoFArray[0], plain.m_DoFArray[0] + 0.5f * (0.0f - 0.5f), 1e-5f);
  // Relative to the body the foot comes back by half its drift of 0.2.
  auto footOnBody = [](const kinemo::HumanPose& pose) {
    return kinemo::RelativeFrame(pose.m_RootX, pose.m_GoalArray[0].m_X).t.z;
  };
  const float footDrift = footOnBody(clip.pose) - footOnBody(plain);
  EXPECT_NEAR(footDrift, -0.5f * 0.2f, 2e-3f);
  // Motion and velocities are not touched.
  EXPECT_EQ(clip.out.m_MotionX, plainOut.m_MotionX);
  EXPECT_EQ(clip.out.m_Velocity, plainOut.m_Velocity);
  // At the cycle's start the pose is the clip's own.
  clip.Evaluate(0.9f, 1.0f);
  ExpectSameRotation(clip.pose.m_RootX.q, {0, 0, 0, 1}, 1e-4f, "start of the cycle");
  // A neutral difference changes nothing.
  kinemo::HumanPoseInit(clip.muscle->m_DeltaPose);
  clip.muscle->m_StartX = clip.body(2);  // so that the start and stop bodies agree
  clip.Evaluate(0.4f, 0.5f);
  const kinemo::HumanPose neutral = clip.pose;
  clip.muscle->m_LoopBlend = false;
  clip.Evaluate(0.4f, 0.5f);
  ExpectNear4(neutral.m_RootX.t, clip.pose.m_RootX.t, 1e-5f, "neutral root");
  ExpectSameRotation(neutral.m_RootX.q, clip.pose.m_RootX.q, 1e-5f, "neutral root rotation");
  ExpectNear4(neutral.m_GoalArray[0].m_X.t, clip.pose.m_GoalArray[0].m_X.t, 1e-5f, "neutral foot");
  EXPECT_EQ(neutral.m_DoFArray[0], clip.pose.m_DoFArray[0]);
}

}  // namespace humanoid_clip_test
