#include "Runtime/Foundation/Concurrency/LockFreeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

// Queue nodes change hands (the enqueued node becomes the dummy, which Destroy frees), so every node
// here is a separate block under label Thread, like the queue's own dummy.
AtomicNode* NewNode(uintptr_t payload = 0) {
  void* memory = AllocateWithLabel(sizeof(AtomicNode), 16, kMemThread, 0, "", __LINE__);
  void* p = reinterpret_cast<void*>(payload);
  return new (memory) AtomicNode{nullptr, {p, p, p}};
}

void* Word(uintptr_t value) { return reinterpret_cast<void*>(value); }

class LockFreeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Queue = LockFreeQueue::Create();
    ASSERT_NE(m_Queue, nullptr);
  }
  void TearDown() override { LockFreeQueue::Destroy(m_Queue); }

  LockFreeQueue* m_Queue = nullptr;
};

TEST_F(LockFreeQueueTest, NewQueueIsEmpty) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Queue) % 16, 0u);
  EXPECT_TRUE(m_Queue->IsEmpty());
  EXPECT_EQ(m_Queue->Dequeue(), nullptr);
}

TEST_F(LockFreeQueueTest, DequeueHandsOutTheDummyCarryingThePayload) {
  AtomicNode* x = NewNode();
  x->data[0] = Word(1);
  x->data[1] = Word(2);
  x->data[2] = Word(3);
  m_Queue->Enqueue(x);
  EXPECT_FALSE(m_Queue->IsEmpty());

  AtomicNode* out = m_Queue->Dequeue();
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out, x);
  EXPECT_EQ(out->data[0], Word(1));
  EXPECT_EQ(out->data[1], Word(2));
  EXPECT_EQ(out->data[2], Word(3));
  EXPECT_TRUE(m_Queue->IsEmpty());
  EXPECT_EQ(m_Queue->Dequeue(), nullptr);

  // x stays behind as the dummy (TearDown frees it): a second element is linked behind it.
  AtomicNode* y = NewNode(7);
  m_Queue->Enqueue(y);
  EXPECT_EQ(x->next, y);
  FreeWithLabel(out, kMemThread);
  out = m_Queue->Dequeue();
  EXPECT_EQ(out, x);
  EXPECT_EQ(out->data[0], Word(7));
  FreeWithLabel(out, kMemThread);
}

TEST_F(LockFreeQueueTest, EnqueueRangeKeepsChainOrderBehindEarlierElements) {
  m_Queue->Enqueue(NewNode(10));
  AtomicNode* first = NewNode(11);
  AtomicNode* last = NewNode(12);
  first->next = last;
  last->next = first;  // garbage link: the range's end is terminated by the queue
  m_Queue->EnqueueRange(first, last);
  for (uintptr_t expected : {10u, 11u, 12u}) {
    AtomicNode* out = m_Queue->Dequeue();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->data[0], Word(expected));
    FreeWithLabel(out, kMemThread);
  }
  EXPECT_EQ(m_Queue->Dequeue(), nullptr);
}

TEST(LockFreeQueueDestroy, NullIsIgnoredAndQueuedElementsStayWithTheirOwner) {
  LockFreeQueue::Destroy(nullptr);
  LockFreeQueue* queue = LockFreeQueue::Create();
  AtomicNode element = {};
  queue->Enqueue(&element);
  // Only the dummy is the queue's; the tail is the caller's element (on the stack here: freeing it
  // would corrupt the heap, which the sanitizer builds would catch).
  LockFreeQueue::Destroy(queue);
  SUCCEED();
}

// Four producers and four consumers pass numbered values through eight recycled nodes. Every value
// must arrive exactly once, and each consumer must see each producer's values in increasing order.
struct QueueStress {
  static constexpr int kProducers = 4;
  static constexpr int kConsumers = 4;
  static constexpr int kNodes = 8;
  static constexpr uint32_t kPerProducer = 25000;

  LockFreeQueue* queue = LockFreeQueue::Create();
  LockFreeStack* freeNodes = LockFreeStack::Create();
  std::atomic<uint8_t> seen[kProducers * kPerProducer] = {};
  std::atomic<uint32_t> received{0};
  std::atomic<int> duplicates{0};
  std::atomic<int> outOfOrder{0};
  // Lost nodes or elements leave a thread waiting forever: it gives up and the test fails instead.
  std::atomic<bool> starved{false};
  static constexpr uint64_t kGiveUpSpins = 200000000;

  bool Starve(uint64_t& spins) {
    if (++spins <= kGiveUpSpins && !starved.load(std::memory_order_relaxed)) {
      SpinWaitHint();
      return false;
    }
    starved.store(true);
    return true;
  }

  struct Worker {
    QueueStress* stress;
    uint32_t index;
  };

  static void* Produce(void* userData) {
    Worker& worker = *static_cast<Worker*>(userData);
    QueueStress& s = *worker.stress;
    for (uint32_t i = 0; i < kPerProducer; ++i) {
      AtomicNode* node;
      uint64_t spins = 0;
      while ((node = s.freeNodes->Pop()) == nullptr)
        if (s.Starve(spins)) return nullptr;
      node->SetData(0, Word(worker.index));
      node->SetData(1, Word(i));
      s.queue->Enqueue(node);
    }
    return nullptr;
  }

  static void* Consume(void* userData) {
    Worker& worker = *static_cast<Worker*>(userData);
    QueueStress& s = *worker.stress;
    int64_t last[kProducers];
    for (int64_t& l : last) l = -1;
    uint64_t spins = 0;
    while (s.received.load(std::memory_order_relaxed) < kProducers * kPerProducer) {
      AtomicNode* node = s.queue->Dequeue();
      if (node == nullptr) {
        if (s.Starve(spins)) return nullptr;
        continue;
      }
      spins = 0;
      const uintptr_t producer = reinterpret_cast<uintptr_t>(node->GetData(0));
      const uintptr_t sequence = reinterpret_cast<uintptr_t>(node->GetData(1));
      s.freeNodes->Push(node);
      if (producer >= kProducers || sequence >= kPerProducer) {
        s.duplicates.fetch_add(1);  // a payload that was never enqueued
        continue;
      }
      if (static_cast<int64_t>(sequence) <= last[producer]) s.outOfOrder.fetch_add(1);
      last[producer] = static_cast<int64_t>(sequence);
      if (s.seen[producer * kPerProducer + sequence].fetch_add(1) != 0) s.duplicates.fetch_add(1);
      s.received.fetch_add(1, std::memory_order_relaxed);
    }
    return nullptr;
  }
};

TEST(LockFreeQueueStress, EightThreadsDeliverEveryValueOnceInProducerOrder) {
  auto* stress = NewObjectWithLabel<QueueStress>(kMemDefault, __FILE__, __LINE__);
  for (int i = 0; i < QueueStress::kNodes; ++i) stress->freeNodes->Push(NewNode());

  Thread threads[QueueStress::kProducers + QueueStress::kConsumers];
  QueueStress::Worker workers[QueueStress::kProducers + QueueStress::kConsumers];
  for (uint32_t t = 0; t < QueueStress::kProducers + QueueStress::kConsumers; ++t) {
    const bool producer = t < QueueStress::kProducers;
    workers[t] = {stress, producer ? t : t - QueueStress::kProducers};
    threads[t].Run(producer ? &QueueStress::Produce : &QueueStress::Consume, &workers[t]);
  }
  for (Thread& thread : threads) thread.WaitForExit(false);

  EXPECT_FALSE(stress->starved.load()) << "nodes or elements were lost";
  EXPECT_EQ(stress->duplicates.load(), 0);
  EXPECT_EQ(stress->outOfOrder.load(), 0);
  EXPECT_EQ(stress->received.load(), QueueStress::kProducers * QueueStress::kPerProducer);
  EXPECT_TRUE(stress->queue->IsEmpty());
  // The queue's first dummy joined the circulation and one of ours is the dummy now.
  int freeCount = 0;
  while (AtomicNode* node = stress->freeNodes->Pop()) {
    FreeWithLabel(node, kMemThread);
    ++freeCount;
  }
  EXPECT_EQ(freeCount, QueueStress::kNodes);

  LockFreeQueue::Destroy(stress->queue);
  LockFreeStack::Destroy(stress->freeNodes);
  DeleteObjectWithLabel(stress, kMemDefault);
}

}  // namespace
