/*
 * Keeps a collider's Box2D fixtures on the body that should carry them and rebuilds them when that
 * body or the pose changes. Recreate drops the fixtures, then lets the concrete Create build new
 * ones through AddFixture and note the outcome with RecordPose. TransformChanged compares a
 * freshly calculated pose with that note and calls Recreate when they differ. DestroyFixtures
 * tells the collision listener before any fixture goes, because the listener's records decide
 * whether a pair ends or carries on across a rebuild.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include <box2d/box2d.h>

#include <cmath>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace {

void HandleColliderTransformChanged(Object* receiver, int32_t, MessageData* data) {
  static_cast<Collider2D*>(receiver)->TransformChanged(data->intValue);
}

// ShouldCollide reads the layers, so a layer change needs the contacts filtered again but no new
// fixtures.
void HandleColliderLayersChanged(Object* receiver, int32_t, MessageData*) { static_cast<Collider2D*>(receiver)->Refilter(); }

// The active Rigidbody2D with a body on the game object, else on its nearest ancestor with one.
Rigidbody2D* FindBodyOwner(const GameObject& gameObject, const Rigidbody2D* disregard) {
  for (Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent()) {
    if (!transform->IsAttached()) continue;
    GameObject& owner = transform->GetGameObject();
    auto* body = static_cast<Rigidbody2D*>(owner.QueryComponentByExactClassID(kClassIDRigidbody2D));
    if (body != nullptr && body != disregard && owner.IsActive() && body->GetBody() != nullptr) return body;
  }
  return nullptr;
}

}  // namespace

Collider2D::Collider2D(MemLabel label, CreationMode mode) : Behaviour(label, mode), m_Fixtures(kMemPhysics2D) {
  m_RelativePose.SetIdentity();
}

Collider2D::~Collider2D() { DestroyFixtures(false); }

void Collider2D::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDCollider2D, Messages::kOnTransformChanged, &HandleColliderTransformChanged,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDCollider2D, Messages::kOnLayersChanged, &HandleColliderLayersChanged,
                                     kMessageParamNone);
}

void Collider2D::AddToManager() { Recreate(false, nullptr); }

void Collider2D::RemoveFromManager() { DestroyFixtures(false); }

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const {
  if (b2Body* body = GetBody(); body != nullptr && body->GetType() != b2_staticBody)
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
  if (!search || !IsAttached()) return nullptr;
  for (Transform* transform = GetGameObject().GetTransform(); transform != nullptr; transform = transform->GetParent()) {
    if (!transform->IsAttached()) continue;
    if (Component* body = transform->GetGameObject().QueryComponentByExactClassID(kClassIDRigidbody2D))
      return static_cast<Rigidbody2D*>(body);
  }
  return nullptr;
}

// The first fixture speaks for the rest: Create must put them all on one body, and DestroyFixtures
// likewise removes them all from a single body.
b2Body* Collider2D::GetBody() const { return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody(); }

bool Collider2D::OverlapPoint(const Vector2f& point) const {
  if (!IsAttached() || !GetGameObject().IsActive()) return false;
  for (b2Fixture* fixture : m_Fixtures)
    if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y))) return true;
  return false;
}

void Collider2D::WakeTouchingBodies() {
  b2Body* body = GetBody();
  if (body == nullptr) return;
  for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next) {
    edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
    edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
  }
}

void Collider2D::DestroyFixtures(bool recreating) {
  if (!m_Fixtures.empty()) {
    Physics2DWorld* holder = GetPhysics2DWorld();
    if (holder != nullptr && holder->GetWorld() != nullptr) {
      // The pair records learn first, so that the contact ends Box2D reports below say nothing of their own.
      if (CollisionListener2D* listener = holder->GetListener())
        listener->OnColliderRemoved(this, recreating ? kPairRecreated : kPairNone);
      b2Body* body = m_Fixtures[0]->GetBody();
      const bool onGround = body->GetType() == b2_staticBody;
      if (onGround) body = holder->GetGroundBody();
      // Each destruction ends the fixture's touching contacts through the listener.
      for (b2Fixture* fixture : m_Fixtures) body->DestroyFixture(fixture);
      if (!onGround) body->ResetMassData();
    }
    m_Fixtures.clear();
  }
  m_RelativePose.SetIdentity();
}

// Neighbours are woken first, because destroying the fixtures also ends the contacts through which
// they are found. A detached, inactive or disabled collider ends up without fixtures and its pairs
// are marked None; an enabled one being rebuilt marks them Recreated, which lets BeginContact
// resume them as Stay.
void Collider2D::Recreate(bool recreating, Rigidbody2D* disregard) {
  WakeTouchingBodies();
  if (!IsAttached() || !GetGameObject().IsActive()) {
    DestroyFixtures(false);
    return;
  }
  DestroyFixtures(recreating && GetEnabled());
  if (GetEnabled()) Create(disregard);
}

// The body's frame uses its position and its rotation about z, without scale, so scale stays in
// the returned pose. For a body at (2, 0) turned 90 degrees and a collider at (2, 1), the offset
// (0, 1) turns back to (1, 0). With no owning body the pose is the plain world matrix.
b2Body* Collider2D::CalculateRelativePose(Rigidbody2D* disregard, Matrix4x4f& pose) const {
  Physics2DWorld* holder = GetPhysics2DWorld();
  Transform* own = IsAttached() ? GetGameObject().GetTransform() : nullptr;
  if (own == nullptr) {
    pose.SetIdentity();
    return holder != nullptr ? holder->GetGroundBody() : nullptr;
  }
  const Matrix4x4f localToWorld = own->GetLocalToWorldMatrix();
  Rigidbody2D* owner = FindBodyOwner(GetGameObject(), disregard);
  if (owner == nullptr) {
    pose = localToWorld;
    return holder != nullptr ? holder->GetGroundBody() : nullptr;
  }
  Transform& bodyTransform = *owner->GetGameObject().GetTransform();
  Vector3f position;
  Quaternionf rotation;
  bodyTransform.GetPositionAndRotation(position, rotation);
  const float angle = ZAngleOfRotation(rotation);
  Matrix4x4f worldToBody;
  worldToBody.SetTRInverse(position, Quaternionf(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)));
  pose = worldToBody;
  pose.MultiplyInPlace(localToWorld);
  return owner->GetBody();
}

// A collider that moves together with its body keeps its relative pose and is left alone; one on
// the ground body is compared in world space, so moving it counts as a change.
void Collider2D::TransformChanged(int32_t mask) {
  Physics2DManager* manager = GetPhysics2DManager();
  if (!IsAddedToManager() || (manager != nullptr && !manager->IsTransformSyncEnabled())) return;
  // A different owner forces a rebuild before poses are compared, since an equal pose on another
  // body would otherwise pass as unchanged.
  if ((mask & 0x20) != 0) {
    b2Body* body = GetBody();
    Rigidbody2D* current =
        body != nullptr && body->GetType() != b2_staticBody ? reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer) : nullptr;
    Rigidbody2D* found = FindAttachedRigidbody2D(GetGameObject(), nullptr);
    if (current != found) {
      Recreate(true, nullptr);
      return;
    }
  }
  Matrix4x4f pose;
  b2Body* body = CalculateRelativePose(nullptr, pose);
  Vector3f scale(1.0f, 1.0f, 1.0f);
  if (body != nullptr && body->GetType() != b2_staticBody)
    if (auto* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
      scale = owner->GetGameObject().GetTransform()->GetLocalScale();
  const Vector3f d(scale.x - m_BodyScale.x, scale.y - m_BodyScale.y, scale.z - m_BodyScale.z);
  // The scale test uses the squared distance, the matrix test single elements: an element that
  // moved by 0.00002 exceeds the tolerance of 0.00001 and counts as changed.
  bool same = d.x * d.x + d.y * d.y + d.z * d.z <= kPoseTolerance * kPoseTolerance;
  for (int i = 0; same && i < 16; ++i) same = std::fabs(pose[i] - m_RelativePose[i]) <= kPoseTolerance;
  if (same) return;
  if ((mask & (0x01 | 0x02 | 0x08)) != 0) Recreate(true, nullptr);
}

// Box2D does not update contacts between sleeping bodies, so the body is woken for newly allowed
// contacts to begin.
void Collider2D::Refilter() {
  for (b2Fixture* fixture : m_Fixtures) fixture->Refilter();
  if (b2Body* body = GetBody()) body->SetAwake(true);
}

// The caller's definition is copied because its user data is overwritten here. Box2D returns null
// while the world is locked, and such a result is not listed.
b2Fixture* Collider2D::AddFixture(b2Body& body, const b2FixtureDef& def) {
  b2FixtureDef own = def;
  own.userData.pointer = reinterpret_cast<uintptr_t>(this);
  b2Fixture* fixture = body.CreateFixture(&own);
  if (fixture != nullptr) m_Fixtures.push_back(fixture);
  return fixture;
}

// TransformChanged tests against these values, so they must come from the body and pose the
// fixtures were built with; the ground body counts as scale one.
void Collider2D::RecordPose(const Matrix4x4f& pose, b2Body* body) {
  m_RelativePose = pose;
  m_BodyScale = Vector3f(1.0f, 1.0f, 1.0f);
  if (body != nullptr && body->GetType() != b2_staticBody)
    if (auto* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
      m_BodyScale = owner->GetGameObject().GetTransform()->GetLocalScale();
}
