// A clip's samples into the graph's value array through its binding entry (Euler curves converted to
// rotations, unanimated values taking defaults and the caller's flag, integers read from the object
// table), the start, stop and reference values of additive and loop-blended clips, and skeleton pose
// chains to and from values.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Animation/MotionTestSupport.h"
#include "Runtime/Animation/Kinemo/ClipValues.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"

namespace clip_values_test {

using kinemo::float4;
using kinemo::xform;
using motion_test::AxisRotation;
using motion_test::ExpectNear4;

// The rotation of each order as the product of its axis rotations, the rightmost applied first.
float4 ComposedEuler(float x, float y, float z, int order) {
  const float k = 3.14159265f / 180.0f;
  const float4 rx = AxisRotation(1, 0, 0, x * k), ry = AxisRotation(0, 1, 0, y * k), rz = AxisRotation(0, 0, 1, z * k);
  auto m = [](const float4& a, const float4& b, const float4& c) {
    return kinemo::QuaternionMultiply(kinemo::QuaternionMultiply(a, b), c);
  };
  switch (order) {
    case 0: return m(rz, ry, rx);
    case 1: return m(ry, rz, rx);
    case 2: return m(rx, rz, ry);
    case 3: return m(rz, rx, ry);
    case 4: return m(ry, rx, rz);
    default: return m(rx, ry, rz);
  }
}

TEST(ClipValues, EulerAnglesBecomeTheRotationOfTheirOrder) {
  for (int order = 0; order < 6; ++order)
    ExpectNear4(kinemo::EulerDegreesToQuaternion(0, 0, 0, order), {0, 0, 0, 1}, 1e-6f, "zero angles");
  ExpectNear4(kinemo::EulerDegreesToQuaternion(90, 0, 0, 0), {0.70710677f, 0, 0, 0.70710677f}, 1e-4f, "90 about x");
  // The polynomial sine is good to about 1e-3 per factor.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-200.0f, 200.0f);
  for (int trial = 0; trial < 20; ++trial) {
    const float x = angle(random), y = angle(random), z = angle(random);
    for (int order = 0; order < 6; ++order)
      ExpectNear4(kinemo::EulerDegreesToQuaternion(x, y, z, order), ComposedEuler(x, y, z, order), 2e-3f,
                  "order " + std::to_string(order) + " angles " + std::to_string(x) + " " + std::to_string(y) + " " +
                      std::to_string(z));
  }
}

// Two values of each kind; the first animated, the second not.
struct Binding {
  std::vector<int16_t> positions{0, -1}, quaternions{-1, -1}, eulers{3, -1}, orders{0, 0}, scales{6, -1},
      floats{9, -1}, ints{10, -1};
  std::vector<int32_t> table{11, 22, 33, 44};
  kinemo::ClipBindingEntry entry;
  Binding() {
    entry.m_PositionIndex = positions.data();
    entry.m_QuaternionIndex = quaternions.data();
    entry.m_EulerIndex = eulers.data();
    entry.m_EulerOrder = orders.data();
    entry.m_ScaleIndex = scales.data();
    entry.m_FloatIndex = floats.data();
    entry.m_IntIndex = ints.data();
    entry.m_ObjectTable = table.data();
  }
};

TEST(ClipValues, SamplesFillAnimatedValuesAndDefaultsTheRest) {
  motion_test::Values layout(2, 2, 2, 2, 2);
  kinemo::ValueArray* defaults = layout.Array();
  defaults->m_PositionValues[1] = {5, 6, 7, 0};
  defaults->m_QuaternionValues[1] = {0, 1, 0, 0};
  defaults->m_ScaleValues[1] = {2, 2, 2, 1};
  defaults->m_FloatValues[1] = 8;
  defaults->m_IntValues[1] = 9;
  Binding binding;
  std::vector<float> samples{1, 2, 3, 90, 0, 0, 4, 5, 6, 0.25f, 2.0f};
  kinemo::ClipOutput output{samples.data(), uint32_t(samples.size())};
  for (uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    kinemo::ValueArray* values = layout.Array();
    kinemo::ValueArrayMask* mask = layout.Mask();
    kinemo::ClipValuesToValueArray(*defaults, output, binding.entry, 4, *values, *mask, flag);
    EXPECT_EQ(values->m_PositionValues[0], (float4{1, 2, 3, 0}));
    ExpectNear4(values->m_QuaternionValues[0], {0.70710677f, 0, 0, 0.70710677f}, 1e-4f, "Euler rotation");
    EXPECT_EQ(values->m_ScaleValues[0], (float4{4, 5, 6, 1}));
    EXPECT_EQ(values->m_FloatValues[0], 0.25f);
    EXPECT_EQ(values->m_IntValues[0], 33);  // sample 2 with a stride of 4: the third word
    EXPECT_EQ(values->m_PositionValues[1], defaults->m_PositionValues[1]);
    EXPECT_EQ(values->m_QuaternionValues[1], defaults->m_QuaternionValues[1]);
    EXPECT_EQ(values->m_ScaleValues[1], defaults->m_ScaleValues[1]);
    EXPECT_EQ(values->m_FloatValues[1], 8);
    EXPECT_EQ(values->m_IntValues[1], 9);
    for (const auto* flags : {&mask->m_PositionValues, &mask->m_QuaternionValues, &mask->m_ScaleValues,
                              &mask->m_FloatValues, &mask->m_IntValues}) {
      EXPECT_EQ((*flags)[0], 1);
      EXPECT_EQ((*flags)[1], flag);
    }
  }
  // A quaternion curve wins over an Euler one, and an integer sample below 0 reads the first word.
  binding.quaternions[0] = 3;
  samples[10] = -3.0f;
  kinemo::ValueArray* values = layout.Array();
  kinemo::ValueArrayMask* mask = layout.Mask();
  kinemo::ClipValuesToValueArray(*defaults, output, binding.entry, 4, *values, *mask, 0);
  EXPECT_EQ(values->m_QuaternionValues[0], (float4{90, 0, 0, 4}));
  EXPECT_EQ(values->m_IntValues[0], 11);
}

// The start, stop and reference values of a rotation bound through Euler curves are angles in degrees
// like its samples, and become the same rotations the samples would.
TEST(ClipValues, DeltasOfEulerRotationsAreConvertedLikeTheirSamples) {
  motion_test::Values layout(2, 2, 2, 2, 2);
  Binding binding;
  binding.orders[0] = 5;
  motion_test::MotionClip clip({}, 0, 1, 1);
  std::vector<kinemo::ValueDelta> deltas{{1, 10},  {2, 20}, {3, 30}, {90, 0},   {0, 90}, {0, 0},
                                         {4, 40},  {5, 50}, {6, 60}, {0.5f, 1}, {7, 8}};
  clip.muscle->m_ValueArrayDelta.Set(motion_test::Place(clip.allocator, deltas));
  clip.muscle->m_ValueArrayDeltaCount = uint32_t(deltas.size());
  std::vector<float> reference{-1, -2, -3, 0, 0, 90, -4, -5, -6, -0.5f, 0};
  for (bool withReference : {false, true}) {
    SCOPED_TRACE(withReference ? "with a reference pose" : "without a reference pose");
    if (withReference) {
      clip.muscle->m_ValueArrayReferencePose.Set(motion_test::Place(clip.allocator, reference));
      clip.muscle->m_ValueArrayReferencePoseCount = uint32_t(reference.size());
    }
    kinemo::ValueArray* start = layout.Array();
    kinemo::ValueArray* stop = layout.Array();
    kinemo::ValueArray* ref = layout.Array();
    kinemo::ValueArrayMask* mask = layout.Mask();
    kinemo::SetValueArrayMask(mask, 1);
    start->m_IntValues[0] = stop->m_IntValues[0] = ref->m_IntValues[0] = 77;
    start->m_FloatValues[1] = 66;
    kinemo::ClipDeltasToValueArrays(*clip.muscle, binding.entry, *mask, *start, *stop, *ref);
    ExpectNear4(start->m_QuaternionValues[0], {0.70710677f, 0, 0, 0.70710677f}, 1e-4f, "start rotation");
    ExpectNear4(stop->m_QuaternionValues[0], {0, 0.70710677f, 0, 0.70710677f}, 1e-4f, "stop rotation");
    ExpectNear4(ref->m_QuaternionValues[0],
                withReference ? float4{0, 0, 0.70710677f, 0.70710677f} : start->m_QuaternionValues[0], 1e-4f,
                "reference rotation");
    EXPECT_EQ(start->m_PositionValues[0], (float4{1, 2, 3, 0}));
    EXPECT_EQ(stop->m_PositionValues[0], (float4{10, 20, 30, 0}));
    EXPECT_EQ(ref->m_PositionValues[0], (withReference ? float4{-1, -2, -3, 0} : float4{1, 2, 3, 0}));
    EXPECT_EQ(stop->m_ScaleValues[0], (float4{40, 50, 60, 1}));
    EXPECT_EQ(ref->m_ScaleValues[0], (withReference ? float4{-4, -5, -6, 1} : float4{4, 5, 6, 1}));
    EXPECT_EQ(start->m_FloatValues[0], 0.5f);
    EXPECT_EQ(stop->m_FloatValues[0], 1.0f);
    EXPECT_EQ(ref->m_FloatValues[0], withReference ? -0.5f : 0.5f);
    EXPECT_EQ(start->m_IntValues[0], 77);  // integers are not touched
    EXPECT_EQ(start->m_FloatValues[1], 66);  // nor values the clip does not animate
  }
  // A clip whose stored values end early: the missing ones read 0, a missing reference the start.
  clip.muscle->m_ValueArrayDeltaCount = 2;
  clip.muscle->m_ValueArrayReferencePoseCount = 1;
  {
    kinemo::ValueArray* start = layout.Array();
    kinemo::ValueArray* stop = layout.Array();
    kinemo::ValueArray* ref = layout.Array();
    kinemo::ValueArrayMask* mask = layout.Mask();
    kinemo::SetValueArrayMask(mask, 1);
    kinemo::ClipDeltasToValueArrays(*clip.muscle, binding.entry, *mask, *start, *stop, *ref);
    EXPECT_EQ(start->m_PositionValues[0], (float4{1, 2, 0, 0}));
    EXPECT_EQ(stop->m_PositionValues[0], (float4{10, 20, 0, 0}));
    EXPECT_EQ(ref->m_PositionValues[0], (float4{-1, 2, 0, 0}));
    EXPECT_EQ(stop->m_FloatValues[0], 0.0f);
    ExpectNear4(start->m_QuaternionValues[0], {0, 0, 0, 1}, 1e-6f, "rotation past the stored values");
  }
  clip.muscle->m_ValueArrayDeltaCount = uint32_t(deltas.size());

  // Values whose mask flag is clear stay.
  kinemo::ValueArray* start = layout.Array();
  kinemo::ValueArrayMask* mask = layout.Mask();
  kinemo::ClearValueArrayMask(mask);
  start->m_PositionValues[0] = {9, 9, 9, 9};
  kinemo::ClipDeltasToValueArrays(*clip.muscle, binding.entry, *mask, *start, *start, *start);
  EXPECT_EQ(start->m_PositionValues[0], (float4{9, 9, 9, 9}));
  EXPECT_EQ(start->m_QuaternionValues[0], (float4{0, 0, 0, 1}));
}

TEST(ClipValues, SkeletonChainsMoveBetweenValuesAndPoses) {
  motion_test::ChainedAllocator allocator;
  // 0 - 1 - 2 - 3, and 4 beside under 1. Binding m of node a is map[a] = 4 - a.
  kinemo::Skeleton* skeleton = kinemo::CreateSkeleton(5, 0, allocator);
  const int32_t parents[5] = {-1, 0, 1, 2, 1};
  for (int i = 0; i < 5; ++i) skeleton->m_Node[i].m_ParentId = parents[i];
  const int32_t map[5] = {4, 3, 2, 1, 0};
  const uint32_t none = kinemo::kUnboundValue;
  const kinemo::TransformValueBinding bindings[5] = {
      {0, 0, 0}, {1, none, 1}, {2, 1, none}, {none, 2, 2}, {3, 3, 3}};
  kinemo::SkeletonPose* defaults = kinemo::CreateSkeletonPose(*skeleton, allocator);
  for (int m = 0; m < 5; ++m) defaults->m_X[m] = {float4{float(m), 0, 0, 0}, float4{0, 0, 0, 1}, float4{1, 1, float(m), 1}};
  motion_test::Values layout(4, 4, 4, 0, 0);
  kinemo::ValueArray* values = layout.Array();
  for (int i = 0; i < 4; ++i) {
    values->m_PositionValues[i] = {10.0f + i, 0, 0, 0};
    values->m_QuaternionValues[i] = AxisRotation(0, 1, 0, 0.1f * (i + 1));
    values->m_ScaleValues[i] = {2.0f + i, 1, 1, 1};
  }
  kinemo::SkeletonPose* pose = kinemo::CreateSkeletonPose(*skeleton, allocator);
  const xform marker{float4{-1, -1, -1, 0}, float4{0, 0, 0, 1}, float4{-1, -1, -1, 1}};
  for (int i = 0; i < 5; ++i) pose->m_X[i] = marker;
  kinemo::ValuesToSkeletonPoseChain(*skeleton, *defaults, *values, bindings, map, *pose, 3, 0);
  EXPECT_EQ(pose->m_X[0], marker);  // the top is not part of the chain
  EXPECT_EQ(pose->m_X[4], marker);  // nor a node beside it
  EXPECT_EQ(pose->m_X[3].t, values->m_PositionValues[1]);  // node 3: binding 1
  EXPECT_EQ(pose->m_X[3].q, defaults->m_X[1].q);
  EXPECT_EQ(pose->m_X[3].s, values->m_ScaleValues[1]);
  EXPECT_EQ(pose->m_X[2].t, values->m_PositionValues[2]);  // node 2: binding 2
  EXPECT_EQ(pose->m_X[2].q, values->m_QuaternionValues[1]);
  EXPECT_EQ(pose->m_X[2].s, defaults->m_X[2].s);
  EXPECT_EQ(pose->m_X[1].t, defaults->m_X[3].t);  // node 1: binding 3
  EXPECT_EQ(pose->m_X[1].q, values->m_QuaternionValues[2]);
  kinemo::ValuesToSkeletonPoseChain(*skeleton, *defaults, *values, bindings, map, *pose, 3, 3);
  kinemo::ValuesToSkeletonPoseChain(*skeleton, *defaults, *values, bindings, map, *pose, -1, 0);

  // Back: node 4 to the root, top -1.
  kinemo::ValueArray* out = layout.Array();
  pose->m_X[4] = {float4{4, 4, 4, 0}, AxisRotation(1, 0, 0, 0.4f), float4{4, 4, 4, 1}};
  pose->m_X[0] = {float4{7, 7, 7, 0}, AxisRotation(1, 0, 0, 0.7f), float4{7, 7, 7, 1}};
  kinemo::SkeletonPoseChainToValues(*skeleton, *pose, bindings, map, *out, 4, -1);
  EXPECT_EQ(out->m_PositionValues[0], pose->m_X[4].t);  // node 4: binding 0
  EXPECT_EQ(out->m_QuaternionValues[0], pose->m_X[4].q);
  EXPECT_EQ(out->m_PositionValues[3], pose->m_X[0].t);  // node 0: binding 4
  EXPECT_EQ(out->m_PositionValues[1], (float4{}));      // node 1 (binding 3) has no position
  EXPECT_EQ(out->m_QuaternionValues[2], pose->m_X[1].q);
  EXPECT_EQ(out->m_PositionValues[2], (float4{}));      // node 2 is not in the chain

  // A shared value takes the frame of the lowest node of the chain.
  const kinemo::TransformValueBinding shared[5] = {{0, none, none}, {0, none, none}, {0, none, none},
                                                   {0, none, none}, {0, none, none}};
  kinemo::SkeletonPoseChainToValues(*skeleton, *pose, shared, map, *out, 4, -1);
  EXPECT_EQ(out->m_PositionValues[0], pose->m_X[4].t);

  kinemo::ValueArray* reset = layout.Array();
  kinemo::SkeletonPoseToValues(3, *defaults, bindings, *reset);
  EXPECT_EQ(reset->m_PositionValues[0], defaults->m_X[0].t);
  EXPECT_EQ(reset->m_ScaleValues[1], defaults->m_X[1].s);
  EXPECT_EQ(reset->m_QuaternionValues[1], defaults->m_X[2].q);
  EXPECT_EQ(reset->m_PositionValues[3], (float4{}));  // binding 4 lies past the count
}

}  // namespace clip_values_test
