#pragma once
// The engine side of realtime GI: keeps the kit's systems and probe sets in step with the scene's GI
// mapping, feeds the kit once per frame (materials, lights, sky, solver settings) and publishes its
// output as atlas textures (the realtime lightmaps) and probe coefficients. Main thread only; the kit's
// worker is reached through queued commands.
#include <atomic>
#include <cstdint>
#include <map>

#include "Platform/GI/EnlightenUpdate.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/GI/GIDataStore.h"
#include "Runtime/GI/GPUTextures.h"
#include "Runtime/GI/GuidContainers.h"

class HLRTManager;
class Texture2D;
class Light;
struct EnlightenSystemInformation;

// One per atlas hash, shared by the systems placed in that atlas.
struct AtlasRecord {
  int32_t textures[3] = {0, 0, 0};  // [0] output 0, [1] output 1, [2] directionality
  uint8_t dirty[3] = {0, 0, 0};
  std::atomic<int32_t> users{1};
};

// The images the meta pass renders for one system (albedo and emission at twice the albedo size, RGBA
// bytes); a renderer of the GI's meta pass fills them. A stand-in for the meta-pass rendering, which
// draws the system's renderers on the graphics device, is what tests install.
using GIMaterialRenderer = bool (*)(const Hash128& inputSystemHash, int32_t width, int32_t height, bool emission,
                                    uint8_t* rgba);
void SetGIMaterialRenderer(GIMaterialRenderer renderer);

class EnlightenRuntimeManager final : public IEnlighten {
 public:
  // processorCount: the processors the worker threads may use (read once).
  explicit EnlightenRuntimeManager(int32_t processorCount);
  ~EnlightenRuntimeManager();

  // IEnlighten, under this manager's names.
  bool SetRendererEmission(Renderer& renderer, const float emission[4]) override;
  bool ScheduleSystemUpdate(int32_t rendererInstanceID) override { return RequestRendererMaterialUpdate(rendererInstanceID); }
  void LoadSceneGIData(Scene& scene) override;
  void LoadGIData(const char* folderPath) override { SyncWithScene(folderPath); }
  void ScheduleAllSystemsUpdate() override { RequestAllMaterialUpdates(); }

  bool RequestRendererMaterialUpdate(int32_t rendererInstanceID);
  // The scene's GI folder: the scene file's folder, "GI", the scene's name without extension.
  void OnSceneLoaded(const char* scenePath);
  void SyncWithScene(const char* folder);
  void RequestAllMaterialUpdates();
  // The frame step.
  void Update();

  // 1 below two threads, else processors x clamp(usage / 100, 0, 1) truncated.
  static int32_t ComputeWorkerThreadCount(int32_t processors, int32_t cpuUsagePercent);
  Hash128 GetRadiosityHash(const Geo::GeoGuid& system) const;
  const Enlighten::LightFalloffTable* GetLightFalloffTable();

  // Atlases.
  uint8_t* AcquireAtlasOutput(const Geo::GeoGuid& system, int32_t outputIndex, AtlasRecord** record);
  int32_t GetAtlasRowBytes(const Geo::GeoGuid& system) const;
  Texture2D* GetAtlasTexture(const Hash128& radiosityHash, int32_t slot);
  void UploadDirtyAtlases();
  void ReleaseUnusedAtlases();
  void ReleaseAtlasRecords();
  void PublishRealtimeLightmaps();

  // What tests and the debug views look at.
  HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
  int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
  const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
  GIDataStore& GetDataStore() { return m_DataStore; }
  size_t GetAddedSystemCount() const { return m_AddedSystems.size(); }
  size_t GetAddedProbeSetCount() const { return m_AddedProbeSets.size(); }
  size_t GetAtlasRecordCount() const { return m_AtlasRecords.size(); }
  int32_t GetAlbedoUpdateCounter() const { return m_AlbedoUpdateCounter; }
  int32_t GetTextureUpdateCounter() const { return m_TextureUpdateCounter; }
  const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
  // Systems that wait for their materials (sorted GUIDs).
  const SortedGuidVector& GetPendingMaterialUpdates() const { return m_PendingMaterialUpdates; }

 private:
  void RecreateUpdateManager();
  void ApplySolverSettings(bool forced);
  void LoadSystemData(const char* folder, GuidSet<>& wanted);
  void LoadProbeSetData(const char* folder, GuidSet<>& wanted);
  void ResizeProbeOutput(size_t count);
  void SyncSystems(GuidSet<>& wanted, bool evict);
  void SyncProbeSets(GuidSet<>& wanted, bool evict, const dynamic_array<std::pair<Hash128, int32_t>>& mapping);
  void ResyncWithLoadedData(const dynamic_array<std::pair<Hash128, int32_t>>& mapping);
  void RemoveAllSystemsAndProbeSets(bool evict);
  void RemoveAll();
  void ProcessMaterialUpdates();
  bool RenderSystemMaterials(const Geo::GeoGuid& system);
  bool IssueAlbedoUpdate(const Geo::GeoGuid& system);
  void UpdateEnvironment();
  void UpdateLights();
  void CurrentProbeSetMapping(dynamic_array<std::pair<Hash128, int32_t>>& mapping) const;

  SortedGuidVector m_PendingMaterialUpdates;
  SortedGuidVector m_PendingAlbedoUploads;
  int32_t m_AlbedoUpdateCounter = 0;
  int32_t m_TextureUpdateCounter = 0;
  GIDataStore m_DataStore;
  int32_t m_WorkerThreadCount = 1;
  HLRTManager* m_UpdateManager = nullptr;
  Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
  OrvexGPUTextureAllocator m_TextureAllocator;
  std::map<Geo::GeoGuid, Hash128> m_SystemHashes;
  std::map<Geo::GeoGuid, class AtlasedSystem*> m_Systems;
  std::map<Geo::GeoGuid, AtlasRecord*> m_AtlasRecords;
  GuidSet<int32_t> m_Lights;
  std::map<Geo::GeoGuid, Enlighten::BaseProbeSet*> m_ProbeSets;
  std::map<Geo::GeoGuid, Hash128> m_ProbeSetHashes;
  dynamic_array<SphericalHarmonicsL2> m_ProbeOutput;
  // Keyed by radiosity (or probe-set) hash, valued by the kit's GUID.
  GuidSet<Geo::GeoGuid> m_AddedSystems;
  GuidSet<Geo::GeoGuid> m_AddedProbeSets;
  Geo::GeoGuid m_EnvironmentHash;
  int32_t m_EnvironmentResolution = 8;
  float* m_EnvironmentData = nullptr;
  size_t m_EnvironmentDataSize = 0;
  int32_t m_ProcessorCount = 1;
  Enlighten::LightFalloffTable* m_FalloffTable = nullptr;
  // Scratch of the frame step, kept so that an unchanged frame allocates nothing.
  GuidSet<int32_t> m_FrameLights;
  dynamic_array<GuidSet<int32_t>::Entry> m_FrameAdded{kMemGI};
  dynamic_array<GuidSet<int32_t>::Entry> m_FrameRemoved{kMemGI};
};

// The environment every system and probe set is lit by.
inline constexpr Geo::GeoGuid kEnvironmentGuid{0, 8};

// The module: start-up makes the kit allocator and the manager and fills the IEnlighten slot and the
// player loop's GI hook; shut-down undoes all of it.
void GIModuleStartup();
void GIModuleShutdown();
// Puts the two into the module callback registry (the player's list of module registrations).
void RegisterGIModule();
bool HasEnlightenRuntimeManager();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
