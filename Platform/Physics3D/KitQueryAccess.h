#pragma once
// What the scene queries (KitQueries.cpp) read of a scene's world and of the objects in it, defined in
// Kit.cpp beside the world's own types. Private to the kit.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"

class btCollisionObject;
class btCollisionShape;
class btCollisionWorld;
class btTransform;

namespace kit3d {

struct QueryAccess {
  // The scene's world, its moving bodies bounded where the last step left them.
  static btCollisionWorld& World(const Scene& scene);
  // The shapes a world object stands for: an actor's solid shapes in order (its body), or one trigger
  // shape (the trigger's own object).
  static uint32_t ObjectShapeCount(const btCollisionObject& object);
  static Shape* ObjectShape(const btCollisionObject& object, uint32_t index);
  static RigidActor* ObjectActor(const btCollisionObject& object);
  // The shape's frame in the world: its actor's pose times its local pose.
  static btTransform ShapeWorld(const Shape& shape);
  static const btCollisionShape& Collision(const Shape& shape);
  // A collision shape of the geometry as the kit's shapes have them (deleted by the caller), or null for
  // a geometry that is not valid.
  static btCollisionShape* NewCollision(const Geometry& geometry);
};

}  // namespace kit3d
