/*
 * Uses the device and the dynamic vertex buffer from several threads at once and checks that no ID
 * is given out twice and no job's output is lost. The ID tests hold their threads at an atomic
 * flag so that they start together, let each one fill its own vector, and read the vectors only
 * after joining. The job test hands ranges of two buffers to worker threads and reads them back
 * once all jobs have ended. Its job function reports through globals indexed by job ID, which must
 * be set up before the jobs are added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <set>
#include <thread>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace {

// The two ID counters may be used from any thread: eight threads at once never get the same ID.
TEST(GfxDeviceThreads, IdentifiersFromEightThreadsAreAllDistinct) {
  NullGfxDevice device;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  // The outer vectors get their full size before any thread starts, and each thread appends only
  // to its own entry, so no lock is needed.
  std::vector<std::vector<uint32_t>> textures(kThreads), buffers(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        textures[t].push_back(device.CreateTextureID());
        buffers[t].push_back(device.CreateComputeBufferID());
      }
    });
  go.store(true, std::memory_order_release);
  for (std::thread& thread : threads) thread.join();
  // Textures and compute buffers count separately, so the same number may turn up in both; each
  // kind is checked by itself.
  for (const auto* all : {&textures, &buffers}) {
    std::set<uint32_t> distinct;
    for (const std::vector<uint32_t>& ids : *all) {
      EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));  // each thread sees its IDs rise
      distinct.insert(ids.begin(), ids.end());
    }
    // is_sorted lets equal neighbours pass, so this size is what catches duplicates: 8 * 2000 =
    // 16000 distinct IDs.
    EXPECT_EQ(distinct.size(), size_t{kThreads} * kPerThread);
    EXPECT_EQ(distinct.count(0u), 0u);
  }
}

// Chunk IDs drawn from four threads at once, and by GetChunk beside them on this thread: every ID of the
// frame once, each thread's rising, all tagged with the frame; the next frame starts again at 0.
TEST(GfxDeviceThreads, ChunkIDsFromFourThreadsAreTheFramesIDsOnceEach) {
  NullGfxDevice device;
  GenericDynamicVBO vbo(device, 2, 1024, 256);
  vbo.NewFrame(1);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3000;
  constexpr int kOnThisThread = 50;
  std::vector<std::vector<DynamicVBOChunk>> drawn(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        DynamicVBOChunk chunk;
        vbo.NewChunkID(chunk);
        drawn[t].push_back(chunk);
      }
    });
  go.store(true, std::memory_order_release);
  std::vector<int32_t> mine;
  for (int i = 0; i < kOnThisThread; ++i) {
    DynamicVBOChunk chunk;
    // Chunks are taken and released on this thread alone; only the ID counter behind them is
    // shared with the four others.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, 4, 6);
    mine.push_back(chunk.handle);
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<int32_t> all(mine);
  for (const std::vector<DynamicVBOChunk>& chunks : drawn) {
    for (size_t i = 0; i < chunks.size(); ++i) {
      EXPECT_EQ(chunks[i].frame, drawn[0][0].frame);
      EXPECT_TRUE(vbo.IsHandleValid(chunks[i]));
      if (i > 0) {
        EXPECT_LT(chunks[i - 1].handle, chunks[i].handle);
      }
      all.push_back(chunks[i].handle);
    }
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), size_t{kThreads} * kPerThread + kOnThisThread);
  // Once sorted, ID i has to sit at position i, which rules out both gaps and repeats among the 4
  // * 3000 + 50 = 12050 IDs.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], static_cast<int32_t>(i));
  vbo.NewFrame(2);
  EXPECT_FALSE(vbo.IsHandleValid(drawn[0][0]));
  DynamicVBOChunk next;
  vbo.NewChunkID(next);
  // Handle 0 is given out again, so the frame tag is what tells a stale chunk from a current one.
  EXPECT_EQ(next.handle, 0);
  EXPECT_NE(next.frame, drawn[0][0].frame);
}

// Atomic because workers write these while the main thread may be running jobs too. The count,
// rather than a flag, shows a job that ran twice.
struct JobRecord {
  std::atomic<int> runs{0};
  std::atomic<bool> onWorker{false};
};
// Indexed by job ID, so it needs at least as many entries as the test has jobs.
JobRecord gJobRecords[500];
Thread::ThreadID gMainThread;

// Word i of a job's vertices is jobID * 1000 + i. With 64 bytes a job has 16 words, so job 3
// writes 3000 to 3015 and no two jobs share a value.
void FillJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  JobRecord& record = gJobRecords[job->jobID];
  record.runs.fetch_add(1, std::memory_order_relaxed);
  // The main thread can run jobs itself while it waits, so this notes whether another thread did.
  // Thread IDs are compared with pthread_equal, as pthread_t is an opaque type.
  if (!pthread_equal(Thread::GetCurrentThreadID(), gMainThread)) record.onWorker.store(true, std::memory_order_relaxed);
  GeometryJobOutput* out = job->output;
  if (out->vertexData == nullptr || out->indexData == nullptr) return;
  auto* vertices = static_cast<uint32_t*>(out->vertexData);
  for (uint32_t i = 0; i < out->vertexCapacity / 4; ++i) vertices[i] = job->jobID * 1000 + i;
  auto* indices = static_cast<uint16_t*>(out->indexData);
  for (uint32_t i = 0; i < out->indexCapacity / 2; ++i) indices[i] = static_cast<uint16_t>(job->jobID);
  out->vertexBytesWritten = out->vertexCapacity;
  out->indexBytesWritten = out->indexCapacity;
}

// 500 jobs write their own ranges of two shared buffers on the workers; EndAllGeometryJobs waits for
// each, ends the writes, and leaves every byte the job wrote for the main thread to read.
TEST(GfxDeviceThreads, FiveHundredGeometryJobsOnWorkersEndedTogether) {
  // Declared before the device, and so destroyed after it: the workers exist for as long as the
  // device does.
  ScopedJobSystem jobs(4);
  // Jobs read this without a lock, so it has to be set before the first one is added.
  gMainThread = Thread::GetCurrentThreadID();
  NullGfxDevice device;
  constexpr uint32_t kJobs = 500;
  constexpr uint32_t kVertexBytes = 64, kIndexBytes = 16;
  GfxBuffer* vertices = device.CreateVertexBuffer();
  GfxBuffer* indices = device.CreateIndexBuffer();
  device.UpdateBuffer(vertices, 1, 0, kJobs * kVertexBytes, nullptr, 0);
  device.UpdateBuffer(indices, 1, 0, kJobs * kIndexBytes, nullptr, 0);
  std::vector<GeometryJobOutput> outputs(kJobs);
  std::vector<GeometryJobData> data(kJobs);
  for (uint32_t i = 0; i < kJobs; ++i) {
    // The records are globals and keep their values if the test is run again in the same process.
    gJobRecords[i].runs = 0;
    gJobRecords[i].onWorker = false;
    data[i] = {i, &outputs[i], vertices, i * kVertexBytes, kVertexBytes, indices, i * kIndexBytes, kIndexBytes, 0, 0,
               nullptr, {}};
  }
  device.AddGeometryJobs(&FillJob, data.data(), kJobs);
  // The workers get a moment to take jobs before the main thread, waiting, runs what is left itself.
  Thread::Sleep(0.02);
  device.EndAllGeometryJobs();
  int onWorkers = 0;
  for (uint32_t i = 0; i < kJobs; ++i) {
    EXPECT_EQ(gJobRecords[i].runs.load(), 1) << i;
    EXPECT_FALSE(device.HasPendingGeometryJob(i));
    onWorkers += gJobRecords[i].onWorker.load() ? 1 : 0;
  }
  // Asks for just one job on a worker, since how the jobs are shared out depends on scheduling.
  EXPECT_GT(onWorkers, 0);
  const auto& vertexBytes = static_cast<SystemMemoryBuffer*>(vertices)->bytes;
  const auto& indexBytes = static_cast<SystemMemoryBuffer*>(indices)->bytes;
  for (uint32_t i = 0; i < kJobs; ++i) {
    uint32_t first;
    std::memcpy(&first, vertexBytes.data() + i * kVertexBytes, 4);
    ASSERT_EQ(first, i * 1000);
    uint16_t index;
    // Reads the last index of the range, at byte 14 of 16, where the vertex check reads the first
    // word: between them they cover a range's start and its end.
    std::memcpy(&index, indexBytes.data() + i * kIndexBytes + kIndexBytes - 2, 2);
    ASSERT_EQ(index, static_cast<uint16_t>(i));
  }
  device.DeleteBuffer(vertices);
  device.DeleteBuffer(indices);
}

}  // namespace
