#pragma once
// The GI kit's runtime: systems and probe sets, the commands that change them, the update manager that
// runs those commands in order on a worker thread of its own (or at once without one), and the
// interfaces the host implements (thread group, GPU textures). The solver is written down in README.md.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "Platform/GI/EnlightenData.h"
#include "Platform/GI/GeoCore.h"

namespace Enlighten {

class CpuWorker;

// -- host interfaces -----------------------------------------------------------------------------------

class IGpuTextureUpdater {
 public:
  virtual void Release() = 0;
  virtual ~IGpuTextureUpdater() = default;
  virtual void* GetTarget() = 0;
  virtual int32_t GetRowPitch() = 0;
  virtual int32_t GetPendingUpdateCount() = 0;
  virtual bool IsReady() = 0;
  virtual void BeginUpdate() = 0;
  virtual void UpdateRegion(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void EndUpdate() = 0;
  virtual void Commit() = 0;
  virtual bool IsFormatCompatible(int32_t format) = 0;
};

class IGpuTexture {
 public:
  virtual void Release() = 0;
  virtual ~IGpuTexture() = default;
  virtual IGpuTextureUpdater* GetUpdater() = 0;
};

class IGpuTextureAllocator {
 public:
  virtual ~IGpuTextureAllocator() = default;
  virtual IGpuTexture* AllocateTexture(int32_t width, int32_t height, int32_t format) = 0;
  virtual IGpuTexture* AllocateVolumeTexture(int32_t width, int32_t height, int32_t depth, int32_t format) = 0;
  virtual IGpuTexture* AllocateCubeMap(int32_t size, int32_t format) = 0;
  virtual IGpuTexture* AllocateTextureArray(int32_t width, int32_t height, int32_t layers, int32_t format) = 0;
};

// Stops a task early when it answers true.
class ILimiter {
 public:
  virtual bool ShouldStop() = 0;

 protected:
  virtual ~ILimiter() = default;
};

// One thread's share of a task set: it calls ExecuteTaskStep(worker, threadIndex) while that returns true.
struct TaskProcessor {
  CpuWorker* worker = nullptr;
  ILimiter* limiter = nullptr;
  int32_t threadIndex = 0;
};
// Solves the next item of the current task set; true while more remain.
bool ExecuteTaskStep(CpuWorker* worker, int32_t threadIndex);

class IThreadGroup {
 public:
  virtual void Release() = 0;
  virtual ~IThreadGroup() = default;
  virtual void StartThreads() = 0;
  virtual void StopThreads() = 0;
  virtual int32_t GetNumThreads() const = 0;
  // Runs records[i] on thread i for every thread and returns when all are done.
  virtual void ExecuteTasks(TaskProcessor* records, const char* taskSetName) = 0;
};

// -- systems and probe sets ------------------------------------------------------------------------------

inline constexpr int kMaxOutputs = 5;
// The one output format of the solver: 8-bit RGBM, range 5, linear.
inline constexpr int32_t kOutputFormatRGBM = 6;

// Per-input-point float4 values with the workspace they belong to; the values follow the header.
struct PointBuffer {
  const InputWorkspace* input = nullptr;
  uint32_t count = 0;
  uint32_t reserved = 0;
  float* Values() { return reinterpret_cast<float*>(this + 1); }
  const float* Values() const { return reinterpret_cast<const float*>(this + 1); }
};
static_assert(sizeof(PointBuffer) == 16);
using AlbedoBuffer = PointBuffer;
using EmissiveBuffer = PointBuffer;

struct SystemAlbedoData {
  const AlbedoBuffer* albedo = nullptr;
  const EmissiveBuffer* emissive = nullptr;
  const void* third = nullptr;
  int32_t flag = 0;
};

class BaseSystem {
 public:
  BaseSystem();
  virtual ~BaseSystem();
  virtual void Release() = 0;
  // The host's texture for an output of the system; null keeps the output on the kit's side only.
  virtual IGpuTexture* CreateOutputTexture(int32_t /*outputIndex*/, int32_t /*format*/) { return nullptr; }
  // Called on the calling thread of UpdateSolve after a solve's output reached the output textures.
  virtual void MarkUpdatedOutputs() {}
  virtual void SetAlbedoData(const SystemAlbedoData* data);
  void SetEnvironment(Geo::GeoGuid environment);

  Geo::GeoGuid GetGuid() const { return m_Guid; }
  const RadSystemCore* GetCore() const { return m_Core; }
  const InputWorkspace* GetInputWorkspace() const { return m_InputWorkspace; }
  int32_t GetOutputWidth() const { return m_Width; }
  int32_t GetOutputHeight() const { return m_Height; }
  int32_t GetOutputCount() const { return m_OutputCount; }
  Geo::GeoGuid GetEnvironment() const { return m_Environment; }

  IGpuTexture* m_OutputTextures[kMaxOutputs] = {};
  uint8_t m_OutputUpdated[kMaxOutputs] = {};

 private:
  friend class MultithreadCpuUpdateManager;
  friend class CpuWorker;
  Geo::GeoGuid m_Guid;
  const RadSystemCore* m_Core = nullptr;
  const InputWorkspace* m_InputWorkspace = nullptr;
  const PrecomputedVisibilityData* m_Visibility = nullptr;
  int32_t m_Width = 0, m_Height = 0, m_OutputCount = 0;
  // Worker side.
  Geo::GeoGuid m_Environment;
  std::vector<float> m_AlbedoValues;
  std::vector<float> m_EmissiveValues;
  bool m_NeedsSolve = true;
  // The last solve's outputs (RGBM bytes, width x height x 4 each), handed over under the results lock.
  std::vector<uint8_t> m_Results[kMaxOutputs];
  bool m_ResultsReady = false;
};

class CpuSystem : public BaseSystem {
 public:
  void Release() override;
};

class BaseProbeSet {
 public:
  virtual ~BaseProbeSet() = default;
  virtual void Release();
  void SetEnvironment(Geo::GeoGuid environment) { m_Environment = environment; }
  Geo::GeoGuid GetGuid() const { return m_Guid; }

 private:
  friend class MultithreadCpuUpdateManager;
  friend class CpuWorker;
  Geo::GeoGuid m_Guid;
  const RadProbeSetCore* m_Core = nullptr;
  std::vector<float> m_Positions;  // xyz per probe
  float* m_Output = nullptr;       // 27 floats per probe, channel-major
  Geo::GeoGuid m_Environment;
  std::vector<float> m_Results;
  bool m_ResultsReady = false;
};

// -- lights ------------------------------------------------------------------------------------------------

struct LightFalloffTable {
  float values[16] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};

struct Spotlight {
  int32_t kind = 0;
  float position[4] = {};
  float direction[4] = {};
  float colour[4] = {};
  float zero = 0;
  float range = 0;
  float outerAngle = 0;
  float innerAngle = 0;
  const LightFalloffTable* falloff = nullptr;
};
struct PointLight {
  int32_t kind = 1;
  float position[4] = {};
  float colour[4] = {};
  float zero = 0;
  float range = 0;
  const LightFalloffTable* falloff = nullptr;
};
struct DirectionalLight {
  int32_t kind = 2;
  float direction[4] = {};
  float colour[4] = {};
  float minusOne = -1;
};

// -- commands ----------------------------------------------------------------------------------------------

class Command {
 public:
  virtual ~Command() = default;
  virtual void Execute(CpuWorker* worker) = 0;
  // A heap copy for the worker's queue.
  virtual Command* Clone() const = 0;
};

template <class Derived>
class CommandBase : public Command {
 public:
  Command* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

template <class Target, class Parameter>
class SetParameterCommand : public CommandBase<SetParameterCommand<Target, Parameter>> {
 public:
  using Setter = void (Target::*)(Parameter);
  using PointerSetter = void (Target::*)(const Parameter*);
  SetParameterCommand(Geo::GeoGuid target, Parameter parameter, Setter setter)
      : m_Target(target), m_Parameter(parameter), m_Setter(setter) {}
  // The albedo record's buffers are copied here, on the calling thread: the worker never reads memory
  // the calling thread may write again next frame.
  SetParameterCommand(Geo::GeoGuid target, Parameter parameter, PointerSetter setter)
      : m_Target(target), m_Parameter(parameter), m_PointerSetter(setter) {
    if constexpr (std::is_same_v<Parameter, SystemAlbedoData>) {
      Snapshot(parameter.albedo, m_Albedo);
      Snapshot(parameter.emissive, m_Emissive);
    }
  }
  void Execute(CpuWorker* worker) override;

 private:
  static void Snapshot(const PointBuffer* buffer, std::vector<uint8_t>& into) {
    if (buffer == nullptr) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(buffer);
    into.assign(bytes, bytes + sizeof(PointBuffer) + static_cast<size_t>(buffer->count) * 16);
  }
  Geo::GeoGuid m_Target;
  Parameter m_Parameter;
  Setter m_Setter = nullptr;
  PointerSetter m_PointerSetter = nullptr;
  std::vector<uint8_t> m_Albedo, m_Emissive;
};

template <class Light>
class UpdateLightCommandGeneric : public CommandBase<UpdateLightCommandGeneric<Light>> {
 public:
  UpdateLightCommandGeneric(const Light& light, Geo::GeoGuid guid, bool flagA, bool flagB, int32_t a, int32_t b)
      : m_Light(light), m_Guid(guid), m_FlagA(flagA), m_FlagB(flagB), m_A(a), m_B(b) {}
  void Execute(CpuWorker* worker) override;

 private:
  Light m_Light;
  Geo::GeoGuid m_Guid;
  bool m_FlagA, m_FlagB;
  int32_t m_A, m_B;
};

// Copies a system's current lit input samples (float4 per input point, KitAlloc'd) to *destination.
class CopyInputLightingBufferInfo : public CommandBase<CopyInputLightingBufferInfo> {
 public:
  CopyInputLightingBufferInfo(Geo::GeoGuid system, float** destination) : m_System(system), m_Destination(destination) {}
  void Execute(CpuWorker* worker) override;

 private:
  Geo::GeoGuid m_System;
  float** m_Destination;
};

// -- the worker and the manager ----------------------------------------------------------------------------

struct UpdateManagerWorkerProperties {
  int32_t m_InFlightLimit = 1;
  float m_IndirectOutputScale = 1.0f;
  float m_BounceScale = 0.9f;
  float m_TemporalCoherenceThreshold = 1.0f;
  float m_TuningA = 0.0625f;
  float m_TuningB = 1.0f;  // refused when not positive
  int32_t m_Reserved = 0;
  uint8_t m_Flags[5] = {0, 1, 1, 1, 0};
};

struct UpdateManagerProperties {
  IGpuTextureAllocator* m_TextureAllocator = nullptr;
  int32_t m_IrradianceOutputFormat = kOutputFormatRGBM;
  int32_t m_CubemapOutputFormat = kOutputFormatRGBM;
  int32_t m_OutputFormatByteOrder = 1;
  int32_t m_SolveType = 1;
  int32_t m_OtherOutputCode = 4;
  IThreadGroup* m_ThreadGroup = nullptr;  // owned by the worker from here on
  ILimiter* m_Limiter = nullptr;
  Command* m_ThreadCreationCommand = nullptr;
  int32_t m_WorkerThreadAffinity = -1;
  // Off: commands and solves run at once on the calling thread.
  bool m_StartWorkerThread = true;
};

// The worker's tables and the solver; commands run against it on the worker thread.
class CpuWorker {
 public:
  BaseSystem* FindSystem(Geo::GeoGuid guid) const;
  BaseProbeSet* FindProbeSet(Geo::GeoGuid guid) const;
  void UpdateLight(Geo::GeoGuid guid, const void* light, int32_t a, int32_t b, bool flagA, bool flagB);
  bool IsThreadRunning() const { return m_ThreadRunning.load(std::memory_order_acquire); }

 private:
  friend class MultithreadCpuUpdateManager;
  friend bool ExecuteTaskStep(CpuWorker*, int32_t);
  friend class CopyInputLightingBufferInfo;
  struct LightEntry {
    Geo::GeoGuid guid;
    int32_t kind;
    Spotlight spot;  // every kind unpacked into the spot record's fields
  };
  struct Environment {
    Geo::GeoGuid guid;
    float faceMeans[6][3];
  };
  void SolveAll();
  void SolveSystem(BaseSystem& system);
  void SolveProbeSet(BaseProbeSet& probes);
  const Environment* FindEnvironment(Geo::GeoGuid guid) const;
  void ComputeLitPoints(const BaseSystem& system, std::vector<float>& lit, std::vector<float>* direct) const;

  std::vector<Geo::GeoGuid> m_SystemGuids;
  std::vector<BaseSystem*> m_Systems;
  std::vector<Geo::GeoGuid> m_ProbeSetGuids;
  std::vector<BaseProbeSet*> m_ProbeSets;
  std::vector<LightEntry> m_Lights;
  std::vector<Environment> m_Environments;
  UpdateManagerWorkerProperties m_Properties;
  int32_t m_UpdateCounter = -1;
  std::atomic<bool> m_ThreadRunning{false};
  // The task set being solved: items below the system count are systems, the rest probe sets.
  std::atomic<size_t> m_NextItem{0};
  size_t m_ItemCount = 0;
  // Removed objects wait for the calling thread to release them.
  std::vector<BaseSystem*> m_RemovedSystems;
  std::vector<BaseProbeSet*> m_RemovedProbeSets;
  // Solved objects whose results wait for the calling thread (under the results lock).
  std::vector<BaseSystem*> m_ReadySystems;
  std::vector<BaseProbeSet*> m_ReadyProbeSets;
  std::mutex* m_ResultsLock = nullptr;
};

class MultithreadCpuUpdateManager {
 public:
  explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
  virtual void Release();
  virtual ~MultithreadCpuUpdateManager();
  virtual void UpdateSolve();
  // Makes the object of a new system; the kit's own is a CpuSystem.
  virtual BaseSystem* CreateSystem();

  BaseSystem* AllocateSystem(const RadSystemCore* core, const InputWorkspace* workspace,
                             const PrecomputedVisibilityData* visibility, int32_t flags);
  BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, bool eightBitOutput, const float* positions16,
                                 uint32_t positionCount, int32_t coefficientCount, float* output);
  bool EnqueueAddSystem(BaseSystem* system);
  bool EnqueueAddProbeSet(BaseProbeSet* probeSet);
  void EnqueueRemoveSystem(Geo::GeoGuid guid);
  void EnqueueRemoveProbeSet(Geo::GeoGuid guid);
  void EnqueueRemoveLight(Geo::GeoGuid guid);
  void EnqueueSetWorkerProperties(const UpdateManagerWorkerProperties& properties);
  // Copies resolution x resolution x 6 float4 texels.
  void EnqueueUpdateEnvironment(Geo::GeoGuid guid, int32_t resolution, const float* data);
  void EnqueueRemoveEnvironment(Geo::GeoGuid guid);
  void EnqueueInvalidateAll();
  void EnqueueSetUpdateCounter(int32_t counter);
  // Hands a command to the worker: queued while its thread runs, else executed at once.
  void EnqueueCommand(Command& command);
  bool IsSolveInFlight() const;
  // Returns after every earlier command ran.
  void FlushCommands();
  // Returns once every requested solve has run (at once without a worker thread).
  void WaitForSolves();
  void StopWorker();
  CpuWorker* GetWorker() { return &m_Worker; }
  // Commands executed so far (a test's view of the queue).
  uint64_t GetExecutedCommandCount() const { return m_Executed.load(std::memory_order_acquire); }

 private:
  void WorkerMain();
  void RunSolve();
  void DeliverResults();
  void ReleaseRemoved();

  UpdateManagerProperties m_Properties;
  CpuWorker m_Worker;
  int32_t m_InFlightLimit = 1;
  bool m_ChangedSinceSolve = true;
  std::atomic<int32_t> m_InFlight{0};
  std::atomic<uint64_t> m_Executed{0};

  std::mutex m_QueueLock;
  std::condition_variable m_Wake;
  std::condition_variable m_Drained;
  std::vector<Command*> m_Queue;
  std::vector<Command*> m_Running;
  uint64_t m_Enqueued = 0;
  uint64_t m_Done = 0;
  int32_t m_SolveRequests = 0;
  bool m_Quit = false;
  std::thread m_Thread;
  std::mutex m_ResultsLock;
};

// Material operations of the albedo and emissive buffers (float4 per input point).
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);

struct DynamicMaterialWorkspace;
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials,
                                                         void* memory);
struct TextureParameters {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, rowBytes = 0;
};
// The albedo and emission images are half the output size; point (x, y) takes texel (x / 2, y / 2).
bool GetTextureSize(const RadSystemCore* core, int32_t shift, int32_t& width, int32_t& height);
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materials,
                                       const TextureParameters& texture, int32_t flags, AlbedoBuffer* albedo);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials,
                                         const TextureParameters& texture, float fixedPointMaximum,
                                         EmissiveBuffer* emissive);
bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* albedo);
bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                          EmissiveBuffer* emissive);
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materials, const uint8_t key[32],
                                         const uint8_t keyMaskA[16], const uint8_t keyMaskB[16], void* lookup);
bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                               const uint8_t key[32], const float colour[4], const uint8_t keyMaskA[16],
                               const uint8_t keyMaskB[16], void* lookup);
uint32_t GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, uint32_t index, float position[3],
                                     float normal[3]);
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, uint32_t index, const float* lighting,
                                    float colour[3]);

// Copies an output of width x height RGBA texels, rows packed, into a target of rowPitch bytes per row.
void CopyOutputRows(const uint8_t* source, int32_t width, int32_t height, uint8_t* target, int32_t rowPitch);

// RGBM with range 5: the byte quadruple of a linear colour.
void EncodeRGBM(const float colour[3], uint8_t out[4]);

}  // namespace Enlighten
