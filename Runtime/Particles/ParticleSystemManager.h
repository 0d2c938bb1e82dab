#pragma once
// The list of systems to update, and the frame's two job groups: the systems with an enabled collision
// module (awaited at once, their world queries run inside the jobs) and all others (running beside the
// late update and the audio update, completed by EndUpdateAll or by any earlier SyncJobs). The list and
// the scheduling are main-thread only; a job touches only its own system.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"

class ParticleSystem;

class ParticleSystemManager {
 public:
  ParticleSystemManager();
  ~ParticleSystemManager();
  ParticleSystemManager(const ParticleSystemManager&) = delete;
  ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

  void Register(ParticleSystem& system);
  void Unregister(ParticleSystem& system);
  // dt: the frame's delta time; nothing starts when it is 0.
  void BeginUpdateAll(float dt);
  void EndUpdateAll();
  void SyncJobs(bool waitForGeometryFence);
  void UpdateAllNow(float dt);
  // The device's CPU fence after the last geometry jobs; the next update (or a waiting sync) waits on it
  // before anything writes the particles those jobs read.
  void SetGeometryFence(uint32_t fence) { m_GeometryFence = fence; }
  uint32_t GetGeometryFence() const { return m_GeometryFence; }

  const dynamic_array<ParticleSystem*>& Systems() const { return m_Systems; }
  bool JobsRunning() const { return m_JobsRunning; }

 private:
  void DistributeRayBudget();
  void WaitForGeometryFence();

  dynamic_array<ParticleSystem*> m_Systems;
  JobFence m_CollisionFence{};
  JobFence m_MainFence{};
  uint32_t m_GeometryFence = 0;
  bool m_JobsRunning = false;
  float m_FrameDeltaTime = 0.0f;
};

// Null until the class initialiser has made it.
ParticleSystemManager* GetParticleSystemManagerPtr();

// The player loop's particle slots: before the scripts' late update and after the audio update. Both
// read the time manager's delta time.
void ParticleSystemBeginUpdateAllHook();
void ParticleSystemEndUpdateAllHook();
