// Retargeting human poses onto the synthetic humanoid: muscles through the joints and back, the folding of
// muscles of bones a character lacks, the body frame, the muscle pose's part, the twist distribution; and
// whole retargets recomputed by an independent numpy model (retarget_model.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/PoseTestSupport.h"
#include "Animation/SynthAvatar.h"
#include "Runtime/Animation/Kinemo/HumanBody.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/HumanRetarget.h"
#include "Runtime/Animation/Kinemo/JointAxes.h"
#include "Runtime/Animation/Kinemo/LimbIK.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace {

using kinemo::float4;
using kinemo::HumanPose;
using kinemo::xform;
using pose_test::ExpectNear;
using pose_test::Unit;
using synth_avatar::Synth;

// Draws a repeatable pose from the caller's generator. Adding, dropping or reordering a draw
// changes all poses that follow from the same generator. Hand muscles and offsets keep what
// HumanPoseInit gives them.
HumanPose RandomPose(std::mt19937& random, float range = 1) {
  std::uniform_real_distribution<float> unit(-1, 1);
  HumanPose pose;
  kinemo::HumanPoseInit(pose);
  for (float& m : pose.m_DoFArray) m = range * unit(random);
  pose.m_RootX.t = {unit(random), 1 + 0.1f * unit(random), unit(random), 0};
  // The w of 1 keeps the length at 1 or more before normalising, so Unit never divides by a value
  // near 0. The small x and z let the body turn mostly about y.
  pose.m_RootX.q = Unit({0.2f * unit(random), unit(random), 0.2f * unit(random), 1});
  for (auto& goal : pose.m_GoalArray) {
    goal.m_X.t = {unit(random), unit(random), unit(random), 0};
    // With w = 1 and the others within 1, a goal turns by at most 120 degrees, which is 2 *
    // atan(sqrt(3)).
    goal.m_X.q = Unit({unit(random), unit(random), unit(random), 1});
  }
  return pose;
}

// Bones whose joint has an axis without a muscle come back 0 on that axis.
float MuscleOn(const HumanPose& pose, int32_t bone, int axis) {
  // The table gives the muscle index for a bone and an axis, and a negative entry where that axis
  // has no muscle. Such an entry must not reach m_DoFArray as an index.
  const int m = kinemo::kBoneMuscleTable[bone][axis];
  return m < 0 ? 0.0f : pose.m_DoFArray[m];
}

TEST(HumanRetarget, MusclesComeBackThroughTheJoints) {
  Synth synth;
  std::mt19937 random(158);
  auto* local = synth.Pose();
  for (int c = 0; c < 20; ++c) {
    const HumanPose pose = RandomPose(random);
    // Each round starts again from the character's own pose, so nothing of the previous case
    // remains in nodes that the muscles do not write.
    kinemo::SkeletonPoseCopy(*synth.human->m_SkeletonPose, *local);
    kinemo::HumanMusclesToSkeletonPose(*synth.human, pose, *local);
    for (int32_t bone = 1; bone < kinemo::kHumanBoneCount; ++bone) {
      const float4 v = kinemo::RotationToAxesValue(synth.Skeleton(), *local, synth.Node(bone));
      SCOPED_TRACE(::testing::Message() << "case " << c << " " << kinemo::BoneName(bone));
      // The polynomial half tangent is within 4e-4 of the angle, relative to it: 1e-4 up to a quarter of
      // the limit, 0.04 % of the value beyond.
      const float expected[3] = {MuscleOn(pose, bone, kinemo::kAxisX), MuscleOn(pose, bone, kinemo::kAxisY),
                                 MuscleOn(pose, bone, kinemo::kAxisZ)};
      // The bound grows with the value: a muscle at 0.1 may be off by 1.02e-4, one at 1 by
      // 4.02e-4, and the two parts meet at 0.25. The three components are read as an array
      // starting at v.x.
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR((&v.x)[i], expected[i], std::max(1e-4f, 4e-4f * std::fabs(expected[i])) + 2e-6f) << i;
    }
  }
}

TEST(HumanRetarget, MusclesOfMissingBonesMoveToTheirNeighbours) {
  struct Case {
    int32_t missing;
    std::vector<std::pair<int, float>> expected;  // muscle, value (muscle m starts at m + 1)
  };
  // As muscle m starts at m + 1, a result names its sources. Without the neck, muscle 9 becomes 10
  // + 7, its own value plus that of muscle 6, and muscle 6 drops to 0. Without the left shoulder,
  // muscle 36 becomes 37 + 0.15 * 35 = 42.25, so that share is scaled. Without the toes nothing
  // moves.
  const Case cases[] = {
      {kinemo::kNeck, {{9, 10 + 7}, {10, 11 + 8}, {11, 12 + 9}, {6, 0}, {7, 0}, {8, 0}}},
      {kinemo::kChest, {{0, 1 + 4}, {1, 2 + 5}, {2, 3 + 6}, {3, 0}, {4, 0}, {5, 0}}},
      {kinemo::kLeftShoulder, {{36, 37 + 0.15f * 35}, {37, 38 + 0.28125f * 36}, {34, 0}, {35, 0}, {38, 39}}},
      {kinemo::kRightShoulder, {{45, 46 + 0.15f * 44}, {46, 47 + 0.28125f * 45}, {43, 0}, {44, 0}, {47, 48}}},
      {kinemo::kLeftToes, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kinemo::BoneName(c.missing));
    Synth synth;
    // An index of -1 marks a bone that the character lacks. The node itself stays in the skeleton.
    synth.human->m_HumanBoneIndex[c.missing] = -1;
    HumanPose pose;
    kinemo::HumanPoseInit(pose);
    for (int m = 0; m < kinemo::kHumanMuscleCount; ++m) pose.m_DoFArray[m] = float(m + 1);
    kinemo::FoldMissingBoneMuscles(*synth.human, pose);
    std::vector<float> expected(kinemo::kHumanMuscleCount);
    // The list in a case holds just the muscles worth naming. The others are expected at m + 1, so
    // folding into an unrelated muscle fails as well.
    for (int m = 0; m < kinemo::kHumanMuscleCount; ++m) expected[m] = float(m + 1);
    for (auto [m, v] : c.expected) expected[m] = v;
    for (int m = 0; m < kinemo::kHumanMuscleCount; ++m) EXPECT_FLOAT_EQ(pose.m_DoFArray[m], expected[m]) << m;
  }
}

// The body centre written out from the bone centres: missing bones add nothing, a missing Chest moves the
// spine's centre up between the arms.
float4 ExpectedCentre(const Synth& synth, const kinemo::SkeletonPose& global) {
  const kinemo::Human& h = *synth.human;
  // P indexes with the bone's node directly and must not be asked for a missing bone, whose index
  // is -1. The lines below therefore check has before they use a bone that the test removes.
  auto P = [&](int32_t b) { return global.m_X[h.m_HumanBoneIndex[b]].t; };
  auto has = [&](int32_t b) { return h.m_HumanBoneIndex[b] >= 0; };
  auto mid = [&](int32_t a, int32_t b) { return 0.5f * (P(a) + P(b)); };
  float mass = 0;
  float4 sum{0, 0, 0, 0};
  for (int32_t b = 0; b < kinemo::kHumanBoneCount; ++b) {
    if (!has(b)) continue;
    // A bone's own position is the default centre. The lines that follow replace it for bones
    // whose mass lies between joints.
    float4 c = P(b);
    // The hips' centre is the mean of both upper legs and the spine, not the position of the hips
    // node.
    if (b == kinemo::kHips) c = (1.0f / 3) * (P(1) + P(2) + P(7));
    if (b >= 1 && b <= 4) c = mid(b, b + 2);
    // Without a chest the spine stands for the whole trunk: 0.1 of its own position and 0.45 of
    // each upper arm. The weights add up to 1, so the centre does not drift with the distance from
    // the origin.
    if (b == kinemo::kSpine) c = has(kinemo::kChest) ? mid(7, 8) : 0.1f * P(7) + 0.45f * (P(13) + P(14));
    if (b == kinemo::kChest)
      c = has(9) && has(11) && has(12) ? 0.25f * (P(8) + P(9) + P(11) + P(12)) : (1.0f / 3) * (P(8) + P(13) + P(14));
    if (b == kinemo::kNeck) c = mid(9, 10);
    if (b == 11 || b == 12) c = mid(b, b + 2);
    if (b >= 13 && b <= 16) c = mid(b, b + 2);
    // Mass is summed over the bones present, and the final division uses that sum. Dividing by the
    // full mass would pull the centre towards the origin whenever a bone is missing.
    mass += h.m_HumanBoneMass[b];
    sum = sum + h.m_HumanBoneMass[b] * c;
  }
  return (1.0f / mass) * sum;
}

TEST(HumanRetarget, TheBodyCentreWeighsOnlyTheBonesThere) {
  const std::vector<std::vector<int32_t>> removals = {
      {}, {kinemo::kChest}, {kinemo::kLeftToes, kinemo::kJaw}, {kinemo::kNeck}, {kinemo::kLeftShoulder}};
  std::mt19937 random(8);
  for (const auto& removed : removals) {
    SCOPED_TRACE(removed.empty() ? "all bones" : kinemo::BoneName(removed[0]));
    // A fresh character per case is needed, because removing bones edits it and would carry over
    // into the next case.
    Synth synth;
    for (int32_t b : removed) synth.human->m_HumanBoneIndex[b] = -1;
    auto* local = synth.Pose();
    auto* global = synth.Pose();
    kinemo::SkeletonPoseCopy(*synth.human->m_SkeletonPose, *local);
    kinemo::HumanMusclesToSkeletonPose(*synth.human, RandomPose(random, 0.5f), *local);
    // The body frame is built from positions in a common space, so the local pose has to be turned
    // into a global one first.
    kinemo::SkeletonPoseLocalToGlobal(synth.Skeleton(), *local, *global);
    const xform frame = kinemo::HumanBodyFrame(*synth.human, *global);
    ExpectNear(frame.t, ExpectedCentre(synth, *global), 1e-6f, "centre");
    ExpectNear(frame.s, {1, 1, 1, 1}, 0, "scale");
  }
  // The orientation's y axis runs from between the upper legs up to between the upper arms.
  Synth synth;
  auto* global = synth.Pose();
  kinemo::SkeletonPoseLocalToGlobal(synth.Skeleton(), *synth.human->m_SkeletonPose, *global);
  auto P = [&](int32_t b) { return global->m_X[synth.Node(b)].t; };
  // The difference of the sums is twice the difference of the midpoints. Unit removes the factor,
  // so the halves can be left out.
  const float4 up = Unit((P(kinemo::kLeftUpperArm) + P(kinemo::kRightUpperArm)) -
                         (P(kinemo::kLeftUpperLeg) + P(kinemo::kRightUpperLeg)));
  ExpectNear(kinemo::QuaternionRotate(kinemo::HumanBodyOrientation(*synth.human, *global), {0, 1, 0, 0}), up, 1e-6f,
             "up");
}

TEST(HumanRetarget, TheMusclePoseMovesTheLimbsAndThePosePlacesTheHips) {
  Synth synth;
  std::mt19937 random(115);
  const HumanPose a = RandomPose(random), b = RandomPose(random);
  // The avatar is moved and turned, so a step that leaves out its frame does not pass by chance as
  // it would at identity.
  xform avatarX;
  avatarX.t = {1, 0, 2, 0};
  avatarX.q = Unit({0, 0.3f, 0, 1});
  struct Result {
    kinemo::SkeletonPose *local, *global;
    HumanPose work;
  };
  // Runs one retarget into poses and a work pose of its own, so the three results can be compared
  // side by side. With null for muscles, the pose supplies the muscles too.
  auto run = [&](const HumanPose& pose, const HumanPose* muscles) {
    Result r{synth.Pose(), synth.Pose(), {}};
    kinemo::HumanPoseInit(r.work);
    kinemo::HumanPoseToSkeletonPose(*synth.human, pose, muscles, avatarX, r.work, *r.local, *r.global);
    return r;
  };
  const Result both = run(a, &b), onlyA = run(a, nullptr), onlyB = run(b, nullptr);
  const int32_t hips = synth.Node(kinemo::kHips);
  for (int32_t node = 0; node < 25; ++node) {
    SCOPED_TRACE(node);
    // Node 0 and the hips follow the pose, as if it had been retargeted alone. The other nodes
    // follow the muscle pose, as if that one had been.
    const xform& expected = node == hips || node == 0 ? onlyA.local->m_X[node] : onlyB.local->m_X[node];
    ExpectNear(both.local->m_X[node].q, expected.q, 1e-6f, "q");
    ExpectNear(both.local->m_X[node].t, expected.t, 1e-6f, "t");
  }
  // The goals come from the muscle pose, the root from the pose.
  for (int g = 0; g < kinemo::kGoalCount; ++g) ExpectNear(both.work.m_GoalArray[g].m_X.t, onlyB.work.m_GoalArray[g].m_X.t, 1e-6f, "goal");
  // Tolerance 0 holds because the muscle pose must have no part in the root at all, not even
  // through rounding.
  ExpectNear(both.work.m_RootX.t, onlyA.work.m_RootX.t, 0, "root");
  // Node 0 carries the body frame in avatar space.
  ExpectNear(onlyA.local->m_X[0].t, onlyA.work.m_RootX.t, 0, "root node");
}

TEST(HumanTwist, FullWeightKeepsThePoseAndZeroMovesTheTwistDown) {
  Synth synth;
  std::mt19937 random(159);
  auto* local = synth.Pose();
  auto* global = synth.Pose();
  auto* before = synth.Pose();
  kinemo::SkeletonPoseCopy(*synth.human->m_SkeletonPose, *local);
  kinemo::HumanMusclesToSkeletonPose(*synth.human, RandomPose(random, 0.6f), *local);
  kinemo::SkeletonPoseCopy(*local, *before);

  // A weight of 1 on all four limb parts leaves the twist where it is, so the pass should return
  // the pose it was given. The tolerance covers the way through the axis values and back.
  synth.human->m_ArmTwist = synth.human->m_ForeArmTwist = synth.human->m_LegTwist = synth.human->m_UpperLegTwist = 1;
  kinemo::HumanTwistPass(*synth.human, *local, *global);
  for (int32_t node = 0; node < 25; ++node) ExpectNear(local->m_X[node].q, before->m_X[node].q, 2e-4f, "weight 1");

  // Weight 0 on the left forearm: its twist gone, its bone axis kept, the hand unturned in space.
  const int32_t a = synth.Node(kinemo::kLeftLowerArm), b = synth.Node(kinemo::kLeftHand);
  // The pass above has already rewritten local, so the step starts from the saved pose again.
  kinemo::SkeletonPoseCopy(*before, *local);
  auto* globalBefore = synth.Pose();
  kinemo::SkeletonPoseLocalToGlobal(synth.Skeleton(), *before, *globalBefore);
  // The zero vector is the weight, leaving none of the twist on the forearm. The hand has to take
  // it over to keep its direction in space.
  kinemo::HumanTwistStep(*synth.human, *local, *global, kinemo::kLeftLowerArm, kinemo::kLeftHand, {0, 0, 0, 0});
  const float4 v0 = kinemo::RotationToAxesValue(synth.Skeleton(), *before, a);
  const float4 v1 = kinemo::RotationToAxesValue(synth.Skeleton(), *local, a);
  // Keeping the bone axis afterwards (the forearm's swing-twist joint twists about its parent's x) leaves a
  // trace of twist behind, a few hundredths of what there was.
  ASSERT_GT(std::fabs(v0.x), 0.2f);
  // The assertion before this line makes sure that there is twist to remove, otherwise the test
  // would prove nothing. For a twist of 0.2 the rest must stay below 0.01.
  EXPECT_LT(std::fabs(v1.x), 0.05f * std::fabs(v0.x));
  auto* globalAfter = synth.Pose();
  // The global pose is computed anew from local, so the checks do not rely on what the step left
  // in its own global argument.
  kinemo::SkeletonPoseLocalToGlobal(synth.Skeleton(), *local, *globalAfter);
  float4 hand = globalAfter->m_X[b].q;
  // The recomputed rotation may come out with the opposite sign, which is the same rotation, so it
  // is aligned before comparing components.
  if (kinemo::Dot(hand, globalBefore->m_X[b].q) < 0) hand = -hand;
  ExpectNear(hand, globalBefore->m_X[b].q, 1e-5f, "hand in space");
  // The forearm's bone axis points as before.
  const float4 axis0 = kinemo::QuaternionRotate(globalBefore->m_X[a].q, {1, 0, 0, 0});
  const float4 axis1 = kinemo::QuaternionRotate(globalAfter->m_X[a].q, {1, 0, 0, 0});
  // A dot product above 0.999 allows the bone axis to tilt by about 2.6 degrees.
  EXPECT_GT(kinemo::Dot(axis0, axis1), 0.999f);
}

TEST(HumanTwist, APairWithAMissingBoneIsSkipped) {
  // Each end of the pair is tried as the missing one, so checking only the first or only the
  // second bone is not enough.
  for (int32_t missing : {kinemo::kLeftHand, kinemo::kLeftLowerArm}) {
    SCOPED_TRACE(kinemo::BoneName(missing));
    Synth synth;
    std::mt19937 random(3);
    auto* local = synth.Pose();
    auto* global = synth.Pose();
    kinemo::SkeletonPoseCopy(*synth.human->m_SkeletonPose, *local);
    kinemo::HumanMusclesToSkeletonPose(*synth.human, RandomPose(random, 0.6f), *local);
    auto* before = synth.Pose();
    kinemo::SkeletonPoseCopy(*local, *before);
    // The bone is taken away after the muscles are applied. The pose therefore contains a full
    // arm, and the step would have something to change if it did not skip the pair.
    synth.human->m_HumanBoneIndex[missing] = -1;
    kinemo::HumanTwistStep(*synth.human, *local, *global, kinemo::kLeftLowerArm, kinemo::kLeftHand, {0, 0, 0, 0});
    // Skipping means no write at all, so the frames are compared exactly, not within a tolerance.
    for (int32_t node = 0; node < 25; ++node) EXPECT_EQ(local->m_X[node], before->m_X[node]) << node;
  }
}

TEST(HumanRetarget, DefaultHintsSitAtTheElbowAndInFrontOfTheKnee) {
  Synth synth;
  auto* global = synth.Pose();
  kinemo::SkeletonPoseLocalToGlobal(synth.Skeleton(), *synth.human->m_SkeletonPose, *global);
  // The elbow hint must lie on the joint itself even with a scale other than 1, hence the
  // tolerance of 0 below.
  synth.human->m_Scale = 2;
  ExpectNear(kinemo::HumanGoalDefaultHint(*synth.human, *global, kinemo::kLeftHandGoal),
             global->m_X[synth.Node(kinemo::kLeftLowerArm)].t, 0, "elbow");
  const int32_t foot = synth.Node(kinemo::kRightFoot);
  const kinemo::Axes& axes = synth.Skeleton().m_AxesArray[synth.Skeleton().m_Node[foot].m_AxesId];
  // The foot's up direction is the y axis of its joint axes, not of its node. The node's global
  // rotation is therefore combined with m_PostQ before y is turned.
  const float4 up = kinemo::QuaternionRotate(kinemo::QuaternionMultiply(global->m_X[foot].q, axes.m_PostQ), {0, 1, 0, 0});
  ExpectNear(kinemo::HumanGoalDefaultHint(*synth.human, *global, kinemo::kRightFootGoal),
             global->m_X[synth.Node(kinemo::kRightLowerLeg)].t - 0.5f * up, 1e-6f, "knee");
  synth.human->m_HumanBoneIndex[kinemo::kLeftLowerLeg] = -1;
  // Without a lower leg there is no knee to start from, and the hint falls back to zero instead of
  // reading node -1.
  ExpectNear(kinemo::HumanGoalDefaultHint(*synth.human, *global, kinemo::kLeftFootGoal), {0, 0, 0, 0}, 0, "no knee");
}

// Nine significant digits are enough to restore a float exactly, so the model works on the same
// inputs as the code under test. A space before each number lets pieces be joined without
// separators.
std::string Words(const float* v, int n) {
  std::ostringstream out;
  out.precision(9);
  for (int i = 0; i < n; ++i) out << ' ' << v[i];
  return out.str();
}
// A frame is ten numbers: three for translation, four for rotation, three for scale. The unused w
// of translation and scale is left out, and the offsets into the model's rows rely on this size.
std::string FrameWords(const xform& x) { return Words(&x.t.x, 3) + Words(&x.q.x, 4) + Words(&x.s.x, 3); }
// The order is fixed by what the model reads: root, four goals, 52 muscles, seven offsets of
// three. That makes 5 * 10 + 52 + 21 = 123 numbers for a pose.
std::string PoseWords(const HumanPose& p) {
  std::string out = FrameWords(p.m_RootX);
  for (const auto& g : p.m_GoalArray) out += FrameWords(g.m_X);
  out += Words(&p.m_DoFArray[0], kinemo::kHumanMuscleCount);
  for (const float4& t : p.m_TDoFArray) out += Words(&t.x, 3);
  return out;
}

TEST(HumanRetarget, RetargetsMatchTheModel) {
  std::mt19937 random(1158);
  std::uniform_real_distribution<float> unit(-1, 1);
  struct Case {
    std::vector<int32_t> removed;
    float scale;
    bool tdof;
    bool muscles;
    xform avatarX;
    HumanPose pose, musclePose;
  };
  const std::vector<std::vector<int32_t>> removals = {
      {}, {kinemo::kChest}, {kinemo::kNeck, kinemo::kLeftShoulder}, {kinemo::kRightShoulder, kinemo::kLeftToes}};
  std::vector<Case> cases;
  std::string input;
  for (int c = 0; c < 24; ++c) {
    // Removals, offsets flag and muscle pose repeat every four cases and the scale every three.
    // Case 7, for example, lacks the right shoulder and left toes, has scale 1, offsets and a
    // muscle pose. Braces evaluate left to right, so the pose is drawn before the muscle pose.
    Case k{removals[c % removals.size()], c % 3 == 0 ? 1.3f : 1.0f, c % 2 == 1, c % 4 >= 2, {}, RandomPose(random),
           RandomPose(random)};
    k.avatarX.t = {unit(random), 0.1f * unit(random), unit(random), 0};
    k.avatarX.q = Unit({0.1f * unit(random), unit(random), 0.1f * unit(random), 1});
    // The scale differs per axis, within 0.8 to 1.2, so mixing up axes or applying the scale in
    // the wrong order changes the result.
    k.avatarX.s = {1 + 0.2f * unit(random), 1 + 0.2f * unit(random), 1 + 0.2f * unit(random), 1};
    for (HumanPose* p : {&k.pose, &k.musclePose}) {
      for (float4& t : p->m_TDoFArray) t = {0.05f * unit(random), 0.05f * unit(random), 0.05f * unit(random), 0};
      for (auto& g : p->m_GoalArray) g.m_X.s = {1 + 0.3f * unit(random), 1, 1, 1};
    }
    // The number of removed bones comes first, so the reader knows how many indices follow. The
    // flag for the muscle pose likewise tells whether a second pose stands at the end of the line.
    input += std::to_string(k.removed.size());
    for (int32_t b : k.removed) input += " " + std::to_string(b);
    input += " " + std::to_string(k.scale) + (k.tdof ? " 1" : " 0") + (k.muscles ? " 1" : " 0");
    input += FrameWords(k.avatarX) + PoseWords(k.pose) + (k.muscles ? PoseWords(k.musclePose) : "") + "\n";
    cases.push_back(k);
  }
  // All cases go to the model in one call, which answers with one row per case. If the counts
  // differ, the test ends before a row is indexed.
  const auto expected = pose_test::ModelRows("retarget_model.py", input);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(::testing::Message() << "case " << c);
    // A row holds 25 nodes and the root at ten numbers each, then four goals at three: 26 * 10 +
    // 12 = 272. Checking the length first keeps the indexing below within the row.
    ASSERT_EQ(expected[c].size(), 26u * 10 + 12);
    Synth synth;
    // From here the character gets the same removals, scale and offsets flag that were written
    // into the input line. A setting changed on one side alone would make both disagree.
    for (int32_t b : cases[c].removed) synth.human->m_HumanBoneIndex[b] = -1;
    synth.human->m_Scale = cases[c].scale;
    synth.human->m_HasTDoF = cases[c].tdof;
    auto* local = synth.Pose();
    auto* global = synth.Pose();
    HumanPose work;
    kinemo::HumanPoseInit(work);
    kinemo::HumanPoseToSkeletonPose(*synth.human, cases[c].pose, cases[c].muscles ? &cases[c].musclePose : nullptr,
                                    cases[c].avatarX, work, *local, *global);
    auto check = [&](const xform& x, size_t at, const char* what) {
      // The rotation is brought to w >= 0 so that its components can be compared directly. This
      // works as long as the model's rows use the same sign.
      const float4 q = x.q.w < 0 ? -x.q : x.q;
      const double* e = &expected[c][at];
      for (int i = 0; i < 3; ++i) EXPECT_NEAR((&x.t.x)[i], e[i], 1e-4) << what << " t" << i;
      for (int i = 0; i < 4; ++i) EXPECT_NEAR((&q.x)[i], e[3 + i], 1e-4) << what << " q" << i;
      for (int i = 0; i < 3; ++i) EXPECT_NEAR((&x.s.x)[i], e[7 + i], 1e-4) << what << " s" << i;
    };
    // Node n starts at number 10 * n, so the nodes take 0 to 249, the root starts at 250 and the
    // goals at 260.
    for (uint32_t node = 0; node < 25; ++node) check(local->m_X[node], 10 * node, ("node " + std::to_string(node)).c_str());
    check(work.m_RootX, 250, "root");
    // Goals are compared by translation alone, as the row holds three numbers for each: goal 3 is
    // found at 269 to 271.
    for (int g = 0; g < kinemo::kGoalCount; ++g)
      for (int i = 0; i < 3; ++i) EXPECT_NEAR((&work.m_GoalArray[g].m_X.t.x)[i], expected[c][260 + 3 * g + i], 1e-4) << "goal " << g;
  }
}

}  // namespace
