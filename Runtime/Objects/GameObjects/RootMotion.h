#pragma once
// The record an animator hands its game object's bodies with "OnAnimatorMoveBuiltin": how far its root
// moved this frame, the rotation it should reach, how much of gravity the animation leaves to physics, and
// whether a body already took the motion (the first one that does sets it).
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct RootMotionData {
  Vector3f deltaPosition{0.0f, 0.0f, 0.0f};
  Quaternionf targetRotation = Quaternionf::identity();
  float gravityWeight = 0.0f;
  bool didApply = false;
};
