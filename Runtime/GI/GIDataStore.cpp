/*
 * Keeps the GI data of systems and probe sets in memory, in records keyed by hash. The Load
 * functions read files through ReadGIDataFile and hand the blocks to a record, which owns them
 * until its Free. LoadSystemCore and LoadProbeSet also enter the hash in a pending set;
 * CommitLoaded moves it to the loaded set, which RemoveSystemsNotIn and RemoveProbeSetsNotIn
 * compare with the wanted one. A system's dynamic buffers come from no file: the getters of
 * RadiosityData build them from the loaded blocks when first asked.
 */
#include "Runtime/GI/GIDataStore.h"

#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

using namespace Enlighten;

// The extension of a kind, with the solver suffix for the three kinds whose file names carry one.
EngineString ExtensionOf(const char* base, bool solverSuffix, int solverType) {
  if (!solverSuffix) return EngineString(base);
  // The name that belongs to no block at all is never empty, so the suffix always follows.
  return AppendPathExtension(base, GetSolverTypeName(solverType));
}

// The layout is a four-byte count followed by 16 bytes, or four floats, per position: a count of 3
// makes 12 floats and reads 48 bytes. A short read returns false, and the caller then discards the
// object.
bool ReadProbeSetPositions(ProbeSetPositions& positions, Geo::IGeoStream& stream) {
  uint32_t count = 0;
  if (stream.Read(&count, 4, 1) != 1) return false;
  // The count comes from the file: refuse what no probe set of a scene holds.
  if (count > (1u << 24)) return false;
  positions.values.resize_initialized(static_cast<size_t>(count) * 4, 0.0f);
  return stream.Read(positions.values.data(), 16, count) == count;
}

// Reads the file of (hash, extension) with reader into out; reports a failed read unless quiet.
template <class T, class Reader>
bool ReadGIDataFile(T*& out, std::string_view folder, const Hash128& hash, const char* base, bool solverSuffix,
                    int solverType, bool quiet, Reader reader) {
  out = nullptr;
  const EngineString name = MakeGIFileName(hash, ExtensionOf(base, solverSuffix, solverType).c_str());
  FileAccessor accessor;
  if (!OpenGIFile(accessor, folder, name.c_str(), quiet)) return false;
  {
    // The stream works on the accessor, so the inner block ends its life before the accessor is
    // closed.
    OrvexGeoStream stream(accessor);
    out = reader(stream);
  }
  accessor.Close();
  // A quiet read that yields nothing still returns true with out null, which is why callers test
  // the pointer as well as the result.
  if (out == nullptr && !quiet) {
    ORVEX_LOG_ERROR(FormatString("Failed reading from: '%s'.\n", name.c_str()).c_str());
    return false;
  }
  return true;
}

// Asks for null instead of a failure when memory runs out; CreateDynamicBuffers checks for that
// before it clears the pixels.
void* AllocGI(size_t size) {
  return AllocateWithLabel(size, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}
void FreeGI(void* p) {
  if (p != nullptr) FreeWithLabel(p, kMemGI);
}

}  // namespace

// -- records --------------------------------------------------------------------------------------------

bool RadiosityData::GetAlbedoSize(int32_t& width, int32_t& height) const {
  // The size is taken from the system core, so there is none to report until that block is loaded.
  if (system == nullptr) return false;
  return GetTextureSize(system, 1, width, height);
}

// Builds what the material updates write into. It needs all three loaded blocks and returns true
// only when all five results exist. After a partial failure the parts that succeeded stay in the
// record, and a later call tries the missing ones again.
bool RadiosityData::CreateDynamicBuffers() {
  if (system == nullptr || materialData == nullptr || inputWorkspace == nullptr) return false;
  if (m_DynamicMaterialWorkspace == nullptr) {
    // The kit builds the object in memory supplied from here, so when creation fails that memory
    // has to be given back at once; no member would remember it. The two buffers below follow the
    // same pattern.
    void* memory = GEO_ALLOC(CalcDynamicMaterialWorkspaceSize(materialData), 16, "DynamicMaterialWorkspace");
    m_DynamicMaterialWorkspace = CreateDynamicMaterialWorkspace(materialData, memory);
    if (m_DynamicMaterialWorkspace == nullptr) GEO_FREE(memory, "DynamicMaterialWorkspace");
  }
  if (m_AlbedoBuffer == nullptr) {
    void* memory = GEO_ALLOC(CalcAlbedoBufferSize(inputWorkspace), 16, "AlbedoBuffer");
    m_AlbedoBuffer = CreateAlbedoBuffer(inputWorkspace, memory);
    if (m_AlbedoBuffer == nullptr) GEO_FREE(memory, "AlbedoBuffer");
  }
  if (m_EmissiveBuffer == nullptr) {
    void* memory = GEO_ALLOC(CalcEmissiveBufferSize(inputWorkspace), 16, "EmissiveBuffer");
    m_EmissiveBuffer = CreateEmissiveBuffer(inputWorkspace, memory);
    if (m_EmissiveBuffer == nullptr) GEO_FREE(memory, "EmissiveBuffer");
  }
  int32_t width = 0, height = 0;
  if (GetAlbedoSize(width, height)) {
    // Unlike the three objects above, both images are replaced on every call that gets a size, so
    // pixel pointers fetched before such a call are no longer valid. Four bytes per texel: 32 x 16
    // takes 2048 bytes, cleared to zero.
    FreeGI(m_AlbedoTextureData);
    FreeGI(m_EmissiveTextureData);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    m_AlbedoTextureData = static_cast<uint8_t*>(AllocGI(bytes));
    m_EmissiveTextureData = static_cast<uint8_t*>(AllocGI(bytes));
    if (m_AlbedoTextureData != nullptr) std::memset(m_AlbedoTextureData, 0, bytes);
    if (m_EmissiveTextureData != nullptr) std::memset(m_EmissiveTextureData, 0, bytes);
  }
  return m_DynamicMaterialWorkspace != nullptr && m_AlbedoBuffer != nullptr && m_EmissiveBuffer != nullptr &&
         m_AlbedoTextureData != nullptr && m_EmissiveTextureData != nullptr;
}

// The first request for any of the five builds all of them. The second null test matters when the
// build failed as a whole but this member was made: it is still returned. The result is null as
// long as a block that the build needs is not loaded.
#define ORVEX_GI_ON_DEMAND(Type, Getter, member)                                 \
  Type RadiosityData::Getter() {                                                 \
    if (member == nullptr && !CreateDynamicBuffers() && member == nullptr) return nullptr; \
    return member;                                                               \
  }
ORVEX_GI_ON_DEMAND(uint8_t*, GetAlbedoTextureData, m_AlbedoTextureData)
ORVEX_GI_ON_DEMAND(uint8_t*, GetEmissiveTextureData, m_EmissiveTextureData)
ORVEX_GI_ON_DEMAND(DynamicMaterialWorkspace*, GetDynamicMaterialWorkspace, m_DynamicMaterialWorkspace)
ORVEX_GI_ON_DEMAND(AlbedoBuffer*, GetAlbedoBuffer, m_AlbedoBuffer)
ORVEX_GI_ON_DEMAND(EmissiveBuffer*, GetEmissiveBuffer, m_EmissiveBuffer)
#undef ORVEX_GI_ON_DEMAND

void RadiosityData::Free() {
  // Each block goes back the way it was obtained: kit blocks through the kit's own functions, the
  // texture by Release, the dynamic objects to GEO_FREE under their allocation tags and the pixels
  // to FreeGI. The closing assignment clears the pointers so that none is left to freed memory.
  FreeInputWorkspace(inputWorkspace);
  FreePrecomputedVisibilityData(visibilityData);
  FreeRadSystemCore(system);
  FreeClusterAlbedoWorkspaceMaterialData(materialData);
  if (rgbTexture != nullptr) rgbTexture->Release();
  DestroyGITextureData(ecmTexture);
  GEO_FREE(m_DynamicMaterialWorkspace, "DynamicMaterialWorkspace");
  GEO_FREE(m_AlbedoBuffer, "AlbedoBuffer");
  GEO_FREE(m_EmissiveBuffer, "EmissiveBuffer");
  FreeGI(m_AlbedoTextureData);
  FreeGI(m_EmissiveTextureData);
  *this = RadiosityData();
}

void ProbeSetData::Free() {
  FreeRadProbeSetCore(core);
  if (positions != nullptr) {
    // The object was built by placement new in GEO_ALLOC memory, so its destructor has to run by
    // hand before the memory is returned; it releases the array of values.
    positions->~ProbeSetPositions();
    GEO_FREE(positions, "ProbeSetPositions");
  }
  core = nullptr;
  positions = nullptr;
}

// -- loads ------------------------------------------------------------------------------------------------

bool GIDataStore::LoadInputWorkspace(std::string_view folder, const Hash128& hash) {
  InputWorkspace* block = nullptr;
  if (!ReadGIDataFile(block, folder, hash, "iws", true, -1, false,
                      [](Geo::IGeoStream& s) { return ReadInputWorkspace(s, kAllSections); }) ||
      block == nullptr)
    return false;
  // The old block is freed only after the new one has been read, so a failed load leaves the
  // record as it was. The visibility and cluster albedo loads keep the same order, and none of the
  // three enters the hash in the pending set.
  RadiosityData& record = SystemRecord(hash);
  FreeInputWorkspace(record.inputWorkspace);
  record.inputWorkspace = block;
  return true;
}

bool GIDataStore::LoadVisibility(std::string_view folder, const Hash128& hash) {
  PrecomputedVisibilityData* block = nullptr;
  if (!ReadGIDataFile(block, folder, hash, "vis", false, -1, false,
                      [](Geo::IGeoStream& s) { return ReadPrecomputedVisibilityData(s); }) ||
      block == nullptr)
    return false;
  RadiosityData& record = SystemRecord(hash);
  FreePrecomputedVisibilityData(record.visibilityData);
  record.visibilityData = block;
  return true;
}

bool GIDataStore::LoadClusterAlbedo(std::string_view folder, const Hash128& hash) {
  ClusterAlbedoWorkspaceMaterialData* block = nullptr;
  if (!ReadGIDataFile(block, folder, hash, "caw", false, -1, false,
                      [](Geo::IGeoStream& s) { return ReadClusterAlbedoWorkspaceMaterialData(s); }) ||
      block == nullptr)
    return false;
  RadiosityData& record = SystemRecord(hash);
  FreeClusterAlbedoWorkspaceMaterialData(record.materialData);
  record.materialData = block;
  return true;
}

// Loads three files that count as one unit: the core, the rgb texture and the ecm map. If the core
// cannot be read the record stays untouched; if either of the others fails, the whole system is
// removed.
bool GIDataStore::LoadSystemCore(std::string_view folder, const Hash128& hash) {
  RadSystemCore* core = nullptr;
  if (!ReadGIDataFile(core, folder, hash, "rsc", true, -1, false,
                      [](Geo::IGeoStream& s) { return ReadRadSystemCore(s, 4); }) ||
      core == nullptr)
    return false;
  RadiosityData& record = SystemRecord(hash);
  FreeRadSystemCore(record.system);
  record.system = core;
  Geo::GeoRGBXTexture* rgb = nullptr;
  const bool rgbRead = ReadGIDataFile(rgb, folder, hash, "rgb", false, -1, false, [](Geo::IGeoStream& s) {
    // The reader creates an empty texture and fills it from the stream. On a failed read it
    // releases the texture and returns null, so that ReadGIDataFile reports the failure and
    // nothing half-read reaches the record.
    Geo::GeoRGBXTexture* t = Geo::GeoRGBXTexture::Create();
    if (t != nullptr && !t->Read(s, -1)) {
      t->Release();
      t = nullptr;
    }
    return t;
  });
  if (rgbRead && rgb != nullptr) {
    if (record.rgbTexture != nullptr) record.rgbTexture->Release();
    record.rgbTexture = rgb;
  }
  GITextureData* ecm = nullptr;
  const bool ecmRead = ReadGIDataFile(ecm, folder, hash, "ecm", false, -1, false, [](Geo::IGeoStream& s) {
    GITextureData* d = CreateGITextureData(0, 0);
    if (d != nullptr && !ReadGITextureData(*d, s)) {
      DestroyGITextureData(d);
      d = nullptr;
    }
    return d;
  });
  if (ecmRead && ecm != nullptr) {
    DestroyGITextureData(record.ecmTexture);
    record.ecmTexture = ecm;
  }
  // RemoveSystem also drops blocks that the other loads had put into this record, so after this
  // failure they must be loaded again. The record reference is dead from here on.
  if (!rgbRead || rgb == nullptr || !ecmRead || ecm == nullptr) {
    RemoveSystem(hash);
    return false;
  }
  // Reached only with all three parts in place, so a pending hash stands for a complete set of
  // them.
  m_PendingSystems.Append(GuidFromHash(hash));
  return true;
}

bool GIDataStore::LoadProbeSet(std::string_view folder, const Hash128& hash) {
  RadProbeSetCore* core = nullptr;
  if (!ReadGIDataFile(core, folder, hash, "rpc", true, -1, false,
                      [](Geo::IGeoStream& s) { return ReadRadProbeSetCore(s, kAllSections); }) ||
      core == nullptr)
    return false;
  // Indexing creates the record if the hash is new. The core is stored before the positions are
  // read, so a failure there has to remove the whole probe set instead of leaving a core without
  // positions.
  ProbeSetData& record = m_ProbeSetData[GuidFromHash(hash)];
  FreeRadProbeSetCore(record.core);
  record.core = core;
  ProbeSetPositions* positions = nullptr;
  const bool read = ReadGIDataFile(positions, folder, hash, "pos", false, -1, false, [](Geo::IGeoStream& s) {
    void* memory = GEO_ALLOC(sizeof(ProbeSetPositions), 16, "ProbeSetPositions");
    // The casts give every return of the lambda the same pointer type, which its deduced return
    // type requires.
    if (memory == nullptr) return static_cast<ProbeSetPositions*>(nullptr);
    auto* p = new (memory) ProbeSetPositions();
    if (!ReadProbeSetPositions(*p, s)) {
      p->~ProbeSetPositions();
      GEO_FREE(memory, "ProbeSetPositions");
      return static_cast<ProbeSetPositions*>(nullptr);
    }
    return p;
  });
  if (!read || positions == nullptr) {
    RemoveProbeSet(hash);
    return false;
  }
  record.positions = positions;
  m_PendingProbeSets.Append(GuidFromHash(hash));
  return true;
}

// -- removal and commits ----------------------------------------------------------------------------------

void GIDataStore::RemoveSystem(const Hash128& hash) {
  // The record's blocks are freed while the map entry still exists, then the entry goes. The hash
  // is erased from both sets even when there is no record, so neither can name a system that is
  // gone.
  const Geo::GeoGuid guid = GuidFromHash(hash);
  const auto found = m_SystemData.find(guid);
  if (found != m_SystemData.end()) {
    found->second.Free();
    m_SystemData.erase(found);
  }
  m_LoadedSystems.Erase(guid);
  m_PendingSystems.Erase(guid);
}

void GIDataStore::RemoveProbeSet(const Hash128& hash) {
  const Geo::GeoGuid guid = GuidFromHash(hash);
  const auto found = m_ProbeSetData.find(guid);
  if (found != m_ProbeSetData.end()) {
    found->second.Free();
    m_ProbeSetData.erase(found);
  }
  m_LoadedProbeSets.Erase(guid);
  m_PendingProbeSets.Erase(guid);
}

// Until this runs, newly loaded hashes are not in the loaded sets, so the RemoveSystemsNotIn and
// RemoveProbeSetsNotIn passes do not consider them.
void GIDataStore::CommitLoaded() {
  const auto commit = [](GuidSet<>& loaded, GuidSet<>& pending) {
    for (const auto& entry : pending) loaded.Append(entry.guid);
    pending.Clear();
  };
  commit(m_LoadedSystems, m_PendingSystems);
  commit(m_LoadedProbeSets, m_PendingProbeSets);
}

// With A and B loaded and B and C wanted, A is removed; C lands in added, which is ignored because
// loading is done elsewhere. The differences are gathered in a separate array first, since
// RemoveSystem changes m_LoadedSystems during the loop.
void GIDataStore::RemoveSystemsNotIn(GuidSet<>& wanted) {
  dynamic_array<GuidSet<>::Entry> added(kMemTempAlloc), removed(kMemTempAlloc);
  if (GuidSet<>::Difference(m_LoadedSystems, wanted, added, removed) == 0) return;
  for (const auto& entry : removed) RemoveSystem(HashFromGuid(entry.guid));
}

void GIDataStore::RemoveProbeSetsNotIn(GuidSet<>& wanted) {
  dynamic_array<GuidSet<>::Entry> added(kMemTempAlloc), removed(kMemTempAlloc);
  if (GuidSet<>::Difference(m_LoadedProbeSets, wanted, added, removed) == 0) return;
  for (const auto& entry : removed) RemoveProbeSet(HashFromGuid(entry.guid));
}

// Frees every record, including those whose hash is still pending or was never entered in a set,
// because it walks the maps and not the sets.
void GIDataStore::Clear() {
  for (auto& [guid, record] : m_SystemData) record.Free();
  for (auto& [guid, record] : m_ProbeSetData) record.Free();
  m_SystemData.clear();
  m_ProbeSetData.clear();
  m_LoadedSystems.Clear();
  m_PendingSystems.Clear();
  m_LoadedProbeSets.Clear();
  m_PendingProbeSets.Clear();
}

// Uses find, so an unknown hash gives null and creates no record. A record can turn up before its
// hash is committed and with some blocks still null, so callers check the ones they need. The
// store keeps ownership.
RadiosityData* GIDataStore::FindSystemData(const Hash128& hash) {
  const auto found = m_SystemData.find(GuidFromHash(hash));
  return found != m_SystemData.end() ? &found->second : nullptr;
}

// Null for an unknown hash; the record stays owned by the store and ends with RemoveProbeSet or
// Clear.
ProbeSetData* GIDataStore::FindProbeSetData(const Hash128& hash) {
  const auto found = m_ProbeSetData.find(GuidFromHash(hash));
  return found != m_ProbeSetData.end() ? &found->second : nullptr;
}
