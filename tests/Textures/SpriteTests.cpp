// Sprites: the quad mesh, texture coordinates for every packing rotation, bounds, the UI's UV rectangles,
// the tight-mesh builder and its fallback, copy on write of the render data, and the load refusing
// indices past the vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Textures/Sprite.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

// Holds a 128 by 128 texture and the sprites cut from it. Most tests use the rectangle from 32 to
// 96, whose edges divide by 128 to exactly 0.25 and 0.75.
class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    ASSERT_TRUE(texture->InitTexture(128, 128, kTexFormatRGBA32, 0, 1, -1, nullptr));
  }
  void TearDown() override {
    // The sprites refer to the texture, so they go first, and both go while this fixture's device
    // is still current.
    for (Sprite* s : sprites) DestroySingleObject(s);
    DestroySingleObject(texture);
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }
  // The sprite comes registered but without a mesh; a test has to call Initialize or read stored
  // bytes into it. The fixture destroys it.
  Sprite& Make() {
    auto* s = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    sprites.push_back(s);
    return *s;
  }
  // Fetches the shared data anew on each call. A reference kept across UpdateUVs may belong to the
  // old block, because unsharing gives the sprite another one.
  const dynamic_array<SpriteVertex>& Vertices(Sprite& s) { return s.GetRenderData().GetSharedRenderData()->vertices; }

  NullGfxDevice device;
  GfxDevice* previous = nullptr;
  Texture2D* texture = nullptr;
  std::vector<Sprite*> sprites;
};

TEST_F(SpriteTest, AQuadAroundThePivot) {
  Sprite& s = Make();
  s.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  // The 64 pixels at 100 per unit are 0.64 wide, so a centred pivot leaves 0.32 on either side.
  // The order is top left, top right, bottom left, bottom right, and the two triangles share the
  // diagonal from vertex 1 to vertex 2.
  const float expected[4][2] = {{-0.32f, 0.32f}, {0.32f, 0.32f}, {-0.32f, -0.32f}, {0.32f, -0.32f}};
  ASSERT_EQ(Vertices(s).size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(Vertices(s)[i].pos.x, expected[i][0]);
    EXPECT_FLOAT_EQ(Vertices(s)[i].pos.y, expected[i][1]);
  }
  const auto& indices = s.GetRenderData().GetSharedRenderData()->indices;
  EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
  const AABB bounds = s.GetBounds();
  EXPECT_FLOAT_EQ(bounds.m_Center.x, 0);
  EXPECT_FLOAT_EQ(bounds.m_Extent.x, 0.32f);
  // The quad itself is flat, yet its bounds carry a half depth of 0.1.
  EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.1f);

  Sprite& corner = Make();
  corner.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0, 0), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  EXPECT_FLOAT_EQ(Vertices(corner)[0].pos.x, 0.0f);
  EXPECT_FLOAT_EQ(Vertices(corner)[3].pos.x, 0.64f);
  // The first flag mirrors the bounds in x: the centre at 0.32 moves to -0.32.
  EXPECT_FLOAT_EQ(corner.GetBounds(Vector2f(0, 0), true, false).m_Center.x, -0.32f);
}

TEST_F(SpriteTest, TextureCoordinatesForEachRotation) {
  struct Case {
    uint32_t rotation;
    float u0, v0;  // vertex 0 (top left)
  };
  // With edges at 0.25 and 0.75, rotation 0 puts the top left vertex at (0.25, 0.75). Rotation 1
  // swaps the u edges, 2 swaps the v edges and 3 swaps both.
  const Case cases[] = {{0, 0.25f, 0.75f}, {1, 0.75f, 0.75f}, {2, 0.25f, 0.25f}, {3, 0.75f, 0.25f}, {4, 0.75f, 0.25f}};
  for (const Case& c : cases) {
    Sprite& s = Make();
    s.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
    // The rotation sits above the two lowest bits, so rotation 3 is stored as 12. It has to be set
    // before AfterLoad, which works out the coordinates from it.
    s.GetRenderData().settingsRaw = c.rotation << 2;
    s.AfterLoad(4);
    EXPECT_FALSE(s.GetRenderData().uvUpdatePending);
    EXPECT_FLOAT_EQ(Vertices(s)[0].uv.x, c.u0) << c.rotation;
    EXPECT_FLOAT_EQ(Vertices(s)[0].uv.y, c.v0) << c.rotation;
    // Vertices 0 and 3 are opposite corners, so their u values are the two edges, and 0.25 + 0.75
    // is 1 in either order.
    EXPECT_FLOAT_EQ(Vertices(s)[3].uv.x + Vertices(s)[0].uv.x, 1.0f) << c.rotation;
  }
  // Rotation 5 writes no coordinates but still clears the flag.
  Sprite& s = Make();
  s.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  s.GetRenderData().settingsRaw = 5u << 2;
  s.AfterLoad(4);
  EXPECT_FALSE(s.GetRenderData().uvUpdatePending);
  EXPECT_EQ(Vertices(s)[0].uv.x, 0.0f);
}

TEST_F(SpriteTest, UVRectanglesAndAMissingTexture) {
  Sprite& s = Make();
  s.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(8, 4, 8, 4), false, 100);
  const Vector4f outer = s.GetOuterUV();
  EXPECT_FLOAT_EQ(outer.x, 0.25f);
  EXPECT_FLOAT_EQ(outer.z, 0.75f);
  const Vector4f inner = s.GetInnerUV();
  // The border moves the edges inwards: the left one is 32 + 8 = 40 and the top one 96 - 4 = 92.
  // The minimum size is the sum of opposite borders, 8 + 8 by 4 + 4.
  EXPECT_FLOAT_EQ(inner.x, 40.0f / 128);
  EXPECT_FLOAT_EQ(inner.w, 92.0f / 128);
  EXPECT_EQ(s.GetMinSize(), Vector2f(16, 8));

  Sprite& orphan = Make();
  orphan.Initialize(nullptr, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  orphan.AfterLoad(4);
  // Without a texture there is no size to divide by, so the flag stays set and the coordinates
  // remain to be done. The outer rectangle falls back to 0 to 1.
  EXPECT_TRUE(orphan.GetRenderData().uvUpdatePending);
  const Vector4f none = orphan.GetOuterUV();
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.z, 1);
}

// A tight request traces the texture's pixels (the traced mesh itself: SpriteOutlineMeshTests); a rectangle
// too narrow, or pixels that trace to nothing (the fixture's texture is clear), keep the quad, with the tight
// bit still recorded.
TEST_F(SpriteTest, TightRequestsTooNarrowOrTracingNothingKeepTheQuad) {
  Sprite& narrow = Make();
  narrow.Initialize(texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 0, 1, Vector4f(0, 0, 0, 0), false, 100);
  EXPECT_EQ(Vertices(narrow).size(), 4u);
  EXPECT_EQ(narrow.GetRenderData().settingsRaw & 0x40, 0x40u);
  Sprite& clear = Make();
  clear.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 1, 1, Vector4f(0, 0, 0, 0), false, 100);
  EXPECT_EQ(Vertices(clear).size(), 4u);
  // The rectangle stays the full request here, whereas a successful trace replaces it with the
  // traced bounds.
  EXPECT_EQ(clear.GetRenderData().textureRect, Rectf(32, 32, 64, 64));
  EXPECT_EQ(clear.GetRenderData().settingsRaw & 0x40, 0x40u);
}

TEST_F(SpriteTest, UnsharingLeavesARenderJobsViewUnchanged) {
  Sprite& s = Make();
  s.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  SharedSpriteRenderData* held = s.GetRenderData().GetSharedRenderData();
  // The extra reference stands for a job still reading the mesh. It makes the block shared, so
  // UpdateUVs has to write into a copy; the held vertices must keep their old coordinates of 0.
  held->Retain();
  s.GetRenderData().settingsRaw = 1u << 2;
  s.GetRenderData().UpdateUVs(true, Vector2f(0.5f, 0.5f), s.GetRect());
  EXPECT_NE(s.GetRenderData().GetSharedRenderData(), held);
  EXPECT_EQ(held->vertices[0].uv.x, 0.0f);
  EXPECT_FLOAT_EQ(Vertices(s)[0].uv.x, 0.75f);
  // Balances the Retain above. The sprite has moved on to its own copy, so this reference is the
  // test's to give up.
  ThreadSharedObject::Release(held, kMemSprites);
}

TEST_F(SpriteTest, AStoredMeshWithIndicesPastItsVerticesIsDropped) {
  Sprite& source = Make();
  source.Initialize(texture, Rectf(32, 32, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  std::vector<uint8_t> bytes = layout_test::ObjectBytes(source);
  {
    // The unpatched bytes are read first, to show that the stored form loads by itself and that
    // the later refusal is due to the patched index.
    Sprite& copy = Make();
    layout_test::ReadObject<StreamedReader>(bytes, copy);
    EXPECT_EQ(Vertices(copy).size(), 4u);
    EXPECT_EQ(copy.GetRenderData().GetSharedRenderData()->indices.size(), 6u);
  }
  // Name 4, ten floats 40, pixels to units, extrude, polygon + pad: 56; two references 24: 80; vertex
  // count 4 and 4 x 12 bytes: 132; index count 4, then the six indices.
  const size_t firstIndex = 136;
  const uint16_t past = 4;
  // Overwrites the last of the six indices, at byte 136 + 10 = 146. Four vertices allow 0 to 3, so
  // 4 is the smallest value that is out of range.
  std::memcpy(bytes.data() + firstIndex + 2 * 5, &past, 2);
  LogCapture log;
  Sprite& bad = Make();
  layout_test::ReadObject<StreamedReader>(bytes, bad);
  EXPECT_TRUE(log.Contains("Sprite mesh has indices past its vertices"));
  // One bad index drops the whole mesh, vertices included, so no index is left that could point
  // past the end.
  EXPECT_TRUE(bad.GetRenderData().GetSharedRenderData()->indices.empty());
  EXPECT_TRUE(Vertices(bad).empty());
}

TEST(SpriteChannels, PositionColourAndUVAlwaysNormalAndLastOnlyWhenAsked) {
  EXPECT_EQ(GetSpriteVertexChannels(0), 0x0du);
  // 0x0d is bits 0, 2 and 3, present even when nothing is asked for. Asking for everything adds
  // only bits 1 and 7; bits 4 to 6 are ignored.
  EXPECT_EQ(GetSpriteVertexChannels(0xFF), 0x8fu);
}

}  // namespace
