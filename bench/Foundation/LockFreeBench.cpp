// The lock-free queue against a widely used concurrent queue, and the fixed-block pool against the
// labelled default allocator, measured in the same run. The queue runs on 1 and 8 threads, each thread
// enqueuing one value and dequeuing one in turn on a queue all threads share. The pool is single-threaded
// by design and takes a batch of blocks, then frees them in reverse, as its users do. At the end the
// program prints our time per operation pair as a ratio of the peer's.
#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Concurrency/LockFreeQueue.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kPoolBatch = 16;

LockFreeQueue* gQueue = nullptr;
// Nodes the queue benchmark threads hold when they finish. They are freed only after every run: a
// thread still dequeuing may read a node another thread has just let go of.
LockFreeStack* gSpareNodes = nullptr;
moodycamel::ConcurrentQueue<uintptr_t>* gPeerQueue = nullptr;

AtomicNode* TakeNode() {
  if (AtomicNode* node = gSpareNodes->Pop()) return node;
  void* memory = AllocateWithLabel(sizeof(AtomicNode), 16, kMemThread, 0, "", __LINE__);
  return new (memory) AtomicNode{nullptr, {nullptr, nullptr, nullptr}};
}

void QueueOurs(benchmark::State& state) {
  AtomicNode* node = TakeNode();
  uintptr_t value = 0;
  for (auto _ : state) {
    node->SetData(0, reinterpret_cast<void*>(++value));
    gQueue->Enqueue(node);
    // Every thread enqueues before it dequeues, so the queue holds at least this thread's element.
    while ((node = gQueue->Dequeue()) == nullptr) SpinWaitHint();
    benchmark::DoNotOptimize(node->GetData(0));
  }
  gSpareNodes->Push(node);
  state.SetItemsProcessed(state.iterations());
}

void QueuePeer(benchmark::State& state) {
  uintptr_t value = 0;
  uintptr_t out = 0;
  for (auto _ : state) {
    gPeerQueue->enqueue(++value);
    while (!gPeerQueue->try_dequeue(out)) SpinWaitHint();
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void PoolOurs(benchmark::State& state) {
  MemoryPool pool(false, "bench", static_cast<int>(state.range(0)), 32768, kMemPoolAlloc);
  void* blocks[kPoolBatch];
  for (auto _ : state) {
    for (void*& block : blocks) block = pool.AllocateBlock();
    benchmark::DoNotOptimize(blocks);
    for (int i = kPoolBatch - 1; i >= 0; --i) pool.Deallocate(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * kPoolBatch);
}

void PoolPeerDefault(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  void* blocks[kPoolBatch];
  for (auto _ : state) {
    for (void*& block : blocks) block = AllocateWithLabel(size, 16, kMemDefault, 0, "", __LINE__);
    benchmark::DoNotOptimize(blocks);
    for (int i = kPoolBatch - 1; i >= 0; --i) FreeWithLabel(blocks[i], kMemDefault);
  }
  state.SetItemsProcessed(state.iterations() * kPoolBatch);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation pair, ours as a ratio of the peer's (below 1: ours is faster)\n");
  for (int threads : {1, 8}) {
    PrintRatioLine(reporter, "queue enqueue+dequeue, " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"),
               "queue/lockfree", "queue/concurrentqueue", "", threads);
  }
  for (const char* size : {"24", "264"})
    PrintRatioLine(reporter, std::string("pool allocate+free, ") + size + " bytes", "pool/memorypool", "pool/default", size, 1);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  gQueue = LockFreeQueue::Create();
  gSpareNodes = LockFreeStack::Create();
  gPeerQueue = new moodycamel::ConcurrentQueue<uintptr_t>();

  benchmark::RegisterBenchmark("queue/concurrentqueue", QueuePeer)->Threads(1)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("queue/lockfree", QueueOurs)->Threads(1)->Threads(8)->UseRealTime();
  benchmark::RegisterBenchmark("pool/default", PoolPeerDefault)->Arg(24)->Arg(264);
  benchmark::RegisterBenchmark("pool/memorypool", PoolOurs)->Arg(24)->Arg(264);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);

  delete gPeerQueue;
  while (AtomicNode* node = gSpareNodes->Pop()) FreeWithLabel(node, kMemThread);
  LockFreeStack::Destroy(gSpareNodes);
  LockFreeQueue::Destroy(gQueue);
  return result;
}
