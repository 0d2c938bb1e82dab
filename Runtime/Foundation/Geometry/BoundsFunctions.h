#pragma once
// Free functions on boxes. Comparisons are part of the contract: culling and physics callers depend on
// which tests count touching as intersecting, so each function states it.
//
// The game-object bounds functions (CalculateWorldAABB, CalculateLocalAABB) read a game object's
// renderer, so they live with the renderers above the object model (GameObjectBounds.h).
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Squared distance from p to the box; 0 inside or on it.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);

// Corner k takes +extent on x for bit 0 of k, on y for bit 1, on z for bit 2: (-,-,-), (+,-,-), (-,+,-), ...
void GetAABBCorners(const AABB& box, Vector3f outCorners[8]);
// Ring order, low z face then high z face: (-,-,-), (+,-,-), (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f outCorners[8]);

// The box that holds the transformed box: centre moved by the affine matrix, extents through the
// absolute upper 3x3. out may be box.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABBByRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The inverse of TransformAABBByRotation's placement: into the space of position and rotation.
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// The same box as TransformAABB, through the eight corners.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
// Min and max of the eight transformed corners. An empty input box gives the empty box.
void TransformAABBCorners(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);

// a lies within b; touching faces count as inside.
bool IsAABBInside(const AABB& a, const AABB& b);
// Strict: boxes that only touch do not intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Inclusive: boxes that touch intersect.
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
// Inclusive.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// When a and b intersect (inclusive), out is their common box and the result true; otherwise out is untouched.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
// Strict: a sphere that only touches the box does not intersect it.
bool IntersectAABBSphere(const AABB& box, const Vector3f& center, float radius);
// A box in local space against a sphere in world space. localToWorld's columns 0-2 are the scaled local
// axes; transformType is the TransformScaleBits of that matrix.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, int transformType,
                                    const Vector3f& center, float radius);
