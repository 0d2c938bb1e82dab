#pragma once
// What the realtime GI loaded of each system and probe set, keyed by the hash its files are named
// after, with the per-system buffers that albedo and emission updates need. Main thread only; the kit's
// worker reads the loaded blocks only after the manager handed them over, and a record is freed only
// after the manager took its system or probe set out of the update manager.
#include <map>
#include <string_view>

#include "Platform/GI/EnlightenData.h"
#include "Platform/GI/EnlightenUpdate.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GI/GIFiles.h"
#include "Runtime/GI/GuidContainers.h"

struct RadiosityData {
  Enlighten::InputWorkspace* inputWorkspace = nullptr;
  Enlighten::PrecomputedVisibilityData* visibilityData = nullptr;
  Enlighten::RadSystemCore* system = nullptr;
  Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
  Geo::GeoRGBXTexture* rgbTexture = nullptr;
  GITextureData* ecmTexture = nullptr;

  // Created together on the first read of any of them; null when that cannot be done.
  uint8_t* GetAlbedoTextureData();
  uint8_t* GetEmissiveTextureData();
  Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
  Enlighten::AlbedoBuffer* GetAlbedoBuffer();
  Enlighten::EmissiveBuffer* GetEmissiveBuffer();
  uint8_t* PeekAlbedoTextureData() const { return m_AlbedoTextureData; }
  uint8_t* PeekEmissiveTextureData() const { return m_EmissiveTextureData; }
  // Half the system's output size; false without a core.
  bool GetAlbedoSize(int32_t& width, int32_t& height) const;

  void Free();

 private:
  bool CreateDynamicBuffers();
  uint8_t* m_AlbedoTextureData = nullptr;
  uint8_t* m_EmissiveTextureData = nullptr;
  Enlighten::DynamicMaterialWorkspace* m_DynamicMaterialWorkspace = nullptr;
  Enlighten::AlbedoBuffer* m_AlbedoBuffer = nullptr;
  Enlighten::EmissiveBuffer* m_EmissiveBuffer = nullptr;
};

// Probe positions: 16 bytes per probe (x, y, z, w).
struct ProbeSetPositions {
  dynamic_array<float> values{kMemDynamicArray};
  uint32_t Count() const { return static_cast<uint32_t>(values.size() / 4); }
};

struct ProbeSetData {
  Enlighten::RadProbeSetCore* core = nullptr;
  ProbeSetPositions* positions = nullptr;
  void Free();
};

class GIDataStore {
 public:
  GIDataStore() = default;
  ~GIDataStore() { Clear(); }
  GIDataStore(const GIDataStore&) = delete;
  GIDataStore& operator=(const GIDataStore&) = delete;

  bool LoadInputWorkspace(std::string_view folder, const Hash128& hash);
  bool LoadVisibility(std::string_view folder, const Hash128& hash);
  bool LoadClusterAlbedo(std::string_view folder, const Hash128& hash);
  bool LoadSystemCore(std::string_view folder, const Hash128& hash);
  bool LoadProbeSet(std::string_view folder, const Hash128& hash);

  void RemoveSystem(const Hash128& hash);
  void RemoveProbeSet(const Hash128& hash);
  void CommitLoaded();
  void RemoveSystemsNotIn(GuidSet<>& wanted);
  void RemoveProbeSetsNotIn(GuidSet<>& wanted);
  void Clear();

  RadiosityData* FindSystemData(const Hash128& hash);
  ProbeSetData* FindProbeSetData(const Hash128& hash);
  bool HasProbeSetRecord(const Hash128& hash) const { return m_ProbeSetData.count(GuidFromHash(hash)) != 0; }

  GuidSet<>& LoadedSystems() { return m_LoadedSystems; }
  GuidSet<>& LoadedProbeSets() { return m_LoadedProbeSets; }

 private:
  RadiosityData& SystemRecord(const Hash128& hash) { return m_SystemData[GuidFromHash(hash)]; }

  GuidSet<> m_LoadedSystems;
  GuidSet<> m_PendingSystems;
  std::map<Geo::GeoGuid, RadiosityData> m_SystemData;
  GuidSet<> m_LoadedProbeSets;
  GuidSet<> m_PendingProbeSets;
  std::map<Geo::GeoGuid, ProbeSetData> m_ProbeSetData;
};
