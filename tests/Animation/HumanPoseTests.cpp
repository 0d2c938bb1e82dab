// Human poses: defaults, masks, the arithmetic mixers and layers use, and the stored form with its
// fixed-capacity arrays through every back end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "Animation/PoseTestSupport.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"

namespace {

using kinemo::float4;
using kinemo::HumanPose;
using kinemo::HumanPoseMask;
using kinemo::xform;

using pose_test::ExpectNear;
using pose_test::Unit;

// A pose with every field of the blended part and outside it set to something distinct.
HumanPose SamplePose(float seed) {
  // Whatever is left unset keeps the default of HumanPose, such as the left hand's grab frame and
  // the right hand's grab float.
  HumanPose pose;
  // The index k keeps the frames of one pose apart and the seed keeps two poses apart. With seed
  // 1, frame(2) has translation (3, 0, 1) and the normalised rotation of (1.2, 0.3, -0.2, 0.9).
  // The scale stays 1, so tests that multiply frames need not deal with it.
  auto frame = [&](int k) {
    return xform{float4{seed + k, 2 * seed - k, 0.5f * k, 0},
                 Unit(float4{0.1f * k + seed, 0.3f, -0.2f * seed, 1.0f - 0.05f * k}), float4{1, 1, 1, 1}};
  };
  pose.m_RootX = frame(0);
  pose.m_LookAtPosition = {seed, 1, 2, 3};
  pose.m_LookAtWeight = {0.5f, 0.25f, 0.125f, 1};
  // Goals take frames 1 to 4, since the root already has frame 0. A goal mixed up with the root or
  // with a neighbour therefore shows in its translation.
  for (int g = 0; g < kinemo::kGoalCount; ++g) {
    pose.m_GoalArray[g].m_X = frame(g + 1);
    pose.m_GoalArray[g].m_WeightT = 0.1f * (g + 1);
    pose.m_GoalArray[g].m_WeightR = 0.2f * (g + 1);
    pose.m_GoalArray[g].m_HintT = {float(g), seed, 0, 0};
    pose.m_GoalArray[g].m_HintWeightT = 0.7f;
  }
  // With seed 1 the muscles climb from -0.19 at m = 0 to 0.32 at m = 51, so both signs occur and
  // neighbours differ by 0.01.
  for (int m = 0; m < kinemo::kHumanMuscleCount; ++m) pose.m_DoFArray[m] = seed * 0.01f * (m + 1) - 0.2f;
  // The two hands run in opposite directions from the same start value. A swap of the sides is
  // visible from index 1 on, but not at index 0, where both hold the seed.
  for (int i = 0; i < kinemo::kHandMuscleCount; ++i) {
    pose.m_LeftHandPose.m_DoFArray[i] = 0.03f * i + seed;
    pose.m_RightHandPose.m_DoFArray[i] = -0.02f * i + seed;
  }
  pose.m_LeftHandPose.m_Grab = 0.5f;
  pose.m_RightHandPose.m_GrabX.t = {9, 9, 9, 0};
  for (int k = 0; k < kinemo::kTDoFCount; ++k) pose.m_TDoFArray[k] = {0.1f * k + seed, -0.2f * k, 0.3f, 0};
  return pose;
}


// Rotations compare up to sign.
void ExpectSameRotation(const float4& a, const float4& b, float tolerance, const char* what) {
  // The quaternions q and -q describe the same rotation, so a is turned to the side of b before
  // the components are compared. Without this, a correct result with the other sign would fail.
  ExpectNear(kinemo::Dot(a, b) < 0 ? -a : a, b, tolerance, what);
}

// Compares translations, rotations, muscles and offsets of the blended part. Scales are not
// compared, and neither are look-at, goal weights or hints. A tolerance of 0 asks for equal
// numbers, though rotations may still differ in sign.
void ExpectPosesNear(const HumanPose& a, const HumanPose& b, float tolerance) {
  ExpectNear(a.m_RootX.t, b.m_RootX.t, tolerance, "root t");
  ExpectSameRotation(a.m_RootX.q, b.m_RootX.q, tolerance, "root q");
  for (int g = 0; g < kinemo::kGoalCount; ++g) {
    ExpectNear(a.m_GoalArray[g].m_X.t, b.m_GoalArray[g].m_X.t, tolerance, "goal t");
    ExpectSameRotation(a.m_GoalArray[g].m_X.q, b.m_GoalArray[g].m_X.q, tolerance, "goal q");
  }
  for (int m = 0; m < kinemo::kHumanMuscleCount; ++m) EXPECT_NEAR(a.m_DoFArray[m], b.m_DoFArray[m], tolerance) << m;
  for (int i = 0; i < kinemo::kHandMuscleCount; ++i) {
    EXPECT_NEAR(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i], tolerance) << i;
    EXPECT_NEAR(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i], tolerance) << i;
  }
  for (int k = 0; k < kinemo::kTDoFCount; ++k) ExpectNear(a.m_TDoFArray[k], b.m_TDoFArray[k], tolerance, "tdof");
}

// Exact comparison is right because a neutral value is assigned, not computed. A default xform is
// the neutral frame, and muscles and offsets are 0.
void ExpectNeutralBlendedPart(const HumanPose& pose) {
  EXPECT_EQ(pose.m_RootX, xform{});
  for (const auto& goal : pose.m_GoalArray) EXPECT_EQ(goal.m_X, xform{});
  for (float v : pose.m_DoFArray) EXPECT_EQ(v, 0.0f);
  for (float v : pose.m_LeftHandPose.m_DoFArray) EXPECT_EQ(v, 0.0f);
  for (float v : pose.m_RightHandPose.m_DoFArray) EXPECT_EQ(v, 0.0f);
  for (const float4& v : pose.m_TDoFArray) EXPECT_EQ(v, float4{});
}

// What lies outside the blended part: look-at, goal weights and hints, grab frames, hand floats.
void ExpectSameOutsideBlendedPart(const HumanPose& a, const HumanPose& b) {
  EXPECT_EQ(a.m_LookAtPosition, b.m_LookAtPosition);
  EXPECT_EQ(a.m_LookAtWeight, b.m_LookAtWeight);
  for (int g = 0; g < kinemo::kGoalCount; ++g) {
    EXPECT_EQ(a.m_GoalArray[g].m_WeightT, b.m_GoalArray[g].m_WeightT);
    EXPECT_EQ(a.m_GoalArray[g].m_WeightR, b.m_GoalArray[g].m_WeightR);
    EXPECT_EQ(a.m_GoalArray[g].m_HintT, b.m_GoalArray[g].m_HintT);
    EXPECT_EQ(a.m_GoalArray[g].m_HintWeightT, b.m_GoalArray[g].m_HintWeightT);
  }
  EXPECT_EQ(a.m_LeftHandPose.m_GrabX, b.m_LeftHandPose.m_GrabX);
  EXPECT_EQ(a.m_RightHandPose.m_GrabX, b.m_RightHandPose.m_GrabX);
  EXPECT_EQ(a.m_LeftHandPose.m_Grab, b.m_LeftHandPose.m_Grab);
}

TEST(HumanPoseRecords, InitResetAndZero) {
  // Starting from a filled pose makes a field that Init forgets show up with its old value.
  HumanPose pose = SamplePose(1.0f);
  kinemo::HumanPoseInit(pose);
  ExpectNeutralBlendedPart(pose);
  EXPECT_EQ(pose.m_LookAtWeight, float4{});
  EXPECT_EQ(pose.m_GoalArray[2].m_WeightT, 0.0f);
  EXPECT_EQ(pose.m_RightHandPose.m_GrabX, xform{});

  // Reset must clear the blended part alone, so the filled pose is kept to prove that look-at,
  // weights, hints and grabs survive.
  const HumanPose before = SamplePose(1.0f);
  pose = before;
  kinemo::HumanPoseReset(pose);
  ExpectNeutralBlendedPart(pose);
  ExpectSameOutsideBlendedPart(pose, before);

  pose = before;
  kinemo::HumanPoseZero(pose);
  // Zero differs from Reset in the rotations: they become (0, 0, 0, 0), not identity. That is the
  // start value for a weighted sum, where an identity would count as an extra contribution. The
  // scale stays 1.
  EXPECT_EQ(pose.m_RootX, (xform{float4{}, float4{}, float4{1, 1, 1, 1}}));
  for (const auto& goal : pose.m_GoalArray) EXPECT_EQ(goal.m_X.q, float4{});
  ExpectSameOutsideBlendedPart(pose, before);
}

TEST(HumanPoseRecords, CopyTakesTheBlendedPartAndMusclesOnlyKeepsTheFrames) {
  const HumanPose src = SamplePose(2.0f);
  const HumanPose original = SamplePose(-1.0f);
  HumanPose dst = original;
  // The flag true limits the copy to muscles, hand muscles and offsets. Root and goal frames must
  // still be those of the destination.
  kinemo::HumanPoseCopy(dst, src, true);
  EXPECT_EQ(dst.m_RootX, original.m_RootX);
  EXPECT_EQ(dst.m_GoalArray[3].m_X, original.m_GoalArray[3].m_X);
  // Indices 51, 19 and 6 are the last elements of their arrays (52 body muscles, 20 per hand, 7
  // offsets), so a copy loop that stops one short is caught.
  EXPECT_EQ(dst.m_DoFArray[51], src.m_DoFArray[51]);
  EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[19], src.m_RightHandPose.m_DoFArray[19]);
  EXPECT_EQ(dst.m_TDoFArray[6], src.m_TDoFArray[6]);
  // The second copy goes over the half-copied pose and brings the frames too. What lies outside
  // the blended part still comes from the original destination.
  kinemo::HumanPoseCopy(dst, src, false);
  ExpectPosesNear(dst, src, 0.0f);
  ExpectSameOutsideBlendedPart(dst, original);
}

TEST(HumanPoseRecords, MaskedCopyTakesSetElementsAndNeutralisesTheOthers) {
  const HumanPose src = SamplePose(3.0f);
  const HumanPose original = SamplePose(-2.0f);
  struct Case {
    HumanPoseMask mask;
    const char* what;
  };
  HumanPoseMask rootOnly;
  rootOnly.Set(kinemo::kMaskRootBit);
  // Picks one element from each kind but the root and the left hand: muscle 5 is bit 6, goal 2 is
  // bit 55, the right hand is bit 58 and offset 6 is bit 65. The last one lies in the third 32-bit
  // word, as bit 1 there.
  HumanPoseMask mixed;
  mixed.Set(kinemo::kMaskFirstMuscleBit + 5);
  mixed.Set(kinemo::kMaskFirstGoalBit + 2);
  mixed.Set(kinemo::kMaskRightHandBit);
  mixed.Set(kinemo::kMaskFirstTDoFBit + 6);
  // A bit above 65 does not make the mask full; the 66 defined bits act as usual.
  const HumanPoseMask fullAndMore{0xFFFFFFFFu, 0xFFFFFFFFu, 7u};
  for (const Case& c : {Case{rootOnly, "root only"}, Case{mixed, "mixed"}, Case{fullAndMore, "word2 7"},
                        Case{kinemo::FullHumanPoseMask(), "full"}}) {
    SCOPED_TRACE(c.what);
    // The destination starts filled, so an element whose bit is clear has to be overwritten with
    // its neutral value. Leaving it alone would show the original's number.
    HumanPose dst = original;
    kinemo::HumanPoseMaskedCopy(dst, src, c.mask);
    HumanPose applied = src;
    kinemo::HumanPoseApplyMask(applied, c.mask);
    // The masks above are set through named constants but read back with plain bit numbers. This
    // pins the layout: 0 root, 1 to 52 muscles, 53 to 56 goals, 57 and 58 hands, 59 to 65 offsets.
    // Moving a constant makes the two disagree.
    EXPECT_EQ(dst.m_RootX, c.mask.Test(0) ? src.m_RootX : xform{});
    for (int g = 0; g < kinemo::kGoalCount; ++g)
      EXPECT_EQ(dst.m_GoalArray[g].m_X, c.mask.Test(53 + g) ? src.m_GoalArray[g].m_X : xform{}) << g;
    for (int m = 0; m < kinemo::kHumanMuscleCount; ++m)
      EXPECT_EQ(dst.m_DoFArray[m], c.mask.Test(1 + m) ? src.m_DoFArray[m] : 0.0f) << m;
    // One bit stands for all 20 muscles of a hand, so the bit number does not depend on i.
    for (int i = 0; i < kinemo::kHandMuscleCount; ++i) {
      EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[i], c.mask.Test(57) ? src.m_LeftHandPose.m_DoFArray[i] : 0.0f);
      EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[i], c.mask.Test(58) ? src.m_RightHandPose.m_DoFArray[i] : 0.0f);
    }
    for (int k = 0; k < kinemo::kTDoFCount; ++k)
      EXPECT_EQ(dst.m_TDoFArray[k], c.mask.Test(59 + k) ? src.m_TDoFArray[k] : float4{}) << k;
    ExpectSameOutsideBlendedPart(dst, original);
    // Applying the mask in place gives the same blended part.
    ExpectPosesNear(applied, dst, 0.0f);
    // The fields outside the blended part tell the two functions apart: masking in place keeps
    // those of src, while the masked copy keeps those of its destination.
    ExpectSameOutsideBlendedPart(applied, src);
  }
  EXPECT_TRUE(kinemo::MaskHasLeftFootGoal(kinemo::FullHumanPoseMask()));
  // The one goal bit set in mixed is 55, goal 2, so a true answer would mean that the wrong goal
  // bit is tested.
  EXPECT_FALSE(kinemo::MaskHasRightFootGoal(mixed));
}

TEST(HumanPoseArithmetic, AccumulatingOppositeRotationsKeepsTheRotation) {
  const float4 q = Unit({0.2f, -0.4f, 0.1f, 0.9f});
  // The accumulator holds sample values until HumanPoseZero clears them. Leaving that call out
  // would add the pose of seed 5 to the sum.
  HumanPose a, b, acc = SamplePose(5.0f);
  a.m_RootX.q = q;
  b.m_RootX.q = -q;
  a.m_GoalArray[1].m_X.q = -q;
  b.m_GoalArray[1].m_X.q = q;
  a.m_DoFArray[7] = 1.0f;
  b.m_DoFArray[7] = 3.0f;
  kinemo::HumanPoseZero(acc);
  kinemo::HumanPoseAccumulate(acc, a, 0.5f);
  // Adding 0.5q and -0.5q component by component would give zero, which cannot be normalised. The
  // second rotation has to be flipped to the side of the running sum, giving 0.5q + 0.5q = q.
  kinemo::HumanPoseAccumulate(acc, b, 0.5f);
  ExpectNear(acc.m_RootX.q, q, 1e-6f, "root before finishing");
  kinemo::HumanPoseAccumulateFinish(acc, 1.0f);
  ExpectNear(acc.m_RootX.q, q, 1e-6f, "root");
  // The first rotation added sets the sign: the goal got -q first and stays at -q. For this reason
  // ExpectNear is used and not ExpectSameRotation, which would hide the sign.
  ExpectNear(acc.m_GoalArray[1].m_X.q, -q, 1e-6f, "goal");
  // Muscles are a plain weighted sum: 0.5 * 1 + 0.5 * 3 = 2.
  EXPECT_FLOAT_EQ(acc.m_DoFArray[7], 2.0f);
}

TEST(HumanPoseArithmetic, FinishFillsMissingWeightWithIdentity) {
  HumanPose acc;
  kinemo::HumanPoseZero(acc);
  // With total weight 0 nothing was added and the rotations are still (0, 0, 0, 0). The missing
  // weight of 1 is filled with identity, so the result is a valid rotation and not a division by
  // zero length.
  kinemo::HumanPoseAccumulateFinish(acc, 0.0f);
  EXPECT_EQ(acc.m_RootX.q, kinemo::QuaternionIdentity());
  EXPECT_EQ(acc.m_GoalArray[3].m_X.q, kinemo::QuaternionIdentity());

  const float4 q = Unit({0.0f, 0.6f, 0.0f, 0.8f});
  HumanPose a;
  a.m_RootX.q = q;
  kinemo::HumanPoseZero(acc);
  kinemo::HumanPoseAccumulate(acc, a, 0.25f);
  kinemo::HumanPoseAccumulateFinish(acc, 0.25f);
  // A weight of 0.25 leaves 0.75 for identity: 0.25 * (0, 0.6, 0, 0.8) + (0, 0, 0, 0.75) = (0,
  // 0.15, 0, 0.95), which is then normalised.
  ExpectNear(acc.m_RootX.q, Unit(0.25f * q + float4{0, 0, 0, 0.75f}), 1e-6f, "quarter weight");
  // Above 1 only normalises.
  kinemo::HumanPoseZero(acc);
  kinemo::HumanPoseAccumulate(acc, a, 2.0f);
  kinemo::HumanPoseAccumulateFinish(acc, 2.0f);
  // The sum is 2q and normalises back to q. Filling with 1 - 2 = -1 of identity would give (0,
  // 1.2, 0, 0.6) before normalising, a different rotation.
  ExpectNear(acc.m_RootX.q, q, 1e-6f, "double weight");
}

TEST(HumanPoseArithmetic, MirroringTwiceGivesThePoseBackAndOnceSwapsTheSides) {
  const HumanPose pose = SamplePose(0.7f);
  HumanPose mirrored = pose;
  kinemo::HumanPoseMirror(mirrored);
  // Muscle 1 changes its sign in place, while muscle 0 is the same on both sides of the mirror and
  // must stay.
  EXPECT_EQ(mirrored.m_DoFArray[1], -pose.m_DoFArray[1]);
  EXPECT_EQ(mirrored.m_DoFArray[0], pose.m_DoFArray[0]);
  EXPECT_EQ(mirrored.m_DoFArray[12], pose.m_DoFArray[12]);  // eyes are not exchanged
  // Muscle 34 pairs with 43, nine further on, but 25 pairs with 33, eight further on. One fixed
  // offset between the sides would not serve both.
  EXPECT_EQ(mirrored.m_DoFArray[34], pose.m_DoFArray[43]);
  EXPECT_EQ(mirrored.m_DoFArray[25], pose.m_DoFArray[33]);
  EXPECT_EQ(mirrored.m_LeftHandPose.m_DoFArray[4], pose.m_RightHandPose.m_DoFArray[4]);
  // Offsets 3 and 4 form a pair and are exchanged with x negated. Offset 1 has no partner, so just
  // its own x changes sign.
  EXPECT_EQ(mirrored.m_TDoFArray[3].x, -pose.m_TDoFArray[4].x);
  EXPECT_EQ(mirrored.m_TDoFArray[1].x, -pose.m_TDoFArray[1].x);
  EXPECT_EQ(mirrored.m_RootX.t.x, -pose.m_RootX.t.x);
  // Goal frames 0 and 1 trade places as the translation is mirrored in x. The goal weights do not
  // travel with them.
  EXPECT_EQ(mirrored.m_GoalArray[0].m_X.t.x, -pose.m_GoalArray[1].m_X.t.x);
  EXPECT_EQ(mirrored.m_GoalArray[0].m_WeightT, pose.m_GoalArray[0].m_WeightT);  // weights stay in place
  kinemo::HumanPoseMirror(mirrored);
  // The single mirror is compared exactly, but the round trip gets a small tolerance for the
  // rounding in the rotations.
  ExpectPosesNear(mirrored, pose, 2e-6f);
}

TEST(HumanPoseArithmetic, SubOfAPoseFromItselfIsNeutralAndAddUndoesSub) {
  const HumanPose a = SamplePose(1.5f);
  const HumanPose b = SamplePose(-0.5f);
  HumanPose out = SamplePose(9.0f);
  kinemo::HumanPoseSub(out, a, a);
  // For finite values x - x is exactly 0, so the muscles allow no tolerance. The frames pass
  // through rotation products and need one.
  for (int m = 0; m < kinemo::kHumanMuscleCount; ++m) EXPECT_EQ(out.m_DoFArray[m], 0.0f);
  ExpectNear(out.m_RootX.t, float4{}, 1e-6f, "root t");
  ExpectSameRotation(out.m_RootX.q, kinemo::QuaternionIdentity(), 1e-6f, "root q");
  ExpectNear(out.m_GoalArray[2].m_X.q, kinemo::QuaternionIdentity(), 1e-6f, "goal q");
  EXPECT_EQ(out.m_TDoFArray[4], float4{});
  ExpectSameOutsideBlendedPart(out, SamplePose(9.0f));

  HumanPose diff, back;
  kinemo::HumanPoseSub(diff, a, b);
  // The base goes first and the difference second. Frame products do not commute, so swapping the
  // two would not lead back to a.
  kinemo::HumanPoseAdd(back, b, diff);
  ExpectPosesNear(back, a, 2e-5f);
  // The output may be an input.
  HumanPose aliased = b;
  // This fails if Add writes an output field before it has read the inputs that later fields still
  // depend on.
  kinemo::HumanPoseAdd(aliased, aliased, diff);
  ExpectPosesNear(aliased, a, 2e-5f);
}

TEST(HumanPoseArithmetic, WeightScalesTowardNeutral) {
  const HumanPose a = SamplePose(1.0f);
  HumanPose out;
  // At weight 0 the rotation must become identity, not a zero quaternion, so the result can still
  // be used as a pose.
  kinemo::HumanPoseWeight(out, a, 0.0f);
  ExpectNear(out.m_RootX.q, kinemo::QuaternionIdentity(), 1e-6f, "weight 0");
  EXPECT_EQ(out.m_DoFArray[3], 0.0f);
  kinemo::HumanPoseWeight(out, a, 1.0f);
  ExpectPosesNear(out, a, 1e-6f);
  kinemo::HumanPoseWeight(out, a, 0.5f);
  EXPECT_FLOAT_EQ(out.m_DoFArray[10], 0.5f * a.m_DoFArray[10]);
  // Tolerance 0 demands the very numbers of QuaternionWeighted, so rotations have to take that
  // path and not another interpolation that merely comes close.
  ExpectNear(out.m_GoalArray[0].m_X.q, kinemo::QuaternionWeighted(a.m_GoalArray[0].m_X.q, 0.5f), 0, "goal q");
}

TEST(HumanPoseArithmetic, OverrideAndAdditiveLayers) {
  const HumanPose in = SamplePose(2.0f);
  const HumanPose base = SamplePose(-1.0f);
  const HumanPoseMask full = kinemo::FullHumanPoseMask();
  struct Case {
    float w;
    bool changes;
  };
  // A weight that is not above 0 leaves the layer without effect. NaN fails any ordered
  // comparison, so a check for w <= 0 would let it through and spread NaN over the pose, while !(w
  // > 0) stops it.
  for (const Case& c : {Case{0.0f, false}, Case{-0.5f, false}, Case{NAN, false}}) {
    HumanPose out = base;
    kinemo::HumanPoseBlendOverride(out, in, full, c.w);
    ExpectPosesNear(out, base, 0.0f);
    kinemo::HumanPoseBlendAdditive(out, in, full, c.w);
    ExpectPosesNear(out, base, 0.0f);
  }
  HumanPose out = base;
  // The weight 1.5 acts like 1. Extrapolating would push the muscles past those of the input.
  kinemo::HumanPoseBlendOverride(out, in, full, 1.5f);  // copies, no extrapolation
  ExpectPosesNear(out, in, 0.0f);
  ExpectSameOutsideBlendedPart(out, base);

  HumanPoseMask someMuscles;
  someMuscles.Set(kinemo::kMaskFirstMuscleBit + 2);
  someMuscles.Set(kinemo::kMaskRootBit);
  out = base;
  kinemo::HumanPoseBlendOverride(out, in, someMuscles, 0.25f);
  // In numbers: the base muscle is -0.23 and the input's is -0.14, so the blend is 0.75 * -0.23 +
  // 0.25 * -0.14 = -0.2075.
  EXPECT_FLOAT_EQ(out.m_DoFArray[2], 0.75f * base.m_DoFArray[2] + 0.25f * in.m_DoFArray[2]);
  // An element whose bit is clear keeps the base value in a layer. HumanPoseMaskedCopy treats it
  // differently and makes it neutral.
  EXPECT_EQ(out.m_DoFArray[3], base.m_DoFArray[3]);
  EXPECT_EQ(out.m_GoalArray[0].m_X, base.m_GoalArray[0].m_X);
  ExpectNear(out.m_RootX.t, base.m_RootX.t + 0.25f * (in.m_RootX.t - base.m_RootX.t), 1e-6f, "root t");

  // Additive: adding an identity pose changes nothing; muscles add with their weight.
  HumanPose identity;
  out = base;
  kinemo::HumanPoseBlendAdditive(out, identity, full, 0.6f);
  ExpectPosesNear(out, base, 1e-6f);
  out = base;
  kinemo::HumanPoseBlendAdditive(out, in, someMuscles, 0.5f);
  // The base counts in full and the input by its weight: -0.23 + 0.5 * -0.14 = -0.30.
  EXPECT_FLOAT_EQ(out.m_DoFArray[2], base.m_DoFArray[2] + 0.5f * in.m_DoFArray[2]);
  EXPECT_EQ(out.m_DoFArray[4], base.m_DoFArray[4]);
  // At full weight and unit scale an additive root is the frame product.
  HumanPose composed;
  out = base;
  kinemo::HumanPoseBlendAdditive(out, in, full, 1.0f);
  // HumanPoseAdd serves as the reference, with the base as first operand, so the additive layer
  // must apply the input on the same side of the product.
  kinemo::HumanPoseAdd(composed, base, in);
  ExpectNear(out.m_RootX.t, composed.m_RootX.t, 1e-5f, "additive root t");
  ExpectSameRotation(out.m_RootX.q, composed.m_RootX.q, 1e-6f, "additive root q");
}

TEST(HumanPoseRecords, StoredFormRoundTripsThroughEveryBackEnd) {
  HumanPose pose = SamplePose(4.0f);
  kinemo::memory::ChainedAllocator allocator;
  const std::vector<uint8_t> bytes = kinemo_test::WriteConstant(pose, allocator);
  // xform 48, two float4, 4 goals of 76 with their count, two hands of 48 + 4 + 80 + 16, 52 muscles, 7 offsets.
  EXPECT_EQ(bytes.size(), size_t{48 + 32 + 4 + 4 * 76 + 2 * (48 + 4 + 80 + 16) + 4 + 52 * 4 + 4 + 7 * 16});
  int32_t goalCount;
  // The goal count sits behind the root frame (48 bytes) and the two look-at vectors (32 bytes).
  // It is copied out with memcpy because a byte buffer gives no promise of alignment for an
  // int32_t.
  std::memcpy(&goalCount, bytes.data() + 80, 4);
  EXPECT_EQ(goalCount, 4);
  const TypeTree tree = serialize_test::GenerateTree(pose);
  for (bool matching : {false, true}) {
    HumanPose read;
    const auto result = matching ? kinemo_test::ReadConstantMatching(tree.Root(), bytes, read, allocator, false, 12)
                                 : kinemo_test::ReadConstant<StreamedReader>(bytes, read, allocator, 12);
    EXPECT_FALSE(result.failed);
    // Writing the pose read back and comparing bytes covers all stored fields at once, including
    // the signs of rotations, which ExpectPosesNear would let pass.
    EXPECT_EQ(kinemo_test::WriteConstant(read, allocator), bytes) << matching;
  }
}

// A stored goal array of 6: the readers fill the 4 goals, drop the other 2 and read on behind them.
TEST(HumanPoseRecords, AStoredArrayPastItsCapacityFillsTheCapacityAndTheFieldsBehindStillRead) {
  HumanPose pose = SamplePose(4.0f);
  kinemo::memory::ChainedAllocator allocator;
  std::vector<uint8_t> bytes = kinemo_test::WriteConstant(pose, allocator);
  constexpr size_t kGoalCountAt = 80, kGoalSize = 76;
  // The goals fill bytes 84 to 387. The first two, 152 bytes, are copied into a vector of their
  // own, since insert must not be given a range from the vector it changes.
  std::vector<uint8_t> extra(bytes.begin() + kGoalCountAt + 4, bytes.begin() + kGoalCountAt + 4 + 2 * kGoalSize);
  // Changing the bytes makes the surplus goals differ from the real ones, so a reader that stores
  // them over goals 0 to 3 or past the array is noticed.
  for (uint8_t& byte : extra) byte ^= 0x5A;
  // The surplus goes in at byte 388, right behind the fourth goal, and moves all later fields back
  // by 152 bytes. The count is set to 6 to match. With the old count the reader would take surplus
  // bytes for the left hand.
  bytes.insert(bytes.begin() + kGoalCountAt + 4 + 4 * kGoalSize, extra.begin(), extra.end());
  const int32_t six = 6;
  std::memcpy(bytes.data() + kGoalCountAt, &six, 4);
  const TypeTree tree = serialize_test::GenerateTree(pose);
  // The matching reader follows the stored tree, which holds 6 element nodes' worth of data.
  for (bool matching : {false, true}) {
    SCOPED_TRACE(matching ? "matching" : "streamed");
    HumanPose read;
    const auto result = matching ? kinemo_test::ReadConstantMatching(tree.Root(), bytes, read, allocator, false)
                                 : kinemo_test::ReadConstant<StreamedReader>(bytes, read, allocator);
    EXPECT_FALSE(result.failed);
    // Reaching the end of the bytes proves that the streamed reader consumed the two surplus goals
    // and did not stop behind the fourth.
    if (!matching) {
      EXPECT_EQ(result.position, bytes.size());
    }
    // The hands, muscles and offsets lie behind the goals, so they match only if reading went on
    // at the right byte.
    ExpectPosesNear(read, pose, 0.0f);
    ExpectSameOutsideBlendedPart(read, pose);
  }
}

}  // namespace
