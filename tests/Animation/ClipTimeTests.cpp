// A clip evaluation's time from a normalised time (looping, cycle offset, reverse playback, negative
// times), and the clip's motion, root and goal frames sampled or taken from its start and stop values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "Runtime/Animation/Kinemo/ClipTime.h"

namespace clip_time_test {

using kinemo::float4;
using kinemo::xform;
using motion_test::ExpectNear4;

TEST(ClipTime, NormalisedTimesBecomeCyclePositionsAndClipTimes) {
  struct Case {
    bool loop;
    float time, offset, speed, position, whole;
  };
  const Case cases[] = {
      {true, 1.25f, 0, 1, 0.25f, 1},     {true, -0.25f, 0, 1, 0.75f, 0},  {true, 1.0f, 0, 1, 0.0f, 1},
      {true, -1.25f, 0, 1, 0.75f, -1},   {true, 0.5f, 0.75f, 1, 0.25f, 1}, {true, 0.25f, 0, -1, 0.75f, 0},
      {true, 0.25f, 0, -0.0f, 0.75f, 0}, {false, 1.7f, 0.5f, 1, 1.0f, 2},  {false, 1.7f, 0.5f, -1, 0.0f, 2},
      {false, -0.5f, 0, 1, 0.0f, 0},     {false, 0.4f, 0.3f, 1, 0.4f, 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.loop ? "loop" : "no loop") + " time " + std::to_string(c.time) +
                             " offset " + std::to_string(c.offset) + " speed " + std::to_string(c.speed);
    float position = -9, whole = -9;
    const float time = kinemo::ComputeClipTime(c.loop, position, whole, c.time < 0, c.time, 2.0f, 6.0f, c.offset,
                                               c.speed);
    EXPECT_NEAR(position, c.position, 1e-6f) << what;
    EXPECT_EQ(whole, c.whole) << what;
    EXPECT_NEAR(time, 2.0f + 4.0f * c.position, 1e-5f) << what;
  }
  // The negative-time rule of the current time applies to a previous time too: 0.2 maps past the end.
  float position, whole;
  kinemo::ComputeClipTime(true, position, whole, true, 0.2f, 0, 1, 0, 1);
  EXPECT_NEAR(position, 1.2f, 1e-6f);
  // Without looping a NaN passes through.
  kinemo::ComputeClipTime(false, position, whole, false, std::numeric_limits<float>::quiet_NaN(), 0, 1, 0, 1);
  EXPECT_TRUE(std::isnan(position));
}

TEST(ClipTime, FramesComeFromTheirCurvesOrFromTheStoredEnds) {
  // Curves: root t (3), root q.w; motion t.x; left foot goal t.y.
  motion_test::MotionClip clip({[](float t) { return t; }, [](float t) { return 2 * t; }, [](float) { return 0.5f; },
                                [](float t) { return t < 0.5f ? 2.0f : -2.0f; }, [](float t) { return 1 + t; },
                                [](float t) { return -t; }},
                               0.0f, 1.0f, 4.0f);
  EXPECT_FALSE(kinemo::HasMotionCurves(*clip.muscle));
  EXPECT_FALSE(kinemo::HasRootCurves(*clip.muscle));
  EXPECT_EQ(kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.5f), xform{});
  EXPECT_EQ(kinemo::MotionStopX(*clip.muscle), xform{});

  // Only "RootQ.w": t is zero and the rotation the normalised w, that is (0, 0, 0, +-1).
  clip.muscle->m_IndexArray[kinemo::kRootTX + 6] = 3;
  EXPECT_TRUE(kinemo::HasRootCurves(*clip.muscle));
  const xform early = kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.25f);
  EXPECT_EQ(early.t, (float4{0, 0, 0, 0}));
  ExpectNear4(early.q, {0, 0, 0, 1}, 1e-6f, "w 2");
  ExpectNear4(kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.75f).q, {0, 0, 0, -1}, 1e-6f, "w -2");
  EXPECT_EQ(early.s, (float4{1, 1, 1, 1}));

  for (int k = 0; k < 3; ++k) clip.muscle->m_IndexArray[kinemo::kRootTX + k] = k;
  clip.muscle->m_IndexArray[kinemo::kMotionTX] = 4;
  clip.muscle->m_IndexArray[kinemo::kGoalCurvesBegin + 1] = 5;      // left foot t.y
  clip.muscle->m_IndexArray[kinemo::kGoalCurvesBegin + 7 + 2] = 1;  // right foot t.z
  EXPECT_TRUE(kinemo::HasMotionCurves(*clip.muscle));
  const xform root = kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.25f);
  ExpectNear4(root.t, {0.25f, 0.5f, 0.5f, 0}, 1e-6f, "root t");
  ExpectNear4(kinemo::SampleMotionX(*clip.muscle, *clip.memory, 0.25f).t, {1.25f, 0, 0, 0}, 1e-6f, "motion t");
  ExpectNear4(kinemo::SampleGoalX(*clip.muscle, *clip.memory, 0, 0.25f).t, {0, -0.25f, 0, 0}, 1e-6f, "left foot");
  ExpectNear4(kinemo::SampleGoalX(*clip.muscle, *clip.memory, 1, 0.25f).t, {0, 0, 0.5f, 0}, 1e-6f, "right foot");
  ExpectNear4(kinemo::RootStartX(*clip.muscle).t, {0, 0, 0.5f, 0}, 0, "root start");
  ExpectNear4(kinemo::RootStopX(*clip.muscle).t, {1, 2, 0.5f, 0}, 0, "root stop");
  ExpectNear4(kinemo::RootStopX(*clip.muscle).q, {0, 0, 0, -1}, 1e-6f, "root stop rotation");
  ExpectNear4(kinemo::MotionStartX(*clip.muscle).t, {1, 0, 0, 0}, 0, "motion start");
  ExpectNear4(kinemo::MotionStopX(*clip.muscle).t, {2, 0, 0, 0}, 0, "motion stop");

  // A curve past the stored ends reads as none.
  clip.muscle->m_IndexArray[kinemo::kMotionTX + 1] = 40;
  EXPECT_EQ(kinemo::MotionStopX(*clip.muscle).t.y, 0.0f);

  // The pre-pass samples at the previous time, here 0.2 of a 1 s loop while the current time went
  // below 0: position 1.2, past the end (where dense curves hold their last frame).
  clip.muscle->m_LoopTime = true;
  kinemo::ClipEvalInput input;
  input.m_PreviousTime = 0.2f;
  input.m_Time = -0.3f;
  kinemo::RootMotionOutput out;
  kinemo::SamplePreviousFrames(*clip.muscle, input, out, *clip.memory);
  ExpectNear4(out.m_PrevRootX.t, {1, 2, 0.5f, 0}, 1e-6f, "previous root");
  ExpectNear4(out.m_PrevMotionX.t, {2, 0, 0, 0}, 1e-6f, "previous motion");
  ExpectNear4(out.m_LeftFootX.t, {0, -1, 0, 0}, 1e-6f, "previous left foot");
  ExpectNear4(out.m_RightFootX.t, {0, 0, 2, 0}, 1e-6f, "previous right foot");
  input.m_Time = 0.5f;
  kinemo::SamplePreviousFrames(*clip.muscle, input, out, *clip.memory);
  ExpectNear4(out.m_PrevRootX.t, {0.2f, 0.4f, 0.5f, 0}, 1e-6f, "previous root at 0.2");
}

// Frames whose curves are not all dense sample curve by curve, to the same values.
TEST(ClipTime, FramesOfMixedCurvesSampleLikeDenseOnes) {
  motion_test::MotionClip clip({[](float t) { return t; }, [](float t) { return 2 * t; }, [](float t) { return -t; },
                                [](float t) { return 0.1f * t; }, [](float) { return 0.2f; }, [](float) { return 0.0f; },
                                [](float t) { return 1 - 0.1f * t; }},
                               0.0f, 1.0f, 4.0f);
  clip.BindFrame(kinemo::kRootTX, 0);
  const xform dense = kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.6f);
  // The same rotation w as a constant curve after the seven dense ones.
  motion_test::ChainedAllocator allocator;
  const float constant = 1 - 0.1f * 0.6f;
  clip.clip->m_ConstantClip.m_Data.Set(motion_test::Place(allocator, std::vector<float>{constant}));
  clip.clip->m_ConstantClip.m_DataCount = 1;
  clip.muscle->m_IndexArray[kinemo::kRootTX + 6] = 7;
  const xform mixed = kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.6f);
  ExpectNear4(mixed.t, dense.t, 1e-6f, "position");
  ExpectNear4(mixed.q, dense.q, 1e-6f, "rotation");
  ExpectNear4(dense.t, {0.6f, 1.2f, -0.6f, 0}, 1e-6f, "dense position");
  // A curve past every stored one samples as 0.
  clip.muscle->m_IndexArray[kinemo::kRootTX] = 40;
  EXPECT_EQ(kinemo::SampleRootX(*clip.muscle, *clip.memory, 0.6f).t.x, 0.0f);
}

}  // namespace clip_time_test
