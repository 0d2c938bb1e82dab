/*
 * Turns Box2D's contact callbacks into enter, stay and exit messages for pairs of colliders.
 * BeginContact, PreSolve and EndContact send nothing; they update one record per pair in m_Pairs.
 * ReportContacts then copies the records that are due into m_Pending and hands them to Deliver,
 * and it must run outside the world's step because receivers may destroy fixtures. The two removal
 * calls change both the table and the waiting copies, while ShouldCollide decides beforehand which
 * fixtures may touch at all.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

// The comparison is signed, so IDs 12 and -4 put the collider with -4 first whichever way round
// they are passed; without a fixed order one pair could be stored twice.
ColliderPairKey MakeColliderPairKey(Collider2D* a, Collider2D* b) {
  return a->GetInstanceID() <= b->GetInstanceID() ? ColliderPairKey{a, b} : ColliderPairKey{b, a};
}

uint32_t HashColliderPairKey(const ColliderPairKey& key) {
  return HashColliderPair(key.first->GetInstanceID(), key.second->GetInstanceID());
}

namespace {

bool IsLive(const Collider2D& collider) {
  return collider.GetEnabled() && collider.IsAttached() && collider.GetGameObject().IsActive();
}

// The body a collider's contact velocity is measured on: its rigid body's, else the ground.
b2Body* VelocityBody(const Collider2D& collider) {
  if (Rigidbody2D* rigidbody = collider.GetAttachedRigidbody(false); rigidbody != nullptr && rigidbody->GetBody() != nullptr)
    return rigidbody->GetBody();
  Physics2DWorld* holder = GetPhysics2DWorld();
  return holder != nullptr ? holder->GetGroundBody() : nullptr;
}

bool IsAwakeBody(const Rigidbody2D* rigidbody) {
  return rigidbody != nullptr && rigidbody->GetBody() != nullptr && rigidbody->GetBody()->IsAwake();
}

void Send(Component* receiver, const MessageIdentifier& message, int32_t type, void* data) {
  if (receiver == nullptr) return;
  MessageData payload;
  payload.type = type;
  payload.pointerValue = data;
  receiver->SendMessageAny(message, payload);
}

}  // namespace

CollisionListener2D::CollisionListener2D() : m_Pending(kMemDynamicArray) {}

CollisionListener2D::~CollisionListener2D() = default;

// Contacts belong to fixtures, records to colliders: if two fixtures of one collider touch another
// collider's fixture, the first contact makes the record and the second raises contactCount to 2,
// giving one Enter.
void CollisionListener2D::BeginContact(b2Contact* contact) {
  Collider2D* a = ColliderOf(*contact->GetFixtureA());
  Collider2D* b = ColliderOf(*contact->GetFixtureB());
  if (a == nullptr || b == nullptr) return;
  const ColliderPairKey key = MakeColliderPairKey(a, b);
  const bool enabled = contact->IsEnabled();
  bool recreated = false;
  CollisionPair2D* record = m_Pairs.Find(key);
  if (record != nullptr) {
    record->enabled = enabled;
    if (record->state == kPairEnter || record->state == kPairStay) {
      ++record->contactCount;
      return;
    }
    recreated = record->state == kPairRecreated;
  } else {
    record = &m_Pairs.Insert(key);
  }
  // A Recreated pair keeps its reported flag and goes on as Stay, so rebuilding fixtures in place
  // causes no new Exit and Enter.
  if (!recreated) record->reported = false;
  record->enabled = enabled;
  record->contactCount = 1;
  record->rigidbodyA = a->GetAttachedRigidbody(false);
  record->rigidbodyB = b->GetAttachedRigidbody(false);
  // Sides follow the contact's fixture order, not the key's ID order, to agree with the direction
  // of this contact's manifold.
  record->colliderA = a;
  record->colliderB = b;
  record->otherSide = false;
  record->state = recreated ? kPairStay : kPairEnter;
  record->trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  // Box2D makes no PreSolve call for sensor contacts, so a pair with nothing but those keeps these
  // zeros.
  record->pointCount = 0;
  record->relativeVelocity = Vector2f(0.0f, 0.0f);
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*) {
  Collider2D* a = ColliderOf(*contact->GetFixtureA());
  Collider2D* b = ColliderOf(*contact->GetFixtureB());
  if (a == nullptr || b == nullptr) return;
  // A pair Box2D never began here has no record: it is left alone, never inserted.
  CollisionPair2D* record = m_Pairs.Find(MakeColliderPairKey(a, b));
  if (record == nullptr) return;
  record->enabled = contact->IsEnabled();
  if (record->state != kPairEnter && record->state != kPairStay && record->state != kPairRecreated) return;
  const b2Manifold* manifold = contact->GetManifold();
  record->pointCount = manifold->pointCount;
  b2Fixture* fixtureA = contact->GetFixtureA();
  b2Fixture* fixtureB = contact->GetFixtureB();
  record->manifold.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                              fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
  b2Body* bodyA = VelocityBody(*a);
  b2Body* bodyB = VelocityBody(*b);
  if (bodyA == nullptr || bodyB == nullptr) return;
  const b2Vec2 p = record->manifold.points[0];
  const b2Vec2 vA = bodyA->GetLinearVelocity(), vB = bodyB->GetLinearVelocity();
  const float wA = bodyA->GetAngularVelocity(), wB = bodyB->GetAngularVelocity();
  const b2Vec2 cA = bodyA->GetWorldCenter(), cB = bodyB->GetWorldCenter();
  // Velocity of B minus velocity of A at the first contact point, spin included, taken before the
  // solver changes them. If A is at rest and B moves at (3, 0) with spin 2 and its centre 1 above
  // the point, x is 3 - 2 * (-1) = 5 and y is 0.
  record->relativeVelocity.x = vB.x - wB * (p.y - cB.y) - (vA.x - wA * (p.y - cA.y));
  record->relativeVelocity.y = wB * (p.x - cB.x) + vB.y - (wA * (p.x - cA.x) + vA.y);
}

void CollisionListener2D::EndContact(b2Contact* contact) {
  contact->SetEnabled(true);
  Collider2D* a = ColliderOf(*contact->GetFixtureA());
  Collider2D* b = ColliderOf(*contact->GetFixtureB());
  if (a == nullptr || b == nullptr) return;
  CollisionPair2D* record = m_Pairs.Find(MakeColliderPairKey(a, b));
  if (record == nullptr) return;
  if (--record->contactCount != 0) return;
  if (IsLive(*a) && IsLive(*b)) {
    // None and Recreated were set by OnColliderRemoved before the fixtures went and must survive
    // this. Otherwise a pair already reported ends with Exit, and one that began and ended between
    // two reports becomes EnterExit, so neither message is lost.
    if (record->state != kPairNone && record->state != kPairRecreated)
      record->state = record->reported ? kPairExit : kPairEnterExit;
  } else {
    record->state = kPairNone;
  }
}

// Reports are copied out before any message goes, since receivers can change the pair table. A
// pair that came and went yields two copies, Enter then Exit; one still Recreated here found no
// new contact and ends with Exit. Cases that break out of the switch have their record erased,
// while Enter and Stay return and keep it.
void CollisionListener2D::ReportContacts() {
  m_Pending.clear();
  m_Pairs.ForEach([&](size_t index, const ColliderPairKey&, CollisionPair2D& record) {
    switch (record.state) {
      case kPairNone:
        break;
      case kPairExit:
        m_Pending.push_back(record);
        break;
      case kPairEnterExit:
        record.state = kPairEnter;
        m_Pending.push_back(record);
        record.state = kPairExit;
        m_Pending.push_back(record);
        break;
      case kPairRecreated:
        record.state = kPairExit;
        m_Pending.push_back(record);
        break;
      default:  // Enter or Stay
        record.reported = true;
        // Stay is held back while neither side has an awake rigid body, and a missing one counts
        // as asleep; Enter goes out regardless.
        if (!(record.state == kPairStay && !IsAwakeBody(record.rigidbodyA) && !IsAwakeBody(record.rigidbodyB)))
          m_Pending.push_back(record);
        record.state = kPairStay;
        return;
    }
    m_Pairs.EraseAt(index);
  });
  m_Reporting = true;
  // Deliveries may mark later reports None through the removal calls; the count stays fixed.
  for (size_t i = 0; i < m_Pending.size(); ++i) Deliver(m_Pending[i], static_cast<int>(i));
  m_Reporting = false;
  // Emptied but kept: the next step's reports reuse the storage instead of allocating again.
  m_Pending.clear();
}

// Up to four receivers hear in a fixed order: rigid body A, collider A, rigid body B, collider B.
// With m_ChangeStopsCallbacks set, the report's state is read again between sends, and the
// remaining ones are dropped if a receiver's change has marked it.
void CollisionListener2D::Deliver(CollisionPair2D& report, int index) {
  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  const bool stopOnChange = settings != nullptr && settings->m_ChangeStopsCallbacks;
  auto abandoned = [&] {
    const int32_t state = m_Pending[static_cast<size_t>(index)].state;
    return stopOnChange && (state == kPairNone || state == kPairRecreated);
  };
  // A collider on the same game object as its rigid body hears through the rigid body only.
  auto sideCollider = [](Rigidbody2D* rigidbody, Collider2D* collider) -> Collider2D* {
    if (rigidbody != nullptr && collider != nullptr && rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr())
      return nullptr;
    return collider;
  };
  Collider2D* colliderA = sideCollider(report.rigidbodyA, report.colliderA);
  Collider2D* colliderB = sideCollider(report.rigidbodyB, report.colliderB);
  const int32_t state = report.state;
  if (report.trigger) {
    const MessageIdentifier& message = state == kPairEnter  ? Messages::kOnTriggerEnter2D
                                       : state == kPairExit ? Messages::kOnTriggerExit2D
                                                            : Messages::kOnTriggerStay2D;
    Send(report.rigidbodyA, message, kClassIDCollider2D, report.colliderB);
    if (abandoned()) return;
    Send(colliderA, message, kClassIDCollider2D, report.colliderB);
    if (abandoned()) return;
    Send(report.rigidbodyB, message, kClassIDCollider2D, report.colliderA);
    if (abandoned()) return;
    Send(colliderB, message, kClassIDCollider2D, report.colliderA);
    return;
  }
  const MessageIdentifier& message = state == kPairEnter  ? Messages::kOnCollisionEnter2D
                                     : state == kPairExit ? Messages::kOnCollisionExit2D
                                                          : Messages::kOnCollisionStay2D;
  // Both sides receive a pointer to the same report, so otherSide has to be set before the sends
  // to a side.
  report.otherSide = true;
  Send(report.rigidbodyA, message, kMessageParamCollision2D, &report);
  if (abandoned()) return;
  Send(colliderA, message, kMessageParamCollision2D, &report);
  if (abandoned()) return;
  report.otherSide = false;
  Send(report.rigidbodyB, message, kMessageParamCollision2D, &report);
  if (abandoned()) return;
  Send(colliderB, message, kMessageParamCollision2D, &report);
}

// Table records are marked, not erased, because DestroyFixtures goes on to end their contacts and
// EndContact needs the counts. Reports still waiting become None even for a rebuild.
void CollisionListener2D::OnColliderRemoved(Collider2D* collider, CollisionPairState2D state) {
  m_Pairs.ForEach([&](size_t, const ColliderPairKey& key, CollisionPair2D& record) {
    if (record.state != kPairNone && (key.first == collider || key.second == collider)) record.state = state;
  });
  for (CollisionPair2D& report : m_Pending)
    if (report.colliderA == collider || report.colliderB == collider) report.state = kPairNone;
}

// These records are erased outright; a later EndContact for such a pair finds none and returns.
void CollisionListener2D::OnRigidbodyRemoved(Rigidbody2D* rigidbody) {
  m_Pairs.ForEach([&](size_t index, const ColliderPairKey&, CollisionPair2D& record) {
    if (record.rigidbodyA == rigidbody || record.rigidbodyB == rigidbody) m_Pairs.EraseAt(index);
  });
  for (CollisionPair2D& report : m_Pending)
    if (report.rigidbodyA == rigidbody || report.rigidbodyB == rigidbody) report.state = kPairNone;
}

// The fixtures' own filter bits are not consulted. Two bodies of which neither is dynamic pass the
// first test only if a fixture is a sensor. Box2D does not ask again for an existing contact until
// a Refilter, so a changed layer or ignored pair has no effect on it before then.
bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) {
  if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
      !fixtureA->IsSensor() && !fixtureB->IsSensor())
    return false;
  Collider2D* a = ColliderOf(*fixtureA);
  Collider2D* b = ColliderOf(*fixtureB);
  if (a == nullptr || b == nullptr) return true;
  if (!a->GetEnabled() || !b->GetEnabled()) return false;
  const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
  if (settings != nullptr && a->IsAttached() && b->IsAttached() &&
      settings->GetIgnoreLayerCollision(static_cast<int>(a->GetGameObject().GetLayer()),
                                        static_cast<int>(b->GetGameObject().GetLayer())))
    return false;
  if (Physics2DManager* manager = GetPhysics2DManager(); manager != nullptr && manager->IsIgnoredPair(a, b)) return false;
  return true;
}
