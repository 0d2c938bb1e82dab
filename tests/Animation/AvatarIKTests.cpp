// The humanoid IK and the avatar steps around it on the synthetic humanoid: look-at, goals, hints and goal
// rotations, bones the character lacks, the IK pass and the skeleton pose output in both forms, the
// retarget step and the foot stabilisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "Animation/PoseTestSupport.h"
#include "Animation/SynthAvatar.h"
#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/AvatarIKPass.h"
#include "Runtime/Animation/Kinemo/AvatarMotion.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/HumanIK.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/HumanRetarget.h"
#include "Runtime/Animation/Kinemo/LimbIK.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace {

using kinemo::float4;
using kinemo::HumanPose;
using kinemo::xform;
using pose_test::ExpectNear;
using pose_test::Unit;
using synth_avatar::Synth;

// Only x, y and z count towards the length, so a stray w does not change it.
float Length(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The synthetic humanoid retargeted from a pose with gentle muscles, ready for IK: local and global poses
// of the human skeleton (node 0 the body frame in world space).
struct Posed : Synth {
  // HumanIK turns bones in local, so global goes stale whenever local changes. At and JointFrame
  // read global, which makes Refresh necessary between a change and the next reading. scratch is
  // only handed to HumanIK as working space.
  kinemo::SkeletonPose *local, *global, *scratch;
  HumanPose pose;
  // The generator's seed is fixed, so two Posed built with the same arguments start from identical
  // muscles, each within -0.3 to 0.3 before the knee bend is added. A test can therefore build a
  // fresh one per case and compare the results.
  explicit Posed(const std::vector<int32_t>& removed = {}, float knee = 0) {
    // The bones are unmapped before the retarget, so the pose itself is already made for a
    // character that lacks them. A test that wants the full character's pose has to unmap the bone
    // after construction instead.
    for (int32_t b : removed) human->m_HumanBoneIndex[b] = -1;
    local = Pose();
    global = Pose();
    scratch = Pose();
    std::mt19937 random(160);
    std::uniform_real_distribution<float> unit(-1, 1);
    kinemo::HumanPoseInit(pose);
    for (float& m : pose.m_DoFArray) m = 0.3f * unit(random);
    // The knees' bend (their z muscles).
    pose.m_DoFArray[21] += knee;
    pose.m_DoFArray[29] += knee;
    HumanPose work;
    kinemo::HumanPoseInit(work);
    kinemo::HumanPoseToSkeletonPose(*human, pose, nullptr, xform(), work, *local, *global);
    // The global pose is rebuilt from the finished local one, whatever the retarget left in it, so
    // that the positions the tests read agree with the rotations HumanIK starts from.
    kinemo::SkeletonPoseLocalToGlobal(Skeleton(), *local, *global);
  }
  void Refresh() { kinemo::SkeletonPoseLocalToGlobal(Skeleton(), *local, *global); }
  float4 At(int32_t bone) const { return global->m_X[Node(bone)].t; }
  // The node's world rotation followed by the post rotation of its axes. Goal rotations and the
  // face direction are expressed in this frame, not in the node's own. The node must have axes,
  // since its axes id indexes the array here without a check.
  float4 JointFrame(int32_t bone) const {
    const int32_t node = Node(bone);
    const kinemo::Axes& axes = Skeleton().m_AxesArray[Skeleton().m_Node[node].m_AxesId];
    return kinemo::QuaternionMultiply(global->m_X[node].q, axes.m_PostQ);
  }
  // Solves on the current poses, then refreshes the global pose, so a test can call At or
  // JointFrame right afterwards and see the solved result. Anything needed from before the solve
  // has to be saved first.
  void IK() {
    kinemo::HumanIK(*human, pose, *local, *global, *scratch);
    Refresh();
  }
};

// The angle in radians between two directions, which need not be unit length. Rounding can push
// the quotient slightly past 1, where acos gives NaN, hence the clamp. A zero vector still gives
// NaN, and a NaN fails the comparisons made on the result.
float Angle(const float4& a, const float4& b) {
  return std::acos(std::clamp(kinemo::Dot(a, b) / (Length(a) * Length(b)), -1.0f, 1.0f));
}

TEST(LookAtRotation, OppositeOrCoincidentDirectionsGiveTheIdentity) {
  const float4 frame = Unit({0.3f, -0.5f, 0.2f, 0.8f});
  xform bone;
  // The face looks along -y of its frame; a target straight behind it lies opposite.
  const float4 behind = 0.37f * kinemo::QuaternionRotate(frame, {0, 1, 0, 0});
  // Between opposite directions the axis of the turn is undefined, and a target on the bone itself
  // gives no direction at all. Both must yield exactly the identity, as the tolerance of 0
  // demands, rather than a NaN or an arbitrary half turn.
  ExpectNear(kinemo::LookAtRotation(bone, {0, 0, 0, 0}, frame, {0, 1, 0, 0}, behind, 1), {0, 0, 0, 1}, 0, "opposite");
  ExpectNear(kinemo::LookAtRotation(bone, {0, 0, 0, 0}, frame, {0, 1, 0, 0}, bone.t, 1), {0, 0, 0, 1}, 0, "on the bone");
  // Otherwise the full weight turns the look point onto the target.
  const float4 aside{0.4f, 0.1f, -0.3f, 0};
  const float4 q = kinemo::LookAtRotation(bone, {0, 0, 0, 0}, frame, {0, 1, 0, 0}, aside, 1);
  // The bone sits at the origin, so the target's position is also its direction. The face
  // direction, minus y of the frame, is turned by the result and must then point along it.
  const float4 look = kinemo::QuaternionRotate(q, -kinemo::QuaternionRotate(frame, {0, 1, 0, 0}));
  EXPECT_LT(Angle(look, aside), 1e-3f);
}

TEST(HumanIK, WithoutWeightsNothingMoves) {
  Posed p;
  // Copies of the 25 local transforms, compared exactly after the solve. Writing a bone back with
  // a rounding error would already fail the test.
  const std::vector<xform> before(p.local->m_X.Get(), p.local->m_X.Get() + 25);
  p.pose.m_LookAtPosition = {1, 2, 3, 0};
  p.pose.m_LookAtWeight = {1, 0, 0, 0};  // clamping alone turns nothing
  p.IK();
  for (int n = 0; n < 25; ++n) EXPECT_EQ(p.local->m_X[n], before[n]) << n;
}

TEST(HumanIK, TheHeadTurnsToTheTarget) {
  Posed p;
  const float4 target = p.At(kinemo::kHead) + float4{0.6f, 0.3f, 1.0f, 0};
  // The face looks along -y of the head's joint frame, from between the eyes.
  auto lookError = [&] {
    const xform& head = p.global->m_X[p.Node(kinemo::kHead)];
    const xform* reference = p.human->m_SkeletonPose->m_X.Get();
    // The eyes' transforms in the reference pose are relative to the head, so their midpoint has
    // to be rotated and moved by the head's current global transform to give the point the face
    // looks from.
    const float4 between =
        0.5f * (reference[p.Node(kinemo::kLeftEye)].t + reference[p.Node(kinemo::kRightEye)].t);
    const float4 eyes = head.t + kinemo::QuaternionRotate(head.q, between);
    const float4 face = -1.0f * kinemo::QuaternionRotate(p.JointFrame(kinemo::kHead), {0, 1, 0, 0});
    return Angle(face, target - eyes);
  };
  const float before = lookError();
  p.pose.m_LookAtPosition = target;
  // The components weigh, in order, the clamping, the body, the head and the eyes. With the head
  // at 1 the remaining error must vanish, however much of the turn the body has already taken.
  p.pose.m_LookAtWeight = {0, 0.5f, 1, 0};
  p.IK();
  // The error must be clearly present at first; otherwise the next check would pass even if the
  // solve did nothing.
  EXPECT_GT(before, 0.3f);
  EXPECT_LT(lookError(), 0.01f);
}

TEST(HumanIK, WithoutAChestTheSpineTakesTheWholeBodyWeight) {
  for (bool chest : {true, false}) {
    SCOPED_TRACE(chest ? "with chest" : "without chest");
    Posed p(chest ? std::vector<int32_t>{} : std::vector<int32_t>{kinemo::kChest});
    const int32_t spine = p.Node(kinemo::kSpine), head = p.Node(kinemo::kHead);
    p.pose.m_LookAtPosition = p.At(kinemo::kHead) + float4{1, 0.2f, 0.5f, 0};
    p.pose.m_LookAtWeight = {0, 0.8f, 0, 0};
    // The frame and the expected rotation are taken before IK, because IK refreshes the global
    // pose they are computed from.
    const float4 frame = p.JointFrame(kinemo::kHead);
    // The body weight of 0.8 is shared equally when there is a chest, so the spine turns by 0.8 /
    // 2 = 0.4. Without one the spine uses the full 0.8. The turn is about the spine, but the look
    // point starts at the head.
    const float4 r = kinemo::LookAtRotation(p.global->m_X[spine], p.global->m_X[head].t, frame, {0, 1, 0, 0},
                                            p.pose.m_LookAtPosition, chest ? 0.4f : 0.8f);
    const float4 expected = kinemo::Normalize(kinemo::QuaternionMultiply(r, p.global->m_X[spine].q));
    p.IK();
    float4 q = p.global->m_X[spine].q;
    // A quaternion and its negative are the same rotation, so the sign is aligned before comparing
    // component by component.
    if (kinemo::Dot(q, expected) < 0) q = -q;
    ExpectNear(q, expected, 1e-5f, "spine");
  }
}

TEST(HumanIK, WithoutANeckOnlyTheHeadTurns) {
  Posed p({kinemo::kNeck});
  const int32_t neck = kinemo::kNeck + 1;  // still in the skeleton, no longer the character's neck
  const xform before = p.local->m_X[neck];
  const float4 head = p.local->m_X[p.Node(kinemo::kHead)].q;
  p.pose.m_LookAtPosition = p.At(kinemo::kHead) + float4{-0.5f, 0.4f, 1, 0};
  p.pose.m_LookAtWeight = {0, 0, 1, 0};
  p.IK();
  EXPECT_EQ(p.local->m_X[neck], before);
  // The dot product of two unit quaternions is the cosine of half the angle between them, and its
  // absolute value ignores their signs. A difference above 1e-4 means the head turned by more than
  // about 0.028 radians, or 1.6 degrees.
  EXPECT_GT(1 - std::fabs(kinemo::Dot(p.local->m_X[p.Node(kinemo::kHead)].q, head)), 1e-4f);
}

TEST(HumanIK, WithOneEyeOnlyThatEyeTurns) {
  Posed p({kinemo::kRightEye});
  const int32_t rightEye = kinemo::kRightEye + 1;  // human bone b sits on node b + 1, still in the skeleton
  const xform right = p.local->m_X[rightEye];
  const float4 left = p.local->m_X[p.Node(kinemo::kLeftEye)].q;
  p.pose.m_LookAtPosition = p.At(kinemo::kHead) + float4{0.5f, 0.5f, 1, 0};
  // Only the eye weight is set, so neither the body nor the head takes part and the change can be
  // looked for in the eyes' local rotations.
  p.pose.m_LookAtWeight = {0, 0, 0, 1};
  p.IK();
  EXPECT_EQ(p.local->m_X[rightEye], right);
  EXPECT_GT(1 - std::fabs(kinemo::Dot(p.local->m_X[p.Node(kinemo::kLeftEye)].q, left)), 1e-4f);
}

TEST(HumanIK, AGoalReachesItsPositionAndRotation) {
  Posed p;
  // The goal is an offset from where the hand already is, which keeps it close to the posed arm.
  // It has to be read before IK moves the hand.
  const float4 goal = p.At(kinemo::kLeftHand) + float4{0.1f, -0.15f, 0.2f, 0};
  const float4 rotation = Unit({0.2f, 0.5f, -0.1f, 0.8f});
  p.pose.m_GoalArray[kinemo::kLeftHandGoal].m_X.t = goal;
  p.pose.m_GoalArray[kinemo::kLeftHandGoal].m_X.q = rotation;
  p.pose.m_GoalArray[kinemo::kLeftHandGoal].m_WeightT = 1;
  p.pose.m_GoalArray[kinemo::kLeftHandGoal].m_WeightR = 1;
  p.IK();
  ExpectNear(p.At(kinemo::kLeftHand), goal, 3e-3f, "position");
  float4 frame = p.JointFrame(kinemo::kLeftHand);
  // The solved frame may come out as the negated quaternion, which is the same rotation, so it is
  // flipped to the goal's side first.
  if (kinemo::Dot(frame, rotation) < 0) frame = -frame;
  // The twist moved onto the forearm leaves the hand's orientation as the goal set it.
  ExpectNear(frame, rotation, 1e-4f, "rotation");
}

TEST(HumanIK, AHintAloneStillTurnsTheLimb) {
  // The extra bend holds the knee away from the line between hip and foot. On a straight leg the
  // knee would lie on that line, and swinging the leg about it would not bring the knee any nearer
  // to the hint.
  Posed p({}, 0.8f);
  // This is the local rotation of the upper leg, the one bone whose turn carries the knee around.
  const float4 knee = p.local->m_X[p.Node(kinemo::kRightUpperLeg)].q;
  p.pose.m_GoalArray[kinemo::kRightFootGoal].m_HintT = p.At(kinemo::kRightLowerLeg) + float4{0.5f, 0, 0.3f, 0};
  p.pose.m_GoalArray[kinemo::kRightFootGoal].m_HintWeightT = 0.5f;
  // A hint weight is enough to ask for IK even though the goal's position and rotation weights are
  // not set. If only those two were looked at, a pose with just a hint would be skipped.
  EXPECT_TRUE(kinemo::HumanPoseNeedsIK(p.pose));
  const std::vector<xform> before(p.local->m_X.Get(), p.local->m_X.Get() + 25);
  p.IK();
  EXPECT_GT(1 - std::fabs(kinemo::Dot(p.local->m_X[p.Node(kinemo::kRightUpperLeg)].q, knee)), 1e-5f);
  // The other local transforms must stay exactly as they were: the hint swings the leg as a whole
  // from the hip and leaves the knee's bend alone.
  for (int n = 0; n < 25; ++n) {
    if (n != p.Node(kinemo::kRightUpperLeg)) {
      EXPECT_EQ(p.local->m_X[n], before[n]) << n;
    }
  }
}

TEST(HumanIK, StepsOnBonesTheCharacterLacksAreSkipped) {
  struct Case {
    int32_t missing;
    int32_t goal;  // -1: a look-at
  };
  // The missing bone need not be the one that is aimed. Without the hips even a hand goal is
  // skipped, and without the spine the whole look-at is dropped, though the head and eyes have
  // full weights.
  const Case cases[] = {{kinemo::kLeftLowerLeg, kinemo::kLeftFootGoal}, {kinemo::kRightHand, kinemo::kRightHandGoal},
                        {kinemo::kHead, -1}, {kinemo::kSpine, -1}, {kinemo::kHips, kinemo::kLeftHandGoal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(kinemo::BoneName(c.missing));
    Posed p;
    const std::vector<xform> before(p.local->m_X.Get(), p.local->m_X.Get() + 25);
    // The bone is unmapped only after the pose was built and copied, so the comparison starts from
    // the complete character's pose and shows the effect of IK alone.
    p.human->m_HumanBoneIndex[c.missing] = -1;
    if (c.goal < 0) {
      p.pose.m_LookAtPosition = {1, 2, 1, 0};
      p.pose.m_LookAtWeight = {0.5f, 1, 1, 1};
    } else {
      auto& goal = p.pose.m_GoalArray[c.goal];
      goal.m_X.t = {0.3f, 0.5f, 0.4f, 0};
      // Position, rotation and hint are all fully weighted, so an unchanged pose can only come
      // from the step being skipped, not from a zero weight.
      goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 1;
      goal.m_HintT = {1, 1, 1, 0};
    }
    p.IK();
    for (int n = 0; n < 25; ++n) EXPECT_EQ(p.local->m_X[n], before[n]) << n;
  }
}

// A character's records around the synthetic humanoid.
struct Character : Synth {
  kinemo::AvatarInput* input;
  kinemo::AvatarMemory* memory;
  kinemo::AvatarWorkspace* workspace;
  kinemo::AvatarOutput* output;
  // The records are created from the complete constant. A test that turns the character into a
  // generic avatar clears the human afterwards, so the IK pose still exists and can be checked for
  // changes. The hierarchy flag chooses whether the output holds an xform pose or a matrix pose.
  explicit Character(bool hierarchy = true) {
    input = kinemo::CreateAvatarInput(*constant, allocator);
    memory = kinemo::CreateAvatarMemory(*constant, allocator);
    workspace = kinemo::CreateAvatarWorkspace(*constant, allocator);
    output = kinemo::CreateAvatarOutput(*constant, hierarchy, true, allocator);
  }
  HumanPose& IKPose() { return *output->m_IKPose; }
};

TEST(AvatarIKPass, WithoutGoalsOrHintsOnlyTheFeetAreKeptAndTheRootSet) {
  Character c;
  c.IKPose().m_RootX.t = {1, 1, 1, 0};
  c.IKPose().m_GoalArray[0].m_X.t = {0.1f, 0, 0.2f, 0};
  c.IKPose().m_GoalArray[1].m_X.t = {-0.1f, 0, 0.3f, 0};
  xform marker;
  marker.t = {7, 7, 7, 0};
  // The marker shows whether the pass touched the global pose: solving needs that pose rebuilt,
  // which would overwrite the marker.
  for (uint32_t n = 0; n < 25; ++n) c.workspace->m_GlobalPose->m_X[n] = marker;
  kinemo::AvatarIKPass(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, false);
  for (uint32_t n = 0; n < 25; ++n) EXPECT_EQ(c.workspace->m_GlobalPose->m_X[n], marker) << n;
  EXPECT_EQ(c.workspace->m_LocalPose->m_X[0], c.IKPose().m_RootX);
  EXPECT_EQ(c.memory->m_LeftFootX, c.IKPose().m_GoalArray[0].m_X);
  EXPECT_EQ(c.memory->m_RightFootX, c.IKPose().m_GoalArray[1].m_X);
}

TEST(AvatarIKPass, GoalsAreSolvedKeptAndCleared) {
  Character c;
  HumanPose work;
  kinemo::HumanPoseInit(work);
  kinemo::HumanPoseInit(*c.output->m_Pose);
  kinemo::HumanPoseInit(c.IKPose());
  // This step writes the local pose and clears the goal and look-at weights of the IK pose, so the
  // goals below have to be set after it; set earlier, they would be lost.
  kinemo::AvatarHumanPoseToSkeleton(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, true);
  auto* global = c.Pose();
  kinemo::SkeletonPoseLocalToGlobal(c.Skeleton(), *c.workspace->m_LocalPose, *global);
  HumanPose& p = c.IKPose();
  const float4 goal = global->m_X[c.Node(kinemo::kRightFoot)].t + float4{0.05f, 0.1f, 0.1f, 0};
  p.m_GoalArray[kinemo::kRightFootGoal].m_X.t = goal;
  // Only the position is weighted, so the check below looks at where the foot lands and not at its
  // orientation.
  p.m_GoalArray[kinemo::kRightFootGoal].m_WeightT = 1;
  p.m_LookAtWeight = {0, 0, 0.5f, 0};
  p.m_LookAtPosition = {0, 2, 3, 0};
  kinemo::AvatarIKPass(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, true);
  // The pass leaves its result in the local pose, so the global one has to be computed again
  // before the foot's position is read.
  kinemo::SkeletonPoseLocalToGlobal(c.Skeleton(), *c.workspace->m_LocalPose, *global);
  ExpectNear(global->m_X[c.Node(kinemo::kRightFoot)].t, goal, 3e-3f, "foot on its goal");
  // The hint flag filled every goal's hint from the knees and elbows.
  EXPECT_NE(Length(p.m_GoalArray[kinemo::kLeftHandGoal].m_HintT), 0.0f);
  // The weights are cleared once solved, so the same goals are not applied a second time. The
  // goal's transform itself survives and is what the memory keeps as the foot's frame.
  EXPECT_FALSE(kinemo::HumanPoseNeedsIK(p));
  EXPECT_EQ(c.memory->m_RightFootX, p.m_GoalArray[kinemo::kRightFootGoal].m_X);
}

TEST(AvatarSkeletonPoseOutput, TheAvatarPosePlacesTheHumanBonesInBothForms) {
  for (bool hierarchy : {true, false}) {
    SCOPED_TRACE(hierarchy ? "xform pose" : "matrix pose");
    Character c(hierarchy);
    EXPECT_EQ(c.output->m_AvatarPose != nullptr, hierarchy);
    EXPECT_EQ(c.output->m_AvatarMatrixPose != nullptr, !hierarchy);
    std::mt19937 random(116);
    std::uniform_real_distribution<float> unit(-1, 1);
    kinemo::HumanPoseInit(*c.output->m_Pose);
    kinemo::HumanPoseInit(c.IKPose());
    for (float& m : c.IKPose().m_DoFArray) m = 0.3f * unit(random);
    c.IKPose().m_RootX.t = {0.5f, 1, 0.2f, 0};
    c.IKPose().m_RootX.q = Unit({0, 0.4f, 0, 1});
    c.memory->m_AvatarX.t = {2, 0, -1, 0};
    c.memory->m_AvatarX.q = Unit({0, 0.2f, 0, 1});
    kinemo::AvatarHumanPoseToSkeleton(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, true);
    // The retarget has just cleared the weights, so this pass solves nothing and only sets the
    // body frame on node 0 from the IK pose.
    kinemo::AvatarIKPass(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, false);
    // Where the human skeleton puts each bone in the world, twist spread as the output spreads it.
    auto* twisted = c.Pose();
    auto* scratch = c.Pose();
    // The twist is spread on a copy, since the output step reads the workspace's local pose and
    // spreads the twist itself. Doing it in place would apply it twice.
    kinemo::SkeletonPoseCopy(*c.workspace->m_LocalPose, *twisted);
    kinemo::HumanTwistPass(*c.human, *twisted, *scratch);
    auto* world = c.Pose();
    kinemo::SkeletonPoseLocalToGlobal(c.Skeleton(), *twisted, *world);
    kinemo::AvatarSkeletonPoseOutput(*c.constant, *c.input, *c.output, c.memory->m_AvatarX, *c.workspace);
    const kinemo::Skeleton& avatar = *c.constant->m_AvatarSkeleton;
    // The human root maps to the avatar root: it stays the avatar frame.
    ASSERT_EQ(c.constant->m_HumanSkeletonIndexArray[0], 0);
    for (int32_t bone = 0; bone < kinemo::kHumanBoneCount; ++bone) {
      SCOPED_TRACE(kinemo::BoneName(bone));
      // Two mappings in a row: from the bone to its node in the human skeleton, then from that
      // node to the avatar skeleton's node.
      const int32_t node = c.constant->m_HumanSkeletonIndexArray[c.Node(bone)];
      if (hierarchy) {
        // The avatar root must equal the avatar frame exactly; the body's own movement is carried
        // by the bones below it.
        EXPECT_EQ(c.output->m_AvatarPose->m_X[0], c.memory->m_AvatarX);
        auto* global = kinemo::CreateSkeletonPose(avatar, c.allocator);
        // The output is a local pose, so it is composed down the avatar skeleton before it can be
        // compared with the world transforms of the human one.
        kinemo::SkeletonPoseLocalToGlobal(avatar, *c.output->m_AvatarPose, *global);
        ExpectNear(global->m_X[node].t, world->m_X[c.Node(bone)].t, 1e-5f, "t");
        float4 q = global->m_X[node].q;
        if (kinemo::Dot(q, world->m_X[c.Node(bone)].q) < 0) q = -q;
        ExpectNear(q, world->m_X[c.Node(bone)].q, 1e-5f, "q");
      } else {
        auto* global = kinemo::CreateSkeletonMatrixPose(avatar, c.allocator);
        kinemo::SkeletonMatrixPoseLocalToGlobal(avatar, *c.output->m_AvatarMatrixPose, *global);
        const kinemo::AffineX expected = kinemo::MatrixOf(world->m_X[c.Node(bone)]);
        ExpectNear(global->m_X[node].c3, expected.c3, 1e-5f, "c3");
        ExpectNear(global->m_X[node].c0, expected.c0, 1e-5f, "c0");
        ExpectNear(global->m_X[node].c1, expected.c1, 1e-5f, "c1");
      }
    }
  }
}

TEST(AvatarSkeletonPoseOutput, MatricesDecomposeIntoTheirXforms) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (int c = 0; c < 20; ++c) {
    xform x;
    x.t = {unit(random), unit(random), unit(random), 0};
    x.q = Unit({unit(random), unit(random), unit(random), unit(random)});
    // Each scale lies between 0.5 and 2.5. Keeping them positive and away from zero makes the
    // decomposition unique: two negative scales could equally be read as a half turn.
    x.s = {1.5f + unit(random), 1.5f + unit(random), 1.5f + unit(random), 1};
    const xform back = kinemo::MatrixToXform(kinemo::MatrixOf(x));
    ExpectNear(back.t, x.t, 1e-6f, "t");
    ExpectNear(back.s, x.s, 1e-5f, "s");
    ExpectNear(kinemo::Dot(back.q, x.q) < 0 ? -back.q : back.q, x.q, 1e-5f, "q");
  }
  // A degenerate matrix keeps the identity rotation.
  kinemo::AffineX flat;
  // A column of zero length has no direction, so no rotation can be recovered by dividing out the
  // scale.
  flat.c0 = {0, 0, 0, 0};
  EXPECT_EQ(kinemo::MatrixToXform(flat).q, float4(0, 0, 0, 1));
}

// The foot stabilisation of the left foot: stored frame at the origin, the retargeted goal moved 5 cm.
struct Feet : Character {
  // The next avatar frame lies rootSpeed * dt ahead of the stored one, so dividing the distance by
  // dt gives rootSpeed back. The first evaluation flag is cleared because the stored foot frame is
  // only used after it. The stored foot and the goal differ in z alone, by 0.05.
  Feet(float dt, float rootSpeed, float clipSpeed) {
    input->m_DeltaTime = dt;
    input->m_StabilizeFeet = true;
    memory->m_FirstEval = false;
    workspace->m_NextAvatarX = memory->m_AvatarX;
    workspace->m_NextAvatarX.t = {rootSpeed * dt, 0, 0, 0};
    output->m_Motion->m_FootSpeeds[0] = clipSpeed;
    memory->m_LeftFootX.t = {0.2f, 0, 0, 0};
    IKPose().m_GoalArray[kinemo::kLeftFootGoal].m_X.t = {0.2f, 0, 0.05f, 0};
  }
  const xform& Goal() { return IKPose().m_GoalArray[kinemo::kLeftFootGoal].m_X; }
  void Run() { kinemo::StabiliseFootGoal(kinemo::kLeftFootSide, *constant, *input, *memory, *workspace, *output); }
};

TEST(StabiliseFootGoal, TheGoalMovesFromTheStoredFrameNoFasterThanTheBody) {
  struct Case {
    const char* what;
    float dt, root, clip;
    float moved;  // along z from the stored frame
  };
  // The allowed speed is the root's plus the clip's. Walking gives 0.3 + 0.2 = 0.5, times 0.02 s
  // is 0.01. Fast gives 1.2, doubled to 2.4, which is 0.048. A sum of 0.05 counts as standing
  // still. At a root speed of 5 the allowance exceeds the 0.05 to the goal, so the foot stops
  // there. A zero or negative time step must not move it at all.
  const Case cases[] = {
      {"still", 0.02f, 0, 0, 0},
      {"slower than counts", 0.02f, 0.03f, 0.02f, 0},
      {"walking", 0.02f, 0.3f, 0.2f, 0.01f},
      {"fast is doubled", 0.02f, 0.5f, 0.7f, 0.048f},
      {"no faster than the goal", 0.02f, 5, 0, 0.05f},
      {"no time passes", 0, 1, 1, 0},
      {"time runs backwards", -0.02f, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Feet f(c.dt, c.root, c.clip);
    f.Run();
    // The full weights make the IK pass hold the foot on the stabilised goal, even when the goal
    // did not move.
    EXPECT_EQ(f.IKPose().m_GoalArray[kinemo::kLeftFootGoal].m_WeightT, 1.0f);
    EXPECT_EQ(f.IKPose().m_GoalArray[kinemo::kLeftFootGoal].m_WeightR, 1.0f);
    ExpectNear(f.Goal().t, {0.2f, 0, c.moved, 0}, 1e-6f, "goal");
    // The result also becomes the stored frame, so the next evaluation continues from where the
    // foot was actually put.
    EXPECT_EQ(f.Goal().t, f.memory->m_LeftFootX.t);
  }
  // A first evaluation keeps the retargeted goal.
  Feet first(0.02f, 0, 0);
  first.memory->m_FirstEval = true;
  first.Run();
  ExpectNear(first.Goal().t, {0.2f, 0, 0.05f, 0}, 0, "first");
}

TEST(StabiliseFootGoal, FeetSpacingMovesTheGoalsApartAlongTheirFrames) {
  for (int32_t side : {kinemo::kLeftFootSide, kinemo::kRightFootSide}) {
    SCOPED_TRACE(side);
    Character c;
    c.human->m_FeetSpacing = 0.1f;
    kinemo::HumanGoal& goal = c.IKPose().m_GoalArray[side == kinemo::kLeftFootSide ? 0 : 1];
    goal.m_X.t = {1, 0.5f, 2, 0};
    // Turned a quarter about y and tilted: the frame's z points along world x, partly up.
    goal.m_X.q = kinemo::QuaternionMultiply(Unit({0, 0.70710677f, 0, 0.70710677f}), Unit({0.2f, 0, 0, 1}));
    kinemo::StabiliseFootGoal(side, *c.constant, *c.input, *c.memory, *c.workspace, *c.output);
    float4 along = kinemo::QuaternionRotate(goal.m_X.q, {0, 0, side == kinemo::kLeftFootSide ? -0.1f : 0.1f, 0});
    // The height is dropped so that spacing a tilted foot neither lifts nor sinks it. Here that
    // removes about 0.038 of the 0.1.
    along.y = 0;
    ExpectNear(goal.m_X.t, float4{1, 0.5f, 2, 0} + along, 1e-6f, "spaced");
    // The tilt leaves 0.96 / 1.04, or about 0.923, of the frame's z horizontal, so the shift along
    // x is about 0.092. This shows that the comparison above was made with a real shift in the
    // expected direction.
    EXPECT_GT(std::fabs(along.x), 0.09f);
  }
}

TEST(AvatarHumanPoseToSkeleton, RetargetsIntoWorldSpaceAndClearsTheGoals) {
  Character c;
  kinemo::HumanPoseInit(c.IKPose());
  c.IKPose().m_GoalArray[2].m_X.t = {0.5f, 1, 0, 0};
  c.IKPose().m_GoalArray[2].m_WeightT = 1;
  c.IKPose().m_LookAtWeight = {1, 1, 1, 1};
  c.memory->m_AvatarX.t = {3, 0, 0, 0};
  c.input->m_IKOnFeet = true;
  kinemo::AvatarHumanPoseToSkeleton(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, true);
  const HumanPose& p = c.IKPose();
  // The goal is given relative to the avatar, which stands at x = 3, so 0.5 becomes 3.5.
  ExpectNear(p.m_GoalArray[2].m_X.t, {3.5f, 1, 0, 0}, 1e-6f, "hand goal in world space");
  EXPECT_EQ(p.m_GoalArray[2].m_WeightT, 0.0f);
  EXPECT_EQ(p.m_LookAtWeight, float4(0, 0, 0, 0));
  // IK on feet switches both foot goals on.
  EXPECT_EQ(p.m_GoalArray[0].m_WeightT, 1.0f);
  EXPECT_EQ(p.m_GoalArray[1].m_WeightR, 1.0f);
  ExpectNear(c.workspace->m_LocalPose->m_X[0].t, p.m_RootX.t, 0, "body frame");

  // Not humanoid: nothing changes.
  Character generic;
  generic.constant->m_Human.Set(nullptr);
  const xform before = generic.workspace->m_LocalPose->m_X[0];
  generic.IKPose().m_LookAtWeight = {1, 1, 1, 1};
  kinemo::AvatarHumanPoseToSkeleton(*generic.constant, *generic.input, *generic.output, *generic.memory,
                                    *generic.workspace, true);
  // The weights that the humanoid step clears must still be there, which shows that it returned
  // before touching the pose.
  EXPECT_EQ(generic.IKPose().m_LookAtWeight, float4(1, 1, 1, 1));
  EXPECT_EQ(generic.workspace->m_LocalPose->m_X[0], before);
}

TEST(AvatarPivotMotion, ThePivotWeightFollowsTheSlowerFoot) {
  struct Case {
    const char* what;
    float leftMove, rightMove;  // how far each foot goal lies from the clip's foot
    float horizontal;
    float weight;
  };
  // A weight of 0 puts the pivot on the left foot and 1 on the right. The raw weight is the left
  // foot's share of the movement: 0.3 / (0.3 + 0.1) = 0.75. The horizontal weight blends towards
  // it from 0.5, so with only the left foot moving, 0.6 gives 0.5 + 0.6 * (1 - 0.5) = 0.8. With
  // both feet still there is no share to compute, and the weight stays 0.5.
  const Case cases[] = {
      {"both still", 0, 0, 0.7f, 0.5f},
      {"both still, no horizontal weight", 0, 0, 0, 0.5f},
      {"only the left moves", 0.2f, 0, 0.6f, 0.5f + 0.5f * 0.6f},
      {"only the right moves", 0, 0.2f, 1, 0},
      {"left three times as fast", 0.3f, 0.1f, 1, 0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Character ch;
    kinemo::RootMotionOutput& motion = *ch.output->m_Motion;
    motion.m_DeltaTime = 0.5f;
    motion.m_HorizontalWeight = c.horizontal;
    motion.m_LeftFootX.t = {-0.1f, 0, 0, 0};
    motion.m_RightFootX.t = {0.1f, 0, 0, 0};
    ch.IKPose().m_GoalArray[0].m_X.t = {-0.1f, 0, c.leftMove, 0};
    ch.IKPose().m_GoalArray[1].m_X.t = {0.1f, 0, c.rightMove, 0};
    kinemo::AvatarPivotMotion(*ch.constant, *ch.input, *ch.memory, *ch.workspace, *ch.output);
    EXPECT_NEAR(ch.memory->m_PivotWeight, c.weight, 1e-6f);
    ExpectNear(ch.memory->m_Pivot,
               kinemo::Lerp(ch.IKPose().m_GoalArray[0].m_X.t, ch.IKPose().m_GoalArray[1].m_X.t, c.weight), 1e-6f,
               "pivot");
  }
}

TEST(AvatarPivotMotion, ThePivotDriftCorrectsTheRootAfterTheFirstEvaluation) {
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first evaluation" : "later");
    Character ch;
    ch.human->m_Scale = 2;
    kinemo::RootMotionOutput& motion = *ch.output->m_Motion;
    motion.m_DeltaTime = 0.5f;
    motion.m_Velocity = {0, 0, 1, 0};  // 0.5 forward this frame
    motion.m_HorizontalWeight = 1;
    motion.m_LeftFootX.t = {-0.1f, 0, 0, 0};
    motion.m_RightFootX.t = {0.1f, 0, 0, 0};
    ch.memory->m_FirstEval = first;
    ch.memory->m_PivotWeight = 0.5f;
    ch.memory->m_Pivot = {0.05f, 0.3f, 0.1f, 0};  // the feet's midpoint has drifted by (-0.05, _, -0.1)
    // Half of the drift is corrected: (0.05, 0.1) in x and z adds (0.025, 0.05) to the step. The
    // height of 0.3 is ignored.
    ch.input->m_PivotWeight = 0.5f;
    ch.memory->m_AvatarX.t = {1, 0, 0, 0};
    kinemo::AvatarPivotMotion(*ch.constant, *ch.input, *ch.memory, *ch.workspace, *ch.output);
    // On the first evaluation no earlier frame has left a pivot to compare with, so the step is
    // the clip's movement alone.
    const float4 step = first ? float4{0, 0, 0.5f, 0} : float4{0.025f, 0, 0.55f, 0};
    // The factor 2 here is one over the time step of 0.5, turning the step back into a velocity.
    // The factor 2 in the next check is the human's scale; the two only happen to be equal.
    ExpectNear(motion.m_Velocity, 2.0f * step, 1e-6f, "velocity");
    // The next frame carries the step at the human's scale; the memory's frame stays.
    ExpectNear(ch.workspace->m_NextAvatarX.t, float4{1, 0, 0, 0} + 2.0f * step, 1e-6f, "next");
    ExpectNear(ch.memory->m_AvatarX.t, {1, 0, 0, 0}, 0, "memory");
  }
}

TEST(AvatarApplyMotion, TheRootMovesByTheScaledDisplacement) {
  for (bool human : {true, false}) {
    SCOPED_TRACE(human ? "humanoid" : "generic");
    Character ch;
    ch.human->m_Scale = 1.5f;
    // The scale was already set, so the generic case also shows that a human's scale has no
    // influence once the constant has no human.
    if (!human) ch.constant->m_Human.Set(nullptr);
    kinemo::RootMotionOutput& motion = *ch.output->m_Motion;
    motion.m_DeltaTime = 0.5f;
    motion.m_Velocity = {2, 0, 0, 0};
    motion.m_AngularVelocity = {0, 3.14159265f, 0, 0};  // a quarter turn about y this frame
    ch.memory->m_AvatarX.t = {0, 0, 1, 0};
    ch.memory->m_AvatarX.q = Unit({0, 0.70710677f, 0, 0.70710677f});
    const xform before = ch.memory->m_AvatarX;
    kinemo::AvatarPivotMotion(*ch.constant, *ch.input, *ch.memory, *ch.workspace, *ch.output);
    if (!human) {
      EXPECT_EQ(ch.memory->m_PivotWeight, 0.5f);  // a generic avatar has no pivot
      // The next frame is still the identity here, so for a generic avatar the movement checked
      // below has to come from the motion record itself.
      EXPECT_EQ(ch.workspace->m_NextAvatarX, xform());
    }
    kinemo::AvatarApplyMotion(*ch.constant, *ch.input, *ch.output, *ch.memory, *ch.workspace);
    // The displacement is 2 * 0.5 = 1 before scaling. The humanoid ends at z = 1 - 1.5 = -0.5 and
    // the generic avatar at 0. The turn is half of pi on top of the frame's quarter turn, together
    // the half turn (0, 1, 0, 0).
    const float step = human ? 1.5f : 1.0f;
    // One unit along the frame's x, which the frame's quarter turn points along -z.
    ExpectNear(ch.memory->m_AvatarX.t, float4{0, 0, 1 - step, 0}, 1e-5f, "t");
    // The polynomial sine is within 4e-4.
    ExpectNear(ch.memory->m_AvatarX.q, {0, 1, 0, 0}, 1e-3f, "q");
    EXPECT_EQ(ch.memory->m_AvatarX.s, before.s);
  }
}

}  // namespace

namespace {

// A human that leaves out a bone every humanoid maps (a stored partial human, as the test data's
// two-bone walker) is evaluated as a generic avatar: the humanoid passes, which read the partners of the
// hips, legs, spine, arms and hands without asking, leave its records alone. Leaving out any other bone
// keeps it a humanoid; a bone mapped past the human's skeleton makes it none.
TEST(AvatarIKPass, AHumanWithoutARequiredBoneIsNoHumanoidAndThePassesLeaveIt) {
  const std::vector<int32_t> required(std::begin(kinemo::kRequiredHumanBones), std::end(kinemo::kRequiredHumanBones));
  for (int32_t bone = 0; bone < kinemo::kHumanBoneCount; ++bone) {
    SCOPED_TRACE(kinemo::BoneName(bone));
    // A new character for each bone, so exactly one is missing at a time.
    Character c;
    ASSERT_TRUE(kinemo::AvatarConstantIsHuman(c.constant));
    c.human->m_HumanBoneIndex[bone] = -1;
    const bool isRequired = std::find(required.begin(), required.end(), bone) != required.end();
    EXPECT_EQ(kinemo::AvatarConstantIsHuman(c.constant), !isRequired);
    if (!isRequired) continue;
    xform marker;
    marker.t = {7, 7, 7, 0};
    for (uint32_t n = 0; n < 25; ++n) c.workspace->m_GlobalPose->m_X[n] = marker;
    c.memory->m_LeftFootX = marker;
    // The weight gives the pass a foot goal to solve, and the marker would be replaced by the
    // goal's frame if the pass kept the feet. Both staying unchanged shows that it left before
    // either step.
    c.IKPose().m_GoalArray[kinemo::kLeftFootGoal].m_WeightT = 1;
    kinemo::AvatarIKPass(*c.constant, *c.input, *c.output, *c.memory, *c.workspace, true);
    for (uint32_t n = 0; n < 25; ++n) EXPECT_EQ(c.workspace->m_GlobalPose->m_X[n], marker) << n;
    EXPECT_EQ(c.memory->m_LeftFootX, marker);
  }
  Character c;
  // The human skeleton's nodes run from 0 to 24, so 25 is the first index past its end.
  c.human->m_HumanBoneIndex[kinemo::kJaw] = 25;
  EXPECT_FALSE(kinemo::AvatarConstantIsHuman(c.constant));
}

}  // namespace
