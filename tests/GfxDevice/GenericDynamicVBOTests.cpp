/*
 * Drives dynamic vertex and index memory through its cycle: GetChunk reserves, the caller writes,
 * ReleaseChunk says how much was used and DrawChunk draws it. Two test devices watch from below,
 * one noting the ranges it receives, the other passing written bytes on only when a write ends.
 * The fixture turns a chunk into its record and its buffer's position, so that the tests can
 * compare offsets with plain arithmetic. NewFrame starts the layout over and ends the life of the
 * earlier frame's handles, so a chunk has to be drawn in the frame it was filled in.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <numeric>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// The null device, noting the draws it is given and able to refuse mapping index buffers as a full
// device would.
class NotingDevice : public NullGfxDevice {
 public:
  // Only index buffers are refused, so a chunk can still get its vertices and end up without
  // indices.
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override {
    if (refuseIndexWrites && buffer != nullptr && buffer->GetKind() == kGfxBufferIndex) return nullptr;
    return NullGfxDevice::BeginBufferWrite(buffer, offset, size);
  }
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override {
    // The ranges are copied, as the caller's array need not outlive the call. There is one entry
    // in drawn per range but one in drawnIndexed per call, so the two line up only while each call
    // has a single range.
    for (int i = 0; i < rangeCount; ++i) drawn.push_back(ranges[i]);
    drawnIndexed.push_back(indexBuffer != nullptr);
    NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
  }
  bool refuseIndexWrites = false;
  std::vector<DrawBuffersRange> drawn;
  std::vector<bool> drawnIndexed;
};

// A device whose writes reach a buffer only when they end, as a mapped range does: the memory handed
// out is a copy, and what is written there after the end is lost. It notes draws made while a write on
// a drawn buffer is still begun, and writes begun twice or ended unbegun.
class MappingDevice : public NullGfxDevice {
 public:
  void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override {
    auto* storage = static_cast<SystemMemoryBuffer*>(buffer);
    // The base class decides whether the write is possible at all; its pointer into the real
    // buffer is dropped, and the caller gets the copy instead.
    if (NullGfxDevice::BeginBufferWrite(buffer, offset, size) == nullptr) return nullptr;
    // A size of 0 stands for the rest of the buffer: at offset 1000 of 1024 bytes the write covers
    // 24.
    if (size == 0) size = storage->bytes.size() - offset;
    Write& write = writes[buffer];
    // A buffer not seen before gets a closed entry from the map, so a fault is counted only when
    // an earlier write on the same buffer has not ended.
    if (write.open) ++faults;
    // The fill value makes bytes nobody wrote differ from the zeros of an untouched buffer, so a
    // missing write shows up in a comparison.
    copies.emplace_back(size, uint8_t{0xEE});
    write = Write{true, offset, size, copies.back().data()};
    return write.copy;
  }
  // Bytes count from the start of the write, so a write shared by several chunks has to end with a
  // count that reaches the end of the last one. What lies beyond the count stays as it was in the
  // buffer, and a count above the reserved size is cut to it.
  void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override {
    Write& write = writes[buffer];
    if (!write.open) {
      ++faults;
    } else {
      std::memcpy(static_cast<SystemMemoryBuffer*>(buffer)->bytes.data() + write.offset, write.copy,
                  std::min(bytesWritten, write.size));
      write.open = false;
    }
    NullGfxDevice::EndBufferWrite(buffer, bytesWritten);
  }
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override {
    // The null test comes first so that a draw without indices looks up no index buffer. Of the
    // vertex streams only the first is examined, which is where a chunk's vertices are bound.
    if ((indexBuffer != nullptr && writes[indexBuffer].open) || (streamCount > 0 && writes[streams[0].buffer].open))
      ++drawnWhileWritten;
    NullGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
  }

  // The entry stays in the map after the write has ended, with open set to false; offset and size
  // describe the latest write on that buffer.
  struct Write {
    bool open = false;
    size_t offset = 0;
    size_t size = 0;
    uint8_t* copy = nullptr;
  };
  std::map<GfxBuffer*, Write> writes;
  std::deque<std::vector<uint8_t>> copies;  // kept, so late writes land somewhere harmless
  int faults = 0;
  int drawnWhileWritten = 0;
};

class GenericDynamicVBOTest : public ::testing::Test {
 protected:
  // The capabilities are global. Without native quads a quad chunk has to be turned into
  // triangles, which the quad tests below rely on, so the flag is set before and after each test.
  void SetUp() override { GetGraphicsCaps().hasNativeQuad = false; }
  void TearDown() override { GetGraphicsCaps().hasNativeQuad = false; }

  // A missing record is reported as a failure, but the caller still gets a reference to an empty
  // record and can go on. ASSERT cannot be used here, as it needs a function returning void.
  const DynamicVBOChunkInfo& Info(const GenericDynamicVBO& vbo, const DynamicVBOChunk& chunk) {
    const DynamicVBOChunkInfo* info = vbo.FindChunkInfo(chunk);
    EXPECT_NE(info, nullptr);
    static const DynamicVBOChunkInfo empty;
    return info != nullptr ? *info : empty;
  }
  // A buffer that is not in the list, a null one included, gives SIZE_MAX, which matches no
  // expected position.
  size_t PositionOf(const GenericDynamicVBO& vbo, const GfxBuffer* buffer) {
    for (size_t i = 0; i < vbo.GetVertexBufferCount(); ++i)
      if (vbo.GetVertexBuffer(i) == buffer) return i;
    return SIZE_MAX;
  }
  // Without ranges the whole chunk is drawn, in one draw.
  void Draw(GenericDynamicVBO& vbo, const DynamicVBOChunk& chunk, const DrawBuffersRange* ranges = nullptr,
            int count = 0) {
    vbo.DrawChunk(chunk, channels, 1, nullptr, ranges, count);
  }

  NotingDevice device;
  ChannelAssigns channels;
};

// Where chunks land: the buffer, the byte offset in it and the buffer's size after the chunk.
TEST_F(GenericDynamicVBOTest, ChunksAreLaidOutByModeAndBuffersGrowAsTheModeSays) {
  // The first three fields say what to ask for, the last three where the chunk must land; buffer
  // is a position in the list of vertex buffers.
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
  // In the first case 60 bytes are taken, the next multiple of 24 is 72, and two vertices more
  // lead to 120. In the second, 400 bytes plus 624 would fill the 1024 exactly, which already
  // counts as full, so the chunk opens buffer 1 and the next one follows it at 624.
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
      // The frame changes before the chunk is asked for, so the expected place is already that of
      // the new frame.
      if (step.newFrameFirst) vbo.NewFrame(++frame);
      DynamicVBOChunk chunk;
      ASSERT_TRUE(vbo.GetChunk(step.stride, step.vertices, 0, kPrimitiveTriangles, &chunk));
      ASSERT_NE(chunk.vertices, nullptr);
      vbo.ReleaseChunk(chunk, step.vertices, 0);
      const DynamicVBOChunkInfo& info = Info(vbo, chunk);
      EXPECT_EQ(PositionOf(vbo, info.vertexBuffer), step.buffer);
      EXPECT_EQ(info.vertexByteOffset, step.offset);
      ASSERT_NE(info.vertexBuffer, nullptr);
      // Packed buffers keep the size they have grown to, as the 2097152 bytes do when the next
      // frame needs half of them. A buffer of its own follows each request in both directions:
      // buffer 1 goes from 200 bytes to 100.
      EXPECT_EQ(info.vertexBuffer->GetSize(), step.bufferSize);
    }
  }
}

TEST_F(GenericDynamicVBOTest, AChunkWrittenIsDrawnFromItsOwnPlaceInTheSharedBuffer) {
  GenericDynamicVBO vbo(device, 2, 4096, 1024);
  DynamicVBOChunk first;
  // The first chunk takes no indices, so the second one's start at index byte 0 and the range's
  // first index byte, 6, reaches the device unchanged.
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
  // Not even the first buffer is made for a chunk without bytes; buffers come with the first real
  // reservation.
  EXPECT_EQ(vbo.GetVertexBufferCount(), 0u);
  EXPECT_TRUE(device.drawn.empty());
}

// Vertices of stride 0 hold no bytes, so the chunk gets no vertex memory, also once a draw has ended the
// writes a packed run had begun (the buffer that held them stays behind).
TEST_F(GenericDynamicVBOTest, AChunkOfStrideZeroGetsNoVertexMemoryAfterADraw) {
  GenericDynamicVBO vbo(device, 2, 1024, 1024);
  DynamicVBOChunk first;
  ASSERT_TRUE(vbo.GetChunk(24, 4, 6, kPrimitiveTriangles, &first));
  vbo.ReleaseChunk(first, 4, 6);
  Draw(vbo, first);
  ASSERT_EQ(device.drawn.size(), 1u);
  DynamicVBOChunk chunk;
  ASSERT_TRUE(vbo.GetChunk(0, 4, 0, kPrimitiveTriangles, &chunk));
  EXPECT_EQ(chunk.vertices, nullptr);
  vbo.ReleaseChunk(chunk, 4, 0);
  EXPECT_EQ(Info(vbo, chunk).vertexBuffer, nullptr);
  // The chunk was released with 4 vertices, yet its record names no buffer, so the draw is dropped
  // and the count stays at the one draw made above.
  Draw(vbo, chunk);
  EXPECT_EQ(device.drawn.size(), 1u);
}

// GetChunk also reads the chunk it is given: a handle still valid is refilled under its ID, while
// a new or expired one gets the frame's next ID, counted from 0. A caller can therefore keep one
// chunk variable over many frames.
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

// A quad a, b, c, d becomes the triangles a, b, c and a, c, d. Indexed quads go through their own
// indices, so 5, 4, 3, 2 gives 5, 4, 3, 5, 3, 2, and the leftover 1, 0 is dropped because it makes
// no whole quad.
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
    // The last drawn indices stay readable after a draw that did nothing, so the counter is what
    // tells whether this draw happened.
    const int before = vbo.GetChunksDrawn();
    Draw(vbo, chunk);
    if (c.expected.empty()) {
      EXPECT_EQ(vbo.GetChunksDrawn(), before) << "an indexed chunk without indices draws nothing";
    } else {
      ASSERT_EQ(vbo.GetChunksDrawn(), before + 1);
      EXPECT_EQ(vbo.GetLastDrawnIndices(), c.expected);
      // The record itself is switched to triangles, so later draws of the chunk need no further
      // conversion.
      EXPECT_EQ(Info(vbo, chunk).topology, kPrimitiveTriangles);
    }
  }
}

TEST_F(GenericDynamicVBOTest, QuadsWithoutIndexMemoryDrawNothing) {
  GenericDynamicVBO vbo(device, 2, 1024, 1024);
  DynamicVBOChunk chunk;
  ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kPrimitiveQuads, &chunk));
  // The refusal begins after GetChunk because the indices of emulated quads are written on
  // release. The 8 vertices would need 12 indices; without them the chunk is left with none, and
  // the draw must not fall back to the bare vertices.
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
  // Only 4 vertices and 6 indices were reserved, so the counts are cut to these.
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
    // Neither the release nor the draw may act on a record when the handle names none, so both run
    // here on the same unknown handle.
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

// Chunks of one frame lie one after another, each on the next multiple of its stride (its indices on
// the next multiple of the stride made even), whatever strides came before.
TEST_F(GenericDynamicVBOTest, ChunksOfMixedStridesLineUpOnEachStrideAndItsIndicesOnEvenMultiples) {
  // The expected places are worked out from a running end for vertices and another for indices.
  // After the stride-60 chunk the vertices end at 60 and the indices at 6; the stride-24 chunk
  // then starts at 72 and at index byte 24.
  struct Chunk {
    uint32_t stride, vertices, indices;
  };
  const std::vector<Chunk> chunks = {{60, 1, 3},  {24, 2, 3},  {7, 3, 1},  {7, 5, 5},   {13, 2, 7},
                                     {1, 9, 2},   {2, 3, 0},   {48, 1, 1}, {5, 11, 3},  {24, 4, 6},
                                     {24, 4, 6},  {96, 1, 0},  {3, 5, 9},  {1000, 1, 1}, {17, 17, 17}};
  // The buffers are large enough for the whole list, since a change of buffer would start the
  // offsets at 0 again and the running ends would no longer fit.
  GenericDynamicVBO vbo(device, 2, 1 << 20, 1 << 20);
  uint64_t vertexEnd = 0, indexEnd = 0;
  for (size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(i);
    const Chunk& c = chunks[i];
    DynamicVBOChunk chunk;
    ASSERT_TRUE(vbo.GetChunk(c.stride, c.vertices, c.indices, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, c.vertices, c.indices);
    // An index has two bytes, so an odd stride is doubled: with stride 7 the step is 14, and
    // indices ending at byte 30 are followed at 42.
    const uint64_t indexStep = std::lcm(uint64_t{c.stride}, uint64_t{2});
    // The first chunk of a buffer starts at 0, as no earlier one left a gap to align.
    const uint64_t vertexAt = (vertexEnd + c.stride - 1) / c.stride * c.stride;
    // A chunk without indices is not aligned and simply reports the current end.
    const uint64_t indexAt = c.indices == 0 || indexEnd == 0 ? indexEnd : (indexEnd + indexStep - 1) / indexStep * indexStep;
    EXPECT_EQ(Info(vbo, chunk).vertexByteOffset, vertexAt);
    EXPECT_EQ(Info(vbo, chunk).indexByteOffset, indexAt);
    vertexEnd = vertexAt + uint64_t{c.stride} * c.vertices;
    indexEnd = indexAt + uint64_t{c.indices} * 2;
  }
  EXPECT_EQ(vbo.GetVertexBufferCount(), 1u);
}

// Chunks released with fewer or more than they reserved, and emulated quads whose indices are placed
// on release, still line up where plain division puts them, run after run of one stride and after a
// new frame.
TEST_F(GenericDynamicVBOTest, PartlyWrittenChunksAndQuadsLeaveTheNextChunkWherePlainDivisionPutsIt) {
  // The used counts are what ReleaseChunk is told, and they may lie below or above the reserved
  // ones.
  struct Chunk {
    uint32_t stride, vertices, indices, usedVertices, usedIndices;
    GfxPrimitiveType mode;
  };
  const GfxPrimitiveType tri = kPrimitiveTriangles, quads = kPrimitiveQuads;
  // The list mixes the ways a chunk can end. 9 vertices and 20 indices released out of 8 and 12
  // count as 8 and 12, a release of 0 and 0 leaves the next chunk the same vertex place, and a
  // quad chunk with 3 vertices places no indices at all.
  const std::vector<Chunk> chunks = {
      {24, 4, 6, 4, 6, tri},   {24, 4, 6, 3, 5, tri},  {24, 4, 6, 4, 6, tri},    {24, 8, 12, 9, 20, tri},
      {24, 4, 6, 4, 1, tri},   {24, 4, 6, 0, 0, tri},  {24, 4, 6, 4, 6, tri},    {24, 8, 0, 7, 0, quads},
      {24, 4, 6, 4, 6, tri},   {24, 4, 6, 2, 3, tri},  {24, 6, 0, 3, 0, quads},  {24, 4, 6, 4, 6, tri},
      {7, 5, 5, 5, 3, tri},    {7, 5, 5, 4, 5, tri},   {7, 8, 0, 8, 0, quads},   {7, 5, 5, 5, 5, tri},
      {24, 4, 0, 4, 0, tri},   {24, 4, 6, 4, 6, tri},  {9, 3, 3, 1, 1, tri},     {9, 3, 3, 3, 3, tri},
      {24, 4, 6, 4, 6, tri},
  };
  GenericDynamicVBO vbo(device, 2, 1 << 20, 1 << 20);
  // The second round runs over buffers already filled by the first and must give the same places,
  // as both ends start again from 0.
  for (uint16_t frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    vbo.NewFrame(frame);
    uint64_t vertexEnd = 0, indexEnd = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      SCOPED_TRACE(i);
      const Chunk& c = chunks[i];
      DynamicVBOChunk chunk;
      ASSERT_TRUE(vbo.GetChunk(c.stride, c.vertices, c.indices, c.mode, &chunk));
      vbo.ReleaseChunk(chunk, c.usedVertices, c.usedIndices);
      const uint64_t indexStep = std::lcm(uint64_t{c.stride}, uint64_t{2});
      const auto up = [](uint64_t at, uint64_t step) { return (at + step - 1) / step * step; };
      const uint64_t vertexAt = up(vertexEnd, c.stride);
      // The next chunk follows what was used, not what was reserved: 3 of 4 vertices at stride 24
      // move the end on by 72 bytes.
      const uint64_t vertices = std::min(c.vertices, c.usedVertices);
      // Emulated quads get their triangles' indices on release, six for each whole quad written.
      const uint64_t indexBytes =
          c.mode == quads ? vertices / 4 * 12 : uint64_t{std::min(c.indices, c.usedIndices)} * 2;
      // Triangles had their indices placed when they were reserved, so the place is aligned even
      // if none are used. Quads place theirs on release, and only if a whole quad was written: 7
      // vertices make one quad and 12 index bytes.
      const bool placesIndices = c.mode == quads ? indexBytes != 0 : c.indices != 0;
      const uint64_t indexAt = placesIndices && indexEnd != 0 ? up(indexEnd, indexStep) : indexEnd;
      EXPECT_EQ(Info(vbo, chunk).vertexByteOffset, vertexAt);
      EXPECT_EQ(Info(vbo, chunk).indexByteOffset, indexAt);
      vertexEnd = vertexAt + uint64_t{c.stride} * vertices;
      indexEnd = indexAt + indexBytes;
    }
  }
  EXPECT_EQ(vbo.GetVertexBufferCount(), 1u);
}

// On a device where written bytes count only once their write ends, every chunk draws the bytes its
// caller wrote, and no draw reads a buffer still being written: chunks drawn one by one, runs drawn
// afterwards, chunks after a draw, chunks spilling into further buffers, odd strides, a new frame.
TEST_F(GenericDynamicVBOTest, EveryChunkDrawsWhatWasWrittenWhenWritesReachBuffersOnlyAtTheirEnd) {
  struct Step {
    enum Kind { kChunk, kDrawAll, kNewFrame } kind;
    // The zeros let the steps that draw or change the frame leave the numbers out.
    uint32_t stride = 0, vertices = 0, indices = 0;
  };
  using S = Step;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"each chunk drawn before the next",
       {{S::kChunk, 24, 4, 6}, {S::kDrawAll}, {S::kChunk, 24, 4, 6}, {S::kDrawAll}, {S::kChunk, 12, 9, 3}, {S::kDrawAll}}},
      {"a run of chunks drawn afterwards",
       {{S::kChunk, 24, 4, 6}, {S::kChunk, 24, 4, 6}, {S::kChunk, 13, 5, 7}, {S::kChunk, 24, 4, 0}, {S::kDrawAll}}},
      {"chunks after a draw, then all drawn again",
       {{S::kChunk, 24, 4, 6}, {S::kChunk, 24, 4, 6}, {S::kDrawAll}, {S::kChunk, 24, 4, 6}, {S::kChunk, 7, 3, 3},
        {S::kDrawAll}}},
      {"chunks spilling into further buffers",
       {{S::kChunk, 24, 1000, 3000}, {S::kChunk, 24, 1000, 3000}, {S::kChunk, 24, 1000, 3000}, {S::kChunk, 24, 4, 6},
        {S::kDrawAll}, {S::kChunk, 24, 1000, 3000}, {S::kDrawAll}}},
      {"a new frame between runs",
       {{S::kChunk, 24, 4, 6}, {S::kChunk, 24, 4, 6}, {S::kNewFrame}, {S::kChunk, 24, 4, 6}, {S::kChunk, 5, 3, 3},
        {S::kDrawAll}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The device is declared before the buffers that use it and so outlives them; a new one for
    // each case starts its counters at 0.
    MappingDevice mapping;
    SystemMemoryDynamicVBO vbo(mapping);
    struct Written {
      DynamicVBOChunk chunk;
      std::vector<uint8_t> vertices;
      std::vector<uint16_t> indices;
    };
    // This holds the caller's own copy of each chunk of the current frame. It is emptied with a
    // new frame, since the old handles are no longer drawn.
    std::vector<Written> frame;
    // The byte value runs on from chunk to chunk and wraps after 255, so neighbouring chunks hold
    // different bytes and a draw from the wrong place is noticed.
    uint8_t next = 1;
    uint16_t frameIndex = 0;
    for (const Step& step : c.steps) {
      if (step.kind == S::kNewFrame) {
        vbo.NewFrame(++frameIndex);
        frame.clear();
      } else if (step.kind == S::kChunk) {
        Written written;
        ASSERT_TRUE(vbo.GetChunk(step.stride, step.vertices, step.indices, kPrimitiveTriangles, &written.chunk));
        written.vertices.resize(size_t{step.stride} * step.vertices);
        for (uint8_t& byte : written.vertices) byte = next++;
        // The remainder keeps each index inside the chunk: with 4 vertices the six indices are 0,
        // 3, 2, 1, 0, 3. A step with indices must therefore have at least one vertex.
        for (uint32_t i = 0; i < step.indices; ++i) written.indices.push_back(static_cast<uint16_t>((i * 7) % step.vertices));
        // The memory is filled between GetChunk and ReleaseChunk, the time in which it belongs to
        // the caller.
        std::memcpy(written.chunk.vertices, written.vertices.data(), written.vertices.size());
        if (step.indices != 0) std::memcpy(written.chunk.indices, written.indices.data(), written.indices.size() * 2);
        vbo.ReleaseChunk(written.chunk, step.vertices, step.indices);
        frame.push_back(written);
      } else {
        // Each draw step goes through all chunks of the frame so far, including those drawn
        // before, so a later chunk must not disturb the bytes of an earlier one.
        for (size_t i = 0; i < frame.size(); ++i) {
          SCOPED_TRACE(i);
          const int before = vbo.GetChunksDrawn();
          vbo.DrawChunk(frame[i].chunk, channels, 1, nullptr, nullptr, 0);
          ASSERT_EQ(vbo.GetChunksDrawn(), before + 1);
          EXPECT_EQ(vbo.GetLastDrawnVertices(), frame[i].vertices);
          EXPECT_EQ(vbo.GetLastDrawnIndices(), frame[i].indices);
        }
      }
    }
    // Both counters cover the whole case: a write has to end before its buffer is drawn, and it
    // has to begin and end exactly once.
    EXPECT_EQ(mapping.drawnWhileWritten, 0);
    EXPECT_EQ(mapping.faults, 0);
  }
}

}  // namespace
