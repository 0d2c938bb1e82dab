// Throughput of the threaded stream buffer from one writer thread to one reader thread, beside a widely
// used concurrent queue carrying the same bytes between two threads, and beside a plain memcpy of the
// same bytes on one thread as the upper bound. Every benchmark moves 8-byte values, 64-byte blocks or
// 4 KiB blocks; the reader copies each out, as a consumer of the bytes would. Both rings hold 1 MiB:
// the queue is unbounded, so its writer holds back once 1 MiB is queued. A bare transport runs beside
// them as a reference: the same two copies through 1 MiB of memory between the same two threads, handed
// over with nothing but a release store of each side's total every 16 KiB and the other side spinning
// on it (no wrapping rule, no alignment, no sleeping: after as many re-checks as the stream buffer makes
// before it sleeps, a waiting side only yields its core), the least any ring between two threads does. It
// shows how much of the distance to memcpy is the bytes' move between the cores. At the end the
// program prints our wall-clock time per byte as ratios of the peer's, of memcpy's and of the bare
// transport's.
#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr uint32_t kRingBytes = 1u << 20;
// Each side hands its progress over after this many bytes.
constexpr uint32_t kPublishEvery = 16u << 10;

struct alignas(16) Chunk {
  uint8_t bytes[64];
};

ThreadedStreamBuffer* gStream = nullptr;
// The bare transport's memory and the two totals, each total on a line of its own.
uint8_t* gBareRing = nullptr;
struct alignas(64) BareTotal {
  std::atomic<uint64_t> bytes{0};
};
BareTotal gBareProduced;
BareTotal gBareConsumed;
moodycamel::ConcurrentQueue<Chunk>* gChunkQueue = nullptr;
moodycamel::ConcurrentQueue<uint64_t>* gValueQueue = nullptr;
std::vector<uint8_t>* gSource = nullptr;
std::vector<uint8_t>* gDestination[2] = {nullptr, nullptr};

// The offset of the next block in the source and destination arrays, cycling through 1 MiB.
uint32_t NextOffset(uint32_t& offset, uint32_t size) {
  const uint32_t at = offset;
  offset += size;
  if (offset + size > kRingBytes) offset = 0;
  return at;
}

void StreamOurs(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  const bool writer = state.thread_index() == 0;
  uint8_t* mine = writer ? gSource->data() : gDestination[0]->data();
  uint32_t offset = 0;
  uint32_t sincePublish = 0;
  uint64_t sum = 0;
  benchmark::IterationCount done = 0;
  for (auto _ : state) {
    if (writer) {
      if (size == 8) {
        gStream->WriteValueType<uint64_t>(sum++);
      } else {
        std::memcpy(gStream->GetWriteDataPointer(size, 16), mine + NextOffset(offset, size), size);
      }
      // The loop ends at a barrier of both threads: the last bytes must be published inside it.
      sincePublish += size;
      ++done;
      if (sincePublish >= kPublishEvery || done == state.max_iterations) {
        gStream->PublishWrites();
        sincePublish = 0;
      }
    } else {
      if (size == 8) {
        sum += gStream->ReadValueType<uint64_t>();
      } else {
        std::memcpy(mine + NextOffset(offset, size), gStream->GetReadDataPointer(size, 16), size);
      }
      sincePublish += size;
      if (sincePublish >= kPublishEvery) {
        gStream->PublishReads();
        sincePublish = 0;
      }
    }
  }
  if (!writer) {
    gStream->PublishReads();
    state.SetItemsProcessed(state.iterations() * size);
  }
  benchmark::DoNotOptimize(sum);
}

void StreamBare(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  const bool writer = state.thread_index() == 0;
  uint8_t* mine = writer ? gSource->data() : gDestination[0]->data();
  // Each run starts both totals at 0; the other thread first reads them after the loop's start barrier.
  if (writer) {
    gBareProduced.bytes.store(0, std::memory_order_relaxed);
    gBareConsumed.bytes.store(0, std::memory_order_relaxed);
  }
  uint64_t position = 0;
  uint64_t limit = writer ? kRingBytes : 0;
  uint32_t offset = 0;
  uint32_t sincePublish = 0;
  uint64_t sum = 0;
  benchmark::IterationCount done = 0;
  for (auto _ : state) {
    // The sizes divide the ring, so no block straddles its end.
    uint8_t* at = gBareRing + position % kRingBytes;
    if (writer) {
      for (int32_t rechecks = 0; position + size > limit; ++rechecks) {
        if (rechecks >= ThreadedStreamBuffer::kDefaultSpinCount) std::this_thread::yield();
        limit = gBareConsumed.bytes.load(std::memory_order_acquire) + kRingBytes;
      }
      if (size == 8) {
        const uint64_t value = sum++;
        std::memcpy(at, &value, 8);
      } else {
        std::memcpy(at, mine + NextOffset(offset, size), size);
      }
    } else {
      for (int32_t rechecks = 0; position + size > limit; ++rechecks) {
        if (rechecks >= ThreadedStreamBuffer::kDefaultSpinCount) std::this_thread::yield();
        limit = gBareProduced.bytes.load(std::memory_order_acquire);
      }
      if (size == 8) {
        uint64_t value;
        std::memcpy(&value, at, 8);
        sum += value;
      } else {
        std::memcpy(mine + NextOffset(offset, size), at, size);
      }
    }
    position += size;
    sincePublish += size;
    ++done;
    if (sincePublish >= kPublishEvery || done == state.max_iterations) {
      (writer ? gBareProduced : gBareConsumed).bytes.store(position, std::memory_order_release);
      sincePublish = 0;
    }
  }
  if (!writer) state.SetItemsProcessed(state.iterations() * size);
  benchmark::DoNotOptimize(sum);
}

void StreamPeer(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  const bool writer = state.thread_index() == 0;
  uint8_t* mine = writer ? gSource->data() : gDestination[1]->data();
  uint32_t offset = 0;
  uint32_t sinceCheck = 0;
  uint64_t sum = 0;
  moodycamel::ProducerToken producer(size == 8 ? moodycamel::ProducerToken(*gValueQueue)
                                               : moodycamel::ProducerToken(*gChunkQueue));
  moodycamel::ConsumerToken consumer(size == 8 ? moodycamel::ConsumerToken(*gValueQueue)
                                               : moodycamel::ConsumerToken(*gChunkQueue));
  const size_t chunks = size / sizeof(Chunk);
  for (auto _ : state) {
    if (writer) {
      if ((sinceCheck += size) >= kPublishEvery) {
        sinceCheck = 0;
        const size_t limit = size == 8 ? kRingBytes / 8 : kRingBytes / sizeof(Chunk);
        while ((size == 8 ? gValueQueue->size_approx() : gChunkQueue->size_approx()) > limit) SpinWaitHint();
      }
      if (size == 8) {
        gValueQueue->enqueue(producer, sum++);
      } else {
        gChunkQueue->enqueue_bulk(producer, reinterpret_cast<const Chunk*>(mine + NextOffset(offset, size)),
                                  chunks);
      }
    } else {
      if (size == 8) {
        uint64_t value;
        while (!gValueQueue->try_dequeue(consumer, value)) SpinWaitHint();
        sum += value;
      } else {
        Chunk* out = reinterpret_cast<Chunk*>(mine + NextOffset(offset, size));
        for (size_t got = 0; got < chunks;) {
          const size_t n = gChunkQueue->try_dequeue_bulk(consumer, out + got, chunks - got);
          if (n == 0) SpinWaitHint();
          got += n;
        }
      }
    }
  }
  if (!writer) state.SetItemsProcessed(state.iterations() * size);
  benchmark::DoNotOptimize(sum);
}

void CopyMemcpy(benchmark::State& state) {
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  uint32_t offset = 0;
  for (auto _ : state) {
    const uint32_t at = NextOffset(offset, size);
    std::memcpy(gDestination[0]->data() + at, gSource->data() + at, size);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * size);
}

// Wall-clock nanoseconds per byte: the reporter gives time per item and thread.
double NsPerByte(const RatioReporter& reporter, const char* name, const std::string& args, int threads) {
  const double ns = reporter.NsPerItem(name, args, threads);
  return ns < 0 ? -1.0 : ns / threads;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nWall-clock time per byte between two threads; ours as a ratio of the peer's and of memcpy's\n");
  for (const char* size : {"8", "64", "4096"}) {
    const double ours = NsPerByte(reporter, "stream/threadedstreambuffer", size, 2);
    const double peer = NsPerByte(reporter, "stream/concurrentqueue", size, 2);
    const double copy = NsPerByte(reporter, "stream/memcpy", size, 1);
    if (ours < 0 || peer <= 0 || copy <= 0) continue;
    std::printf("  %4s-byte items: %7.4f ns/B vs queue %7.4f ns/B: ratio %.2f; vs memcpy %7.4f ns/B: ratio %.2f\n",
                size, ours, peer, ours / peer, copy, ours / copy);
  }
  std::printf("\nThe bare transport between the same two threads, as a ratio of memcpy's; ours as a ratio of it\n");
  for (const char* size : {"8", "64", "4096"}) {
    const double ours = NsPerByte(reporter, "stream/threadedstreambuffer", size, 2);
    const double bare = NsPerByte(reporter, "stream/bare", size, 2);
    const double copy = NsPerByte(reporter, "stream/memcpy", size, 1);
    if (ours < 0 || bare <= 0 || copy <= 0) continue;
    std::printf("  %4s-byte items: bare %7.4f ns/B: %.2f of memcpy; ours %.2f of the bare transport\n", size, bare,
                bare / copy, ours / bare);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, kRingBytes);
  gStream = &stream;
  gChunkQueue = new moodycamel::ConcurrentQueue<Chunk>();
  gValueQueue = new moodycamel::ConcurrentQueue<uint64_t>();
  std::vector<uint8_t> source(kRingBytes, 0x5A);
  std::vector<uint8_t> destination0(kRingBytes);
  std::vector<uint8_t> destination1(kRingBytes);
  gSource = &source;
  gDestination[0] = &destination0;
  gDestination[1] = &destination1;
  std::vector<uint8_t> bareRing(kRingBytes + 64);
  // On a line boundary, as the stream buffer's storage is.
  gBareRing = bareRing.data() + (64 - reinterpret_cast<uintptr_t>(bareRing.data()) % 64) % 64;

  for (int size : {8, 64, 4096}) {
    benchmark::RegisterBenchmark("stream/threadedstreambuffer", StreamOurs)->Arg(size)->Threads(2)->UseRealTime();
    benchmark::RegisterBenchmark("stream/concurrentqueue", StreamPeer)->Arg(size)->Threads(2)->UseRealTime();
    benchmark::RegisterBenchmark("stream/bare", StreamBare)->Arg(size)->Threads(2)->UseRealTime();
    benchmark::RegisterBenchmark("stream/memcpy", CopyMemcpy)->Arg(size);
  }

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  delete gValueQueue;
  delete gChunkQueue;
  return result;
}
