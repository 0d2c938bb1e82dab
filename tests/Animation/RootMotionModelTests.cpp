// Root motion of looping clips over zero to three wraps, forwards and backwards, with random root
// settings, from the generic and the humanoid evaluation alike (the humanoid's with height from feet, its
// pose root in the motion frame and its feet's speeds), against a numpy model written from the rules
// apart from the runtime (root_motion_model.py).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/HumanoidClipEvaluation.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"

namespace root_motion_model_test {

using kinemo::float4;
using kinemo::xform;
using motion_test::AxisRotation;

// Builds 48 random clips with their settings, writes each as one line of text, lets the Python
// model compute them all in one run, then evaluates the same cases in the runtime and compares
// number by number. Lines and cases are paired by index. A returned row holds 14 numbers for the
// generic evaluation, 14 for the humanoid one and 12 for the humanoid pose, so the script and this
// code must agree on the order of fields both ways. The model's input is written before any
// evaluation, because the humanoid half later changes the clip's constant.
struct Case {
  std::unique_ptr<motion_test::MotionClip> clip;
  kinemo::ClipEvalInput input;
};

// Nine significant digits are enough to bring any float back exactly, so the text adds no rounding
// of its own.
std::string Number(float x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(x));
  return text;
}

// The root moves along a wavy path, turns and rocks; every clip differs.
std::unique_ptr<motion_test::MotionClip> RandomClip(std::mt19937& random, float stop) {
  // Each draw advances the generator shared by all cases, so adding, removing or reordering one
  // changes this clip and those after it.
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const float vx = 2 * u(random), vz = 3 * u(random), wave = 0.3f * u(random), lift = 0.2f * u(random);
  const float spin = 1.5f * u(random), rock = 0.4f * u(random), height = 1 + 0.5f * u(random);
  // The added 0.3 gives the root a heading already at time zero, so the start frame is not the
  // identity.
  auto rotation = [=](float t) {
    return kinemo::QuaternionMultiply(AxisRotation(0, 1, 0, spin * t + 0.3f),
                                      AxisRotation(1, 0, 0, rock * std::sin(2 * t)));
  };
  // Seven curves make one frame: position x, y, z, then quaternion x, y, z, w. StoredFrame reads
  // them back in this order.
  std::vector<motion_test::Curve> curves = {
      [=](float t) { return vx * t + wave * std::sin(3 * t); }, [=](float t) { return height + lift * std::sin(5 * t); },
      [=](float t) { return vz * t; },                          [=](float t) { return rotation(t).x; },
      [=](float t) { return rotation(t).y; },                   [=](float t) { return rotation(t).z; },
      [=](float t) { return rotation(t).w; }};
  // The feet swing below the body, each in its own phase.
  for (float side : {-1.0f, 1.0f}) {
    const float phase = 2 * u(random), reach = 0.3f * u(random), ground = -0.85f + 0.1f * u(random);
    // Captured by value, because the curves are sampled after this iteration's locals are gone.
    auto turn = [=](float t) { return AxisRotation(1, 0, 0, reach * std::sin(3 * t + phase)); };
    curves.push_back([=](float) { return 0.1f * side; });
    curves.push_back([=](float t) { return ground + 0.05f * std::sin(3 * t + phase); });
    curves.push_back([=](float t) { return reach * std::sin(3 * t + phase); });
    curves.push_back([=](float t) { return turn(t).x; });
    // A turn about x alone has no y or z part.
    curves.push_back([](float) { return 0.0f; });
    curves.push_back([](float) { return 0.0f; });
    curves.push_back([=](float t) { return turn(t).w; });
  }
  auto clip = std::make_unique<motion_test::MotionClip>(curves, 0.0f, stop, 30.0f);
  clip->BindFrame(kinemo::kRootTX, 0);
  // Side -1 was pushed first, so its foot has curves 7 to 13 and the other 14 to 20; the second
  // goal likewise begins seven entries after the first.
  clip->BindFrame(kinemo::kGoalCurvesBegin, 7);
  clip->BindFrame(kinemo::kGoalCurvesBegin + 7, 14);
  clip->muscle->m_LoopTime = true;
  return clip;
}

// Writes 18 settings, then the samples, all start values and all stop values, separated by spaces.
// The two cycle offsets go as one sum, and switches go as numbers.
std::string ModelLine(const Case& c) {
  const kinemo::ClipMuscleConstant& m = *c.clip->muscle;
  const kinemo::DenseClip& dense = c.clip->clip->m_DenseClip;
  std::string line;
  for (float x : {float(m.m_LoopTime), m.m_OrientationOffsetY, m.m_Level, float(m.m_KeepOriginalPositionY),
                  float(m.m_KeepOriginalPositionXZ), float(m.m_KeepOriginalOrientation), float(m.m_LoopBlendOrientation),
                  float(m.m_LoopBlendPositionY), float(m.m_LoopBlendPositionXZ), m.m_CycleOffset + c.input.m_ExtraCycleOffset,
                  m.m_StartTime, m.m_StopTime, dense.m_SampleRate, float(dense.m_FrameCount), c.input.m_PreviousTime,
                  c.input.m_Time, c.input.m_Speed, float(m.m_HeightFromFeet)})
    line += Number(x) + " ";
  for (uint32_t i = 0; i < dense.m_SampleCount; ++i) line += Number(dense.m_SampleArray[i]) + " ";
  for (uint32_t k = 0; k < m.m_ValueArrayDeltaCount; ++k) line += Number(m.m_ValueArrayDelta[k].m_Start) + " ";
  for (uint32_t k = 0; k < m.m_ValueArrayDeltaCount; ++k) line += Number(m.m_ValueArrayDelta[k].m_Stop) + " ";
  return line;
}

// The frame of curves first .. first + 6 from the values stored for the clip's start or stop.
xform StoredFrame(const kinemo::ClipMuscleConstant& m, int first, bool stop) {
  float v[7];
  // Reads seven entries in a row, so first + 6 must be a valid index.
  for (int k = 0; k < 7; ++k) v[k] = stop ? m.m_ValueArrayDelta[first + k].m_Stop : m.m_ValueArrayDelta[first + k].m_Start;
  return {float4{v[0], v[1], v[2], 0}, kinemo::Normalize({v[3], v[4], v[5], v[6]}), float4{1, 1, 1, 1}};
}

void ExpectMatches(const kinemo::RootMotionOutput& out, const double* expected, const std::string& what) {
  const float got[14] = {out.m_DeltaTime,         out.m_Velocity.x,        out.m_Velocity.y,        out.m_Velocity.z,
                         out.m_AngularVelocity.x, out.m_AngularVelocity.y, out.m_AngularVelocity.z, out.m_MotionX.t.x,
                         out.m_MotionX.t.y,       out.m_MotionX.t.z,       out.m_MotionX.q.x,       out.m_MotionX.q.y,
                         out.m_MotionX.q.z,       out.m_MotionX.q.w};
  // A quaternion and its negative are the same rotation, so the sign is chosen to make w
  // non-negative: (0, -0.6, 0, -0.8) is compared as (0, 0.6, 0, 0.8). The model's row has to
  // follow the same choice.
  const float sign = out.m_MotionX.q.w < 0 ? -1.0f : 1.0f;
  for (int i = 0; i < 14; ++i) {
    const double value = i >= 10 ? double(sign * got[i]) : double(got[i]);
    EXPECT_NEAR(value, expected[i], 1e-4) << what << " field " << i;
  }
}

TEST(RootMotionModel, LoopingClipsOverWrapsMatchTheModel) {
  std::mt19937 random(94);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<Case> cases;
  std::string input;
  for (int n = 0; n < 48; ++n) {
    Case c;
    c.clip = RandomClip(random, 1.0f + unit(random));
    kinemo::ClipMuscleConstant& m = *c.clip->muscle;
    // Settings by bits of n, so every switch is met on and off; speeds forward, backward, negative.
    m.m_KeepOriginalPositionY = n & 1;
    m.m_KeepOriginalPositionXZ = n & 2;
    m.m_KeepOriginalOrientation = n & 4;
    // Periods of 7, 5 and 11 run out of step with the eight-case cycle of the switches above, so
    // the combinations vary; the XZ blend is on for n = 4, 15, 26 and 37.
    m.m_LoopBlendOrientation = (n % 7) == 3;
    m.m_LoopBlendPositionY = (n % 5) == 1;
    m.m_LoopBlendPositionXZ = (n % 11) == 4;
    m.m_OrientationOffsetY = 360 * unit(random) - 180;
    m.m_Level = unit(random) - 0.5f;
    m.m_CycleOffset = unit(random) * 0.5f;
    m.m_HeightFromFeet = (n % 3) == 1;
    c.input.m_ExtraCycleOffset = (n % 3) == 0 ? 0.25f : 0.0f;
    const int wraps = n % 4;
    // Each group of four cases runs through the wrap counts, and the groups alternate between
    // forward time, backward time and negative speed. For n = 6 the wraps are 2 and the direction
    // is -1.
    const float direction = (n / 4) % 3 == 1 ? -1.0f : 1.0f;
    c.input.m_Speed = (n / 4) % 3 == 2 ? -(0.5f + unit(random)) : 0.5f + unit(random);
    c.input.m_PreviousTime = 0.5f + 3 * unit(random);
    // Times count cycles, not seconds. The extra fraction can cross one more boundary than wraps
    // says, and going backwards can end below zero.
    c.input.m_Time = c.input.m_PreviousTime + direction * (float(wraps) + 0.9f * unit(random));
    // The line has to be written before the move below, which leaves c without its clip.
    input += ModelLine(c) + "\n";
    cases.push_back(std::move(c));
  }
  std::ifstream script(std::string(build_paths::kTestsSourceDir) + "/Animation/root_motion_model.py");
  ASSERT_TRUE(script.good());
  const std::string source((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(source, input, &lines));
  ASSERT_EQ(lines.size(), cases.size());
  int wrapsSeen[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < cases.size(); ++i) {
    std::istringstream numbers(lines[i]);
    std::vector<double> expected;
    for (double x; numbers >> x;) expected.push_back(x);
    // 14 + 14 + 12 numbers; this guards the fixed offsets 14 and 28 used below.
    ASSERT_EQ(expected.size(), 40u);
    Case& c = cases[i];
    const std::string what = "case " + std::to_string(i) + " from " + std::to_string(c.input.m_PreviousTime) +
                             " to " + std::to_string(c.input.m_Time);
    kinemo::RootMotionOutput generic;
    kinemo::EvaluateGenericRootMotion(*c.clip->muscle, c.input, generic, *c.clip->memory);
    ExpectMatches(generic, &expected[0], what + " generic");

    // The same root as a humanoid body, whose stored start and stop frames say where the cycle ends.
    kinemo::ClipMuscleConstant& m = *c.clip->muscle;
    m.m_StartX = kinemo::RootStartX(m);
    m.m_LeftFootStartX = StoredFrame(m, 7, false);
    m.m_RightFootStartX = StoredFrame(m, 14, false);
    kinemo::HumanPoseInit(m.m_DeltaPose);
    // The delta leads from the stop frame back to the start: with the stop at z = 2, the start at
    // the origin and no turns, it is a move of -2 along z. The feet's deltas are formed the same
    // way.
    m.m_DeltaPose.m_RootX = kinemo::RigidMultiply(kinemo::RigidInverse(kinemo::RootStopX(m)), m.m_StartX);
    m.m_DeltaPose.m_GoalArray[0].m_X =
        kinemo::RigidMultiply(kinemo::RigidInverse(StoredFrame(m, 7, true)), m.m_LeftFootStartX);
    m.m_DeltaPose.m_GoalArray[1].m_X =
        kinemo::RigidMultiply(kinemo::RigidInverse(StoredFrame(m, 14, true)), m.m_RightFootStartX);
    float position, whole;
    // The humanoid evaluation takes curve values from its caller, so the clip time is worked out
    // here, with the same summed offset the model was given.
    const float time = kinemo::ComputeClipTime(true, position, whole, c.input.m_Time < 0, c.input.m_Time, m.m_StartTime,
                                               m.m_StopTime, m.m_CycleOffset + c.input.m_ExtraCycleOffset,
                                               c.input.m_Speed);
    std::vector<float> values = c.clip->Sample(time);
    kinemo::RootMotionOutput humanoid;
    kinemo::HumanPose pose;
    // Both calls share one output object, and this one goes first so that what it stores for the
    // previous time is there for the evaluation.
    kinemo::SamplePreviousFrames(m, c.input, humanoid, *c.clip->memory);
    kinemo::EvaluateHumanoidClip(m, c.input, values.data(), uint32_t(values.size()), humanoid, pose, *c.clip->memory);
    ExpectMatches(humanoid, &expected[14], what + " humanoid");
    const xform& root = pose.m_RootX;
    const float rootSign = root.q.w < 0 ? -1.0f : 1.0f;
    const float extras[12] = {root.t.x,
                              root.t.y,
                              root.t.z,
                              rootSign * root.q.x,
                              rootSign * root.q.y,
                              rootSign * root.q.z,
                              rootSign * root.q.w,
                              humanoid.m_FootSpeeds[0],
                              humanoid.m_FootSpeeds[1],
                              humanoid.m_FootSpeeds[2],
                              humanoid.m_FootSpeeds[3],
                              humanoid.m_HorizontalWeight};
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(extras[k], expected[28 + k], 1e-4) << what << " humanoid pose field " << k;

    float pw, cw;
    kinemo::ClipCyclePosition(true, false, c.input.m_PreviousTime, m.m_CycleOffset + c.input.m_ExtraCycleOffset, 1, pw);
    kinemo::ClipCyclePosition(true, false, c.input.m_Time, m.m_CycleOffset + c.input.m_ExtraCycleOffset, 1, cw);
    // Going backwards makes the difference negative, hence the absolute value. From 0.8 to 2.3
    // with no offset the whole cycles are 0 and 2, so two wraps.
    const int crossed = int(std::fabs(cw - pw));
    // Four is possible: 3.3 cycles from 0.8 end at 4.1 and cross four boundaries. Such a case is
    // compared like the others but not counted.
    if (crossed < 4) ++wrapsSeen[crossed];
  }
  // Every wrap count from none to three was met.
  for (int k = 0; k < 4; ++k) EXPECT_GT(wrapsSeen[k], 0) << k << " wraps";
}

}  // namespace root_motion_model_test
