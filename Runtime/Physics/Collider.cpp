/*
 * Keeps a collider's kit shape in step with its game object. CreateShapeFromGeometry puts the
 * shape on the actor of the nearest usable rigidbody at or above the object, or else on a static
 * actor made for this collider alone; AttachShapeToActor fills in its flags and filter data, and
 * Cleanup takes it down again. The methods share m_Shape: null means nothing is built, and
 * SetIsTrigger and SetMaterial then only store their value. The actor's userData tells the two
 * cases apart, a Rigidbody for a body's actor and null for a static one.
 */
#include "Runtime/Physics/Collider.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

constexpr const char* kNoActor = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

void HandleColliderLayersChanged(Object* receiver, int32_t, MessageData*) { static_cast<Collider*>(receiver)->LayersChanged(); }
void HandleColliderForceRecreate(Object* receiver, int32_t, MessageData*) { static_cast<Collider*>(receiver)->ForceRecreate(); }
// The message's integer is the mask of what changed, so this handler is registered with an int
// parameter while the other two take none.
void HandleColliderTransformChanged(Object* receiver, int32_t, MessageData* data) {
  static_cast<Collider*>(receiver)->TransformChanged(data->intValue);
}

kit3d::Pose PoseOfMatrix(const Matrix4x4f& m) {
  Quaternionf rotation;
  // The pose needs a unit quaternion, and one extracted from a matrix can be slightly off that
  // length.
  MatrixToQuaternion(m, rotation);
  return {ToKit(NormalizeSafe(rotation)), ToKit(m.GetPosition())};
}

}  // namespace

Collider::Collider(MemLabel label, CreationMode mode) : Component(label, mode) {
  if (const PhysicsManager* manager = GetPhysicsManagerPtr()) m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Collider)

void Collider::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDCollider, Messages::kOnLayersChanged, &HandleColliderLayersChanged, kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDCollider, Messages::kForceRecreateCollider, &HandleColliderForceRecreate,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDCollider, Messages::kOnTransformChanged, &HandleColliderTransformChanged,
                                     kMessageParamInt);
}

// Bit 0x01 wins over 0x02, so a mask of 0x03 gives 0x21C00. The results leave the low eight bits
// clear, which lets them share word0 with the layer: layer 8 with mask 0x01 makes 0x21C08.
uint32_t Collider::ContactReportBits(uint32_t supportedMessages) {
  if (supportedMessages & 0x01) return 0x21C00;
  if (supportedMessages & 0x02) return 0x21400;
  return 0;
}

Collider* Collider::FromFilterData(const kit3d::FilterData& data) {
  // The inverse of the split in AttachShapeToActor: word3 holds the upper half of the address and
  // word1 the lower. With word3 0x7F12 and word1 0x34567890 the pointer is 0x7F1234567890.
  const uintptr_t address = static_cast<uintptr_t>((static_cast<uint64_t>(data.word3) << 32) | data.word1);
  return reinterpret_cast<Collider*>(address);
}

// Lifecycle.

void Collider::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject != nullptr && gameObject->IsActive() && m_Enabled) {
    // A shape that already exists is kept, since EnsureCreated builds only when there is none, so
    // the loaded settings have to be pushed into it here. SupportsMaterial is asked first because
    // SetMaterial logs an error for types without one.
    if (m_Shape != nullptr) {
      if (SupportsMaterial()) SetMaterial(m_Material);
      SetIsTrigger(m_IsTrigger);
    }
    EnsureCreated();
    UpdateRigidbodyMass();
  } else {
    Cleanup();
  }
}

void Collider::Deactivate(int mode) {
  Super::Deactivate(mode);
  // The pairs are ended while the shape still exists; Cleanup drops it afterwards.
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->EndTriggerPairs(*this);
  Cleanup();
}

void Collider::SetEnabled(bool enabled) {
  if (enabled == m_Enabled) return;
  m_Enabled = enabled;
  // A disabled collider's trigger pairs end without a message.
  if (!enabled)
    if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->EndTriggerPairs(*this);
  // m_Enabled must already hold the new value: when disabling, EnsureCreated sees false and builds
  // nothing after the Cleanup.
  Cleanup();
  EnsureCreated();
}

void Collider::EnsureCreated() {
  GameObject* gameObject = GetGameObjectPtr();
  if (m_Shape == nullptr && gameObject != nullptr && gameObject->IsActive() && m_Enabled) CreateShape(nullptr);
}

void Collider::ReCreate() {
  // Only an existing shape is rebuilt, so a disabled or inactive collider does not gain one this
  // way.
  if (m_Shape == nullptr) return;
  Cleanup();
  CreateShape(nullptr);
}

void Collider::ForceRecreate() {
  GameObject* gameObject = GetGameObjectPtr();
  // Unlike ReCreate, this also builds when there is no shape yet, provided the object is active
  // and the collider enabled.
  if (gameObject != nullptr && gameObject->IsActive() && m_Enabled) CreateShape(nullptr);
}

void Collider::Cleanup() {
  if (m_Shape == nullptr) return;
  kit3d::RigidActor* actor = m_Shape->getActor();
  // A body's actor keeps going without the shape; a static actor is this collider's alone.
  if (actor->userData != nullptr)
    actor->detachShape(*m_Shape, true);
  else
    actor->release();
  // Clearing the pointer makes a second Cleanup do nothing and lets EnsureCreated build again.
  m_Shape = nullptr;
}

// The attached body.

Rigidbody* Collider::GetRigidbody() const {
  // The body the shape sits on now, which can differ from the one FindAttachedRigidbody finds
  // after a change in the hierarchy. The cast relies on a non-null userData of an actor being its
  // Rigidbody.
  return m_Shape == nullptr ? nullptr : static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

// Looks on the collider's own object first, then up the parents, and the nearest usable body wins.
// With bodies on both the parent and the grandparent the parent's is returned; if that one is
// passed as ignore, the grandparent's is.
Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore) const {
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject == nullptr) return nullptr;
  auto usable = [ignore](Component* component) -> Rigidbody* {
    auto* body = static_cast<Rigidbody*>(component);
    if (body == nullptr || body == ignore || body->GetGameObjectPtr() == nullptr) return nullptr;
    return body->GetGameObject().IsActive() ? body : nullptr;
  };
  if (Rigidbody* own = usable(gameObject->QueryComponentByExactClassID(kClassIDRigidbody))) return own;
  const Transform* transform = gameObject->GetTransform();
  for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
       parent = parent->GetParent()) {
    if (parent->GetGameObjectPtr() == nullptr) continue;
    if (Rigidbody* body = usable(parent->GetGameObject().QueryComponentByExactClassID(kClassIDRigidbody))) return body;
  }
  return nullptr;
}

void Collider::UpdateRigidbodyMass() {
  if (Rigidbody* body = GetRigidbody()) body->UpdateMassDistribution();
}

// Making the shape.

void Collider::CreateShapeFromGeometry(const kit3d::Geometry& geometry, Rigidbody* ignore) {
  kit3d::Physics* sdk = GetPhysicsSDK();
  kit3d::Scene* scene = GetPhysicsScene();
  // Without an SDK or a scene nothing is built and no error is logged.
  if (sdk == nullptr || scene == nullptr) return;
  if (Rigidbody* body = FindAttachedRigidbody(ignore)) {
    // The body may not have an actor yet, so it is asked to make one before GetActor.
    body->CreateActor(true);
    kit3d::RigidDynamic* actor = body->GetActor();
    if (actor == nullptr) {
      ORVEX_LOG_ERROR_OBJECT(kNoActor, GetInstanceID());
      return;
    }
    const int32_t mode = body->GetCollisionDetectionMode();
    actor->setRigidBodyFlag(kit3d::kRigidBodyCcd, mode == 1 || mode == 2);
    AttachShapeToActor(geometry, *actor, mode, !body->GetDetectCollisions());
    if (m_Shape == nullptr) return;
    Matrix4x4f relative;
    // If the relative pose is not finite, the shape stays attached with the identity local pose it
    // was created with.
    if (CalculateRelativePose(*body->GetGameObject().GetTransform(), relative)) m_Shape->setLocalPose(PoseOfMatrix(relative));
    const bool simulation = (m_Shape->getFlags() & kit3d::kShapeSimulation) != 0;
    // A further simulating shape changes how the mass is spread, so the inertia is worked out
    // again around the mass the actor already has. Triggers, kinematic bodies and bodies without
    // an implicit tensor skip this.
    if (body->HasImplicitTensor() && simulation && !body->GetIsKinematic())
      kit3d::SetMassAndUpdateInertia(*actor, actor->getMass(), nullptr);
    return;
  }
  kit3d::RigidStatic* actor = sdk->createRigidStatic(kit3d::Pose{});
  if (actor == nullptr) {
    ORVEX_LOG_ERROR_OBJECT(kNoActor, GetInstanceID());
    return;
  }
  // Null marks the actor as this collider's own: GetRigidbody then finds no body, and Cleanup
  // releases the whole actor instead of detaching the shape.
  actor->userData = nullptr;
  AttachShapeToActor(geometry, *actor, 0, false);
  if (m_Shape == nullptr) {
    // The kit refused the shape: the static actor made for it goes too, and the collider stays without one.
    actor->release();
    return;
  }
  // The actor was made at the identity pose and is moved before it joins the scene, so it never
  // stands at the origin there. The call reaches the actor through m_Shape and so has to follow
  // the attaching.
  SetStaticActorPose();
  scene->addActor(*actor);
  SupportedMessagesDidChange(GetGameObject().GetSupportedMessages());
}

// Replaces the simulation, query and trigger bits and keeps the others. A new shape with
// simulation, query and visualization becomes query, trigger and visualization when m_IsTrigger is
// set; simulation and trigger are never on together.
uint8_t Collider::ShapeFlags(uint8_t flags, kit3d::GeometryType) const {
  constexpr uint8_t kLow = kit3d::kShapeSimulation | kit3d::kShapeSceneQuery | kit3d::kShapeTrigger;
  if (m_IsTrigger) return static_cast<uint8_t>((flags & ~kLow) | kit3d::kShapeSceneQuery | kit3d::kShapeTrigger);
  // Meshes that a moving body cannot simulate are not built; every primitive simulates.
  return static_cast<uint8_t>((flags & ~kit3d::kShapeTrigger) | kit3d::kShapeSimulation | kit3d::kShapeSceneQuery);
}

void Collider::AttachShapeToActor(const kit3d::Geometry& geometry, kit3d::RigidActor& actor, int32_t bodyMode,
                                  bool collisionsOff) {
  const kit3d::Material* material = PhysicMaterial::KitMaterialFor(m_Material);
  // A missing material or a refused shape is not returned as a result; the caller tests m_Shape
  // after the call.
  if (material == nullptr) return;
  m_Shape = actor.createShape(geometry, *material, kit3d::Pose{},
                              kit3d::kShapeSimulation | kit3d::kShapeSceneQuery | kit3d::kShapeVisualization);
  if (m_Shape == nullptr) return;
  m_Shape->userData = this;
  m_Shape->setFlags(ShapeFlags(m_Shape->getFlags(), geometry.type));

  GameObject& gameObject = GetGameObject();
  uint32_t messages = gameObject.GetSupportedMessages();
  // The body's object counts as well, so contacts are reported if either it or the collider's own
  // object handles the messages.
  if (auto* body = static_cast<Rigidbody*>(actor.userData); body != nullptr && body->GetGameObjectPtr() != nullptr)
    messages |= body->GetGameObject().GetSupportedMessages();
  const uint64_t address = reinterpret_cast<uintptr_t>(this);
  kit3d::FilterData simulation;
  simulation.word0 = (gameObject.GetLayer() & 0xFF) | ContactReportBits(messages);
  simulation.word1 = static_cast<uint32_t>(address);
  simulation.word3 = static_cast<uint32_t>(address >> 32);
  // Copied before word2 is filled in, so the actor kind, the continuous detection bits and the
  // collisions-off bit go into the simulation data only.
  kit3d::FilterData query = simulation;
  // Mode 1 sets kCcdStatic, mode 2 sets both continuous detection bits, and other modes set
  // neither. A static actor is attached with mode 0.
  simulation.word2 = (actor.isDynamic() ? kOnDynamicActor : kOnStaticActor) |
                     (bodyMode == 1 ? kCcdStatic : bodyMode == 2 ? (kCcdStatic | kCcdDynamic) : 0u) |
                     (collisionsOff ? kCollisionsOff : 0u);
  m_Shape->setSimulationFilterData(simulation);
  m_Shape->setQueryFilterData(query);
  m_Shape->setRestOffset(0.0f);
  m_Shape->setContactOffset(m_ContactOffset);
  SetCollisionsOffBit(collisionsOff);
}

// Settings.

void Collider::SetIsTrigger(bool trigger) {
  m_IsTrigger = trigger;
  if (m_Shape == nullptr) return;
  m_Shape->setFlags(ShapeFlags(m_Shape->getFlags(), m_Shape->getGeometryType()));
  // Becoming a trigger or ceasing to be one switches the simulation flag, so the body's mass
  // distribution is updated too.
  UpdateRigidbodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterialReference> material) {
  if (!SupportsMaterial()) {
    char text[160];
    std::snprintf(text, sizeof(text), "Setting the Material property is not supported for Colliders of type %s.",
                  GetClassName());
    ORVEX_LOG_ERROR_OBJECT(text, GetInstanceID());
  }
  m_Material = material;
  if (m_Shape == nullptr) return;
  // If no kit material comes back, the shape keeps the one it has, though the new reference is
  // already stored.
  if (const kit3d::Material* kitMaterial = PhysicMaterial::KitMaterialFor(m_Material)) m_Shape->setMaterial(*kitMaterial);
}

void Collider::SetCollisionsOffBit(bool off) {
  if (m_Shape == nullptr) return;
  kit3d::FilterData data = m_Shape->getSimulationFilterData();
  // Only this bit changes; the actor kind and continuous detection bits in word2 must survive.
  data.word2 = off ? (data.word2 | kCollisionsOff) : (data.word2 & ~kCollisionsOff);
  m_Shape->setSimulationFilterData(data);
}

void Collider::LayersChanged() {
  if (m_Shape == nullptr) return;
  const uint64_t address = reinterpret_cast<uintptr_t>(this);
  kit3d::FilterData simulation = m_Shape->getSimulationFilterData();
  kit3d::FilterData query = m_Shape->getQueryFilterData();
  // Swaps the layer byte and keeps the report bits: 0x21C08 moved to layer 5 becomes 0x21C05. The
  // query data takes the same word0.
  simulation.word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFF);
  query.word0 = simulation.word0;
  simulation.word1 = query.word1 = static_cast<uint32_t>(address);
  simulation.word3 = query.word3 = static_cast<uint32_t>(address >> 32);
  m_Shape->setSimulationFilterData(simulation);
  m_Shape->setQueryFilterData(query);
}

void Collider::SupportedMessagesDidChange(uint32_t mask) {
  // A body rewrites the report bits of its own shapes.
  if (m_Shape == nullptr || m_Shape->getActor()->isDynamic()) return;
  kit3d::FilterData simulation = m_Shape->getSimulationFilterData();
  if (mask & 0x200)
    if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->PromoteTriggerStayPairs(*this);
  // The old report bits are dropped rather than added to, so a mask without 0x01 and 0x02 leaves
  // just the layer byte.
  simulation.word0 = (simulation.word0 & 0xFF) | ContactReportBits(mask);
  m_Shape->setSimulationFilterData(simulation);
}

// Poses.

void Collider::CalculateShapePose(const Transform& transform, Matrix4x4f& out) const {
  // Scale is left out because a kit pose holds only a rotation and a position.
  out.SetTR(transform.GetPosition(), transform.GetRotation());
}

bool Collider::CalculateRelativePose(const Transform& bodyTransform, Matrix4x4f& out) const {
  Matrix4x4f shapePose;
  CalculateShapePose(*GetGameObject().GetTransform(), shapePose);
  // Brings the shape's world pose into the body's frame, ignoring the body's scale. With no
  // rotation, a body at (1, 0, 0) and a collider at (3, 0, 0) give the offset (2, 0, 0).
  MultiplyMatrices3x4(bodyTransform.GetWorldToLocalMatrixNoScale(), shapePose, out);
  // Elements 3, 7 and 11 are not tested. The first bad one among the rest ends the call, so a
  // failed pose logs a single error.
  static constexpr int kTested[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
  for (int index : kTested) {
    if (std::isfinite(out[index])) continue;
    EngineString text("Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ");
    text += GetHierarchyPathDescription(const_cast<Collider*>(this));
    ORVEX_LOG_ERROR_OBJECT(text.c_str(), GetInstanceID());
    return false;
  }
  return true;
}

void Collider::SetStaticActorPose() {
  if (m_Shape == nullptr) return;
  const Transform* transform = GetGameObject().GetTransform();
  // The world pose goes on the actor, and the shape keeps its identity local pose on it.
  m_Shape->getActor()->setGlobalPose({ToKit(transform->GetRotation()), ToKit(transform->GetPosition())}, true);
}

void Collider::TransformChanged(int32_t mask) {
  // Changes other than a new parent are ignored here, as they cannot put the collider under
  // another body.
  if ((mask & kChangedParent) == 0 || m_Shape == nullptr) return;
  // Moved under another body, out of one or under its first: the shape belongs on another actor.
  if (FindAttachedRigidbody(nullptr) != GetRigidbody()) ReCreate();
}

ColliderBounds Collider::GetBounds() const {
  ColliderBounds bounds;
  const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().GetTransform() : nullptr;
  // The fallback when there is no shape or the kit gives no bounds: the centre is the object's
  // position and the extents keep their initial value.
  if (transform != nullptr) bounds.center = transform->GetPosition();
  if (m_Shape == nullptr) return bounds;
  kit3d::Vec3 min, max;
  if (!kit3d::GetWorldBounds(m_Shape->getGeometry(), kit3d::GetShapeGlobalPose(*m_Shape), 1.0f, min, max)) return bounds;
  // Corners (1, 0, 0) and (3, 4, 2) give the centre (2, 2, 1) and the extents (1, 2, 1), which are
  // half sizes.
  bounds.center = (FromKit(min) + FromKit(max)) * 0.5f;
  bounds.extents = (FromKit(max) - FromKit(min)) * 0.5f;
  return bounds;
}
