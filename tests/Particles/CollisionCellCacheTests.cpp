// The collision cell cache: how positions and directions become keys, the sentinel keys the table
// cannot hold, and store / lookup / overwrite across growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Base/MurmurHash.h"
#include "Runtime/Particles/CollisionCellCache.h"

namespace {

// ComputeKey XORs the direction code into the cell hash, and the code of +x is 0, so a key made
// with this direction is the bare hash. CellOf and the sentinel tests depend on that.
const Vector3f kPlusX(1.0f, 0.0f, 0.0f);

// The cell hash is the key of +x travel (direction code 0).
uint64_t CellOf(const Vector3f& p, float s) { return CollisionCellCache::ComputeKey(p, kPlusX, s); }

// These literals pin the hash itself, so a change of seed, coordinate order or coordinate width
// shows up here. The sentinel keys are hashes of the same kind and would move with it.
TEST(CollisionCellCacheKeys, CellHashIsMurmur64OfTheThreeCoordinatesWithTheCacheSeed) {
  // Values from a reference implementation written apart from the engine.
  EXPECT_EQ(CollisionCellCache::HashCell(0, 0, 0), 0x463564b6713e957bull);
  EXPECT_EQ(CollisionCellCache::HashCell(2147483647, 2147483647, 2147483647), 0x3555cd51212c1f9cull);
  EXPECT_EQ(CollisionCellCache::HashCell(-1, 2, -3), 0x21e2310e38f89f06ull);
  // The three coordinates are hashed as 12 contiguous bytes in the order x, y, z, so the generic
  // hash over this array must agree with HashCell.
  const int32_t cell[3] = {-1, 2, -3};
  EXPECT_EQ(CollisionCellCache::HashCell(-1, 2, -3), MurmurHash64A(cell, 12, 0xDEADBEEF186726FEull));
}

// The two sentinels must differ, or a table could not tell a bucket that was never used from one
// whose entry was erased. Both are also hashes of real cells, which is why Store has to refuse
// some positions.
TEST(CollisionCellCacheKeys, SentinelsAreTheHashesOfTheFarCornerAndTheOriginCell) {
  EXPECT_EQ(CollisionCellCache::GetEmptyKey(), CollisionCellCache::HashCell(2147483647, 2147483647, 2147483647));
  EXPECT_EQ(CollisionCellCache::GetDeletedKey(), CollisionCellCache::HashCell(0, 0, 0));
  EXPECT_NE(CollisionCellCache::GetEmptyKey(), CollisionCellCache::GetDeletedKey());
}

TEST(CollisionCellCacheKeys, PositionsFloorIntoCellsFourTimesTallerThanWide) {
  struct Case {
    Vector3f position;
    float cellSize;
    int32_t x, y, z;
  };
  // A cell is cellSize wide in x and z and 4 × cellSize tall. For (5, 19, -0.5) at size 2.5, 5 /
  // 2.5 gives 2, 19 / 10 = 1.9 floors to 1, and -0.5 / 2.5 = -0.2 floors to -1. The last two rows
  // show that a position exactly on a boundary belongs to the upper cell.
  const Case cases[] = {
      {{0.9f, 0.0f, 0.0f}, 1.0f, 0, 0, 0},
      {{-0.1f, 0.0f, 0.0f}, 1.0f, -1, 0, 0},  // floor, not truncation
      {{0.0f, 3.9f, 0.0f}, 1.0f, 0, 0, 0},
      {{0.0f, 4.1f, 0.0f}, 1.0f, 0, 1, 0},
      {{0.0f, -0.1f, 0.0f}, 1.0f, 0, -1, 0},
      {{0.0f, 0.0f, -2.5f}, 1.0f, 0, 0, -3},
      {{5.0f, 19.0f, -0.5f}, 2.5f, 2, 1, -1},
      {{1.9f, 7.9f, 1.9f}, 2.0f, 0, 0, 0},
      {{2.0f, 8.0f, 2.0f}, 2.0f, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << "," << c.position.z << " s "
                                    << c.cellSize);
    EXPECT_EQ(CellOf(c.position, c.cellSize), CollisionCellCache::HashCell(c.x, c.y, c.z));
  }
}

// Converting an out-of-range float or a NaN to an integer is undefined in C++, so the key code
// must settle these cases before it converts.
TEST(CollisionCellCacheKeys, CoordinatesBeyondTheIntegerRangeSaturate) {
  const float huge = std::numeric_limits<float>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // All three coordinates clamp to 2147483647, the cell whose hash is the empty key, so a particle
  // this far out gets a key that cannot be stored.
  EXPECT_EQ(CellOf({huge, huge, huge}, 1.0f), CollisionCellCache::GetEmptyKey());
  EXPECT_EQ(CellOf({-huge, 0.0f, 3e9f}, 1.0f),
            CollisionCellCache::HashCell(std::numeric_limits<int32_t>::min(), 0, 2147483647));
  // NaN becomes cell 0. The y of 1 also lands in cell 0, since 1 / 4 floors to 0, while the z of 1
  // reaches cell 1.
  EXPECT_EQ(CellOf({nan, 1.0f, 1.0f}, 1.0f), CollisionCellCache::HashCell(0, 0, 1));
}

// The component with the largest magnitude picks the axis, and its sign picks the even code
// (positive) or the odd one. For (0.2, -0.9, 0.1) that is y and negative, so 3.
TEST(CollisionCellCacheKeys, DirectionCodeFollowsTheDominantAxisAndItsSign) {
  struct Case {
    Vector3f direction;
    uint64_t code;
  };
  const Case cases[] = {
      {{1.0f, 0.5f, -0.5f}, 0}, {{-1.0f, 0.5f, 0.5f}, 1},  {{0.2f, 0.9f, 0.1f}, 2},
      {{0.2f, -0.9f, 0.1f}, 3}, {{0.1f, 0.2f, 0.9f}, 4},   {{0.1f, 0.2f, -0.9f}, 5},
      {{1.0f, 1.0f, 1.0f}, 0},  {{-1.0f, -1.0f, 0.0f}, 1},  // ties go to x
      {{0.0f, 1.0f, 1.0f}, 2},  {{0.0f, -1.0f, -1.0f}, 3},  // then to y
      {{0.0f, 0.0f, 0.0f}, 1},  // no positive component: "else" of the x axis
  };
  const Vector3f p(3.0f, 5.0f, -7.0f);
  // Taken with +x, this is the hash without a direction, so XORing each expected code into it
  // gives the whole expected key.
  const uint64_t cell = CellOf(p, 1.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.direction.x << "," << c.direction.y << "," << c.direction.z);
    EXPECT_EQ(CollisionCellCache::ComputeKey(p, c.direction, 1.0f), cell ^ c.code);
  }
}

// Cells here are 0.5 wide and 2 tall. The plane and the two integers are the outputs of Lookup,
// and since gtest builds a new fixture for each test, every test starts with an empty cache and
// zeroed outputs.
class CollisionCellCacheTest : public testing::Test {
 protected:
  static constexpr float kCell = 0.5f;
  CollisionCellCache cache;
  Plane plane{0.0f, 0.0f, 0.0f, 0.0f};
  int32_t a = 0;
  int32_t b = 0;
};

TEST_F(CollisionCellCacheTest, EmptyCacheFindsNothing) {
  EXPECT_FALSE(cache.Lookup({1.0f, 1.0f, 1.0f}, kPlusX, plane, a, b, kCell));
  EXPECT_EQ(cache.size(), 0u);
  // The 32 buckets exist before anything is stored; the growth test below counts up from this
  // number.
  EXPECT_EQ(cache.bucket_count(), 32u);
}

TEST_F(CollisionCellCacheTest, SameCellAndDominantDirectionShareOneEntry) {
  // Position 1.1 falls in cell (2, 0, 2): 1.1 / 0.5 = 2.2 and 1.1 / 2 = 0.55. The lookup at (1.4,
  // 1.9, 1.2) gives 2.8, 0.95 and 2.4, the same cell, and both directions are mainly +z.
  // Directions need not be unit length.
  ASSERT_TRUE(cache.Store({1.1f, 1.1f, 1.1f}, {0.0f, 0.0f, 2.0f}, Plane(0.0f, 1.0f, 0.0f, -1.5f), 7, 9, kCell));
  ASSERT_TRUE(cache.Lookup({1.4f, 1.9f, 1.2f}, {0.3f, -0.2f, 0.5f}, plane, a, b, kCell));
  EXPECT_EQ(plane.normal, Vector3f(0.0f, 1.0f, 0.0f));
  EXPECT_EQ(plane.distance, -1.5f);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 9);
  // The opposite direction along the same axis, and the neighbouring cell, are other entries.
  EXPECT_FALSE(cache.Lookup({1.4f, 1.9f, 1.2f}, {0.0f, 0.0f, -1.0f}, plane, a, b, kCell));
  // An x of 1.6 is 3.2 cell widths, so it falls in cell 3 instead of 2 and misses.
  EXPECT_FALSE(cache.Lookup({1.6f, 1.9f, 1.2f}, {0.0f, 0.0f, 1.0f}, plane, a, b, kCell));
}

TEST_F(CollisionCellCacheTest, StoringAgainUnderTheSameKeyKeepsOnlyTheSecondEntry) {
  ASSERT_TRUE(cache.Store({1.1f, 1.1f, 1.1f}, {0.0f, 1.0f, 0.0f}, Plane(1.0f, 0.0f, 0.0f, 1.0f), 1, 2, kCell));
  // Same cell (2, 0, 2) and same +y code as the first store, so the key is equal and the plane and
  // both integers are replaced together. Store still returns true for an overwrite.
  ASSERT_TRUE(cache.Store({1.3f, 1.2f, 1.4f}, {0.0f, 3.0f, 0.0f}, Plane(0.0f, 0.0f, 1.0f, 2.0f), 3, 4, kCell));
  EXPECT_EQ(cache.size(), 1u);
  ASSERT_TRUE(cache.Lookup({1.1f, 1.1f, 1.1f}, {0.0f, 1.0f, 0.0f}, plane, a, b, kCell));
  EXPECT_EQ(plane.normal, Vector3f(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(plane.distance, 2.0f);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
}

TEST_F(CollisionCellCacheTest, KeysEqualToASentinelAreNotCached) {
  // +x travel in the origin cell hashes to the deleted key; such entries would corrupt the table.
  ASSERT_EQ(CollisionCellCache::ComputeKey({0.1f, 0.1f, 0.1f}, kPlusX, kCell), CollisionCellCache::GetDeletedKey());
  EXPECT_FALSE(cache.Store({0.1f, 0.1f, 0.1f}, kPlusX, Plane(1.0f, 0.0f, 0.0f, 0.0f), 1, 1, kCell));
  EXPECT_FALSE(cache.Lookup({0.1f, 0.1f, 0.1f}, kPlusX, plane, a, b, kCell));
  const float huge = std::numeric_limits<float>::max();
  // The huge position clamps to the far corner cell, whose hash is the empty key. This covers the
  // second sentinel, and the size of 0 below shows that neither refused store left anything
  // behind.
  EXPECT_FALSE(cache.Store({huge, huge, huge}, kPlusX, Plane(1.0f, 0.0f, 0.0f, 0.0f), 1, 1, kCell));
  EXPECT_EQ(cache.size(), 0u);
  // Other directions in the same cell are ordinary keys.
  EXPECT_TRUE(cache.Store({0.1f, 0.1f, 0.1f}, -kPlusX, Plane(1.0f, 0.0f, 0.0f, 0.0f), 5, 6, kCell));
  // Travel along -x has code 1, so the key is the deleted key with its lowest bit flipped, which
  // the table can hold.
  EXPECT_TRUE(cache.Lookup({0.1f, 0.1f, 0.1f}, -kPlusX, plane, a, b, kCell));
  EXPECT_EQ(a, 5);
}

TEST_F(CollisionCellCacheTest, GrowsPastHalfFullAndKeepsEveryEntry) {
  const Vector3f up(0.0f, 1.0f, 0.0f);
  // With cell size 1, position i lies in cell (i, 0, 3), so each i has its own key. Storing i and
  // -i as the two integers exposes any entry that growth mixes up.
  auto position = [](int i) { return Vector3f(static_cast<float>(i) + 0.25f, 0.5f, 3.25f); };
  for (int i = 1; i <= 16; ++i)
    ASSERT_TRUE(cache.Store(position(i), up, Plane(0.0f, 1.0f, 0.0f, static_cast<float>(i)), i, -i, 1.0f));
  // 16 entries in 32 buckets is exactly half, which is still allowed; the 17th store is the one
  // that doubles the table.
  EXPECT_EQ(cache.bucket_count(), 32u);
  ASSERT_TRUE(cache.Store(position(17), up, Plane(0.0f, 1.0f, 0.0f, 17.0f), 17, -17, 1.0f));
  EXPECT_EQ(cache.bucket_count(), 64u);
  for (int i = 18; i <= 200; ++i)
    ASSERT_TRUE(cache.Store(position(i), up, Plane(0.0f, 1.0f, 0.0f, static_cast<float>(i)), i, -i, 1.0f));
  EXPECT_EQ(cache.size(), 200u);
  // Doubling happens at the 17th, 33rd, 65th and 129th entry, giving 64, 128, 256 and 512 buckets.
  // 200 entries stay below half of 512.
  EXPECT_EQ(cache.bucket_count(), 512u);
  for (int i = 1; i <= 200; ++i) {
    ASSERT_TRUE(cache.Lookup(position(i), up, plane, a, b, 1.0f)) << i;
    EXPECT_EQ(plane.distance, static_cast<float>(i));
    EXPECT_EQ(a, i);
    EXPECT_EQ(b, -i);
  }
}

TEST(CollisionCellCacheMemory, BucketStorageComesFromTheStlLabel) {
  BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSTL);
  ASSERT_NE(allocator, nullptr);
  const size_t before = allocator->GetAllocatedMemorySize();
  auto* cache = new CollisionCellCache();
  // The constructor alone must account for 32 buckets of key and entry. The check is a lower bound
  // because an allocator may add its own overhead to the request.
  EXPECT_GE(allocator->GetAllocatedMemorySize(), before + 32 * sizeof(std::pair<const uint64_t, CollisionCellEntry>));
  delete cache;
}

}  // namespace
