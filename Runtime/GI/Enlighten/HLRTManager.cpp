/*
 * Connects the lighting kit's solver to the engine's memory, atlas textures and threads. A system
 * made by the update manager asks the runtime manager for a place in a shared atlas for each
 * output, so solved pixels land directly in texture memory, and it later marks the matching atlas
 * slot dirty for upload. A record's user count ties the life of those textures to the outputs that
 * write into them. The thread group hands one task record to each worker through a pair of
 * semaphores and waits until all workers have answered.
 */
#include "Runtime/GI/Enlighten/HLRTManager.h"

#include <new>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GPUTextures.h"
#include "Runtime/Textures/TextureDevice.h"

// -- the atlased system --------------------------------------------------------------------------------

AtlasedSystem::AtlasedSystem(EnlightenRuntimeManager* manager) : m_Manager(manager) {
  for (uint8_t& updated : m_OutputUpdated) updated = 0;
}

AtlasedSystem::~AtlasedSystem() {
  for (Enlighten::IGpuTexture*& texture : m_OutputTextures) {
    if (texture == nullptr) continue;
    texture->Release();
    texture = nullptr;
    // Gives back the user that this output took in CreateOutputTexture. The texture goes first,
    // because a record without users may lose its pixels in ReleaseUnusedAtlases.
    if (m_Record != nullptr) m_Record->users.fetch_sub(1, std::memory_order_acq_rel);
  }
}

void AtlasedSystem::Release() {
  // CreateSystem placed the object in GEO_ALLOC memory, so the destructor runs by hand and the
  // block goes back through GEO_FREE.
  this->~AtlasedSystem();
  GEO_FREE(this, "AtlasedSystem");
}

Enlighten::IGpuTexture* AtlasedSystem::CreateOutputTexture(int32_t outputIndex, int32_t format) {
  const int32_t width = GetOutputWidth(), height = GetOutputHeight();
  const int32_t rowBytes = m_Manager->GetAtlasRowBytes(GetGuid());
  AtlasRecord* record = nullptr;
  // Every output counts as one user of the record (the acquisition counts it); the first links it.
  uint8_t* target = m_Manager->AcquireAtlasOutput(GetGuid(), outputIndex, &record);
  if (record != nullptr && m_Record == nullptr) m_Record = record;
  OrvexGPUTextureUpdater* updater = OrvexGPUTextureUpdater::Create(
      format, rowBytes, target, width, height, texture_device::GetActiveColorSpace(), 5, outputIndex);
  OrvexGPUTexture* texture = OrvexGPUTexture::Create(updater);
  if (texture == nullptr && updater != nullptr) updater->Release();
  return texture;
}

void AtlasedSystem::MarkUpdatedOutputs() {
  for (int i = 0; i < Enlighten::kMaxOutputs; ++i) {
    if (m_OutputUpdated[i] == 0) continue;
    m_OutputUpdated[i] = 0;
    // Output 1 has slot 1 to itself and the other outputs map to slot 0, the same choice as in
    // AcquireAtlasOutput. Output 2, for example, marks slot 0.
    if (m_Record != nullptr) m_Record->dirty[i == 1 ? 1 : 0] = 1;
  }
}

// -- the update manager --------------------------------------------------------------------------------

HLRTManager* HLRTManager::Create(const Enlighten::UpdateManagerProperties& properties,
                                 EnlightenRuntimeManager* manager) {
  void* memory = GEO_ALLOC(sizeof(HLRTManager), 16, "HLRTManager (properties)");
  return memory != nullptr ? new (memory) HLRTManager(properties, manager) : nullptr;
}

void HLRTManager::Release() {
  this->~HLRTManager();
  GEO_FREE(this, "HLRTManager this");
}

Enlighten::BaseSystem* HLRTManager::CreateSystem() {
  void* memory = GEO_ALLOC(sizeof(AtlasedSystem), 16, "AtlasedSystem");
  return memory != nullptr ? new (memory) AtlasedSystem(m_Manager) : nullptr;
}

// -- the thread group ----------------------------------------------------------------------------------

HLRTThreadGroup* HLRTThreadGroup::Create(int32_t threadCount) {
  return NewObjectWithLabel<HLRTThreadGroup>(kMemGI, __FILE__, __LINE__, threadCount);
}

void HLRTThreadGroup::Release() { DeleteObjectWithLabel(this, kMemGI); }

HLRTThreadGroup::~HLRTThreadGroup() { StopThreads(); }

void HLRTThreadGroup::StartThreads() {
  StopThreads();
  m_Threads.resize_initialized(static_cast<size_t>(GetNumThreads()), nullptr);
  m_Contexts.resize_initialized(static_cast<size_t>(GetNumThreads()), nullptr);
  for (size_t i = 0; i < m_Threads.size(); ++i) {
    m_Threads[i] = NewObjectWithLabel<Thread>(kMemGI, __FILE__, __LINE__);
    auto* context = NewObjectWithLabel<WorkerThreadContext>(kMemGI, __FILE__, __LINE__);
    context->wake = NewObjectWithLabel<Semaphore>(kMemGI, __FILE__, __LINE__);
    context->done = NewObjectWithLabel<Semaphore>(kMemGI, __FILE__, __LINE__);
    context->wake->Create();
    context->done->Create();
    m_Contexts[i] = context;
  }
  ConsolePrintf("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
  for (size_t i = 0; i < m_Threads.size(); ++i) {
    WorkerThreadContext& context = *m_Contexts[i];
    context.task = nullptr;
    // Filled before Run, since WorkerMain reads the thread pointer from its first lines on.
    context.thread = m_Threads[i];
    context.wake->Reset();
    m_Threads[i]->SetName("EnlightenWorker");
    // One step below the default. Set before the thread runs: the engine's thread applies a stored
    // priority when it starts, and a change from the new thread itself would race with that start.
    m_Threads[i]->SetPriority(kBelowNormalPriority);
    m_Threads[i]->Run(&WorkerMain, &context, 0, -1);
  }
}

void* HLRTThreadGroup::WorkerMain(void* data) {
  auto& context = *static_cast<WorkerThreadContext*>(data);
  ConsolePrintf("  Thread -> id: %lx -> priority: %d \n", static_cast<unsigned long>(Thread::GetCurrentThreadID()),
                static_cast<int>(context.thread->GetPriority()));
  // Quit is tested on both sides of the wait. The inner test catches the wake sent by StopThreads;
  // this one catches a quit that came during a task and whose wake the reset below swallowed.
  while (!context.thread->IsQuitSignaled()) {
    context.wake->WaitForSignal();
    if (context.thread->IsQuitSignaled()) break;
    if (context.task != nullptr) RunTaskProcessor(*context.task);
    context.task = nullptr;
    // Wake signals that arrived meanwhile do not start a second run of the same task.
    context.wake->Reset();
    // Signalled last, because the caller may hand out the next task at once. Clearing the task or
    // resetting the wake after this point could erase that new work and leave ExecuteTasks waiting
    // forever.
    context.done->Signal();
  }
  return nullptr;
}

void HLRTThreadGroup::RunTaskProcessor(Enlighten::TaskProcessor& task) {
  bool more;
  do {
    // The limiter is asked only after a step, so at least one step runs even if it wants to stop
    // at once.
    more = Enlighten::ExecuteTaskStep(task.worker, task.threadIndex);
  } while (more && (task.limiter == nullptr || !task.limiter->ShouldStop()));
}

void HLRTThreadGroup::ExecuteTasks(Enlighten::TaskProcessor* records, const char*) {
  // The array must hold one record per worker: four workers read records[0] to records[3].
  const size_t n = m_Contexts.size();
  for (size_t i = 0; i < n; ++i) {
    // The task is in place and old done signals are cleared before the wake, as the worker may
    // finish before this loop goes on.
    m_Contexts[i]->task = &records[i];
    m_Contexts[i]->done->Reset();
    m_Contexts[i]->wake->Signal();
  }
  for (size_t i = 0; i < n; ++i) m_Contexts[i]->done->WaitForSignal();
}

void HLRTThreadGroup::StopThreads() {
  for (size_t i = 0; i < m_Threads.size(); ++i) {
    if (m_Threads[i] == nullptr) continue;
    // Quit is set before the wake so that the woken worker sees it. The join must end before the
    // semaphores are deleted below, since the worker uses them until it leaves its loop.
    m_Threads[i]->SignalQuit();
    m_Contexts[i]->wake->Signal();
    m_Threads[i]->WaitForExit(true);
  }
  for (Thread*& thread : m_Threads) {
    DeleteObjectWithLabel(thread, kMemGI);
    thread = nullptr;
  }
  for (WorkerThreadContext*& context : m_Contexts) {
    if (context == nullptr) continue;
    DeleteObjectWithLabel(context->done, kMemGI);
    DeleteObjectWithLabel(context->wake, kMemGI);
    DeleteObjectWithLabel(context, kMemGI);
    context = nullptr;
  }
}
