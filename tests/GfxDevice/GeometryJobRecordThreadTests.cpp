// Geometry jobs given to the client device read their records until they end, as with a device driven
// directly: a job held back until the client has returned (and, threaded, until the render thread has
// moved on) still finds its record, unthreaded and over the render thread's ring.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ClientGfxDevice.h"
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
    data[0] = {1, &output, vertices, 0, 16, nullptr, 0, 0, 0, 0, &record};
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

}  // namespace
