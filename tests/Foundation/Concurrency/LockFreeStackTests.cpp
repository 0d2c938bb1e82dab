/*
 * Checks a lock-free stack whose head is paired with a tag that tells two equal heads apart. The
 * fixture cases run on one thread and pin down node order and how far operations move the tag. The
 * stress case lets eight threads pass numbered values between a stack of values and a stack of
 * free nodes. A tally per value, read once the threads are joined, shows values lost or delivered
 * twice; a count of the free nodes shows lost nodes.
 */
#include "Runtime/Foundation/Concurrency/LockFreeStack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

class LockFreeStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Stack = LockFreeStack::Create();
    ASSERT_NE(m_Stack, nullptr);
  }
  void TearDown() override { LockFreeStack::Destroy(m_Stack); }

  LockFreeStack* m_Stack = nullptr;
  // The stack links these nodes in place, so they belong to the fixture and outlive it: TearDown
  // destroys the stack before the members go.
  AtomicNode m_Nodes[4] = {};
};

TEST_F(LockFreeStackTest, CreateIsEmptyAndSixteenByteAligned) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(m_Stack) % 16, 0u);
  EXPECT_TRUE(m_Stack->IsEmpty());
  EXPECT_EQ(m_Stack->Peek(), nullptr);
  EXPECT_EQ(m_Stack->GetTag(), 0u);
}

TEST_F(LockFreeStackTest, PopOnEmptyReturnsNullAndKeepsTag) {
  m_Stack->Push(&m_Nodes[0]);
  ASSERT_EQ(m_Stack->Pop(), &m_Nodes[0]);
  const uint64_t tag = m_Stack->GetTag();
  EXPECT_EQ(m_Stack->Pop(), nullptr);
  EXPECT_EQ(m_Stack->GetTag(), tag);
}

TEST_F(LockFreeStackTest, PushPopIsLastInFirstOutAndEveryChangeMovesTheTag) {
  for (AtomicNode& node : m_Nodes) m_Stack->Push(&node);
  EXPECT_EQ(m_Stack->GetTag(), 4u);
  EXPECT_EQ(m_Stack->Peek(), &m_Nodes[3]);
  for (int i = 3; i >= 0; --i) EXPECT_EQ(m_Stack->Pop(), &m_Nodes[i]);
  EXPECT_EQ(m_Stack->GetTag(), 8u);
  EXPECT_TRUE(m_Stack->IsEmpty());
}

TEST_F(LockFreeStackTest, StalePairFailsAfterTheSameNodeReturnsToTheTop) {
  m_Stack->Push(&m_Nodes[0]);
  const LockFreeStack::Pair stale = m_Stack->Read();
  ASSERT_EQ(stale.head, &m_Nodes[0]);
  ASSERT_EQ(m_Stack->Pop(), &m_Nodes[0]);
  m_Stack->Push(&m_Nodes[0]);
  // Same head as before: only the tag, two further on, tells the pairs apart.
  EXPECT_EQ(m_Stack->Read().head, stale.head);
  EXPECT_EQ(m_Stack->GetTag(), stale.tag + 2);
  // The head matches but the tag is 3 against the stale 1, so the call must return null and leave
  // the chain in place.
  EXPECT_EQ(m_Stack->PopAllIfUnchanged(stale.head, stale.tag), nullptr);
  EXPECT_EQ(m_Stack->Peek(), &m_Nodes[0]);

  const LockFreeStack::Pair current = m_Stack->Read();
  EXPECT_EQ(m_Stack->PopAllIfUnchanged(current.head, current.tag), &m_Nodes[0]);
  EXPECT_TRUE(m_Stack->IsEmpty());
  EXPECT_EQ(m_Stack->GetTag(), current.tag + 1);
}

TEST_F(LockFreeStackTest, PushRangePopsInChainOrder) {
  m_Stack->Push(&m_Nodes[3]);
  // The caller links the inside of the range; the push joins its last node to the old top, so node
  // 2 leads on to node 3. The whole range counts as one change, hence tag 2 and not 4.
  m_Nodes[0].next = &m_Nodes[1];
  m_Nodes[1].next = &m_Nodes[2];
  m_Stack->PushRange(&m_Nodes[0], &m_Nodes[2]);
  EXPECT_EQ(m_Stack->GetTag(), 2u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m_Stack->Pop(), &m_Nodes[i]);
  EXPECT_EQ(m_Stack->Pop(), nullptr);
}

TEST_F(LockFreeStackTest, PopAllTakesTheChainAndMovesTheTag) {
  m_Stack->Push(&m_Nodes[0]);
  m_Stack->Push(&m_Nodes[1]);
  AtomicNode* chain = m_Stack->PopAll();
  ASSERT_EQ(chain, &m_Nodes[1]);
  EXPECT_EQ(chain->next, &m_Nodes[0]);
  EXPECT_EQ(m_Nodes[0].next, nullptr);
  EXPECT_TRUE(m_Stack->IsEmpty());
  EXPECT_EQ(m_Stack->GetTag(), 3u);
}

TEST_F(LockFreeStackTest, PushRangeIfTagPushesOnlyWhileTheTagMatches) {
  m_Stack->Set(&m_Nodes[3], 41);
  m_Nodes[3].next = nullptr;
  EXPECT_FALSE(m_Stack->PushRangeIfTag(&m_Nodes[0], &m_Nodes[0], 40));
  EXPECT_EQ(m_Stack->Peek(), &m_Nodes[3]);
  EXPECT_EQ(m_Stack->GetTag(), 41u);

  m_Nodes[0].next = &m_Nodes[1];
  // On success the tag stays at 41, unlike after Push or PushRange, so a caller holding the same
  // tag could push again.
  EXPECT_TRUE(m_Stack->PushRangeIfTag(&m_Nodes[0], &m_Nodes[1], 41));
  EXPECT_EQ(m_Stack->GetTag(), 41u);  // not moved
  EXPECT_EQ(m_Nodes[1].next, &m_Nodes[3]);
  EXPECT_EQ(m_Stack->Peek(), &m_Nodes[0]);
}

TEST_F(LockFreeStackTest, ExchangeAllSetsTheNewTagAndReturnsTheChain) {
  m_Stack->Push(&m_Nodes[0]);
  EXPECT_EQ(m_Stack->ExchangeAll(0x123456789abcdefull), &m_Nodes[0]);
  const LockFreeStack::Pair pair = m_Stack->Read();
  EXPECT_EQ(pair.head, nullptr);
  EXPECT_EQ(pair.tag, 0x123456789abcdefull);
  m_Stack->Clear();
  EXPECT_EQ(m_Stack->GetTag(), 0u);
}

// Eight threads push and pop values through a handful of recycled nodes, so the same node is back on
// top many times while another thread holds a stale pair: a swap that ignored the tag would lose or
// duplicate values.
struct StackStress {
  static constexpr int kThreads = 8;
  // Fewer nodes than threads, so the free stack can run dry and nodes keep changing hands.
  static constexpr int kNodes = 6;
  static constexpr uint32_t kPerThread = 20000;
  static constexpr uint64_t kGiveUpSpins = 200000000;

  LockFreeStack* values = LockFreeStack::Create();
  LockFreeStack* freeNodes = LockFreeStack::Create();
  AtomicNode nodes[kNodes] = {};
  std::atomic<uint8_t> seen[kThreads * kPerThread] = {};
  std::atomic<int> duplicates{0};
  // A lost node shows as a thread that can never get one: it gives up, and the test fails, instead of
  // hanging.
  std::atomic<bool> starved{false};

  struct Worker {
    StackStress* stress;
    uint32_t index;
  };

  // Must run before the node goes back to freeNodes, because from then on another thread may
  // overwrite its data. fetch_add returns the earlier count, so the second pop of a value sees 1
  // and is tallied as a duplicate.
  void Record(AtomicNode* node) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(node->GetData(0));
    if (seen[value].fetch_add(1, std::memory_order_relaxed) != 0) duplicates.fetch_add(1);
  }

  static void* Run(void* userData) {
    Worker& worker = *static_cast<Worker*>(userData);
    StackStress& s = *worker.stress;
    for (uint32_t i = 0; i < kPerThread; ++i) {
      AtomicNode* node;
      // No free node: some other thread's value is in flight; take it out of circulation first.
      uint64_t spins = 0;
      while ((node = s.freeNodes->Pop()) == nullptr) {
        if (AtomicNode* full = s.values->Pop()) {
          s.Record(full);
          s.freeNodes->Push(full);
        } else if (++spins > kGiveUpSpins || s.starved.load(std::memory_order_relaxed)) {
          // The flag also releases the other threads: they test it when they find both stacks
          // empty, so they need not reach the limit themselves.
          s.starved.store(true);
          return nullptr;
        } else {
          SpinWaitHint();
        }
      }
      // Thread 3 at step 5 stores 3 * 20000 + 5 = 60005, so no two threads share a value and each
      // one is a valid index into seen.
      node->SetData(0, reinterpret_cast<void*>(static_cast<uintptr_t>(worker.index * kPerThread + i)));
      s.values->Push(node);
      // Popping only on odd steps takes back at most one value for two pushed, so values pile up
      // until the free stack is empty and the loop above has to recycle.
      if ((i & 1) != 0) {
        if (AtomicNode* full = s.values->Pop()) {
          s.Record(full);
          s.freeNodes->Push(full);
        }
      }
    }
    return nullptr;
  }
};

TEST(LockFreeStackStress, EveryValuePushedIsPoppedExactlyOnceUnderNodeRecycling) {
  auto* stress = NewObjectWithLabel<StackStress>(kMemDefault, __FILE__, __LINE__);
  for (AtomicNode& node : stress->nodes) stress->freeNodes->Push(&node);

  Thread threads[StackStress::kThreads];
  StackStress::Worker workers[StackStress::kThreads];
  for (uint32_t t = 0; t < StackStress::kThreads; ++t) {
    workers[t] = {stress, t};
    threads[t].Run(&StackStress::Run, &workers[t]);
  }
  for (Thread& thread : threads) thread.WaitForExit(false);

  // The threads have stopped, so this drains the values still stacked; without it they would count
  // as missing and their nodes as lost.
  while (AtomicNode* full = stress->values->Pop()) {
    stress->Record(full);
    stress->freeNodes->Push(full);
  }
  ASSERT_FALSE(stress->starved.load()) << "nodes were lost";
  EXPECT_EQ(stress->duplicates.load(), 0);
  int missing = 0;
  for (const std::atomic<uint8_t>& count : stress->seen) missing += count.load() == 0;
  EXPECT_EQ(missing, 0);
  int freeCount = 0;
  while (stress->freeNodes->Pop() != nullptr) ++freeCount;
  EXPECT_EQ(freeCount, StackStress::kNodes);

  // StackStress has no destructor of its own, so the two stacks made by its initialisers must be
  // destroyed before the object goes.
  LockFreeStack::Destroy(stress->values);
  LockFreeStack::Destroy(stress->freeNodes);
  DeleteObjectWithLabel(stress, kMemDefault);
}

}  // namespace
