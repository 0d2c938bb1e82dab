#pragma once
// The last two avatar steps of a humanoid frame: the IK pass, which solves the goals and look-at switched
// on in the IK pose and keeps the solved foot goals for the next frame's stabilisation, and the skeleton
// pose output, which spreads the limbs' twist and writes the humanoid skeleton's pose into the whole
// avatar skeleton's pose, as xforms or as matrices. Both do nothing for an avatar that is not humanoid.
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/Values.h"

namespace kinemo {

// hint: fill each goal's hint from the current knee and elbow (the workspace's IK-needed byte).
void AvatarIKPass(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                  AvatarMemory& memory, AvatarWorkspace& workspace, bool hint);
void AvatarSkeletonPoseOutput(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                              const xform& avatarX, AvatarWorkspace& workspace);

// The xform of an affine matrix: translation, the rotation of its orthonormalised x and y columns (the
// identity when either is shorter than 1e-6), and the scale along that basis.
xform MatrixToXform(const AffineX& m);

}  // namespace kinemo
