#pragma once
// The processing system of procedural materials: a thread of its own links and computes generation
// requests while the main thread queues them and, once per frame, takes back what the thread finished
// and uploads it. The two sides meet only in lists of fixed-size commands, atomic counters, one spin
// lock over the result list and two semaphores; the main thread never waits for the thread but in
// WaitForAllQueued. The player creates no system: GetSubstanceSystem is null there and every caller
// takes that as "no procedural processing".
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/ProceduralMaterials/SubstanceLinking.h"

// A request in flight: a copy of its material's generation data and the references it holds.
struct SubstanceBlock {
  ProceduralMaterialData data;
  SubstanceRequestRefs refs;
  ~SubstanceBlock();
};

enum SubstanceCommandKind : int32_t {
  kSubstanceAddHandleMaterial = 0,
  kSubstanceParkBudget = 1,
  kSubstanceReportError = 2,
  kSubstanceLinkPending = 3,
  kSubstanceNothing = 4,
  kSubstanceEngineReady = 5,
  kSubstanceCompute = 6,
  kSubstanceParkAfterBatch = 7,
  kSubstanceAddPendingLink = 8,
  kSubstanceApplyAndCompute = 9,
  kSubstanceReleaseHandle = 10,
  kSubstanceApplyData = 11,
  kSubstanceStoreOutput = 12,
  kSubstanceWaitFence = 13,
  kSubstanceComputeSkipped = 14,
};

struct SubstanceCommand {
  int32_t kind = kSubstanceNothing;
  int32_t material = 0;
  int32_t texture = 0;
  uint32_t code = 0;
  SubstanceBlock* block = nullptr;
  SubstanceHandle* handle = nullptr;
  const char* message = nullptr;
  CachedTextureData pixels;
};

struct SubstanceProgress {
  float* output = nullptr;
  float scale = 1;
  float total = 0;
  float done = 0;
};

class SubstanceSystem {
 public:
  enum QueueMode { kQueueCompute = 0, kQueuePark = 1 };

  // Starts the processing thread; usage 1: one processor, 2: half of them, else all.
  explicit SubstanceSystem(int32_t processorUsage = 0);
  ~SubstanceSystem();

  void Update(bool skipAnimation);
  bool IsProcessing() const;
  void WaitForAllQueued(SubstanceProgress* progress);

  void QueueSubstance(Orvex::ProceduralMaterial& material, int mode);
  bool QueueForLinking(Orvex::ProceduralMaterial& material);
  void SetInputValue(Orvex::ProceduralMaterial& material, SubstanceInput& input, const SubstanceValue& value);
  void AddAnimatedMaterial(Orvex::ProceduralMaterial& material);
  void RemoveAnimatedMaterial(int32_t instanceID);
  void UnregisterMaterial(SubstanceHandle* handle, int32_t instanceID);
  // What a material that took a linked data's handle is registered under.
  void RegisterMaterial(SubstanceHandle* handle, int32_t instanceID);
  void ForgetLinkedData(SubstanceLinkedData& linked);
  void ReleaseEngineHandle(SubstanceHandle* handle);
  // Lets computations run; until then each computation is skipped.
  void SetEngineReady();

  // Processing-thread side, called by a computation.
  void ActivateBudget(SubstanceLinkedData& linked);
  void PostError(const char* message, int32_t materialInstanceID, uint32_t code);
  // Has the main thread read the image's texture into it at its next update, and waits for that.
  void RequestInputImage(int32_t materialInstanceID, SubstanceInputImage& image);
  static void* OnMalloc(size_t size, size_t alignment);

  // The kit's settings record of a processor usage on a device of processorCount processors.
  static SubstanceHardResources BuildResources(int32_t processorUsage, int32_t processorCount, uint64_t budget);
  void SetMemoryBudget(SubstanceLinkedData& linked, bool working);
  static uint64_t BudgetBytes(int level, bool working);

  int32_t m_ProcessorUsage = 0;
  int32_t m_LoadOperations = 0;

  // Inspection for tests and diagnostics.
  size_t FinishedMaterialCount() const { return m_FinishedOutputs.size(); }
  int32_t OutputsToApply() const { return m_OutputsToApply.load(); }
  int32_t QueuedCommands() const { return m_QueuedCommands.load(); }
  bool IsThreadBusy() const { return m_ThreadBusy.load() != 0; }
  const dynamic_array<SubstanceCommand>& WorkList() const { return m_WorkList; }
  bool IsAnimated(int32_t instanceID) const;
  std::set<int32_t> MaterialsOfHandle(SubstanceHandle* handle);

 private:
  static void* ThreadEntry(void* self);
  void ThreadLoop();
  void ExecuteCommands(dynamic_array<SubstanceCommand>& list);
  void PostResult(const SubstanceCommand& command, bool lock);
  void AcquireProcessingLock();
  void ReleaseProcessingLock();
  void LinkPending();
  void Compute(SubstanceBlock* block);
  Orvex::ProceduralMaterial* ApplyData(SubstanceBlock* block);
  void AppendWork(const SubstanceCommand& command);
  void ApplyFinishedOutputs();
  void ServeTextureRequest();
  static void EmptyList(dynamic_array<SubstanceCommand>& list);
  SubstanceBlock* CopyOf(Orvex::ProceduralMaterial& material);

  std::map<uint64_t, ProceduralTextureOutput> m_OutputDescriptors;
  Semaphore m_WorkSemaphore;
  Semaphore m_DoneSemaphore;
  std::atomic<int32_t> m_QueuedCommands{0};
  std::atomic<int32_t> m_ThreadBusy{0};
  dynamic_array<SubstanceCommand> m_WorkList;
  dynamic_array<SubstanceCommand> m_ThreadList;
  dynamic_array<SubstanceCommand> m_ResultList;
  std::atomic<int32_t> m_ProcessingLock{0};
  std::atomic<int32_t> m_LockWaiter{0};
  std::atomic<int32_t> m_PendingLinkCount{0};
  std::vector<SubstanceBlock*> m_PendingLinks;
  SubstanceBlock* m_ComputingData = nullptr;
  ProceduralMaterialCache::ComputedOutputs m_ComputedOutputs;
  struct FinishedOutput {
    int32_t texture;
    CachedTextureData pixels;
  };
  std::map<int32_t, std::vector<FinishedOutput>> m_FinishedOutputs;
  std::atomic<int32_t> m_OutputsToApply{0};
  std::atomic<int32_t> m_FencesInFlight{0};
  std::atomic<int32_t> m_EngineReady{0};
  int32_t m_RequestMaterial = 0;
  int32_t m_RequestTexture = 0;
  SubstanceInputImage* m_RequestImage = nullptr;
  std::atomic<int32_t> m_RequestPending{0};
  std::atomic<int32_t> m_RequestServed{0};
  std::vector<int32_t> m_AnimatedMaterials;
  std::atomic<SubstanceLinkedData*> m_BudgetOwner{nullptr};
  bool m_WaitingForAll = false;
  // Reached from either thread (a linked data's last release may come on the processing thread).
  Mutex m_HandlesMutex;
  std::map<SubstanceHandle*, std::set<int32_t>> m_MaterialsByHandle;
  std::atomic<bool> m_Quit{false};
  Thread m_Thread;
};

// The process's system, or null (always null in the player).
SubstanceSystem* GetSubstanceSystem();
// For builds and tests that run procedural processing; the system is owned by the caller.
void SetSubstanceSystem(SubstanceSystem* system);
