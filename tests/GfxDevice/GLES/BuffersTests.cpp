// The buffer pool and the device's vertex and index buffers on a real context: reuse by size class,
// buffers the GPU may still read kept aside, garbage collection by age and size, orphaning updates,
// mapped and staged writes.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// A context with the pool torn down before it.
struct PoolFixture {
  explicit PoolFixture(int level = 2) : gl(level) {}
  GLESContextFixture gl;
  // The destructor's body runs before the members are destroyed, so the pool gives up its GL
  // buffers while the context still exists.
  ~PoolFixture() { DestroyBufferManagerGLES(); }
  // Fetches the manager at each call. DestroyBufferManagerGLES ends the current one and the next
  // fetch starts another, so a reference kept across it would dangle.
  BufferManagerGLES& pool() { return GetBufferManagerGLES(); }
  GraphicsCapsGLES& caps() { return GetGraphicsCaps().gles; }

  // Reads the buffer's full size, which for a reused buffer can be more than was asked for.
  std::vector<uint8_t> ReadBack(const DataBufferGLES& buffer) {
    std::vector<uint8_t> bytes(buffer.GetSize());
    ApiLayerGLES& api = *gl.api;
    const void* mapped = api.MapBufferRange(buffer.GetName(), kGLBufferArray, 0, bytes.size(), GL_MAP_READ_BIT);
    if (mapped != nullptr) std::memcpy(bytes.data(), mapped, bytes.size());
    api.UnmapBuffer(buffer.GetName(), kGLBufferArray);
    return bytes;
  }
};

void AdvanceFrames(BufferManagerGLES& pool, int count) {
  for (int i = 0; i < count; ++i) pool.AdvanceFrame();
}

// For 1000 bytes the limit is 1500, itself excluded: 1499 is reused and 1500 is not. A buffer of
// 999 is too small.
TEST(BufferPool, ReuseTakesTheSmallestFreeBufferBelowOneAndAHalfTimesTheRequest) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  struct Case {
    size_t freeSize;
    size_t request;
    bool reused;
  };
  const Case cases[] = {{1499, 1000, true}, {1500, 1000, false}, {1000, 1000, true}, {999, 1000, false}};
  for (const Case& c : cases) {
    DataBufferGLES* freed = f.pool().AcquireBuffer(c.freeSize, kDataBufferDynamicVertex, false);
    // The buffer was never recorded as drawn, so it becomes free at once and does not wait for a
    // frame.
    freed->Release();
    DataBufferGLES* got = f.pool().AcquireBuffer(c.request, kDataBufferDynamicVertex, false);
    EXPECT_EQ(got == freed, c.reused) << c.freeSize << " for " << c.request;
    if (c.reused) {
      EXPECT_EQ(got->GetSize(), c.freeSize) << "a reused buffer keeps its own size";
    }
    DataBufferGLES* other = f.pool().AcquireBuffer(c.request, kDataBufferStaticIndex, false);
    EXPECT_NE(other, freed) << "free lists are per usage";
    other->Release();
    got->Release();
    // Starts each case with an empty pool; otherwise a free buffer left by one case could answer
    // the next one's request.
    DestroyBufferManagerGLES();
  }
}

TEST(BufferPool, AcquireWithClearGivesZeroedStorageNewOrReused) {
  // Desktop core GL clears buffer objects; ES falls back to mapping. Both ways, on both levels.
  for (int level : {2, 13}) {
    for (bool probedCaps : {true, false}) {
      PoolFixture f(level);
      ORVEX_REQUIRE_GL(f.gl);
      // Turns the capability off to force the mapping path even where GL could clear the buffer
      // directly.
      if (!probedCaps) f.caps().hasClearBufferObject = false;
      if (level == 13 && probedCaps) {
        EXPECT_TRUE(f.caps().hasClearBufferObject);
      }
      const std::string what = "level " + std::to_string(level) + (probedCaps ? "" : ", by mapping");
      DataBufferGLES* buffer = f.pool().AcquireBuffer(64, kDataBufferUniform, false);
      // Leaves non-zero bytes behind, so the zeros read back after reuse can only come from the
      // clear.
      const std::vector<uint8_t> junk(64, 0xAB);
      buffer->Upload(0, junk.size(), junk.data());
      buffer->Release();
      DataBufferGLES* reused = f.pool().AcquireBuffer(64, kDataBufferUniform, true);
      ASSERT_EQ(reused, buffer);
      EXPECT_EQ(f.ReadBack(*reused), std::vector<uint8_t>(64, 0)) << what << ", reused";
      // The 64-byte buffer is still held at this point, so this request has to create a new one.
      DataBufferGLES* fresh = f.pool().AcquireBuffer(40, kDataBufferUniform, true);
      EXPECT_EQ(f.ReadBack(*fresh), std::vector<uint8_t>(40, 0)) << what << ", new";
      fresh->Upload(0, 40, junk.data());
      fresh->Clear(false);  // the whole-buffer clear a new buffer gets, on bytes that are not zero already
      EXPECT_EQ(f.ReadBack(*fresh), std::vector<uint8_t>(40, 0)) << what << ", whole-buffer clear";
      reused->Release();
      fresh->Release();
      EXPECT_EQ(f.gl.api->gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << what;
    }
  }
}

// Runs once counting frames and once with fences. In both, a drawn buffer is pending after its
// release and becomes free only when the completed frame reaches the one it was drawn in.
TEST(BufferPool, ABufferDrawnThisFrameWaitsUntilItsFrameIsDone) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  for (bool sync : {false, true}) {
    f.caps().hasSyncObjects = sync;
    BufferManagerGLES& pool = f.pool();
    // A new pool starts at frame 4 with frame 0 completed, so the distance of four holds from the
    // outset. The second pass checks this again on a new pool.
    EXPECT_EQ(pool.GetFrame(), 4u);
    EXPECT_EQ(pool.GetCompletedFrame(), 0u);
    DataBufferGLES* buffer = pool.AcquireBuffer(256, kDataBufferStaticVertex, false);
    buffer->Upload(0, 0, nullptr);
    buffer->RecordRender();
    buffer->Release();
    EXPECT_TRUE(pool.IsPending(buffer));
    DataBufferGLES* other = pool.AcquireBuffer(256, kDataBufferStaticVertex, false);
    EXPECT_NE(other, buffer) << "in flight: never handed out";
    // Deleted outright instead of released, so it does not join the free list.
    DeleteObjectWithLabel(other, kMemGfxDevice);
    if (!sync) {
      for (uint32_t frame = 1; frame <= 4; ++frame) {
        pool.AdvanceFrame();
        EXPECT_EQ(pool.GetFrame() - pool.GetCompletedFrame(), 4u) << "completed frames trail by four";
        // The buffer was drawn in frame 4. After three frame ends the completed frame is 3 and it
        // still waits; the fourth brings it to 4 and frees it.
        EXPECT_EQ(pool.IsPending(buffer), frame < 4) << "after " << frame << " frame ends";
      }
    } else {
      pool.AdvanceFrame();  // the fence of the frame the buffer was drawn in
      EXPECT_TRUE(pool.IsPending(buffer)) << "the fence was only inserted";
      // Makes the GPU finish, so the next frame end is sure to find the fence signalled. Without
      // it the result would depend on timing.
      f.gl.api->gl.Finish();
      pool.AdvanceFrame();
      EXPECT_EQ(pool.GetCompletedFrame(), 4u);
      EXPECT_FALSE(pool.IsPending(buffer));
    }
    EXPECT_TRUE(pool.IsFree(buffer));
    DestroyBufferManagerGLES();
  }
}

// Collections fall on frames divisible by 10, and each buffer is drawn in frame 10. The
// 300000-byte buffer goes at frame 20, idle for 10 frames; the 120000-byte one at 50, idle for 40;
// the 60-byte one at 70, idle for 60.
TEST(BufferPool, GarbageCollectionDropsIdleBuffersSoonerTheLargerTheyAre) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  // With fences off, completion follows from the frame count alone, so the frames below do not
  // depend on the GPU's speed.
  f.caps().hasSyncObjects = false;
  struct Case {
    size_t size;
    uint32_t idleFrames;  // the least idle age at a collection that drops it
  };
  const Case cases[] = {{300000, 9}, {60, 59}, {120000, 39}};
  for (const Case& c : cases) {
    BufferManagerGLES& pool = f.pool();
    AdvanceFrames(pool, 6);  // frame 10: the next collection is at 20
    DataBufferGLES* buffer = pool.AcquireBuffer(c.size, kDataBufferDynamicVertex, false);
    buffer->RecordRender();
    const uint32_t renderFrame = pool.GetFrame();
    buffer->Release();
    // In neither list means deleted. From then on the pointer serves only as a value to look up
    // and must not be dereferenced.
    while (pool.IsFree(buffer) || pool.IsPending(buffer)) {
      pool.AdvanceFrame();
      // Ends the loop with a failure if the buffer is never collected.
      ASSERT_LT(pool.GetFrame(), 200u);
    }
    const uint32_t idle = pool.GetFrame() - renderFrame;
    EXPECT_EQ(pool.GetFrame() % 10, 0u);
    EXPECT_GE(idle, c.idleFrames) << c.size;
    EXPECT_LT(idle, c.idleFrames + 10) << c.size << ": the first collection after it was idle long enough";
    DestroyBufferManagerGLES();
  }
}

TEST(BufferPool, AnInvalidUsageIsReportedAndHintedDynamic) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  LogCapture log;
  DataBufferGLES* buffer = f.pool().AcquireBuffer(16, 11, false);
  EXPECT_NE(log.All().find("ERROR: Invalid DataBufferGLES usage: 11"), std::string::npos) << log.All();
  EXPECT_EQ(buffer->GetGLUsage(), static_cast<uint32_t>(GL_DYNAMIC_DRAW));
  // An unknown usage has no GL target either, which is reported as -1.
  EXPECT_EQ(DataBufferGLES::GetTarget(11), -1);
  buffer->Release();  // has no free list: deleted, not leaked
}

TEST(DrawBuffer, UpdatingABufferDrawnThisFrameMovesItToAnotherDataBuffer) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  DrawBufferGLES vertices(kGfxBufferVertex);
  const std::vector<uint8_t> bytes(128, 7);
  vertices.Update(0, 0, bytes.size(), bytes.data());
  DataBufferGLES* first = vertices.GetDataBuffer();
  ASSERT_NE(first, nullptr);
  first->RecordRender();
  // Same mode, size and bytes as before. Only the recorded draw forces the move, since the GPU may
  // still be reading the first buffer.
  vertices.Update(0, 0, bytes.size(), bytes.data());
  EXPECT_NE(vertices.GetDataBuffer(), first);
  EXPECT_TRUE(f.pool().IsPending(first));
  EXPECT_EQ(f.ReadBack(*vertices.GetDataBuffer()), bytes);

  // A new mode gives a buffer of its usage at the next update.
  DataBufferGLES* second = vertices.GetDataBuffer();
  vertices.Update(2, 0, bytes.size(), bytes.data());
  EXPECT_EQ(vertices.GetUsage(), kDataBufferStreamVertex);
  EXPECT_EQ(vertices.GetDataBuffer()->GetUsage(), kDataBufferStreamVertex);
  // The second buffer was never drawn, so it goes straight to the free list, unlike the first,
  // which is pending.
  EXPECT_TRUE(f.pool().IsFree(second));

  DrawBufferGLES indices(kGfxBufferIndex);
  EXPECT_EQ(indices.GetUsage(), kDataBufferStaticIndex);
  struct Case {
    int mode, index, vertex;
  };
  // Index usages for modes 0 to 2 are the mode plus 4, and any other mode tried here gives 5.
  // Vertex usages keep modes 0 to 3 as they are, and 7 falls back to 1.
  for (const Case& c : {Case{0, 4, 0}, Case{1, 5, 1}, Case{2, 6, 2}, Case{3, 5, 3}, Case{7, 5, 1}}) {
    EXPECT_EQ(DrawBufferGLES::MapIndexUsage(c.mode), c.index) << c.mode;
    EXPECT_EQ(DrawBufferGLES::MapVertexUsage(c.mode), c.vertex) << c.mode;
  }
}

// What one write through BeginWrite/EndWrite leaves in storage that held 0xEE everywhere.
struct WriteCase {
  const char* what;
  // Whether range mapping is switched on during the write; when it is off, the write goes through
  // a staging copy.
  bool mapping;
  int mode;
  // A length of 0 means up to the end of the buffer, so offset 16 in 256 bytes leaves 240. The
  // bytes written are what EndWrite is told, and may be fewer than the length begun.
  size_t offset, length, written;
  bool refused;
};

// Each buffer has 256 bytes. Refused are offsets of 256 or more, even with length 0, and ranges
// that end past 256, such as 200 + 100 or 250 + 16. Static mode is refused while mapping is on but
// accepted through staging.
TEST(DrawBuffer, WritesLandExactlyWhereTheyWereBegunAndRangesPastTheBufferAreRefused) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  const bool canMap = f.caps().hasMapBufferRange;
  ASSERT_TRUE(canMap) << "llvmpipe maps buffer ranges";
  const WriteCase cases[] = {
      {"mapped dynamic, length 0 from 16", true, 1, 16, 0, 240, false},
      {"mapped stream at 0", true, 2, 0, 64, 64, false},
      {"staged, 32 bytes at 64", false, 1, 64, 32, 32, false},
      {"staged static", false, 0, 0, 256, 256, false},
      {"staged, fewer bytes than begun", false, 1, 8, 100, 10, false},
      {"mapped, offset past the end", true, 1, 300, 0, 0, true},
      {"mapped, range past the end", true, 1, 200, 100, 0, true},
      {"staged, offset past the end", false, 1, 257, 0, 0, true},
      {"staged, range past the end", false, 1, 250, 16, 0, true},
      {"staged, offset at the end", false, 1, 256, 0, 0, true},
      {"mapped static mode", true, 0, 0, 16, 0, true},
  };
  for (const WriteCase& c : cases) {
    // Creation and filling run with the real capability, so each case starts from the same
    // storage; only the write sees the case's setting.
    f.caps().hasMapBufferRange = canMap;
    DrawBufferGLES buffer(kGfxBufferVertex);
    const std::vector<uint8_t> filler(256, 0xEE);
    buffer.Update(c.mode, 0, filler.size(), filler.data());
    f.caps().hasMapBufferRange = c.mapping;
    uint8_t* at = static_cast<uint8_t*>(buffer.BeginWrite(c.offset, c.length));
    if (c.refused) {
      EXPECT_EQ(at, nullptr) << c.what;
      // After a refused BeginWrite no write is open, so this must leave the filler bytes as they
      // were.
      buffer.EndWrite(16);  // ends nothing
      EXPECT_EQ(f.ReadBack(*buffer.GetDataBuffer()), filler) << c.what;
      continue;
    }
    ASSERT_NE(at, nullptr) << c.what;
    for (size_t i = 0; i < c.written; ++i) at[i] = static_cast<uint8_t>(i + 1);
    buffer.EndWrite(c.written);
    f.caps().hasMapBufferRange = canMap;
    std::vector<uint8_t> expected = filler;
    for (size_t i = 0; i < c.written; ++i) expected[c.offset + i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> got = f.ReadBack(*buffer.GetDataBuffer());
    // Only the mapped dynamic write is compared within its range. The mapped stream write goes to
    // the other branch, so the bytes after its first 64 must still be 0xEE.
    if (c.mode == 1 && c.mapping) {
      // An invalidating map leaves the bytes outside the range undefined.
      EXPECT_TRUE(std::equal(got.begin() + c.offset, got.begin() + c.offset + c.written, expected.begin() + c.offset))
          << c.what;
    } else {
      EXPECT_EQ(got, expected) << c.what;
    }
    if (!c.mapping) {
      // Dynamic and stream buffers keep the staging copy for the next write.
      EXPECT_EQ(buffer.HasStaging(), c.mode != 0) << c.what << ": only static writes free the copy";
    }
  }
  EXPECT_EQ(f.gl.api->gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// BeginWrite has to obtain storage for the full 128 bytes the buffer is described with, not just
// for the 48 that this write reaches.
TEST(DrawBuffer, AStreamWriteAtAnOffsetOnABufferHoldingNoStorageMapsOne) {
  PoolFixture f;
  ORVEX_REQUIRE_GL(f.gl);
  DrawBufferGLES buffer(kGfxBufferVertex);
  const std::vector<uint8_t> filler(128, 0);
  buffer.Update(2, 0, filler.size(), filler.data());
  buffer.ResetStorage();  // as after a lost context: described, but no storage held
  ASSERT_EQ(buffer.GetDataBuffer(), nullptr);
  uint8_t* at = static_cast<uint8_t*>(buffer.BeginWrite(32, 16));
  ASSERT_NE(at, nullptr);
  std::memset(at, 0x5A, 16);
  buffer.EndWrite(16);
  ASSERT_NE(buffer.GetDataBuffer(), nullptr);
  // Not an exact match, because the pool may answer with a somewhat larger free buffer.
  EXPECT_GE(buffer.GetDataBuffer()->GetSize(), 128u);
  const std::vector<uint8_t> got = f.ReadBack(*buffer.GetDataBuffer());
  // Checks only bytes 32 to 47; the others were never written to the new storage, so their
  // contents are not defined.
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 32, got.begin() + 48), std::vector<uint8_t>(16, 0x5A));
  EXPECT_EQ(f.gl.api->gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
