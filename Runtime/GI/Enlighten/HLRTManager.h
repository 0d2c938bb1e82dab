#pragma once
// The engine's classes in the kit's update machinery: the update manager whose every system writes into
// the engine's atlas textures, the thread group that spreads the kit's task sets over "EnlightenWorker"
// threads, and the atlased system itself.
#include <cstdint>

#include "Platform/GI/EnlightenUpdate.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class EnlightenRuntimeManager;
struct AtlasRecord;
class Thread;
class Semaphore;

// A kit system whose output textures are blocks of the shared atlas textures.
class AtlasedSystem final : public Enlighten::CpuSystem {
 public:
  explicit AtlasedSystem(EnlightenRuntimeManager* manager);
  ~AtlasedSystem() override;
  void Release() override;
  Enlighten::IGpuTexture* CreateOutputTexture(int32_t outputIndex, int32_t format) override;
  void MarkUpdatedOutputs() override;
  AtlasRecord* GetAtlasRecord() const { return m_Record; }

 private:
  EnlightenRuntimeManager* m_Manager;
  AtlasRecord* m_Record = nullptr;
};

class HLRTManager final : public Enlighten::MultithreadCpuUpdateManager {
 public:
  static HLRTManager* Create(const Enlighten::UpdateManagerProperties& properties, EnlightenRuntimeManager* manager);
  void Release() override;
  void UpdateSolve() override { MultithreadCpuUpdateManager::UpdateSolve(); }
  // Every system made here is an AtlasedSystem.
  Enlighten::BaseSystem* CreateSystem() override;

 private:
  HLRTManager(const Enlighten::UpdateManagerProperties& properties, EnlightenRuntimeManager* manager)
      : MultithreadCpuUpdateManager(properties), m_Manager(manager) {}
  EnlightenRuntimeManager* m_Manager;
};

// What one "EnlightenWorker" thread waits on and runs.
struct WorkerThreadContext {
  Thread* thread = nullptr;
  Enlighten::TaskProcessor* task = nullptr;
  Semaphore* wake = nullptr;
  Semaphore* done = nullptr;
};

class HLRTThreadGroup final : public Enlighten::IThreadGroup {
 public:
  static HLRTThreadGroup* Create(int32_t threadCount);
  void Release() override;
  ~HLRTThreadGroup() override;
  void StartThreads() override;
  void StopThreads() override;
  int32_t GetNumThreads() const override { return m_ThreadCount; }
  void ExecuteTasks(Enlighten::TaskProcessor* records, const char* taskSetName) override;

 // Made through Create; public for the labelled allocation.
  explicit HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount) {}

 private:
  static void* WorkerMain(void* context);
  static void RunTaskProcessor(Enlighten::TaskProcessor& task);

  const int32_t m_ThreadCount;
  dynamic_array<Thread*> m_Threads{kMemDynamicArray};
  dynamic_array<WorkerThreadContext*> m_Contexts{kMemDynamicArray};
};
