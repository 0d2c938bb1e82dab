/*
 * Keeps the terrain renderers' shared tables and allocations and hands them out through
 * range-checked getters. Property names sit in constant arrays with a parallel array of registered
 * properties for each, and kGroups ties the two together by group number. Start-up registers the
 * names, then creates the node pool and the scratch records; clean-up releases the records and
 * then the pool but leaves the names registered. Each step tests its own state first, so start-up
 * can be repeated, also after a clean-up.
 */
#include "Runtime/RenderPipeline/TerrainShaderProperties.h"

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"

namespace {

const char* const kDetailBase[] = {"_MainTex"};
const char* const kDetailAndGrass[] = {"_Cutoff",          "_MainTex",    "_maxDistanceSqr", "_CameraPosition",
                                       "_WaveAndDistance", "_WavingTint", "_CameraRight",    "_CameraUp"};
// The position of a name is the index callers pass to the getters, so inserting one in the middle
// shifts the indices of those after it.
const char* const kSplatMaterial[] = {
    "_Control",    "_SpecColor",  "_Shininess",  "_Smoothness", "_SpecularTex", "_MetallicTex", "_Splat0",
    "_Splat1",     "_Splat2",     "_Splat3",     "_Normal0",    "_Normal1",     "_Normal2",     "_Normal3",
    "_Specular0",  "_Specular1",  "_Specular2",  "_Specular3",  "_Metallic0",   "_Metallic1",   "_Metallic2",
    "_Metallic3",  "_Smoothness0", "_Smoothness1", "_Smoothness2", "_Smoothness3", "_MainTex"};
// The second entry of "_WindQuality" is the second unit's own registration of the same name.
const char* const kTreeWind[] = {"_Wind", "_WindQuality", "_WindEnabled", "_WindQuality"};
const char* const kTreeLighting[] = {"_TerrainTreeLightDirections0", "_TerrainTreeLightDirections1",
                                     "_TerrainTreeLightDirections2", "_TerrainTreeLightDirections3",
                                     "_TerrainTreeLightColors0",     "_TerrainTreeLightColors1",
                                     "_TerrainTreeLightColors2",     "_TerrainTreeLightColors3"};
const char* const kTreeBillboards[] = {"_TreeBillboardCameraRight", "_TreeBillboardCameraUp", "_TreeBillboardCameraFront",
                                       "_TreeBillboardCameraPos", "_TreeBillboardDistances"};

// names and properties run in parallel: properties[i] is registered from names[i], and both have
// count entries.
struct Group {
  const char* const* names;
  int count;
  FastPropertyName* properties;
};

// Takes the length from the array's type at compile time, so adding a name also enlarges the
// property array and the group's count. A plain pointer would not compile here.
template <int N>
constexpr int CountOf(const char* const (&)[N]) {
  return N;
}

// Groups do not share entries: "_MainTex" occurs in three of them and is registered separately in
// each.
FastPropertyName gDetailBase[CountOf(kDetailBase)], gDetailAndGrass[CountOf(kDetailAndGrass)],
    gSplatMaterial[CountOf(kSplatMaterial)], gTreeWind[CountOf(kTreeWind)], gTreeLighting[CountOf(kTreeLighting)],
    gTreeBillboards[CountOf(kTreeBillboards)];

// Indexed directly by TerrainPropertyGroup, so the rows must stay in the order of that
// enumeration.
const Group kGroups[kTerrainPropertyGroupCount] = {
    {kDetailBase, CountOf(kDetailBase), gDetailBase},
    {kDetailAndGrass, CountOf(kDetailAndGrass), gDetailAndGrass},
    {kSplatMaterial, CountOf(kSplatMaterial), gSplatMaterial},
    {kTreeWind, CountOf(kTreeWind), gTreeWind},
    {kTreeLighting, CountOf(kTreeLighting), gTreeLighting},
    {kTreeBillboards, CountOf(kTreeBillboards), gTreeBillboards},
};

// Not reset by the clean-up, so a later start-up makes a new pool and new records but keeps the
// registered names.
bool gNamesInitialized = false;
MemoryPool* gQuadTreeNodePool = nullptr;
TerrainScratchRecord* gScratch[kTerrainScratchRecordCount] = {};

// The block of one quad-tree node record (its bounds, four children and draw state); the record itself
// belongs to the terrain renderer, which does not exist yet.
constexpr int kQuadTreeNodeRecordSize = 144;

void InitializeNames(void*) {
  if (gNamesInitialized) return;
  for (const Group& group : kGroups)
    for (int i = 0; i < group.count; ++i) group.properties[i].Init(group.names[i]);
  gNamesInitialized = true;
}

// A chunk of 7200 bytes has room for 50 records of 144 bytes.
void InitializePool(void*) {
  if (gQuadTreeNodePool != nullptr) return;
  gQuadTreeNodePool = NewObjectWithLabel<MemoryPool>(kMemTerrain, __FILE__, __LINE__, true, "QuadTreeNodeRenderer",
                                                     kQuadTreeNodeRecordSize, kQuadTreeNodeChunkSize, kMemTerrain, 16);
}

void CleanupPool(void*) {
  DeleteObjectWithLabel(gQuadTreeNodePool, kMemTerrain);
  // Clearing the pointer makes the getter return null and lets InitializePool create a new pool.
  // Node records taken from the old pool must no longer be used.
  gQuadTreeNodePool = nullptr;
}

void InitializeScratch(void*) {
  for (TerrainScratchRecord*& record : gScratch) {
    // Existing records are skipped with their contents untouched, so a repeated start-up does not
    // lose a buffer in use.
    if (record != nullptr) continue;
    record = NewObjectWithLabel<TerrainScratchRecord>(kMemDefault, __FILE__, __LINE__);
    // The struct has no default values, and CleanupScratch decides by buffer whether there is
    // something to free, so both fields are set here.
    record->count = 0;
    record->buffer = nullptr;
  }
}

void CleanupScratch(void*) {
  for (TerrainScratchRecord*& record : gScratch) {
    if (record == nullptr) continue;
    // Whoever fills buffer must allocate it under kMemVertexData, as it is released with that
    // label while the record itself uses kMemDefault. The buffer goes first because its only
    // pointer here is in the record.
    if (record->buffer != nullptr) FreeWithLabel(record->buffer, kMemVertexData);
    DeleteObjectWithLabel(record, kMemDefault);
    record = nullptr;
  }
}

}  // namespace

// The offset (x, 0, z) is at index (1 - z) * 3 + x + 1: (1, 0, -1) is at 8, and the cell itself is
// at 4.
const Vector3f kTerrainNeighbourOffsets[9] = {
    Vector3f(-1, 0, 1),  Vector3f(0, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 0, 0), Vector3f(0, 0, 0),
    Vector3f(1, 0, 0),   Vector3f(-1, 0, -1), Vector3f(0, 0, -1), Vector3f(1, 0, -1),
};

int GetTerrainPropertyCount(TerrainPropertyGroup group) {
  // Both ends are checked because an enumeration can carry a cast integer.
  // kTerrainPropertyGroupCount itself also yields 0.
  return group >= 0 && group < kTerrainPropertyGroupCount ? kGroups[group].count : 0;
}

const char* GetTerrainPropertyName(TerrainPropertyGroup group, int index) {
  // A bad group has a count of 0, so every index fails here before kGroups is read. For
  // kTerrainDetailBase, index 0 gives "_MainTex" and index 1 gives null.
  if (index < 0 || index >= GetTerrainPropertyCount(group)) return nullptr;
  return kGroups[group].names[index];
}

const FastPropertyName* GetTerrainProperty(TerrainPropertyGroup group, int index) {
  if (index < 0 || index >= GetTerrainPropertyCount(group)) return nullptr;
  // Points into a static array, so the address stays valid across clean-ups, but the property is
  // registered only once InitializeNames has run.
  return &kGroups[group].properties[index];
}

MemoryPool* GetQuadTreeNodeRendererPool() { return gQuadTreeNodePool; }

TerrainScratchRecord* GetTerrainScratchRecord(int index) {
  // Also null for a valid index while the records do not exist, before start-up and after
  // clean-up.
  return index >= 0 && index < kTerrainScratchRecordCount ? gScratch[index] : nullptr;
}

void InitializeTerrainShaderProperties() {
  InitializeNames(nullptr);
  InitializePool(nullptr);
  InitializeScratch(nullptr);
}

void CleanupTerrainShaderProperties() {
  // Releases in the reverse order of creation.
  CleanupScratch(nullptr);
  CleanupPool(nullptr);
}

namespace {

// One pair, so that the names, the pool and the records come up in that order.
const StaticInitRegistrar gTerrainRegistrar([](void*) { InitializeTerrainShaderProperties(); },
                                            [](void*) { CleanupTerrainShaderProperties(); }, 0, nullptr);

}  // namespace
