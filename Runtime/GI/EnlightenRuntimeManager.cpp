/*
 * Keeps the realtime lighting solver in step with the loaded scene and feeds it changes from the
 * frame loop. A scene sync loads system and probe data into the store, compares the wanted sets
 * with those already in the kit, and queues removals and additions for the difference. The frame
 * step turns pending material, environment, light and settings changes into commands, runs the
 * solver and uploads atlas textures marked dirty. Kit objects point into the store's data, the
 * probe array and the atlas pixels, so removal commands are flushed before that memory is freed or
 * moved. The module functions own the single instance.
 */
#include "Runtime/GI/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Base/SpookyHash.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/GI/FastAlbedoUpdates.h"
#include "Runtime/GI/GIEnvironment.h"
#include "Runtime/GI/GITextures.h"
#include "Runtime/GI/GIUpdateCommands.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/RenderPipeline/ForwardLights.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// Null until SetGIMaterialRenderer is called; RenderSystemMaterials passes it on as it is.
GIMaterialRenderer gMaterialRenderer = nullptr;

// The returned view points into the storage string, so it lasts only until that string is written
// again or destroyed. A message with two hashes therefore needs two strings, as in
// PublishRealtimeLightmaps.
std::string_view HexOf(const Hash128& hash, EngineString& storage) {
  storage = Hash128ToString(hash);
  return {storage.c_str(), storage.size()};
}

const EnlightenSceneMapping* SceneMapping() {
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  return settings != nullptr ? &settings->GetSceneMapping() : nullptr;
}

// The kit's system GUIDs are converted to hashes and looked up here, so a system's GUID and its
// inputSystemHash act as one key. The radiositySystemHash is a different key, used for the data
// store and m_AddedSystems.
const EnlightenSystemInformation* SystemByInputHash(const Hash128& hash) {
  const EnlightenSceneMapping* mapping = SceneMapping();
  if (mapping == nullptr) return nullptr;
  for (const EnlightenSystemInformation& system : mapping->m_Systems)
    if (system.inputSystemHash == hash) return &system;
  return nullptr;
}

const EnlightenSystemAtlasInformation* AtlasOfSystem(const EnlightenSystemInformation* system) {
  const EnlightenSceneMapping* mapping = SceneMapping();
  // An atlasIndex that is negative or past the atlas list means the system has no atlas, and
  // callers get null.
  if (system == nullptr || mapping == nullptr || system->atlasIndex < 0 ||
      static_cast<size_t>(system->atlasIndex) >= mapping->m_SystemAtlases.size())
    return nullptr;
  return &mapping->m_SystemAtlases[static_cast<size_t>(system->atlasIndex)];
}

Texture2D* TextureByID(int32_t instanceID) {
  // Atlas records keep instance IDs instead of pointers, so a texture destroyed elsewhere shows up
  // as a failed lookup and not as a stale pointer.
  Object* object = LookupObjectInMemory(instanceID);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDTexture2D)
             ? static_cast<Texture2D*>(object)
             : nullptr;
}

void DestroyTexture(int32_t instanceID) {
  if (Texture2D* texture = TextureByID(instanceID)) DestroySingleObject(texture);
}

}  // namespace

void SetGIMaterialRenderer(GIMaterialRenderer renderer) { gMaterialRenderer = renderer; }

// -- construction ---------------------------------------------------------------------------------------

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount)
    : m_ProcessorCount(std::max(processorCount, 1)) {
  // Starting values only. ApplySolverSettings replaces all of them except m_TuningB, and the limit
  // of 1 makes its first comparison fail, so the properties are sent at least once.
  m_WorkerProperties.m_InFlightLimit = 1;
  m_WorkerProperties.m_IndirectOutputScale = 1.0f;
  m_WorkerProperties.m_BounceScale = 0.9f;
  m_WorkerProperties.m_TemporalCoherenceThreshold = 1.0f;
  m_WorkerProperties.m_TuningA = 0.0625f;
  m_WorkerProperties.m_TuningB = 1.0f;
}

EnlightenRuntimeManager::~EnlightenRuntimeManager() {
  // The probes hold a pointer to m_ProbeOutput, a member of this object, so it is taken back
  // before anything is torn down.
  if (LightProbes* probes = GetLightProbes()) probes->SetRealtimeCoefficients(nullptr);
  // Needs the update manager alive, since the removals are commands that the manager has to carry
  // out. Only then is its worker stopped and the manager released.
  RemoveAll();
  if (m_UpdateManager != nullptr) {
    m_UpdateManager->FlushCommands();
    m_UpdateManager->StopWorker();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
  }
  if (m_EnvironmentData != nullptr) FreeWithLabel(m_EnvironmentData, kMemGI);
  if (m_FalloffTable != nullptr) {
    m_FalloffTable->~LightFalloffTable();
    GEO_FREE(m_FalloffTable, "LightFalloffTable");
  }
}

int32_t EnlightenRuntimeManager::ComputeWorkerThreadCount(int32_t processors, int32_t cpuUsagePercent) {
  // The percentage is clamped to 0..1 and the product is cut to a whole number. With 8 processors,
  // 25 percent gives 2 and 30 percent gives 2.4, thus also 2; with 4 processors, 25 percent gives
  // 1. The result never drops below 1, even for 0 percent.
  const float f = std::clamp(static_cast<float>(cpuUsagePercent) / 100.0f, 0.0f, 1.0f);
  const int32_t k = std::min(static_cast<int32_t>(static_cast<float>(processors) * f), processors);
  return k < 2 ? 1 : k;
}

void EnlightenRuntimeManager::RecreateUpdateManager() {
  // Eviction is off so that the loaded data stays in the store. ResyncWithLoadedData at the end
  // builds new kit objects from it without reading files again.
  RemoveAllSystemsAndProbeSets(false);
  if (m_UpdateManager != nullptr) {
    m_UpdateManager->FlushCommands();
    m_UpdateManager->StopWorker();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
  }
  // The new manager knows no lights and no environment. With the remembered state emptied, the
  // next UpdateLights sees each gathered light as added, and UpdateEnvironment sends any
  // environment whose hash is not zero.
  m_Lights.Clear();
  m_EnvironmentHash = Geo::GeoGuid();
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  m_WorkerThreadCount = ComputeWorkerThreadCount(m_ProcessorCount, settings != nullptr ? settings->m_RuntimeCPUUsage : 25);
  Enlighten::UpdateManagerProperties properties;
  properties.m_TextureAllocator = &m_TextureAllocator;
  properties.m_IrradianceOutputFormat = 6;
  properties.m_CubemapOutputFormat = 6;
  properties.m_OutputFormatByteOrder = 1;
  properties.m_SolveType = 1;
  properties.m_OtherOutputCode = 4;
  properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
  properties.m_WorkerThreadAffinity = -1;
  m_UpdateManager = HLRTManager::Create(properties, this);
  // Forced, because the values may equal those last sent, yet the new manager has not received
  // them.
  ApplySolverSettings(true);
  dynamic_array<std::pair<Hash128, int32_t>> mapping(kMemTempAlloc);
  CurrentProbeSetMapping(mapping);
  ResyncWithLoadedData(mapping);
}

void EnlightenRuntimeManager::ApplySolverSettings(bool forced) {
  if (m_UpdateManager == nullptr) return;
  const bool haveSettings = GetLightmapSettingsPtr() != nullptr;
  const GISettings& gi = GetGISettings();
  const float bounce = haveSettings ? gi.m_BounceScale : 1.0f;
  const float indirect = haveSettings ? gi.m_IndirectOutputScale : 1.0f;
  const float coherence = haveSettings ? gi.m_TemporalCoherenceThreshold : 1.0f;
  Enlighten::UpdateManagerWorkerProperties& p = m_WorkerProperties;
  // Exact float comparison is enough here, as the stored values are plain copies of the settings.
  // Unless forced, unchanged settings queue no command, which matters because Update calls this
  // each time it gets past its early returns.
  if (!forced && p.m_BounceScale == bounce && p.m_IndirectOutputScale == indirect &&
      p.m_TemporalCoherenceThreshold == coherence && p.m_InFlightLimit == 2)
    return;
  p.m_BounceScale = bounce;
  p.m_IndirectOutputScale = indirect;
  p.m_TemporalCoherenceThreshold = coherence;
  p.m_TuningA = 0.2f;
  p.m_InFlightLimit = 2;
  m_UpdateManager->EnqueueSetWorkerProperties(p);
  m_UpdateManager->EnqueueSetUpdateCounter(-1);
}

// -- scene synchronisation --------------------------------------------------------------------------------

void EnlightenRuntimeManager::CurrentProbeSetMapping(dynamic_array<std::pair<Hash128, int32_t>>& mapping) const {
  mapping.clear();
  const LightProbes* probes = GetLightProbes();
  if (probes == nullptr) return;
  // The offset is the index of the set's first probe in the scene's probe order; SyncProbeSets
  // uses it as an index into m_ProbeOutput.
  for (const ProbeSetIndex& set : probes->m_Data.m_ProbeSets) mapping.push_back({set.m_Hash, set.m_Offset});
}

void EnlightenRuntimeManager::LoadSystemData(const char* folder, GuidSet<>& wanted) {
  EngineString hex;
  for (const auto& entry : wanted) {
    const Hash128 hash = HashFromGuid(entry.guid);
    // A system is skipped only if its data exists and was also committed as loaded. Data left by a
    // load that was never committed is read again.
    if (m_DataStore.FindSystemData(hash) != nullptr && m_DataStore.LoadedSystems().Contains(entry.guid)) continue;
    // All four run even when an earlier one failed, so that every missing file is reported.
    bool ok = m_DataStore.LoadInputWorkspace(folder, hash);
    ok = m_DataStore.LoadVisibility(folder, hash) && ok;
    ok = m_DataStore.LoadSystemCore(folder, hash) && ok;
    ok = m_DataStore.LoadClusterAlbedo(folder, hash) && ok;
    if (!ok)
      ORVEX_LOG_ERROR(
          FormatString("Failed loading Enlighten system data for hash: 0x%s", HexOf(hash, hex).data()).c_str());
  }
}

void EnlightenRuntimeManager::LoadProbeSetData(const char* folder, GuidSet<>& wanted) {
  for (const auto& entry : wanted) {
    const Hash128 hash = HashFromGuid(entry.guid);
    // Any existing record is enough to skip the load. Whether its core and positions are usable is
    // checked later, in SyncProbeSets.
    if (m_DataStore.HasProbeSetRecord(hash)) continue;
    m_DataStore.LoadProbeSet(folder, hash);
  }
}

void EnlightenRuntimeManager::ResizeProbeOutput(size_t count) {
  if (m_UpdateManager != nullptr) {
    // The kit's probe sets write into this array: they leave the kit before it moves, and are added
    // again, with their new places, by the synchronisation that follows.
    GuidSet<> none(kMemTempAlloc);
    const dynamic_array<std::pair<Hash128, int32_t>> noMapping(kMemTempAlloc);
    // Asking for an empty set removes every probe set from the kit but leaves its data in the
    // store. The flush then makes sure the removals have run before the array is resized.
    SyncProbeSets(none, false, noMapping);
    m_UpdateManager->FlushCommands();
  }
  m_ProbeOutput.resize_uninitialized(count);
  // The resize leaves new elements uninitialized, and old values may belong to other probes, so
  // all entries are cleared until the solver writes them.
  for (SphericalHarmonicsL2& sh : m_ProbeOutput) sh.Clear();
}

void EnlightenRuntimeManager::SyncWithScene(const char* folder) {
  if (folder == nullptr) folder = "";
  if (m_UpdateManager != nullptr) m_UpdateManager->FlushCommands();
  GuidSet<> wantedSystems(kMemTempAlloc), wantedProbeSets(kMemTempAlloc);
  if (const EnlightenSceneMapping* mapping = SceneMapping()) {
    for (const EnlightenSystemInformation& system : mapping->m_Systems)
      wantedSystems.Append(GuidFromHash(system.radiositySystemHash));
    // Probe sets have a single hash, while a system is asked for by its radiositySystemHash, the
    // key under which its files and data are stored.
    for (const Hash128& hash : mapping->m_Probesets) wantedProbeSets.Append(GuidFromHash(hash));
  }
  LightProbes* probes = GetLightProbes();
  if (probes != nullptr) probes->RebuildProbeSetMap();
  LoadSystemData(folder, wantedSystems);
  LoadProbeSetData(folder, wantedProbeSets);
  const size_t probeCount = probes != nullptr ? probes->GetProbeCount() : 0;
  // The store's loaded sets learn of the new loads only at the commit below, so the probe output is
  // compared with what will be loaded: what is loaded now and what the loads just completed.
  if (probeCount != m_ProbeOutput.size() || m_DataStore.LoadedProbeSets().Hash() != wantedProbeSets.Hash())
    ResizeProbeOutput(probeCount);
  dynamic_array<std::pair<Hash128, int32_t>> mapping(kMemTempAlloc);
  CurrentProbeSetMapping(mapping);
  // Created only after the loads and the resize. It adds back what the store already counts as
  // loaded; the calls below then bring in the newly wanted entries.
  if (m_UpdateManager == nullptr) RecreateUpdateManager();
  // Both syncs run before the commit and the trimming below, so a kit object is gone before the
  // store drops the data it was built from.
  SyncSystems(wantedSystems, true);
  SyncProbeSets(wantedProbeSets, true, mapping);
  m_DataStore.CommitLoaded();
  // The eviction in the syncs covers only entries that had been added to the kit. This also drops
  // data that was loaded but never added, for instance after a failed allocation.
  m_DataStore.RemoveSystemsNotIn(wantedSystems);
  m_DataStore.RemoveProbeSetsNotIn(wantedProbeSets);
  // Lines the kit up with what the store really holds after the commit and the trimming. Where
  // nothing differs, both syncs return at once.
  ResyncWithLoadedData(mapping);
  // The probes get the address of the array object, not of its elements, so later resizes do not
  // break the link.
  if (probes != nullptr) probes->SetRealtimeCoefficients(&m_ProbeOutput);
  if (GetGISettings().m_EnableRealtimeLightmaps) {
    RequestAllMaterialUpdates();
    // Neither the zero value that stands for no environment nor a hash expected from the scene, so
    // the next UpdateEnvironment finds a difference and sends the environment again or removes it.
    m_EnvironmentHash = Geo::GeoGuid{~0ull, ~0ull};
  }
  PublishRealtimeLightmaps();
}

void EnlightenRuntimeManager::ResyncWithLoadedData(const dynamic_array<std::pair<Hash128, int32_t>>& mapping) {
  GuidSet<> systems(kMemTempAlloc), probeSets(kMemTempAlloc);
  for (const auto& entry : m_DataStore.LoadedSystems()) systems.Append(entry.guid);
  for (const auto& entry : m_DataStore.LoadedProbeSets()) probeSets.Append(entry.guid);
  SyncSystems(systems, false);
  SyncProbeSets(probeSets, false, mapping);
}

void EnlightenRuntimeManager::RemoveAllSystemsAndProbeSets(bool evict) {
  GuidSet<> none(kMemTempAlloc);
  const dynamic_array<std::pair<Hash128, int32_t>> noMapping(kMemTempAlloc);
  // With an empty wanted set, everything added counts as removed. The evict flag decides whether
  // the data leaves the store too, as in RemoveAll, or stays for adding again, as in
  // RecreateUpdateManager.
  SyncSystems(none, evict);
  SyncProbeSets(none, evict, noMapping);
}

void EnlightenRuntimeManager::SyncSystems(GuidSet<>& wanted, bool evict) {
  if (m_UpdateManager == nullptr) return;
  dynamic_array<GuidSet<>::Entry> added(kMemTempAlloc);
  dynamic_array<GuidSet<Geo::GeoGuid>::Entry> removed(kMemTempAlloc);
  // Compares by radiosity hash: entries only in m_AddedSystems are removed, entries only in the
  // wanted set are added. With A and B added and B and C wanted, A is removed, C is added and B is
  // left alone.
  if (GuidSet<Geo::GeoGuid>::Difference(m_AddedSystems, wanted, added, removed) == 0) return;
  EngineString hex;
  // Removals come before additions. A system with new radiosity data may keep its kit GUID, and
  // erasing by that GUID afterwards would delete the fresh entries.
  for (const auto& entry : removed) {
    const Geo::GeoGuid system = entry.value;
    m_UpdateManager->EnqueueRemoveSystem(system);
    m_SystemHashes.erase(system);
    m_Systems.erase(system);
    m_AddedSystems.Erase(entry.guid);
  }
  if (evict)
    for (const auto& entry : removed) {
      // The kit works on the store's data without owning it, so the queued removal must have run
      // before the data is freed.
      m_UpdateManager->FlushCommands();
      m_DataStore.RemoveSystem(HashFromGuid(entry.guid));
    }
  for (const auto& entry : added) {
    const Hash128 hash = HashFromGuid(entry.guid);
    RadiosityData* data = m_DataStore.FindSystemData(hash);
    if (data == nullptr || data->system == nullptr) {
      ORVEX_LOG_WARNING(
          FormatString("Error adding Enlighten system data: %s. RadiosityData is missing.", HexOf(hash, hex).data())
              .c_str());
      // A system skipped here or below is not entered in m_AddedSystems, so the next sync lists it
      // as added and tries again.
      continue;
    }
    const Geo::GeoGuid system = Enlighten::GetSystemGuid(*data->system);
    Enlighten::BaseSystem* kitSystem =
        m_UpdateManager->AllocateSystem(data->system, data->inputWorkspace, data->visibilityData, 1);
    if (kitSystem == nullptr) {
      ORVEX_LOG_ERROR(
          FormatString("Error adding Enlighten system %s: Failed to allocate system.", HexOf(hash, hex).data()).c_str());
      continue;
    }
    if (!m_UpdateManager->EnqueueAddSystem(kitSystem)) {
      m_UpdateManager->EnqueueRemoveSystem(system);
      ORVEX_LOG_ERROR(FormatString("Error adding Enlighten system %s: Failed to add system to manager.",
                                   HexOf(hash, hex).data())
                          .c_str());
      continue;
    }
    EnqueueSetSystemParameter(*m_UpdateManager, system, kEnvironmentGuid, &Enlighten::BaseSystem::SetEnvironment);
    m_AddedSystems.Append(entry.guid, system);
    // The cast holds because HLRTManager::CreateSystem makes nothing but AtlasedSystem objects.
    // GetAtlasTexture uses this map to reach a system's atlas record.
    m_Systems[system] = static_cast<AtlasedSystem*>(kitSystem);
    m_SystemHashes[system] = hash;
    // A new system has no rendered materials yet, so its albedo and emission are queued for the
    // next frame step.
    m_PendingMaterialUpdates.Insert(system);
  }
  m_UpdateManager->EnqueueSetUpdateCounter(-1);
}

void EnlightenRuntimeManager::SyncProbeSets(GuidSet<>& wanted, bool evict,
                                            const dynamic_array<std::pair<Hash128, int32_t>>& mapping) {
  if (m_UpdateManager == nullptr) return;
  dynamic_array<GuidSet<>::Entry> added(kMemTempAlloc);
  dynamic_array<GuidSet<Geo::GeoGuid>::Entry> removed(kMemTempAlloc);
  // Works like SyncSystems, but an added set also needs a place in m_ProbeOutput, which the
  // mapping supplies.
  if (GuidSet<Geo::GeoGuid>::Difference(m_AddedProbeSets, wanted, added, removed) == 0) return;
  EngineString hex;
  for (const auto& entry : removed) {
    m_UpdateManager->EnqueueRemoveProbeSet(entry.value);
    m_ProbeSetHashes.erase(entry.value);
    m_ProbeSets.erase(entry.value);
    m_AddedProbeSets.Erase(entry.guid);
  }
  if (evict)
    for (const auto& entry : removed) {
      m_UpdateManager->FlushCommands();
      m_DataStore.RemoveProbeSet(HashFromGuid(entry.guid));
    }
  for (const auto& entry : added) {
    const Hash128 hash = HashFromGuid(entry.guid);
    ProbeSetData* data = m_DataStore.FindProbeSetData(hash);
    if (data == nullptr || data->core == nullptr || data->positions == nullptr) {
      ORVEX_LOG_WARNING(
          FormatString("Error adding Enlighten probeset %s: Data not available.", HexOf(hash, hex).data()).c_str());
      continue;
    }
    int32_t first = -1;
    // There is no early exit, so if a hash occurs twice the last offset wins.
    for (const auto& [setHash, offset] : mapping)
      if (setHash == hash) first = offset;
    // The scene's probes do not list this set, so there is nowhere to write its output. It is left
    // out without a message.
    if (first < 0) continue;
    // The smaller count keeps the kit inside both the positions and the core data. With 32
    // positions and 30 probes in the core, 30 are used; starting at 100, they need an output array
    // of at least 130 entries.
    const uint32_t count = std::min(data->positions->Count(), Enlighten::GetProbeCount(*data->core));
    if (static_cast<size_t>(first) + count > m_ProbeOutput.size()) {
      // The probe set does not fit the scene's probes: its output would land past the array.
      ORVEX_LOG_ERROR(
          FormatString("Error adding Enlighten probe set: Failed to allocate probe set %s.", HexOf(hash, hex).data())
              .c_str());
      continue;
    }
    Enlighten::BaseProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(
        data->core, false, data->positions->values.data(), count, 9, m_ProbeOutput[static_cast<size_t>(first)].sh);
    if (probeSet == nullptr) {
      ORVEX_LOG_ERROR(
          FormatString("Error adding Enlighten probe set: Failed to allocate probe set %s.", HexOf(hash, hex).data())
              .c_str());
      continue;
    }
    const Geo::GeoGuid guid = probeSet->GetGuid();
    if (!m_UpdateManager->EnqueueAddProbeSet(probeSet)) {
      probeSet->Release();
      ORVEX_LOG_ERROR(FormatString("Error adding Enlighten probe set: Failed to add probe set %s to update manager.",
                                   HexOf(hash, hex).data())
                          .c_str());
      continue;
    }
    EnqueueSetParameter(*m_UpdateManager, guid, kEnvironmentGuid, &Enlighten::BaseProbeSet::SetEnvironment);
    m_ProbeSets[guid] = probeSet;
    m_ProbeSetHashes[guid] = hash;
    m_AddedProbeSets.Append(entry.guid, guid);
  }
  m_UpdateManager->EnqueueSetUpdateCounter(-1);
}

void EnlightenRuntimeManager::RemoveAll() {
  RemoveAllSystemsAndProbeSets(true);
  if (m_UpdateManager != nullptr) {
    // The systems must really be gone before ReleaseAtlasRecords, because their destructors give
    // back the atlas users. A record that still has users is reported there as an error.
    m_UpdateManager->UpdateSolve();
    m_UpdateManager->FlushCommands();
  }
  m_PendingMaterialUpdates.clear();
  m_PendingAlbedoUploads.clear();
  ReleaseAtlasRecords();
  m_Lights.Clear();
  m_EnvironmentHash = Geo::GeoGuid();
  // Comes last, after the kit has let go of the systems and probe sets that read this data.
  m_DataStore.Clear();
}

// -- IEnlighten operations ------------------------------------------------------------------------------

bool EnlightenRuntimeManager::SetRendererEmission(Renderer& renderer, const float emission[4]) {
  const EnlightenSceneMapping* mapping = SceneMapping();
  if (mapping == nullptr) return false;
  const int r = mapping->FindRenderer(renderer.GetInstanceID());
  if (r < 0) return false;
  const EnlightenRendererInformation& info = mapping->m_Renderers[static_cast<size_t>(r)];
  if (info.systemId < 0 || static_cast<size_t>(info.systemId) >= mapping->m_Systems.size()) return false;
  const EnlightenSystemInformation& system = mapping->m_Systems[static_cast<size_t>(info.systemId)];
  RadiosityData* data = m_DataStore.FindSystemData(system.radiositySystemHash);
  if (data == nullptr) return false;
  // An instance is found by 32 bytes: its own hash in the first 16 and the system's input hash in
  // the last 16. Swapping the halves would make the lookup fail.
  uint8_t key[32];
  std::memcpy(key, info.instanceHash.bytes, 16);
  std::memcpy(key + 16, system.inputSystemHash.bytes, 16);
  if (!SetInstanceEmissiveColor(key, *data, emission)) return false;
  // The colour is already in the system's data, so only the upload is queued and the materials
  // need not be rendered again. The solver gets it in a later Update, once no solve is in flight.
  m_PendingAlbedoUploads.Insert(GuidFromHash(system.inputSystemHash));
  return true;
}

bool EnlightenRuntimeManager::RequestRendererMaterialUpdate(int32_t rendererInstanceID) {
  const EnlightenSceneMapping* mapping = SceneMapping();
  if (mapping == nullptr) return false;
  const int r = mapping->FindRenderer(rendererInstanceID);
  if (r < 0) return false;
  const int32_t s = mapping->m_Renderers[static_cast<size_t>(r)].systemId;
  if (s < 0 || static_cast<size_t>(s) >= mapping->m_Systems.size()) return false;
  // True means that the request was queued, not that the materials were rendered. The work is done
  // by ProcessMaterialUpdates.
  m_PendingMaterialUpdates.Insert(GuidFromHash(mapping->m_Systems[static_cast<size_t>(s)].inputSystemHash));
  return true;
}

void EnlightenRuntimeManager::LoadSceneGIData(Scene&) {
  // The scene's path lives with the scene manager above this floor; it calls OnSceneLoaded with it.
}

void EnlightenRuntimeManager::OnSceneLoaded(const char* scenePath) {
  const std::string_view path = scenePath != nullptr ? scenePath : "";
  // The data folder lies beside the scene file and has its name without the extension:
  // "Assets/Levels/Cave.scene" leads to "Assets/Levels/GI/Cave". A null path is treated as an
  // empty one.
  const EngineString folder =
      JoinPath(JoinPath(ParentDirectory(path), "GI"), RemovePathExtension(LastPathComponent(path)));
  SyncWithScene(folder.c_str());
}

void EnlightenRuntimeManager::RequestAllMaterialUpdates() {
  // The value of each entry is the kit GUID, which is what the pending sets hold; the entry's own
  // guid is the radiosity hash.
  for (const auto& entry : m_AddedSystems) m_PendingMaterialUpdates.Insert(entry.value);
}

Hash128 EnlightenRuntimeManager::GetRadiosityHash(const Geo::GeoGuid& system) const {
  const auto found = m_SystemHashes.find(system);
  // An unknown system gives a default hash instead of an error, so callers must check what their
  // data lookup returns.
  return found != m_SystemHashes.end() ? found->second : Hash128();
}

const Enlighten::LightFalloffTable* EnlightenRuntimeManager::GetLightFalloffTable() {
  // Built on first use and then kept until the destructor. If the allocation fails, null is
  // returned and the next call tries again.
  if (m_FalloffTable != nullptr) return m_FalloffTable;
  void* memory = GEO_ALLOC(sizeof(Enlighten::LightFalloffTable), 16, "LightFalloffTable");
  if (memory == nullptr) return nullptr;
  m_FalloffTable = new (memory) Enlighten::LightFalloffTable();
  static constexpr float kDistances[13] = {0.68138516f, 0.53452247f, 0.44320264f, 0.37796447f, 0.32732683f,
                                           0.2857143f,  0.25f,       0.21821789f, 0.18898223f, 0.1611646f,
                                           0.13363062f, 0.10482848f, 0.07142857f};
  m_FalloffTable->values[0] = m_FalloffTable->values[1] = 0.0f;
  // LightAttenuation takes a squared distance. The distances fall as the index rises, so entry 2
  // is the farthest and entry 14 the nearest; entry 8 uses distance 0.25 and passes 0.0625.
  for (int i = 2; i <= 14; ++i) m_FalloffTable->values[i] = LightAttenuation(kDistances[i - 2] * kDistances[i - 2]);
  return m_FalloffTable;
}

// -- the frame step -------------------------------------------------------------------------------------

void EnlightenRuntimeManager::Update() {
  if (!GetGISettings().m_EnableRealtimeLightmaps || m_UpdateManager == nullptr) return;
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  // A changed CPU usage setting can change the thread count, which is fixed when the thread group
  // is made, so the whole update manager is rebuilt.
  if (ComputeWorkerThreadCount(m_ProcessorCount, settings != nullptr ? settings->m_RuntimeCPUUsage : 25) !=
      m_WorkerThreadCount)
    RecreateUpdateManager();
  // While a solve runs, no new input is prepared. The pending sets keep their entries, so changes
  // are delayed and not lost.
  if (m_UpdateManager->IsSolveInFlight()) return;
  // Must come before the albedo loop, because each system rendered here is put into
  // m_PendingAlbedoUploads and should reach the solver in the same step.
  ProcessMaterialUpdates();
  UpdateEnvironment();
  UpdateLights();
  ApplySolverSettings(false);
  if (!m_PendingAlbedoUploads.empty()) {
    for (const Geo::GeoGuid& system : m_PendingAlbedoUploads)
      if (!IssueAlbedoUpdate(system)) ORVEX_LOG_ERROR("Failed to issue albedo update.");
    // The set is emptied as a whole. A system whose update failed has been logged and is tried
    // again only when something queues it anew.
    m_PendingAlbedoUploads.clear();
    ++m_AlbedoUpdateCounter;
  }
  m_UpdateManager->UpdateSolve();
  // Uploads before unused atlases are released, so the flags set by MarkUpdatedOutputs are handled
  // while the records still exist.
  UploadDirtyAtlases();
  ReleaseUnusedAtlases();
}

void EnlightenRuntimeManager::ProcessMaterialUpdates() {
  // Only systems for which the render reports success go on to the upload.
  for (const Geo::GeoGuid& system : m_PendingMaterialUpdates)
    if (RenderSystemMaterials(system)) m_PendingAlbedoUploads.Insert(system);
  m_PendingMaterialUpdates.clear();
}

bool EnlightenRuntimeManager::RenderSystemMaterials(const Geo::GeoGuid& system) {
  return UpdateSystemMaterials(*this, system, true, gMaterialRenderer);
}

bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Geo::GeoGuid& system) {
  // Two steps lead to the data: the kit GUID gives the radiosity hash, and that hash gives the
  // store entry.
  RadiosityData* data = m_DataStore.FindSystemData(GetRadiosityHash(system));
  if (data == nullptr) return false;
  Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
  Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
  Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
  if (albedo == nullptr || emissive == nullptr || workspace == nullptr || data->materialData == nullptr) return false;
  // Both buffers are refilled in place from the material data before the command is queued, so the
  // pointers in the record lead to current values.
  Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, albedo);
  Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, emissive);
  Enlighten::SystemAlbedoData record;
  record.albedo = albedo;
  record.emissive = emissive;
  record.flag = 1;
  EnqueueSetParameter(*m_UpdateManager, system, record);
  return true;
}

void EnlightenRuntimeManager::UpdateEnvironment() {
  // A zero hash stands for no environment. With realtime GI off, the hash is zero, and an
  // environment sent earlier is removed from the solver.
  const Geo::GeoGuid hash = GetGISettings().UsesRealtimeGI() ? ComputeEnvironmentHash() : Geo::GeoGuid();
  if (hash == m_EnvironmentHash) return;
  if (!hash.IsZero()) {
    // The first factor is widened so that the product is computed as size_t. At a resolution of 8
    // the buffer takes 64 * 96 = 6144 bytes, and it is reused until the resolution changes.
    const size_t bytes = static_cast<size_t>(m_EnvironmentResolution) * m_EnvironmentResolution * 96;
    if (m_EnvironmentDataSize != bytes) {
      if (m_EnvironmentData != nullptr) FreeWithLabel(m_EnvironmentData, kMemGI);
      m_EnvironmentData = static_cast<float*>(AllocateWithLabel(bytes, 16, kMemGI, 0, __FILE__, __LINE__));
      m_EnvironmentDataSize = bytes;
    }
    if (CaptureSkyEnvironment(m_EnvironmentResolution, m_EnvironmentData))
      m_UpdateManager->EnqueueUpdateEnvironment(kEnvironmentGuid, m_EnvironmentResolution, m_EnvironmentData);
    else
      m_UpdateManager->EnqueueRemoveEnvironment(kEnvironmentGuid);
  } else {
    m_UpdateManager->EnqueueRemoveEnvironment(kEnvironmentGuid);
  }
  // Needed after a removal as well as after an update, since results already solved still contain
  // the old environment.
  m_UpdateManager->EnqueueInvalidateAll();
  // Stored even if the capture failed, so another capture is tried only when the hash changes or
  // is reset.
  m_EnvironmentHash = hash;
}

void EnlightenRuntimeManager::UpdateLights() {
  m_FrameLights.Clear();
  GatherLightSet(m_FrameLights);
  // The sets and lists are members that each frame refills. If nothing differs from the lights
  // already sent, no command is queued.
  if (GuidSet<int32_t>::Difference(m_Lights, m_FrameLights, m_FrameAdded, m_FrameRemoved) == 0) return;
  // Removals are queued before additions, and m_Lights is changed along with each command so that
  // it mirrors what the solver has been told.
  for (const auto& entry : m_FrameRemoved) {
    m_UpdateManager->EnqueueRemoveLight(entry.guid);
    m_Lights.Erase(entry.guid);
  }
  for (const auto& entry : m_FrameAdded) {
    m_Lights.Append(entry.guid, entry.value);
    UpdateEnlightenLight(entry.guid, FindLightByInstanceID(entry.value), m_UpdateManager, *this);
  }
}

// -- atlases --------------------------------------------------------------------------------------------

int32_t EnlightenRuntimeManager::GetAtlasRowBytes(const Geo::GeoGuid& system) const {
  const EnlightenSystemAtlasInformation* atlas = AtlasOfSystem(SystemByInputHash(HashFromGuid(system)));
  // This is the row length of the whole atlas, not of the system's block, so that stepping one row
  // down stays in the same column. An atlas of 512 pixels gives 2048 bytes; a system without an
  // atlas gives 0.
  return atlas != nullptr ? atlas->atlasSize * 4 : 0;
}

uint8_t* EnlightenRuntimeManager::AcquireAtlasOutput(const Geo::GeoGuid& guid, int32_t outputIndex,
                                                     AtlasRecord** recordOut) {
  *recordOut = nullptr;
  const EnlightenSystemInformation* system = SystemByInputHash(HashFromGuid(guid));
  const EnlightenSystemAtlasInformation* atlas = AtlasOfSystem(system);
  if (system == nullptr || atlas == nullptr || atlas->atlasSize <= 0) return nullptr;
  const Geo::GeoGuid atlasKey = GuidFromHash(atlas->atlasHash);
  // Systems in the same atlas share one record. The lookup inserts a null pointer for a new key,
  // which is filled right below; the reference lets that assignment reach the map.
  AtlasRecord*& record = m_AtlasRecords[atlasKey];
  if (record == nullptr)
    record = NewObjectWithLabel<AtlasRecord>(kMemGI, __FILE__, __LINE__);
  else
    record->users.fetch_add(1, std::memory_order_acq_rel);
  *recordOut = record;
  const int slot = outputIndex == 1 ? 1 : 0;
  Texture2D* texture = TextureByID(record->textures[slot]);
  if (texture == nullptr) {
    texture = CreateGITexture(atlas->atlasSize, atlas->atlasSize, 3, "Orvex GI SystemTex RGBM");
    record->textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
    // A new texture is marked dirty so that it is uploaded even before the solver writes into it.
    record->dirty[slot] = 1;
  }
  // Output 1 also needs the directionality texture in slot 2. Its pixels come ready from the
  // system's loaded data and are copied once per acquisition instead of being solved.
  if (outputIndex == 1) {
    Texture2D* directionality = TextureByID(record->textures[2]);
    if (directionality == nullptr) {
      directionality = CreateGITexture(atlas->atlasSize, atlas->atlasSize, 4, "Orvex GI SystemTex Directionality");
      record->textures[2] = directionality != nullptr ? directionality->GetInstanceID() : 0;
    }
    RadiosityData* data = m_DataStore.FindSystemData(system->radiositySystemHash);
    if (directionality != nullptr && data != nullptr && data->rgbTexture != nullptr) {
      directionality->UnshareData();
      uint8_t* pixels = directionality->GetTexData()->GetData().data();
      const Geo::GeoRGBXTexture& rgb = *data->rgbTexture;
      const int32_t size = atlas->atlasSize;
      for (uint32_t y = 0; y < rgb.GetHeight(); ++y) {
        const int32_t row = system->atlasOffsetY + static_cast<int32_t>(y);
        if (row < 0 || row >= size) continue;
        // The copy is clipped to the atlas, and the source column moves by the same amount. With
        // offset 500, width 20 and atlas size 512, columns 500 to 511 are written, 12 pixels or 48
        // bytes. With offset -4, copying starts at source column 4.
        const int32_t x0 = std::max(system->atlasOffsetX, 0);
        const int32_t x1 = std::min(system->atlasOffsetX + static_cast<int32_t>(rgb.GetWidth()), size);
        if (x1 <= x0) continue;
        std::memcpy(pixels + (static_cast<size_t>(row) * size + x0) * 4,
                    rgb.GetPixels() + (static_cast<size_t>(y) * rgb.GetWidth() + (x0 - system->atlasOffsetX)) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
      }
    }
    record->dirty[2] = 1;
  }
  if (texture == nullptr) return nullptr;
  // The block must lie inside the atlas, or the solver's rows would land past its pixels.
  RadiosityData* data = m_DataStore.FindSystemData(system->radiositySystemHash);
  // The 64-bit type keeps offset plus size from overflowing in the check below. For example,
  // offset 500 and width 16 end at 516, which is past an atlas of 512, so null is returned.
  const int64_t width = data != nullptr && data->system != nullptr ? Enlighten::GetOutputWidth(*data->system) : 0;
  const int64_t height = data != nullptr && data->system != nullptr ? Enlighten::GetOutputHeight(*data->system) : 0;
  if (system->atlasOffsetX < 0 || system->atlasOffsetY < 0 || system->atlasOffsetX + width > atlas->atlasSize ||
      system->atlasOffsetY + height > atlas->atlasSize)
    return nullptr;
  // Comes before the pointer is taken, because unsharing may move the pixels into a new buffer.
  // The solver keeps writing through the returned address, so the texture has to live as long as
  // the record has users.
  texture->UnshareData();
  uint8_t* base = texture->GetTexData()->GetData().data();
  // Skips whole atlas rows, then pixels, at 4 bytes each. For offset (32, 16) in a 512 atlas this
  // is 16 * 2048 + 32 * 4 = 32896 bytes from the start.
  return base + static_cast<size_t>(system->atlasOffsetY) * atlas->atlasSize * 4 + static_cast<size_t>(system->atlasOffsetX) * 4;
}

Texture2D* EnlightenRuntimeManager::GetAtlasTexture(const Hash128& radiosityHash, int32_t slot) {
  if (slot < 0 || slot > 2) return nullptr;
  // The path runs from radiosity hash to kit GUID, then to the system, its record and the texture
  // ID. It gives null if the system is not in the kit or has not linked a record through an output
  // yet.
  const auto* entry = m_AddedSystems.Find(GuidFromHash(radiosityHash));
  if (entry == nullptr) return nullptr;
  const auto system = m_Systems.find(entry->value);
  if (system == m_Systems.end() || system->second->GetAtlasRecord() == nullptr) return nullptr;
  return TextureByID(system->second->GetAtlasRecord()->textures[slot]);
}

void EnlightenRuntimeManager::UploadDirtyAtlases() {
  bool any = false;
  for (auto& [hash, record] : m_AtlasRecords)
    for (int i = 0; i < 3; ++i) {
      if (record->dirty[i] == 0) continue;
      // Cleared before the upload and also when the texture no longer exists, so a lost texture is
      // not looked up again each frame.
      record->dirty[i] = 0;
      any = true;
      if (Texture2D* texture = TextureByID(record->textures[i])) texture->UpdateImageDataDontTouchMipmap();
    }
  // Rises by one per call with at least one dirty slot, however many textures were uploaded.
  if (any) ++m_TextureUpdateCounter;
}

void EnlightenRuntimeManager::ReleaseUnusedAtlases() {
  for (auto it = m_AtlasRecords.begin(); it != m_AtlasRecords.end();) {
    // Users are given back by the AtlasedSystem destructor. At zero, no output holds a pointer
    // into the pixels, so the textures and the record can go.
    if (it->second->users.load(std::memory_order_acquire) > 0) {
      ++it;
      continue;
    }
    for (int32_t id : it->second->textures) DestroyTexture(id);
    DeleteObjectWithLabel(it->second, kMemGI);
    // The iterator returned by erase points to the next record; the old one is no longer valid.
    it = m_AtlasRecords.erase(it);
  }
}

void EnlightenRuntimeManager::ReleaseAtlasRecords() {
  for (auto& [hash, record] : m_AtlasRecords) {
    if (record->users.load(std::memory_order_acquire) > 0)
      ORVEX_LOG_ERROR("Attempting to release atlas texture that is in use. Cannot release texture.");
    else
      for (int32_t id : record->textures) DestroyTexture(id);
    DeleteObjectWithLabel(record, kMemGI);
  }
  m_AtlasRecords.clear();
}

void EnlightenRuntimeManager::PublishRealtimeLightmaps() {
  LightmapSettings* settings = GetLightmapSettingsPtr();
  if (settings == nullptr) return;
  const EnlightenSceneMapping& mapping = settings->GetSceneMapping();
  dynamic_array<LightmapSettings::TextureTriple> entries(kMemTempAlloc);
  EngineString a, b;
  for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases) {
    // One triple is added per atlas even if no system or texture is found, so that a triple's
    // position stays equal to the atlas index.
    LightmapSettings::TextureTriple triple = {{0, 0, 0}};
    const EnlightenSystemInformation* system =
        atlas.firstSystemId >= 0 && static_cast<size_t>(atlas.firstSystemId) < mapping.m_Systems.size()
            ? &mapping.m_Systems[static_cast<size_t>(atlas.firstSystemId)]
            : nullptr;
    for (int slot = 0; slot < 3; ++slot) {
      Texture2D* texture = system != nullptr ? GetAtlasTexture(system->radiositySystemHash, slot) : nullptr;
      // Only the first slot is reported, which keeps it to one warning per atlas.
      if (slot == 0 && texture == nullptr && system != nullptr)
        ORVEX_LOG_WARNING(FormatString("GI output for inputsystem: %s (%s) is missing.",
                                       HexOf(system->inputSystemHash, a).data(),
                                       HexOf(system->radiositySystemHash, b).data())
                              .c_str());
      // A missing texture is replaced by black, so the published triple has something to sample.
      triple.ids[slot] = GetTextureIDOrBlack(texture);
    }
    entries.push_back(triple);
  }
  settings->SetDynamicLightmapTextures(entries.data(), entries.size());
}

// -- the module -----------------------------------------------------------------------------------------

namespace {
EnlightenRuntimeManager* gManager = nullptr;
Geo::AnsiAllocator* gAllocator = nullptr;
// The player loop callback takes no argument, so the manager is reached through the global, which
// is null while the module is not running.
void GIPlayerLoopStep() {
  if (gManager != nullptr) gManager->Update();
}
}  // namespace

void GIModuleStartup() {
  // A second startup does nothing, so the running manager and its allocator are not replaced.
  if (gManager != nullptr) return;
  gAllocator = Geo::AnsiAllocator::Create();
  // The allocator is set before the manager is made and removed after it is deleted, so all kit
  // memory the manager takes and gives back falls within that span.
  Geo::SetKitAllocator(gAllocator);
  gManager = NewObjectWithLabel<EnlightenRuntimeManager>(kMemGI, __FILE__, __LINE__, GetProcessorCount());
  SetIEnlighten(gManager);
  GetPlayerLoopCallbacks().globalIlluminationUpdate = &GIPlayerLoopStep;
}

void GIModuleShutdown() {
  // The callback and the public interface are withdrawn first, so neither leads to a manager that
  // is being destroyed.
  GetPlayerLoopCallbacks().globalIlluminationUpdate = nullptr;
  SetIEnlighten(nullptr);
  DeleteObjectWithLabel(gManager, kMemGI);
  gManager = nullptr;
  Geo::SetKitAllocator(nullptr);
  if (gAllocator != nullptr) gAllocator->Release();
  gAllocator = nullptr;
}

namespace {
void* StartGIModule(void* context) {
  GIModuleStartup();
  // The context is handed back unchanged; the wrapper only gives the startup function the
  // signature that the registry expects.
  return context;
}
void* StopGIModule(void* context) {
  GIModuleShutdown();
  return context;
}
}  // namespace

void RegisterGIModule() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  // Only registers the callbacks. The manager exists from the startup callback to the cleanup
  // callback, so GetEnlightenRuntimeManager returns null outside that time.
  registry.startup.Register(&StartGIModule);
  registry.cleanup.Register(&StopGIModule);
}

bool HasEnlightenRuntimeManager() { return gManager != nullptr; }
EnlightenRuntimeManager* GetEnlightenRuntimeManager() { return gManager; }
