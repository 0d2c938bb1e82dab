/*
 * Drives the registered particle systems through a frame. The begin step prepares the active
 * systems, shares out collision rays and starts one update job per system; the end step waits for
 * the jobs, runs the finishing steps, sends collision messages and drops systems that have run
 * out. Membership is an unordered array in which each system stores its own index, so removal is a
 * swap with the last entry. m_JobsRunning links the two halves, so whoever calls SyncJobs first
 * finishes the frame.
 */
#include "Runtime/Particles/ParticleSystemManager.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

ParticleSystemManager* gManager = nullptr;

// The job records of up to this many systems live on the stack.
constexpr size_t kStackSystems = 124;
// A group of at most this many records is sorted by particle count; a larger one keeps list order.
constexpr int32_t kSortedGroupLimit = 64;

void UpdateJobEntry(void* data) {
  ParticleSystem& system = *static_cast<ParticleSystem*>(data);
  // A job record carries a single pointer, so the budget and time step travel in fields that
  // BeginUpdateAll fills before scheduling.
  ParticleSystem::UpdateJob(system, false, false, system.m_RayBudget, system.m_UpdateDeltaTime);
}

bool IsActive(const ParticleSystem& system) {
  GameObject* owner = system.GetGameObjectPtr();
  return owner != nullptr && owner->IsActive();
}

void SortByParticleCount(JobFunctionAndData* jobs, int32_t count) {
  if (count > kSortedGroupLimit) return;
  // Largest systems come first; equal counts keep their list order.
  std::stable_sort(jobs, jobs + count, [](const JobFunctionAndData& a, const JobFunctionAndData& b) {
    return static_cast<ParticleSystem*>(a.data)->Particles().Count() >
           static_cast<ParticleSystem*>(b.data)->Particles().Count();
  });
}

}  // namespace

ParticleSystemManager* GetParticleSystemManagerPtr() { return gManager; }

ParticleSystemManager::ParticleSystemManager() : m_Systems(kMemDynamicArray) {
  m_Systems.reserve(32);
  gManager = this;
}

ParticleSystemManager::~ParticleSystemManager() {
  // Jobs still hold pointers to the systems, so they end before the systems are marked as
  // unregistered.
  SyncJobs(true);
  for (ParticleSystem* system : m_Systems) system->m_ManagerIndex = -1;
  if (gManager == this) gManager = nullptr;
}

void ParticleSystemManager::Register(ParticleSystem& system) {
  if (system.m_ManagerIndex >= 0) return;
  system.m_ManagerIndex = static_cast<int32_t>(m_Systems.size());
  m_Systems.push_back(&system);
  const int32_t estimate = system.EstimateMaxParticles();
  // With maxNumParticles 1000 and an estimate of 200, room for 200 is reserved; the cap of 50000
  // bounds the memory taken up front.
  const int32_t limit = std::min(std::min(system.Initial().maxNumParticles, estimate), 50000);
  if (limit > 0) system.Particles().Reserve(static_cast<size_t>(limit));
}

void ParticleSystemManager::Unregister(ParticleSystem& system) {
  const int32_t index = system.m_ManagerIndex;
  if (index < 0) return;
  ParticleSystem* last = m_Systems[m_Systems.size() - 1];
  // The last system fills the gap, so list order is not kept. When the system is itself the last,
  // this writes it onto itself, which is why its index is set to -1 only at the end.
  m_Systems[static_cast<size_t>(index)] = last;
  last->m_ManagerIndex = index;
  m_Systems.pop_back();
  system.m_ManagerIndex = -1;
}

void ParticleSystemManager::BeginUpdateAll(float dt) {
  // A later SyncJobs finishes nothing for a frame that started nothing.
  m_FrameDeltaTime = dt;
  if (dt == 0.0f) return;
  // The previous frame's geometry jobs must be done reading before anything is written.
  WaitForGeometryFence();
  for (size_t i = 0; i < m_Systems.size();) {
    ParticleSystem& system = *m_Systems[i];
    if (!IsActive(system)) {
      Unregister(system);
      // No increment: the swap has put a system not yet looked at into slot i.
      continue;
    }
    system.State().deferSubEmission = true;
    system.PrepareUpdate(false, dt);
    ++i;
  }
  // Set even when the jobs run inline below, because SyncJobs calls FinishUpdate only while this
  // is true.
  m_JobsRunning = true;
  DistributeRayBudget();

  const size_t count = m_Systems.size();
  // Two halves, since either group may have to hold every system: with 10 systems, collision
  // records start at 0 and the others at 10.
  JobFunctionAndData stackRecords[2 * kStackSystems];
  dynamic_array<JobFunctionAndData> heapRecords(kMemTempAlloc);
  JobFunctionAndData* records = stackRecords;
  if (count > kStackSystems) {
    heapRecords.resize_uninitialized(2 * count);
    records = heapRecords.data();
  }
  JobFunctionAndData* collisionGroup = records;
  JobFunctionAndData* mainGroup = records + count;
  int32_t collisionCount = 0;
  int32_t mainCount = 0;
  for (ParticleSystem* system : m_Systems) {
    system->m_UpdateDeltaTime = dt;
    const JobFunctionAndData record{&UpdateJobEntry, system};
    if (system->m_Collision->enabled)
      collisionGroup[collisionCount++] = record;
    else
      mainGroup[mainCount++] = record;
  }
  SortByParticleCount(collisionGroup, collisionCount);
  SortByParticleCount(mainGroup, mainCount);
  if (!IsJobSystemCreated()) {
    // A program without workers (a tool, a test) runs the same jobs here, in the same order.
    for (int32_t i = 0; i < collisionCount; ++i) collisionGroup[i].function(collisionGroup[i].data);
    for (int32_t i = 0; i < mainCount; ++i) mainGroup[i].function(mainGroup[i].data);
    return;
  }
  ScheduleMultipleJobsNoDepends(m_CollisionFence, collisionGroup, collisionCount, 1);
  ScheduleMultipleJobsNoDepends(m_MainFence, mainGroup, mainCount, 0);
  // Only the collision group is waited for here; the main group may still be running on return,
  // until SyncJobs.
  SyncFence(m_CollisionFence);
}

void ParticleSystemManager::EndUpdateAll() {
  SyncJobs(true);
  // A receiver may destroy systems: walk by index and look again.
  for (size_t i = 0; i < m_Systems.size(); ++i)
    if (m_Systems[i]->m_Collision->enabled) CollisionModule::SendCollisionMessages(*m_Systems[i]);
  // Runs after the finishing steps and messages, so the particle counts are settled. A system with
  // no particles stays listed unless it has also stopped emitting.
  for (size_t i = 0; i < m_Systems.size();) {
    ParticleSystem& system = *m_Systems[i];
    ParticleSystemRunState& state = system.State();
    if (system.Particles().Count() == 0 && state.playing && state.stopEmitting) {
      state.playing = false;
      Unregister(system);
      continue;
    }
    ++i;
  }
}

void ParticleSystemManager::SyncJobs(bool waitForGeometryFence) {
  if (m_JobsRunning) {
    // Inline runs schedule nothing, so the fence may not be armed.
    if (IsFenceArmed(m_MainFence)) SyncFence(m_MainFence);
    if (m_FrameDeltaTime == 0.0f) return;
    // The finishing step may register systems (a first sub-emission) or drop nothing: walk by index.
    for (size_t i = 0; i < m_Systems.size(); ++i) m_Systems[i]->FinishUpdate();
    m_JobsRunning = false;
  }
  if (waitForGeometryFence) WaitForGeometryFence();
}

void ParticleSystemManager::WaitForGeometryFence() {
  const uint32_t fence = m_GeometryFence;
  // Cleared before the wait, so a later call does not wait for the same fence again; 0 means there
  // is none.
  m_GeometryFence = 0;
  if (fence != 0 && HasGfxDevice()) GetGfxDevice().WaitOnCPUFence(fence);
}

void ParticleSystemManager::UpdateAllNow(float dt) {
  BeginUpdateAll(dt);
  EndUpdateAll();
}

// Sets each system's ray budget in two passes: an equal share first, then what is left in list
// order. With a budget of 100 and counts of 10, 50 and 80, the share is 33; the first pass gives
// 10, 33 and 33, and the remaining 24 raise the last two to 50 and 40.
void ParticleSystemManager::DistributeRayBudget() {
  int32_t budgetList = 0;
  for (ParticleSystem* system : m_Systems) {
    const CollisionModule& collision = *system->m_Collision;
    const int32_t q = collision.quality;
    if (q != system->m_CollisionQualitySeen) {
      // A reload of 4 lets quality 2 cast rays on every fifth pass, first on the fifth after the
      // change.
      system->m_CollisionSkipReload = q == 2 ? 4 : 0;
      system->m_CollisionSkipCounter = system->m_CollisionSkipReload;
      system->m_CollisionQualitySeen = q;
    }
    system->m_RayBudget = 0;
    const bool collides = collision.enabled && collision.type == 1 && system->m_CollisionSkipCounter == 0 && IsActive(*system);
    if (collides) {
      // Below quality 1, every particle gets a ray and nothing is drawn from the shared budget.
      if (q < 1)
        system->m_RayBudget = static_cast<int32_t>(system->Particles().Count());
      else
        ++budgetList;
    }
    system->m_CollisionSkipCounter =
        system->m_CollisionSkipCounter != 0 ? system->m_CollisionSkipCounter - 1 : system->m_CollisionSkipReload;
    // Marks the budget list: a negative budget until the passes below.
    if (collides && q >= 1) system->m_RayBudget = -1;
  }
  if (budgetList == 0) return;
  QualitySettings* quality = GetQualitySettingsPtr();
  int32_t budget = quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
  const int32_t share = std::max(budget / budgetList, 0);
  for (ParticleSystem* system : m_Systems) {
    if (system->m_RayBudget != -1) continue;
    const int32_t count = static_cast<int32_t>(system->Particles().Count());
    system->m_RayBudget = std::min(share, count);
    budget = std::max(budget - system->m_RayBudget, 0);
    // The offset of 2 keeps a share of 0 (stored as -2) distinct from both the -1 mark and
    // finished budgets, which are never negative.
    system->m_RayBudget = -2 - system->m_RayBudget;  // still in the list for the second pass
  }
  for (ParticleSystem* system : m_Systems) {
    if (system->m_RayBudget > -2) continue;
    const int32_t first = -2 - system->m_RayBudget;
    const int32_t count = static_cast<int32_t>(system->Particles().Count());
    // The first pass gave at most count, so this is never negative.
    const int32_t more = std::min(count - first, budget);
    budget -= more;
    system->m_RayBudget = first + more;
  }
}

void ParticleSystemBeginUpdateAllHook() {
  if (gManager == nullptr) return;
  TimeManager* time = GetTimeManagerPtr();
  // Without a time manager the step is 0, and BeginUpdateAll starts nothing.
  gManager->BeginUpdateAll(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void ParticleSystemEndUpdateAllHook() {
  if (gManager != nullptr) gManager->EndUpdateAll();
}
