#pragma once
// The 3D scene queries: the shape filter every query uses (layer mask, trigger policy, a body's
// detect-collisions setting), the closest-hit and all-hits raycasts of the physics manager (their
// bodies are in PhysicsQuery.cpp) and the module object behind the IRaycast slot, which engine code
// outside physics (camera picks, lens flares, particle collisions) asks. Main thread only, between steps.
#include <cstdint>

#include "Platform/Physics3D/KitQueries.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

// The shape filter: triggers only when asked for, nothing of a body that does not detect collisions,
// and only shapes whose layer (word0 & 31 of the query filter words) is in the mask. A hit at distance 0
// (a ray starting inside the shape) is dropped after the exact test.
class CastFilter : public kit3d::QueryFilterCallback {
 public:
  CastFilter(kit3d::QueryHitType hitType, uint32_t layerMask, bool hitTriggers)
      : m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(hitTriggers) {}
  kit3d::QueryHitType preFilter(const kit3d::FilterData& filterData, const kit3d::Shape* shape,
                                const kit3d::RigidActor* actor, uint16_t& hitFlags) override;
  kit3d::QueryHitType postFilter(const kit3d::FilterData& filterData, const kit3d::RaycastHit& hit) override;

 private:
  kit3d::QueryHitType m_HitType;
  uint32_t m_LayerMask;
  bool m_HitTriggers;
};

// Whether a query of the trigger policy hits triggers: 1 never, 2 always, otherwise (0, and values
// scripts should not pass) the physics manager's m_QueriesHitTriggers.
bool QueriesHitTriggers(int32_t triggerPolicy);

// The IRaycast module, made and registered by the physics class start-up and gone with its clean-up.
void InitializePhysicsRaycast();
void CleanupPhysicsRaycast();
