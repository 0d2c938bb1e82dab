#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"

namespace {

using TempAllocator = TLSAllocator<StackAllocator>;

const char* const kOnlyOneInstance = "Only one instance of the TLS allocator is allowed because of TLS implementation";

TempAllocator& ProcessTempAllocator() { return *GetMemoryManager().GetTempAllocator(); }

// What an engine thread's wrapper does around its entry function: a stack allocator for its lifetime.
struct EngineThreadMemory {
  EngineThreadMemory() { GetMemoryManager().ThreadInitialize(0); }
  ~EngineThreadMemory() { GetMemoryManager().ThreadCleanup(); }
};

StackAllocator* NewStack(size_t blockSize) {
  return NewObjectWithLabel<StackAllocator>(kMemManager, __FILE__, __LINE__, blockSize, kMemTempOverflow, "TEST_STACK");
}

void* TempAlloc(size_t size) { return AllocateWithLabel(size, 16, kMemTempAlloc, 0, "", __LINE__); }

// A second instance is built all the same (the process's own one exists already), so tests can run one
// of their own on threads that have no stack from the process's instance: the thread-local slot is
// shared by all instances.
class TestTempAllocator {
 public:
  TestTempAllocator() {
    LogCapture capture;
    m_Allocator = std::make_unique<TempAllocator>("TEST_TEMP");
    m_Logged = capture.Contains(kOnlyOneInstance);
  }
  TempAllocator& operator*() { return *m_Allocator; }
  TempAllocator* operator->() { return m_Allocator.get(); }
  bool Logged() const { return m_Logged; }

 private:
  std::unique_ptr<TempAllocator> m_Allocator;
  bool m_Logged = false;
};

TEST(TLSAllocator, ASecondInstanceIsReportedAndBuiltAllTheSame) {
  TestTempAllocator second;
  EXPECT_TRUE(second.Logged());
  EXPECT_EQ(second->GetAllocatedMemorySize(), 0u) << "its registry starts empty";
}

TEST(TLSAllocator, ServesTheCallingThreadsOwnStack) {
  TestTempAllocator tls;
  std::thread([&] {
    EXPECT_FALSE(tls->IsUsable());
    EXPECT_EQ(tls->Allocate(16, 16), nullptr);
    int onTheStack = 0;
    EXPECT_FALSE(tls->TryDeallocate(&onTheStack));
    EXPECT_FALSE(tls->Contains(&onTheStack));

    StackAllocator* stack = NewStack(4096);
    tls->ThreadInitialize(stack);
    ASSERT_EQ(tls->GetCurrentAllocator(), stack);
    EXPECT_TRUE(tls->IsUsable());
    void* p = tls->Allocate(100, 16);
    EXPECT_TRUE(stack->IsInBlock(p));
    EXPECT_TRUE(tls->Contains(p));
    EXPECT_EQ(tls->GetPtrSize(p), 100u);
    EXPECT_EQ(tls->GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(tls->GetReservedMemorySize(), 4096u);
    EXPECT_EQ(tls->GetBookKeepingMemorySize(), 16u);
    EXPECT_EQ(tls->GetNumberOfAllocations(), 0) << "the live count is not summed";

    void* q = tls->Reallocate(p, 200, 16);
    EXPECT_EQ(q, p) << "the top grows in place";
    EXPECT_TRUE(tls->TryDeallocate(q));
    EXPECT_EQ(tls->GetAllocatedMemorySize(), 0u);

    // A second attach keeps the allocator that may have handed out blocks.
    tls->ThreadInitialize(NewStack(1024));
    EXPECT_EQ(tls->GetCurrentAllocator(), stack);

    tls->ThreadCleanup();
    EXPECT_FALSE(tls->IsUsable());
    EXPECT_EQ(tls->GetReservedMemorySize(), 0u);
  }).join();
}

TEST(TLSAllocator, RegistryHolds128ThreadsAndLeavesTheRestOutOfTheSums) {
  constexpr int kThreads = TempAllocator::kMaxThreads + 1;
  constexpr size_t kBlock = 1024;
  TestTempAllocator tls;
  std::latch attached(kThreads);
  std::latch release(1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      tls->ThreadInitialize(NewStack(kBlock));
      void* p = tls->Allocate(16, 16);
      EXPECT_TRUE(tls->GetCurrentAllocator()->IsInBlock(p)) << "an unregistered stack still serves its thread";
      attached.count_down();
      release.wait();
      tls->Deallocate(p);
      tls->ThreadCleanup();
    });
  }
  attached.wait();
  EXPECT_EQ(tls->GetReservedMemorySize(), TempAllocator::kMaxThreads * kBlock);
  EXPECT_EQ(tls->GetAllocatedMemorySize(), TempAllocator::kMaxThreads * 16u);
  release.count_down();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(tls->GetReservedMemorySize(), 0u);
}

// The fault this guards against: a TempAlloc block freed on another thread than the one that took it
// used to reach an allocator that does not own it. Thread A keeps allocating and freeing on its own
// stack, without a lock, while thread B frees the blocks A handed it.
struct CrossThreadCase {
  const char* name;
  bool freerHasStack;
  bool throughManager;  // FreeWithLabel (TempAlloc), or the owner search directly
};

class TLSAllocatorCrossThread : public ::testing::TestWithParam<CrossThreadCase> {};

TEST_P(TLSAllocatorCrossThread, BlocksFreedOnAnotherThreadReturnToTheirOwner) {
  constexpr int kBatches = 40;
  // Frees arrive in allocation order, so the stack pops only once a whole batch is back: a batch must
  // fit in the 64 KiB stack of a thread.
  constexpr int kBatchSize = 8;
  const CrossThreadCase c = GetParam();

  std::mutex queueMutex;
  std::deque<void*> queue;
  std::atomic<int> outstanding{0};
  std::atomic<bool> producing{true};

  std::thread owner([&] {
    EngineThreadMemory memory;
    // Also on an early return: the freer must finish before the stack goes away with the thread.
    struct StopProducing {
      std::atomic<bool>& producing;
      std::atomic<int>& outstanding;
      ~StopProducing() {
        producing.store(false);
        while (outstanding.load() != 0) std::this_thread::yield();
      }
    } stop{producing, outstanding};
    StackAllocator* stack = ProcessTempAllocator().GetCurrentAllocator();
    ASSERT_NE(stack, nullptr);
    auto ownWork = [] {
      // Work of A's own, in and out of its stack, while the remote frees land.
      void* own = TempAlloc(64);
      std::memset(own, 0xEE, 64);
      void* inner = TempAlloc(32);
      FreeWithLabel(inner, kMemTempAlloc);
      FreeWithLabel(own, kMemTempAlloc);
    };
    int round = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
      for (int i = 0; i < kBatchSize; ++i, ++round) {
        const size_t size = 16 + (round * 37) % 400;
        auto* handed = static_cast<uint8_t*>(TempAlloc(size));
        EXPECT_TRUE(stack->IsInBlock(handed));
        std::memset(handed, round & 0xFF, size);
        outstanding.fetch_add(1);
        {
          std::lock_guard<std::mutex> lock(queueMutex);
          queue.push_back(handed);
        }
        ownWork();
      }
      while (outstanding.load() != 0) ownWork();
    }
    producing.store(false);
    // The next operation takes the remote frees into the statistics and pops the freed blocks.
    void* last = TempAlloc(16);
    FreeWithLabel(last, kMemTempAlloc);
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(stack->GetBookKeepingMemorySize(), 0u);
    EXPECT_EQ(stack->GetNumberOfAllocations(), 0);
  });

  std::thread freer([&] {
    std::unique_ptr<EngineThreadMemory> memory;
    if (c.freerHasStack) memory = std::make_unique<EngineThreadMemory>();
    for (;;) {
      void* p = nullptr;
      {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (!queue.empty()) {
          p = queue.front();
          queue.pop_front();
        }
      }
      if (p == nullptr) {
        if (!producing.load() && outstanding.load() == 0) break;
        std::this_thread::yield();
        continue;
      }
      // The owner must not have handed this block's bytes out again while it was live.
      const size_t size = ProcessTempAllocator().GetPtrSize(p);
      const auto* bytes = static_cast<const uint8_t*>(p);
      size_t intact = 1;
      while (intact < size && bytes[intact] == bytes[0]) ++intact;
      EXPECT_EQ(intact, size);
      if (c.throughManager)
        FreeWithLabel(p, kMemTempAlloc);
      else
        EXPECT_TRUE(ProcessTempAllocator().TryDeallocateFromAnyThread(p));
      outstanding.fetch_sub(1);
    }
  });

  owner.join();
  freer.join();
}

INSTANTIATE_TEST_SUITE_P(Freers, TLSAllocatorCrossThread,
                         ::testing::Values(CrossThreadCase{"PlainThreadThroughManager", false, true},
                                           CrossThreadCase{"EngineThreadThroughManager", true, true},
                                           CrossThreadCase{"PlainThreadOwnerSearch", false, false},
                                           CrossThreadCase{"EngineThreadOwnerSearch", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs body on the calling thread with a live block of an engine thread's stack; body must free it.
// The engine thread then checks that its stack has taken the block back.
struct OtherThreadBlock {
  template <class Body>
  static void With(size_t size, Body body) {
    std::promise<void*> handed;
    std::promise<void> done;
    std::thread owner([&] {
      EngineThreadMemory memory;
      StackAllocator* stack = ProcessTempAllocator().GetCurrentAllocator();
      void* p = TempAlloc(size);
      std::memset(p, 'r', size);
      handed.set_value(p);
      done.get_future().wait();
      stack->FrameMaintenance(false);
      EXPECT_TRUE(stack->IsEmpty()) << "the block was freed on the main thread";
      EXPECT_EQ(stack->GetAllocatedMemorySize(), 0u);
    });
    body(handed.get_future().get());
    done.set_value();
    owner.join();
  }
};

TEST(TLSAllocator, OwnerSearchIsARangeTestOverTheRegisteredStacks) {
  TempAllocator& temp = ProcessTempAllocator();
  OtherThreadBlock::With(100, [&](void* p) {
    EXPECT_TRUE(temp.ContainsInAnyThread(p));
    EXPECT_FALSE(temp.Contains(p)) << "not in the calling thread's stack";
    EXPECT_FALSE(temp.TryDeallocate(p)) << "the calling thread's stack must refuse it";
    EXPECT_EQ(temp.GetPtrSize(p), 100u);

    int onTheStack = 0;
    EXPECT_FALSE(temp.ContainsInAnyThread(&onTheStack));
    EXPECT_FALSE(temp.TryDeallocate(&onTheStack));
    EXPECT_FALSE(temp.TryDeallocateFromAnyThread(&onTheStack));

    EXPECT_TRUE(temp.TryDeallocateFromAnyThread(p));
  });
}

TEST(TLSAllocator, ReallocateMovesABlockOfAnotherThreadIntoTheCallersStack) {
  TempAllocator& temp = ProcessTempAllocator();
  OtherThreadBlock::With(100, [&](void* p) {
    auto* q = static_cast<char*>(ReallocateWithLabel(p, 300, 16, kMemTempAlloc, 0, "", __LINE__));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_TRUE(temp.GetCurrentAllocator()->IsInBlock(q));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(q[i], 'r');
    FreeWithLabel(q, kMemTempAlloc);
  });
}

// Summing reads every registered stack while threads attach and destroy theirs.
TEST(TLSAllocator, SumsAreSafeWhileThreadsComeAndGo) {
  constexpr int kThreads = 4;
  constexpr int kLifetimes = 40;
  TempAllocator& temp = ProcessTempAllocator();
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kLifetimes; ++i) {
        EngineThreadMemory memory;
        void* p = TempAlloc(64);
        FreeWithLabel(p, kMemTempAlloc);
      }
      running.fetch_sub(1);
    });
  }
  const size_t mainReserved = temp.GetCurrentAllocator()->GetReservedMemorySize();
  while (running.load() != 0) {
    EXPECT_GE(temp.GetReservedMemorySize(), mainReserved);
    (void)temp.GetAllocatedMemorySize();
    (void)temp.GetBookKeepingMemorySize();
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(temp.GetReservedMemorySize(), mainReserved);
}

}  // namespace
