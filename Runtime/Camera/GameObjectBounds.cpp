#include "Runtime/Camera/GameObjectBounds.h"

#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

RendererBoundsHooks gRendererBoundsHooks = {};

bool HasExtent(const AABB& box) {
  return box.m_Extent.x != 0.0f || box.m_Extent.y != 0.0f || box.m_Extent.z != 0.0f;
}

}  // namespace

void SetRendererBoundsHooks(const RendererBoundsHooks& hooks) { gRendererBoundsHooks = hooks; }

bool CalculateWorldAABB(GameObject& gameObject, AABB& out) {
  Component* renderer = gameObject.QueryComponentByClass(kClassIDRenderer);
  if (renderer != nullptr && gRendererBoundsHooks.getWorldAABB != nullptr) {
    const AABB box = gRendererBoundsHooks.getWorldAABB(*renderer);
    if (HasExtent(box)) {
      out = box;
      return true;
    }
  }
  out = AABB::zero;
  return false;
}

bool CalculateLocalAABB(GameObject& gameObject, AABB& out) {
  Component* renderer = gameObject.QueryComponentByClass(kClassIDRenderer);
  Transform* transform = gameObject.GetTransform();
  if (renderer != nullptr && transform != nullptr && gRendererBoundsHooks.getLocalAABBAndMatrix != nullptr) {
    AABB localBox;
    Matrix4x4f rendererToWorld;
    gRendererBoundsHooks.getLocalAABBAndMatrix(*renderer, localBox, rendererToWorld);
    if (HasExtent(localBox)) {
      Matrix4x4f rendererToLocal = transform->GetWorldToLocalMatrix();
      rendererToLocal.MultiplyInPlace(rendererToWorld);
      TransformAABB(localBox, rendererToLocal, out);
      return true;
    }
  }
  out = AABB::zero;
  return false;
}
