// Eight engine threads hammer the memory manager with mixed sizes and labels, temporary blocks,
// reallocations, frees under the wrong label and frees on other threads. Every block carries a
// pattern that is checked before it is freed, so a block handed out twice or corrupted by another
// allocator's bookkeeping shows up as a mismatch (and under ASan/TSan as a report).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kIterations = 6000;
#else
constexpr int kIterations = 40000;
#endif
constexpr int kThreads = 8;

struct Block {
  uint8_t* p;
  size_t size;
  MemLabel label;
  uint8_t seed;
};

void Fill(const Block& b) {
  for (size_t i = 0; i < b.size; ++i) b.p[i] = uint8_t(b.seed + i * 31);
}
bool Intact(const Block& b, size_t upTo) {
  for (size_t i = 0; i < upTo; ++i)
    if (b.p[i] != uint8_t(b.seed + i * 31)) return false;
  return true;
}

// Blocks handed from one thread to another, to be freed there.
struct Exchange {
  std::mutex mutex;
  std::vector<Block> blocks;
};

struct StressContext {
  Exchange exchange;
  std::atomic<int> corrupted{0};
  std::atomic<int> failed{0};
  std::atomic<int> seed{0};
};

const MemLabel kHeapLabels[] = {kMemDefault,     kMemBaseObject, kMemTexture,  kMemNewDelete,
                                kMemTempJobAlloc, kMemProfiler,  kMemString,   kMemFirstCustomLabel + 3};

size_t PickSize(std::mt19937& rng) {
  switch (rng() % 16) {
    case 0: return 4096 + rng() % 60000;
    case 1: return 300000 + rng() % 100000;  // large for the temporary allocators too
    default: return 1 + rng() % 512;
  }
}

void* StressThread(void* user) {
  StressContext& ctx = *static_cast<StressContext*>(user);
  std::mt19937 rng(ctx.seed++);
  std::vector<Block> live;
  std::vector<Block> temp;  // TempAlloc blocks, freed mostly last-in first-out
  auto release = [&](const Block& b, MemLabel freeLabel) {
    if (!Intact(b, b.size)) ctx.corrupted++;
    FreeWithLabel(b.p, freeLabel);
  };

  for (int i = 0; i < kIterations; ++i) {
    const unsigned action = rng() % 100;
    if (action < 35) {
      Block b{nullptr, PickSize(rng), kHeapLabels[rng() % 8], uint8_t(rng())};
      b.p = static_cast<uint8_t*>(AllocateWithLabel(b.size, size_t{1} << (rng() % 7), b.label, 0, "", __LINE__));
      if (b.p == nullptr) {
        ctx.failed++;
        continue;
      }
      Fill(b);
      live.push_back(b);
    } else if (action < 55) {
      Block b{nullptr, PickSize(rng), kMemTempAlloc, uint8_t(rng())};
      b.p = static_cast<uint8_t*>(AllocateWithLabel(b.size, 16, kMemTempAlloc, 0, "", __LINE__));
      if (b.p == nullptr) {
        ctx.failed++;
        continue;
      }
      Fill(b);
      temp.push_back(b);
    } else if (action < 70 && !temp.empty()) {
      // Mostly the top, sometimes one below it, which only marks it until the top goes.
      size_t k = (rng() % 4 == 0 && temp.size() > 1) ? temp.size() - 2 : temp.size() - 1;
      release(temp[k], kMemTempAlloc);
      temp.erase(temp.begin() + k);
    } else if (action < 80 && !live.empty()) {
      Block& b = live[rng() % live.size()];
      size_t size = PickSize(rng);
      uint8_t* q = static_cast<uint8_t*>(ReallocateWithLabel(b.p, size, 16, b.label, 0, "", __LINE__));
      if (q == nullptr) {
        ctx.failed++;
        continue;
      }
      b.p = q;
      if (!Intact(b, size < b.size ? size : b.size)) ctx.corrupted++;
      b.size = size;
      Fill(b);
    } else if (action < 90 && !live.empty()) {
      size_t k = rng() % live.size();
      Block b = live[k];
      live[k] = live.back();
      live.pop_back();
      // Labels above the temporary ones find the real owner whatever label the free names.
      MemLabel freeLabel = (b.label > kMemTempOverflow && rng() % 3 == 0) ? kMemDefault : b.label;
      release(b, freeLabel);
    } else if (!live.empty()) {
      size_t k = rng() % live.size();
      {
        std::lock_guard<std::mutex> lock(ctx.exchange.mutex);
        ctx.exchange.blocks.push_back(live[k]);
      }
      live[k] = live.back();
      live.pop_back();
      Block foreign{nullptr, 0, 0, 0};
      {
        std::lock_guard<std::mutex> lock(ctx.exchange.mutex);
        if (ctx.exchange.blocks.size() > 4) {
          foreign = ctx.exchange.blocks.front();
          ctx.exchange.blocks.erase(ctx.exchange.blocks.begin());
        }
      }
      if (foreign.p) release(foreign, foreign.label);
    }
  }
  while (!temp.empty()) {
    release(temp.back(), kMemTempAlloc);
    temp.pop_back();
  }
  for (const Block& b : live) release(b, b.label);
  return nullptr;
}

TEST(MemoryStress, EightThreadsOfMixedAllocationsKeepEveryBlockIntact) {
  MemoryManager& mm = GetMemoryManager();
  std::vector<int> countsBefore;
  for (int i = 0; i < mm.GetAllocatorCount(); ++i)
    countsBefore.push_back(mm.GetAllocatorAt(i)->GetNumberOfAllocations());

  StressContext ctx;
  ctx.seed.store(1234);
  Thread threads[kThreads];
  for (Thread& t : threads) {
    t.SetName("MemoryStress");
    t.Run(&StressThread, &ctx);
  }
  for (Thread& t : threads) t.WaitForExit(false);
  for (const Block& b : ctx.exchange.blocks) {
    if (!Intact(b, b.size)) ctx.corrupted++;
    FreeWithLabel(b.p, b.label);
  }

  EXPECT_EQ(ctx.corrupted.load(), 0);
  EXPECT_EQ(ctx.failed.load(), 0);
  for (int i = 0; i < mm.GetAllocatorCount(); ++i) {
    BaseAllocator* a = mm.GetAllocatorAt(i);
    EXPECT_EQ(a->GetNumberOfAllocations(), countsBefore[i]) << a->GetName();
    EXPECT_TRUE(a->CheckIntegrity()) << a->GetName();
  }
}

}  // namespace
