#pragma once
// Box2D reports contacts per fixture pair and per step; scripts expect one enter, stay and exit sequence
// per pair of colliders. The listener folds Box2D's events into one record per collider pair during the
// step, and ReportContacts turns the records into the six 2D collision and trigger messages after it, in
// the pair table's bucket order. The filter decides which fixture pairs may touch at all. Both live in the
// 2D world. Main thread only: Box2D calls them inside the step and inside fixture destruction.
#include <box2d/box2d.h>

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Physics2D/ColliderPairTable.h"

class Collider2D;
class Rigidbody2D;

enum CollisionPairState2D : int32_t {
  kPairNone = 0,
  kPairEnter = 1,
  kPairExit = 2,
  kPairEnterExit = 3,  // began and ended before it could be reported
  kPairStay = 4,
  kPairRecreated = 5,  // a collider was re-created while touching
};

// One collider pair that touches or has just stopped touching; what a collision message carries.
struct CollisionPair2D {
  Rigidbody2D* rigidbodyA = nullptr;
  Rigidbody2D* rigidbodyB = nullptr;
  // In the order of the contact's fixtures at the last begin, not the key's.
  Collider2D* colliderA = nullptr;
  Collider2D* colliderB = nullptr;
  int32_t pointCount = 0;
  int32_t contactCount = 0;
  b2WorldManifold manifold{};
  Vector2f relativeVelocity{0.0f, 0.0f};
  int32_t state = kPairNone;
  // Set while the record is delivered to A's side: the script view then describes B.
  bool otherSide = false;
  bool trigger = false;
  bool reported = false;
  bool enabled = false;
};

class CollisionListener2D : public b2ContactListener {
 public:
  CollisionListener2D();
  ~CollisionListener2D() override;

  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

  void ReportContacts();
  void OnColliderRemoved(Collider2D* collider, CollisionPairState2D state);
  void OnRigidbodyRemoved(Rigidbody2D* rigidbody);

  ColliderPairTable<CollisionPair2D>& GetPairs() { return m_Pairs; }

 private:
  void Deliver(CollisionPair2D& report, int index);

  ColliderPairTable<CollisionPair2D> m_Pairs;
  // The reports of the pass under way, in bucket order; empty outside ReportContacts.
  dynamic_array<CollisionPair2D> m_Pending;
  bool m_Reporting = false;
};

class ContactFilter2D : public b2ContactFilter {
 public:
  bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

// The collider a fixture belongs to (its user data).
inline Collider2D* ColliderOf(b2Fixture& fixture) {
  return reinterpret_cast<Collider2D*>(fixture.GetUserData().pointer);
}
