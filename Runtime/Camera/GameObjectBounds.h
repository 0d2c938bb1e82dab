#pragma once
// Bounds of a game object, read from its first renderer. Main thread only: the local form may refresh
// the renderer's transform information.
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"

class Component;
class GameObject;

// The renderer's side of the two functions. All null until the renderer subsystem fills the table: a
// game object then has no renderer boxes, and both functions answer false with the zero box.
struct RendererBoundsHooks {
  AABB (*getWorldAABB)(Component& renderer);
  // The renderer's local box and its local-to-world matrix from its transform information, refreshed
  // first (clearing both dirty marks) when that information is marked dirty.
  void (*getLocalAABBAndMatrix)(Component& renderer, AABB& localBox, Matrix4x4f& localToWorld);
};
void SetRendererBoundsHooks(const RendererBoundsHooks& hooks);

// True when the first renderer's world box has a nonzero extent on some axis; otherwise out is
// AABB::zero and the result false.
bool CalculateWorldAABB(GameObject& gameObject, AABB& out);
// The first renderer's local box in the space of the game object's transform; false and AABB::zero when
// there is no renderer or its box is empty.
bool CalculateLocalAABB(GameObject& gameObject, AABB& out);
