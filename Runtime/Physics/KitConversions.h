#pragma once
// The engine's vectors and rotations to and from the physics kit's.
#include "Platform/Physics3D/Kit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

inline kit3d::Vec3 ToKit(const Vector3f& v) { return {v.x, v.y, v.z}; }
inline kit3d::Quat ToKit(const Quaternionf& q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3f FromKit(const kit3d::Vec3& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf FromKit(const kit3d::Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
