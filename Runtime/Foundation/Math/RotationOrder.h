#pragma once
// The six orders in which three axis rotations can be applied, named first-applied axis first, and the
// conversions between Euler angles (radians) and quaternions in each of them. The values are stored in
// files (rotation curves), so they never change.
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

enum RotationOrder {
  kOrderXYZ = 0,  // qz * qy * qx
  kOrderXZY = 1,  // qy * qz * qx
  kOrderYZX = 2,  // qx * qz * qy
  kOrderYXZ = 3,  // qz * qx * qy
  kOrderZXY = 4,  // qy * qx * qz
  kOrderZYX = 5,  // qx * qy * qz
};

// The rotation by euler.x about X, euler.y about Y and euler.z about Z, applied in the given order.
Quaternionf EulerToQuaternion(const Vector3f& euler, RotationOrder order);

// Angles that EulerToQuaternion turns back into q (a unit quaternion), each in [-0.0001, 6.2830853].
// Near gimbal lock the first-applied angle is 0 and the last one carries the remaining twist.
Vector3f QuaternionToEuler(const Quaternionf& q, RotationOrder order);
