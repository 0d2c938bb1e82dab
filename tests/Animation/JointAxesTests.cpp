// Joint values and the limb solve: the cases the conversions must meet by construction, and random cases
// recomputed by an independent numpy model (joint_model.py) that writes the runtime's polynomial
// trigonometry out from its rules. The model also states how far each polynomial strays from the true
// function; the bounds the runtime's headers promise are checked against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Animation/KinemoTestSupport.h"
#include "Animation/PoseTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/FastTrig.h"
#include "Runtime/Animation/Kinemo/JointAxes.h"
#include "Runtime/Animation/Kinemo/LimbIK.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace {

using kinemo::float4;
using kinemo::xform;
using kinemo::memory::ChainedAllocator;
using pose_test::ExpectNear;
using pose_test::Unit;

// Builds the quaternion of a turn by angle radians about axis. The axis is brought to unit length
// first, so callers may pass {1, 2, 3, 0}, but not a zero vector, which would divide by zero and
// give NaN.
float4 AxisAngle(float4 axis, float angle) {
  axis = (1.0f / std::sqrt(kinemo::Dot(axis, axis))) * axis;
  return {axis.x * std::sin(angle / 2), axis.y * std::sin(angle / 2), axis.z * std::sin(angle / 2), std::cos(angle / 2)};
}

// The default limits are an empty range, min 1 above max -1, which leaves angles unscaled. A
// caller that gives no limits therefore sees raw angles.
kinemo::Axes MakeAxes(uint32_t kind, float4 min = {1, 1, 1, 1}, float4 max = {-1, -1, -1, -1}) {
  kinemo::Axes axes;
  axes.m_Type = kind;
  axes.m_Limit.m_Min = min;
  axes.m_Limit.m_Max = max;
  return axes;
}

// One node carrying axes (or none when axes is null).
struct OneJoint {
  // Declared first because the constructor body allocates the skeleton and the pose from it. Both
  // pointers below are tied to it and are not released separately here.
  ChainedAllocator allocator;
  kinemo::Skeleton* skeleton;
  kinemo::SkeletonPose* pose;
  explicit OneJoint(const kinemo::Axes* axes) {
    skeleton = kinemo::CreateSkeleton(1, axes ? 1 : 0, allocator);
    if (axes) {
      // The axes are copied into the skeleton, so a test has to finish editing its Axes before it
      // builds the joint.
      skeleton->m_AxesArray[0] = *axes;
      skeleton->m_Node[0].m_AxesId = 0;
    }
    pose = kinemo::CreateSkeletonPose(*skeleton, allocator);
  }
  // Value and Rotation share node 0 of the one pose: Value overwrites its rotation with the input,
  // Rotation with the result.
  float4 Value(const float4& q) {
    pose->m_X[0].q = q;
    return kinemo::RotationToAxesValue(*skeleton, *pose, 0);
  }
  float4 Rotation(const float4& v) {
    kinemo::AxesValueToRotation(*skeleton, *pose, v, 0);
    return pose->m_X[0].q;
  }
};

// q and -q are the same rotation, so a comparison by components needs one agreed sign. With w
// exactly 0 the sign is left as it came.
float4 Canonical(const float4& q) { return q.w < 0 ? -q : q; }

TEST(JointAxes, WithoutAxesTheValueIsTheHalfTangentVector) {
  OneJoint joint(nullptr);
  ExpectNear(joint.Value({0, 0, 0, 1}), {0, 0, 0, 0}, 0, "identity");
  ExpectNear(joint.Rotation({0, 0, 0, 0}), {0, 0, 0, 1}, 0, "zero value");
  const float4 q = AxisAngle({1, 2, 3, 0}, 0.8f);
  // The length of this vector is the tangent of half the angle: for 0.8 rad it is tan(0.4), about
  // 0.423.
  ExpectNear(joint.Value(q), {q.x / q.w, q.y / q.w, q.z / q.w, 0}, 1e-6f, "vector over scalar");
  // No sign fix is needed on the way back, since w is cos(0.4) and so positive on both sides.
  ExpectNear(joint.Rotation(joint.Value(q)), q, 1e-6f, "back");
  // A half turn has no finite tangent: its scalar part counts as 1e-6.
  ExpectNear(joint.Value({1, 0, 0, 0}), {1e6f, 0, 0, 0}, 1, "half turn");
}

TEST(JointAxes, TwistOfHalfARadianGivesHalf) {
  // Limits of -1 and 1 divide by one, so the value shows the twist angle itself in radians.
  const kinemo::Axes axes = MakeAxes(kinemo::kAxesTwistSwing, {-1, -1, -1, 0}, {1, 1, 1, 0});
  OneJoint joint(&axes);
  ExpectNear(joint.Value(AxisAngle({1, 0, 0, 0}, 0.5f)), {0.5f, 0, 0, 0}, 1e-6f, "twist");
}

TEST(JointAxes, LimitsScaleEachSideByItsOwnBound) {
  struct Case {
    float angle, min, max, value;
  };
  // A negative angle is divided by the size of min and a positive one by max: -1 in -2 .. 0.5
  // gives -0.5, while 0.25 gives 0.5. A bound of 0 gives 0 on its side. A bound with the wrong
  // sign, such as min 0.2 for -0.3, leaves the angle as it is.
  const Case cases[] = {
      {-1, -2, 0.5f, -0.5f}, {0.25f, -2, 0.5f, 0.5f}, {-0.5f, 1, -1, -0.5f},  // the empty default leaves it
      {0.7f, 1, -1, 0.7f},   {-0.3f, 0, 1, 0},        {0.3f, -1, 0, 0},
      {-0.3f, 0.2f, 1, -0.3f}, {0.3f, -1, -0.2f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.angle << " in " << c.min << " .. " << c.max);
    EXPECT_FLOAT_EQ(kinemo::LimitScale(c.angle, c.min, c.max), c.value);
    // A zero bound sends its whole side to 0, so the angle cannot be recovered and only the other
    // cases are taken back.
    if (c.min != 0 && c.max != 0) {
      EXPECT_FLOAT_EQ(kinemo::LimitUnscale(c.value, c.min, c.max), c.angle);
    }
  }
  // Through a whole joint: a value of 1 on an axis limited to 0.5 is a rotation of 0.5 rad.
  const kinemo::Axes axes = MakeAxes(kinemo::kAxesTwistSwing, {-2, -2, -2, 0}, {0.5f, 0.5f, 0.5f, 0});
  OneJoint joint(&axes);
  const float4 q = joint.Rotation({0, 0, 1, 0});
  // Looser than the check below because Rotation goes through the polynomial half tangent: 4e-4 of
  // 0.5 rad is already 2e-4.
  EXPECT_NEAR(2 * std::atan2(q.z, q.w), 0.5f, 3e-4f);
  // The negative side has its own bound: -1 rad against a min of -2 gives -0.5, where the positive
  // side would divide by 0.5.
  EXPECT_NEAR(joint.Value(AxisAngle({0, 0, 1, 0}, -1)).z, -0.5f, 1e-6f);
}

TEST(JointAxes, AnglesBeyondATurnWrapBeforeTheHalfTangent) {
  const kinemo::Axes axes = MakeAxes(0);
  OneJoint joint(&axes);
  for (float angle : {7.0f, -7.0f, 7.0f + 6.2831853f}) {
    SCOPED_TRACE(angle);
    const float4 q = joint.Rotation({angle, 0, 0, 0});
    // Brings the angle into -pi .. pi: 7 becomes about 0.717, -7 becomes -0.717, and 7 plus a turn
    // becomes 0.717 again. A full turn negates the quaternion, hence Canonical on both sides
    // below.
    const float wrapped = std::remainder(angle, 6.2831853f);
    ExpectNear(Canonical(q), Canonical(AxisAngle({1, 0, 0, 0}, wrapped)), 3e-4f, "wrapped");
  }
}

TEST(JointAxes, EulerAtGimbalLockPutsTheWholeRestIntoX) {
  const kinemo::Axes axes = MakeAxes(kinemo::kAxesEuler);
  OneJoint joint(&axes);
  // Rz Ry(pi/2): at the lock a turn about z is a turn about x.
  for (float roll : {0.0f, 0.4f, -0.9f}) {
    SCOPED_TRACE(roll);
    const float4 q = kinemo::QuaternionMultiply(AxisAngle({0, 0, 1, 0}, roll), AxisAngle({0, 1, 0, 0}, 1.5707964f));
    const float4 v = joint.Value(q);
    // Compared exactly: at the lock x and z turn about the same line, so the split between them is
    // a free choice, and this fixes it with z at zero.
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_NEAR(v.y, 1.5707964f, 1e-3f);
    // The whole rotation survives in x and y (atan2 approximation's bound).
    ExpectNear(Canonical(joint.Rotation(v)), Canonical(q), 6e-3f, "back");
  }
}

TEST(JointAxes, PreserveBoneAxisLeavesAMatchingOrOppositeAxisAlone) {
  kinemo::Axes axes = MakeAxes(1);
  // Set to something other than identity so that the bone axis, the x axis of rotation times
  // m_PostQ, differs from the node's own x axis.
  axes.m_PostQ = Unit({0.1f, 0.3f, -0.2f, 0.9f});
  OneJoint joint(&axes);
  const float4 q = Unit({0.2f, -0.4f, 0.1f, 0.8f});
  // The third argument of PreserveBoneAxis is read and then corrected in place, so each case works
  // on its own copy and q stays the reference.
  float4 same = q;
  kinemo::PreserveBoneAxis(*joint.skeleton, q, same, 0);
  ExpectNear(same, q, 1e-6f, "same");
  // A half turn about an axis across the bone flips the bone axis: no shortest rotation exists.
  const float4 post = axes.m_PostQ;
  // Multiplied by post, this is q * post * (half turn about y), which sends x to -x. The bone axis
  // thus points exactly opposite to the reference's.
  const float4 flip = kinemo::QuaternionMultiply(
      kinemo::QuaternionMultiply(q, kinemo::QuaternionMultiply(post, {0, 1, 0, 0})), kinemo::QuaternionConjugate(post));
  float4 opposite = flip;
  kinemo::PreserveBoneAxis(*joint.skeleton, q, opposite, 0);
  ExpectNear(opposite, flip, 1e-6f, "opposite");
  // Opposite axes have a zero cross product, and normalising it for a shortest arc would give NaN.
  for (float v : {opposite.x, opposite.y, opposite.z, opposite.w}) EXPECT_FALSE(std::isnan(v));
  // Any other rotation gets the reference's bone axis back and keeps its roll about it.
  float4 turned = kinemo::QuaternionMultiply(AxisAngle({0, 0, 1, 0}, 0.6f), q);
  kinemo::PreserveBoneAxis(*joint.skeleton, q, turned, 0);
  kinemo::SkeletonPose& pose = *joint.pose;
  // The pose only serves as storage here. Multiplying by post gives the frame whose x axis is the
  // bone axis.
  pose.m_X[0].q = kinemo::QuaternionMultiply(turned, post);
  const float4 axisTurned = kinemo::QuaternionRotate(pose.m_X[0].q, {1, 0, 0, 0});
  const float4 axisReference = kinemo::QuaternionRotate(kinemo::QuaternionMultiply(q, post), {1, 0, 0, 0});
  ExpectNear(axisTurned, axisReference, 1e-5f, "bone axis");
}

// Muscle to rotation to muscle: the polynomial half tangent is within 4e-4 of the angle relative to it,
// so values within 0.25 of the neutral pose come back within 1e-4 and all others within 0.04 %.
TEST(JointAxes, ValuesInsideTheLimitsComeBack) {
  // A fixed seed repeats the same cases from run to run with the same standard library. The
  // generator's sequence is standardised, the distribution's is not.
  std::mt19937 random(94);
  std::uniform_real_distribution<float> unit(-1, 1);
  for (uint32_t kind : {1u, 2u, 0u}) {
    for (int c = 0; c < 40; ++c) {
      // Each bound is 0.3 to 1.3 in size, so neither side is zero and every value can be
      // recovered. Values of -1 to 1 then mean angles of at most 1.3 rad.
      kinemo::Axes axes = MakeAxes(kind, {-0.3f - std::fabs(unit(random)), -0.3f - std::fabs(unit(random)),
                                          -0.3f - std::fabs(unit(random)), 0},
                                   {0.3f + std::fabs(unit(random)), 0.3f + std::fabs(unit(random)),
                                    0.3f + std::fabs(unit(random)), 0});
      // A scalar part of 2 against components of at most 1 keeps the vector from being zero and
      // the frame's rotation below about 82 degrees.
      axes.m_PreQ = Unit({unit(random), unit(random), unit(random), 2});
      axes.m_PostQ = Unit({unit(random), unit(random), unit(random), 2});
      axes.m_Sgn = {unit(random) < 0 ? -1.0f : 1.0f, unit(random) < 0 ? -1.0f : 1.0f, unit(random) < 0 ? -1.0f : 1.0f, 1};
      OneJoint joint(&axes);
      const float4 v{unit(random), unit(random), unit(random), 0};
      const float4 back = joint.Value(joint.Rotation(v));
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " case " << c);
      for (int i = 0; i < 3; ++i) {
        const float value = (&v.x)[i];
        // The relative term takes over at 0.25: a value of 0.1 may be off by 1e-4, one of 0.9 by
        // 3.6e-4, plus 2e-6 for rounding in both.
        EXPECT_NEAR((&back.x)[i], value, std::max(1e-4f, 4e-4f * std::fabs(value)) + 2e-6f) << i;
      }
      EXPECT_EQ(back.w, 0.0f);
    }
  }
}

// Writes the first n components, each with a space before it, so that pieces can be joined
// directly. Nine significant digits let a float be read back exactly.
std::string Words(const float4& v, int n) {
  std::ostringstream out;
  out.precision(9);
  for (int i = 0; i < n; ++i) out << ' ' << (&v.x)[i];
  return out.str();
}

// One type and 17 numbers, in the order the model script has to read them. The fourth components
// of the signs and limits are not sent.
std::string AxesWords(const kinemo::Axes& a) {
  return std::to_string(a.m_Type) + Words(a.m_PreQ, 4) + Words(a.m_PostQ, 4) + Words(a.m_Sgn, 3) +
         Words(a.m_Limit.m_Min, 3) + Words(a.m_Limit.m_Max, 3);
}

kinemo::Axes RandomAxes(std::mt19937& random, uint32_t kind) {
  std::uniform_real_distribution<float> unit(-1, 1);
  kinemo::Axes axes = MakeAxes(kind);
  // Euler axes keep the empty limits in about half the cases, so both scaled and raw angles occur.
  // Other kinds get limits without the extra draw, because the condition stops at its first half.
  if (kind != kinemo::kAxesEuler || unit(random) < 0) {
    axes.m_Limit.m_Min = {-0.4f - std::fabs(unit(random)), -0.4f - std::fabs(unit(random)), -0.4f - std::fabs(unit(random)), 0};
    axes.m_Limit.m_Max = {0.4f + std::fabs(unit(random)), 0.4f + std::fabs(unit(random)), 0.4f + std::fabs(unit(random)), 0};
  }
  axes.m_PreQ = Unit({unit(random), unit(random), unit(random), 1.5f});
  axes.m_PostQ = Unit({unit(random), unit(random), unit(random), 1.5f});
  axes.m_Sgn = {unit(random) < 0 ? -1.0f : 1.0f, unit(random) < 0 ? -1.0f : 1.0f, unit(random) < 0 ? -1.0f : 1.0f, 1};
  return axes;
}

TEST(JointAxes, ConversionsMatchTheModel) {
  std::mt19937 random(1094);
  std::uniform_real_distribution<float> unit(-1, 1);
  struct Case {
    kinemo::Axes axes;
    // True turns a rotation into a value ("fwd"), false a value into a rotation ("inv"). It also
    // decides whether in holds a quaternion or three axis values.
    bool forward;
    float4 in;
  };
  std::vector<Case> cases;
  std::string input;
  for (uint32_t kind : {1u, 2u, 3u, 0u, 7u}) {
    for (int c = 0; c < 30; ++c) {
      Case k{RandomAxes(random, kind), c % 2 == 0, {}};
      if (k.forward) {
        // A joint rotation r of at most about 1.2 rad, seen through the joint frame.
        const float4 r = AxisAngle({unit(random), unit(random), unit(random), 0}, 1.2f * unit(random));
        // The inverse of the joint's view: conjugate(pre) * in * post gives r again, so the joint
        // itself turns by r however the two frames lie.
        k.in = kinemo::QuaternionMultiply(kinemo::QuaternionMultiply(k.axes.m_PreQ, r),
                                          kinemo::QuaternionConjugate(k.axes.m_PostQ));
        input += "fwd " + AxesWords(k.axes) + Words(k.in, 4) + "\n";
      } else {
        // Going up to 1.2 also covers values past the limits, which lie at -1 and 1.
        k.in = {1.2f * unit(random), 1.2f * unit(random), 1.2f * unit(random), 0};
        input += "inv " + AxesWords(k.axes) + Words(k.in, 3) + "\n";
      }
      // Cases and input lines are added in step. The model's rows are matched to the cases by
      // index alone.
      cases.push_back(k);
    }
  }
  // All 150 cases go to the model in a single call.
  const auto expected = pose_test::ModelRows("joint_model.py", input);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(::testing::Message() << "case " << c << " kind " << cases[c].axes.m_Type);
    OneJoint joint(&cases[c].axes);
    if (cases[c].forward) {
      ASSERT_EQ(expected[c].size(), 3u);
      const float4 v = joint.Value(cases[c].in);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR((&v.x)[i], expected[c][i], 1e-4) << i;
    } else {
      ASSERT_EQ(expected[c].size(), 4u);
      // Only this side's sign is settled here, so the model has to write its rotations with a
      // scalar part that is not negative.
      const float4 q = Canonical(joint.Rotation(cases[c].in));
      for (int i = 0; i < 4; ++i) EXPECT_NEAR((&q.x)[i], expected[c][i], 1e-4) << i;
    }
  }
}

TEST(JointAxes, FourLaneHalfTangentsGiveTheBitsOfOneLane) {
  // Both zeros, tiny angles, both sides of a half turn, a full turn and very large angles, where
  // wrapping and rounding could make the two versions part.
  std::vector<float> angles = {0.0f, -0.0f, 1e-30f, -1e-30f, 0.5f, -0.5f, 3.1415927f, -3.1415927f, 3.0f, 3.2f,
                               7.0f, -7.0f, 100.0f, -2.5e4f, 1e9f, -3e12f, 6.2831855f, 1.5707964f};
  std::mt19937 random(171);
  std::uniform_real_distribution<float> spread(-20, 20);
  for (int i = 0; i < 400; ++i) angles.push_back(spread(random));
  // A window of four moved by two puts the inner angles into two different lanes each. The 418
  // angles end exactly on a window.
  for (size_t i = 0; i + 4 <= angles.size(); i += 2) {
    const float4 a{angles[i], angles[i + 1], angles[i + 2], angles[i + 3]};
    const float4 four = kinemo::HalfAngleTangents(a);
    for (int k = 0; k < 4; ++k) {
      const float one = kinemo::HalfAngleTangent((&a.x)[k]);
      uint32_t x, y;
      // Bits are compared because == would take 0.0 and -0.0 as equal.
      std::memcpy(&x, &(&four.x)[k], 4);
      std::memcpy(&y, &one, 4);
      EXPECT_EQ(x, y) << (&a.x)[k];
    }
  }
}

TEST(JointAxes, PolynomialsStayWithinTheirStatedBounds) {
  const auto rows = pose_test::ModelRows("joint_model.py", "tol\n");
  ASSERT_EQ(rows.size(), 6u);
  // sinT, atan2A, asinA, the half-angle round trip, log2A, exp2A (relative).
  const double bounds[] = {3.9e-4, 5.5e-3, 1e-3, 2.5e-4, 2.9e-3, 5.5e-3};
  // Rows and bounds are paired by position, so the order in which the model prints them matters.
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 1u);
    EXPECT_LT(rows[i][0], bounds[i]) << i;
  }
}

// A leg: root, upper leg a, lower leg b (with a twist-swing knee), foot c.
struct Leg {
  ChainedAllocator allocator;
  kinemo::Skeleton* skeleton;
  kinemo::SkeletonPose* local;
  kinemo::SkeletonPose* global;
  explicit Leg(const kinemo::Axes& knee) {
    // One set of axes, used by the knee at node 2. The other nodes are given none.
    skeleton = kinemo::CreateSkeleton(4, 1, allocator);
    for (int i = 1; i < 4; ++i) skeleton->m_Node[i].m_ParentId = i - 1;
    skeleton->m_Node[2].m_AxesId = 0;
    skeleton->m_AxesArray[0] = knee;
    local = kinemo::CreateSkeletonPose(*skeleton, allocator);
    global = kinemo::CreateSkeletonPose(*skeleton, allocator);
    local->m_X[0].t = {0.1f, 0.2f, -0.3f, 0};
    local->m_X[0].q = Unit({0, 0.2f, 0, 1});
    local->m_X[1].t = {0, 1, 0, 0};
    local->m_X[2].t = {0, -0.5f, 0.02f, 0};
    // The knee starts bent by 0.3 rad. Stretched out, the leg measures about 0.95 from node 1 to
    // node 3.
    local->m_X[2].q = AxisAngle({0, 0, 1, 0}, 0.3f);
    local->m_X[3].t = {0, -0.45f, 0, 0};
    Refresh();
  }
  // Position reads the global pose, which goes stale with any edit of the local one. Call this
  // after changing local and before reading positions.
  void Refresh() { kinemo::SkeletonPoseLocalToGlobal(*skeleton, *local, *global); }
  float4 Position(int node) { return global->m_X[node].t; }
  // The target is in global space, like Position. One weight fills all four lanes, and the refresh
  // rebuilds the global pose from the solved local rotations.
  void Solve(const float4& target, float w) {
    kinemo::SolveTwoBoneIK(*skeleton, 1, 2, 3, target, *local, *global, {w, w, w, w});
    Refresh();
  }
};

float Length(const float4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

kinemo::Axes Knee() { return MakeAxes(kinemo::kAxesTwistSwing, {-1, -1, -2.5f, 0}, {1, 1, 0.2f, 0}); }

TEST(LimbIK, FullWeightPutsTheEndOnAReachableTarget) {
  // The upper leg starts at {0.1, 1.2, -0.3}, so the targets are about 0.70, 0.73 and 0.82 away,
  // within the 0.95 reach.
  for (float4 target : {float4{0.4f, 0.6f, -0.1f, 0}, float4{-0.2f, 0.9f, 0.3f, 0}, float4{0.1f, 0.4f, -0.5f, 0}}) {
    Leg leg(Knee());
    leg.Solve(target, 1);
    // acos and the turn-based sine and cosine are within 1e-3 rad: millimetres on a metre of leg.
    ExpectNear(leg.Position(3), target, 3e-3f, "end on target");
  }
}

TEST(LimbIK, ZeroWeightLeavesTheRotationsAsTheyStarted) {
  Leg leg(Knee());
  // Copied before the solve, which writes into the same local pose. The target is a reachable one,
  // so the zero weight alone holds the leg still.
  const float4 qa = leg.local->m_X[1].q, qb = leg.local->m_X[2].q;
  leg.Solve({0.4f, 0.6f, -0.1f, 0}, 0);
  ExpectNear(leg.local->m_X[1].q, qa, 1e-6f, "a");
  ExpectNear(leg.local->m_X[2].q, qb, 1e-6f, "b");
}

TEST(LimbIK, ATargetBeyondReachStraightensTheLimbTowardsIt) {
  Leg leg(Knee());
  // Measured on the starting pose. The solve rotates the bones without changing their lengths, so
  // the sum still holds afterwards.
  const float reach = Length(leg.Position(2) - leg.Position(1)) + Length(leg.Position(3) - leg.Position(2));
  const float4 a = leg.Position(1);
  // About 1.96 away, more than twice the reach.
  const float4 target = a + float4{1.5f, -1.2f, 0.4f, 0};
  leg.Solve(target, 1);
  const float4 toEnd = leg.Position(3) - a, toTarget = target - a;
  EXPECT_NEAR(Length(toEnd), reach, 2e-3f * reach);
  // The cosine between the two directions: within 1e-5 of 1 means an angle below about 0.0045 rad.
  EXPECT_NEAR(kinemo::Dot(toEnd, toTarget) / (Length(toEnd) * Length(toTarget)), 1.0f, 1e-5f);
}

TEST(LimbIK, StretchLengthensOnlyNearTheReach) {
  struct Case {
    float ratio, factor;
  };
  // The ratio is target distance over limb length. With a stretch of 0.1, growth starts at 0.9 and
  // stops at 1.1. It is not linear: midway, at 1.0, a quarter of the 0.1 is applied, where a
  // straight ramp would give 1.05.
  const Case cases[] = {{0.85f, 1}, {0.9f, 1}, {1.0f, 1.025f}, {1.1f, 1.1f}, {1.6f, 1.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Leg leg(Knee());
    // Straighten the knee so that the chain's length is the sum of its two bones along one line.
    leg.local->m_X[2].q = {0, 0, 0, 1};
    // Also drops the small z offset, which makes the length exactly 0.5 + 0.45 = 0.95, the figure
    // used for the target below.
    leg.local->m_X[2].t = {0, -0.5f, 0, 0};
    leg.Refresh();
    // Copies, because StretchLimb rewrites these offsets. Both bones take the same factor: at
    // ratio 1.0 they go from 0.5 and 0.45 to 0.5125 and 0.46125.
    const float4 bt = leg.local->m_X[2].t, ct = leg.local->m_X[3].t;
    const float4 target = leg.Position(1) + float4{0, -0.95f * c.ratio, 0, 0};
    kinemo::StretchLimb(1, 2, 3, target, {0.1f, 0.1f, 0.1f, 0.1f}, *leg.local, *leg.global);
    ExpectNear(leg.local->m_X[2].t, c.factor * bt, 1e-5f, "b");
    ExpectNear(leg.local->m_X[3].t, c.factor * ct, 1e-5f, "c");
  }
}

TEST(LimbIK, HintTurnsABentLimbTowardsTheHintOnly) {
  struct Case {
    const char* what;
    float bend;  // the knee's sideways offset from the hip-to-foot line
    float4 hint;
    bool turns;
  };
  // The limb is 1 long, the threshold 0.05: no turn up to 0.05 of bend, a ramp up to 0.1.
  const Case cases[] = {
      {"straight", 0, {1, -0.5f, 1, 0}, false},
      {"hint on the line", 0.2f, {0, -2, 0, 0}, false},
      {"bent below the threshold", 0.04f, {1, -0.5f, 1, 0}, false},
      {"ramp", 0.075f, {1, -0.5f, 1, 0}, true},
      {"full", 0.3f, {1, -0.5f, 1, 0}, true},
  };
  // Filled in by the loop from the two turning cases. If either were missing from the table, its
  // angle would stay 0 and the checks at the end would fail.
  float rampAngle = 0, fullAngle = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChainedAllocator allocator;
    kinemo::Skeleton* skeleton = kinemo::CreateSkeleton(3, 0, allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_Node[2].m_ParentId = 1;
    auto* local = kinemo::CreateSkeletonPose(*skeleton, allocator);
    auto* global = kinemo::CreateSkeletonPose(*skeleton, allocator);
    // a at the origin, b half way down with the bend along +x, c straight below a.
    local->m_X[1].t = {c.bend, -0.5f, 0, 0};
    // Takes the bend back, so c sits at {0, -1, 0} whatever the bend and the a-to-c line stays 1
    // long.
    local->m_X[2].t = {-c.bend, -0.5f, 0, 0};
    kinemo::SkeletonPoseLocalToGlobal(*skeleton, *local, *global);
    const float4 before = local->m_X[0].q;
    kinemo::ApplyLimbHint(*skeleton, 0, 1, 2, c.hint, *local, *global, {1, 1, 1, 1}, 0.05f);
    const float4 q = local->m_X[0].q;
    // The absolute value treats q and -q alike, and the cap keeps acos from returning NaN when
    // rounding puts w just above 1.
    const float angle = 2 * std::acos(std::min(1.0f, std::fabs(q.w)));
    if (!c.turns) {
      // Zero tolerance: without a turn the rotation has to stay untouched, not merely close.
      ExpectNear(q, before, 0, "unchanged");
      continue;
    }
    // The turn is about the a-to-c line (y).
    EXPECT_NEAR(q.x, 0, 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
    (c.bend > 0.1f ? fullAngle : rampAngle) = angle;
  }
  // Full weight brings the knee (along +x) round to the hint's side (+x +z): an eighth of a turn.
  EXPECT_NEAR(fullAngle, 0.7853982f, 1e-5f);
  // Half way up the ramp the turn is scaled down, not dropped.
  EXPECT_GT(rampAngle, 0.2f);
  // A bend of 0.075 is midway between 0.05 and 0.1. Half of the full 0.785 is about 0.39, which
  // the two limits enclose.
  EXPECT_LT(rampAngle, 0.6f);
}

TEST(LimbIK, TwoBoneSolveMatchesTheModel) {
  std::mt19937 random(9404);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_real_distribution<float> weight(0, 1);
  struct Case {
    kinemo::Axes knee;
    xform local[4];
    float4 target;
    float w;
  };
  std::vector<Case> cases;
  std::string input;
  // Targets are left out here because they depend on where the limb lies, which the next loop
  // finds through the skeleton.
  for (int c = 0; c < 40; ++c) {
    Case k;
    k.knee = RandomAxes(random, c % 3 == 0 ? 2u : 1u);
    k.local[0].t = {unit(random), unit(random), unit(random), 0};
    k.local[0].q = Unit({unit(random), unit(random), unit(random), 3});
    k.local[1].t = {0.1f * unit(random), 1, 0.1f * unit(random), 0};
    k.local[1].q = Unit({0.3f * unit(random), 0.3f * unit(random), 0.3f * unit(random), 1});
    k.local[2].t = {0.05f * unit(random), -0.5f, 0.05f * unit(random), 0};
    k.local[2].q = Unit({0.2f * unit(random), 0.2f * unit(random), 0.4f + 0.2f * unit(random), 1});
    k.local[3].t = {0.05f * unit(random), -0.45f, 0.05f * unit(random), 0};
    k.local[3].q = Unit({unit(random), unit(random), unit(random), 2});
    // Scales of 0.9 to 1.1, different per axis, make the global bone lengths differ from the local
    // offsets.
    for (int i = 0; i < 4; ++i) k.local[i].s = {1 + 0.1f * unit(random), 1 + 0.1f * unit(random), 1 + 0.1f * unit(random), 1};
    // Every fifth case solves at full weight, which a random draw would hardly produce.
    k.w = c % 5 == 0 ? 1.0f : weight(random);
    cases.push_back(k);
  }
  for (Case& k : cases) {
    Leg leg(k.knee);
    for (int i = 0; i < 4; ++i) leg.local->m_X[i] = k.local[i];
    leg.Refresh();
    // A target between 0.4 and 0.85 of the reach, away from where acos is steep.
    const float4 a = leg.Position(1);
    const float reach = Length(leg.Position(2) - a) + Length(leg.Position(3) - leg.Position(2));
    float4 dir{unit(random), unit(random), unit(random), 0};
    dir = (1.0f / Length(dir)) * dir;
    k.target = a + (reach * (0.4f + 0.45f * weight(random))) * dir;
    input += "ik " + AxesWords(k.knee);
    // Ten numbers per node, position, rotation and scale, from the root down to the foot.
    for (const xform& x : k.local) input += Words(x.t, 3) + Words(x.q, 4) + Words(x.s, 3);
    input += Words(k.target, 3) + " " + std::to_string(k.w) + "\n";
    // to_string keeps six decimals. Reading the text back gives the solver the same rounded weight
    // that the model receives.
    k.w = std::stof(std::to_string(k.w));
  }
  const auto expected = pose_test::ModelRows("joint_model.py", input);
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(::testing::Message() << "case " << c << " weight " << cases[c].w);
    // Four numbers for the upper leg's rotation, four for the lower leg's and three for the foot's
    // global position.
    ASSERT_EQ(expected[c].size(), 11u);
    Leg leg(cases[c].knee);
    for (int i = 0; i < 4; ++i) leg.local->m_X[i] = cases[c].local[i];
    leg.Refresh();
    leg.Solve(cases[c].target, cases[c].w);
    for (int n = 0; n < 2; ++n) {
      float4 q = leg.local->m_X[1 + n].q;
      const float4 e{float(expected[c][4 * n]), float(expected[c][4 * n + 1]), float(expected[c][4 * n + 2]),
                     float(expected[c][4 * n + 3])};
      // The sign is chosen against the expected rotation rather than by w, which also works when w
      // is close to zero.
      if (kinemo::Dot(q, e) < 0) q = -q;
      ExpectNear(q, e, 1e-4f, n == 0 ? "a" : "b");
    }
    ExpectNear(leg.Position(3), {float(expected[c][8]), float(expected[c][9]), float(expected[c][10]), 0}, 1e-4f, "c");
  }
}

}  // namespace
