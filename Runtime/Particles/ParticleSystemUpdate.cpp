// One system's frame: the preparation on the main thread, the update proper (on a worker thread in the
// frame's jobs, on the calling thread for Simulate), the finishing step; emission and the closed-form path.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// The time of the cycle's end for an emission at cycle time t: wrapped into the cycle when looping.
float WrapCycleTime(const ParticleMainSettings& settings, float t) {
  // With a cycle of 5 seconds, t = 5.3 gives 0.3 when looping and 5 when not.
  return settings.looping ? std::fmod(t, settings.lengthInSec) : std::min(settings.lengthInSec, t);
}

double UpdateClockNow() {
  TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetCurTime() : 0.0;
}

// MergeStaging appends one set to the other, so an optional array group switched on in one is
// switched on in both. Groups already on are left alone.
template <class Enable>
void EnableInBoth(ParticleArrays& main, ParticleArrays& staging, bool (ParticleArrays::*isOn)() const, Enable enable) {
  if (!(main.*isOn)()) (main.*enable)();
  if (!(staging.*isOn)()) (staging.*enable)();
}

}  // namespace

float ParticleSystem::GetStepSize(bool fixedStep, float c) {
  if (fixedStep) {
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
  }
  if (c <= 0.03f) return c;
  return c / std::ceil(c / 0.03f);
}

// Switches on the array groups the enabled modules need, and has to run before any step because
// the step code tests these groups before it writes to them. Nothing is switched off here, so a
// group stays on after its module is disabled.
void ParticleSystem::EnsureParticleGroups() {
  ParticleArrays& main = Particles();
  if (m_Initial->enabled && m_Initial->rotation3D)
    EnableInBoth(main, m_Staging, &ParticleArrays::Uses3DRotation, &ParticleArrays::Enable3DRotation);
  if (m_Rotation->enabled || m_RotationBySpeed->enabled) {
    if ((m_Rotation->enabled && m_Rotation->separateAxes) || (m_RotationBySpeed->enabled && m_RotationBySpeed->separateAxes))
      EnableInBoth(main, m_Staging, &ParticleArrays::Uses3DRotation, &ParticleArrays::Enable3DRotation);
    EnableInBoth(main, m_Staging, &ParticleArrays::UsesRotationalSpeed, &ParticleArrays::EnableRotationalSpeed);
  }
  // Only the curve forms need an emitter velocity stored per particle. The constant forms of mode
  // 0 are added to the velocity once, in InitializeNewParticles.
  const int16_t inheritMode = m_InheritVelocity->m_Curve.minMaxState;
  if (m_InheritVelocity->enabled && m_InheritVelocity->m_Mode == 0 &&
      (inheritMode == kMinMaxCurveCurve || inheritMode == kMinMaxCurveRandomBetweenCurves))
    EnableInBoth(main, m_Staging, &ParticleArrays::UsesEmitterVelocity, &ParticleArrays::EnableEmitterVelocity);
}

// Upper estimate of the particles alive together: the highest rate times the longest lifetime,
// plus the largest sum of bursts that fit within one lifetime. With rate 10, lifetime 5 and bursts
// of 30, 20 and 40 at times 0, 1 and 7, the steady part is 50 and the best window 30 + 20 = 50, so
// the result is 100.
int32_t ParticleSystem::EstimateMaxParticles() const {
  const float L = m_Initial->startLifetime.GetRange().second;
  const float R = m_Emission.rate.GetRange().second;
  const double base = std::ceil(static_cast<double>(R) * L);
  int32_t largest = 0;
  const int bursts = m_Emission.BurstCount();
  for (int f = 0; f < bursts; ++f) {
    int32_t sum = m_Emission.maxCounts[f];
    // The scan stops at the first burst outside the window, so it counts on the burst times being
    // in ascending order.
    for (int j = f + 1; j < bursts && m_Emission.times[j] <= m_Emission.times[f] + L; ++j) sum += m_Emission.maxCounts[j];
    largest = std::max(largest, sum);
  }
  const double total = base + largest;
  // Written as a negated comparison so that a NaN total also takes this exit; the cast below then
  // sees only values an int32_t can hold.
  if (!(total < 2.0e9)) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::max(total, 0.0));
}

// Moves the staged particles to the end of the main set and empties the staging set, so a repeated
// call does nothing. The main set is grown first because Append writes from the old count onwards.
void ParticleSystem::MergeStaging() {
  const size_t k = m_Staging.Count();
  if (k == 0) return;
  ParticleArrays& main = Particles();
  const size_t old = main.Count();
  main.Resize(old + k);
  main.Append(m_Staging, old, main.UsesAxisOfRotation(), main.SubEmitterBirthCount() > 0);
  m_Staging.Resize(0);
}

// Gathers on the main thread what the update reads from the scene: transform, shape mesh,
// collision planes and wind zones. FinishUpdate releases the mesh data, planes and wind zones
// again, so the two calls belong together around each update.
void ParticleSystem::PrepareUpdate(bool fixedStep, float dt) {
  // Must be read before the refresh overwrites localToWorld; UpdateJob divides the difference of
  // the two positions by dt to get the emitter velocity.
  m_State.previousEmitterPosition = m_State.localToWorld.GetPosition();
  RefreshEmitterTransform();
  MergeStaging();
  BuildSubEmitterTemplates(fixedStep, dt);
  if (m_Shape.enabled && m_Shape.IsMeshType()) {
    Matrix4x4f worldToEmitter = Matrix4x4f::identity;
    if (Transform* emitter = GetEmitterTransform()) worldToEmitter = emitter->GetWorldToLocalMatrix();
    m_Shape.AcquireMeshData(worldToEmitter);
  }
  if (m_Collision->enabled) m_Collision->PreparePlanes();
  if (m_ExternalForces->enabled) {
    ExternalForcesModule::AllocateWindZones(m_State);
    TimeManager* time = GetTimeManagerPtr();
    ExternalForcesModule::FillWindZones(m_State, time != nullptr ? time->GetTimeSinceLevelLoad() : 0.0);
  }
}

void ParticleSystem::UpdateJob(ParticleSystem& system, bool fixedStep, bool procedural, int64_t rayBudget, float dt) {
  ParticleSystemRunState& state = system.m_State;
  const ParticleMainSettings& settings = system.m_Settings;
  state.rayBudget = rayBudget;
  // On the first update there is no earlier position to compare with, so the current one is used
  // and the emitter velocity comes out as zero instead of a jump from a stale position. The random
  // start delay is drawn from the system's seed, so the same seed gives the same delay.
  if (state.firstUpdate) {
    state.previousEmitterPosition = state.localToWorld.GetPosition();
    if (state.cullTime == 0.0) {
      ParticleRandom random(settings.randomSeed);
      state.startDelayLeft = settings.startDelay.Evaluate(0.0f, random.NextFraction());
    }
    state.firstUpdate = false;
  }
  // For a tiny dt or a system that is not playing, the last emitter velocity is kept, which also
  // avoids dividing by almost zero. Particles that move with the transform get zero, as they
  // already follow the emitter.
  if (dt > 1e-4f && state.playing) {
    state.emitterVelocity = settings.moveWithTransform
                                ? Vector3f(0.0f, 0.0f, 0.0f)
                                : (state.localToWorld.GetPosition() - state.previousEmitterPosition) / dt;
  }
  system.EnsureParticleGroups();
  if (system.m_Collision->enabled) system.m_Collision->TransformPlanesToLocal(settings, state);
  const float c = std::max(settings.speed, 0.0f) * dt;
  const float step = GetStepSize(fixedStep, c);
  // A speed or dt of zero ends here. Going on with a zero step would leave SubStepLoop running for
  // ever, since its accumulated time would never fall below the step.
  if (step < 1e-5f) return;
  if (state.playing) {
    state.accumulatedTime += c;
    // Emission type 1 is counted once for the whole frame, before the steps; type 0 is counted
    // inside each step of SubStepLoop.
    if (system.m_Emission.enabled && system.m_Emission.m_Type == 1 && !state.stopEmitting) {
      const float end = WrapCycleTime(settings, state.time + state.accumulatedTime);
      int32_t timeCount = 0;
      const int32_t count = system.m_Emission.EmissionCount(state.emission, timeCount, state.emitterVelocity, state.time,
                                                            end, c, settings.lengthInSec);
      system.EmitParticles(system.Particles(), timeCount, count, end, c, 0.0f);
    }
    system.SubStepLoop(0, procedural, step);
    if (procedural) system.EvaluateProcedural();
  }
  system.ComputeBounds();
}

// Uses up the accumulated time in steps and leaves any remainder smaller than a step for the next
// frame. In each step the existing particles are updated first and new ones emitted afterwards,
// because InitializeNewParticles already advances a new particle by its own share of the step.
void ParticleSystem::SubStepLoop(size_t first, bool procedural, float baseStep) {
  ParticleSystemRunState& state = m_State;
  const ParticleMainSettings& settings = m_Settings;
  // The start delay eats the accumulated time first, and only the excess is simulated. With a
  // delay of 0.05 and frames of 0.03, the first frame leaves a delay of 0.02 and no time; the
  // second leaves no delay and 0.01 to simulate.
  if (state.time == 0.0f && state.startDelayLeft > 0.0f) {
    state.startDelayLeft -= state.accumulatedTime;
    state.accumulatedTime = std::max(0.0f, -state.startDelayLeft);
    state.startDelayLeft = std::max(0.0f, state.startDelayLeft);
  }
  float s = baseStep;
  while (state.accumulatedTime >= s) {
    // A large backlog is worked off in coarse steps to bound the number of iterations. They are
    // capped at the cycle length, so the single subtraction that wraps the looping time below is
    // enough for them.
    if (state.accumulatedTime > 10.0f) {
      if (!(s > 1.0f)) s = std::min(settings.lengthInSec, 1.0f);
    } else if (state.accumulatedTime > 5.0f) {
      // A step that is already coarser is kept. A backlog of 12 seconds, with a cycle of at least
      // 1 second, therefore goes in seven steps of 1 second down to 5, and in base steps from
      // there; 0.2 is used when the backlog starts between 5 and 10.
      if (!(s > 0.2f)) s = std::min(settings.lengthInSec, 0.2f);
    } else {
      s = baseStep;
    }
    const float t0 = state.time;
    state.time += s;
    if (!settings.looping) state.time = std::min(state.time, settings.lengthInSec);
    if (settings.looping && state.time > settings.lengthInSec) state.time -= settings.lengthInSec;
    // The number of steps still to come after this one, as a float. With 0.1 accumulated and a
    // step of 0.025 it is 3. InitializeNewParticles uses it to set new particles back along the
    // emitter's path, since the transform already holds the end position of the frame.
    const float remaining = std::max(0.0f, state.accumulatedTime / s - 1.0f);
    if (state.time >= settings.lengthInSec && !settings.looping) {
      state.restartOnPlay = true;
      state.stopEmitting = true;
      state.stopTime = UpdateClockNow();
    }
    // Ageing comes before the particle update, so a request queued during this step is not aged by
    // it.
    for (SubEmissionRequest& request : m_Pending) request.age += s;
    // In procedural mode no particle is moved here; the batches just grow older, and
    // EvaluateProcedural builds the particles from them after the last step.
    if (procedural) {
      for (ParticleEmissionBatch& batch : state.emissionBatches) batch.age += s;
    } else {
      UpdateParticles(Particles(), first, s);
    }
    if (m_Emission.enabled && m_Emission.m_Type == 0 && !state.stopEmitting) {
      int32_t timeCount = 0;
      const int32_t count =
          m_Emission.EmissionCount(state.emission, timeCount, state.emitterVelocity, t0, state.time, s, settings.lengthInSec);
      if (procedural)
        RecordEmissionBatch(timeCount, count, state.time, s);
      else
        EmitParticles(Particles(), timeCount, count, state.time, s, remaining);
    }
    state.accumulatedTime -= s;
    MergeStaging();
    // UpdateJob computes the final bounds after the loop. Between steps they are renewed only when
    // another step follows and external forces are on.
    if (state.accumulatedTime >= s && !procedural && m_ExternalForces->enabled) ComputeBounds();
  }
}

// Has to name the same modules as RunStepModules. One missing here would be skipped in
// UpdateParticles when it is the only one enabled, yet still run for new particles, which call
// RunStepModules directly.
bool ParticleSystem::HasStepModules() const {
  return m_Rotation->enabled || m_Velocity->enabled || m_InheritVelocity->enabled || m_Force->enabled ||
         m_ExternalForces->enabled || m_ClampVelocity->enabled || m_RotationBySpeed->enabled;
}

// The order is part of the result: the velocity clamp comes after velocity, inherited velocity,
// force and wind, and rotation by speed comes last, after the clamp. New particles go through the
// same sequence one at a time.
void ParticleSystem::RunStepModules(ParticleArrays& set, size_t first, size_t end, float dt) {
  const float backwards = m_Initial->randomizeRotationDirection;
  if (m_Rotation->enabled) m_Rotation->Update(set, first, end, backwards);
  if (m_Velocity->enabled) m_Velocity->Update(m_Settings, m_State, set, first, end);
  if (m_InheritVelocity->enabled) m_InheritVelocity->Update(m_Settings, m_State, set, first, end);
  if (m_Force->enabled) m_Force->Update(m_Settings, m_State, set, first, end, dt);
  if (m_ExternalForces->enabled) m_ExternalForces->Update(m_Settings, m_State, set, first, end, dt);
  if (m_ClampVelocity->enabled) m_ClampVelocity->Update(m_Settings, m_State, set, first, end, dt);
  if (m_RotationBySpeed->enabled) m_RotationBySpeed->Update(set, first, end, backwards);
}

void ParticleSystem::UpdateParticles(ParticleArrays& set, size_t first, float dt) {
  const bool clearRotationalSpeed = m_Rotation->enabled || m_RotationBySpeed->enabled;
  const bool initial = m_Initial->enabled;
  Vector3f dv(0.0f, 0.0f, 0.0f);
  if (initial) dv = m_Initial->GetGravity(m_Settings, m_State) * dt;
  // A velocity change shorter than about 0.0001 in this step is treated as no gravity.
  const bool addGravity = initial && SqrMagnitude(dv) > 9.999999e-9f;
  if (initial && set.UsesRotationalSpeed() && clearRotationalSpeed) {
    for (size_t i = first; i < set.Count(); ++i) set.rotationalSpeedZ[i] = 0.0f;
    if (set.Uses3DRotation())
      for (size_t i = first; i < set.Count(); ++i) set.rotationalSpeedX[i] = set.rotationalSpeedY[i] = 0.0f;
  }
  // With modules acting in the step, the initial module's step and theirs come first, over the whole range.
  const bool modules = HasStepModules();
  if (modules) {
    for (size_t i = first; i < set.Count(); ++i) {
      if (addGravity) set.velocity[i] = set.velocity[i] + dv;
      if (initial) set.animatedVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    }
    RunStepModules(set, first, set.Count(), dt);
  }
  const bool fusedGravity = addGravity && !modules, fusedClear = initial && !modules;
  // Otherwise the initial module's step, ageing and integration in one pass: a particle moved into a hole
  // by a removal has not been visited yet and takes the whole step in its new slot, so every particle sees
  // the same arithmetic as in three passes.
  const float ageStep = dt * 100.0f;
  size_t count = set.Count();
  for (size_t i = first; i < count;) {
    // The pointers are fetched again after each removal, so whatever KillParticle does to the
    // arrays cannot leave a stale one in use.
    Vector3f* __restrict velocity = set.velocity.data();
    Vector3f* __restrict animated = set.animatedVelocity.data();
    Vector3f* __restrict position = set.position.data();
    float* __restrict lifetime = set.lifetime.data();
    const float* __restrict inverse = set.invStartLifetime.data();
    for (; i < count; ++i) {
      if (fusedGravity) velocity[i] = velocity[i] + dv;
      if (fusedClear) animated[i] = Vector3f(0.0f, 0.0f, 0.0f);
      // Lifetime counts up as a percentage of the particle's own span. With a start lifetime of 5
      // (inverse 0.2) and dt = 0.025, each step adds 2.5 * 0.2 = 0.5. A particle at exactly 100
      // still lives; it goes once it passes that.
      lifetime[i] += ageStep * inverse[i];
      if (lifetime[i] > 100.0f) break;
      position[i] = position[i] + (velocity[i] + animated[i]) * dt;
    }
    if (i < count) {
      // The index does not advance, so the particle moved into this slot is the next one to be
      // handled.
      KillParticle(set, i, count - 1);
      --count;
    }
  }
  // Cuts off the tail left by the removals, so that rotation, birth sub-emitters and collision
  // below work on survivors only.
  set.Resize(count);
  if (set.UsesRotationalSpeed()) {
    for (size_t i = first; i < count; ++i) set.rotationZ[i] += dt * set.rotationalSpeedZ[i];
    if (set.Uses3DRotation()) {
      for (size_t i = first; i < count; ++i) {
        set.rotationX[i] += dt * set.rotationalSpeedX[i];
        set.rotationY[i] += dt * set.rotationalSpeedY[i];
      }
    }
  }
  if (m_Sub->enabled && !m_SubTemplates[kSubEmitterBirth].empty()) EmitBirth(set, first, count, dt);
  if (m_Collision->enabled) m_Collision->Update(*this, set, first, dt);
}



void ParticleSystem::EmitParticles(ParticleArrays& set, int32_t timeCount, int32_t count, float time, float dt,
                                   float remaining) {
  if (count <= 0) return;
  const size_t old = set.Count();
  const size_t limit = static_cast<size_t>(std::max(m_Initial->maxNumParticles, 0));
  // The limit trims the request: with a limit of 1000, 990 particles present and 25 asked for, 10
  // are added. If the set is already above the limit, the Resize below shortens it to the limit
  // and the function then returns without starting any particle.
  const size_t wanted = std::min(limit, old + static_cast<size_t>(count));
  // Rounds the capacity up to a multiple of 64, so 130 particles reserve 192 and small emissions
  // do not reallocate each time.
  set.Reserve((wanted + 63) / 64 * 64);
  set.Resize(wanted);
  const size_t first = std::min(wanted, old);
  if (first >= wanted) return;
  Matrix4x4f matrix;
  // Particles that move with the transform are stored in emitter space and start untransformed;
  // the others are placed in the world at birth.
  if (m_Settings.moveWithTransform)
    matrix.SetIdentity();
  else
    matrix = m_State.localToWorld;
  InitializeNewParticles(set, first, m_State.emission, m_State.emitterVelocity, matrix, dt, time, remaining, timeCount);
}

// Starts the particles from index first onwards, then carries each through the part of the step
// that follows its birth. The work mirrors UpdateParticles, with the range k to k + 1 and the
// shorter time o, so a change to the step there usually needs its counterpart here.
void ParticleSystem::InitializeNewParticles(ParticleArrays& set, size_t first, const ParticleEmissionState& emission,
                                            const Vector3f& v, const Matrix4x4f& matrix, float dt, float time,
                                            float remaining, int32_t timeCount) {
  m_Initial->Start(m_Settings, m_State, set, matrix, first, time);
  if (m_Shape.enabled) m_Shape.InitializeParticles(m_State, set, matrix, first, true);
  const float u = time / m_Settings.lengthInSec;
  size_t count = set.Count();
  // Start speed multiplies the velocity left by the initial and shape modules, so it has to come
  // after both. The random fraction depends on the particle's seed and a salt; EvaluateProcedural
  // uses the same pair.
  for (size_t k = first; k < count; ++k)
    set.velocity[k] = set.velocity[k] *
                      m_Initial->startSpeed.Evaluate(u, ParticleSaltedFraction(set.randomSeed[k], particle_salts::kStartSpeed));
  const MinMaxCurve& inherit = m_InheritVelocity->m_Curve;
  if (m_InheritVelocity->enabled && m_InheritVelocity->m_Mode == 0 && !m_Settings.moveWithTransform &&
      (inherit.minMaxState == kMinMaxCurveScalar || inherit.minMaxState == kMinMaxCurveRandomBetweenScalars)) {
    for (size_t k = first; k < count; ++k)
      set.velocity[k] =
          set.velocity[k] + v * inherit.Evaluate(u, ParticleSaltedFraction(set.randomSeed[k], particle_salts::kInheritVelocity));
  }
  const bool clearRotationalSpeed = m_Rotation->enabled || m_RotationBySpeed->enabled;
  int32_t i = 0;
  for (size_t k = first; k < count;) {
    // The share of the step that has passed since this particle's birth. With accumulator 0.5 and
    // spacing 0.4 the timed particles get 0.2, 0.6 and 1.0, which at dt = 0.025 is 0.005, 0.015
    // and 0.025 seconds. Particles past timeCount get 0: they are born at the end of the step.
    const float f = i < timeCount ? std::clamp((static_cast<float>(i) + emission.accumulator) * emission.spacing, 0.0f, 1.0f)
                                  : 0.0f;
    const float o = f * dt;
    if (m_Initial->enabled) m_Initial->BeginStep(m_Settings, m_State, set, k, k + 1, clearRotationalSpeed, o);
    RunStepModules(set, k, k + 1, o);
    // Moves the particle back to where the emitter was at its birth. With f = 0.2, remaining = 3
    // and dt = 0.025, that is 0.08 seconds of emitter travel.
    set.position[k] = set.position[k] - v * ((f + remaining) * dt);
    set.lifetime[k] += o * 100.0f * set.invStartLifetime[k];
    // A very short lifetime can run out within the birth step. The slot is then refilled from the
    // end and k stays where it is to handle the new occupant.
    if (set.lifetime[k] > 100.0f) {
      KillParticle(set, k, count - 1);
      --count;
      continue;
    }
    set.position[k] = set.position[k] + (set.velocity[k] + set.animatedVelocity[k]) * o;
    if (set.UsesRotationalSpeed()) {
      set.rotationZ[k] += o * set.rotationalSpeedZ[k];
      if (set.Uses3DRotation()) {
        set.rotationX[k] += o * set.rotationalSpeedX[k];
        set.rotationY[k] += o * set.rotationalSpeedY[k];
      }
    }
    if (m_Sub->enabled && !m_SubTemplates[kSubEmitterBirth].empty()) EmitBirth(set, k, k + 1, o);
    ++k;
    ++i;
  }
  set.Resize(count);
}

// Notes an emission without creating particles. The limit counts the particles of all recorded
// batches: with a limit of 100, 95 recorded and 10 asked for, the batch gets 5, and at a full
// limit no batch is added.
void ParticleSystem::RecordEmissionBatch(int32_t timeCount, int32_t count, float time, float step) {
  int64_t total = 0;
  for (const ParticleEmissionBatch& batch : m_State.emissionBatches) total += batch.count;
  const int64_t newTotal = std::min<int64_t>(std::max(m_Initial->maxNumParticles, 0), total + count);
  if (newTotal <= total) return;
  ParticleEmissionBatch batch;
  batch.time = time;
  batch.age = 0.0f;
  batch.accumulator = m_State.emission.accumulator;
  // Turns the spacing from a share of the step into time, as steps can differ in length: 0.4 of a
  // 0.025 step is stored as 0.01.
  batch.spacingStep = m_State.emission.spacing * step;
  batch.count = static_cast<int32_t>(newTotal - total);
  batch.timeCount = timeCount;
  batch.reserved = 0;
  m_State.emissionBatches.push_back(batch);
}

// Rebuilds the whole set from the recorded batches, computing each particle's state directly from
// its age. Nothing carries over from the previous frame's particles, so changes made to them
// elsewhere are lost here.
void ParticleSystem::EvaluateProcedural() {
  ParticleArrays& set = Particles();
  set.Resize(0);
  int64_t total = 0;
  for (const ParticleEmissionBatch& batch : m_State.emissionBatches) total += batch.count;
  set.Reserve(static_cast<size_t>(total));
  dynamic_array<float> ages(kMemTempAlloc);
  ages.reserve(static_cast<size_t>(total));
  const Vector3f g = m_Initial->GetGravity(m_Settings, m_State);
  Matrix4x4f identity;
  identity.SetIdentity();
  dynamic_array<ParticleEmissionBatch>& batches = m_State.emissionBatches;
  for (size_t b = 0; b < batches.size();) {
    const ParticleEmissionBatch batch = batches[b];
    const size_t first = set.Count();
    ages.clear();
    m_Initial->StartBatch(m_Settings, m_State, set, batch, ages);
    if (m_Shape.enabled) m_Shape.InitializeParticles(m_State, set, identity, first, true);
    const float u = batch.time / m_Settings.lengthInSec;
    for (size_t k = first; k < set.Count(); ++k) {
      const float a = ages[k - first];
      set.velocity[k] =
          set.velocity[k] * m_Initial->startSpeed.Evaluate(u, ParticleSaltedFraction(set.randomSeed[k], particle_salts::kStartSpeed));
      // Start position plus velocity times age plus half of gravity times age squared. Along one
      // axis, with speed 10, gravity -9.81 and age 2, that is 20 - 19.62 = 0.38. It needs the
      // start velocity, so gravity is added to the velocity only afterwards, giving -9.62.
      set.position[k] = set.position[k] + set.velocity[k] * a + g * (0.5f * a * a);
      set.velocity[k] = set.velocity[k] + g * a;
    }
    // A batch that yields no particle is dropped by moving the last batch into its place, so b
    // stays put and the order of the batches is not kept.
    if (set.Count() == first) {
      batches[b] = batches[batches.size() - 1];
      batches.pop_back();
      continue;
    }
    ++b;
  }
  if (m_Rotation->enabled) m_Rotation->UpdateClosedForm(set, m_Initial->randomizeRotationDirection);
  if (m_Velocity->enabled) m_Velocity->UpdateClosedForm(m_Settings, m_State, set);
  if (m_Force->enabled) m_Force->UpdateClosedForm(m_Settings, m_State, set);
}

void ParticleSystem::ComputeBounds() {
  const ParticleArrays& set = Particles();
  MinMaxAABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
  // In the procedural case the box comes from the ranges of the settings, covering the longest
  // lifetime, and not from the current particles. It is therefore usually larger than what is
  // visible.
  if (m_State.supportsProcedural && !m_State.proceduralBlocked) {
    const float L = m_Initial->startLifetime.GetRange().second;
    const std::pair<float, float> speeds = m_Initial->startSpeed.GetRange();
    const float nearDistance = L * speeds.first, farDistance = L * speeds.second;
    // Without a shape the travel lies along z and always includes the origin: with lifetime 5 and
    // speeds from -1 to 3, z spans -5 to 15.
    float bounds[6] = {0.0f, 0.0f, std::min({0.0f, nearDistance, farDistance}), 0.0f, 0.0f,
                       std::max({0.0f, nearDistance, farDistance})};
    if (m_Shape.enabled) {
      const float distances[2] = {nearDistance, farDistance};
      m_Shape.GetShapeBounds(bounds, m_State.shapeScale, distances);
    }
    const Vector3f fall = m_Initial->GetGravity(m_Settings, m_State) * (0.5f * L * L);
    // Gravity widens only the side it pulls towards: -10 on y over a lifetime of 2 lowers the
    // minimum by 20 and leaves the maximum alone.
    for (int axis = 0; axis < 3; ++axis) {
      if (fall[axis] > 0.0f)
        bounds[3 + axis] += fall[axis];
      else
        bounds[axis] += fall[axis];
    }
    for (int module = 0; module < 2; ++module) {
      MinMaxAABB moved;
      if (module == 0 && m_Velocity->enabled)
        m_Velocity->GetClosedFormBounds(moved, m_State.worldToLocal, L);
      else if (module == 1 && m_Force->enabled)
        m_Force->GetClosedFormBounds(moved, m_State.worldToLocal, L);
      else
        continue;
      for (int axis = 0; axis < 3; ++axis) {
        bounds[axis] += moved.m_Min[axis];
        bounds[3 + axis] += moved.m_Max[axis];
      }
    }
    box = MinMaxAABB(Vector3f(bounds[0], bounds[1], bounds[2]), Vector3f(bounds[3], bounds[4], bounds[5]));
  } else if (set.Count() > 0) {
    // Starts from a fresh box, because the zero-sized one above would stretch the bounds to the
    // origin even when all particles are far from it.
    box = MinMaxAABB();
    for (size_t i = 0; i < set.Count(); ++i) box.Encapsulate(set.position[i]);
  }
  float margin = m_Initial->startSize.GetRange().second;
  if (m_Size->enabled) margin *= m_Size->curve.GetRange().second;
  if (m_SizeBySpeed->enabled) margin *= m_SizeBySpeed->curve.GetRange().second;
  // Positions are centres, so the box grows by the reach of the largest particle. The factor is
  // just over half the diagonal of a unit square (0.7071): size 2 with a size curve up to 1.5
  // gives 3 * 0.71 = 2.13.
  margin = std::max(0.0f, 0.71f * margin);
  const Vector3f grow(margin, margin, margin);
  m_State.bounds = MinMaxAABB(box.m_Min - grow, box.m_Max + grow);
}

// Particles that do not move with the transform are already stored in world space, so only the
// others need their box transformed.
AABB ParticleSystem::GetWorldBounds() const {
  const AABB local = ToAABB(m_State.bounds);
  if (!m_Settings.moveWithTransform) return local;
  AABB world;
  TransformAABB(local, m_State.localToWorld, world);
  return world;
}

// Closes the frame that PrepareUpdate opened. Requests are served before the sub-emitter templates
// are freed, and staging is merged after that, so particles staged up to then join the main set.
// The planes, wind zones and mesh data are released whether or not their module is enabled.
void ParticleSystem::FinishUpdate() {
  ServeRequests();
  FreeSubEmitterTemplates();
  MergeStaging();
  m_Collision->FreePlanes();
  ExternalForcesModule::FreeWindZones(m_State);
  m_Shape.ReleaseMeshData();
  if (m_State.scalingModeChanged) {
    m_State.scalingModeChanged = false;
    if (Transform* transform = GetEmitterTransform()) transform->NotifyChanged(kChangedScale);
  }
  // A system without an owner or renderer simply skips this. The lookup by exact class ID is what
  // makes the static_cast valid.
  if (GameObject* owner = GetGameObjectPtr())
    if (auto* renderer = static_cast<ParticleSystemRenderer*>(owner->QueryComponentByExactClassID(kClassIDParticleSystemRenderer)))
      renderer->SetWorldBounds(GetWorldBounds());
}
