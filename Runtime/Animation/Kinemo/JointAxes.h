#pragma once
// A node's joint value: its local rotation taken apart along the three axes of its joint frame (Axes),
// one angle per axis, each divided by that axis's limit so that the limit range maps to -1 .. 1 (the
// muscle space of a humanoid). Retargeting, the twist pass and the limb IK read and write rotations
// through these conversions. Angles are radians; the trigonometry is the runtime's own (FastTrig.h).
#include <cstdint>

#include "Runtime/Animation/Kinemo/SkeletonRecords.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// The decomposition kinds of Axes::m_Type; any other value takes the tangents of the half angles.
enum AxesKind : uint32_t { kAxesTwistSwing = 1, kAxesSwingTwist = 2, kAxesEuler = 3 };

// The joint value (w 0) of node's rotation in pose.
float4 RotationToAxesValue(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node);
// Writes node's rotation in pose from a joint value.
void AxesValueToRotation(const Skeleton& skeleton, SkeletonPose& pose, const float4& value, int32_t node);
// The rotation AxesValueToRotation writes.
float4 AxesValueRotation(const Skeleton& skeleton, const float4& value, int32_t node);
// Turns rotation so that node's bone axis (the x axis of its joint frame) points as it does under
// reference. Bone axes that point exactly apart leave rotation as it was.
void PreserveBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node);

// The angle scaling of one axis by its limit pair, and its inverse. A limit of the wrong sign (the empty
// default, min 1 and max -1) leaves the angle as it is; a zero limit gives 0.
float LimitScale(float angle, float min, float max);
float LimitUnscale(float value, float min, float max);

}  // namespace kinemo
