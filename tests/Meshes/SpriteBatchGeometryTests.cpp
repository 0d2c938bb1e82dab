// Appending sprites to a batch: each layout's stride, the positions through the matrix, the colour, the
// indices offset by the vertices already in the batch, and both output pointers left past what was written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/MeshBatchDraw.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Textures/Sprite.h"

namespace {

TEST(SpriteBatchGeometry, TwoSpritesAppendInTheLayoutOfTheChannelsWithTheirIndicesOffset) {
  const SpriteVertex quad[4] = {{Vector3f(0, 0, 0), Vector2f(0, 0)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                                {Vector3f(0, 1, 0), Vector2f(0, 1)}, {Vector3f(1, 1, 0), Vector2f(1, 1)}};
  const uint16_t quadIndices[6] = {0, 1, 2, 2, 1, 3};
  Matrix4x4f moved = Matrix4x4f::identity;
  moved.Get(0, 3) = 10;
  moved.Get(1, 1) = 2;
  struct Case {
    uint32_t channels;
    uint32_t stride;
    int colourOffset;
  };
  const Case cases[] = {{0x0D, 24, 12}, {0x0F, 36, 24}, {0x8F, 52, 24}, {0x8D, 40, 12}};
  for (const Case& c : cases) {
    std::vector<uint8_t> vertices(8 * 52 + 16, 0xEE);
    std::vector<uint16_t> indices(16, 0xEEEE);
    uint8_t* vertexOut = vertices.data();
    uint16_t* indexOut = indices.data();
    AppendSpriteBatchGeometry(vertexOut, indexOut, c.channels, Matrix4x4f::identity, quad, 4, quadIndices, 6, 0x11223344u, 0);
    AppendSpriteBatchGeometry(vertexOut, indexOut, c.channels, moved, quad, 4, quadIndices, 6, 0xAABBCCDDu, 4);
    EXPECT_EQ(vertexOut - vertices.data(), static_cast<ptrdiff_t>(8 * c.stride)) << c.channels;
    EXPECT_EQ(indexOut - indices.data(), 12) << c.channels;
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 13),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7, 0xEEEE}))
        << c.channels;
    EXPECT_EQ(vertices[8 * c.stride], 0xEE) << "nothing written past the batch";
    Vector3f last;
    std::memcpy(&last, vertices.data() + 7 * c.stride, 12);
    EXPECT_EQ(last, Vector3f(11, 2, 0)) << c.channels;
    uint32_t colour = 0;
    std::memcpy(&colour, vertices.data() + 7 * c.stride + c.colourOffset, 4);
    EXPECT_EQ(colour, 0xAABBCCDDu) << c.channels;
    std::memcpy(&colour, vertices.data() + c.colourOffset, 4);
    EXPECT_EQ(colour, 0x11223344u) << c.channels;
  }
}

// Quads of one pattern get it offset four vertices apart from the first, wrapping as 16-bit indices do,
// and nothing is written past the last.
TEST(SpriteBatchGeometry, QuadIndicesRepeatThePatternFourVerticesApart) {
  const uint16_t pattern[6] = {0, 1, 2, 2, 1, 3};
  std::vector<uint16_t> indices(3 * 6 + 2, 0xEEEE);
  AppendQuadIndices(indices.data(), pattern, 3, 0xFFF8);
  std::vector<uint16_t> expected;
  for (uint32_t k = 0; k < 3; ++k)
    for (uint16_t i : pattern) expected.push_back(static_cast<uint16_t>(i + 0xFFF8 + 4 * k));
  expected.push_back(0xEEEE);
  expected.push_back(0xEEEE);
  EXPECT_EQ(indices, expected);
}

// Runs long enough to be written eight quads at a time, with a remainder or none, equal the pattern
// repeated quad by quad (wrapping past 0xFFFF inside an eight-quad store).
TEST(SpriteBatchGeometry, LongQuadRunsRepeatThePatternFourVerticesApart) {
  const uint16_t pattern[6] = {0, 1, 2, 0, 2, 3};
  for (uint32_t count : {7u, 8u, 9u, 16u, 23u, 64u}) {
    for (uint32_t first : {0u, 40u, 0xFFF0u}) {
      std::vector<uint16_t> indices(size_t{count} * 6 + 8, 0xEEEE);
      AppendQuadIndices(indices.data(), pattern, count, first);
      std::vector<uint16_t> expected;
      for (uint32_t k = 0; k < count; ++k)
        for (uint16_t i : pattern) expected.push_back(static_cast<uint16_t>(i + first + 4 * k));
      expected.resize(indices.size(), 0xEEEE);
      EXPECT_EQ(indices, expected) << count << " quads from " << first;
    }
  }
}

}  // namespace
