#pragma once
// A scene's baked and realtime global-illumination data: the baked lightmaps renderers index with their
// lightmap index, the lightmaps mode, the global-illumination settings, the scene's light probes and the
// mapping of renderers to realtime systems. The manager in slot 25 holds the active scene's lists as the
// concatenation of every loaded scene's, with the run each scene owns, and rewrites renderer indices
// when runs are appended or removed. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedPPtr.h"
#include "Runtime/Objects/PPtr.h"

class LightProbes;
class Renderer;
class Texture2D;
struct SphericalHarmonicsL2;

// The scene's global-illumination settings, in their stored order.
struct GISettings {
  float m_BounceScale = 1.0f;
  float m_IndirectOutputScale = 1.0f;
  float m_AlbedoBoost = 1.0f;
  float m_TemporalCoherenceThreshold = 1.0f;
  uint32_t m_EnvironmentLightingMode = 0;
  bool m_EnableBakedLightmaps = true;
  bool m_EnableRealtimeLightmaps = true;

  // Realtime lightmaps are on, and the environment lighting is realtime (mode 0) or nothing is baked
  // that would hold it instead.
  bool UsesRealtimeGI() const {
    return m_EnableRealtimeLightmaps && (m_EnvironmentLightingMode == 0 || !m_EnableBakedLightmaps);
  }

  static const char* GetTypeString() { return "GISettings"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if (transfer.IsStoredVersionAtMost(1)) {
      // Version 1 kept a flag for realtime environment lighting; an absent flag reads as realtime.
      bool dynamicEnvironment = true;
      transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
      m_EnvironmentLightingMode = dynamicEnvironment ? 0 : 1;
    }
  }
};

struct LightmapData {
  PPtr<Texture2D> m_Lightmap;
  PPtr<Texture2D> m_IndirectLightmap;

  static const char* GetTypeString() { return "LightmapData"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
  }
};

// The run of a list one loaded scene owns.
struct SceneRange {
  uint8_t reserved[16] = {};
  int32_t scene = 0;
  int32_t first = 0;
  int32_t count = 0;
};

// Which indices move after a run is removed: indices at or above the low word move by the (signed)
// high word. The no-shift code has end 0xFFFFFFFF and shift 0.
using LightmapShiftCode = uint64_t;
inline constexpr LightmapShiftCode kNoLightmapShift = 0x00000000FFFFFFFFull;
inline LightmapShiftCode MakeLightmapShift(int32_t shift, uint32_t firstMoved) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(shift)) << 32) | firstMoved;
}
inline uint32_t ShiftCodeEnd(LightmapShiftCode code) { return static_cast<uint32_t>(code); }
inline int32_t ShiftCodeShift(LightmapShiftCode code) { return static_cast<int32_t>(code >> 32); }

struct EnlightenRendererInformation {
  NamedPPtr<"PPtr<Object>"> renderer;
  Vector4f dynamicLightmapSTInSystem{0, 0, 0, 0};
  int32_t systemId = 0;
  Hash128 instanceHash;

  static const char* GetTypeString() { return "EnlightenRendererInformation"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem", 0x200000);
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
  }
};

struct EnlightenSystemInformation {
  uint32_t rendererIndex = 0;
  uint32_t rendererSize = 0;
  int32_t atlasIndex = 0;
  int32_t atlasOffsetX = 0;
  int32_t atlasOffsetY = 0;
  Hash128 inputSystemHash;
  Hash128 radiositySystemHash;

  static const char* GetTypeString() { return "EnlightenSystemInformation"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
  }
};

struct EnlightenSystemAtlasInformation {
  int32_t atlasSize = 0;
  Hash128 atlasHash;
  int32_t firstSystemId = 0;

  static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
  }
};

struct EnlightenTerrainChunksInformation {
  int32_t firstSystemId = 0;
  int32_t numChunksInX = 0;
  int32_t numChunksInY = 0;

  static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
  }
};

// The mapping of renderers to realtime systems and of systems to atlases, per loaded scene.
struct EnlightenSceneMapping {
  EnlightenSceneMapping();

  dynamic_array<EnlightenRendererInformation> m_Renderers;
  dynamic_array<EnlightenSystemInformation> m_Systems;
  dynamic_array<Hash128> m_Probesets;
  dynamic_array<SceneRange> m_SystemRanges;
  dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
  dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
  uint64_t m_RendererLookupHeader = 0;
  // {renderer instance ID, index into m_Renderers}, sorted by instance ID.
  dynamic_array<uint64_t> m_RendererLookup;

  static const char* GetTypeString() { return "EnlightenSceneMapping"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
  }

  void RebuildRendererLookup();
  // The index into m_Renderers of the renderer with this instance ID, or -1.
  int FindRenderer(int32_t instanceID) const;
  // Appends other's renderers, systems, atlases and terrain chunks (not its probe sets) as the run of
  // scene, with their indices moved past the ones already held.
  void AppendScene(int32_t scene, const EnlightenSceneMapping& other);
  // Removes the systems of run r, their renderers, atlases and terrain chunks; returns how atlas
  // indices move.
  LightmapShiftCode RemoveScene(size_t r);
  // The run of scene in m_SystemRanges, or -1.
  int FindSceneRange(int32_t scene) const;

  // Lookups of the realtime GI: null, -1, false or a zero hash when not found.
  const EnlightenRendererInformation* GetSystemRenderers(int systemIndex) const;
  uint32_t GetSystemRendererCount(int systemIndex) const;
  Hash128 GetRendererSystemHash(int32_t rendererInstanceID) const;
  void GetRadiositySystemHashes(dynamic_array<Hash128>& out) const;
  void GetProbesetHashes(dynamic_array<Hash128>& out) const;
  int FindSystemIndexByInputHash(const Hash128& hash) const;
  const EnlightenSystemInformation* GetSystemByInputHash(const Hash128& hash) const;
  const EnlightenSystemAtlasInformation* GetAtlasOfSystem(const EnlightenSystemInformation* system) const;
  const EnlightenSystemAtlasInformation* GetAtlasBySystemInputHash(const Hash128& hash) const;
  // The first terrain whose first system's first renderer is that renderer.
  bool FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t& chunksX, int32_t& chunksY) const;
  bool FindTerrainChunksBySystemHash(const Hash128& inputHash, int32_t& chunksX, int32_t& chunksY) const;
  // (1 / x, 1 / y, (j mod x) / x, (j div x) / y) of the chunk j of the terrain with that input hash.
  bool GetTerrainChunkUVST(Vector4f& out, int32_t terrainInstanceID, const Hash128& inputHash) const;
};

// Appends every live renderer whose persistent bit is clear, in the object model's walk order.
void CollectNonPersistentRenderers(dynamic_array<Renderer*>& out);

class LightmapSettings : public LevelGameManager {
 public:
  using Super = LevelGameManager;
  static constexpr int kStaticClassID = kClassIDLightmapSettings;
  static constexpr int kSerializedVersion = 6;
  // Renderer indices at or above this one mean "no lightmap" (0xFFFE, 0xFFFF).
  static constexpr int kLightmapLimit = 65533;

  struct TextureTriple {
    int32_t ids[3];
  };

  LightmapSettings(MemLabel label, CreationMode mode);
  ~LightmapSettings() override;

  int GetClassID() const override { return kClassIDLightmapSettings; }
  void Reset() override;
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  GISettings& GetGISettings() { return m_GISettings; }
  const GISettings& GetGISettings() const { return m_GISettings; }

  void RebuildLightmapTextureIDs();
  // The {lightmap, indirect} texture IDs of a static lightmap index: the fallback pair at or past the end.
  void GetLightmapTextureIDs(uint32_t index, int32_t& lightmap, int32_t& indirect) const;
  // The three realtime texture IDs of an atlas index: the fallback triple at or past the end.
  TextureTriple GetDynamicLightmapTextureIDs(uint32_t index) const;
  size_t GetLightmapTextureIDCount() const { return m_LightmapTextureIDs.size(); }
  void SetDynamicLightmapTextures(const TextureTriple* records, size_t count);
  size_t GetDynamicLightmapTextureCount() const { return m_DynamicLightmapTextureIDs.size(); }

  Vector4f GetLightmapDecodeValues() const;
  Vector4f GetDynamicLightmapDecodeValues() const;

  // The referenced probes when they resolve to light probes.
  LightProbes* GetLightProbes() const;
  bool HasLightProbes() const;
  bool HasLightProbeTetrahedra() const;
  // The interpolated probe at position (hint: the renderer's probe cell, updated) with the realtime
  // weight of the indirect output scale; false without probes.
  bool GetInterpolatedLightProbe(const Vector3f& position, int32_t& hint, SphericalHarmonicsL2& out) const;
  bool GetLightProbeCoefficients(int probe, SphericalHarmonicsL2& out) const;

  // Appends the lightmaps of scene as its run; refuses, with the limit error, what would reach 0xFFFE.
  void AppendLightmaps(int32_t scene, const dynamic_array<LightmapData>& lightmaps);
  LightmapShiftCode RemoveSceneLightmaps(int32_t scene);
  void ResetSceneRanges(int32_t scene);
  // Takes the accumulated lists of the previous active scene's settings.
  void TakeOverFrom(const LightmapSettings& previous);

  const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
  dynamic_array<LightmapData>& GetLightmaps() { return m_Lightmaps; }
  const dynamic_array<SceneRange>& GetLightmapRanges() const { return m_LightmapRanges; }
  EnlightenSceneMapping& GetSceneMapping() { return m_EnlightenSceneMapping; }
  const EnlightenSceneMapping& GetSceneMapping() const { return m_EnlightenSceneMapping; }

  NamedPPtr<"PPtr<LightProbes>"> m_LightProbes;
  int32_t m_GIModeFlag = 1;
  int32_t m_LightmapsMode = 1;
  int32_t m_RuntimeCPUUsage = 25;
  int32_t m_FallbackPair[2] = {0, 0};
  TextureTriple m_FallbackTriple = {{0, 0, 0}};

 private:
  void ConvertLoadedData(bool storedVersion3OrLower, bool storedVersion1OrLower);

  // Low word the lightmap's texture ID, high word the indirect one's.
  dynamic_array<uint64_t> m_LightmapTextureIDs;
  dynamic_array<TextureTriple> m_DynamicLightmapTextureIDs;
  dynamic_array<LightmapData> m_Lightmaps;
  dynamic_array<SceneRange> m_LightmapRanges;
  GISettings m_GISettings;
  EnlightenSceneMapping m_EnlightenSceneMapping;
};

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
  transfer.Transfer(m_LightProbes, "m_LightProbes");
  transfer.Transfer(m_Lightmaps, "m_Lightmaps");
  transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
  transfer.Align();
  transfer.Transfer(m_GISettings, "m_GISettings");
  transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
  if constexpr (TransferFunction::IsReading()) {
    ConvertLoadedData(transfer.IsStoredVersionAtMost(3), transfer.IsStoredVersionAtMost(1));
    m_EnlightenSceneMapping.RebuildRendererLookup();
  }
}

// The manager in slot 25 (the active scene's); null while no scene holds one.
LightmapSettings* GetLightmapSettingsPtr();
// The active scene's global-illumination settings, or the defaults while no scene holds lightmap
// settings; what the realtime global illumination asks before doing realtime work.
const GISettings& GetGISettings();
// The texture's ID, or the built-in black texture's for null.
int32_t GetTextureIDOrBlack(const Texture2D* texture);

// Class start-up and clean-up: the scene integration, unload and active-scene callbacks.
void InitializeLightmapSettingsClass();
void CleanupLightmapSettingsClass();
// What scene integration does, callable without a scene manager: merges an additive load's
// settings into the active one (load modes 1 and 5), or makes the loaded lists one run of the scene.
void LightmapSettingsOnSceneIntegrated(int32_t scene, const Object* const* loaded, size_t count, int loadMode);
void LightmapSettingsOnSceneUnloaded(int32_t scene);
void LightmapSettingsOnActiveSceneChanged(int32_t previousScene, int32_t newScene);
