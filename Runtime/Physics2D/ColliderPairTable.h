#pragma once
// An open-addressing table keyed by an unordered pair of 2D colliders (the lower instance ID first). Its
// bucket order is the order of the step's collision messages, so its hash, probing and growth are fixed
// rules, not choices: a bucket count that is a power of two from 32, triangular probing (+1, +2, +3, ...),
// inserts that reuse the first deleted bucket met, a shrink check marked by each erase and run before the
// next insert, and growth to the smallest power of two from 32 whose half exceeds the live entries.
// Main thread only.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Collider2D;

struct ColliderPairKey {
  Collider2D* first = nullptr;
  Collider2D* second = nullptr;
  bool operator==(const ColliderPairKey& other) const { return first == other.first && second == other.second; }
};

// The two instance IDs' hash, in 32-bit unsigned arithmetic.
constexpr uint32_t HashColliderPair(int32_t firstInstanceID, int32_t secondInstanceID) {
  const uint32_t a = static_cast<uint32_t>(firstInstanceID);
  const uint32_t b = static_cast<uint32_t>(secondInstanceID);
  const uint32_t h0 = a * 4097u + 0x7ED55D16u;
  const uint32_t h1 = (h0 ^ b) ^ (h0 >> 19) ^ 0xC761C23Cu;
  const uint32_t h2 = h1 * 33u + 0x165667B1u;
  return (h2 + 0xD3A2646Cu) ^ (h2 << 9);
}

// The key of two colliders: the one with the lower instance ID first.
ColliderPairKey MakeColliderPairKey(Collider2D* a, Collider2D* b);
// The hash of a key, from its colliders' instance IDs.
uint32_t HashColliderPairKey(const ColliderPairKey& key);

template <class Value>
class ColliderPairTable {
 public:
  static constexpr size_t kMinimumBuckets = 32;

  struct Bucket {
    ColliderPairKey key;
    Value value;
  };

  ColliderPairTable() : m_Buckets(kMemSTL) { m_Buckets.resize_initialized(kMinimumBuckets, Bucket{}); }

  // The value of the key, or null.
  Value* Find(const ColliderPairKey& key) {
    const size_t index = FindIndex(key);
    return index == kNone ? nullptr : &m_Buckets[index].value;
  }
  // Inserts a zeroed value for a key that is not in the table.
  Value& Insert(const ColliderPairKey& key) {
    assert(Find(key) == nullptr);
    if (m_ShrinkCheck) Shrink();
    if (m_Used + 1 > m_Buckets.size() / 2) Rebuild(GrownSize(m_Live + 1));
    Bucket& bucket = m_Buckets[PlaceFor(key)];
    if (IsDeleted(bucket.key)) --m_Used;
    bucket.key = key;
    bucket.value = Value{};
    ++m_Used;
    ++m_Live;
    return bucket.value;
  }
  // Erases the entry in the bucket at index; the buckets stay where they are until the next insert.
  void EraseAt(size_t index) {
    assert(IsLive(m_Buckets[index].key));
    m_Buckets[index].key = DeletedKey();
    --m_Live;
    m_ShrinkCheck = true;
  }
  void Erase(const ColliderPairKey& key) {
    const size_t index = FindIndex(key);
    if (index != kNone) EraseAt(index);
  }

  size_t BucketCount() const { return m_Buckets.size(); }
  size_t size() const { return m_Live; }
  bool IsLiveAt(size_t index) const { return IsLive(m_Buckets[index].key); }
  Bucket& At(size_t index) { return m_Buckets[index]; }

  // Calls f(bucket index, key, value) for every live entry in bucket order; f may erase the entry at hand.
  template <class F>
  void ForEach(F&& f) {
    for (size_t i = 0; i < m_Buckets.size(); ++i)
      if (IsLive(m_Buckets[i].key)) f(i, m_Buckets[i].key, m_Buckets[i].value);
  }

  void clear() {
    m_Buckets.clear();
    m_Buckets.resize_initialized(kMinimumBuckets, Bucket{});
    m_Used = m_Live = 0;
    m_ShrinkCheck = false;
  }

 private:
  static constexpr size_t kNone = ~size_t{0};

  static ColliderPairKey DeletedKey() {
    Collider2D* const all = reinterpret_cast<Collider2D*>(~uintptr_t{0});
    return {all, all};
  }
  static bool IsEmpty(const ColliderPairKey& key) { return key.first == nullptr && key.second == nullptr; }
  static bool IsDeleted(const ColliderPairKey& key) { return key == DeletedKey(); }
  static bool IsLive(const ColliderPairKey& key) { return !IsEmpty(key) && !IsDeleted(key); }

  size_t FindIndex(const ColliderPairKey& key) const {
    const size_t mask = m_Buckets.size() - 1;
    size_t index = HashColliderPairKey(key) & mask;
    for (size_t step = 1;; ++step) {
      const ColliderPairKey& at = m_Buckets[index].key;
      if (at == key) return index;
      if (IsEmpty(at)) return kNone;
      index = (index + step) & mask;
    }
  }
  // The bucket an insert takes: the first deleted one on the probe, else the empty one that ends it.
  size_t PlaceFor(const ColliderPairKey& key) const {
    const size_t mask = m_Buckets.size() - 1;
    size_t index = HashColliderPairKey(key) & mask;
    size_t firstDeleted = kNone;
    for (size_t step = 1;; ++step) {
      const ColliderPairKey& at = m_Buckets[index].key;
      if (IsEmpty(at)) return firstDeleted != kNone ? firstDeleted : index;
      if (IsDeleted(at) && firstDeleted == kNone) firstDeleted = index;
      index = (index + step) & mask;
    }
  }
  static size_t GrownSize(size_t live) {
    size_t size = kMinimumBuckets;
    while (size / 2 <= live) size *= 2;
    return size;
  }
  void Shrink() {
    m_ShrinkCheck = false;
    const size_t count = m_Buckets.size();
    if (!(m_Live * 5 < count && count > kMinimumBuckets)) return;
    size_t size = count / 2;
    while (size > kMinimumBuckets && m_Live * 5 < size) size /= 2;
    Rebuild(size);
  }
  void Rebuild(size_t size) {
    const dynamic_array<Bucket> old(std::move(m_Buckets));
    m_Buckets = dynamic_array<Bucket>(kMemSTL);
    m_Buckets.resize_initialized(size, Bucket{});
    m_Used = m_Live = 0;
    for (const Bucket& bucket : old) {
      if (!IsLive(bucket.key)) continue;
      m_Buckets[PlaceFor(bucket.key)] = bucket;
      ++m_Used;
      ++m_Live;
    }
  }

  dynamic_array<Bucket> m_Buckets;
  size_t m_Used = 0;  // live and deleted buckets
  size_t m_Live = 0;
  bool m_ShrinkCheck = false;
};
