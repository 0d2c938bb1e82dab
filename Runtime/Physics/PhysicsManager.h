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
#include <vector>

#include "Platform/Physics3D/Kit.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"

struct RigidbodyInterpolationRecord;

// The physic material class as references name and test it; the class itself is built with the colliders.
// Never made: objects of the class are found through the reference.
class PhysicMaterialReference : public Object {
 public:
  static constexpr int kStaticClassID = kClassIDPhysicMaterial;
  PhysicMaterialReference() = delete;
};

// What the components built beside the manager do for it: the physic materials (copy one onto a kit
// material, release and re-create the kit materials of them all around a scene re-creation) and the
// character-controller manager over the main scene. An empty entry is skipped.
struct PhysicsComponentHooks {
  void (*copyMaterialToKit)(Object& material, kit3d::Material& kitMaterial) = nullptr;
  void (*releaseKitMaterials)() = nullptr;
  void (*recreateKitMaterials)() = nullptr;
  void (*createControllerManager)(kit3d::Scene& scene) = nullptr;
  void (*releaseControllerManager)() = nullptr;
};
// hooks is kept, not copied; null empties every entry.
void SetPhysicsComponentHooks(const PhysicsComponentHooks* hooks);

// The kit's entry points the class start-up calls; tests hand in failing ones.
struct PhysicsKitEntries {
  kit3d::Foundation* (*createFoundation)(uint32_t version, kit3d::AllocatorCallback& allocator,
                                         kit3d::ErrorCallback& errors) = &kit3d::CreateFoundation;
  kit3d::Physics* (*createPhysics)(uint32_t version, kit3d::Foundation& foundation,
                                   const kit3d::TolerancesScale& scale) = &kit3d::CreatePhysics;
};

class PhysicsManager : public GlobalGameManager {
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
  // Colliders are not built yet: no pair of them is ignored on its own.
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
  Object* m_DefaultMaterialCache = nullptr;
  RigidbodyInterpolationRecord* m_InterpolatedBodies = nullptr;
  double m_SimulationTime = 0.0;
  bool m_TransformMessagesEnabled = true;
  bool m_RigidbodyClassRegistered = false;
  dynamic_array<int32_t> m_ColliderClassIDs{kMemPhysics};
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
