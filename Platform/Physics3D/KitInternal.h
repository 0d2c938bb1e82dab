#pragma once
// Inside the kit only: the conversions between the kit's values and Bullet's, and what the meshes and the
// controllers ask of Kit.cpp besides the scene queries' access (KitQueryAccess.h).
#include <btBulletCollisionCommon.h>

#include "Platform/Physics3D/Kit.h"

namespace kit3d::internal {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const Pose& pose) { return btTransform(ToBt(pose.q), ToBt(pose.p)); }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getRotation()), FromBt(t.getOrigin())}; }

// To the foundation's error callback, when there is a foundation.
inline void Report(int32_t code, const char* file, int line, const char* message) {
  if (Foundation* foundation = GetFoundation()) foundation->error(code, file, line, message);
}

// The one physics object, or null.
Physics* ThePhysics();

}  // namespace kit3d::internal
