// Sub-emitters: each particle of a system as an emitter for its child systems while it lives, when it hits
// something and when it dies. The children's settings are copied into templates on the main thread; a
// trigger in the update job only counts and queues, and the queue is served on the main thread when the
// update finishes.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/MeshShape.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// An id of 0, a reference that does not resolve and an object of another class all give null; the
// class check has to precede the static_cast.
ParticleSystem* ResolveSystem(const ParticleSystemRef& reference) {
  int32_t id = reference.GetInstanceID();
  Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
  return object != nullptr && object->GetClassID() == kClassIDParticleSystem ? static_cast<ParticleSystem*>(object)
                                                                             : nullptr;
}

// Collision and death children emit their bursts at time 0 and a sliver of their rate.
constexpr float kEventTime = 1e-4f;

float FixedStep() {
  TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

double ClockNow() {
  TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetCurTime() : 0.0;
}

// The child's emitter frame for a parent particle: z along its motion, y towards up.
Matrix4x4f EmitterFrame(const Vector3f& position, const Vector3f& velocity) {
  // Starting from identity means a parent slower than 1e-5, or one whose axes fail a check below,
  // still gives a usable frame: unrotated, at the particle's position.
  Matrix4x4f m;
  m.SetIdentity();
  const float speed = Magnitude(velocity);
  if (speed > 1e-5f) {
    const Vector3f z = velocity / speed;
    // The up hint swings from world z to world y as the motion nears the z axis. For velocity (0,
    // 0, 3), z is (0, 0, 1) and up is (0, 1, 0), and the cross products give x (1, 0, 0) and y (0,
    // 1, 0).
    const Vector3f up(0.0f, std::fabs(z.z), 1.0f - std::fabs(z.z));
    Vector3f x = Cross(up, z);
    const float length = Magnitude(x);
    // For some slanted directions up still lines up with z, and dividing by a length near zero
    // would ruin the axes.
    if (length >= 1e-5f) {
      x = x / length;
      const Vector3f y = Cross(z, x);
      const bool orthonormal = std::fabs(Dot(x, y)) < 1e-6f && std::fabs(Dot(y, z)) < 1e-6f &&
                               std::fabs(SqrMagnitude(y) - 1.0f) < 1e-6f * 4.0f;
      if (orthonormal) {
        for (int r = 0; r < 3; ++r) {
          m.Get(r, 0) = x[r];
          m.Get(r, 1) = y[r];
          m.Get(r, 2) = z[r];
        }
      }
    }
  }
  m.Get(0, 3) = position.x;
  m.Get(1, 3) = position.y;
  m.Get(2, 3) = position.z;
  return m;
}

}  // namespace

int SubModule::GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const {
  const ParticleSystemRef* slots = nullptr;
  if (kind == kSubEmitterBirth)
    slots = &subEmitterBirth;
  else if (kind == kSubEmitterCollision)
    slots = &subEmitterCollision;
  else if (kind == kSubEmitterDeath)
    slots = &subEmitterDeath;
  if (slots == nullptr) return 0;
  const ParticleSystemRef* pair[2] = {slots, kind == kSubEmitterBirth       ? &subEmitterBirth1
                                             : kind == kSubEmitterCollision ? &subEmitterCollision1
                                                                            : &subEmitterDeath1};
  int n = 0;
  // Resolved children are packed to the front: with the first reference empty and the second set,
  // the second child lands in out[0] and 1 is returned. An index therefore counts resolved
  // children, not fields.
  for (const ParticleSystemRef* reference : pair)
    if (ParticleSystem* system = ResolveSystem(*reference)) out[n++] = system;
  return n;
}

int SubModule::GetSubEmitterCount(int32_t kind) const {
  ParticleSystem* children[2];
  return GetSubEmitters(kind, children);
}

int SubModule::GetSubEmitters(ParticleSystem* out[6]) const {
  int n = 0;
  for (int32_t kind = kSubEmitterBirth; kind <= kSubEmitterDeath; ++kind) n += GetSubEmitters(kind, out + n);
  return n;
}

// Adds up the particles present after each whole step in dt, since each could trigger a child in
// that step, then adds the final count and 5 spare. From 10 particles with 3 emitted in each of
// two steps, n goes 13, 16, total reaches 29, and the result is 16 + 29 + 5 = 50.
int32_t ParticleSystem::EstimateEmissionEvents(float dt, bool fixedStep) {
  const float s = GetStepSize(fixedStep, dt) * m_Settings.speed;
  // A step near zero would keep the loop below running almost without end; the 0 also leaves the
  // queue without room.
  if (s < 1e-4f) return 0;
  int64_t n = static_cast<int64_t>(Particles().Count()), total = 0;
  float t = m_State.time, remaining = dt;
  ParticleEmissionState scratch;
  const float duration = m_Settings.lengthInSec;
  while (remaining >= s) {
    remaining -= s;
    float next = t + (dt - remaining);
    float step;
    if (m_Settings.looping) {
      next = std::fmod(next, duration);
      step = s;
    } else {
      next = std::min(duration, next);
      step = next - t;
    }
    int32_t timeCount = 0;
    n += m_Emission.EmissionCount(scratch, timeCount, m_State.emitterVelocity, t, next, step, duration);
    total += n;
    t = next;
  }
  return static_cast<int32_t>(std::min<int64_t>(n + total + 5, INT32_MAX));
}

void ParticleSystem::BuildSubEmitterTemplates(bool fixedStep, float dt) {
  for (auto& list : m_SubTemplates) list.clear();
  m_Pending.clear();
  m_PendingCapacity = 0;
  if (!m_Sub->enabled) return;
  ParticleSystem* children[2];
  const int births = m_Sub->GetSubEmitters(kSubEmitterBirth, children);
  if (births > 0) {
    // EmitBirth keeps one accumulator per particle and birth child and stops at this count, so it
    // has to be set before any birth is triggered.
    Particles().SetSubEmitterBirthCount(births);
    m_Staging.SetSubEmitterBirthCount(births);
  }
  size_t templates = 0;
  for (int32_t kind = kSubEmitterBirth; kind <= kSubEmitterDeath; ++kind) {
    const int n = m_Sub->GetSubEmitters(kind, children);
    for (int i = 0; i < n; ++i) {
      ParticleSystem& child = *children[i];
      child.EnsureParticleGroups();
      child.m_State.stopEmitting = true;
      child.m_State.proceduralBlocked = true;
      child.m_State.isSubEmitter = true;
      const ParticleMainSettings& settings = child.m_Settings;
      // The generator is seeded afresh from the child's seed, so a rebuild with unchanged settings
      // draws the same delay. A looping child gets FLT_MAX as its duration and so does not run out
      // in EmitBirth.
      ParticleRandom delay(settings.randomSeed);
      SubEmitterTemplate t{&child, &child.m_Emission, child.m_Emission.random,
                           settings.startDelay.Evaluate(0.0f, delay.NextFraction()),
                           settings.looping ? FLT_MAX : settings.lengthInSec, settings.lengthInSec};
      m_SubTemplates[kind].push_back(t);
      ++templates;
    }
  }
  if (m_State.deferSubEmission && templates > 0) {
    // The product is taken in 64 bits, as several templates times an estimate near INT32_MAX would
    // overflow 32. Reserving the capped number here means the job, which stops pushing at that
    // capacity, need not grow the array.
    const int64_t events = static_cast<int64_t>(templates) * EstimateEmissionEvents(dt, fixedStep);
    m_PendingCapacity = static_cast<int32_t>(std::min<int64_t>(kMaxPendingSubEmissions, events));
    m_Pending.reserve(static_cast<size_t>(m_PendingCapacity));
  }
}

void ParticleSystem::FreeSubEmitterTemplates() {
  for (auto& list : m_SubTemplates) list = dynamic_array<SubEmitterTemplate>();
  m_Pending = dynamic_array<SubEmissionRequest>();
  m_PendingCapacity = 0;
}

void ParticleSystem::TriggerSubEmitter(ParticleArrays& set, int32_t kind, int32_t slot, size_t index, float time,
                                       float window, float duration, float& accumulator) {
  SubEmitterTemplate& t = m_SubTemplates[kind][static_cast<size_t>(slot)];
  // Requests carry world-space values: a system that moves with its Transform converts here, and
  // EmitFromRequest converts again into the target's space where needed.
  Vector3f position = set.position[index];
  Vector3f velocity = set.velocity[index] + set.animatedVelocity[index];
  if (m_Settings.moveWithTransform) {
    position = m_State.localToWorld.MultiplyPoint3(position);
    velocity = m_State.localToWorld.MultiplyVector3(velocity);
  }
  ParticleEmissionState emission;
  emission.accumulator = accumulator;
  int32_t timeCount = 0;
  const int32_t count = t.emission->EmissionCount(emission, timeCount, t.random, velocity, std::max(time - window, 0.0f),
                                                  time, window, duration);
  // The accumulator is written back before the early return: a slow birth child needs several
  // steps to add up to one particle, and the fraction must survive the steps that emit none.
  accumulator = emission.accumulator;
  if (count < 1) return;
  const SubEmissionRequest request{emission.spacing, emission.accumulator, position, velocity, kind, slot, count,
                                   timeCount, window, time, 0.0f};
  // Without deferral the child's staging set is filled at once. Otherwise the request waits for
  // ServeRequests, and one that finds the queue full is dropped.
  if (!m_State.deferSubEmission) {
    EmitFromRequest(*t.system, request, true);
  } else if (m_Pending.size() < static_cast<size_t>(m_PendingCapacity)) {
    m_Pending.push_back(request);
  }
}

void ParticleSystem::EmitBirth(ParticleArrays& set, size_t first, size_t end, float dt) {
  const dynamic_array<SubEmitterTemplate>& births = m_SubTemplates[kSubEmitterBirth];
  for (size_t i = 0; i < births.size() && static_cast<int>(i) < set.SubEmitterBirthCount(); ++i) {
    const float delay = births[i].startDelay, duration = births[i].duration;
    float* accumulators = set.emitAccumulator[i].data();
    for (size_t j = first; j < end; ++j) {
      // Age in seconds less the child's delay. With lifetime 50, invStartLifetime 0.25 and delay
      // 0.5, the age is 50 * 0.01 / 0.25 = 2 and t is 1.5; while the delay lasts, t is negative
      // and nothing is triggered.
      const float t = set.lifetime[j] * 0.01f / set.invStartLifetime[j] - delay;
      if (t >= 0.0f && t < duration)
        TriggerSubEmitter(set, kSubEmitterBirth, static_cast<int32_t>(i), j, t, dt, duration, accumulators[j]);
    }
  }
}

void ParticleSystem::TriggerCollisionSubEmitters(ParticleArrays& set, size_t index) {
  const size_t n = m_SubTemplates[kSubEmitterCollision].size();
  for (size_t i = 0; i < n; ++i) {
    // A collision is a single event, so it starts from a zero accumulator and its remainder is
    // thrown away. Time equals window, so the range counted runs from 0 to kEventTime.
    float fresh = 0.0f;
    TriggerSubEmitter(set, kSubEmitterCollision, static_cast<int32_t>(i), index, kEventTime, kEventTime, 1.0f, fresh);
  }
}

void ParticleSystem::KillParticle(ParticleArrays& set, size_t index, size_t last) {
  // Death children are triggered before the copy, while the dying particle's position and velocity
  // are still at index.
  const size_t n = m_SubTemplates[kSubEmitterDeath].size();
  for (size_t i = 0; i < n; ++i) {
    float fresh = 0.0f;
    TriggerSubEmitter(set, kSubEmitterDeath, static_cast<int32_t>(i), index, kEventTime, kEventTime, 1.0f, fresh);
  }
  set.CopyParticle(index, last);
}

void ParticleSystem::ServeRequests() {
  if (m_Pending.empty()) return;
  ParticleSystem* children[3][2];
  int counts[3];
  // Children are resolved anew instead of being taken from the templates' pointers, and a request
  // whose index no longer fits the current count is skipped.
  for (int32_t kind = 0; kind < 3; ++kind) counts[kind] = m_Sub->GetSubEmitters(kind, children[kind]);
  for (const SubEmissionRequest& request : m_Pending) {
    if (request.kind < 0 || request.kind > 2 || request.index >= counts[request.kind]) continue;
    EmitFromRequest(*children[request.kind][request.index], request, false);
  }
  m_Pending.clear();
}

void ParticleSystem::EmitFromRequest(ParticleSystem& target, const SubEmissionRequest& request, bool useStaging) {
  if (request.count < 1) return;
  Matrix4x4f matrix = EmitterFrame(request.position, request.velocity);
  Vector3f velocity = request.velocity;
  if (target.m_Settings.moveWithTransform) {
    MultiplyMatrices3x4(target.m_State.worldToLocal, matrix, matrix);
    velocity = target.m_State.worldToLocal.MultiplyVector3(velocity);
  }
  float t = request.time;
  if (target.m_Settings.looping) t = std::fmod(t, target.m_Settings.lengthInSec);
  ParticleArrays& set = useStaging ? target.m_Staging : target.Particles();
  const size_t old = set.Count();
  const size_t limit = static_cast<size_t>(std::max(target.m_Initial->maxNumParticles, 0));
  // With a limit of 100, 95 particles and a request for 10, wanted is 100 and first is 95: five
  // are made and the rest are lost. The reserve rounds up to blocks of 64, so 100 becomes 128.
  const size_t wanted = std::min(limit, old + static_cast<size_t>(request.count));
  set.Reserve((wanted + 63) / 64 * 64);
  set.Resize(wanted);
  const size_t first = std::min(wanted, old);
  if (first < wanted) {
    // A mesh-shaped child whose own update has let its mesh data go (or never took it) takes it for this
    // emission; this runs on the main thread, which may read the shape's renderer and transforms.
    ShapeModule& shape = target.m_Shape;
    const bool borrowMesh = shape.enabled && shape.IsMeshType() && shape.meshState != nullptr && shape.meshState->shared == nullptr;
    if (borrowMesh) {
      Matrix4x4f worldToEmitter = Matrix4x4f::identity;
      if (Transform* emitter = target.GetEmitterTransform()) worldToEmitter = emitter->GetWorldToLocalMatrix();
      shape.AcquireMeshData(worldToEmitter);
    }
    ParticleEmissionState emission;
    emission.spacing = request.spacing;
    emission.accumulator = request.accumulator;
    target.InitializeNewParticles(set, first, emission, velocity, matrix, request.dt, t, 0.0f, request.timeCount);
    // Released only if taken above, so mesh data the child already held stays with it.
    if (borrowMesh) shape.ReleaseMeshData();
  }
  // A set that held nothing before may belong to a child that is not running, so the child is set
  // playing and registered, but only under an active game object.
  if (first == 0) {
    GameObject* owner = target.GetGameObjectPtr();
    if (owner != nullptr && owner->IsActive()) {
      target.m_State.playing = true;
      target.m_State.stopEmitting = true;
      target.m_State.stopTime = ClockNow();
      if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->Register(target);
    }
  }
  const float h = FixedStep();
  // Ages the new particles in whole fixed steps and leaves those before first alone: age 0.05 with
  // h 0.02 gives two steps, and the last 0.01 is not simulated. The bound on h keeps a zero step
  // from looping forever. Requests from TriggerSubEmitter carry age 0 and take no step.
  if (h > 1e-4f) {
    for (float age = request.age; h <= age; age -= h) target.UpdateParticles(set, first, h);
  }
}
