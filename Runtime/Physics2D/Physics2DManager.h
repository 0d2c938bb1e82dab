#pragma once
// The 2D physics module's interface object: the fixed step of the one 2D world (Box2D step, write-back of
// the body poses to their Transforms, parents before children) and the per-frame interpolation or
// extrapolation of bodies between steps. Created by the module's start-up and stored in the module slot.
// Main thread only; the transform-sync flag keeps the module's own Transform writes from reaching the 2D
// components' handlers.
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

#include "Runtime/Physics2D/ColliderPairTable.h"

class Collider2D;
class Rigidbody2D;

class Physics2DManager : public IPhysics2D {
 public:
  // Bodies deeper than this share the last list.
  static constexpr int kDepthListCount = 64;

  Physics2DManager();
  ~Physics2DManager() override;

  void FixedUpdate() override;
  void Update() override;
  ScriptingObject* CreateScriptCollision2D(const CollisionPair2D& collision) override;
  bool Raycast(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance) override;
  GameObject* GetHitRigidbodyObject(const RaycastHit2D& hit) override;
  int32_t CastParticleRays(const ParticleRaySegment2D* segments, int32_t segmentCount, ParticleRayHit2D* hits,
                           int32_t hitCapacity, int32_t layerMask, int32_t limit) override;

  void AddRigidbodyByDepth(Rigidbody2D& body);
  void RemoveRigidbody(Rigidbody2D& body);
  // Switches the Transform-change message of every concrete 2D collider class and stores the flag.
  void SetTransformSync(bool enabled);
  // Whether contacts between the two colliders are switched off; never for a collider with itself.
  bool IsIgnoredPair(Collider2D* a, Collider2D* b);
  bool IsTransformSyncEnabled() const { return m_TransformSync; }

 private:
  void WriteBack(Rigidbody2D& body, bool rebuildInterpolation);

  IntrusiveList<Rigidbody2D> m_DepthLists[kDepthListCount];
  IntrusiveList<Rigidbody2D> m_InterpolationList;
  // Nothing in this engine switches a pair off yet; the contact filter asks all the same.
  ColliderPairTable<uint32_t> m_IgnoredPairs;
  dynamic_array<int32_t> m_ColliderClasses;
  bool m_TransformSync = true;
  bool m_InterpolationListDirty = true;
};

// The registered manager, or null while the module is not started.
Physics2DManager* GetPhysics2DManager();
