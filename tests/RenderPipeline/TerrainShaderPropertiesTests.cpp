// The terrain and tree renderers' start-up state: their property names registered under the exact
// spellings, the neighbour table, the node pool's chunks and the zeroed scratch records.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/RenderPipeline/TerrainShaderProperties.h"

namespace {

// Checks shared start-up tables through their getters, without a fixture. The tests that need the
// start-up call InitializeTerrainShaderProperties themselves, so they do not rely on running in a
// given order. Names and scratch records are read by index, and an index equal to the count must
// give null, which pins where a table ends.
TEST(TerrainShaderProperties, EveryGroupRegistersItsNamesInOrder) {
  struct Row {
    TerrainPropertyGroup group;
    int count;
    const char* first;
    const char* last;
  };
  const Row rows[] = {
      {kTerrainDetailBase, 1, "_MainTex", "_MainTex"},
      {kTerrainDetailAndGrass, 8, "_Cutoff", "_CameraUp"},
      {kTerrainSplatMaterial, 27, "_Control", "_MainTex"},
      {kTerrainTreeWind, 4, "_Wind", "_WindQuality"},
      {kTerrainTreeLighting, 8, "_TerrainTreeLightDirections0", "_TerrainTreeLightColors3"},
      {kTerrainTreeBillboards, 5, "_TreeBillboardCameraRight", "_TreeBillboardDistances"},
  };
  InitializeTerrainShaderProperties();  // nothing new when the start-up already ran it
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first);
    // A wrong count stops the test here, since the count is used as an index below.
    ASSERT_EQ(GetTerrainPropertyCount(row.group), row.count);
    EXPECT_STREQ(GetTerrainPropertyName(row.group, 0), row.first);
    EXPECT_STREQ(GetTerrainPropertyName(row.group, row.count - 1), row.last);
    for (int i = 0; i < row.count; ++i) {
      // Initialising a separate property from the same name must lead to the same index, so the
      // index depends on the name alone.
      FastPropertyName expected;
      expected.Init(GetTerrainPropertyName(row.group, i));
      EXPECT_EQ(GetTerrainProperty(row.group, i)->index, expected.index) << GetTerrainPropertyName(row.group, i);
    }
    EXPECT_EQ(GetTerrainPropertyName(row.group, row.count), nullptr);
  }
  EXPECT_STREQ(GetTerrainPropertyName(kTerrainSplatMaterial, 21), "_Metallic3");
  EXPECT_EQ(GetTerrainProperty(kTerrainTreeWind, 1)->index, GetTerrainProperty(kTerrainTreeWind, 3)->index)
      << "the second registration of _WindQuality names the same property";
}

// The offset (x, 0, z) sits at k = (1 - z) * 3 + (x + 1): (-1, 0, 1) is entry 0, the centre entry
// 4 and (1, 0, -1) entry 8.
TEST(TerrainShaderProperties, NeighbourOffsetsRunRowByRowFromPlusZ) {
  int k = 0;
  for (int z = 1; z >= -1; --z)
    for (int x = -1; x <= 1; ++x, ++k) EXPECT_EQ(kTerrainNeighbourOffsets[k], Vector3f(x, 0, z)) << k;
}

TEST(TerrainShaderProperties, ThePoolAndTheScratchRecordsExistAfterStartUp) {
  InitializeTerrainShaderProperties();
  MemoryPool* pool = GetQuadTreeNodeRendererPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_GE(pool->GetChunkSize(), kQuadTreeNodeChunkSize) << "asked for 7200 bytes, rounded up by the pool";
  void* block = pool->AllocateBlock();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // The pool is shared, so the block goes back once its 16-byte alignment is checked.
  pool->Deallocate(block);
  for (int i = 0; i < kTerrainScratchRecordCount; ++i) {
    ASSERT_NE(GetTerrainScratchRecord(i), nullptr);
    EXPECT_EQ(GetTerrainScratchRecord(i)->count, 0);
    EXPECT_EQ(GetTerrainScratchRecord(i)->buffer, nullptr);
  }
  EXPECT_EQ(GetTerrainScratchRecord(kTerrainScratchRecordCount), nullptr);
}

}  // namespace
