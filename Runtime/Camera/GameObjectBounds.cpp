/*
 * Computes a game object's bounds from the renderer its component query finds, treating a box
 * without extent like a missing renderer.
 */
#include "Runtime/Camera/GameObjectBounds.h"

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// A flat box still counts: extents (2, 0, 2) pass, and only zero on all three axes is empty.
bool HasExtent(const AABB& box) {
  return box.m_Extent.x != 0.0f || box.m_Extent.y != 0.0f || box.m_Extent.z != 0.0f;
}

}  // namespace

bool CalculateWorldAABB(GameObject& gameObject, AABB& out) {
  Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByClass(kClassIDRenderer));
  if (renderer != nullptr) {
    AABB box;
    renderer->GetWorldAABB(box);
    if (HasExtent(box)) {
      out = box;
      return true;
    }
  }
  out = AABB::zero;
  return false;
}

bool CalculateLocalAABB(GameObject& gameObject, AABB& out) {
  Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByClass(kClassIDRenderer));
  Transform* transform = gameObject.GetTransform();
  if (renderer != nullptr && transform != nullptr) {
    AABB localBox;
    renderer->GetLocalAABB(localBox);
    if (HasExtent(localBox)) {
      // The product takes the box from renderer space to world space and then into the transform's
      // space, which matters when the renderer's matrix is not the transform's own.
      Matrix4x4f rendererToLocal = transform->GetWorldToLocalMatrix();
      rendererToLocal.MultiplyInPlace(renderer->GetTransformInfo().worldMatrix);
      TransformAABB(localBox, rendererToLocal, out);
      return true;
    }
  }
  out = AABB::zero;
  return false;
}
