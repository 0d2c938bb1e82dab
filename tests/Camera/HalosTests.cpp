// The halo manager's entries (handles from the last one's plus one, updates and removals by handle) and the
// 21 strip vertices of one halo: the fan's order and texture coordinates, the centre pulled towards the
// camera, and the fade towards the camera in 256ths between one and two sizes away.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/Halos.h"

namespace {

struct HaloVertex {
  float x, y, z;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(HaloVertex) == 24);

std::vector<HaloVertex> Vertices(const Vector3f& center, float size, uint32_t color, bool linear = false) {
  std::vector<HaloVertex> out(HaloManager::kVerticesPerHalo);
  WriteHaloVertices(center, size, color, linear, out.data());
  return out;
}

TEST(HaloManager, HandlesGrowFromTheLastEntryAndUpdatesFindTheirEntry) {
  HaloManager manager;
  EXPECT_EQ(manager.CreateHalo(), 1);
  EXPECT_EQ(manager.CreateHalo(), 2);
  EXPECT_EQ(manager.CreateHalo(), 3);
  const HaloEntry& fresh = manager.GetEntries()[1];
  EXPECT_EQ(fresh.color, 0xFF000000u);
  EXPECT_EQ(fresh.size, 1.0f);
  EXPECT_EQ(fresh.layerMask, 1u);
  manager.SetHalo(2, Vector3f(1, 2, 3), 0x11223344u, 8, 0.5f);
  manager.SetHalo(9, Vector3f(7, 7, 7), 1, 1, 1);  // no such halo: nothing
  EXPECT_EQ(manager.GetEntries()[1].position, Vector3f(1, 2, 3));
  EXPECT_EQ(manager.GetEntries()[1].color, 0x11223344u);
  EXPECT_EQ(manager.GetEntries()[1].layerMask, 8u);
  EXPECT_EQ(manager.GetEntries()[1].size, 0.5f);
  // Removing the middle keeps the order; removing the last lets its handle come again.
  manager.FreeHalo(2);
  ASSERT_EQ(manager.GetEntries().size(), 2u);
  EXPECT_EQ(manager.GetEntries()[0].handle, 1);
  EXPECT_EQ(manager.GetEntries()[1].handle, 3);
  manager.FreeHalo(3);
  manager.FreeHalo(42);
  EXPECT_EQ(manager.CreateHalo(), 2);
}

TEST(HaloVertices, AFanAroundThePulledCentreInStripOrder) {
  const float s = 2.0f;
  const std::vector<HaloVertex> v = Vertices(Vector3f(1, -1, -10), s, 0x80402010u);
  struct Corner {
    float x, y, u, v;
  };
  const Corner rim[8] = {{-1, -1, 0, 0.5f}, {-1, -3, 0, 0}, {1, -3, 0.5f, 0}, {3, -3, 1, 0},
                         {3, -1, 1, 0.5f},  {3, 1, 1, 1},   {1, 1, 0.5f, 1},  {-1, 1, 0, 1}};
  const int order[21] = {-1, -1, 0, -1, 1, -1, 2, -1, 3, -1, 4, -1, 5, -1, 6, -1, 7, -1, 0, -1, -1};
  for (int i = 0; i < 21; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].color, 0x80402010u);  // two sizes away or farther: unfaded
    if (order[i] < 0) {
      EXPECT_FLOAT_EQ(v[i].x, 1);
      EXPECT_FLOAT_EQ(v[i].y, -1);
      EXPECT_FLOAT_EQ(v[i].z, -10 + 0.333f * s);
      EXPECT_EQ(v[i].u, 0.5f);
      EXPECT_EQ(v[i].v, 0.5f);
    } else {
      const Corner& c = rim[order[i]];
      EXPECT_FLOAT_EQ(v[i].x, c.x);
      EXPECT_FLOAT_EQ(v[i].y, c.y);
      EXPECT_FLOAT_EQ(v[i].z, -10);
      EXPECT_EQ(v[i].u, c.u);
      EXPECT_EQ(v[i].v, c.v);
    }
  }
}

TEST(HaloVertices, CloserThanTwoSizesTheColourFadesIn256ths) {
  struct Case {
    float z;
    uint32_t expected;
  };
  const uint32_t c = 0xFF80FF40u;
  const Case cases[] = {
      {-2.0f, c},           // k = 256: unchanged
      {-1.0f, 0u},  // k = 1: each byte times 1/256, truncated to 0
      // z = -1.5 s: k = floor(127.5 + 0.5) + 1 = 129.
      {-1.5f, ((0xFFu * 129 >> 8) << 24) | ((0x80u * 129 >> 8) << 16) | ((0xFFu * 129 >> 8) << 8) | (0x40u * 129 >> 8)},
  };
  for (const Case& k : cases) EXPECT_EQ(Vertices(Vector3f(0, 0, k.z), 1.0f, c)[0].color, k.expected) << k.z;
  // In linear colour space red, green and blue are made linear; alpha stays.
  const uint32_t grey = 0x80BCBCBCu;  // 188 / 255 in sRGB is about 0.5 linear
  const uint32_t linear = Vertices(Vector3f(0, 0, -5), 1.0f, grey, true)[0].color;
  EXPECT_EQ(linear >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>(linear & 0xFF), 128, 1);
}

}  // namespace
