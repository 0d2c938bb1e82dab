// Geometry jobs of the OpenGL ES device on worker threads: the device maps each job's ranges on the
// context's thread before the job is scheduled, the workers write only there, and ending the jobs
// unmaps on the context's thread. What the GPU then holds is exactly what the workers wrote. (llvmpipe
// renders on the calling thread with LP_NUM_THREADS=0, so the sanitizer sees only our threads.)
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <vector>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "tests/Foundation/Jobs/JobTestSupport.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::DeviceFixture;

constexpr uint32_t kJobs = 64;
constexpr uint32_t kVertexBytes = 256, kIndexBytes = 64;
// Relaxed order is enough for a plain tally: no other data is published through it, and it is read
// only after the last frame's jobs have ended.
std::atomic<int> gOnWorkers{0};
Thread::ThreadID gMainThread;

// The patterns tell jobs apart, so a range handed to the wrong job shows up as wrong bytes. Vertex
// bytes wrap at 256: job 40 starts at 280, stored as 24, and since 7 is odd no two of the 64 jobs
// share a start. Indices never wrap: the largest is 63 * 100 + 31 = 6331.
void FillJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  if (!pthread_equal(Thread::GetCurrentThreadID(), gMainThread)) gOnWorkers.fetch_add(1, std::memory_order_relaxed);
  GeometryJobOutput* out = job->output;
  if (out->vertexData == nullptr || out->indexData == nullptr) return;
  auto* vertices = static_cast<uint8_t*>(out->vertexData);
  for (uint32_t i = 0; i < out->vertexCapacity; ++i) vertices[i] = static_cast<uint8_t>(job->jobID * 7 + i);
  auto* indices = static_cast<uint16_t*>(out->indexData);
  // The capacity is in bytes and an index takes two, so 64 bytes hold 32 indices.
  for (uint32_t i = 0; i < out->indexCapacity / 2; ++i) indices[i] = static_cast<uint16_t>(job->jobID * 100 + i);
  out->vertexBytesWritten = out->vertexCapacity;
  out->indexBytesWritten = out->indexCapacity;
}

// The copy must finish before the unmap, which ends the pointer's life. If mapping fails the
// result stays all zeros, which does not match the pattern.
std::vector<uint8_t> ReadBack(ApiLayerGLES& api, GfxBuffer* buffer, int kind, size_t size) {
  const uint32_t name = GetGLBufferName(buffer);
  std::vector<uint8_t> bytes(size);
  const void* mapped = api.MapBufferRange(name, kind, 0, size, GL_MAP_READ_BIT);
  if (mapped != nullptr) std::memcpy(bytes.data(), mapped, size);
  api.UnmapBuffer(name, kind);
  return bytes;
}

TEST(GLESDeviceThreads, GeometryJobsOnWorkersFillTheRangesTheDeviceMapped) {
  // The last 0 keeps a value already set in the environment. This has to precede the fixture,
  // whose context starts the renderer.
  setenv("LP_NUM_THREADS", "0", 0);
  ScopedJobSystem jobs(4);
  // Set before any job is scheduled, because FillJob reads it without a lock.
  gMainThread = Thread::GetCurrentThreadID();
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  std::vector<GfxBuffer*> vertexBuffers, indexBuffers;
  for (uint32_t i = 0; i < kJobs; ++i) {
    vertexBuffers.push_back(device.CreateVertexBuffer());
    indexBuffers.push_back(device.CreateIndexBuffer());
    device.UpdateBuffer(vertexBuffers.back(), 1, 0, kVertexBytes, nullptr, 0);
    device.UpdateBuffer(indexBuffers.back(), 1, 0, kIndexBytes, nullptr, 0);
  }
  gOnWorkers = 0;
  for (int frame = 0; frame < 3; ++frame) {
    // Jobs hold pointers into both vectors, so neither may be resized or destroyed before
    // EndAllGeometryJobs.
    std::vector<GeometryJobOutput> outputs(kJobs);
    std::vector<GeometryJobData> data(kJobs);
    for (uint32_t i = 0; i < kJobs; ++i)
      data[i] = {i, &outputs[i], vertexBuffers[i], 0, kVertexBytes, indexBuffers[i], 0, kIndexBytes, 0, 0, nullptr, {}};
    device.BeginFrame();
    device.AddGeometryJobs(&FillJob, data.data(), kJobs);
    // Gives the workers time to take jobs before this thread ends them; otherwise the count
    // checked at the end could stay 0.
    Thread::Sleep(0.005);
    device.EndAllGeometryJobs();
    for (uint32_t i = 0; i < kJobs; ++i) {
      ASSERT_NE(outputs[i].vertexData, nullptr) << i;
      const std::vector<uint8_t> vertices = ReadBack(device.Api(), vertexBuffers[i], kGLBufferArray, kVertexBytes);
      const std::vector<uint8_t> indices = ReadBack(device.Api(), indexBuffers[i], kGLBufferElementArray, kIndexBytes);
      size_t wrong = 0;
      for (uint32_t b = 0; b < kVertexBytes; ++b) wrong += vertices[b] != static_cast<uint8_t>(i * 7 + b);
      for (uint32_t k = 0; k < kIndexBytes / 2; ++k) {
        uint16_t index;
        std::memcpy(&index, indices.data() + k * 2, 2);
        wrong += index != static_cast<uint16_t>(i * 100 + k);
      }
      ASSERT_EQ(wrong, 0u) << "job " << i << ", frame " << frame;
    }
    device.EndFrame();
  }
  // How many jobs land on workers varies from run to run, so one among the 192 is enough.
  EXPECT_GT(gOnWorkers.load(), 0);
  for (uint32_t i = 0; i < kJobs; ++i) {
    device.DeleteBuffer(vertexBuffers[i]);
    device.DeleteBuffer(indexBuffers[i]);
  }
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
