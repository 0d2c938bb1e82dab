/*
 * Caches one plane and two integers per grid cell and main travel direction, so nearby queries
 * heading the same way share an entry. Store and Lookup both derive their key through ComputeKey
 * and turn away the two keys the table reserves for itself. The cell size is not part of the key,
 * so entries must be read with the size they were stored with.
 */
#include "Runtime/Particles/CollisionCellCache.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Base/MurmurHash.h"

namespace {

constexpr uint64_t kCellHashSeed = 0xDEADBEEF186726FEull;

// floor, then a saturating conversion: a plain cast of an out-of-range float is undefined.
int32_t FloorToCell(float v) {
  // Flooring keeps the cells on both sides of zero apart: -0.5 goes to cell -1, where a cast would
  // give 0. In double both int32 limits are exact, so the comparisons below are too.
  const double f = std::floor(static_cast<double>(v));
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (f <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(f);
}

// Picks the axis with the largest magnitude, ties going to x, then y. (0.2, -0.9, 0.1) gives 3,
// and a zero vector gives 1.
uint64_t DirectionCode(const Vector3f& d) {
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  if (ax >= ay && ax >= az) return d.x > 0.0f ? 0 : 1;
  if (ay >= az) return d.y > 0.0f ? 2 : 3;
  return d.z > 0.0f ? 4 : 5;
}

bool IsSentinel(uint64_t key) {
  return key == CollisionCellCache::GetEmptyKey() || key == CollisionCellCache::GetDeletedKey();
}

}  // namespace

uint64_t CollisionCellCache::HashCell(int32_t x, int32_t y, int32_t z) {
  const int32_t cell[3] = {x, y, z};
  return MurmurHash64A(cell, sizeof(cell), kCellHashSeed);
}

uint64_t CollisionCellCache::GetEmptyKey() {
  static const uint64_t key = HashCell(2147483647, 2147483647, 2147483647);
  return key;
}

uint64_t CollisionCellCache::GetDeletedKey() {
  static const uint64_t key = HashCell(0, 0, 0);
  return key;
}

uint64_t CollisionCellCache::ComputeKey(const Vector3f& position, const Vector3f& direction, float cellSize) {
  assert(cellSize > 0.0f);
  const int32_t x = FloorToCell(position.x / cellSize);
  // Cells are four times as tall as they are wide. With cellSize 1, (2.5, 7.9, -0.1) falls into
  // cell (2, 1, -1).
  const int32_t y = FloorToCell(position.y / (4.0f * cellSize));
  const int32_t z = FloorToCell(position.z / cellSize);
  // The code is below 8 and changes only the lowest three bits, so the six directions of one cell
  // get six different keys.
  return HashCell(x, y, z) ^ DirectionCode(direction);
}

CollisionCellCache::CollisionCellCache() {
  // The table needs its empty key before the first insert and its deleted key before the first
  // erase.
  m_Map.set_empty_key(GetEmptyKey());
  m_Map.set_deleted_key(GetDeletedKey());
}

bool CollisionCellCache::Store(const Vector3f& position, const Vector3f& direction, const Plane& value, int32_t a,
                               int32_t b, float cellSize) {
  const uint64_t key = ComputeKey(position, direction, cellSize);
  // The table cannot hold its own sentinels; such a cell and direction (for instance +x travel in the
  // cell at the origin) goes uncached.
  if (IsSentinel(key)) return false;
  // A later result for the same cell and direction replaces the earlier one.
  m_Map[key] = CollisionCellEntry{value, a, b};
  return true;
}

// The outputs are written only on a hit; on false they keep the caller's values.
bool CollisionCellCache::Lookup(const Vector3f& position, const Vector3f& direction, Plane& outValue,
                                int32_t& outA, int32_t& outB, float cellSize) const {
  const uint64_t key = ComputeKey(position, direction, cellSize);
  if (IsSentinel(key)) return false;
  const Map::const_iterator it = m_Map.find(key);
  if (it == m_Map.end()) return false;
  outValue = it->second.plane;
  outA = it->second.a;
  outB = it->second.b;
  return true;
}
