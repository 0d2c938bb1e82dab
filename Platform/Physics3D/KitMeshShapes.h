#pragma once
// Inside the kit only: what the shapes of Kit.cpp ask of the mesh geometries of KitMeshes.cpp.
#include <btBulletCollisionCommon.h>

#include "Platform/Physics3D/Kit.h"

namespace kit3d::meshshapes {

bool IsMeshGeometry(const Geometry& geometry);
// A mesh geometry with its mesh and a finite, non-zero scale on every axis.
bool IsValid(const Geometry& geometry);
// A new Bullet shape of the geometry, which the caller deletes; the mesh's data stays the mesh's.
btCollisionShape* MakeCollision(const Geometry& geometry);
// A shape's hold on its geometry's mesh; nothing for the other geometries.
void Acquire(const Geometry& geometry);
void Drop(const Geometry& geometry);
// The volume, the centre and the inertia per unit mass about the centre of a convex mesh geometry, in the
// shape's frame; false for a hull without volume.
bool ConvexMassProperties(const Geometry& geometry, float& volume, btVector3& centre, btMatrix3x3& unitInertia);

}  // namespace kit3d::meshshapes
