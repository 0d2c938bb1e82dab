/*
 * Checks a set of 16-byte-aligned addresses through its insert, erase and lookup calls: first on
 * single edge cases, then against a std::set fed the same random operations, and last with eight
 * threads working on one shared set. The addresses are only keys, so most of them point at no real
 * memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/AddressSet.h"

namespace {

TEST(AddressSet, AnswersForAnyPointerWithoutTouchingIt) {
  AddressSet set;
  alignas(16) char onTheStack[64] = {};
  EXPECT_FALSE(set.Contains(onTheStack));
  EXPECT_FALSE(set.Contains(nullptr));
  EXPECT_FALSE(set.Contains(reinterpret_cast<void*>(uintptr_t(0x10))));
  EXPECT_FALSE(set.Contains(reinterpret_cast<void*>(~uintptr_t(15))));  // beyond user space
  // Lookups alone must not allocate: the table stays at zero bytes until something is inserted.
  EXPECT_EQ(set.GetTableBytes(), 0u);

  ASSERT_TRUE(set.Insert(onTheStack));
  EXPECT_TRUE(set.Contains(onTheStack));
  EXPECT_FALSE(set.Contains(onTheStack + 16));
  EXPECT_FALSE(set.Contains(onTheStack + 1));  // unaligned pointers are never members
  EXPECT_FALSE(set.Insert(onTheStack + 8));
  set.Erase(onTheStack);
  EXPECT_FALSE(set.Contains(onTheStack));
}

TEST(AddressSet, MatchesAModelOverScatteredAddresses) {
  // Addresses across many pages and far-apart regions, some sharing low bits.
  AddressSet set;
  std::set<uintptr_t> model;
  std::mt19937_64 rng(3);
  std::vector<uintptr_t> pool;
  for (int i = 0; i < 4000; ++i) {
    // Bits 39 to 44 pick the region and bits 30 to 32 a part of it, so every address stays below
    // 2^45.
    uintptr_t base = (uintptr_t(rng() % 64) << 39) | (uintptr_t(rng() % 8) << 30);
    pool.push_back((base | (rng() & 0x3FFFFFFF)) & ~uintptr_t(15));
  }
  for (int step = 0; step < 20000; ++step) {
    uintptr_t a = pool[rng() % pool.size()];
    if (rng() % 2) {
      // With 20000 steps over 4000 addresses, many inserts repeat a member and must still return
      // true; likewise, erasing an absent address must change nothing.
      ASSERT_TRUE(set.Insert(reinterpret_cast<void*>(a)));
      model.insert(a);
    } else {
      set.Erase(reinterpret_cast<void*>(a));
      model.erase(a);
    }
  }
  for (uintptr_t a : pool) ASSERT_EQ(set.Contains(reinterpret_cast<void*>(a)), model.count(a) == 1) << std::hex << a;
}

TEST(AddressSet, ConcurrentInsertsAndErasesOfDisjointAddresses) {
  AddressSet set;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&set, t] {
      // Neighbouring slots of the same leaves, so that the threads share table words.
      for (int round = 0; round < 200; ++round) {
        for (uintptr_t i = 0; i < 64; ++i) {
          // Thread t owns every eighth slot: t = 3, i = 2 gives slot 19, offset 304. No other
          // thread touches it, so both lookups have one right answer.
          void* p = reinterpret_cast<void*>(0x7f0000000000 + (i * 8 + t) * 16);
          EXPECT_TRUE(set.Insert(p));
          EXPECT_TRUE(set.Contains(p));
        }
        for (uintptr_t i = 0; i < 64; ++i) {
          void* p = reinterpret_cast<void*>(0x7f0000000000 + (i * 8 + t) * 16);
          set.Erase(p);
          EXPECT_FALSE(set.Contains(p));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
}

}  // namespace
