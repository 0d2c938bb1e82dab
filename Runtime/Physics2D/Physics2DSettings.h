#pragma once
// The project's 2D physics settings: gravity, solver iterations, the Box2D tuning values, the query
// switches and the layer collision matrix. A global manager in its slot of the manager table; loading it
// pushes gravity and tuning into the 2D world. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/NamedPPtr.h"

class Physics2DSettings : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDPhysics2DSettings;
  static constexpr int kSerializedVersion = 2;
  static constexpr int kLayerCount = 32;
  static constexpr float kDegreesToRadians = 0.017453292f;

  Physics2DSettings(MemLabel label, CreationMode mode);
  ~Physics2DSettings() override;

  int GetClassID() const override { return kClassIDPhysics2DSettings; }
  void Reset() override;
  void CheckConsistency() override;
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Whether layers a and b do not collide. A layer outside 0..31 is reported and counts as colliding.
  bool GetIgnoreLayerCollision(int a, int b) const;
  // Writes the tuning values into the Box2D the engine links.
  void ApplySolverTuning() const;
  // Gives the world the settings' gravity; a non-zero gravity wakes the sleeping dynamic bodies it pulls.
  void ApplyGravity() const;

  dynamic_array<uint32_t> m_LayerCollisionMatrix;
  NamedPPtr<"PPtr<PhysicsMaterial2D>"> m_DefaultMaterial;
  Vector2f m_Gravity{0.0f, -9.81f};
  int32_t m_VelocityIterations = 8;
  int32_t m_PositionIterations = 3;
  float m_VelocityThreshold = 1.0f;
  float m_MaxLinearCorrection = 0.2f;
  float m_MaxAngularCorrection = 8.0f;  // degrees
  float m_MaxTranslationSpeed = 100.0f;
  float m_MaxRotationSpeed = 360.0f;  // degrees
  float m_MinPenetrationForPenalty = 0.01f;
  float m_BaumgarteScale = 0.2f;
  float m_BaumgarteTimeOfImpactScale = 0.75f;
  float m_TimeToSleep = 0.5f;  // seconds
  float m_LinearSleepTolerance = 0.01f;
  float m_AngularSleepTolerance = 2.0f;  // degrees
  bool m_QueriesHitTriggers = true;
  bool m_QueriesStartInColliders = true;
  bool m_ChangeStopsCallbacks = false;
};

template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Gravity, "m_Gravity");
  transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
  transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
  transfer.Transfer(m_PositionIterations, "m_PositionIterations");
  transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
  transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
  transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
  transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
  transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
  transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
  transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
  transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
  transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
  transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
  transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
  transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
  transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
  transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
  transfer.Align();
  transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix");
}

// The settings in their slot, or null before the global managers are loaded.
inline Physics2DSettings* GetPhysics2DSettingsPtr() {
  return ManagerOfClass<Physics2DSettings>(kManagerSlotPhysics2DSettings);
}
Physics2DSettings& GetPhysics2DSettings();
