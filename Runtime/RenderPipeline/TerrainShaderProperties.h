#pragma once
// The start-up state the terrain, detail, tree and tree-billboard renderers share: their shader property
// names, the 3 × 3 table of neighbour cell offsets, the pool of quad-tree node records and sixteen scratch
// buffers. Those renderers are not in this engine yet; what is here is what their shaders and jobs expect
// to find. Created by registered static initialisers, released by their clean-ups.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

class MemoryPool;
struct FastPropertyName;

enum TerrainPropertyGroup {
  kTerrainDetailBase,
  kTerrainDetailAndGrass,
  kTerrainSplatMaterial,
  kTerrainTreeWind,
  kTerrainTreeLighting,
  kTerrainTreeBillboards,
  kTerrainPropertyGroupCount
};

// A group's names in their order and its registered properties (null when the group is out of range).
int GetTerrainPropertyCount(TerrainPropertyGroup group);
const char* GetTerrainPropertyName(TerrainPropertyGroup group, int index);
const FastPropertyName* GetTerrainProperty(TerrainPropertyGroup group, int index);

// The cell offsets in the x-z plane, row by row from +z to -z.
extern const Vector3f kTerrainNeighbourOffsets[9];

// "QuadTreeNodeRenderer": one block per quad-tree node record, chunks of 7200 bytes (null before the
// start-up and after the shut-down).
MemoryPool* GetQuadTreeNodeRendererPool();
constexpr int kQuadTreeNodeChunkSize = 7200;

struct TerrainScratchRecord {
  int32_t count;
  void* buffer;
};
constexpr int kTerrainScratchRecordCount = 16;
TerrainScratchRecord* GetTerrainScratchRecord(int index);

// The start-ups and clean-ups, registered from this unit; callable directly (each does nothing twice).
void InitializeTerrainShaderProperties();
void CleanupTerrainShaderProperties();
