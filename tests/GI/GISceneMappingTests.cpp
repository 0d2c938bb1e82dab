// The scene mapping's lookups of the realtime GI, scene merging and removal, and the collection of the
// renderers the lightmap settings move after an unload.
#include <gtest/gtest.h>

#include <algorithm>

#include "Camera/CameraTestSupport.h"
#include "Runtime/Camera/LightmapSettings.h"

namespace {

// Sets just the first byte, so a check can compare bytes[0] with a small number: H(51).bytes[0] is
// 51.
Hash128 H(uint8_t b) {
  Hash128 h;
  h.bytes[0] = b;
  return h;
}

// systems systems of renderersPer renderers each, instance IDs from firstID, one atlas per two systems.
EnlightenSceneMapping Mapping(int systems, int renderersPer, int firstID, uint8_t hashBase) {
  EnlightenSceneMapping m;
  for (int s = 0; s < systems; ++s) {
    EnlightenSystemInformation system;
    system.rendererIndex = static_cast<uint32_t>(m.m_Renderers.size());
    system.rendererSize = static_cast<uint32_t>(renderersPer);
    system.atlasIndex = s / 2;
    system.inputSystemHash = H(static_cast<uint8_t>(hashBase + s));
    system.radiositySystemHash = H(static_cast<uint8_t>(hashBase + 100 + s));
    m.m_Systems.push_back(system);
    for (int r = 0; r < renderersPer; ++r) {
      EnlightenRendererInformation renderer;
      renderer.renderer.SetInstanceID(firstID + static_cast<int>(m.m_Renderers.size()));
      renderer.systemId = s;
      m.m_Renderers.push_back(renderer);
    }
    if (s % 2 == 0) {
      EnlightenSystemAtlasInformation atlas;
      atlas.atlasSize = 64;
      atlas.firstSystemId = s;
      m.m_SystemAtlases.push_back(atlas);
    }
  }
  m.RebuildRendererLookup();
  return m;
}

TEST(EnlightenSceneMapping, AppendsAndRemovesAScene) {
  // Five systems (12 renderers: sizes 3, 3, 2, 2, 2) and 2 atlases.
  EnlightenSceneMapping m = Mapping(5, 2, 100, 0);
  // Reshapes the even mapping by hand: runs start at 0, 3, 6, 8 and 10, which needs 12 renderers
  // instead of 10, so the two added ones get IDs 110 and 111. System 4 pointed at atlas 2 and is
  // clamped to 1, because the third atlas is cut off.
  m.m_Systems[0].rendererSize = 3;
  m.m_Systems[1].rendererIndex = 3, m.m_Systems[1].rendererSize = 3;
  for (int s = 2; s < 5; ++s) m.m_Systems[s].rendererIndex = 6 + 2 * (s - 2);
  m.m_Renderers.resize_initialized(12);
  for (size_t r = 10; r < 12; ++r) m.m_Renderers[r].renderer.SetInstanceID(100 + static_cast<int>(r));
  m.m_SystemAtlases.resize_initialized(2);
  for (auto& s : m.m_Systems) s.atlasIndex = std::min(s.atlasIndex, 1);
  SceneRange range;
  range.scene = 1;
  range.count = 5;
  m.m_SystemRanges.push_back(range);
  // IDs and the renderer count changed after Mapping built the lookup, so it is built again before
  // the copy is taken and the scene appended.
  m.RebuildRendererLookup();
  const EnlightenSceneMapping before = m;
  // The appended scene's own indices start at 0 and must be shifted by what is already there: 5
  // systems, 12 renderers, 2 atlases. Its system 2 becomes 7, and its second atlas, first system
  // 2, becomes atlas 3 with first system 7.
  m.AppendScene(2, Mapping(3, 1, 500, 50));
  ASSERT_EQ(m.m_Systems.size(), 8u);
  EXPECT_EQ(m.m_Systems[5].rendererIndex, 12u);
  EXPECT_EQ(m.m_Systems[5].atlasIndex, 2);
  for (int r = 12; r < 15; ++r) EXPECT_EQ(m.m_Renderers[r].systemId, 5 + (r - 12));
  EXPECT_EQ(m.FindRenderer(501), 13);
  // Renderer 501 belongs to system 6, whose input hash starts with 51 and radiosity hash with 151,
  // so this also pins which of the two is returned.
  EXPECT_EQ(m.GetRendererSystemHash(501).bytes[0], 51);
  EXPECT_EQ(m.FindSystemIndexByInputHash(H(52)), 7);
  ASSERT_NE(m.GetAtlasBySystemInputHash(H(52)), nullptr);
  EXPECT_EQ(m.GetAtlasBySystemInputHash(H(52))->firstSystemId, 7);
  const int entry = m.FindSceneRange(2);
  ASSERT_GE(entry, 0);
  // RemoveScene takes the position of the range entry, not the scene number. The assertion above
  // keeps a -1 from being cast to a huge size_t.
  m.RemoveScene(static_cast<size_t>(entry));
  ASSERT_EQ(m.m_Systems.size(), before.m_Systems.size());
  for (size_t s = 0; s < m.m_Systems.size(); ++s) {
    EXPECT_EQ(m.m_Systems[s].rendererIndex, before.m_Systems[s].rendererIndex);
    EXPECT_EQ(m.m_Systems[s].atlasIndex, before.m_Systems[s].atlasIndex);
  }
  EXPECT_EQ(m.m_Renderers.size(), 12u);
  EXPECT_EQ(m.m_SystemAtlases.size(), 2u);
  EXPECT_EQ(m.FindRenderer(501), -1);
}

TEST(EnlightenSceneMapping, LooksUpSystemsRenderersAndTerrainChunks) {
  EnlightenSceneMapping m = Mapping(7, 1, 10, 0);
  EXPECT_EQ(m.GetSystemRenderers(-1), nullptr);
  EXPECT_EQ(m.GetSystemRendererCount(-1), 0u);
  // 7 is one past the last of the systems 0 to 6, the nearest index that must be refused.
  EXPECT_EQ(m.GetSystemRenderers(7), nullptr);
  EXPECT_EQ(m.GetSystemRendererCount(7), 0u);
  EXPECT_EQ(m.GetSystemRenderers(3)->renderer.GetInstanceID(), 13);
  EXPECT_EQ(m.GetRendererSystemHash(99), Hash128());
  // A terrain of 2 x 3 chunks, 2 per row, from system 1: its first system's first renderer is 11.
  EnlightenTerrainChunksInformation terrain;
  terrain.firstSystemId = 1;
  terrain.numChunksInX = 2;
  terrain.numChunksInY = 3;
  m.m_TerrainChunks.push_back(terrain);
  Vector4f st;
  // Chunk j = 5 - 1 = 4 lies in column 4 % 2 = 0 and row 4 / 2 = 2. x and y are the chunk's share
  // of the terrain, 1/2 and 1/3; z and w are its offset, 0 and 2/3.
  ASSERT_TRUE(m.GetTerrainChunkUVST(st, 11, H(5)));  // j = 4
  EXPECT_FLOAT_EQ(st.x, 0.5f);
  EXPECT_FLOAT_EQ(st.y, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(st.z, 0.0f);
  EXPECT_FLOAT_EQ(st.w, 2.0f / 3.0f);
  ASSERT_TRUE(m.GetTerrainChunkUVST(st, 11, H(6)));  // j = 5
  EXPECT_FLOAT_EQ(st.z, 0.5f);
  // 12 is the renderer of the terrain's second system; the terrain is known by its first system's
  // renderer alone.
  EXPECT_FALSE(m.GetTerrainChunkUVST(st, 12, H(6)));
  int32_t x = 0, y = 0;
  EXPECT_TRUE(m.FindTerrainChunksBySystemHash(H(1), x, y));
  EXPECT_EQ(y, 3);
  // System 2 is one of the terrain's chunks but not its first, so its hash does not find the
  // terrain.
  EXPECT_FALSE(m.FindTerrainChunksBySystemHash(H(2), x, y));
}

TEST(EnlightenSceneMapping, ARendererListedTwiceIsFoundAtItsFirstEntry) {
  EnlightenSceneMapping m = Mapping(3, 2, 40, 0);
  // The IDs start as 40 to 45. After the edits 41 stands at entry 4 alone, and 45 at entries 1 and
  // 5, where the lower one must win.
  m.m_Renderers[4].renderer.SetInstanceID(41);
  m.m_Renderers[1].renderer.SetInstanceID(45);
  m.m_Renderers[5].renderer.SetInstanceID(45);
  m.RebuildRendererLookup();
  EXPECT_EQ(m.FindRenderer(41), 4);
  EXPECT_EQ(m.FindRenderer(45), 1);
}

TEST(CollectNonPersistentRenderers, AppendsTheLiveNonPersistentRenderers) {
  camera_test::BuildRenderingMessageTable();
  dynamic_array<Renderer*> out;
  // The null entry shows that the collection appends: it must survive the calls, and with no
  // renderers alive the size stays 1.
  out.push_back(nullptr);
  CollectNonPersistentRenderers(out);
  EXPECT_EQ(out.size(), 1u);
  {
    camera_test::World world;
    Renderer& a = world.MakeRenderer("a", Vector3f(0, 0, 0));
    Renderer& b = world.MakeRenderer("b", Vector3f(1, 0, 0));
    b.SetIsPersistent(true);
    CollectNonPersistentRenderers(out);
    // A second call adds a again without looking for duplicates: one null plus two times a makes
    // 3, while the persistent b is passed over both times.
    CollectNonPersistentRenderers(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], &a);
    EXPECT_EQ(out[2], &a);
    // b is put back to non-persistent before the world ends at the closing brace. The pointers in
    // out are compared inside this block because the renderers live no longer than the world.
    b.SetIsPersistent(false);
  }
}

}  // namespace
