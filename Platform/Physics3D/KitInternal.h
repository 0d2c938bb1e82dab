#pragma once
// Inside the kit only: what the controllers of KitController.cpp ask of the scenes and actors of Kit.cpp.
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

btCollisionWorld& WorldOf(const Scene& scene);
// The one physics object, or null.
Physics* ThePhysics();
// The world's object of an actor's solid shapes.
const btCollisionObject* ObjectOf(const RigidActor& actor);
// The shape a sweep or ray hit on object names, from Bullet's local shape information of the hit (the
// child index of a compound); null for a trigger shape's own object or an object that is not the kit's.
Shape* HitShape(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info);

}  // namespace kit3d::internal
