#pragma once
// An exact allocated-bytes total and peak kept by many shards of an allocator, each under its own lock,
// without a line they all write on every operation.
//
// Each shard counts its part of the total (heldBytes, below 0 when more was freed there than allocated)
// within headroom below the peak that it holds. The shards' headroom and a pool of the rest always add
// up to the peak less the total, so no shard's blocks can pass the peak unseen. A shard short of room
// takes a chunk from the pool in one atomic step and gives back what it holds above a few chunks; when
// the pool is dry the allocator stops every shard (takes every shard's lock), takes all headroom back
// and, when even that is short, raises the peak to the exact total plus the block. While the total rises
// with the peak every allocation would stop every shard, so the shards then count in the shared total
// with one atomic add and the peak follows it by compare-and-swap, as exact, until the peak stands far
// enough above the total to share the room out again.
//
// A shard type keeps `int64_t heldBytes` and `int64_t headroom`, both changed only under its lock or with
// every shard stopped; total is the allocator's shared part of the total, peak its peak.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace HeadroomBelowPeak {

// Headroom a shard takes from the pool beyond what it lacks when its own runs short, and the most it
// keeps once its frees have given it more. Threads allocating and freeing batches of small blocks near
// the peak leave little room below it: a larger share held by each busy shard runs the pool dry for the
// others, and each time it does every shard is stopped; a smaller one sends each shard to the pool's line
// every few blocks. Each allocator sets them by the price of its stop.
struct Sizing {
  int64_t chunk;
  int64_t kept;
};
// Every shard's headroom while the total rises with the peak: the shards count in the shared total.
// Any other headroom is 0 or more, so a sign tells the two ways apart.
constexpr int64_t kSharedTotal = INT64_MIN / 2;
// An allocation that finds the peak this far above the total and its block stops the shards once to
// share the room out again.
constexpr int64_t kBackToHeadroom = 4096;

// Under the shard's lock: whether its headroom covers size, taking more from the pool when it does not;
// false when the pool has too little as well (or, counting in the shared total, when the peak stands far
// enough above the total for the stop that shares the room out).
inline __attribute__((always_inline)) bool Take(int64_t& headroom, size_t size, std::atomic<int64_t>& pool,
                                                const std::atomic<uint64_t>& peak, const std::atomic<uint64_t>& total,
                                                Sizing sizing) {
  const int64_t missing = int64_t(size) - headroom;
  if (__builtin_expect(missing <= 0, 1)) return true;
  if (headroom == kSharedTotal)
    return peak.load(std::memory_order_relaxed) <
           total.load(std::memory_order_relaxed) + size + uint64_t(kBackToHeadroom);
  // A chunk beyond what is missing, or only what is missing when the pool has less: the rest is the
  // other shards' room, and taking it all would send each of them to a stop for its next block.
  int64_t room = pool.load(std::memory_order_relaxed);
  for (;;) {
    if (room < missing) return false;
    const int64_t take = room < missing + sizing.chunk ? missing : missing + sizing.chunk;
    if (pool.compare_exchange_weak(room, room - take, std::memory_order_relaxed)) {
      headroom += take;
      return true;
    }
  }
}

// Under the shard's lock: size counted in when the shard's own headroom covers it (Take's and Add's
// common case at once); false, nothing changed, otherwise.
inline __attribute__((always_inline)) bool AddWithin(int64_t& headroom, int64_t& heldBytes, size_t size) {
  if (__builtin_expect(headroom < int64_t(size), 0)) return false;
  headroom -= int64_t(size);
  heldBytes += int64_t(size);
  return true;
}

// Under the shard's lock, with the room made sure of (Take, or every shard stopped): size counted in.
inline __attribute__((always_inline)) void Add(int64_t& headroom, int64_t& heldBytes, size_t size,
                                               std::atomic<uint64_t>& total, std::atomic<uint64_t>& peak) {
  if (__builtin_expect(headroom < 0, 0)) {
    const uint64_t now = total.fetch_add(size, std::memory_order_relaxed) + size;
    uint64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return;
  }
  assert(headroom >= int64_t(size));
  headroom -= int64_t(size);
  heldBytes += int64_t(size);
}

// Under the shard's lock, counting within its own headroom: what it holds above keep back in the pool.
inline void GiveBack(int64_t& headroom, std::atomic<int64_t>& pool, int64_t keep) {
  if (headroom <= keep) return;
  pool.fetch_add(headroom - keep, std::memory_order_relaxed);
  headroom = keep;
}

// Under the shard's lock: size counted out, and headroom the shard no longer uses back for the others,
// down to a chunk's worth.
inline __attribute__((always_inline)) void Sub(int64_t& headroom, int64_t& heldBytes, size_t size,
                                               std::atomic<uint64_t>& total, std::atomic<int64_t>& pool,
                                               Sizing sizing) {
  if (__builtin_expect(headroom < 0, 0)) {
    total.fetch_sub(size, std::memory_order_relaxed);
    return;
  }
  heldBytes -= int64_t(size);
  headroom += int64_t(size);
  if (__builtin_expect(headroom > sizing.kept, 0)) GiveBack(headroom, pool, sizing.chunk);
}

// The whole total: the shared part and every shard's. Exact with every shard's lock held (or with each
// shard's held while it is read, when only the shards change it).
template <class Shards>
uint64_t Sum(const Shards& shards, const std::atomic<uint64_t>& total) {
  int64_t sum = int64_t(total.load(std::memory_order_relaxed));
  for (const auto& shard : shards) sum += shard.heldBytes;
  return uint64_t(sum);
}

// With every shard stopped, for an allocation of size by mine that found no room: every shard's headroom
// back in the pool, and size of it (and a chunk) given to mine; when the pool holds less than size, the
// total rises with the peak: the shards count in the shared total from now on, and the caller's Add then
// raises the peak there to the exact total plus its block.
template <class Shards>
void GrantStopped(Shards& shards, int64_t& mine, size_t size, std::atomic<int64_t>& pool,
                  std::atomic<uint64_t>& total, const std::atomic<uint64_t>& peak, Sizing sizing) {
  const bool shared = mine == kSharedTotal;
  int64_t room = shared ? int64_t(peak.load(std::memory_order_relaxed) - Sum(shards, total))
                        : pool.load(std::memory_order_relaxed);
  for (auto& shard : shards) {
    if (!shared) room += shard.headroom;
    shard.headroom = 0;
  }
  if (room < int64_t(size)) {
    total.store(Sum(shards, total), std::memory_order_relaxed);
    for (auto& shard : shards) {
      shard.heldBytes = 0;
      shard.headroom = kSharedTotal;
    }
    pool.store(0, std::memory_order_relaxed);
    return;
  }
  const int64_t take = room < int64_t(size) + sizing.chunk ? int64_t(size) : int64_t(size) + sizing.chunk;
  mine = take;
  pool.store(room - take, std::memory_order_relaxed);
}

// With every shard stopped: whether the headroom handed out and the pool's are exactly the room below the
// peak (inUse), or all 0 (shards not counting at all). More would let a shard's blocks pass the peak
// without raising it.
template <class Shards>
bool Balanced(const Shards& shards, const std::atomic<int64_t>& pool, const std::atomic<uint64_t>& total,
              const std::atomic<uint64_t>& peak, bool inUse) {
  int64_t headroom = pool.load(std::memory_order_relaxed);
  const uint64_t sum = Sum(shards, total);
  bool ok = true;
  // Counted in the shared total, every shard is, with nothing of its own and the pool empty.
  if ((*std::begin(shards)).headroom == kSharedTotal) {
    ok = inUse && headroom == 0 && sum <= peak.load(std::memory_order_relaxed);
    for (const auto& shard : shards) ok = ok && shard.headroom == kSharedTotal && shard.heldBytes == 0;
    return ok;
  }
  for (const auto& shard : shards) headroom += shard.headroom;
  if (inUse) return headroom >= 0 && uint64_t(headroom) + sum == peak.load(std::memory_order_relaxed);
  return headroom == 0;
}

}  // namespace HeadroomBelowPeak
