// The sprite's tight mesh from its texture's pixels: the traced square of an opaque centre in sprite
// space with reversed indices, the extrude clamp, rectangles outside the texture, an unreadable texture,
// and a sprite taking the mesh through its builder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Geometry/SpriteOutline.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/SpriteOutlineMesh.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// Supplies a clear 64 by 64 texture with an opaque 32 by 32 square in its middle, covering pixels
// 16 to 47 on both axes. SetUp installs no device; the test that uploads a texture brings its own.
class SpriteOutlineMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, nullptr));
    uint8_t* data = texture->GetTexData()->GetData().data();
    std::memset(data, 0, 64 * 64 * 4);
    for (int y = 16; y < 48; ++y)
      for (int x = 16; x < 48; ++x) std::memset(data + (y * 64 + x) * 4, 255, 4);
  }
  void TearDown() override {
    DestroySingleObject(texture);
    Texture::CleanupClass();
  }
  // The rectangle and the vector start at -1, a value the tests can recognise later to prove that
  // a refused request wrote nothing.
  struct Mesh {
    bool made = false;
    dynamic_array<SpriteVertex> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    Rectf tight{-1, -1, -1, -1};
    Vector4f uv{-1, -1, -1, -1};
  };
  // The pivot of (0, 0) is measured from the rectangle's centre, so a 64 pixel rectangle has its
  // origin at pixel 32. Without a texture argument the fixture's own is traced.
  Mesh Build(const Rectf& rect, uint32_t extrude, bool polygon = false, Texture2D* from = nullptr) {
    Mesh mesh;
    const SpriteTightMeshRequest request{from != nullptr ? from : texture, rect, Vector2f(0, 0), extrude, polygon, 100};
    mesh.made = GenerateSpriteOutlineMesh(request, mesh.vertices, mesh.indices, mesh.tight, mesh.uv);
    return mesh;
  }
  // Flattens x and y into a standard vector, so that two meshes can be compared as a whole,
  // including their vertex count.
  static std::vector<float> Positions(const Mesh& mesh) {
    std::vector<float> out;
    for (const SpriteVertex& v : mesh.vertices) out.insert(out.end(), {v.pos.x, v.pos.y});
    return out;
  }

  Texture2D* texture = nullptr;
};

TEST_F(SpriteOutlineMeshTest, AnOpaqueCentreGivesASquareMeshInSpriteSpace) {
  const Mesh mesh = Build(Rectf(0, 0, 64, 64), 1);
  ASSERT_TRUE(mesh.made);
  ASSERT_FALSE(mesh.indices.empty());
  // The covered rectangle holds the square and stays within it grown by the extrude and the offset.
  EXPECT_LE(mesh.tight.x, 16);
  EXPECT_LE(mesh.tight.y, 16);
  EXPECT_GE(mesh.tight.x + mesh.tight.width, 48);
  EXPECT_GE(mesh.tight.y + mesh.tight.height, 48);
  EXPECT_GE(mesh.tight.x, 16 - 3);
  EXPECT_LE(mesh.tight.x + mesh.tight.width, 48 + 3);
  // Pivot in the centre, 100 pixels per unit: each vertex is (whole traced pixel - 32) / 100.
  for (const SpriteVertex& v : mesh.vertices) {
    // Undoes the conversion to units: a vertex at -0.16 lies at pixel -16 + 32 = 16. Division by
    // 100 is not exact in floats, hence the tolerance when comparing with whole pixels.
    const float px = v.pos.x * 100 + 32, py = v.pos.y * 100 + 32;
    EXPECT_NEAR(px, std::round(px), 1e-3);
    EXPECT_NEAR(py, std::round(py), 1e-3);
    // Vertices are rounded to whole pixels, the rectangle is the outlines' own bounds.
    EXPECT_GE(px, mesh.tight.x - 1);
    EXPECT_LE(px, mesh.tight.x + mesh.tight.width + 1);
    EXPECT_EQ(v.pos.z, 0);
    EXPECT_EQ(v.uv.x, 0);
  }
  // The same scale of 100 and offset of 32 that turn a position back into a pixel in the loop
  // above, once for each axis.
  EXPECT_EQ(mesh.uv, Vector4f(100, 32, 100, 32));

  // The indices are the triangulation's in reverse order.
  std::vector<ColorRGBA32> pixels(64 * 64);
  ASSERT_TRUE(texture->GetPixels32(0, pixels.data(), 64 * 64));
  SpriteOutlineGenerator generator;
  // Traces the same pixels directly, to have an expected result that did not pass through
  // GenerateSpriteOutlineMesh.
  generator.Generate(pixels.data(), 64, 64, 0, 1, 1.0f);
  dynamic_array<Vector2f> points(kMemTempAlloc);
  dynamic_array<uint16_t> triangles(kMemTempAlloc);
  TriangulateOutlines(generator, points, triangles, true);
  ASSERT_EQ(triangles.size(), mesh.indices.size());
  // With six indices, entry 0 is compared with entry 5. Reversing the whole list also turns the
  // winding of each triangle around.
  for (size_t i = 0; i < triangles.size(); ++i) EXPECT_EQ(mesh.indices[i], triangles[triangles.size() - 1 - i]);
  ASSERT_EQ(points.size(), mesh.vertices.size());
}

TEST_F(SpriteOutlineMeshTest, ExtrudeIsClampedToOneAndThirtyTwo) {
  EXPECT_EQ(Positions(Build(Rectf(0, 0, 64, 64), 0)), Positions(Build(Rectf(0, 0, 64, 64), 1)));
  EXPECT_EQ(Positions(Build(Rectf(0, 0, 64, 64), 100)), Positions(Build(Rectf(0, 0, 64, 64), 32)));
  // Shows that the extrude does move the vertices; if it had no effect, the two equalities above
  // would hold without any clamp.
  EXPECT_NE(Positions(Build(Rectf(0, 0, 64, 64), 1)), Positions(Build(Rectf(0, 0, 64, 64), 8)));
}

TEST_F(SpriteOutlineMeshTest, RectanglesOutsideTheTextureMakeNothing) {
  struct Case {
    Rectf rect;
    bool made;
  };
  // A start below zero is refused, even by half a pixel. The far edge may reach 65 on the 64 pixel
  // texture, so 66 fails. In the last row the right edge is 0.5 + 63.5 = 64 and the top edge is
  // 65, which is still accepted.
  const Case cases[] = {{Rectf(-1, 0, 10, 10), false},
                        {Rectf(0, -0.5f, 10, 10), false},
                        {Rectf(0, 0, 66, 64), false},
                        {Rectf(0, 0, 65, 64), true},  // the far edge at W + 1 is clamped to W
                        {Rectf(0.5f, 0, 63.5f, 65), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.x + c.rect.width);
    LogCapture log;
    const Mesh mesh = Build(c.rect, 1);
    EXPECT_EQ(mesh.made, c.made);
    // A refused rectangle is silent, unlike an unreadable texture, which is reported.
    EXPECT_EQ(log.All(), "");
    if (!c.made) {
      EXPECT_TRUE(mesh.vertices.empty());
      EXPECT_EQ(mesh.tight, Rectf(-1, -1, -1, -1));
    }
  }
}

TEST_F(SpriteOutlineMeshTest, AnUnreadableTextureIsReportedEachTimeAndChangesNothing) {
  // Made non-readable and uploaded: the pixels are gone.
  RecordingGfxDevice device;
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  // Apply needs a current device to upload to. This one is a local, so the texture is destroyed
  // and the previous device put back before it goes out of scope.
  SetGfxDevice(&device);
  auto* bare = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  ASSERT_TRUE(bare->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, nullptr));
  bare->Apply(false, true);
  ASSERT_EQ(bare->GetTexData(), nullptr);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A new capture for each attempt: the second one passes only if the message is logged again.
    LogCapture log;
    const Mesh mesh = Build(Rectf(0, 0, 64, 64), 1, false, bare);
    EXPECT_FALSE(mesh.made);
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                             "make the texture readable?"));
    EXPECT_EQ(mesh.uv, Vector4f(-1, -1, -1, -1));
  }
  DestroySingleObject(bare);
  SetGfxDevice(previous);
}

TEST_F(SpriteOutlineMeshTest, ASpriteTakesTheTracedMeshAndItsRectangle) {
  auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
  // The sprite's pivot is a fraction of its rectangle, so 0.5 on both axes is the centre and
  // matches the (0, 0) offset that Build uses.
  sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 1, 1, Vector4f(0, 0, 0, 0), false, 100);
  const Mesh direct = Build(Rectf(0, 0, 64, 64), 1);
  const SharedSpriteRenderData& shared = *sprite->GetRenderData().GetSharedRenderData();
  ASSERT_EQ(shared.vertices.size(), direct.vertices.size());
  for (size_t i = 0; i < direct.vertices.size(); ++i) EXPECT_EQ(shared.vertices[i].pos, direct.vertices[i].pos);
  EXPECT_EQ(sprite->GetRenderData().textureRect, direct.tight);
  EXPECT_EQ(sprite->GetRenderData().settingsRaw & 0x40, 0x40u);
  DestroySingleObject(sprite);
}

}  // namespace
