#pragma once
// The 2D physics module's interface object: the fixed step of the one 2D world and the per-frame
// interpolation between steps. Created by the module's start-up and stored in the module slot. Main
// thread only.
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

class Physics2DManager : public IPhysics2D {
 public:
  Physics2DManager() = default;
  ~Physics2DManager() override = default;

  void FixedUpdate() override;
  void Update() override;
  ScriptingObject* CreateScriptCollision2D(const Collision2DInfo& collision) override;
  int32_t Raycast(const Vector2f& origin, const Vector2f& direction, float distance, int32_t layerMask, float minDepth,
                  float maxDepth, RaycastHit2D* outHits, int32_t maxHits) override;
  GameObject* GetHitRigidbodyObject(const RaycastHit2D& hit) override;
  void RaycastCameraRays(Camera* const* cameras, int32_t count) override;
};
