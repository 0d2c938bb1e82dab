// Vertex-by-vertex drawing on the device base: how vertices are batched (768 per draw, strips carried on
// into the next batch), how quads are drawn without native quads, and the calls that change nothing.
#include "Runtime/GfxDevice/ImmediateModeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

using Vertex = ImmediateModeGeometry::Vertex;

// A null device that keeps what every draw sent: the range, whether it was indexed, the index buffer's
// contents and the vertices in the buffer.
class DrawCapturingDevice : public NullGfxDevice {
 public:
  // Holds copies of the buffer contents rather than pointers, so a recorded draw stays readable
  // whatever later batches write into the device's buffers.
  struct Draw {
    DrawBuffersRange range;
    bool indexed;
    std::vector<uint16_t> indices;
    std::vector<Vertex> vertices;
  };

  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override {
    // A failed ASSERT returns from this function before anything is recorded, so the draw is then
    // also missing from the list the tests count.
    ASSERT_EQ(streamCount, 1);
    ASSERT_EQ(rangeCount, 1);
    EXPECT_EQ(streams[0].stride, ImmediateModeGeometry::kVertexStride);
    Draw draw{ranges[0], indexBuffer != nullptr, {}, {}};
    const auto& bytes = static_cast<SystemMemoryBuffer*>(streams[0].buffer)->bytes;
    // Sized by the vertices drawn and not by the buffer, which may be larger. The copy starts at
    // the beginning of the buffer.
    draw.vertices.resize(ranges[0].vertexCount);
    std::memcpy(draw.vertices.data(), bytes.data(), draw.vertices.size() * sizeof(Vertex));
    if (indexBuffer != nullptr) {
      const auto& indexBytes = static_cast<SystemMemoryBuffer*>(indexBuffer)->bytes;
      // Two bytes per index. The whole index buffer is kept, including the part this draw does not
      // use, which lets the quad test check the complete pattern.
      draw.indices.resize(indexBytes.size() / 2);
      std::memcpy(draw.indices.data(), indexBytes.data(), indexBytes.size());
    }
    draws.push_back(draw);
    NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
  }

  std::vector<Draw> draws;
};

// Resets the graphics caps before and after each test, since they are shared and one test switches
// native quads on.
class ImmediateModeTest : public ::testing::Test {
 protected:
  void SetUp() override { GetGraphicsCaps().InitDefaults(); }
  void TearDown() override { GetGraphicsCaps().InitDefaults(); }

  // Gives each vertex its emission number as x, so a test can tell from a captured vertex which
  // call produced it.
  void Emit(GfxPrimitiveType topology, int count) {
    device.ImmediateBegin(topology, nullptr);
    for (int i = 0; i < count; ++i) device.ImmediateVertex(static_cast<float>(i), 0, 0);
    device.ImmediateEnd();
  }

  DrawCapturingDevice device;
};

// 1000 triangle vertices split into 768 and 232; 768 is a multiple of 3, so no triangle is cut in
// two. A strip needs its last two vertices again to continue, so 800 vertices give 768 and then 2
// + 32 = 34, starting with 766 and 767. Exactly 768 vertices must not leave an empty second draw.
TEST_F(ImmediateModeTest, BatchesHoldAtMost768VerticesAndStripsCarryOn) {
  struct Case {
    GfxPrimitiveType topology;
    int vertices;
    std::vector<uint32_t> batches;
    std::vector<int> firstVertexOfSecondBatch;  // the x (emission index) of its first vertices
  };
  const Case cases[] = {
      {kPrimitiveTriangles, 1000, {768, 232}, {768}},
      {kPrimitiveTriangleStrip, 800, {768, 34}, {766, 767, 768}},
      {kPrimitiveLines, 10, {10}, {}},
      {kPrimitiveTriangles, 768, {768}, {}},
  };
  for (const Case& c : cases) {
    device.draws.clear();
    Emit(c.topology, c.vertices);
    // Fatal on purpose: the loops below index the draws by batch number.
    ASSERT_EQ(device.draws.size(), c.batches.size()) << c.vertices;
    for (size_t b = 0; b < c.batches.size(); ++b) {
      EXPECT_EQ(device.draws[b].range.vertexCount, c.batches[b]);
      EXPECT_EQ(device.draws[b].range.topology, c.topology);
      EXPECT_FALSE(device.draws[b].indexed);
    }
    for (size_t i = 0; i < c.firstVertexOfSecondBatch.size(); ++i)
      EXPECT_EQ(device.draws[1].vertices[i].position[0], static_cast<float>(c.firstVertexOfSecondBatch[i])) << i;
  }
}

// Each quad becomes two triangles that share the diagonal from its first to its third vertex. Quad
// 1, for instance, uses 5, 6, 4 and 6, 7, 4.
TEST_F(ImmediateModeTest, QuadsWithoutNativeQuadsDrawSixSharedIndicesPerQuad) {
  Emit(kPrimitiveQuads, 8);
  ASSERT_EQ(device.draws.size(), 1u);
  const auto& draw = device.draws[0];
  EXPECT_TRUE(draw.indexed);
  EXPECT_EQ(draw.range.topology, kPrimitiveTriangles);
  EXPECT_EQ(draw.range.indexCount, 12u);
  // The index buffer covers a full batch, 768 / 4 = 192 quads of six indices each, although this
  // draw uses just the first 12.
  ASSERT_EQ(draw.indices.size(), 1152u);
  for (uint16_t q = 0; q < 192; ++q) {
    const std::vector<uint16_t> expected = {uint16_t(4 * q + 1), uint16_t(4 * q + 2), uint16_t(4 * q),
                                            uint16_t(4 * q + 2), uint16_t(4 * q + 3), uint16_t(4 * q)};
    ASSERT_EQ(std::vector<uint16_t>(draw.indices.begin() + 6 * q, draw.indices.begin() + 6 * q + 6), expected) << q;
  }

  // With native quads the same call needs no indices and keeps its topology.
  GetGraphicsCaps().hasNativeQuad = true;
  device.draws.clear();
  Emit(kPrimitiveQuads, 4);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_FALSE(device.draws[0].indexed);
  EXPECT_EQ(device.draws[0].range.topology, kPrimitiveQuads);
}

// Attributes set between Begin and the first vertex hold for the vertices that follow, so the
// third vertex is the one examined.
TEST_F(ImmediateModeTest, AttributesGoIntoEachVertexAndUnitsAboveThreeAreIgnored) {
  device.ImmediateBegin(kPrimitiveTriangles, nullptr);
  device.ImmediateColor(0.25f, 0.5f, 0.75f, 1);
  device.ImmediateNormal(0, 1, 0);
  device.ImmediateTexCoordAll(7, 8, 9);
  // Comes after the call that sets all the units, so it must replace unit 2 alone.
  device.ImmediateTexCoord(2, 1, 2, 3);
  // Units run from 0 to 3. Both 4 and -1 lie outside the vertex's array and must leave its
  // coordinates untouched.
  device.ImmediateTexCoord(4, 5, 5, 5);
  device.ImmediateTexCoord(-1, 5, 5, 5);
  for (int i = 0; i < 3; ++i) device.ImmediateVertex(1, 2, 3);
  device.ImmediateEnd();
  ASSERT_EQ(device.draws.size(), 1u);
  const Vertex& v = device.draws[0].vertices[2];
  EXPECT_EQ(std::vector<float>(v.position, v.position + 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(std::vector<float>(v.normal, v.normal + 3), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(std::vector<float>(v.color, v.color + 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  for (int unit = 0; unit < 4; ++unit)
    EXPECT_EQ(std::vector<float>(v.texCoords[unit], v.texCoords[unit] + 3),
              unit == 2 ? (std::vector<float>{1, 2, 3}) : (std::vector<float>{7, 8, 9}))
        << unit;
}

TEST_F(ImmediateModeTest, ASecondBeginKeepsTheFirstBatchAndStrayCallsDrawNothing) {
  device.ImmediateVertex(1, 1, 1);  // no batch: nothing
  device.ImmediateEnd();
  EXPECT_TRUE(device.draws.empty());

  device.ImmediateBegin(kPrimitiveTriangles, nullptr);
  device.ImmediateVertex(0, 0, 0);
  device.ImmediateBegin(kPrimitiveLines, nullptr);  // ignored: the open batch and its vertices stay
  device.ImmediateVertex(1, 0, 0);
  device.ImmediateVertex(2, 0, 0);
  device.ImmediateEnd();
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].range.topology, kPrimitiveTriangles);
  // The three are the vertex from before the ignored Begin and the two after it.
  EXPECT_EQ(device.draws[0].range.vertexCount, 3u);

  // A batch too short for one primitive draws nothing; a new Begin starts from the default vertex.
  device.draws.clear();
  device.ImmediateBegin(kPrimitiveTriangles, nullptr);
  device.ImmediateVertex(0, 0, 0);
  device.ImmediateEnd();
  EXPECT_TRUE(device.draws.empty());
  // Set outside a batch. The Begin inside Emit restores the defaults, so the alpha checked below
  // is 1 and not 0.
  device.ImmediateColor(0, 0, 0, 0);
  Emit(kPrimitiveTriangles, 3);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].vertices[0].color[3], 1.0f);
}

// The arguments are the shape number, the centre and the size. Shape 0 is a cube, whose six quads
// take 36 indices; shape 1 has its vertices at one distance from the centre. Any other number
// tried here, 2, logs a message and draws nothing.
TEST_F(ImmediateModeTest, BuiltInShapes) {
  LogCapture log;
  device.ImmediateShape(0, 0, 0, 0, 2);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].range.indexCount, 36u);  // 24 quad vertices as triangles
  // Centred on the origin with size 2, so each coordinate must be 2 or -2.
  for (const Vertex& v : device.draws[0].vertices)
    for (float c : v.position) EXPECT_EQ(std::fabs(c), 2.0f);

  device.draws.clear();
  device.ImmediateShape(1, 1, 0, 0, 1);
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].range.vertexCount, 108u);
  for (const Vertex& v : device.draws[0].vertices) {
    // The centre is at x = 1 this time, so it is subtracted before the distance is taken. That
    // also shows the position argument being applied.
    const float r = std::sqrt((v.position[0] - 1) * (v.position[0] - 1) + v.position[1] * v.position[1] +
                              v.position[2] * v.position[2]);
    EXPECT_NEAR(r, 1.258408f, 2e-3f);
  }
  // Checked before the unknown shape is requested, because one capture serves the whole test.
  EXPECT_FALSE(log.Contains("Unknown ImmediateShape"));
  device.draws.clear();
  device.ImmediateShape(2, 0, 0, 0, 1);
  EXPECT_TRUE(log.Contains("Unknown ImmediateShape"));
  EXPECT_TRUE(device.draws.empty());
}

}  // namespace
