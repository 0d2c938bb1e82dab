// A box collider for the flare tests: one box on one layer, answering rays from any thread.
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/RaycastHit.h"

namespace camera_test {

// Answers single rays with the slab test: the ray's valid range starts as 0 to maxDistance and is
// narrowed by the box's extent on each axis, and a hit remains if the range is not empty. Tests
// move the box through its public fields and switch it on with present, which starts false. The
// batch and all-hits queries report nothing.
class BoxRaycast : public IRaycast {
 public:
  Vector3f lo = Vector3f(-1, -1, 4), hi = Vector3f(1, 1, 5);
  uint32_t layerBit = 1;
  bool present = false;

  int32_t BatchIntersect(const RaycastBatchRecord*, int32_t, RaycastBatchResult*, uint32_t, bool, int32_t, int32_t,
                         bool) override {
    return 0;
  }
  bool Raycast(const Ray& ray, uint32_t layerMask, int32_t, RaycastHit& hit, float maxDistance) override {
    if (!present || (layerMask & layerBit) == 0) return false;
    // Starting near at 0 makes a ray that begins inside the box hit at distance 0.
    float near = 0, far = maxDistance;
    for (int axis = 0; axis < 3; ++axis) {
      const float o = ray.m_Origin[axis], d = ray.m_Direction[axis];
      // A ray parallel to this pair of faces would divide by almost zero. It misses if it starts
      // outside them; otherwise the axis sets no limit.
      if (std::fabs(d) < 1e-12f) {
        if (o < lo[axis] || o > hi[axis]) return false;
        continue;
      }
      float t0 = (lo[axis] - o) / d, t1 = (hi[axis] - o) / d;
      // A negative direction meets the hi face first, so the two are put in entry, exit order.
      if (t0 > t1) std::swap(t0, t1);
      near = std::max(near, t0);
      far = std::min(far, t1);
    }
    if (near > far) return false;
    // With the default box, a ray from the origin along +z enters at 4 and leaves at 5, giving
    // distance 4.
    hit.distance = near;
    return true;
  }
  void RaycastAll(const Ray&, uint32_t, int32_t, dynamic_array<RaycastHit>&, float) override {}
  GameObject* GetHitRigidbodyObject(const RaycastHit&) override { return nullptr; }
};

}  // namespace camera_test
