// Root motion: displacements to velocities and back with the runtime's polynomial asin and sine, the
// displacement of a frame across loop wraps, and the root motion of clips that are not humanoid.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace root_motion_test {

using kinemo::float4;
using kinemo::xform;
using motion_test::AxisRotation;
using motion_test::ExpectNear4;
using motion_test::ExpectSameRotation;

constexpr float kPi = 3.14159265f;

xform Frame(float x, float y, float z, const float4& q) { return {float4{x, y, z, 0}, q, float4{1, 1, 1, 1}}; }

TEST(LoopDisplacement, WholeCyclesAddUpBetweenTheEnds) {
  // 2 units forward along z per cycle, frames at positions 0.8 and 2.3 of it: 0.4 + 2 + 0.6.
  const xform start = Frame(0, 0, 0, {0, 0, 0, 1}), stop = Frame(0, 0, 2, {0, 0, 0, 1});
  const xform previous = Frame(0, 0, 1.6f, {0, 0, 0, 1}), current = Frame(0, 0, 0.6f, {0, 0, 0, 1});
  ExpectNear4(kinemo::LoopDisplacement(current, previous, start, stop, 2).t, {0, 0, 3, 0}, 1e-6f, "two wraps");
  ExpectNear4(kinemo::LoopDisplacement(current, previous, start, stop, 1).t, {0, 0, 1, 0}, 1e-6f, "one wrap");
  ExpectNear4(kinemo::LoopDisplacement(current, previous, start, stop, 0).t, {0, 0, -1, 0}, 1e-6f, "no wrap");
  // A cycle that turns a quarter about y while it moves: each whole cycle is taken in the heading it
  // starts in, so three wraps from the start to the start again walk three sides of a square: (0, 0, 2),
  // then (2, 0, 0), then (0, 0, -2).
  const xform turning = Frame(0, 0, 2, AxisRotation(0, 1, 0, kPi / 2));
  const xform d = kinemo::LoopDisplacement(start, start, start, turning, 3);
  ExpectNear4(d.t, {2, 0, 0, 0}, 1e-5f, "three sides");
  ExpectSameRotation(d.q, AxisRotation(0, 1, 0, 3 * kPi / 2), 1e-5f, "three quarter turns");
  // Equal ends: a wrap adds nothing.
  const xform a = Frame(1, 2, 3, AxisRotation(1, 0, 0, 0.3f)), b = Frame(-1, 0, 2, AxisRotation(0, 0, 1, -0.7f));
  const xform direct = kinemo::LoopDisplacement(b, a, a, a, 0);
  const xform wrapped = kinemo::LoopDisplacement(b, a, stop, stop, 1);
  ExpectNear4(wrapped.t, direct.t, 1e-5f, "equal ends t");
  ExpectSameRotation(wrapped.q, direct.q, 1e-6f, "equal ends q");
  // Scales are ignored.
  xform scaled = b;
  scaled.s = {2, 3, 4, 1};
  EXPECT_EQ(kinemo::LoopDisplacement(scaled, a, a, a, 0).s, (float4{1, 1, 1, 1}));
}

TEST(LoopDisplacement, PowersComposeAFrameWithItself) {
  const xform step = Frame(1, 0, 0, {0, 0, 0, 1});
  ExpectNear4(kinemo::XformPower(step, 3).t, {3, 0, 0, 0}, 1e-6f, "three steps");
  const xform turn = Frame(0, 0, 0, AxisRotation(0, 1, 0, 10 * kPi / 180));
  ExpectSameRotation(kinemo::XformPower(turn, 3).q, AxisRotation(0, 1, 0, 30 * kPi / 180), 1e-6f, "30 degrees");
  xform scaled = Frame(1, 2, 3, AxisRotation(1, 0, 0, 0.5f));
  scaled.s = {2, 2, 2, 2};
  EXPECT_EQ(kinemo::XformPower(scaled, 0), xform{});
  EXPECT_EQ(kinemo::XformPower(scaled, 1), scaled);
  EXPECT_EQ(kinemo::XformPower(scaled, 2).s, (float4{1, 1, 1, 1}));
  // Many cycles: the same as composing one by one.
  const xform screw = Frame(0.5f, 0, 0.1f, AxisRotation(0, 1, 0, 0.2f));
  xform composed{};
  for (int k = 1; k <= 13; ++k) {
    composed = kinemo::RigidMultiply(composed, screw);
    const xform power = kinemo::XformPower(screw, uint32_t(k));
    ExpectNear4(power.t, composed.t, 1e-5f, std::to_string(k) + " t");
    ExpectSameRotation(power.q, composed.q, 1e-6f, std::to_string(k) + " q");
  }
}

}  // namespace root_motion_test

namespace root_motion_test {

TEST(RootMotionVelocity, TurnSineFollowsTheCosineOfTurns) {
  for (float y = -2.0f; y <= 2.0f; y += 0.01f) EXPECT_NEAR(kinemo::TurnSine(y), std::cos(2 * kPi * y), 1e-3f) << y;
  EXPECT_NEAR(kinemo::TurnSine(0.25f), 0.0f, 1e-6f);
}

TEST(RootMotionVelocity, DisplacementsBecomeVelocitiesAndBack) {
  kinemo::RootMotionOutput out;
  out.m_DeltaTime = 0.5f;
  // A quarter turn about y over half a second: about pi per second.
  kinemo::SetAngularVelocityFromRotation(out, {0, 0.70710677f, 0, 0.70710677f});
  ExpectNear4(out.m_AngularVelocity, {0, kPi, 0, 0}, 4e-3f, "quarter turn");
  EXPECT_EQ(out.m_AngularVelocity.w, 0.0f);
  // The identity has no axis: zero, not NaN.
  kinemo::SetAngularVelocityFromRotation(out, {0, 0, 0, 1});
  EXPECT_EQ(out.m_AngularVelocity, (float4{0, 0, 0, 0}));
  // Half turns, whose vector part may come out a hair longer than 1, give pi about their axis.
  for (const float4& half : {float4{0, 1, 0, 0}, float4{1, 0, 0, 0}, float4{0, 0, -1, 0},
                             float4{0.6f, 0.8f, 0, 0}, float4{0.57735026f, 0.57735026f, 0.57735026f, 0}}) {
    const float4 v = kinemo::RotationToAxisAngle(half);
    ExpectNear4(v, kPi * float4{half.x, half.y, half.z, 0}, 2e-3f, "half turn");
  }
  std::mt19937 random(3);
  std::normal_distribution<float> normal;
  for (int i = 0; i < 2000; ++i) {
    float4 axis{normal(random), normal(random), normal(random), 0};
    axis = (1 / std::sqrt(kinemo::Dot(axis, axis))) * axis;
    const float4 v = kinemo::RotationToAxisAngle(axis);
    ASSERT_NEAR(std::sqrt(kinemo::Dot(v, v)), kPi, 4e-3f) << axis.x << " " << axis.y << " " << axis.z;
  }
  // A full turn per second over half a second is a half turn.
  out.m_AngularVelocity = {0, 2 * kPi, 0, 0};
  ExpectSameRotation(kinemo::RootMotionDeltaRotation(out), {0, 1, 0, 0}, 2e-3f, "half turn");
  out.m_AngularVelocity = {};
  EXPECT_EQ(kinemo::RootMotionDeltaRotation(out), (float4{0, 0, 0, 1}));

  // Round trips through velocities keep translation and rotation.
  const xform cases[] = {Frame(1, 2, 3, AxisRotation(0, 1, 0, 0.3f)),
                         Frame(-0.5f, 0, 4, AxisRotation(0.6f, 0.8f, 0, 1.2f)),
                         Frame(0, 0, 0, AxisRotation(0, 0, 1, -2.5f)), Frame(0.1f, 0, 0, {0, 0, 0, 1})};
  for (const xform& x : cases) {
    out.m_DeltaTime = 0.25f;
    kinemo::SetVelocitiesFromDeltaX(out, x);
    const xform back = kinemo::RootMotionDeltaX(out);
    ExpectNear4(back.t, x.t, 1e-5f, "translation");
    ExpectSameRotation(back.q, x.q, 2e-3f, "rotation");
    EXPECT_EQ(back.s, (float4{1, 1, 1, 1}));
  }

  // No time, no velocity, whatever the displacement; and then the identity frame.
  out.m_DeltaTime = 0;
  kinemo::SetVelocitiesFromDeltaX(out, cases[1]);
  EXPECT_EQ(out.m_Velocity, (float4{}));
  EXPECT_EQ(out.m_AngularVelocity, (float4{}));
  EXPECT_EQ(kinemo::RootMotionDeltaX(out), xform{});
}

// A 2 s clip whose root moves by the given functions: position, heading about y, and a tilt about x.
struct RootClip : motion_test::MotionClip {
  static std::vector<motion_test::Curve> Curves(std::function<float4(float)> position, std::function<float(float)> yaw,
                                                float tilt) {
    auto rotation = [=](float t) {
      return kinemo::QuaternionMultiply(AxisRotation(0, 1, 0, yaw(t)), AxisRotation(1, 0, 0, tilt));
    };
    return {[=](float t) { return position(t).x; }, [=](float t) { return position(t).y; },
            [=](float t) { return position(t).z; },  [=](float t) { return rotation(t).x; },
            [=](float t) { return rotation(t).y; },  [=](float t) { return rotation(t).z; },
            [=](float t) { return rotation(t).w; }};
  }
  RootClip(std::function<float4(float)> position, std::function<float(float)> yaw, float tilt = 0)
      : MotionClip(Curves(position, yaw, tilt), 0.0f, 2.0f, 120.0f) {
    BindFrame(kinemo::kRootTX, 0);
  }
  kinemo::RootMotionOutput Evaluate(float previous, float current, float speed = 1) {
    kinemo::ClipEvalInput input;
    input.m_PreviousTime = previous;
    input.m_Time = current;
    input.m_Speed = speed;
    kinemo::RootMotionOutput out;
    kinemo::EvaluateGenericRootMotion(*muscle, input, out, *memory);
    return out;
  }
};

float4 Walk(float t) { return {0.5f * t, 0.2f * t, 3 * t, 0}; }
float Turn(float t) { return 0.5f * t; }

TEST(GenericRootMotion, RootCurvesGiveTheGroundMotion) {
  RootClip clip(Walk, Turn);
  const kinemo::RootMotionOutput out = clip.Evaluate(0.5f, 0.6f);
  EXPECT_NEAR(out.m_DeltaTime, 0.2f, 1e-6f);
  // The polynomial asin is good to about 2e-3 rad of angle, over 0.2 s.
  ExpectNear4(out.m_AngularVelocity, {0, 0.5f, 0, 0}, 1e-2f, "angular velocity");
  // The world displacement turned into the heading at the previous time.
  const float4 world = Walk(1.2f) - Walk(1.0f);
  const float4 local = kinemo::QuaternionRotate(AxisRotation(0, -1, 0, Turn(1.0f)), world);
  ExpectNear4(out.m_Velocity, (1 / 0.2f) * local, 1e-3f, "velocity");
  ExpectNear4(out.m_MotionX.t, Walk(1.2f), 1e-5f, "motion frame");
  ExpectSameRotation(out.m_MotionX.q, AxisRotation(0, 1, 0, Turn(1.2f)), 1e-5f, "motion heading");
  ExpectNear4(out.m_MotionStopX.t, Walk(2.0f), 1e-5f, "stop frame");

  // A root tilted forward while it turns gives the same output.
  RootClip tilted(Walk, Turn, 30 * kPi / 180);
  const kinemo::RootMotionOutput same = tilted.Evaluate(0.5f, 0.6f);
  ExpectNear4(same.m_Velocity, out.m_Velocity, 1e-4f, "tilted velocity");
  ExpectNear4(same.m_AngularVelocity, out.m_AngularVelocity, 1e-4f, "tilted angular velocity");
  ExpectSameRotation(same.m_MotionX.q, out.m_MotionX.q, 1e-5f, "tilted motion frame");

  // An orientation offset turns every frame's rotation but no position, so the velocity turns back.
  clip.muscle->m_OrientationOffsetY = 90;
  const kinemo::RootMotionOutput offset = clip.Evaluate(0.5f, 0.6f);
  ExpectSameRotation(offset.m_MotionX.q, AxisRotation(0, 1, 0, Turn(1.2f) + kPi / 2), 1e-3f, "offset heading");
  ExpectNear4(offset.m_MotionX.t, Walk(1.2f), 1e-5f, "offset position");
  ExpectNear4(offset.m_Velocity, kinemo::QuaternionRotate(AxisRotation(0, -1, 0, kPi / 2), out.m_Velocity), 2e-3f,
              "offset velocity");
  ExpectNear4(offset.m_AngularVelocity, out.m_AngularVelocity, 1e-4f, "offset angular velocity");

  // No offset is no turn at all, to the bit.
  EXPECT_EQ(kinemo::YawRotation(0), (float4{0, 0, 0, 1}));
  EXPECT_EQ(kinemo::YawRotation(-0.0f), (float4{0, 0, 0, 1}));
  // 200 degrees is -160 degrees.
  ExpectSameRotation(kinemo::YawRotation(200), AxisRotation(0, 1, 0, -160 * kPi / 180), 2e-3f, "yaw 200");
  ExpectSameRotation(kinemo::YawRotation(-200), AxisRotation(0, 1, 0, 160 * kPi / 180), 2e-3f, "yaw -200");
  clip.muscle->m_OrientationOffsetY = 200;
  const kinemo::RootMotionOutput wrapped = clip.Evaluate(0.5f, 0.6f);
  clip.muscle->m_OrientationOffsetY = -160;
  const kinemo::RootMotionOutput negative = clip.Evaluate(0.5f, 0.6f);
  ExpectSameRotation(wrapped.m_MotionX.q, negative.m_MotionX.q, 1e-5f, "200 as -160");
  ExpectNear4(wrapped.m_Velocity, negative.m_Velocity, 1e-4f, "200 as -160 velocity");

  // Keeping the original orientation cancels the start's heading; the level lifts every frame.
  clip.muscle->m_OrientationOffsetY = 0;
  clip.muscle->m_Level = 0.25f;
  clip.muscle->m_KeepOriginalPositionXZ = true;
  const kinemo::RootMotionOutput kept = clip.Evaluate(0.5f, 0.6f);
  ExpectNear4(kept.m_MotionX.t, Walk(1.2f) + float4{0, 0.25f, 0, 0}, 1e-5f, "level");
  ExpectNear4(kept.m_Velocity, out.m_Velocity, 1e-4f, "position offsets leave the velocity");
}

TEST(GenericRootMotion, LoopBlendSwitchesZeroWhatTheyName) {
  struct Case {
    bool orientation, positionY, positionXZ;
  };
  RootClip reference(Walk, Turn);
  const kinemo::RootMotionOutput free = reference.Evaluate(0.5f, 0.6f);
  for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{false, false, true},
                        Case{true, true, true}}) {
    const std::string what = std::string("orientation ") + (c.orientation ? "1" : "0") + " y " +
                             (c.positionY ? "1" : "0") + " xz " + (c.positionXZ ? "1" : "0");
    RootClip clip(Walk, Turn);
    clip.muscle->m_LoopBlendOrientation = c.orientation;
    clip.muscle->m_LoopBlendPositionY = c.positionY;
    clip.muscle->m_LoopBlendPositionXZ = c.positionXZ;
    const kinemo::RootMotionOutput out = clip.Evaluate(0.5f, 0.6f);
    const xform start = kinemo::RootStartX(*clip.muscle);
    if (c.orientation) {
      EXPECT_EQ(out.m_AngularVelocity, (float4{})) << what;
      ExpectSameRotation(out.m_MotionX.q, kinemo::TwistAboutY(start.q), 1e-6f, what + " heading");
    } else {
      ExpectNear4(out.m_AngularVelocity, free.m_AngularVelocity, 1e-5f, what);
    }
    if (c.positionY) {
      EXPECT_EQ(out.m_Velocity.y, 0.0f) << what;
      EXPECT_EQ(out.m_MotionX.t.y, start.t.y) << what;
    }
    if (c.positionXZ) {
      EXPECT_EQ(out.m_Velocity.x, 0.0f) << what;
      EXPECT_EQ(out.m_Velocity.z, 0.0f) << what;
      EXPECT_EQ(out.m_MotionX.t.x, start.t.x) << what;
    }
    if (!c.positionY && !c.positionXZ && !c.orientation) ExpectNear4(out.m_Velocity, free.m_Velocity, 1e-5f, what);
  }
}

TEST(GenericRootMotion, LoopsAddWholeCyclesEitherWay) {
  RootClip clip(Walk, Turn);
  clip.muscle->m_LoopTime = true;
  const xform start = kinemo::RootStartX(*clip.muscle);
  const xform stop = kinemo::RootStopX(*clip.muscle);
  auto rootAt = [&](float position) {
    xform x = kinemo::SampleRootX(*clip.muscle, *clip.memory, 2.0f * position);
    x.q = kinemo::TwistAboutY(x.q);
    return x;
  };
  struct Case {
    float previous, current, speed;
    uint32_t wraps;
    bool backwards;
  };
  for (const Case& c : {Case{0.8f, 2.3f, 1, 2, false}, Case{0.8f, 1.3f, 1, 1, false}, Case{2.3f, 0.8f, 1, 2, true},
                        Case{0.3f, 0.6f, 1, 0, false}, Case{0.8f, 1.3f, -1, 1, true}}) {
    const std::string what = std::to_string(c.previous) + " to " + std::to_string(c.current);
    const kinemo::RootMotionOutput out = clip.Evaluate(c.previous, c.current, c.speed);
    float pw, cw;
    const float pu = kinemo::ClipCyclePosition(true, false, c.previous, 0, c.speed, pw);
    const float cu = kinemo::ClipCyclePosition(true, false, c.current, 0, c.speed, cw);
    const xform d = c.backwards ? kinemo::LoopDisplacement(rootAt(cu), rootAt(pu), stop, start, c.wraps)
                                : kinemo::LoopDisplacement(rootAt(cu), rootAt(pu), start, stop, c.wraps);
    EXPECT_NEAR(out.m_DeltaTime, (c.current - c.previous) * 2.0f, 1e-5f) << what;
    ExpectNear4(out.m_Velocity, (1 / out.m_DeltaTime) * d.t, 1e-3f, what + " velocity");
  }
  // Two wraps forward cover two whole cycles less than the distance travelled from 0.8 to 2.3.
  const kinemo::RootMotionOutput two = clip.Evaluate(0.8f, 2.3f);
  EXPECT_GT(std::fabs(two.m_Velocity.z * two.m_DeltaTime), 2 * 3.0f);
}

TEST(GenericRootMotion, NoCurvesOrNoSpeedGiveNoMotion) {
  RootClip clip(Walk, Turn);
  kinemo::RootMotionOutput out = clip.Evaluate(0.5f, 0.6f, 0);
  EXPECT_EQ(out.m_DeltaTime, 0.0f);
  EXPECT_EQ(out.m_Velocity, (float4{}));
  EXPECT_EQ(out.m_AngularVelocity, (float4{}));
  // Equal times without looping: no displacement.
  out = clip.Evaluate(0.5f, 0.5f);
  EXPECT_EQ(out.m_Velocity, (float4{}));

  for (int k = 0; k < 7; ++k) clip.muscle->m_IndexArray[kinemo::kRootTX + k] = -1;
  out.m_DeltaTime = 3;
  out.m_MotionStartX.t = {1, 1, 1, 0};
  out.m_Velocity = {1, 1, 1, 1};
  out.m_MotionX.t = {2, 2, 2, 0};
  kinemo::ClipEvalInput input;
  input.m_Time = 0.5f;
  kinemo::EvaluateGenericRootMotion(*clip.muscle, input, out, *clip.memory);
  EXPECT_EQ(out.m_Velocity, (float4{}));
  EXPECT_EQ(out.m_MotionX, xform{});
  EXPECT_EQ(out.m_DeltaTime, 3.0f);
  EXPECT_EQ(out.m_MotionStartX.t, (float4{1, 1, 1, 0}));
}

TEST(GenericRootMotion, MotionCurvesAreUsedAsTheyAreButTurnOnlyAboutY) {
  // Motion curves that pitch as they move, and root curves beside them.
  RootClip clip(Walk, Turn);
  std::vector<motion_test::Curve> curves = RootClip::Curves(Walk, Turn, 0);
  auto pitch = [](float t) { return AxisRotation(1, 0, 0, 0.3f * t); };
  curves.push_back([](float t) { return t; });
  curves.push_back([](float) { return 0.0f; });
  curves.push_back([](float) { return 0.0f; });
  curves.push_back([=](float t) { return pitch(t).x; });
  curves.push_back([](float) { return 0.0f; });
  curves.push_back([](float) { return 0.0f; });
  curves.push_back([=](float t) { return pitch(t).w; });
  motion_test::MotionClip both(curves, 0, 2, 120);
  both.BindFrame(kinemo::kRootTX, 0);
  both.BindFrame(kinemo::kMotionTX, 7);
  both.muscle->m_OrientationOffsetY = 45;  // root settings do not touch motion curves
  kinemo::ClipEvalInput input;
  input.m_PreviousTime = 0.5f;
  input.m_Time = 0.6f;
  kinemo::RootMotionOutput out;
  kinemo::EvaluateGenericRootMotion(*both.muscle, input, out, *both.memory);
  ExpectNear4(out.m_MotionX.t, {1.2f, 0, 0, 0}, 1e-5f, "sampled motion");
  ExpectSameRotation(out.m_MotionX.q, pitch(1.2f), 1e-5f, "sampled pitch");
  EXPECT_EQ(out.m_AngularVelocity.x, 0.0f);
  EXPECT_EQ(out.m_AngularVelocity.z, 0.0f);
  ExpectNear4(out.m_Velocity, {0.2f / 0.2f, 0, 0, 0}, 1e-3f, "velocity along x");
}

}  // namespace root_motion_test
