#pragma once
// Moving a clip's samples into the graph's value array through the clip's entry of the binding table
// (Euler rotation curves become quaternions on the way), the start, stop and reference values that
// additive and loop-blended clips need, and skeleton pose frames to and from a value array through a
// per-node binding of value indices.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AnimationSet.h"
#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo {

inline constexpr uint32_t kUnboundValue = 0xFFFFFFFFu;

// Per skeleton node: the value indices of its position, rotation and scale, kUnboundValue for none.
struct TransformValueBinding {
  uint32_t m_PositionIndex = kUnboundValue;
  uint32_t m_RotationIndex = kUnboundValue;
  uint32_t m_ScaleIndex = kUnboundValue;
};

// The rotation of three angles in degrees applied in the given order (0..5; others read as 0). Not
// normalised.
float4 EulerDegreesToQuaternion(float x, float y, float z, int32_t order);

// Every value of destination, kind by kind: the clip's sample where the entry names a curve (flag 1),
// else the default of the same index (flag unanimatedFlag).
void ClipValuesToValueArray(const ValueArray& defaults, const ClipOutput& samples, const ClipBindingEntry& entry,
                            uint32_t objectTableStride, ValueArray& destination, ValueArrayMask& mask,
                            uint8_t unanimatedFlag);
// The clip's start, stop and reference values of every value whose mask flag is set; integers stay.
void ClipDeltasToValueArrays(const ClipMuscleConstant& clip, const ClipBindingEntry& entry, const ValueArrayMask& mask,
                             ValueArray& start, ValueArray& stop, ValueArray& reference);

// The local frames of node and its ancestors below top, read from values (the default pose's element
// for what is not bound).
void ValuesToSkeletonPoseChain(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                               const TransformValueBinding* bindings, const int32_t* nodeToBinding,
                               SkeletonPose& pose, int32_t node, int32_t top);
// The default pose's frames into the bound values of the first nodeCount bindings.
void SkeletonPoseToValues(uint32_t nodeCount, const SkeletonPose& defaultPose, const TransformValueBinding* bindings,
                          ValueArray& values);
// The local frames of node and its ancestors below top into their bound values.
void SkeletonPoseChainToValues(const Skeleton& skeleton, const SkeletonPose& pose,
                               const TransformValueBinding* bindings, const int32_t* nodeToBinding,
                               ValueArray& values, int32_t node, int32_t top);

}  // namespace kinemo
