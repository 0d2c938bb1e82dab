/*
 * Keeps the lightmaps and realtime systems of several loaded scenes concatenated in one settings
 * object, with the run of each scene recorded, and keeps renderer indices in step as runs come and
 * go. After a scene awakes, its own settings are registered by instance ID, and then either merged
 * into the current manager or turned into the only run. On unload the scene's runs are cut out and
 * the renderers that index behind them are shifted down. When the active scene changes, the new
 * scene's settings take over the previous one's lists. The packed texture IDs and the sorted
 * renderer lookup are derived data, rebuilt whenever runs are appended or removed.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include <algorithm>
#include <unordered_map>

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// Each loaded scene's own settings by scene handle, so that an active-scene change finds the previous
// scene's lists without asking the scene manager above this floor.
std::unordered_map<int32_t, int32_t>& SceneSettings() {
  // The values are instance IDs, not pointers, so an entry whose settings object has been
  // destroyed shows up as a failed lookup instead of a dangling pointer.
  static std::unordered_map<int32_t, int32_t> settings;
  return settings;
}

// Yields null when the scene was never registered, when its object is no longer in memory, or when
// the ID now resolves to another class. The class check is what makes the downcast valid.
LightmapSettings* SettingsOfScene(int32_t scene) {
  const auto found = SceneSettings().find(scene);
  if (found == SceneSettings().end()) return nullptr;
  Object* object = LookupObjectInMemory(found->second);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), kClassIDLightmapSettings)
             ? static_cast<LightmapSettings*>(object)
             : nullptr;
}

// The sum is computed as a signed int and then cut to 16 bits, so negative shifts work: index 5
// moved by -2 gives 3. Callers filter out the reserved indices first.
uint16_t Shifted(uint16_t index, int32_t by) { return static_cast<uint16_t>(index + by); }

// Moves every in-memory renderer's indices by the two codes (no-shift codes move nothing).
void ShiftSceneRenderers(LightmapShiftCode lightmaps, LightmapShiftCode atlases) {
  dynamic_array<Renderer*> renderers(kMemTempAlloc);
  CollectNonPersistentRenderers(renderers);
  for (Renderer* each : renderers) {
    auto& renderer = *each;
    const uint16_t index = renderer.GetLightmapIndex();
    // Reserved indices mean "no lightmap" and must keep their value. With a code of shift -2 and
    // end 5, index 6 becomes 4 while index 1 stays. The no-shift code has the end 0xFFFFFFFF,
    // which no 16-bit index reaches, so it needs no test of its own.
    if (index < kLightmapIndexReserved && index >= ShiftCodeEnd(lightmaps))
      renderer.SetLightmapIndex(Shifted(index, ShiftCodeShift(lightmaps)));
    const uint16_t dynamic = renderer.GetLightmapIndexDynamic();
    if (dynamic < kLightmapIndexReserved && dynamic >= ShiftCodeEnd(atlases))
      renderer.SetLightmapIndexDynamic(Shifted(dynamic, ShiftCodeShift(atlases)));
  }
}

// The first match in array order wins, and null entries are allowed.
const LightmapSettings* FindLightmapSettingsInObjects(const Object* const* loaded, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (loaded[i] != nullptr && IsDerivedFrom(loaded[i]->GetCachedClassID(), kClassIDLightmapSettings))
      return static_cast<const LightmapSettings*>(loaded[i]);
  return nullptr;
}

void MergeLoadedScene(LightmapSettings& current, int32_t scene, const Object* const* loaded, size_t count) {
  const LightmapSettings* other = FindLightmapSettingsInObjects(loaded, count);
  if (other == nullptr) return;
  // Lightmaps and systems are tested together because either one alone is enough to need an
  // append.
  const bool hasSystems = !other->GetSceneMapping().m_Systems.empty();
  if (!other->GetLightmaps().empty() || hasSystems) {
    // A differing mode is only reported; the current settings keep theirs.
    if (current.m_LightmapsMode != other->m_LightmapsMode)
      ORVEX_LOG_WARNING(FormatString("The loaded level has a different lightmaps mode than the current one. Current: "
                                     "%d. Loaded: %d. Will use: %d.",
                                     current.m_LightmapsMode, other->m_LightmapsMode, current.m_LightmapsMode)
                          .c_str());
    // Both offsets are the list sizes before the appends below, which makes them the positions
    // where the loaded scene's first lightmap and first atlas will land. With 3 lightmaps already
    // held, a loaded renderer's index 0 becomes 3. Reading them after the appends would point
    // renderers past their own entries.
    const int32_t lightmapOffset = static_cast<int32_t>(current.GetLightmaps().size());
    const int32_t atlasOffset = static_cast<int32_t>(current.GetSceneMapping().m_SystemAtlases.size());
    if (lightmapOffset != 0 || atlasOffset != 0) {
      for (size_t i = 0; i < count; ++i) {
        const Object* object = loaded[i];
        if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), kClassIDRenderer)) continue;
        // Only the object its instance ID currently resolves to is changed.
        if (LookupObjectInMemory(object->GetInstanceID()) != object) continue;
        auto& renderer = const_cast<Renderer&>(static_cast<const Renderer&>(*object));
        if (renderer.GetLightmapIndex() < kLightmapIndexReserved)
          renderer.SetLightmapIndex(Shifted(renderer.GetLightmapIndex(), lightmapOffset));
        if (renderer.GetLightmapIndexDynamic() < kLightmapIndexReserved)
          renderer.SetLightmapIndexDynamic(Shifted(renderer.GetLightmapIndexDynamic(), atlasOffset));
      }
    }
    current.AppendLightmaps(scene, other->GetLightmaps());
    if (hasSystems) current.GetSceneMapping().AppendScene(scene, other->GetSceneMapping());
  }
  // Probes are replaced, not concatenated: the latest merged scene that has probes wins. This
  // stands outside the block above, so a scene with probes but no lightmaps or systems still hands
  // them over.
  if (other->HasLightProbes()) current.m_LightProbes = other->m_LightProbes;
}

// Flattens the queue's lists, in list order, into the plain array that the integration function
// takes. The load data must be an AfterLoadQueue, since the cast is unchecked; without load data
// the scene is neither registered nor merged.
void OnAfterSceneAwake(int scene, void* loadData, int loadMode) {
  if (loadData == nullptr) return;
  const auto& queue = *static_cast<AfterLoadQueue*>(loadData);
  dynamic_array<const Object*> loaded;
  for (int list = 0; list < AfterLoadQueue::kListCount; ++list)
    for (const AfterLoadQueue::Item& item : queue.List(list)) loaded.push_back(item.object);
  LightmapSettingsOnSceneIntegrated(scene, loaded.data(), loaded.size(), loadMode);
}

void OnSceneUnloading(int scene) { LightmapSettingsOnSceneUnloaded(scene); }
void OnActiveSceneChanged(int previous, int next) { LightmapSettingsOnActiveSceneChanged(previous, next); }

template <class T>
void AppendAll(dynamic_array<T>& to, const dynamic_array<T>& from) {
  for (const T& value : from) to.push_back(value);
}

}  // namespace

// -- the realtime mapping ---------------------------------------------------------------------------

EnlightenSceneMapping::EnlightenSceneMapping() = default;

// Packs each renderer as its instance ID in the low word and its list index in the high word. ID
// -2 at index 3 gives 0x00000003FFFFFFFE; the cast to unsigned first keeps a negative ID from
// sign-extending over the index. Must run after every change to m_Renderers, or FindRenderer
// returns stale positions.
void EnlightenSceneMapping::RebuildRendererLookup() {
  m_RendererLookup.clear();
  for (size_t i = 0; i < m_Renderers.size(); ++i)
    m_RendererLookup.push_back(static_cast<uint32_t>(m_Renderers[i].renderer.GetInstanceID()) |
                               (static_cast<uint64_t>(i) << 32));
  const auto id = [](uint64_t entry) { return static_cast<int32_t>(static_cast<uint32_t>(entry)); };
  // The sort has to be stable: entries with equal IDs stay in index order, so the one that
  // std::unique keeps is the lowest index.
  std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                   [&](uint64_t a, uint64_t b) { return id(a) < id(b); });
  // A renderer listed twice is found at its first entry.
  uint64_t* last = std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                               [&](uint64_t a, uint64_t b) { return id(a) == id(b); });
  m_RendererLookup.resize_uninitialized(static_cast<size_t>(last - m_RendererLookup.begin()));
}

// Points at the first of the system's consecutive renderers, with the length given by
// GetSystemRendererCount. The pointer goes into m_Renderers, so it does not outlive an append or a
// removal.
const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderers(int systemIndex) const {
  if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size()) return nullptr;
  const uint32_t first = m_Systems[static_cast<size_t>(systemIndex)].rendererIndex;
  return first < m_Renderers.size() ? &m_Renderers[first] : nullptr;
}

uint32_t EnlightenSceneMapping::GetSystemRendererCount(int systemIndex) const {
  if (systemIndex < 0 || static_cast<size_t>(systemIndex) >= m_Systems.size()) return 0;
  return m_Systems[static_cast<size_t>(systemIndex)].rendererSize;
}

// Goes from instance ID to renderer entry to owning system. A miss at either step gives the
// default hash, so callers cannot tell an unknown renderer from one with an invalid system.
Hash128 EnlightenSceneMapping::GetRendererSystemHash(int32_t rendererInstanceID) const {
  const int r = FindRenderer(rendererInstanceID);
  if (r < 0) return Hash128();
  const int32_t s = m_Renderers[static_cast<size_t>(r)].systemId;
  return s >= 0 && static_cast<size_t>(s) < m_Systems.size() ? m_Systems[static_cast<size_t>(s)].inputSystemHash
                                                              : Hash128();
}

// Appends to whatever out already holds; the caller clears it if needed.
void EnlightenSceneMapping::GetRadiositySystemHashes(dynamic_array<Hash128>& out) const {
  for (const EnlightenSystemInformation& system : m_Systems) out.push_back(system.radiositySystemHash);
}

void EnlightenSceneMapping::GetProbesetHashes(dynamic_array<Hash128>& out) const {
  for (const Hash128& hash : m_Probesets) out.push_back(hash);
}

// A linear scan in which the first system wins if two share a hash.
int EnlightenSceneMapping::FindSystemIndexByInputHash(const Hash128& hash) const {
  for (size_t i = 0; i < m_Systems.size(); ++i)
    if (m_Systems[i].inputSystemHash == hash) return static_cast<int>(i);
  return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::GetSystemByInputHash(const Hash128& hash) const {
  const int i = FindSystemIndexByInputHash(hash);
  return i >= 0 ? &m_Systems[static_cast<size_t>(i)] : nullptr;
}

// Accepts null so that the result of GetSystemByInputHash can be passed straight in, as
// GetAtlasBySystemInputHash does.
const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetAtlasOfSystem(
    const EnlightenSystemInformation* system) const {
  if (system == nullptr || system->atlasIndex < 0 || static_cast<size_t>(system->atlasIndex) >= m_SystemAtlases.size())
    return nullptr;
  return &m_SystemAtlases[static_cast<size_t>(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetAtlasBySystemInputHash(const Hash128& hash) const {
  return GetAtlasOfSystem(GetSystemByInputHash(hash));
}

// GetSystemRenderers does the range check here: a bad firstSystemId gives null and the terrain is
// skipped. The outputs are written only on a match.
bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t& chunksX,
                                              int32_t& chunksY) const {
  for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks) {
    const EnlightenRendererInformation* renderers = GetSystemRenderers(terrain.firstSystemId);
    if (renderers == nullptr || renderers->renderer.GetInstanceID() != terrainInstanceID) continue;
    firstSystem = terrain.firstSystemId;
    chunksX = terrain.numChunksInX;
    chunksY = terrain.numChunksInY;
    return true;
  }
  return false;
}

// Compares only the hash of each terrain's first system, so the hash of a later chunk is not found
// here; GetTerrainChunkUVST searches all the chunks.
bool EnlightenSceneMapping::FindTerrainChunksBySystemHash(const Hash128& inputHash, int32_t& chunksX,
                                                          int32_t& chunksY) const {
  for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks) {
    const int32_t first = terrain.firstSystemId;
    if (first < 0 || static_cast<size_t>(first) >= m_Systems.size() ||
        !(m_Systems[static_cast<size_t>(first)].inputSystemHash == inputHash))
      continue;
    chunksX = terrain.numChunksInX;
    chunksY = terrain.numChunksInY;
    return true;
  }
  return false;
}

bool EnlightenSceneMapping::GetTerrainChunkUVST(Vector4f& out, int32_t terrainInstanceID,
                                                const Hash128& inputHash) const {
  int32_t first = 0, x = 0, y = 0;
  // The counts must be positive because they are divisors below.
  if (!FindTerrainChunks(terrainInstanceID, first, x, y) || x <= 0 || y <= 0) return false;
  // A terrain's chunks are consecutive systems, stored row by row from its first system. With 4 by
  // 2 chunks, a match at j = 5 is column 1 of row 1 and gives (0.25, 0.5, 0.25, 0.5).
  for (int32_t j = 0; j < x * y; ++j) {
    const size_t s = static_cast<size_t>(first + j);
    if (s >= m_Systems.size() || !(m_Systems[s].inputSystemHash == inputHash)) continue;
    out = Vector4f(1.0f / static_cast<float>(x), 1.0f / static_cast<float>(y),
                   static_cast<float>(j % x) / static_cast<float>(x), static_cast<float>(j / x) / static_cast<float>(y));
    return true;
  }
  return false;
}

void CollectNonPersistentRenderers(dynamic_array<Renderer*>& out) {
  dynamic_array<Object*> found(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDRenderer, found, false);
  // An upper bound, since persistent renderers are dropped in the loop.
  out.reserve(out.size() + found.size());
  for (Object* object : found)
    if (!object->IsPersistent()) out.push_back(static_cast<Renderer*>(object));
}

// Binary search over the packed lookup, comparing the low word as a signed number exactly as
// RebuildRendererLookup sorts it. Changing the order in one place without the other breaks the
// search.
int EnlightenSceneMapping::FindRenderer(int32_t instanceID) const {
  const auto found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), instanceID,
                                      [](uint64_t entry, int32_t id) {
                                        return static_cast<int32_t>(static_cast<uint32_t>(entry)) < id;
                                      });
  // lower_bound gives the first ID that is not smaller, which may be a different renderer, so
  // equality is checked before the index is taken from the high word.
  if (found == m_RendererLookup.end() || static_cast<int32_t>(static_cast<uint32_t>(*found)) != instanceID) return -1;
  return static_cast<int>(*found >> 32);
}

int EnlightenSceneMapping::FindSceneRange(int32_t scene) const {
  for (size_t i = 0; i < m_SystemRanges.size(); ++i)
    if (m_SystemRanges[i].scene == scene) return static_cast<int>(i);
  return -1;
}

void EnlightenSceneMapping::AppendScene(int32_t scene, const EnlightenSceneMapping& other) {
  // The three sizes are captured before any list grows, because they are the offsets for the
  // incoming entries. With 10 renderers and 3 systems held, an incoming rendererIndex of 2 becomes
  // 12 and a systemId of 0 becomes 3.
  const int32_t renderers = static_cast<int32_t>(m_Renderers.size());
  const int32_t systems = static_cast<int32_t>(m_Systems.size());
  const int32_t atlases = static_cast<int32_t>(m_SystemAtlases.size());
  // Each loop works on a copy of the entry, so the other mapping keeps its own numbering.
  for (EnlightenRendererInformation info : other.m_Renderers) {
    info.systemId += systems;
    m_Renderers.push_back(info);
  }
  for (EnlightenSystemInformation info : other.m_Systems) {
    info.rendererIndex += static_cast<uint32_t>(renderers);
    info.atlasIndex += atlases;
    m_Systems.push_back(info);
  }
  for (EnlightenSystemAtlasInformation info : other.m_SystemAtlases) {
    info.firstSystemId += systems;
    m_SystemAtlases.push_back(info);
  }
  for (EnlightenTerrainChunksInformation info : other.m_TerrainChunks) {
    info.firstSystemId += systems;
    m_TerrainChunks.push_back(info);
  }
  // The run covers systems only. Renderers, atlases and terrain chunks need no range of their own,
  // because RemoveScene finds them through their system IDs.
  SceneRange range;
  range.scene = scene;
  range.first = systems;
  range.count = static_cast<int32_t>(other.m_Systems.size());
  m_SystemRanges.push_back(range);
  RebuildRendererLookup();
}

// Cuts one run out of every list and closes the gaps in the IDs that refer to systems, renderers
// and atlases. With a run of first 3 and count 2, a renderer of system 6 ends up with system 4.
// The argument is a position in m_SystemRanges, not a scene handle; one past the end changes
// nothing.
LightmapShiftCode EnlightenSceneMapping::RemoveScene(size_t r) {
  if (r >= m_SystemRanges.size()) return kNoLightmapShift;
  const int32_t first = m_SystemRanges[r].first;
  const int32_t count = m_SystemRanges[r].count;
  const int32_t end = first + count;
  const auto inRun = [&](int32_t system) { return system >= first && system < end; };
  // The atlases the removed systems use, and the renderers they own.
  int32_t firstAtlas = -1, removedAtlases = 0;
  // Counted before anything is erased, since the firstSystemId values that identify these atlases
  // go away with them. AppendScene adds a scene's atlases as one block, so a first index and a
  // count describe them.
  for (size_t i = 0; i < m_SystemAtlases.size(); ++i)
    if (inRun(m_SystemAtlases[i].firstSystemId)) {
      if (firstAtlas < 0) firstAtlas = static_cast<int32_t>(i);
      ++removedAtlases;
    }
  int32_t removedRenderers = 0;
  // The index advances only when an entry is kept, because an erase moves the next entry into the
  // current position.
  for (size_t i = 0; i < m_Renderers.size();) {
    if (inRun(m_Renderers[i].systemId)) {
      m_Renderers.erase(m_Renderers.begin() + i);
      ++removedRenderers;
    } else {
      // Systems behind the run move down by its length, so references to them must follow.
      if (m_Renderers[i].systemId >= end) m_Renderers[i].systemId -= count;
      ++i;
    }
  }
  // Shared by atlases and terrain chunks, which both refer to systems through firstSystemId.
  const auto removeFrom = [&](auto& list) {
    for (size_t i = 0; i < list.size();) {
      if (inRun(list[i].firstSystemId)) {
        list.erase(list.begin() + i);
      } else {
        if (list[i].firstSystemId >= end) list[i].firstSystemId -= count;
        ++i;
      }
    }
  };
  removeFrom(m_SystemAtlases);
  removeFrom(m_TerrainChunks);
  if (count > 0) m_Systems.erase(m_Systems.begin() + first, m_Systems.begin() + end);
  // After the erase, position first holds the first system that stood behind the run. Renderers
  // and atlases were appended in the same scene order, so these systems' references drop by the
  // number of entries removed.
  for (size_t i = static_cast<size_t>(first); i < m_Systems.size(); ++i) {
    m_Systems[i].rendererIndex -= static_cast<uint32_t>(removedRenderers);
    if (firstAtlas >= 0 && m_Systems[i].atlasIndex >= firstAtlas) m_Systems[i].atlasIndex -= removedAtlases;
  }
  m_SystemRanges.erase(m_SystemRanges.begin() + r);
  // Position r now holds the run that followed the removed one.
  for (size_t i = r; i < m_SystemRanges.size(); ++i) m_SystemRanges[i].first -= count;
  RebuildRendererLookup();
  // If the removed atlases were the last ones, no surviving index moves and the caller can skip
  // the renderer walk. The count is tested first because firstAtlas is -1 when there were none.
  if (removedAtlases == 0 || static_cast<size_t>(firstAtlas) == m_SystemAtlases.size()) return kNoLightmapShift;
  // The end is given in the old numbering, which is what renderers still hold. Removing atlases 1
  // and 2 gives shift -2 from index 3 on.
  return MakeLightmapShift(-removedAtlases, static_cast<uint32_t>(firstAtlas + removedAtlases));
}

// -- the settings -----------------------------------------------------------------------------------

LightmapSettings::LightmapSettings(MemLabel label, CreationMode mode) : LevelGameManager(label, mode) {}

LightmapSettings::~LightmapSettings() = default;

// Restores the scalar settings; the lists, their runs and the probe reference are not touched
// here.
void LightmapSettings::Reset() {
  Super::Reset();
  m_LightmapsMode = 1;
  m_RuntimeCPUUsage = 25;
  m_GISettings = GISettings();
}

// The texture IDs are not part of the transferred data, so they are built from the loaded
// references here.
void LightmapSettings::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  RebuildLightmapTextureIDs();
}

// Transfer calls this while reading, after the stored fields, so the values set here override what
// was read. Data of version 1 meets both conditions: it gets mode 1, and baked lightmaps on with
// realtime ones off.
void LightmapSettings::ConvertLoadedData(bool storedVersion3OrLower, bool storedVersion1OrLower) {
  if (storedVersion3OrLower) m_LightmapsMode = 1;
  if (m_GIModeFlag == 2 || storedVersion1OrLower) {
    m_GIModeFlag = 1;
    m_GISettings.m_EnableBakedLightmaps = true;
    m_GISettings.m_EnableRealtimeLightmaps = false;
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LightmapSettings)

int32_t GetTextureIDOrBlack(const Texture2D* texture) {
  if (texture != nullptr) return static_cast<int32_t>(texture->GetTextureID());
  // The built-in texture can itself be absent, in which case the ID is 0.
  const Texture2D* black = GetBuiltinBlackTexture();
  return black != nullptr ? static_cast<int32_t>(black->GetTextureID()) : 0;
}

// Makes one entry per lightmap in list order, so a renderer's lightmap index addresses this array
// directly. Missing textures get the black ID instead of being skipped, which would shift the
// entries after them.
void LightmapSettings::RebuildLightmapTextureIDs() {
  m_LightmapTextureIDs.clear();
  for (const LightmapData& data : m_Lightmaps) {
    // The detour through uint32_t keeps a negative ID from spilling into the other word. Lightmap
    // 7 with indirect 9 packs to 0x0000000900000007.
    const uint32_t low = static_cast<uint32_t>(GetTextureIDOrBlack(data.m_Lightmap.Get()));
    const uint32_t high = static_cast<uint32_t>(GetTextureIDOrBlack(data.m_IndirectLightmap.Get()));
    m_LightmapTextureIDs.push_back(low | (static_cast<uint64_t>(high) << 32));
  }
}

void LightmapSettings::GetLightmapTextureIDs(uint32_t index, int32_t& lightmap, int32_t& indirect) const {
  if (index >= m_LightmapTextureIDs.size()) {
    lightmap = m_FallbackPair[0];
    indirect = m_FallbackPair[1];
    return;
  }
  lightmap = static_cast<int32_t>(static_cast<uint32_t>(m_LightmapTextureIDs[index]));
  indirect = static_cast<int32_t>(m_LightmapTextureIDs[index] >> 32);
}

LightmapSettings::TextureTriple LightmapSettings::GetDynamicLightmapTextureIDs(uint32_t index) const {
  return index < m_DynamicLightmapTextureIDs.size() ? m_DynamicLightmapTextureIDs[index] : m_FallbackTriple;
}

// Replaces the whole list. It is cleared before the copy, so records must not point into it.
void LightmapSettings::SetDynamicLightmapTextures(const TextureTriple* records, size_t count) {
  m_DynamicLightmapTextureIDs.clear();
  for (size_t i = 0; i < count; ++i) m_DynamicLightmapTextureIDs.push_back(records[i]);
}

// The first lightmap's format stands for the whole list. Its stored colour space counts only while
// the active colour space is 1; with no first lightmap, format 0 and false are used.
Vector4f LightmapSettings::GetLightmapDecodeValues() const {
  const Texture2D* first = m_Lightmaps.empty() ? nullptr : m_Lightmaps[0].m_Lightmap.Get();
  if (first == nullptr) return GetTextureDecodeValues(0, false);
  return GetTextureDecodeValues(first->GetLightmapFormat(),
                                texture_device::GetActiveColorSpace() == 1 ? first->GetStoredColorSpace() != 0 : false);
}

Vector4f LightmapSettings::GetDynamicLightmapDecodeValues() const {
  // The second component is about 0.4545 in colour space 0 and 1 in the others.
  return Vector4f(5.0f, texture_device::GetActiveColorSpace() == 0 ? 1.0f / 2.2f : 1.0f, 0.0f, 0.0f);
}

// Tries memory first and falls back to reading the object by its ID, so this getter, and the probe
// queries built on it, can trigger a load.
LightProbes* LightmapSettings::GetLightProbes() const {
  Object* object = LookupObjectInMemory(m_LightProbes.GetInstanceID());
  if (object == nullptr) object = ReadObjectByInstanceID(m_LightProbes.GetInstanceID());
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), LightProbes::kStaticClassID)
             ? static_cast<LightProbes*>(object)
             : nullptr;
}

// An object with zero probes counts as having none, which keeps MergeLoadedScene from replacing
// usable probes with an empty set.
bool LightmapSettings::HasLightProbes() const {
  const LightProbes* probes = GetLightProbes();
  return probes != nullptr && probes->GetProbeCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const {
  const LightProbes* probes = GetLightProbes();
  return probes != nullptr && probes->GetTetrahedronCount() > 0;
}

bool LightmapSettings::GetInterpolatedLightProbe(const Vector3f& position, int32_t& hint,
                                                 SphericalHarmonicsL2& out) const {
  const LightProbes* probes = GetLightProbes();
  if (probes == nullptr) return false;
  // The weights and t are required by the call but are not passed on; the caller gets the blended
  // result and the updated hint.
  float weights[4];
  float t = 0.0f;
  probes->GetInterpolatedLightProbe(position, hint, weights, t, out, m_GISettings.m_IndirectOutputScale);
  return true;
}

bool LightmapSettings::GetLightProbeCoefficients(int probe, SphericalHarmonicsL2& out) const {
  const LightProbes* probes = GetLightProbes();
  // Negative indices are rejected before the cast, which would turn -1 into 4294967295. The upper
  // bound is left to GetProbeCoefficients.
  if (probes == nullptr || probe < 0) return false;
  return probes->GetProbeCoefficients(static_cast<uint32_t>(probe), out, m_GISettings.m_IndirectOutputScale);
}

void LightmapSettings::AppendLightmaps(int32_t scene, const dynamic_array<LightmapData>& lightmaps) {
  const int n = static_cast<int>(lightmaps.size());
  // A scene without lightmaps records no run, so its later removal finds nothing and moves no
  // indices.
  if (n <= 0) return;
  // The sum is taken in 64 bits so it cannot overflow. With 65530 lightmaps held, 3 more fit,
  // while 4 would reach 65534 and are refused as a whole, leaving list and runs unchanged.
  if (static_cast<int64_t>(m_Lightmaps.size()) + n >= kLightmapIndexReserved) {
    ORVEX_LOG_ERROR(FormatString("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", n,
                                 kLightmapLimit).c_str());
    return;
  }
  SceneRange range;
  range.scene = scene;
  // Must be read before the append, while the size is still the position of the first new entry.
  range.first = static_cast<int32_t>(m_Lightmaps.size());
  range.count = n;
  AppendAll(m_Lightmaps, lightmaps);
  m_LightmapRanges.push_back(range);
  RebuildLightmapTextureIDs();
}

// Erases the scene's run and returns how the remaining indices move; the caller has to apply that
// to the renderers. Removing a run of first 2 and count 3 gives shift -3 from index 5 on, so index
// 6 becomes 3.
LightmapShiftCode LightmapSettings::RemoveSceneLightmaps(int32_t scene) {
  size_t r = 0;
  while (r < m_LightmapRanges.size() && m_LightmapRanges[r].scene != scene) ++r;
  if (r == m_LightmapRanges.size()) return kNoLightmapShift;
  const SceneRange range = m_LightmapRanges[r];
  // A run the list no longer holds whole (never recorded that way, but stored data may say so) is
  // clamped rather than erased past the end.
  const size_t first = std::min(static_cast<size_t>(std::max(range.first, 0)), m_Lightmaps.size());
  const size_t last = std::min(first + static_cast<size_t>(std::max(range.count, 0)), m_Lightmaps.size());
  m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + last);
  m_LightmapRanges.erase(m_LightmapRanges.begin() + r);
  // Evaluated after the erase, so r equals the new size exactly when no run followed.
  const bool wasLast = r == m_LightmapRanges.size();
  for (size_t i = r; i < m_LightmapRanges.size(); ++i) m_LightmapRanges[i].first -= range.count;
  RebuildLightmapTextureIDs();
  if (wasLast) return kNoLightmapShift;
  return MakeLightmapShift(-range.count, static_cast<uint32_t>(range.first + range.count));
}

// Makes what the lists hold belong to the one given scene. The new runs leave first at its default
// of 0 and take the full list size as their count.
void LightmapSettings::ResetSceneRanges(int32_t scene) {
  m_EnlightenSceneMapping.m_SystemRanges.clear();
  if (!m_EnlightenSceneMapping.m_Systems.empty()) {
    SceneRange range;
    range.scene = scene;
    range.count = static_cast<int32_t>(m_EnlightenSceneMapping.m_Systems.size());
    m_EnlightenSceneMapping.m_SystemRanges.push_back(range);
  }
  if (!m_Lightmaps.empty()) {
    m_LightmapRanges.clear();
    SceneRange range;
    range.scene = scene;
    range.count = static_cast<int32_t>(m_Lightmaps.size());
    m_LightmapRanges.push_back(range);
  }
}

// Assigns the lists instead of appending them: after an additive load the previous settings
// already contain this scene's run, so appending would duplicate it. The copied mapping brings its
// sorted lookup along.
void LightmapSettings::TakeOverFrom(const LightmapSettings& previous) {
  m_LightProbes = previous.m_LightProbes;
  // When both scenes share one settings object the lists are already in place, and only the
  // texture IDs are rebuilt.
  if (&previous != this) {
    m_Lightmaps = previous.m_Lightmaps;
    m_LightmapRanges = previous.m_LightmapRanges;
    m_EnlightenSceneMapping = previous.m_EnlightenSceneMapping;
  }
  RebuildLightmapTextureIDs();
  m_DynamicLightmapTextureIDs = previous.m_DynamicLightmapTextureIDs;
}

LightmapSettings* GetLightmapSettingsPtr() { return ManagerOfClass<LightmapSettings>(kManagerSlotLightmapSettings); }

const GISettings& GetGISettings() {
  // Static, so the returned reference stays valid when there is no manager.
  static const GISettings kDefaults;
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  return settings != nullptr ? settings->GetGISettings() : kDefaults;
}

// -- scene callbacks --------------------------------------------------------------------------------

void LightmapSettingsOnSceneIntegrated(int32_t scene, const Object* const* loaded, size_t count, int loadMode) {
  // Registered before the manager is looked up, so a later active-scene change can find these
  // settings even if there is no manager now.
  if (const LightmapSettings* own = FindLightmapSettingsInObjects(loaded, count))
    SceneSettings()[scene] = own->GetInstanceID();
  LightmapSettings* current = GetLightmapSettingsPtr();
  if (current == nullptr) return;
  if (loadMode == 1 || loadMode == 5)
    MergeLoadedScene(*current, scene, loaded, count);
  else
    current->ResetSceneRanges(scene);
}

// Removes the scene's runs from both lists first and then walks the renderers once with both
// codes. The scene's registration is dropped even without a manager.
void LightmapSettingsOnSceneUnloaded(int32_t scene) {
  LightmapSettings* current = GetLightmapSettingsPtr();
  if (current != nullptr) {
    EnlightenSceneMapping& mapping = current->GetSceneMapping();
    const int r = mapping.FindSceneRange(scene);
    // A scene that brought no systems has no run, and the atlas indices then stay put.
    const LightmapShiftCode atlases = r >= 0 ? mapping.RemoveScene(static_cast<size_t>(r)) : kNoLightmapShift;
    const LightmapShiftCode lightmaps = current->RemoveSceneLightmaps(scene);
    // Walking every renderer is skipped when neither code moves anything.
    if (atlases != kNoLightmapShift || lightmaps != kNoLightmapShift) ShiftSceneRenderers(lightmaps, atlases);
  }
  SceneSettings().erase(scene);
}

// Both scenes need registered settings that are still in memory; otherwise the new scene keeps its
// own lists.
void LightmapSettingsOnActiveSceneChanged(int32_t previousScene, int32_t newScene) {
  LightmapSettings* previous = SettingsOfScene(previousScene);
  LightmapSettings* next = SettingsOfScene(newScene);
  if (previous == nullptr || next == nullptr) return;
  next->TakeOverFrom(*previous);
}

void InitializeLightmapSettingsClass() {
  GetGlobalCallbacks().AfterSceneAwakeCallbacks.Register(&OnAfterSceneAwake);
  GetGlobalCallbacks().SceneUnloadingCallbacks.Register(&OnSceneUnloading);
  GetGlobalCallbacks().ActiveSceneChangedCallbacks.Register(&OnActiveSceneChanged);
}

// Unregisters the same function addresses that InitializeLightmapSettingsClass registered, and
// empties the scene map so that a later start-up begins without old handles.
void CleanupLightmapSettingsClass() {
  GetGlobalCallbacks().AfterSceneAwakeCallbacks.Unregister(&OnAfterSceneAwake);
  GetGlobalCallbacks().SceneUnloadingCallbacks.Unregister(&OnSceneUnloading);
  GetGlobalCallbacks().ActiveSceneChangedCallbacks.Unregister(&OnActiveSceneChanged);
  SceneSettings().clear();
}
