#pragma once
// The global settings manager of 3D physics (manager slot 9) and the owner of the physics kit: its class
// start-up creates the kit's foundation, physics object and main scene, and registers the scene reset
// that runs after scenes are unloaded. It answers which layers collide, through the scene's filter shader.
//
// When the kit cannot be made (no foundation or no physics object), the engine runs without 3D physics:
// the kit accessors return null and every operation that needs the kit does nothing, here and in the
// components; nothing crashes. Main thread only, but for the filter shader, which the kit calls from the
// step's task while the main thread waits for it.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Platform/Physics3D/Kit.h"
#include "Platform/Physics3D/KitQueries.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/RaycastHit.h"

struct Ray;
struct RigidbodyInterpolationRecord;
struct MessageIdentifier;
class Collider;
class Rigidbody;

// A body's place in the write-back order: one of 64 lists by Transform depth.
struct RigidbodyDepthLink {
  RigidbodyDepthLink* next = nullptr;
  RigidbodyDepthLink* previous = nullptr;
  int32_t list = -1;
  Rigidbody* body = nullptr;
};

// A problem a component found while building its shape, reported by the next fixed step.
struct PhysicsDeferredReport {
  PhysicsDeferredReport* next = nullptr;
  PhysicsDeferredReport* previous = nullptr;
  bool linked = false;
  EngineString text;
  Object* object = nullptr;
  // Follows the object's hierarchy path (a mesh collider names its mesh here).
  EngineString note;
};

struct PhysicsContactPoint {
  Collider* colliderA = nullptr;
  Collider* colliderB = nullptr;
  Vector3f point{0.0f, 0.0f, 0.0f};
  Vector3f normal{0.0f, 0.0f, 0.0f};
};

// One reported shape pair of a step: the argument of the collision messages.
struct PhysicsContactRecord {
  int32_t events = 0;  // 4 touch found, 8 touch persists, 16 touch lost
  uint8_t receiverSide = 0;  // 0 while side A receives a message, 1 while side B does
  Rigidbody* rigidbodyA = nullptr;
  Rigidbody* rigidbodyB = nullptr;
  Collider* colliderA = nullptr;
  Collider* colliderB = nullptr;
  Vector3f totalImpulse{0.0f, 0.0f, 0.0f};
  Vector3f relativeVelocity{0.0f, 0.0f, 0.0f};
  // At most 16, in the kit's order.
  const PhysicsContactPoint* points = nullptr;
  uint32_t pointCount = 0;
  uint32_t firstPoint = 0;
};

// The physic material class as references name and test it; the class itself is PhysicMaterial, which
// builds on this header. Never made: objects of the class are found through the reference.
class PhysicMaterialReference : public Object {
 public:
  static constexpr int kStaticClassID = kClassIDPhysicMaterial;
  PhysicMaterialReference() = delete;
};

// The kit's entry points the class start-up calls; tests hand in failing ones.
struct PhysicsKitEntries {
  kit3d::Foundation* (*createFoundation)(uint32_t version, kit3d::AllocatorCallback& allocator,
                                         kit3d::ErrorCallback& errors) = &kit3d::CreateFoundation;
  kit3d::Physics* (*createPhysics)(uint32_t version, kit3d::Foundation& foundation,
                                   const kit3d::TolerancesScale& scale) = &kit3d::CreatePhysics;
};

class PhysicsManager : public GlobalGameManager, public kit3d::SimulationEventCallback {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDPhysicsManager;
  static constexpr int kSerializedVersion = 2;
  static constexpr int kLayerCount = 32;
  static constexpr int kDefaultSolverIterationCount = 6;
  static constexpr uint32_t kKitErrorLevel = 0xFFFFFF7Du;  // all but debug (2) and performance (128) warnings

  PhysicsManager(MemLabel label, CreationMode mode);
  ~PhysicsManager() override;

  int GetClassID() const override { return kClassIDPhysicsManager; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();
  static void InitializeClassWithKit(const PhysicsKitEntries& kit);
  static void CleanupClass();

  // True exactly when bit layer2 of row layer1 is clear; layers outside 0..31 are reported and collide.
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;
  // The colliders the two shapes' filter words name, when both do, asked whether they ignore each other.
  bool IsColliderPairIgnored(const kit3d::FilterData& a, const kit3d::FilterData& b) const;
  void SetDefaultContactOffset(float offset);
  float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
  float GetSleepThreshold() const { return m_SleepThreshold; }
  int32_t GetSolverIterationCount() const { return m_SolverIterationCount; }
  const Vector3f& GetGravity() const { return m_Gravity; }
  float GetBounceThreshold() const { return m_BounceThreshold; }
  bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
  bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
  const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
  PPtr<PhysicMaterialReference> GetDefaultMaterial() const { return m_DefaultMaterial; }
  double GetSimulationTime() const { return m_SimulationTime; }
  bool IsRigidbodyClassRegistered() const { return m_RigidbodyClassRegistered; }

  // The interpolated bodies, newest first; a record is in the list at most once.
  void LinkInterpolationRecord(RigidbodyInterpolationRecord& record);
  void UnlinkInterpolationRecord(RigidbodyInterpolationRecord& record);
  RigidbodyInterpolationRecord* GetInterpolatedBodies() const { return m_InterpolatedBodies; }

  // The default material's values onto the kit's default material: the referenced physic material's, or
  // friction 0.6 and restitution 0 without one.
  void UpdateDefaultMaterial();
  // After a scene unload: a main scene left with no actors is made again.
  void RecreateScene();

  // The step side, run by the player loop's physics slots.
  void FixedUpdate();
  void UpdateInterpolation();
  // The same at a frame time, the time of the last fixed step and the fixed step's length.
  void UpdateInterpolation(double frameTime, double fixedTime, float fixedDelta);
  void ResetInterpolation();
  void LateFrameUpdate();
  void FinishClothSkinning();
  // A broken kit joint's component, by instance ID, for the dispatch after the step; an ID that resolves
  // to no live object is dropped.
  void QueueBrokenJoint(int32_t instanceID);
  void SetTransformMessageEnabled(bool enabled);
  bool GetTransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
  void LinkRigidbodyAtDepth(int depth, RigidbodyDepthLink& link);
  void UnlinkRigidbodyDepth(RigidbodyDepthLink& link);
  void LinkDeferredReport(PhysicsDeferredReport& report);
  void UnlinkDeferredReport(PhysicsDeferredReport& report);
  void PromoteTriggerStayPairs(const Collider& collider);
  void PromoteTriggerStayPairs(const Rigidbody& body);
  void EndTriggerPairs(const Collider& collider);
  void EndTriggerPairs(const Rigidbody& body);
  // The interpolation time of a frame: the frame time less the last fixed step's, subtracted in double
  // so that it stays fine after hours of play.
  static float InterpolationTime(double frameTime, double fixedTime);

  // Scene queries of the main scene, along a ray of unit direction (PhysicsQuery.cpp). Trigger policy: 0
  // m_QueriesHitTriggers, 1 no triggers, 2 triggers too. An endless maximum distance is the largest
  // finite one. The closest hit leaves hit as it was when there is none; every hit goes, in the kit's
  // order, into the manager's own list, which the next all-hits query replaces.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask, int32_t triggerPolicy);
  const dynamic_array<RaycastHit>& RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                              int32_t triggerPolicy);

  // The kit's reports of a step, recorded while it fetches.
  void onContact(const kit3d::ContactPairHeader& header, const kit3d::ContactPair* pairs, uint32_t count) override;
  void onTrigger(kit3d::TriggerPair* pairs, uint32_t count) override;
  // Queues the joint component each broken kit joint's user data names.
  void onConstraintBreak(kit3d::D6Joint* const* joints, uint32_t count) override;

  // The serialized settings, in transfer order; the data builder sets them by their serialized names.
  Vector3f m_Gravity{0.0f, -9.81f, 0.0f};
  PPtr<PhysicMaterialReference> m_DefaultMaterial;
  float m_BounceThreshold = 2.0f;
  float m_SleepThreshold = 0.005f;
  float m_DefaultContactOffset = 0.01f;
  int32_t m_SolverIterationCount = kDefaultSolverIterationCount;
  bool m_QueriesHitTriggers = true;
  bool m_EnableAdaptiveForce = false;
  std::vector<uint32_t> m_LayerCollisionMatrix;

 private:
  struct TriggerRecord {
    uint32_t status;
    Collider* trigger;
    Collider* other;
  };
  // Ordered by the kit shapes' creation serials, not their addresses, so that the stay messages come in
  // the same order on every run.
  using TriggerKey = std::pair<uint32_t, uint32_t>;
  struct TriggerPairEntry {
    bool erase = false;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
  };
  using TriggerPairMap = std::map<TriggerKey, TriggerPairEntry>;
  void ProcessDeferredReports();
  void WriteBack();
  void ProcessRecordedReports();
  void ProcessTriggerEnterExit();
  void ProcessTriggerStay();
  void ProcessContacts();
  void ProcessJointBreaks();
  void StepClothScene();
  // The cloth scene goes with the kit it was made of.
  static void ReleaseClothScene();
  void SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message);
  void EraseMarkedTriggerPairs();
  void Mark(TriggerPairMap& map, std::vector<TriggerKey>& eraseList, TriggerPairMap::iterator entry);
  bool WantsTriggerStay(const Collider& trigger, const Collider& other) const;
  template <class Match>
  void EndTriggerPairsWhere(Match match);
  template <class Match>
  void PromoteTriggerStayPairsWhere(Match match);

  std::vector<TriggerRecord> m_TriggerRecords;
  std::vector<PhysicsContactRecord> m_ContactRecords;
  std::vector<PhysicsContactPoint> m_ContactPoints;
  std::vector<int32_t> m_BrokenJoints;
  TriggerPairMap m_TriggerPairsA, m_TriggerPairsB;
  std::vector<TriggerKey> m_EraseListA, m_EraseListB;
  RigidbodyDepthLink* m_DepthHeads[64] = {};
  RigidbodyDepthLink* m_DepthTails[64] = {};
  PhysicsDeferredReport* m_DeferredReports = nullptr;
  Object* m_DefaultMaterialCache = nullptr;
  RigidbodyInterpolationRecord* m_InterpolatedBodies = nullptr;
  double m_SimulationTime = 0.0;
  bool m_TransformMessagesEnabled = true;
  bool m_RigidbodyClassRegistered = false;
  dynamic_array<int32_t> m_ColliderClassIDs{kMemPhysics};
  // The all-hits raycast's touches, as the kit hands them over, and its results.
  static constexpr uint32_t kRaycastTouchCapacity = 128;
  kit3d::RaycastHit m_RaycastTouches[kRaycastTouchCapacity];
  dynamic_array<RaycastHit> m_RaycastHits{kMemPhysics};
};

// Null before the manager exists.
inline PhysicsManager* GetPhysicsManagerPtr() { return ManagerOfClass<PhysicsManager>(kManagerSlotPhysicsManager); }

// The process-wide kit objects; null without the kit.
kit3d::Physics* GetPhysicsSDK();
kit3d::Scene* GetPhysicsScene();
// The first material the kit's physics object made: the one of every shape without a physic material.
kit3d::Material* GetDefaultKitMaterial();

// The main scene's filter shader: suppresses pairs that never collide, asks triggers for touch reports
// and other pairs for contacts, and continuous detection where a body asks for it against the other's kind.
uint16_t PhysicsSimulationFilterShader(kit3d::FilterObjectAttributes attributes0, kit3d::FilterData data0,
                                       kit3d::FilterObjectAttributes attributes1, kit3d::FilterData data1,
                                       uint16_t& pairFlags, const void* constantBlock, uint32_t constantBlockSize);

// What the player loop's physics slots run, each on the manager of slot 9 (nothing without one): the step
// in every fixed step, interpolation after the fixed-step loop, nothing while time stands still, the
// late-frame step, and the reset of interpolated bodies before the first fixed step of a frame.
void PhysicsFixedUpdateHook();
void PhysicsAfterFixedLoopHook();
void PhysicsZeroTimeScaleHook();
void PhysicsLateFrameHook();
void PhysicsFirstFixedStepHook();

// Runs RecreateScene on the manager in slot 9; in the scenes-unloaded callbacks from the class start-up.
void PhysicsSceneResetCallback();

template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  constexpr uint32_t kEditorHidden = 0x800;
  const bool reading = TransferFunction::IsReading();
  const bool withKit = GetPhysicsSDK() != nullptr;
  transfer.Transfer(m_Gravity, "m_Gravity", kEditorHidden);
  transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kEditorHidden);
  transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kEditorHidden);
  // Read into copies: without the kit the stored values are not taken, and the contact offset and the
  // solver count are checked on the way in.
  float sleepThreshold = m_SleepThreshold;
  transfer.Transfer(sleepThreshold, "m_SleepThreshold");
  float contactOffset = m_DefaultContactOffset;
  transfer.Transfer(contactOffset, "m_DefaultContactOffset");
  int32_t solverIterations = m_SolverIterationCount;
  transfer.Transfer(solverIterations, "m_SolverIterationCount");
  if (reading) {
    if (withKit) {
      m_SleepThreshold = sleepThreshold;
      m_SolverIterationCount = solverIterations < 1 ? 1 : (solverIterations > 100 ? 100 : solverIterations);
    }
    SetDefaultContactOffset(contactOffset);
  }
  if (transfer.IsOldVersion(1))
    transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
  else
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
  transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
  transfer.Align();
  transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
}
