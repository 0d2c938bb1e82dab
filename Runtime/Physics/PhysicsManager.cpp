/*
 * Keeps the kit's process-wide objects in one file-level record and applies the manager's settings
 * to them. Class start-up fills the record in the order foundation, physics object, scene, and
 * clean-up releases it in reverse. A manager made later attaches itself to the scene as its event
 * callback and pushes its gravity, bounce threshold and default material in AfterLoad. After a
 * scene unload the main scene is replaced if it holds no actors, and the same settings are applied
 * again. During a step the kit calls the filter shader, which reads the manager's layer matrix and
 * the colliders' ignore state.
 */
#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

// Owned by the class start-up and clean-up, not by a manager object. The flag is separate from the
// pointers because a start-up that got no kit still has callbacks to undo.
struct PhysicsKit {
  kit3d::Foundation* foundation = nullptr;
  kit3d::Physics* sdk = nullptr;
  kit3d::Scene* scene = nullptr;
  kit3d::Material* defaultMaterial = nullptr;
  bool initialized = false;
};
PhysicsKit gKit;

// Given to the physics object once; CreateScene reads the scale back from there, so scenes and
// physics object agree.
const kit3d::TolerancesScale kTolerances{1.0f, 1000.0f, 10.0f};

// Leaves the scene pointer null on failure, and then makes no default material. The values set
// here are only a starting point: a manager overwrites gravity and material from its own settings.
void CreateScene(bool adaptiveForce) {
  kit3d::SceneDesc desc(gKit.sdk->getTolerancesScale());
  desc.gravity = {0.0f, -9.81f, 0.0f};
  desc.filterShader = &PhysicsSimulationFilterShader;
  desc.cpuDispatcher = &GetPhysicsKitServices().dispatcher;
  desc.flags = kit3d::kSceneEnableCcd | (adaptiveForce ? kit3d::kSceneAdaptiveForce : 0u);
  gKit.scene = gKit.sdk->createScene(desc);
  if (gKit.scene == nullptr) return;
  CharacterController::ReleaseControllerManager();
  CharacterController::CreateControllerManager(*gKit.scene);
  gKit.scene->setGravity({0.0f, -9.81f, 0.0f});
  // The material outlives the scene, so a second scene finds it already made and only resets its
  // values. Creating another would leave shapes on the old one, since GetDefaultKitMaterial takes
  // the first.
  if (gKit.defaultMaterial != nullptr) {
    gKit.defaultMaterial->setStaticFriction(1.0f);
    gKit.defaultMaterial->setDynamicFriction(1.0f);
    gKit.defaultMaterial->setRestitution(0.01f);
  } else {
    gKit.defaultMaterial = gKit.sdk->createMaterial(1.0f, 1.0f, 0.01f);
  }
}

void ReleaseScene() {
  if (gKit.scene == nullptr) return;
  gKit.scene->release();
  gKit.scene = nullptr;
}

}  // namespace

kit3d::Physics* GetPhysicsSDK() { return gKit.sdk; }
kit3d::Scene* GetPhysicsScene() { return gKit.scene; }

kit3d::Material* GetDefaultKitMaterial() {
  if (gKit.sdk == nullptr) return nullptr;
  kit3d::Material* first = nullptr;
  return gKit.sdk->getMaterials(&first, 1, 0) == 1 ? first : nullptr;
}

// Class start-up and clean-up.

void PhysicsManager::InitializeClass() { InitializeClassWithKit(PhysicsKitEntries{}); }

// The flag is set before anything can fail, so that CleanupClass also undoes a partial start. The
// reset callback and the raycast set-up are registered even without a kit; RecreateScene then
// returns at once.
void PhysicsManager::InitializeClassWithKit(const PhysicsKitEntries& kit) {
  assert(!gKit.initialized && "the physics class starts once");
  gKit.initialized = true;
  PhysicsKitServices& services = GetPhysicsKitServices();
  gKit.foundation = kit.createFoundation(kit3d::kKitVersion, services.allocator, services.errorStream);
  if (gKit.foundation == nullptr) {
    // Nothing of the kit can be made without its foundation: the engine runs without 3D physics.
    ORVEX_LOG_ERROR("Couldn't load physics");
  } else {
    gKit.foundation->setErrorLevel(kKitErrorLevel);
    gKit.sdk = kit.createPhysics(kit3d::kKitVersion, *gKit.foundation, kTolerances);
    if (gKit.sdk == nullptr) ORVEX_LOG_ERROR("Couldn't load physics");
  }
  if (gKit.sdk != nullptr) {
    if (!kit3d::InitExtensions(*gKit.sdk)) ORVEX_LOG_ERROR("The physics kit's extensions failed to start");
    CreateScene(false);
  }
  GetGlobalCallbacks().SceneUnloadedCallbacks.Register(&PhysicsSceneResetCallback);
  InitializePhysicsRaycast();
}

// Order matters: the unload callback goes first so that no reset can run on a half-released kit,
// then whatever was made from the scene, the scene, the extensions, the physics object and last
// the foundation. Clearing the record lets the class start again and makes a second call do
// nothing.
void PhysicsManager::CleanupClass() {
  if (!gKit.initialized) return;
  GetGlobalCallbacks().SceneUnloadedCallbacks.Unregister(&PhysicsSceneResetCallback);
  CleanupPhysicsRaycast();
  if (gKit.sdk != nullptr) {
    CharacterController::ReleaseControllerManager();
    if (gKit.scene != nullptr) gKit.scene->setSimulationEventCallback(nullptr);
    ReleaseClothScene();
    ReleaseScene();
    kit3d::CloseExtensions();
    gKit.sdk->release();
  }
  if (gKit.foundation != nullptr) gKit.foundation->release();
  gKit = PhysicsKit{};
}

// The manager.

PhysicsManager::PhysicsManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu) {
  // Both lookups read the class registry, so the physics classes must be registered before a
  // manager is made.
  FindAllDerivedClasses(kClassIDCollider, m_ColliderClassIDs, true);
  m_RigidbodyClassRegistered = FindClassRecord(kClassIDRigidbody) != nullptr;
  if (gKit.sdk != nullptr) {
    UpdateDefaultMaterial();
    if (gKit.scene != nullptr) {
      gKit.scene->setSimulationEventCallback(nullptr);
      gKit.scene->setSimulationEventCallback(this);
    }
  }
}

PhysicsManager::~PhysicsManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(PhysicsManager)

void PhysicsManager::ReleaseBeforeDestroy() {
  while (m_InterpolatedBodies != nullptr) UnlinkInterpolationRecord(*m_InterpolatedBodies);
  if (gKit.scene != nullptr) gKit.scene->setSimulationEventCallback(nullptr);
  Super::ReleaseBeforeDestroy();
}

// Changing the fields does not reach the kit by itself; this copies them over. RecreateScene calls
// it too, since a new scene starts with CreateScene's fixed gravity.
void PhysicsManager::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if (gKit.scene != nullptr) {
    gKit.scene->setGravity({m_Gravity.x, m_Gravity.y, m_Gravity.z});
    gKit.scene->setBounceThresholdVelocity(m_BounceThreshold);
  }
  if (ManagerPtrByIndex(kManagerSlotPhysicsManager) != nullptr) UpdateDefaultMaterial();
}

void PhysicsManager::Reset() {
  Super::Reset();
  if (gKit.sdk == nullptr) return;
  m_Gravity = Vector3f(0.0f, -9.81f, 0.0f);
  m_BounceThreshold = 2.0f;
  m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
  m_SolverIterationCount = kDefaultSolverIterationCount;
}

// Only row layer1 is read, so the matrix has to be symmetric for the answer not to depend on the
// order of the layers. With row 0xFFFFFEFF bit 8 is clear, and the pair with layer 8 is ignored. A
// row missing from a short matrix counts as all ones, so it collides.
bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount) {
    ORVEX_LOG_ERROR(FormatString("layer numbers must be between 0 and %d", kLayerCount - 1).c_str());
    return false;
  }
  const uint32_t row = static_cast<size_t>(layer1) < m_LayerCollisionMatrix.size() ? m_LayerCollisionMatrix[layer1] : 0xFFFFFFFFu;
  return (row & (1u << layer2)) == 0;
}

void PhysicsManager::LinkInterpolationRecord(RigidbodyInterpolationRecord& record) {
  // The head has no previous record, so it needs its own test; linking it again would make it its
  // own successor.
  if (record.previous != nullptr || m_InterpolatedBodies == &record) return;
  record.next = m_InterpolatedBodies;
  if (m_InterpolatedBodies != nullptr) m_InterpolatedBodies->previous = &record;
  m_InterpolatedBodies = &record;
}

// A record with no predecessor that is not the head is not in the list, and is left alone, so
// unlinking twice is harmless. ReleaseBeforeDestroy relies on the head moving on with each call.
void PhysicsManager::UnlinkInterpolationRecord(RigidbodyInterpolationRecord& record) {
  if (record.previous != nullptr)
    record.previous->next = record.next;
  else if (m_InterpolatedBodies == &record)
    m_InterpolatedBodies = record.next;
  else
    return;
  if (record.next != nullptr) record.next->previous = record.previous;
  record.next = record.previous = nullptr;
}

bool PhysicsManager::IsColliderPairIgnored(const kit3d::FilterData& a, const kit3d::FilterData& b) const {
  const Collider* first = Collider::FromFilterData(a);
  const Collider* second = Collider::FromFilterData(b);
  return first != nullptr && second != nullptr && first->IsIgnoringCollider(*second);
}

void PhysicsManager::SetDefaultContactOffset(float offset) {
  if (gKit.sdk == nullptr) return;
  // Written as a negation so that NaN is refused along with zero and negatives; the earlier offset
  // stays.
  if (!(offset > 0.0f)) {
    ORVEX_LOG_ERROR("The default contact offset must be greater than zero");
    return;
  }
  m_DefaultContactOffset = offset;
}

void PhysicsManager::UpdateDefaultMaterial() {
  m_DefaultMaterialCache = m_DefaultMaterial.Get();
  if (gKit.defaultMaterial == nullptr) return;
  if (m_DefaultMaterialCache != nullptr) {
    // The cache is a plain Object pointer, but the reference it came from only accepts the physic
    // material class, which justifies the cast.
    static_cast<PhysicMaterial*>(m_DefaultMaterialCache)->ApplyToKitMaterial(gKit.defaultMaterial);
    return;
  }
  gKit.defaultMaterial->setStaticFriction(0.6f);
  gKit.defaultMaterial->setDynamicFriction(0.6f);
  gKit.defaultMaterial->setRestitution(0.0f);
}

void PhysicsManager::RecreateScene() {
  if (gKit.sdk == nullptr) return;
  // Waits for any running step to end before the actors are counted and the scene is perhaps
  // released.
  if (gKit.scene != nullptr) gKit.scene->fetchResults(true);
  if (gKit.scene != nullptr &&
      (gKit.scene->getNbActors(kit3d::kActorRigidDynamic) != 0 || gKit.scene->getNbActors(kit3d::kActorRigidStatic) != 0))
    return;
  if (gKit.scene != nullptr) gKit.scene->setSimulationEventCallback(nullptr);
  ReleaseScene();
  // The start-up scene is made without adaptive force; the setting is passed on only here.
  CreateScene(m_EnableAdaptiveForce);
  if (gKit.scene != nullptr) gKit.scene->setSimulationEventCallback(this);
  AfterLoad(0);
}

void PhysicsSceneResetCallback() {
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->RecreateScene();
}

uint16_t PhysicsSimulationFilterShader(kit3d::FilterObjectAttributes attributes0, kit3d::FilterData data0,
                                       kit3d::FilterObjectAttributes attributes1, kit3d::FilterData data1,
                                       uint16_t& pairFlags, const void*, uint32_t) {
  constexpr uint32_t kNeverCollides = 0x10;
  // Called from the step's task: the slot is only read here, since the typed getter records the class it
  // found, a write the main thread could meet.
  const Object* slot = ManagerPtrByIndex(kManagerSlotPhysicsManager);
  const PhysicsManager* manager =
      slot != nullptr && slot->GetClassID() == kClassIDPhysicsManager ? static_cast<const PhysicsManager*>(slot) : nullptr;
  // The low byte of word0 is the shape's layer.
  const bool layerIgnored =
      manager != nullptr && manager->GetIgnoreLayerCollision(static_cast<int>(data0.word0 & 0xFF), static_cast<int>(data1.word0 & 0xFF));
  const bool pairIgnored = manager != nullptr && manager->IsColliderPairIgnored(data0, data1);
  if ((data0.word2 & kNeverCollides) != 0 || layerIgnored || pairIgnored || (data1.word2 & kNeverCollides) != 0)
    return kit3d::kFilterSuppress;
  // The bits above the layer byte are pair flags the shapes ask for, and either side's request is
  // enough: 0x0405 means layer 5 and flag 0x04.
  uint16_t flags = static_cast<uint16_t>((data0.word0 | data1.word0) >> 8);
  if (((attributes0 | attributes1) & kit3d::kFilterObjectTrigger) != 0)
    flags |= kit3d::kPairNotifyTouchFound | kit3d::kPairNotifyTouchLost;
  else
    flags |= kit3d::kPairSolveContact | kit3d::kPairDetectDiscreteContact;
  // Bits 2 and 3 of a body's word ask for continuous detection against static (bit 0) and dynamic (bit 1)
  // bodies: shifted down, they meet the other body's kind.
  if ((((data0.word2 >> 2) & data1.word2) | ((data1.word2 >> 2) & data0.word2)) & 0x3FF3)
    flags |= kit3d::kPairSolveContact | kit3d::kPairDetectCcdContact;
  // Written only for pairs that are kept; a suppressed pair returns earlier and leaves the kit's
  // value untouched.
  pairFlags = flags;
  return kit3d::kFilterDefault;
}
