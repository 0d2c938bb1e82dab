#pragma once
// The avatar steps between the playable graph and IK: where the character's root goes this frame, with
// the feet pivot correction for humanoids, and applying it to the persistent root frame; retargeting the frame's human pose onto the humanoid
// skeleton with the goals carried into world space, and turning the foot goals on when the state asks for
// IK on feet, optionally limiting how fast they slide from the previous frame's. Each does nothing without
// a humanoid avatar or the records it needs.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// Humanoid: the frame's root displacement with the feet pivot correction (the motion's velocity
// corrected), the new pivot and its weight from the feet's speeds, and the next avatar frame.
void AvatarPivotMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output);
// Any avatar with a motion record: the root frame moved by the frame's displacement (scaled by a human's
// scale).
void AvatarApplyMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                       AvatarMemory& memory, AvatarWorkspace& workspace);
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
