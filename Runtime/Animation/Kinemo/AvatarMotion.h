#pragma once
// The avatar steps between the playable graph and IK: retargeting the frame's human pose onto the humanoid
// skeleton with the goals carried into world space, and turning the foot goals on when the state asks for
// IK on feet, optionally limiting how fast they slide from the previous frame's. Each does nothing without
// a humanoid avatar or the records it needs.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// takeIKPose: the output pose becomes the IK pose and there is no separate muscle pose; clear, a copy of
// the IK pose gives the final muscles (a controller of several layers).
void AvatarHumanPoseToSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                               AvatarMemory& memory, AvatarWorkspace& workspace, bool takeIKPose);
enum FootSide : int32_t { kRightFootSide = 0, kLeftFootSide = 1 };
void StabiliseFootGoal(int32_t side, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       const AvatarWorkspace& workspace, AvatarOutput& output);

// The per-component axis angles 2 atan(v / w) of a unit quaternion (a zero w taken as 1e-6), and back
// through the half-angle tangents of the wrapped angles.
float4 AxisAngleTriple(const float4& q);
float4 AxisAngleTripleRotation(const float4& angles);

}  // namespace kinemo
