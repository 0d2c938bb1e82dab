// Vertex data filled by worker threads into a range the GL thread mapped: the mapping is begun and
// ended on the context's thread only, the workers write disjoint parts of it, and what the GPU gets is
// exactly what they wrote. (llvmpipe renders on the calling thread with LP_NUM_THREADS=0, so the
// sanitizer sees only our threads.)
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

TEST(MappedBufferWorkers, WorkersFillDisjointPartsOfOneMappedRange) {
  setenv("LP_NUM_THREADS", "0", 0);
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  constexpr int kWorkers = 4;
  constexpr size_t kSlice = 4096;
  constexpr size_t kSize = kWorkers * kSlice;
  for (bool mapping : {true, false}) {
    GetGraphicsCaps().gles.hasMapBufferRange = mapping;
    DrawBufferGLES buffer(kGfxBufferVertex);
    buffer.Update(1, 0, kSize, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
      uint8_t* target = static_cast<uint8_t*>(buffer.BeginWrite(0, 0));
      ASSERT_NE(target, nullptr);
      std::vector<std::thread> workers;
      for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([target, w, frame] {
          for (size_t i = 0; i < kSlice; ++i) target[w * kSlice + i] = static_cast<uint8_t>(w * 31 + frame + i);
        });
      }
      for (std::thread& worker : workers) worker.join();
      buffer.EndWrite(kSize);
      buffer.GetDataBuffer()->RecordRender();
      GetBufferManagerGLES().AdvanceFrame();

      const void* mapped = api.MapBufferRange(buffer.GetDataBuffer()->GetName(), kGLBufferArray, 0, kSize,
                                              GL_MAP_READ_BIT);
      ASSERT_NE(mapped, nullptr);
      const uint8_t* bytes = static_cast<const uint8_t*>(mapped);
      size_t wrong = 0;
      for (int w = 0; w < kWorkers; ++w)
        for (size_t i = 0; i < kSlice; ++i)
          if (bytes[w * kSlice + i] != static_cast<uint8_t>(w * 31 + frame + i)) ++wrong;
      api.UnmapBuffer(buffer.GetDataBuffer()->GetName(), kGLBufferArray);
      EXPECT_EQ(wrong, 0u) << (mapping ? "mapped" : "staged") << ", frame " << frame;
    }
  }
  DestroyBufferManagerGLES();
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
