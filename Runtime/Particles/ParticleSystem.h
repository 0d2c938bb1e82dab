#pragma once
// The component that owns one particle effect: its main settings, its seventeen modules, its particles
// and its runtime state. Scenes and scripts start it (Play); the manager updates every playing system
// once per frame in jobs (ParticleSystemManager.h): a preparation on the main thread, the update on a
// worker, a finishing step on the main thread. Every main-thread operation that touches particles first
// completes the outstanding jobs.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleArrays.h"

class Transform;

enum ParticleScalingMode : int32_t {
  kParticleScalingHierarchy = 0,
  kParticleScalingLocal = 1,
  kParticleScalingShape = 2,
};

// The main settings block: stored inline at the top of the system's record.
struct ParticleMainSettings {
  ParticleMainSettings();
  // lengthInSec to [0.1, 100000], the start delay's scalar to ≥ 0 (polynomials rebuilt), speed to ≥ 0.
  void Check();

  MinMaxCurve startDelay;
  float lengthInSec = 5.0f;
  float speed = 1.0f;
  uint32_t randomSeed = 0;
  bool looping = true;
  bool prewarm = false;
  bool playOnAwake = true;
  bool moveWithTransform = true;
  int32_t scalingMode = kParticleScalingLocal;
};

// Recorded instead of particles by a closed-form run.
struct ParticleEmissionBatch {
  float time;
  float age;
  float accumulator;
  float spacingStep;
  int32_t count;
  int64_t timeCount;
  int64_t reserved;
};

class ParticleSystem;

// A child system as its parent's update sees it this frame, built on the main thread before the jobs: the
// child's emission settings (read only while jobs run), a generator of its own for the counts, the start
// delay and duration of a birth child, and the child itself, touched only on the main thread.
struct SubEmitterTemplate {
  ParticleSystem* system;
  const EmissionModule* emission;
  ParticleRandom random;
  float startDelay;
  float duration;  // the largest finite float for a looping child
  float lengthInSec;
};

// One sub-emission waiting for the main thread.
struct SubEmissionRequest {
  float spacing;
  float accumulator;
  Vector3f position;  // world space
  Vector3f velocity;  // world space
  int32_t kind;       // SubEmitterType
  int32_t index;      // the slot among the resolving children of that kind
  int32_t count;
  int32_t timeCount;
  float dt;
  float time;
  float age;
};

struct ParticleSystemRunState {
  ParticleSystemRunState();

  float accumulatedTime = 0.0f;
  float startDelayLeft = 0.0f;
  bool playing = false;
  bool restartOnPlay = true;
  bool stopEmitting = false;
  int64_t rayBudget = 0;
  uint64_t rayCursor = 0;
  bool isSubEmitter = false;
  bool deferSubEmission = false;
  bool supportsProcedural = true;
  bool proceduralBlocked = false;
  bool scalingModeChanged = false;
  bool culled = false;
  bool firstUpdate = true;
  double cullTime = 0.0;
  double stopTime = 0.0;
  Matrix4x4f localToWorld;
  Matrix4x4f worldToLocal;
  Vector3f previousEmitterPosition{0.0f, 0.0f, 0.0f};
  Vector3f emitterVelocity{0.0f, 0.0f, 0.0f};
  Vector3f shapeScale{1.0f, 1.0f, 1.0f};
  Vector3f particleScale{1.0f, 1.0f, 1.0f};
  MinMaxAABB bounds{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
  float time = 0.0f;
  dynamic_array<ParticleEmissionBatch> emissionBatches;
  ParticleEmissionState emission;
  // The external-forces module's copy of the wind zones, from the preparation to the end of the update.
  WindZoneRecord* windZones = nullptr;
  uint64_t windZoneCount = 0;
};

// The main particle set and the eight modules that geometry jobs evaluate, in one reference-counted block
// (the set's count): whoever drops the last reference frees them together, even after the system is gone.
struct ParticleSharedData {
  ParticleArrays particles;
  InitialModule initial;
  SizeModule size;
  RotationModule rotation;
  ColorModule color;
  UVModule uv;
  SizeBySpeedModule sizeBySpeed;
  RotationBySpeedModule rotationBySpeed;
  ColorBySpeedModule colorBySpeed;

  void Retain() { particles.Retain(); }
  // Frees the block when this was the last reference.
  static void Release(ParticleSharedData* shared);
};

class ParticleSystem : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDParticleSystem;
  static constexpr int kSerializedVersion = 2;

  ParticleSystem(MemLabel label, CreationMode mode);
  ~ParticleSystem() override;

  int GetClassID() const override { return kClassIDParticleSystem; }
  void AfterLoad(int mode) override;
  void SmartReset() override;
  void Deactivate(int mode) override;
  static void InitializeClass();
  static void CleanupClass();

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void Play(bool allowPrewarm = true);
  void Clear(bool finish, bool keepPlaying);
  void StopAndClear();
  void Simulate(bool restart, float t);
  void RefreshEmitterTransform();
  // The simulation matrix, shape scale and particle scale that RefreshEmitterTransform would store.
  void ComputeEmitterMatrix(Matrix4x4f& matrix, Vector3f& shapeScale, Vector3f& particleScale) const;
  ParticleSystem* GetRootSystem();
  void SetPlayOnAwakeRecursive(bool value);
  void OnTransformChanged(int32_t mask);
  bool IsPlaying() const { return m_State.playing; }
  // The initial, emission, shape and collision generators from randomSeed (or the seed counter).
  void ResetSeeds();
  bool CanBeProcedural() const;
  bool CanCull() const;
  // Parks an invisible system outside the update (while the world plays).
  void Cull();
  // The renderer's notices; nothing while the system has no renderer.
  void OnBecameInvisible();
  // Back from culled: fast-forwarded over the time it was parked (by whole cycles when looping), or
  // cleared when everything it emitted would have died.
  void OnBecameVisible();

  // The frame's steps (ParticleSystemUpdate.cpp).
  void PrepareUpdate(bool fixedStep, float dt);
  static void UpdateJob(ParticleSystem& system, bool fixedStep, bool procedural, int64_t rayBudget, float dt);
  void FinishUpdate();
  void UpdateParticles(ParticleArrays& set, size_t first, float dt);
  // Removes particle index by moving particle last into its slot; the caller shrinks the set. The death
  // sub-emitters act on it first.
  void KillParticle(ParticleArrays& set, size_t index, size_t last);
  // The collision sub-emitters at particle index, which just hit something.
  void TriggerCollisionSubEmitters(ParticleArrays& set, size_t index);
  // The birth sub-emitters over particles first .. end − 1 after a step of dt.
  void EmitBirth(ParticleArrays& set, size_t first, size_t end, float dt);
  // One trigger of child slot of kind at particle index: the child's emission over (time − window, time],
  // emitted at once or queued while the update runs in a job (the surplus beyond the queue's room is lost).
  void TriggerSubEmitter(ParticleArrays& set, int32_t kind, int32_t slot, size_t index, float time, float window,
                         float duration, float& accumulator);
  // The emission a request asks for, into target's staging or main set.
  static void EmitFromRequest(ParticleSystem& target, const SubEmissionRequest& request, bool useStaging);
  // An upper bound of the particle-steps this update may take (sizes the request queue).
  int32_t EstimateEmissionEvents(float dt, bool fixedStep);
  int32_t GetPendingSubEmissionCapacity() const { return m_PendingCapacity; }
  size_t GetPendingSubEmissionCount() const { return m_Pending.size(); }
  // The requests queue is never larger than this.
  static constexpr int32_t kMaxPendingSubEmissions = 1024;
  // The simulation modules after the initial module's step, in their order, over particles first .. end − 1.
  bool HasStepModules() const;
  void RunStepModules(ParticleArrays& set, size_t first, size_t end, float dt);
  void ComputeBounds();
  AABB GetWorldBounds() const;
  void MergeStaging();
  static float GetStepSize(bool fixedStep, float c);
  void EnsureParticleGroups();
  int32_t EstimateMaxParticles() const;
  // Creates and initialises count particles in the main set.
  void EmitParticles(ParticleArrays& set, int32_t timeCount, int32_t count, float time, float dt, float remaining);
  // Runs the whole frame synchronously: the preparation, the update and the finishing step.
  void UpdateSynchronously(bool procedural, float dt);

  ParticleMainSettings& Settings() { return m_Settings; }
  const ParticleMainSettings& Settings() const { return m_Settings; }
  ParticleSystemRunState& State() { return m_State; }
  const ParticleSystemRunState& State() const { return m_State; }
  ParticleArrays& Particles() { return m_Shared->particles; }
  const ParticleArrays& Particles() const { return m_Shared->particles; }
  ParticleSharedData& Shared() { return *m_Shared; }
  ParticleArrays& Staging() { return m_Staging; }

  int32_t m_ManagerIndex = -1;
  float m_UpdateDeltaTime = 1.0f;
  int32_t m_CollisionQualitySeen = 0;
  uint8_t m_CollisionSkipReload = 0;
  uint8_t m_CollisionSkipCounter = 0;
  int32_t m_RayBudget = 0;

  InitialModule& Initial() { return *m_Initial; }
  const InitialModule& Initial() const { return *m_Initial; }
  ShapeModule m_Shape;
  EmissionModule m_Emission;
  SizeModule* m_Size;
  RotationModule* m_Rotation;
  ColorModule* m_Color;
  UVModule* m_UV;
  VelocityModule* m_Velocity;
  InheritVelocityModule* m_InheritVelocity;
  ForceModule* m_Force;
  ExternalForcesModule* m_ExternalForces;
  ClampVelocityModule* m_ClampVelocity;
  SizeBySpeedModule* m_SizeBySpeed;
  RotationBySpeedModule* m_RotationBySpeed;
  ColorBySpeedModule* m_ColorBySpeed;
  CollisionModule* m_Collision;
  SubModule* m_Sub;

 private:
  void SubStepLoop(size_t first, bool procedural, float baseStep);
  void InitializeNewParticles(ParticleArrays& set, size_t first, const ParticleEmissionState& emission,
                              const Vector3f& emitterVelocity, const Matrix4x4f& matrix, float dt, float time,
                              float remaining, int32_t timeCount);
  bool PlanSimulation(float t, float& simulated);
  void RecordEmissionBatch(int32_t timeCount, int32_t count, float time, float step);
  void EvaluateProcedural();
  void ConvertVersionOneInheritVelocity();
  Transform* GetEmitterTransform() const;

  void BuildSubEmitterTemplates(bool fixedStep, float dt);
  void ServeRequests();
  void FreeSubEmitterTemplates();

  ParticleSharedData* m_Shared;
  ParticleArrays m_Staging;
  dynamic_array<SubEmitterTemplate> m_SubTemplates[3];
  dynamic_array<SubEmissionRequest> m_Pending;
  int32_t m_PendingCapacity = 0;
  ParticleMainSettings m_Settings;
  ParticleSystemRunState m_State;
  InitialModule* m_Initial;
};

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  const int32_t scalingModeBefore = m_Settings.scalingMode;
  transfer.Transfer(m_Settings.lengthInSec, "lengthInSec");
  bool versionOne = false;
  if constexpr (TransferFunction::IsReading()) versionOne = transfer.IsStoredVersionAtMost(1);
  if (versionOne) {
    transfer.Transfer(m_Settings.startDelay.scalar, "startDelay");
    m_Settings.startDelay.Refresh();
  } else {
    transfer.Transfer(m_Settings.startDelay, "startDelay");
  }
  transfer.Transfer(m_Settings.speed, "speed");
  transfer.Transfer(m_Settings.randomSeed, "randomSeed");
  transfer.Transfer(m_Settings.looping, "looping");
  transfer.Transfer(m_Settings.prewarm, "prewarm");
  transfer.Transfer(m_Settings.playOnAwake, "playOnAwake");
  transfer.Transfer(m_Settings.moveWithTransform, "moveWithTransform");
  if (versionOne)
    m_Settings.scalingMode = kParticleScalingShape;
  else
    transfer.Transfer(m_Settings.scalingMode, "scalingMode");
  m_Settings.Check();

  transfer.Transfer(*m_Initial, "InitialModule");
  m_Initial->CheckConsistency();
  transfer.Transfer(m_Shape, "ShapeModule");
  m_Shape.CheckConsistency();
  transfer.Transfer(m_Emission, "EmissionModule");
  m_Emission.CheckConsistency();
  transfer.Transfer(*m_Size, "SizeModule");
  transfer.Transfer(*m_Rotation, "RotationModule");
  transfer.Transfer(*m_Color, "ColorModule");
  transfer.Transfer(*m_UV, "UVModule");
  m_UV->CheckConsistency();
  transfer.Transfer(*m_Velocity, "VelocityModule");
  transfer.Transfer(*m_InheritVelocity, "InheritVelocityModule");
  transfer.Transfer(*m_Force, "ForceModule");
  transfer.Transfer(*m_ExternalForces, "ExternalForcesModule");
  transfer.Transfer(*m_ClampVelocity, "ClampVelocityModule");
  m_ClampVelocity->CheckConsistency();
  transfer.Transfer(*m_SizeBySpeed, "SizeBySpeedModule");
  m_SizeBySpeed->CheckConsistency();
  transfer.Transfer(*m_RotationBySpeed, "RotationBySpeedModule");
  m_RotationBySpeed->CheckConsistency();
  transfer.Transfer(*m_ColorBySpeed, "ColorBySpeedModule");
  m_ColorBySpeed->CheckConsistency();
  transfer.Transfer(*m_Collision, "CollisionModule");
  m_Collision->CheckConsistency();
  transfer.Transfer(*m_Sub, "SubModule");

  if constexpr (TransferFunction::IsReading()) {
    m_State.supportsProcedural = CanBeProcedural();
    m_State.proceduralBlocked = true;
    if (m_Settings.scalingMode != scalingModeBefore) m_State.scalingModeChanged = true;
    if (versionOne) ConvertVersionOneInheritVelocity();
  }
}
