#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/Properties/GraphicsCaps.h"

namespace {

// The null device, noting the draws it is given and able to refuse mapping index buffers as a full
// device would.
class NotingDevice : public NullGfxDevice {
 public:
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override {
    if (refuseIndexWrites && buffer != nullptr && buffer->GetKind() == kGfxBufferIndex) return nullptr;
    return NullGfxDevice::BeginBufferWrite(buffer, offset, size);
  }
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override {
    for (int i = 0; i < rangeCount; ++i) drawn.push_back(ranges[i]);
    drawnIndexed.push_back(indexBuffer != nullptr);
    NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
  }
  bool refuseIndexWrites = false;
  std::vector<DrawBuffersRange> drawn;
  std::vector<bool> drawnIndexed;
};

class GenericDynamicVBOTest : public ::testing::Test {
 protected:
  void SetUp() override { GetGraphicsCaps().hasNativeQuad = false; }
  void TearDown() override { GetGraphicsCaps().hasNativeQuad = false; }

  const DynamicVBOChunkInfo& Info(const GenericDynamicVBO& vbo, const DynamicVBOChunk& chunk) {
    const DynamicVBOChunkInfo* info = vbo.FindChunkInfo(chunk);
    EXPECT_NE(info, nullptr);
    static const DynamicVBOChunkInfo empty;
    return info != nullptr ? *info : empty;
  }
  size_t PositionOf(const GenericDynamicVBO& vbo, const GfxBuffer* buffer) {
    for (size_t i = 0; i < vbo.GetVertexBufferCount(); ++i)
      if (vbo.GetVertexBuffer(i) == buffer) return i;
    return SIZE_MAX;
  }
  void Draw(GenericDynamicVBO& vbo, const DynamicVBOChunk& chunk, const DrawBuffersRange* ranges = nullptr,
            int count = 0) {
    vbo.DrawChunk(chunk, channels, 1, nullptr, ranges, count);
  }

  NotingDevice device;
  ChannelAssigns channels;
};

// Where chunks land: the buffer, the byte offset in it and the buffer's size after the chunk.
TEST_F(GenericDynamicVBOTest, ChunksAreLaidOutByModeAndBuffersGrowAsTheModeSays) {
  struct Step {
    bool newFrameFirst;
    uint32_t stride;
    uint32_t vertices;
    size_t buffer;
    uint32_t offset;
    uint64_t bufferSize;
  };
  struct Case {
    const char* what;
    int32_t mode;
    uint32_t minimum;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"packed: a stride-24 chunk after one stride-60 vertex starts at the next multiple of 24", 2, 1024,
       {{false, 60, 1, 0, 0, 1024}, {false, 24, 2, 0, 72, 1024}, {false, 24, 1, 0, 120, 1024}}},
      {"packed: a chunk ending exactly at the buffer's end goes to the next buffer", 2, 1024,
       {{false, 4, 100, 0, 0, 1024}, {false, 4, 156, 1, 0, 1024}, {false, 4, 1, 1, 624, 1024}}},
      {"packed: growth by powers of two, an exact power kept", 2, 1048576,
       {{false, 1, 1048577, 0, 0, 2097152}, {true, 1, 1048576, 0, 0, 2097152}}},
      {"packed: a new frame starts over at the first buffer", 2, 1024,
       {{false, 16, 10, 0, 0, 1024}, {false, 16, 10, 0, 160, 1024}, {true, 16, 10, 0, 0, 1024}}},
      {"own buffers: each chunk the next buffer, sized exactly; a frame's first chunk takes buffer 1", 1, 0,
       {{false, 10, 10, 0, 0, 100}, {false, 10, 20, 1, 0, 200}, {true, 10, 10, 1, 0, 100}, {false, 5, 4, 2, 0, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GenericDynamicVBO vbo(device, c.mode, c.minimum, c.minimum);
    uint16_t frame = 0;
    for (size_t s = 0; s < c.steps.size(); ++s) {
      SCOPED_TRACE(s);
      const Step& step = c.steps[s];
      if (step.newFrameFirst) vbo.NewFrame(++frame);
      DynamicVBOChunk chunk;
      ASSERT_TRUE(vbo.GetChunk(step.stride, step.vertices, 0, kPrimitiveTriangles, &chunk));
      ASSERT_NE(chunk.vertices, nullptr);
      vbo.ReleaseChunk(chunk, step.vertices, 0);
      const DynamicVBOChunkInfo& info = Info(vbo, chunk);
      EXPECT_EQ(PositionOf(vbo, info.vertexBuffer), step.buffer);
      EXPECT_EQ(info.vertexByteOffset, step.offset);
      ASSERT_NE(info.vertexBuffer, nullptr);
      EXPECT_EQ(info.vertexBuffer->GetSize(), step.bufferSize);
    }
  }
}

TEST_F(GenericDynamicVBOTest, AChunkWrittenIsDrawnFromItsOwnPlaceInTheSharedBuffer) {
  GenericDynamicVBO vbo(device, 2, 4096, 1024);
  DynamicVBOChunk first;
  ASSERT_TRUE(vbo.GetChunk(24, 20, 0, kPrimitiveTriangles, &first));
  vbo.ReleaseChunk(first, 20, 0);
  DynamicVBOChunk second;
  ASSERT_TRUE(vbo.GetChunk(24, 6, 6, kPrimitiveTriangles, &second));
  const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
  std::memcpy(second.indices, indices, sizeof(indices));
  vbo.ReleaseChunk(second, 6, 6);
  EXPECT_EQ(Info(vbo, second).vertexByteOffset, 480u);
  // Vertex byte 48 of a chunk whose vertices start at buffer byte 480: base vertex 20 + 2.
  const DrawBuffersRange range = {kPrimitiveTriangles, 6, 3, 2, 0, 4, 0};
  Draw(vbo, second, &range, 1);
  ASSERT_EQ(device.drawn.size(), 1u);
  EXPECT_TRUE(device.drawnIndexed[0]);
  EXPECT_EQ(device.drawn[0].baseVertex, 22);
  EXPECT_EQ(device.drawn[0].firstIndexByte, 6u);
  EXPECT_EQ(device.drawn[0].indexCount, 3u);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, 1);
}

TEST_F(GenericDynamicVBOTest, AnEmptyChunkTouchesNoBufferAndDrawsNothing) {
  GenericDynamicVBO vbo(device, 2, 1024, 1024);
  DynamicVBOChunk chunk;
  ASSERT_TRUE(vbo.GetChunk(24, 0, 0, kPrimitiveTriangles, &chunk));
  vbo.ReleaseChunk(chunk, 0, 0);
  Draw(vbo, chunk);
  EXPECT_EQ(vbo.GetVertexBufferCount(), 0u);
  EXPECT_TRUE(device.drawn.empty());
}

TEST_F(GenericDynamicVBOTest, AHandleLivesForItsFrameAndIsRenewedAfter) {
  GenericDynamicVBO vbo(device, 2, 1024, 1024);
  vbo.NewFrame(7);
  DynamicVBOChunk a, b;
  ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &a));
  ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &b));
  vbo.ReleaseChunk(a, 3, 0);
  vbo.ReleaseChunk(b, 3, 0);
  EXPECT_EQ(a.handle, 0);
  EXPECT_EQ(b.handle, 1);
  EXPECT_TRUE(vbo.IsHandleValid(b));
  // Refilled in its own frame, a handle keeps its ID.
  ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &b));
  vbo.ReleaseChunk(b, 3, 0);
  EXPECT_EQ(b.handle, 1);

  vbo.NewFrame(8);
  EXPECT_FALSE(vbo.IsHandleValid(b));
  Draw(vbo, b);
  EXPECT_TRUE(device.drawn.empty()) << "an expired chunk is not drawn";
  ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kPrimitiveTriangles, &b));
  EXPECT_EQ(b.handle, 0) << "the new frame's first chunk";
  EXPECT_EQ(b.frame, 8u);
}

TEST_F(GenericDynamicVBOTest, EmulatedQuadsBecomeTwoTrianglesEachAndAPartialQuadIsDropped) {
  struct Case {
    const char* what;
    uint32_t vertices;
    std::vector<uint16_t> quadIndices;  // empty: the quads are the vertices in order
    std::vector<uint16_t> expected;
  };
  const Case cases[] = {
      {"six vertices, one whole quad", 6, {}, {0, 1, 2, 0, 2, 3}},
      {"eight vertices", 8, {}, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
      {"indexed quads", 6, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 5, 3, 2}},
      {"three vertices: no quad", 3, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemMemoryDynamicVBO vbo(device);
    const uint32_t indexCount = static_cast<uint32_t>(c.quadIndices.size());
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(12, c.vertices, indexCount, kPrimitiveQuads, &chunk));
    if (indexCount != 0) std::memcpy(chunk.indices, c.quadIndices.data(), indexCount * 2);
    vbo.ReleaseChunk(chunk, c.vertices, indexCount);
    const int before = vbo.GetChunksDrawn();
    Draw(vbo, chunk);
    if (c.expected.empty()) {
      EXPECT_EQ(vbo.GetChunksDrawn(), before) << "an indexed chunk without indices draws nothing";
    } else {
      ASSERT_EQ(vbo.GetChunksDrawn(), before + 1);
      EXPECT_EQ(vbo.GetLastDrawnIndices(), c.expected);
      EXPECT_EQ(Info(vbo, chunk).topology, kPrimitiveTriangles);
    }
  }
}

TEST_F(GenericDynamicVBOTest, QuadsWithoutIndexMemoryDrawNothing) {
  GenericDynamicVBO vbo(device, 2, 1024, 1024);
  DynamicVBOChunk chunk;
  ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kPrimitiveQuads, &chunk));
  device.refuseIndexWrites = true;
  vbo.ReleaseChunk(chunk, 8, 0);
  EXPECT_EQ(chunk.indices, nullptr);
  EXPECT_EQ(Info(vbo, chunk).indexCount, 0u);
  Draw(vbo, chunk);
  EXPECT_TRUE(device.drawn.empty());
}

// Handles naming no record of this frame, and counts above what was reserved, do not reach memory the
// chunk does not own.
TEST_F(GenericDynamicVBOTest, UnknownHandlesAreEmptyChunksAndReleasedCountsAreClamped) {
  GenericDynamicVBO vbo(device, 2, 1024, 1024);
  DynamicVBOChunk chunk;
  ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &chunk));
  vbo.ReleaseChunk(chunk, 400, 600);
  EXPECT_EQ(Info(vbo, chunk).vertexCount, 4u);
  EXPECT_EQ(Info(vbo, chunk).indexCount, 6u);

  struct Case {
    const char* what;
    DynamicVBOChunk handle;
  };
  const Case cases[] = {
      {"an ID never handed out", {nullptr, nullptr, 1000, 0}},
      {"a frame-independent ID never handed out", {nullptr, nullptr, 5, GenericDynamicVBO::kFrameIndependent}},
      {"no chunk", {nullptr, nullptr, -1, 0}},
      {"another frame's ID", {nullptr, nullptr, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DynamicVBOChunk handle = c.handle;
    EXPECT_EQ(static_cast<const GenericDynamicVBO&>(vbo).FindChunkInfo(handle), nullptr);
    vbo.ReleaseChunk(handle, 10, 10);
    Draw(vbo, handle);
    EXPECT_TRUE(device.drawn.empty());
  }
  // The real chunk is untouched by all of that.
  EXPECT_EQ(Info(vbo, chunk).vertexCount, 4u);
  // A range asking for more than the chunk holds is cut to it.
  const DrawBuffersRange range = {kPrimitiveTriangles, 0, 60, 0, 0, 40, 0};
  Draw(vbo, chunk, &range, 1);
  ASSERT_EQ(device.drawn.size(), 1u);
  EXPECT_EQ(device.drawn[0].indexCount, 6u);
  EXPECT_EQ(device.drawn[0].vertexCount, 4u);
}

}  // namespace
