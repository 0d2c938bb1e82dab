/*
 * Keeps a kit capsule and the component's Transform in step, in both directions. CreateShape
 * builds the capsule through one shared manager, which must exist by then, and Cleanup releases
 * it; between the two m_Controller is set, and the methods that drive the capsule return early
 * without it. Move sweeps the capsule while a shared report gathers hits, sends those hits to
 * scripts, then carries the Transform along. TransformChanged goes the other way, pushing outside
 * changes into the capsule. Root motion adds gravity and then passes through Move.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <utility>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/RootMotion.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// Floor for the scaled radius and cylinder, so that a zero scale or size still gives the kit
// positive dimensions.
constexpr float kMinimumSize = 1e-5f;
constexpr float kPi = 3.1415927f;

// The hits of the move under way, gathered by the kit's report.
class HitReport final : public kit3d::UserControllerHitReport {
 public:
  void onShapeHit(const kit3d::ControllerShapeHit& hit) override {
    Add(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
  }
  void onControllerHit(const kit3d::ControllersHit& hit) override {
    // The controller's userData holds a CharacterController pointer as CreateShape stored it, so
    // it is cast back to that type before it is widened to Collider.
    Add(hit, hit.other != nullptr ? static_cast<Collider*>(static_cast<CharacterController*>(hit.other->userData)) : nullptr);
  }
  dynamic_array<ControllerHitRecord> hits{kMemPhysics};

 private:
  void Add(const kit3d::ControllerHit& hit, Collider* collider) {
    // The moving component is read from the hit itself, which lets one report object serve all
    // controllers.
    auto* moving = static_cast<CharacterController*>(hit.controller->userData);
    if (collider == nullptr || moving == nullptr) return;
    // Nobody listens: nothing is gathered.
    if (!moving->GetGameObject().WillHandleMessage(Messages::kOnControllerColliderHit)) return;
    ControllerHitRecord record;
    record.collider = collider;
    record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
    record.normal = FromKit(hit.worldNormal);
    record.moveDirection = FromKit(hit.dir);
    record.moveLength = hit.length;
    hits.push_back(record);
  }
};

// A controller without a component or game object counts as layer 0.
int LayerOf(const kit3d::Controller& controller) {
  const auto* component = static_cast<const CharacterController*>(controller.userData);
  return component != nullptr && component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetLayer() : 0;
}

// Two controllers meet when the layer matrix lets their layers collide.
class ControllersFilter final : public kit3d::ControllerFilterCallback {
 public:
  bool filter(const kit3d::Controller& a, const kit3d::Controller& b) override {
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager == nullptr || !manager->GetIgnoreLayerCollision(LayerOf(a), LayerOf(b));
  }
};

kit3d::ControllerManager* gControllerManager = nullptr;
// Shared by all controllers: hits pile up here during a sweep, and Move takes them out straight
// afterwards so that they are not credited to the next one.
HitReport gHitReport;
ControllersFilter gControllersFilter;

// The managed ControllerColliderHit of a hit: the controller's and the hit collider's wrappers, the
// point, normal, move direction and length, and no push. None without scripts or without the class.
ScriptingObjectPtr MakeHitValue(CharacterController& controller, const ControllerHitRecord& hit) {
  if (GetScriptingManagerPtr() == nullptr) return nullptr;
  const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
  // A negative offset stands for a field that was not found. One such entry makes the minimum
  // negative and no object is built, since the raw writes below would land outside the field. Move
  // still sends the message, with a null value.
  const int offsets[] = {classes.hitControllerOffset, classes.hitColliderOffset,      classes.hitPointOffset,
                         classes.hitNormalOffset,     classes.hitMoveDirectionOffset, classes.hitMoveLengthOffset,
                         classes.hitPushOffset};
  if (classes.controllerColliderHit == nullptr || *std::min_element(std::begin(offsets), std::end(offsets)) < 0)
    return nullptr;
  ScriptingObjectPtr value = ScriptingObjectNew(classes.controllerColliderHit);
  if (value == nullptr) return nullptr;
  char* base = reinterpret_cast<char*>(value);
  *reinterpret_cast<ScriptingObjectPtr*>(base + classes.hitControllerOffset) = GetScriptingWrapperForObject(&controller);
  *reinterpret_cast<ScriptingObjectPtr*>(base + classes.hitColliderOffset) = GetScriptingWrapperForObject(hit.collider);
  *reinterpret_cast<Vector3f*>(base + classes.hitPointOffset) = hit.point;
  *reinterpret_cast<Vector3f*>(base + classes.hitNormalOffset) = hit.normal;
  *reinterpret_cast<Vector3f*>(base + classes.hitMoveDirectionOffset) = hit.moveDirection;
  *reinterpret_cast<float*>(base + classes.hitMoveLengthOffset) = hit.moveLength;
  *reinterpret_cast<int32_t*>(base + classes.hitPushOffset) = 0;
  return value;
}

// The cast of pointerValue is valid only because InitializeClass registers this handler with the
// root motion parameter type.
void HandleRootMotion(Object* receiver, int32_t, MessageData* data) {
  static_cast<CharacterController*>(receiver)->ApplyRootMotion(*static_cast<RootMotionData*>(data->pointerValue));
}

}  // namespace

// The manager.

void CharacterController::CreateControllerManager(kit3d::Scene& scene) {
  gControllerManager = kit3d::CreateControllerManager(scene);
}

void CharacterController::ReleaseControllerManager() {
  if (gControllerManager == nullptr) return;
  // The components let go of their controllers first, so that none keeps one the manager freed.
  while (const uint32_t count = gControllerManager->getNbControllers()) {
    // The loop ends because both branches release the controller and so lower the count. Going
    // through the component's Cleanup also clears its own pointers, which a bare release would
    // leave dangling.
    kit3d::Controller* controller = gControllerManager->getController(count - 1);
    if (auto* component = static_cast<CharacterController*>(controller->userData))
      component->Cleanup();
    else
      controller->release();
  }
  gControllerManager->release();
  gControllerManager = nullptr;
}

void CharacterController::RecreateControllerManager() {
  if (gControllerManager == nullptr) return;
  // The scene has to be read before the release, as the manager that knows it is gone afterwards.
  // Components come out of this without a controller until their CreateShape runs again.
  kit3d::Scene& scene = gControllerManager->getScene();
  ReleaseControllerManager();
  CreateControllerManager(scene);
}

kit3d::ControllerManager* CharacterController::GetControllerManager() { return gControllerManager; }

// The component.

CharacterController::CharacterController(MemLabel label, CreationMode mode) : Collider(label, mode) {}

CharacterController::~CharacterController() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(CharacterController)

void CharacterController::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDCharacterController, Messages::kOnAnimatorMoveBuiltin, &HandleRootMotion,
                                     kMessageParamRootMotion);
}

void CharacterController::Reset() {
  Super::Reset();
  m_MinMoveDistance = 0.001f;
  m_SkinWidth = 0.08f;
  m_SlopeLimit = 45.0f;
  m_StepOffset = 0.3f;
  m_Height = 2.0f;
  m_Radius = 0.3f;
  m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::SmartReset() {
  // No renderer of this system offers local bounds to fit.
  SetRadius(0.5f);
  // Both setters pass through UpdateGeometry, so a live capsule is resized too. At unit scale,
  // height 2 and radius 0.5 leave a cylinder of 1.
  SetHeight(2.0f);
}

void CharacterController::AfterLoad(int mode) {
  GameObject* gameObject = GetGameObjectPtr();
  if (gameObject != nullptr && gameObject->IsActive()) CreateShape(nullptr);
  Super::AfterLoad(mode);
}

Vector3f CharacterController::CenterInWorld() const { return GetGameObject().GetTransform()->TransformPoint(m_Center); }

void CharacterController::GetScaledRadiusAndHeight(float& radius, float& cylinder) const {
  const Vector3f s = GetGameObject().GetTransform()->GetLossyScale();
  // m_Height counts the caps, while the kit wants only the cylinder between them. Height 2 and
  // radius 0.5 under scale (1, 2, 3) give length 4, radius 1.5 and cylinder 1. If the caps alone
  // exceed the length, the cylinder falls to the minimum and the capsule ends up taller than the
  // height asked for.
  float length = std::fabs(m_Height * s.y);
  if (length < kMinimumSize) length = kMinimumSize;
  const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
  cylinder = length - 2.0f * r;
  if (cylinder < kMinimumSize) cylinder = kMinimumSize;
  radius = r < kMinimumSize ? kMinimumSize : r;
}

void CharacterController::CreateShape(Rigidbody*) {
  // Any earlier controller is released first, so calling this again replaces the capsule instead
  // of leaking one.
  Cleanup();
  if (gControllerManager == nullptr) return;
  const Vector3f position = CenterInWorld();
  kit3d::CapsuleControllerDesc desc;
  desc.position = {position.x, position.y, position.z};
  desc.upDirection = {0.0f, 1.0f, 0.0f};
  // The kit takes the slope limit as a cosine: 60 degrees becomes 0.5, and 45 about 0.707. Angles
  // just past 90 would turn negative and are held at 0.
  desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit / 360.0f * 2.0f * kPi));
  desc.invisibleWallHeight = 0.0f;
  desc.maxJumpHeight = 0.0f;
  desc.contactOffset = m_SkinWidth;
  desc.stepOffset = m_StepOffset;
  desc.density = 10.0f;
  desc.scaleCoeff = 0.8f;
  desc.volumeGrowth = 1.5f;
  desc.reportCallback = &gHitReport;
  desc.behaviorCallback = nullptr;
  desc.material = GetDefaultKitMaterial();
  desc.userData = this;
  GetScaledRadiusAndHeight(desc.radius, desc.height);
  desc.climbingMode = kit3d::CapsuleClimbingMode::kConstrained;
  // ValidateSettings logs the particular causes; the general error appears only if it finds none.
  // Either way the component stays without a controller.
  if (!desc.isValid()) {
    if (ValidateSettings()) ORVEX_LOG_ERROR_OBJECT("Uncaught error", GetInstanceID());
    return;
  }
  m_Controller = gControllerManager->createController(desc);
  if (m_Controller == nullptr) return;
  kit3d::Shape* shape = nullptr;
  m_Controller->getActor()->getShapes(&shape, 1);
  m_Shape = shape;
  m_Shape->userData = this;
  LayersChanged();
  SetCollisionsOffBit(false);
  // The filter uses this shape both to skip the capsule itself and to reach the component through
  // its userData, so it is set only once userData is.
  m_ContactFilter.own = m_Shape;
}

bool CharacterController::ValidateSettings() const {
  bool valid = true;
  if (m_SlopeLimit > 90.0f) {
    ORVEX_LOG_ERROR_OBJECT("Slope Limit must be smaller than 90 degrees.", GetInstanceID());
    valid = false;
  }
  if (m_SlopeLimit < 0.0f) {
    ORVEX_LOG_WARNING_OBJECT("Slope Limit should be positive or zero, clamping to zero.", GetInstanceID());
    valid = false;
  }
  if (m_SkinWidth <= 0.0f) {
    ORVEX_LOG_ERROR_OBJECT("Skin Width must be positive.", GetInstanceID());
    valid = false;
  }
  if (m_StepOffset <= 0.0f) {
    ORVEX_LOG_ERROR_OBJECT("Step Offset must be positive.", GetInstanceID());
    valid = false;
  }
  float radius = 0.0f, cylinder = 0.0f;
  GetScaledRadiusAndHeight(radius, cylinder);
  // The limit is the scaled total height. With height 2, radius 0.3 and a uniform scale of 0.1,
  // the cylinder is 0.14 and the total 0.2, so a step offset of 0.3 that passes at full size is
  // refused.
  if (m_StepOffset > cylinder + 2.0f * radius) {
    const EngineString text = FormatString("Step Offset must be less or equal to %f + %f * 2", cylinder, radius);
    ORVEX_LOG_ERROR_OBJECT(text.c_str(), GetInstanceID());
    valid = false;
  }
  return valid;
}

// The shape goes with its controller, so both pointers to it are cleared as well; a second call
// finds no controller and does nothing.
void CharacterController::Cleanup() {
  if (m_Controller == nullptr) return;
  m_Controller->release();
  m_Controller = nullptr;
  m_Shape = nullptr;
  m_ContactFilter.own = nullptr;
}

void CharacterController::SetIsTrigger(bool trigger) {
  if (trigger) ORVEX_LOG_ERROR_OBJECT("A Character Controller cannot be a trigger.", GetInstanceID());
  Collider::SetIsTrigger(false);
}

void CharacterController::SetRadius(float radius) {
  m_Radius = radius;
  UpdateGeometry();
}

void CharacterController::SetHeight(float height) {
  m_Height = height;
  UpdateGeometry();
}

// Without a controller the new values simply stay in the fields until CreateShape reads them.
void CharacterController::UpdateGeometry() {
  if (m_Controller == nullptr) return;
  float radius = 0.0f, cylinder = 0.0f;
  GetScaledRadiusAndHeight(radius, cylinder);
  m_Controller->setRadius(radius);
  m_Controller->setHeight(cylinder);
}

void CharacterController::TransformChanged(int32_t mask) {
  if (m_Controller == nullptr) return;
  if (mask & kChangedScale) UpdateGeometry();
  // A position set from outside places the capsule there directly, without a sweep, and drops the
  // fall speed built up before the jump.
  if (mask & kChangedPosition) {
    const Vector3f position = CenterInWorld();
    m_Controller->setPosition({position.x, position.y, position.z});
    m_FallSpeed = 0.0f;
  }
}

ColliderBounds CharacterController::GetBounds() const {
  if (m_Shape == nullptr) return Collider::GetBounds();
  float radius = 0.0f, cylinder = 0.0f;
  GetScaledRadiusAndHeight(radius, cylinder);
  ColliderBounds bounds;
  bounds.center = CenterInWorld();
  // The capsule stands upright, so its half height is a cap plus half the cylinder: radius 0.5 and
  // cylinder 1 give extents (0.5, 1, 0.5).
  bounds.extents = Vector3f(radius, radius + 0.5f * cylinder, radius);
  return bounds;
}

// Moving.

void CharacterController::PlaceTransformOnController() {
  Transform* transform = GetGameObject().GetTransform();
  const kit3d::ExtendedVec3 p = m_Controller->getPosition();
  const Vector3f target(float(p.x), float(p.y), float(p.z));
  // The controller does not answer its own move.
  MessageHandlerTable* table = GetMessageHandlerTable();
  const int32_t message = Messages::kOnTransformChanged.messageIndex;
  const bool routed = table != nullptr && table->HasMessageBit(kClassIDCharacterController, message);
  // Muted because TransformChanged would otherwise set the capsule's position again and zero the
  // fall speed on every move. The old state is checked first, so that a message that was off is
  // not switched on.
  if (routed) table->SetMessageEnabled(kClassIDCharacterController, message, false);
  // The kit's position is the capsule's centre, not the Transform's origin, so the Transform moves
  // by the difference. With m_Center (0, 1, 0), the Transform at height 0 and the capsule at 1.5,
  // it rises by 0.5.
  transform->SetPosition(transform->GetPosition() + (target - CenterInWorld()));
  if (routed) table->SetMessageEnabled(kClassIDCharacterController, message, true);
}

uint8_t CharacterController::Move(const Vector3f& motion) {
  if (m_Controller == nullptr) return 0;
  m_Controller->invalidateCache();
  const kit3d::FilterData filterData = m_Shape->getQueryFilterData();
  kit3d::ControllerFilters filters;
  filters.filterData = &filterData;
  filters.filterCallback = &m_ContactFilter;
  filters.filterFlags = kit3d::kQueryStatic | kit3d::kQueryDynamic | kit3d::kQueryPrefilter;
  filters.cctFilterCallback = &gControllersFilter;
  const PhysicsManager* manager = GetPhysicsManagerPtr();
  const double now = manager != nullptr ? manager->GetSimulationTime() : 0.0;
  // Simulation time since this component's previous move: 3.00 then 3.02 gives 0.02. A first move
  // has no predecessor and passes 0, as does a second move within the same simulation time.
  const float elapsed = m_LastMoveTime > 0.0 ? float(now - m_LastMoveTime) : 0.0f;
  m_LastMoveTime = now;
  const uint8_t flags = m_Controller->move(ToKit(motion), m_MinMoveDistance, elapsed, filters, nullptr);

  // The records hold raw Collider pointers, so immediate destruction is barred while scripts run.
  // The previous setting is restored instead of plain false, because a Move nested in a message
  // must not lift the outer one's bar.
  const bool forbidden = IsImmediateDestroyForbidden();
  SetImmediateDestroyForbidden(true);
  // This move's hits; a move made from inside a message gathers its own.
  dynamic_array<ControllerHitRecord> hits = std::move(gHitReport.hits);
  gHitReport.hits = dynamic_array<ControllerHitRecord>(kMemPhysics);
  for (const ControllerHitRecord& hit : hits) {
    MessageData data;
    data.type = kMessageParamScriptObject;
    data.scriptObject = MakeHitValue(*this, hit);
    GetGameObject().SendMessageAny(Messages::kOnControllerColliderHit, data);
    // A script may have caused Cleanup from inside the message. The remaining hits are then
    // dropped and the Transform is left alone, since placing it would read the released
    // controller.
    if (m_Controller == nullptr) {
      SetImmediateDestroyForbidden(forbidden);
      return flags;
    }
  }
  SetImmediateDestroyForbidden(forbidden);
  // Landing cancels only downward speed; an upward one is kept.
  if ((flags & kit3d::kCollisionDown) != 0 && m_FallSpeed < 0.0f) m_FallSpeed = 0.0f;
  PlaceTransformOnController();
  return flags;
}

void CharacterController::ApplyRootMotion(RootMotionData& motion) {
  if (!GetEnabled()) return;
  const TimeManager* time = GetTimeManagerPtr();
  const PhysicsManager* manager = GetPhysicsManagerPtr();
  const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
  // Gravity builds up across calls, whatever the weight, until a landing or an outside position
  // change resets it.
  m_FallSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
  Vector3f move = motion.deltaPosition;
  const float w = std::clamp(motion.gravityWeight, 0.0f, 1.0f);
  // Blends falling with the animation's own vertical motion. With dt 0.02, fall speed -2.2, weight
  // 0.5 and an animated rise of 0.1, y is 0.02 * -2.2 * 0.5 + 0.1 * 0.5 = 0.028. Weight 1 ignores
  // the animated rise and weight 0 ignores the fall.
  move.y = dt * m_FallSpeed * w + move.y * (1.0f - w);
  Move(move);
  GetGameObject().GetTransform()->SetRotation(motion.targetRotation);
  motion.didApply = true;
}

// The contact filter.

kit3d::QueryHitType CharacterController::ContactFilter::preFilter(const kit3d::FilterData& filterData, const kit3d::Shape* shape,
                                                                  const kit3d::RigidActor*, uint16_t&) {
  // The capsule must not block its own sweep, so this test comes before the others.
  if (shape == own) return kit3d::QueryHitType::kNone;
  if (shape == nullptr) return kit3d::QueryHitType::kBlock;
  const kit3d::FilterData other = shape->getQueryFilterData();
  if (const PhysicsManager* manager = GetPhysicsManagerPtr()) {
    // The low byte of word0 serves as the layer on both sides. An ignored layer pair or an ignored
    // collider pair lets the sweep pass through.
    if (manager->GetIgnoreLayerCollision(int(filterData.word0 & 0xFF), int(other.word0 & 0xFF)) ||
        manager->IsColliderPairIgnored(filterData, other))
      return kit3d::QueryHitType::kNone;
  }
  // What hangs below the controller's own Transform is the character's own.
  const auto* controller = own != nullptr ? static_cast<const CharacterController*>(own->userData) : nullptr;
  const Collider* collider = Collider::FromFilterData(other);
  if (controller != nullptr && collider != nullptr && collider->GetGameObjectPtr() != nullptr) {
    const Transform* mine = controller->GetGameObject().GetTransform();
    // The walk starts at the collider's own Transform, so colliders on the controller's game
    // object are passed through as well as those on its descendants.
    for (const Transform* t = collider->GetGameObject().GetTransform(); t != nullptr; t = t->GetParent())
      if (t == mine) return kit3d::QueryHitType::kNone;
  }
  return kit3d::QueryHitType::kBlock;
}
