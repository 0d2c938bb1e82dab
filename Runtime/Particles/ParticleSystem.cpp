/*
 * Drives one emitter through its life: building and freeing its modules, deriving its matrices,
 * and starting, stopping, parking and catching up its simulation. Playback is a set of flags in
 * m_State; Play, Clear, Cull and Simulate change them and enter or remove the system from the
 * manager. Simulate first lets PlanSimulation choose the stretch worth computing, then
 * UpdateSynchronously runs prepare, job and finish on the calling thread. Modules the jobs also
 * need live in a reference-counted shared block that the system only points into. Code that clears
 * the particles sets stopEmitting beforehand when playback should end too, because Clear acts on
 * that flag.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Particles/Modules/MeshShape.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Settings/TimeManager.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ParticleSystem)

namespace {

// Holds the manager that InitializeClass creates and CleanupClass deletes. The helpers below ask
// GetParticleSystemManagerPtr instead and do nothing when it returns null.
ParticleSystemManager* gOwnedManager = nullptr;

double Now() {
  TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetCurTime() : 0.0;
}

void RegisterWithManager(ParticleSystem& system) {
  if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->Register(system);
}

void UnregisterFromManager(ParticleSystem& system) {
  if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->Unregister(system);
}

void SyncAllJobs(bool waitForGeometryFence) {
  if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->SyncJobs(waitForGeometryFence);
}

void HandleTransformChanged(Object* receiver, int32_t, MessageData* data) {
  // A message without data counts as mask 0, which still waits for the jobs but propagates no
  // setting.
  static_cast<ParticleSystem*>(receiver)->OnTransformChanged(data != nullptr ? data->intValue : 0);
}

// After a scene load: freshly loaded systems are simulated once at once.
void UpdateAllNowAfterSceneLoad() {
  ParticleSystemManager* manager = GetParticleSystemManagerPtr();
  TimeManager* time = GetTimeManagerPtr();
  if (manager != nullptr) manager->UpdateAllNow(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// The mesh shapes' messages: their mesh data is not cached yet, so there is nothing to forget or rebuild.
void HandleShapeMeshModified(Object* receiver, int32_t, MessageData*) {
  static_cast<ParticleSystem*>(receiver)->m_Shape.BuildTriangleList();
}

void HandleShapeMeshDeleted(Object* receiver, int32_t, MessageData*) { static_cast<ParticleSystem*>(receiver)->m_Shape.OnMeshDeleted(); }

template <class T>
T* NewModule() {
  return NewObjectWithLabel<T>(kMemParticles, __FILE__, __LINE__);
}

template <class T>
void DeleteModule(T*& module) {
  // The label has to be the one NewModule allocated with. Modules inside m_Shared must not come
  // here, since they are members of that block and not allocations of their own.
  DeleteObjectWithLabel(module, kMemParticles);
  module = nullptr;
}

// The first output of a generator seeded with randomSeed itself.
float StartDelayFraction(uint32_t randomSeed) {
  // A separate generator leaves the modules' random sequences untouched, and the same seed gives
  // the same delay at every restart. Seed 0 is used as it is here, without drawing from the shared
  // seed counter.
  ParticleRandom random(randomSeed);
  return random.NextFraction();
}

}  // namespace

void ParticleSharedData::Release(ParticleSharedData* shared) {
  // The reference count sits in the particle arrays, and whoever drops the last reference deletes
  // the whole block. The label matches the allocation in the ParticleSystem constructor.
  if (shared != nullptr && shared->particles.Release()) DeleteObjectWithLabel(shared, kMemNewDelete);
}

ParticleMainSettings::ParticleMainSettings() {
  startDelay.scalar = 0.0f;
  // Refresh follows a direct write to a curve's scalar here, in Check and in
  // ConvertVersionOneInheritVelocity; keep the pair together when adding another write.
  startDelay.Refresh();
}

void ParticleMainSettings::Check() {
  // The duration must stay above zero: PlanSimulation takes remainders by it and adds it
  // repeatedly until a negative start time turns non-negative. A stored 0 becomes 0.1.
  lengthInSec = std::clamp(lengthInSec, 0.1f, 100000.0f);
  startDelay.scalar = std::max(startDelay.scalar, 0.0f);
  startDelay.Refresh();
  speed = std::max(speed, 0.0f);
}

ParticleSystemRunState::ParticleSystemRunState() : emissionBatches(kMemDynamicArray) {
  localToWorld.SetIdentity();
  worldToLocal.SetIdentity();
}

// Two kinds of module pointer are set up here. Those built with NewModule belong to this object
// and are deleted one by one in the destructor; those left null in the list are aliases into
// m_Shared.
ParticleSystem::ParticleSystem(MemLabel label, CreationMode mode)
    : Component(label, mode),
      m_Size(nullptr),
      m_Rotation(nullptr),
      m_Color(nullptr),
      m_UV(nullptr),
      m_Velocity(NewModule<VelocityModule>()),
      m_InheritVelocity(NewModule<InheritVelocityModule>()),
      m_Force(NewModule<ForceModule>()),
      m_ExternalForces(NewModule<ExternalForcesModule>()),
      m_ClampVelocity(NewModule<ClampVelocityModule>()),
      m_SizeBySpeed(nullptr),
      m_RotationBySpeed(nullptr),
      m_ColorBySpeed(nullptr),
      m_Collision(NewModule<CollisionModule>()),
      m_Sub(NewModule<SubModule>()),
      m_Shared(NewObjectWithLabel<ParticleSharedData>(kMemNewDelete, __FILE__, __LINE__)),
      m_Initial(nullptr) {
  // The aliases can be taken only once m_Shared exists. They stay valid as long as this system
  // keeps its reference, so module values are replaced by assignment and never by swapping the
  // pointer.
  m_Initial = &m_Shared->initial;
  m_Size = &m_Shared->size;
  m_Rotation = &m_Shared->rotation;
  m_Color = &m_Shared->color;
  m_UV = &m_Shared->uv;
  m_SizeBySpeed = &m_Shared->sizeBySpeed;
  m_RotationBySpeed = &m_Shared->rotationBySpeed;
  m_ColorBySpeed = &m_Shared->colorBySpeed;
  m_Shape.meshState = NewObjectWithLabel<ShapeMeshState>(kMemParticles, __FILE__, __LINE__, this);
}

ParticleSystem::~ParticleSystem() {
  // Jobs may still be working on this system's modules and arrays, so they are waited for before
  // anything is freed.
  if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) {
    manager->SyncJobs(false);
    manager->Unregister(*this);
  }
  ExternalForcesModule::FreeWindZones(m_State);
  DeleteModule(m_Velocity);
  DeleteModule(m_InheritVelocity);
  DeleteModule(m_Force);
  DeleteModule(m_ExternalForces);
  DeleteModule(m_ClampVelocity);
  DeleteModule(m_Collision);
  DeleteModule(m_Sub);
  DeleteModule(m_Shape.meshState);
  // Drops only this system's reference; the block outlives the system if another holder remains.
  // The alias pointers are dead from here on.
  ParticleSharedData::Release(m_Shared);
}

void ParticleSystem::InitializeClass() {
  if (gOwnedManager == nullptr) gOwnedManager = NewObjectWithLabel<ParticleSystemManager>(kMemParticles, __FILE__, __LINE__);
  GetGlobalCallbacks().SceneIntegratedCallbacks.Register(&UpdateAllNowAfterSceneLoad);
  GameObject::RegisterMessageHandler(kClassIDParticleSystem, Messages::kOnTransformChanged, &HandleTransformChanged,
                                     kMessageParamInt);
  GameObject::RegisterMessageHandler(kClassIDParticleSystem, Messages::kOnDidModifyMeshDelete, &HandleShapeMeshDeleted,
                                     Messages::kOnDidModifyMeshDelete.parameterType);
  GameObject::RegisterMessageHandler(kClassIDParticleSystem, Messages::kOnDidModifyMesh, &HandleShapeMeshModified,
                                     kMessageParamNone);
}

void ParticleSystem::CleanupClass() {
  GetGlobalCallbacks().SceneIntegratedCallbacks.Unregister(&UpdateAllNowAfterSceneLoad);
  if (gOwnedManager != nullptr) DeleteObjectWithLabel(gOwnedManager, kMemParticles);
  gOwnedManager = nullptr;
}

// Modules whose randomSeed is 0 draw from one process-wide counter, so the order of these calls
// decides which value each module gets. AfterLoad seeds collision before shape, so replacing its
// calls with this method would change the numbers drawn.
void ParticleSystem::ResetSeeds() {
  m_Initial->ResetSeed(m_Settings);
  m_Emission.ResetSeed(m_Settings);
  m_Shape.ResetSeed(m_Settings);
  m_Collision->ResetSeed(m_Settings);
}

void ParticleSystem::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  m_Initial->ResetSeed(m_Settings);
  m_Emission.ResetSeed(m_Settings);
  m_Collision->ResetSeed(m_Settings);
  m_Shape.ResetSeed(m_Settings);
  m_Shape.ResolveMesh();
  GameObject* owner = GetGameObjectPtr();
  if (mode != 0 && owner != nullptr && owner->IsActive()) {
    // The matrices are brought up to date before Play, which for a prewarmed looping system
    // simulates at once. Modes 0 and 16 never start playback here.
    RefreshEmitterTransform();
    m_State.proceduralBlocked = false;
    if (::IsPlaying() && mode != 16 && m_Settings.playOnAwake) Play(true);
  }
  // A system loaded with live particles is registered even when it is not playing.
  if (Particles().Count() > 0 || m_State.playing) RegisterWithManager(*this);
}

// Returns the system to default values in place. Failing to add the renderer is only logged, and
// the reset goes on.
void ParticleSystem::SmartReset() {
  // A system comes with a renderer to draw it, its material slot empty.
  if (GameObject* owner = GetGameObjectPtr(); owner != nullptr && owner->QueryComponentByExactClassID(kClassIDParticleSystemRenderer) == nullptr) {
    EngineString error;
    Component* added = AddComponent(*owner, kClassIDParticleSystemRenderer, nullptr, &error);
    if (added == nullptr) {
      ORVEX_LOG_MESSAGE(error.c_str());
    } else {
      auto* renderer = static_cast<ParticleSystemRenderer*>(added);
      if (renderer->GetMaterialCount() < 1) renderer->SetMaterialCount(1);
      renderer->SetMaterial(0, 0);
    }
  }
  // Modules behind pointers are assigned through the pointer, so both the separately allocated
  // ones and those in m_Shared keep their addresses.
  m_Settings = ParticleMainSettings();
  *m_Initial = InitialModule();
  // The shape keeps its generator (and its mesh link, once it has one).
  const ParticleRandom shapeRandom = m_Shape.random;
  // The assignment below overwrites the whole shape, including this owning pointer. Without saving
  // and restoring it, the mesh state would leak and the destructor would not find it.
  ShapeMeshState* meshState = m_Shape.meshState;
  m_Shape = ShapeModule();
  m_Shape.random = shapeRandom;
  m_Shape.meshState = meshState;
  m_Emission = EmissionModule();
  *m_Size = SizeModule();
  *m_Rotation = RotationModule();
  *m_Color = ColorModule();
  *m_UV = UVModule();
  *m_Velocity = VelocityModule();
  *m_InheritVelocity = InheritVelocityModule();
  *m_Force = ForceModule();
  *m_ExternalForces = ExternalForcesModule();
  *m_ClampVelocity = ClampVelocityModule();
  *m_SizeBySpeed = SizeBySpeedModule();
  *m_RotationBySpeed = RotationBySpeedModule();
  *m_ColorBySpeed = ColorBySpeedModule();
  *m_Collision = CollisionModule();
  *m_Sub = SubModule();
}

void ParticleSystem::Deactivate(int mode) {
  Super::Deactivate(mode);
  // The wait includes the geometry fence, because Clear empties arrays that geometry jobs may
  // still be reading.
  SyncAllJobs(true);
  m_State.restartOnPlay = true;
  // Must be set before Clear: only then does Clear also drop the playing flag.
  m_State.stopEmitting = true;
  m_State.stopTime = Now();
  Clear(false, false);
  UnregisterFromManager(*this);
}

void ParticleSystem::ConvertVersionOneInheritVelocity() {
  // Written as a negated comparison, so zero, negative and NaN values all leave the newer module
  // untouched.
  if (!(m_Initial->inheritVelocity > 0.0f)) return;
  m_InheritVelocity->enabled = true;
  m_InheritVelocity->m_Curve.minMaxState = kMinMaxCurveScalar;
  m_InheritVelocity->m_Curve.scalar = m_Initial->inheritVelocity;
  m_InheritVelocity->m_Curve.Refresh();
}

// The class ID is checked before each cast because a stored reference may resolve to another type.
// An unset, unresolvable or mismatched reference falls back to the owner's transform; the result
// is null only when there is no owner or it has no transform.
Transform* ParticleSystem::GetEmitterTransform() const {
  // A mesh renderer shape emits from where its renderer stands, a skinned one from its root bone.
  if (m_Shape.enabled && m_Shape.type == kShapeMeshRenderer) {
    const int32_t id = m_Shape.m_MeshRenderer.GetInstanceID();
    Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
    if (object != nullptr && object->GetClassID() == kClassIDMeshRenderer)
      if (Transform* placement = static_cast<MeshRenderer*>(object)->GetPlacementTransform()) return placement;
  }
  if (m_Shape.enabled && m_Shape.type == kShapeSkinnedMeshRenderer) {
    const int32_t id = m_Shape.m_SkinnedMeshRenderer.GetInstanceID();
    Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
    if (object != nullptr && object->GetClassID() == kClassIDSkinnedMeshRenderer)
      if (Transform* root = static_cast<SkinnedMeshRenderer*>(object)->GetActualRootBone()) return root;
  }
  GameObject* owner = GetGameObjectPtr();
  return owner != nullptr ? owner->GetTransform() : nullptr;
}

// Splits scale between the matrix and the two outputs by scaling mode. With a uniform parent scale
// of 2 and an own scale of 3, hierarchy mode puts 6 into the matrix and particleScale, local mode
// puts 3 into both, and the default keeps the matrix unscaled, leaves particleScale at 1 and gives
// shapeScale 6. Without a transform the result is identity with unit scales.
void ParticleSystem::ComputeEmitterMatrix(Matrix4x4f& matrix, Vector3f& shapeScale, Vector3f& particleScale) const {
  shapeScale = particleScale = Vector3f(1.0f, 1.0f, 1.0f);
  Transform* transform = GetEmitterTransform();
  if (transform == nullptr) {
    matrix.SetIdentity();
    return;
  }
  switch (m_Settings.scalingMode) {
    case kParticleScalingHierarchy:
      transform->CalculateLocalToWorld(matrix);
      particleScale = Vector3f(Magnitude(matrix.GetAxis(0)), Magnitude(matrix.GetAxis(1)), Magnitude(matrix.GetAxis(2)));
      break;
    case kParticleScalingLocal:
      matrix = transform->GetLocalToWorldMatrixNoScale();
      particleScale = transform->GetLocalScale();
      matrix.Scale(particleScale);
      break;
    default:
      matrix = transform->GetLocalToWorldMatrixNoScale();
      shapeScale = transform->GetLossyScale();
      break;
  }
}

void ParticleSystem::RefreshEmitterTransform() {
  ComputeEmitterMatrix(m_State.localToWorld, m_State.shapeScale, m_State.particleScale);
  // Both matrices are written together so that worldToLocal remains the inverse of localToWorld.
  InvertAffineMatrix(m_State.localToWorld, m_State.worldToLocal);
}

// Climbs only while each direct parent carries a system. An object without one ends the chain, so
// a system below such a gap is its own root even if a system sits higher up.
ParticleSystem* ParticleSystem::GetRootSystem() {
  ParticleSystem* root = this;
  Transform* transform = GetEmitterTransform();
  while (transform != nullptr && transform->GetParent() != nullptr) {
    Transform* parent = transform->GetParent();
    GameObject* owner = parent->GetGameObjectPtr();
    auto* system = owner != nullptr
                       ? static_cast<ParticleSystem*>(owner->QueryComponentByExactClassID(kClassIDParticleSystem))
                       : nullptr;
    if (system == nullptr) break;
    root = system;
    transform = parent;
  }
  return root;
}

// Descends by the same rule as GetRootSystem: a child without a system ends its branch, and
// systems below it keep their own setting.
void ParticleSystem::SetPlayOnAwakeRecursive(bool value) {
  m_Settings.playOnAwake = value;
  Transform* transform = GetEmitterTransform();
  if (transform == nullptr) return;
  for (int i = 0; i < transform->GetChildCount(); ++i) {
    GameObject* child = transform->GetChild(i).GetGameObjectPtr();
    auto* system = child != nullptr
                       ? static_cast<ParticleSystem*>(child->QueryComponentByExactClassID(kClassIDParticleSystem))
                       : nullptr;
    if (system != nullptr) system->SetPlayOnAwakeRecursive(value);
  }
}

void ParticleSystem::OnTransformChanged(int32_t mask) {
  SyncAllJobs(false);
  // Mask 0x20 copies the root's setting down from this system, while 0x120 does not. The root is
  // looked up anew because a changed parent can change which system it is.
  if ((mask & 0x20) != 0 && (mask & 0x100) == 0) SetPlayOnAwakeRecursive(GetRootSystem()->m_Settings.playOnAwake);
  // The renderer that would take the moved bounds is not built: nothing else follows the transform here.
}

// Tells whether a long gap can be covered in one go rather than frame by frame. Features tied to
// individual frames, such as collision or a force randomised per frame, rule it out, and so do
// enabled curves that cannot be expressed as a multi-segment pair. Play stores the answer at
// restart and CanCull reads the stored one.
bool ParticleSystem::CanBeProcedural() const {
  if (!m_Settings.moveWithTransform) return false;
  if (m_Emission.m_Type == 1) return false;
  if (m_ExternalForces->enabled || m_ClampVelocity->enabled || m_RotationBySpeed->enabled || m_Collision->enabled ||
      m_Sub->enabled)
    return false;
  if (m_Rotation->enabled) {
    if (!m_Rotation->curve.CanUseMultiSegmentPair()) return false;
    if (m_Rotation->separateAxes && (!m_Rotation->x.CanUseMultiSegmentPair() || !m_Rotation->y.CanUseMultiSegmentPair()))
      return false;
  }
  if (m_Velocity->enabled && (!m_Velocity->x.CanUseMultiSegmentPair() || !m_Velocity->y.CanUseMultiSegmentPair() ||
                              !m_Velocity->z.CanUseMultiSegmentPair()))
    return false;
  if (m_Force->enabled && (!m_Force->x.CanUseMultiSegmentPair() || !m_Force->y.CanUseMultiSegmentPair() ||
                           !m_Force->z.CanUseMultiSegmentPair() || m_Force->randomizePerFrame))
    return false;
  return true;
}

// A stretched quad depends on the velocities of the frame it is drawn in, which a parked system lacks.
bool ParticleSystem::CanCull() const {
  GameObject* owner = GetGameObjectPtr();
  if (owner != nullptr)
    if (const auto* renderer =
            static_cast<const ParticleSystemRenderer*>(owner->QueryComponentByExactClassID(kClassIDParticleSystemRenderer)))
      if (renderer->Settings().renderMode == kParticleRenderStretched) return false;
  return m_State.supportsProcedural && !m_State.proceduralBlocked;
}

// Parks the system: it leaves the manager but keeps its playing flag, and cullTime records where
// OnBecameVisible must resume.
void ParticleSystem::Cull() {
  if (!::IsPlaying()) return;
  m_State.culled = true;
  m_State.cullTime = Now();
  UnregisterFromManager(*this);
}

void ParticleSystem::OnBecameInvisible() {
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr || owner->QueryComponentByExactClassID(kClassIDParticleSystemRenderer) == nullptr) return;
  if (m_State.culled) return;
  if (CanCull()) Cull();
}

void ParticleSystem::OnBecameVisible() {
  if (!m_State.culled) return;
  m_State.culled = false;
  if (!m_State.playing || !::IsPlaying()) return;
  const double now = Now();
  const float length = m_Settings.lengthInSec;
  const float e = static_cast<float>(now - m_State.cullTime);
  const float lifetime = m_Initial->startLifetime.scalar;
  const bool looping = m_Settings.looping;
  // Copied first because Simulate and Play overwrite the emission flag; the originals are put back
  // at the end.
  const bool stopped = m_State.stopEmitting;
  const double stopTime = m_State.stopTime;
  // With length 5, lifetime 2, time 4 at parking and 4 seconds away, 8 exceeds 7, so nothing can
  // be alive and simulating is skipped.
  const bool allDead = (!looping && e + m_State.time > length + lifetime) ||
                       (stopped && static_cast<float>(now - stopTime) > lifetime);
  if (allDead) {
    m_State.restartOnPlay = true;
    m_State.stopEmitting = true;
    m_State.stopTime = now;
    Clear(true, false);
    return;
  }
  auto wrap = [&](float t) { return looping ? std::fmod(t, length) : t; };
  if (stopTime > m_State.cullTime) {
    // Emission stopped while the system was parked: emit up to the stop, then only age.
    m_State.stopEmitting = false;
    // Parked at 10, stopped at 12 and seen again at 15 gives two runs: 2 seconds with emission,
    // then 3 without.
    const float a = wrap(static_cast<float>(stopTime - m_State.cullTime));
    Simulate(false, a);
    m_State.stopEmitting = true;
    Simulate(false, wrap(e - a));
  } else {
    Simulate(false, wrap(e));
  }
  // Simulate left the system unregistered and not playing. Play turns both back on, and since
  // Simulate cleared restartOnPlay, the simulated state is kept and not restarted.
  Play(true);
  m_State.stopEmitting = stopped;
  m_State.stopTime = stopTime;
}

void ParticleSystem::Play(bool allowPrewarm) {
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr || !owner->IsActive()) return;
  // A sub-emitter is only marked as playing and registered; it gets neither start delay nor
  // prewarm.
  if (m_State.isSubEmitter) {
    if (!m_State.playing) {
      m_State.playing = true;
      m_State.restartOnPlay = true;
      RegisterWithManager(*this);
    }
    return;
  }
  m_State.stopEmitting = false;
  m_State.playing = true;
  m_State.firstUpdate = true;
  if (m_State.restartOnPlay) {
    if (!m_Settings.prewarm)
      m_State.startDelayLeft = m_Settings.startDelay.Evaluate(0.0f, StartDelayFraction(m_Settings.randomSeed));
    else if (allowPrewarm && m_Settings.looping)
      Simulate(true, 0.0f);
    // Prewarming goes through Simulate, which ends with playing off. It also ends on a whole
    // number of durations, so time can restart from 0 with the prewarmed particles in place.
    m_State.playing = true;
    m_State.time = 0.0f;
    m_State.proceduralBlocked = false;
    m_State.supportsProcedural = CanBeProcedural();
    m_State.accumulatedTime = 0.0f;
    m_State.emission = ParticleEmissionState();
  }
  RegisterWithManager(*this);
}

void ParticleSystem::Clear(bool finish, bool keepPlaying) {
  Particles().Resize(0);
  m_Staging.Resize(0);
  m_State.emissionBatches.clear();
  m_State.cullTime = 0.0;
  m_State.stopTime = 0.0;
  // While emission is still on, only the particles go: the system stays registered and playing.
  // With keepPlaying the flag survives even though the system leaves the manager.
  if (m_State.stopEmitting) {
    if (!keepPlaying) m_State.playing = false;
    UnregisterFromManager(*this);
  }
  if (finish) {
    ComputeBounds();
    FinishUpdate();
  }
}

void ParticleSystem::StopAndClear() {
  m_State.restartOnPlay = true;
  m_State.stopEmitting = true;
  m_State.stopTime = Now();
  Clear(true, true);
}

// Picks the shortest stretch that yields the state at time t, since particles older than the
// longest lifetime are gone. With t 10.1, step 0.25, lifetime 3 and duration 5, r is 0.1, s is 7,
// the loop time starts at 2 and 3.1 seconds are simulated. Returns false when all particles would
// be dead or precision is too low.
bool ParticleSystem::PlanSimulation(float t, float& simulated) {
  TimeManager* timeManager = GetTimeManagerPtr();
  const float h = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.02f;
  const float L = m_Initial->startLifetime.GetRange().second;
  const float D = m_Settings.lengthInSec;
  if (!m_Settings.looping && L + D < t) return false;
  const float M = L;  // sub-emitters add nothing until they emit
  const float r = std::fmod(t, h);
  float s = t - M - r;
  simulated = r + M;
  if (!m_Settings.prewarm) {
    // Without prewarm there is nothing before time 0. For t 2 and lifetime 3 the start is clamped
    // from -1 to 0 and only 2 seconds are simulated.
    s = std::max(s, 0.0f);
    simulated = std::min(r + M, t);
  }
  // A negative start occurs only with prewarm and is wrapped forward by whole durations: with t 0,
  // lifetime 3 and duration 5, -3 becomes 2, and 3 simulated seconds end exactly at 5.
  const float sign = s < 0.0f ? -1.0f : 1.0f;
  const float a = std::fabs(s);
  while (s < 0.0f) s += D;
  const float end = a + s;
  m_State.time = std::fmod(s, D);
  // The loop below ends only if adding h really advances s. Near 1,000,000 neighbouring floats are
  // 0.0625 apart, so adding 0.02 rounds back to the same value and the loop would never finish.
  if (!(end + h > end) || !(s + h > s)) {
    ORVEX_LOG_ERROR_OBJECT(
        "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.",
        GetInstanceID());
    return false;
  }
  // A dry run on a local state: it creates no particles, and only the accumulator is carried over,
  // so that emission resumes partway between two particles.
  ParticleEmissionState emission;
  const Vector3f still(0.0f, 0.0f, 0.0f);
  // The small margin keeps accumulated rounding error from adding one step too many.
  while (s + 1e-4f < end) {
    int32_t timeCount = 0;
    m_Emission.EmissionCount(emission, timeCount, still, std::fmod(s, D), std::fmod(s + h, D), h, D);
    s += h;
  }
  m_State.emission.accumulator = (sign > 0.0f ? emission.accumulator : 1.0f - emission.accumulator) + 1e-4f;
  return true;
}

void ParticleSystem::Simulate(bool restart, float t) {
  if (restart) {
    ResetSeeds();
    StopAndClear();
    // StopAndClear has just set restartOnPlay, so this Play resets time and emission. Passing
    // false prevents endless recursion, as Play itself calls Simulate to prewarm.
    Play(false);
    if (m_State.time == 0.0f && m_State.startDelayLeft > 0.0f) {
      // The delay uses up simulated time first. Delay 2 with t 5 leaves 3 seconds to simulate and
      // no delay; delay 2 with t 1 leaves 1 second of delay and nothing to simulate.
      m_State.startDelayLeft -= t;
      t = std::max(0.0f, -m_State.startDelayLeft);
      m_State.startDelayLeft = std::max(0.0f, m_State.startDelayLeft);
    }
    float simulated = 0.0f;
    if (!PlanSimulation(t, simulated)) {
      StopAndClear();
    } else {
      UpdateSynchronously(CanCull(), simulated);
      // The system is left paused at the simulated moment. With restartOnPlay off, a later Play
      // continues from here.
      m_State.playing = false;
      m_State.restartOnPlay = false;
      UnregisterFromManager(*this);
    }
  } else {
    m_State.playing = true;
    UpdateSynchronously(false, t);
    m_State.playing = false;
    m_State.restartOnPlay = false;
    UnregisterFromManager(*this);
  }
}

// Runs a whole update before returning, with the job function called directly. Collision messages
// go out last, after FinishUpdate, so receivers see the completed step.
void ParticleSystem::UpdateSynchronously(bool procedural, float dt) {
  m_State.deferSubEmission = false;
  PrepareUpdate(true, dt);
  UpdateJob(*this, true, procedural, 0, dt);
  FinishUpdate();
  if (m_Collision->enabled) CollisionModule::SendCollisionMessages(*this);
}
