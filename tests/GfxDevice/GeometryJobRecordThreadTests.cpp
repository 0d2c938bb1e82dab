// Geometry jobs given to the client device read their records until they end, as with a device driven
// directly: a job held back until the client has returned (and, threaded, until the render thread has
// moved on) still finds its record, unthreaded and over the render thread's ring. Jobs filling a dynamic
// chunk have ended when the client returns, since their caller goes on to reuse what they read. A buffer
// job naming a fence runs only after the fenced work, whose result it writes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "tests/GfxDevice/ThreadedClientSupport.h"

namespace {

std::atomic<bool> gRelease{false};
std::atomic<int> gFinished{0};

struct HeldRecord {
  uint32_t value;
};

// Waits until the test lets it go, then reads its record's user data and writes through its output.
void HeldJob(void* data) {
  while (!gRelease.load(std::memory_order_acquire)) std::this_thread::yield();
  auto* job = static_cast<GeometryJobData*>(data);
  const auto* record = static_cast<const HeldRecord*>(job->userData);
  if (job->output->vertexData != nullptr) std::memcpy(job->output->vertexData, &record->value, 4);
  job->output->vertexBytesWritten = 4;
  gFinished.fetch_add(1, std::memory_order_acq_rel);
}

TEST(GeometryJobRecordThreads, AHeldJobStillReadsItsRecordAfterTheClientReturned) {
  ScopedJobSystem jobs(2);
  threaded_test::BackEndScope backEnd;
  for (int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    gRelease = false;
    gFinished = 0;
    auto* client = dynamic_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, flags));
    ASSERT_NE(client, nullptr);
    GfxBuffer* vertices = client->CreateVertexBuffer();
    client->UpdateBuffer(vertices, 1, 0, 16, nullptr, 0);
    HeldRecord record{0xC0FFEE};
    GeometryJobOutput output{};
    std::vector<GeometryJobData> data(1);
    data[0] = {1, &output, vertices, 0, 16, nullptr, 0, 0, 0, 0, &record, {}};
    client->AddGeometryJobs(&HeldJob, data.data(), 1);
    client->FinishRendering();
    // The caller's records are its own again, proxies and all.
    EXPECT_EQ(data[0].vertexBuffer, vertices);
    // Whatever the client or the render thread made for the call is behind them now.
    dynamic_array<uint8_t> churn(kMemTempAlloc);
    churn.resize_initialized(4096, 0xAB);
    gRelease.store(true, std::memory_order_release);
    client->EndAllGeometryJobs();
    client->FinishRendering();
    while (gFinished.load(std::memory_order_acquire) == 0) std::this_thread::yield();
    auto* real = static_cast<SystemMemoryBuffer*>(static_cast<gfx_threaded::ThreadedBuffer*>(vertices)->real);
    ASSERT_NE(real, nullptr);
    uint32_t first = 0;
    std::memcpy(&first, real->bytes.data(), 4);
    EXPECT_EQ(first, 0xC0FFEEu);
    client->DeleteBuffer(vertices);
    DeleteObjectWithLabel(client, kMemGfxDevice);
  }
}


std::atomic<int> gChunkJobsRun{0};
std::atomic<int> gChunkJobsAstray{0};

struct ChunkRecord {
  uint32_t value;
};

// Writes its record's value over its share of the chunk; counts a record that is no longer its own.
void ChunkJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  const auto* record = static_cast<const ChunkRecord*>(job->userData);
  if (record == nullptr || record->value != job->vertexStride * 1000 + job->vertexSize) {
    gChunkJobsAstray.fetch_add(1, std::memory_order_relaxed);
  } else if (job->output->vertexData != nullptr) {
    auto* words = static_cast<uint32_t*>(job->output->vertexData);
    for (uint32_t i = 0; i < job->vertexSize / 4; ++i) words[i] = record->value;
    job->output->vertexBytesWritten = job->vertexSize;
  }
  gChunkJobsRun.fetch_add(1, std::memory_order_acq_rel);
}

TEST(GeometryJobRecordThreads, DynamicChunkJobsThroughTheClientHaveRunWhenItReturns) {
  ScopedJobSystem jobs(4);
  threaded_test::BackEndScope backEnd;
  for (int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    auto* client = dynamic_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, flags));
    ASSERT_NE(client, nullptr);
    constexpr int kJobs = 64;
    for (int round = 0; round < 20; ++round) {
      gChunkJobsRun = 0;
      gChunkJobsAstray = 0;
      std::vector<GeometryJobOutput> outputs(kJobs);
      std::vector<ChunkRecord> records(kJobs);
      std::vector<GeometryJobData> data(kJobs);
      for (int i = 0; i < kJobs; ++i) {
        const uint32_t bytes = 256 + 4 * static_cast<uint32_t>(i);
        records[i].value = 4 * 1000 + bytes;
        data[i] = GeometryJobData{};
        data[i].jobID = 7;
        data[i].output = &outputs[i];
        data[i].vertexStride = 4;
        data[i].vertexSize = bytes;
        data[i].userData = &records[i];
      }
      DynamicVBOChunk chunk;
      client->AddGeometryJobsDynamic(&ChunkJob, data.data(), kJobs, kPrimitiveTriangles, chunk);
      ASSERT_NE(chunk.vertices, nullptr);
      const int runAtReturn = gChunkJobsRun.load(std::memory_order_acquire);
      // The caller's records are its own again: a job reading them now would find another record.
      for (GeometryJobData& job : data) job.userData = nullptr;
      client->EndGeometryJob(7);
      client->FinishRendering();
      while (gChunkJobsRun.load(std::memory_order_acquire) < kJobs) std::this_thread::yield();
      ASSERT_EQ(runAtReturn, kJobs) << "round " << round;
      ASSERT_EQ(gChunkJobsAstray.load(), 0) << "round " << round;
    }
    DeleteObjectWithLabel(client, kMemGfxDevice);
  }
}

std::atomic<uint32_t> gProduced{0};

// Held until the test lets it go, then leaves the value its consumer writes.
void ProducerJob(void*) {
  while (!gRelease.load(std::memory_order_acquire)) std::this_thread::yield();
  gProduced.store(0xBEEF, std::memory_order_relaxed);
}

void ConsumerJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  const uint32_t value = gProduced.load(std::memory_order_relaxed);
  if (job->output->vertexData != nullptr) std::memcpy(job->output->vertexData, &value, 4);
  gFinished.fetch_add(1, std::memory_order_acq_rel);
}

TEST(GeometryJobRecordThreads, ABufferJobWaitsForTheFenceItNames) {
  ScopedJobSystem jobs(3);
  gRelease = false;
  gFinished = 0;
  gProduced = 0;
  NullGfxDevice device;
  GfxBuffer* vertices = device.CreateVertexBuffer();
  device.UpdateBuffer(vertices, 1, 0, 16, nullptr, 0);
  JobFence produced;
  ScheduleJob(produced, &ProducerJob, nullptr, kJobScheduleKickNow);
  GeometryJobOutput output{};
  GeometryJobData data{};
  data.jobID = device.GetGeometryJobHandles().Allocate();
  data.output = &output;
  data.vertexBuffer = vertices;
  data.vertexSize = 16;
  data.dependsOn = produced;
  device.AddGeometryJobs(&ConsumerJob, &data, 1);
  // Mapped at once, on this thread; the write waits for the held producer, so nothing has run.
  ASSERT_NE(output.vertexData, nullptr);
  EXPECT_EQ(gFinished.load(std::memory_order_acquire), 0);
  gRelease.store(true, std::memory_order_release);
  device.EndGeometryJob(data.jobID);
  EXPECT_EQ(gFinished.load(std::memory_order_acquire), 1);
  uint32_t first = 0;
  std::memcpy(&first, static_cast<SystemMemoryBuffer*>(vertices)->bytes.data(), 4);
  EXPECT_EQ(first, 0xBEEFu);
  SyncFence(produced);
  device.GetGeometryJobHandles().Free(data.jobID);
  device.DeleteBuffer(vertices);
}

}  // namespace
