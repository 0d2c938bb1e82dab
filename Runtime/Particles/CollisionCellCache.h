#pragma once
// Per-cell memory of the particle world-collision queries: one cached result per spatial cell and
// coarse travel direction, so particles crossing a cell the same way reuse the last ray cast there.
#include <cstddef>
#include <cstdint>
#include <utility>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Containers/SparseHashAllocator.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct CollisionCellEntry {
  Plane plane;  // the cached collision plane, as the caller stored it
  int32_t a;
  int32_t b;
};

class CollisionCellCache {
 public:
  // The map places keys by their upper half: the lower bits carry the direction code, so the six
  // directions of one cell share a bucket neighbourhood.
  struct KeyHash {
    size_t operator()(uint64_t key) const { return static_cast<size_t>(key >> 32); }
  };
  using Map = google::dense_hash_map<uint64_t, CollisionCellEntry, KeyHash, std::equal_to<uint64_t>,
                                     SparseHashAllocator<std::pair<const uint64_t, CollisionCellEntry>, kMemSTL>>;

  CollisionCellCache();

  // False when the key cannot be held (it equals a sentinel key): that cell and direction are simply
  // not cached. Otherwise inserts, or overwrites what the key held.
  bool Store(const Vector3f& position, const Vector3f& direction, const Plane& value, int32_t a, int32_t b,
             float cellSize);
  bool Lookup(const Vector3f& position, const Vector3f& direction, Plane& outValue, int32_t& outA, int32_t& outB,
              float cellSize) const;

  // Cells are four times taller than wide. Coordinates beyond the int32 range saturate and NaN maps to 0,
  // as the device's float conversion does.
  static uint64_t ComputeKey(const Vector3f& position, const Vector3f& direction, float cellSize);
  static uint64_t HashCell(int32_t x, int32_t y, int32_t z);
  static uint64_t GetEmptyKey();
  static uint64_t GetDeletedKey();

  size_t size() const { return m_Map.size(); }
  size_t bucket_count() const { return m_Map.bucket_count(); }

 private:
  Map m_Map;
};
