// The depth grid that orders a canvas's render items: the cases that decide depths, the guards for
// rectangles from file data, and random canvases against a numpy model that compares every pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Math/KernelTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/UI/CanvasBatchSorting.h"

namespace {

CanvasSortItem Item(int32_t material, float minX, float minY, float maxX, float maxY, int32_t texture = 0) {
  CanvasSortItem item{};
  item.materialID = material;
  item.textureID = texture;
  item.flat = true;
  const float lo[4] = {minX, minY, -maxX, -maxY};
  const float hi[4] = {maxX, maxY, -minX, -minY};
  for (int k = 0; k < 4; ++k) {
    item.lo[k] = lo[k];
    item.hi[k] = hi[k];
  }
  return item;
}

CanvasSortItem Barrier() {
  CanvasSortItem item = Item(9, 0.0f, 0.0f, 10.0f, 10.0f);
  item.flat = false;
  return item;
}

struct Sorted {
  std::vector<int32_t> order;
  std::vector<int32_t> depthOf;  // by sequence index
};

Sorted Sort(std::vector<CanvasSortItem> items, int32_t bucket = 100) {
  for (size_t i = 0; i < items.size(); ++i) items[i].sequenceIndex = static_cast<int32_t>(i);
  Sorted sorted;
  sorted.depthOf.resize(items.size());
  for (const CanvasSortRecord& record : SortRenderItems(items, bucket)) {
    sorted.order.push_back(record.sequenceIndex);
    sorted.depthOf[record.sequenceIndex] = record.depth;
  }
  return sorted;
}

constexpr int32_t kMinId = std::numeric_limits<int32_t>::min(), kMaxId = std::numeric_limits<int32_t>::max();

TEST(CanvasBatchSorting, DepthsFollowOverlapsAndDrawCallSharing) {
  const struct Case {
    const char* name;
    std::vector<CanvasSortItem> items;
    std::vector<int32_t> depths;
    std::vector<int32_t> order;
  } cases[] = {
      {"apart, different materials: depth 0, by material",
       {Item(2, 0, 0, 10, 10), Item(1, 20, 0, 30, 10)},
       {0, 0},
       {1, 0}},
      {"overlap, same material and texture: same depth", {Item(1, 0, 0, 10, 10), Item(1, 5, 5, 15, 15)}, {0, 0}, {0, 1}},
      {"overlap, other texture: one deeper", {Item(1, 0, 0, 10, 10), Item(1, 5, 5, 15, 15, 4)}, {0, 1}, {0, 1}},
      {"only an edge in common: no overlap",
       {Item(2, 0, 0, 10, 10), Item(1, 10, 0, 20, 10), Item(1, 0, 10, 10, 20)},
       {0, 0, 0},
       {1, 2, 0}},
      {"over depths 0 and 2, sharing with the deeper one: 2",
       {Item(1, 0, 0, 10, 10), Item(2, 20, 0, 30, 10), Item(3, 20, 0, 30, 10), Item(1, 20, 0, 30, 10),
        Item(1, 0, 0, 30, 10)},
       {0, 0, 1, 2, 2},
       {0, 1, 2, 3, 4}},
      {"over depths 0 and 2, sharing with neither: 3",
       {Item(1, 0, 0, 10, 10), Item(2, 20, 0, 30, 10), Item(3, 20, 0, 30, 10), Item(1, 20, 0, 30, 10),
        Item(5, 0, 0, 30, 10)},
       {0, 0, 1, 2, 3},
       {0, 1, 2, 3, 4}},
      {"a barrier is deeper than all before and the grid restarts one higher",
       {Item(1, 0, 0, 10, 10), Item(2, 0, 0, 10, 10), Barrier(), Item(1, 500, 500, 510, 510), Item(0, 0, 0, 1, 1)},
       {0, 1, 2, 3, 3},
       {0, 1, 2, 4, 3}},
      {"spanning x -50..150 covers the cells -1, 0 and 1 at s = 100",
       {Item(1, -50, 0, 150, 10), Item(2, -40, 0, -30, 10), Item(2, 40, 0, 50, 10), Item(2, 140, 0, 145, 10),
        Item(3, 160, 0, 170, 10)},
       {0, 1, 1, 1, 0},
       {0, 4, 1, 2, 3}},
      // The order packs depth, material and texture into as few bits as their ranges need: ranges that
      // fill all 64 bits, and ranges beyond them, still order by signed material and unsigned texture.
      {"materials and textures at the ends of their ranges",
       {Item(kMaxId, 0, 0, 1, 1, 0), Item(kMinId, 10, 0, 11, 1, -1), Item(kMinId, 20, 0, 21, 1, 0),
        Item(-1, 30, 0, 31, 1, kMaxId), Item(0, 40, 0, 41, 1, kMinId)},
       {0, 0, 0, 0, 0},
       {2, 1, 3, 4, 0}},
      {"materials and textures at the ends of their ranges, over three depths",
       {Item(kMaxId, 0, 0, 1, 1, 0), Item(kMinId, 10, 0, 11, 1, -1), Barrier(), Item(kMinId, 0, 0, 1, 1, 0),
        Item(5, 10, 0, 11, 1, -1)},
       {0, 0, 1, 2, 2},
       {1, 0, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const Sorted sorted = Sort(c.items);
    EXPECT_EQ(sorted.depthOf, c.depths) << c.name;
    EXPECT_EQ(sorted.order, c.order) << c.name;
  }
}

TEST(CanvasBatchSorting, RectanglesFromFileDataCannotOverflowTheGrid) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // A rectangle with a NaN or infinite side covers no cell: it takes the grid base.
  for (float bad : {NAN, inf, -inf}) {
    const Sorted sorted = Sort({Item(1, 0, 0, 10, 10), Item(2, bad, 0, 10, 10), Item(3, 0, 0, 10, bad)});
    EXPECT_EQ(sorted.depthOf, (std::vector<int32_t>{0, 0, 0})) << bad;
  }
  // Huge finite rectangles still meet what they overlap, at any bucket size, in bounded time.
  for (int32_t bucket : {1, 100, 1 << 30}) {
    const Sorted sorted = Sort({Item(1, -1e30f, -1e30f, 1e30f, 1e30f), Item(2, 5, 5, 6, 6), Item(3, 2e29f, 0, 3e29f, 1),
                                Item(4, -3e29f, -1e29f, -2e29f, 1e29f)},
                               bucket);
    EXPECT_EQ(sorted.depthOf, (std::vector<int32_t>{0, 1, 1, 1})) << bucket;
  }
  // Finite edges so far apart that the width and height overflow to infinity still make a rectangle.
  EXPECT_EQ(Sort({Item(1, 0, 0, 10, 10), Item(2, -3e38f, -3e38f, 3e38f, 3e38f)}).depthOf, (std::vector<int32_t>{0, 1}));
}

// An item meets what it overlaps in every cell it covers, whether it lies in one cell, across a column or
// a row edge, across a corner or over more cells than that: an earlier item of another material lying in
// just one of those cells must put it one deeper. Cells are 100 units here (twice the items' mean extent
// is above the bucket).
TEST(CanvasBatchSorting, AnItemMeetsWhatItOverlapsInEachCellItCovers) {
  const struct Shape {
    const char* name;
    int columns, rows;
  } shapes[] = {{"one cell", 1, 1},    {"two columns", 2, 1},  {"two rows", 1, 2},    {"a corner's four", 2, 2},
                {"three columns", 3, 1}, {"three rows", 1, 3}, {"three by two", 3, 2}, {"three by three", 3, 3}};
  // Within one cell when one, else from the middle of the first cell to the middle of the last.
  const auto span = [](int count, float& low, float& high) {
    low = count == 1 ? 10.0f : 50.0f;
    high = count == 1 ? 90.0f : 100.0f * static_cast<float>(count - 1) + 50.0f;
  };
  for (const Shape& shape : shapes) {
    float x0, x1, y0, y1;
    span(shape.columns, x0, x1);
    span(shape.rows, y0, y1);
    for (int cx = 0; cx < shape.columns; ++cx)
      for (int cy = 0; cy < shape.rows; ++cy) {
        const float mx = 100.0f * static_cast<float>(cx) + 20.0f, my = 100.0f * static_cast<float>(cy) + 20.0f;
        const Sorted sorted = Sort({Item(2, mx, my, mx + 50.0f, my + 50.0f), Item(1, x0, y0, x1, y1)});
        EXPECT_EQ(sorted.depthOf, (std::vector<int32_t>{0, 1})) << shape.name << ", cell " << cx << ", " << cy;
      }
  }
}

// A sorting thread names the grid's places in one growing range across its sorts and starts again from
// the first once the range is half used, emptying every cell: a cell must never lead a later sort into
// an earlier one's links. A million small sorts pass that point.
TEST(CanvasBatchSorting, DepthsStayRightAcrossAMillionSortsOnOneThread) {
  std::vector<CanvasSortItem> items = {Item(1, 0, 0, 10, 10), Item(2, 5, 5, 15, 15), Item(1, 20, 0, 30, 10)};
  for (size_t i = 0; i < items.size(); ++i) items[i].sequenceIndex = static_cast<int32_t>(i);
  std::vector<CanvasSortRecord> records;
  for (int sort = 0; sort < 1200000; ++sort) {
    // Every other sort lays the same items elsewhere, so that cells the one before entered lie idle.
    const float shift = sort % 2 == 0 ? 0.0f : 1000.0f;
    for (CanvasSortItem& item : items)
      for (int k = 0; k < 2; ++k) {
        item.lo[k] += shift;
        item.hi[k] += shift;
        item.lo[k + 2] -= shift;
        item.hi[k + 2] -= shift;
      }
    SortRenderItems(items, 100, records);
    for (CanvasSortItem& item : items)
      for (int k = 0; k < 2; ++k) {
        item.lo[k] -= shift;
        item.hi[k] -= shift;
        item.lo[k + 2] += shift;
        item.hi[k + 2] += shift;
      }
    ASSERT_EQ(records.size(), 3u);
    ASSERT_TRUE(records[0].sequenceIndex == 0 && records[0].depth == 0 && records[1].sequenceIndex == 2 &&
                records[1].depth == 0 && records[2].sequenceIndex == 1 && records[2].depth == 1)
        << "sort " << sort;
  }
}

TEST(CanvasBatchSorting, BucketSizeGrowsWithTheItemsExtentAndStaysInRange) {
  EXPECT_EQ(CanvasSortBucketSize(120, 0.1f, 500.0f, 300.0f), 120);
  EXPECT_EQ(CanvasSortBucketSize(120, 0.1f, 5000.0f, 300.0f), 500);
  EXPECT_EQ(CanvasSortBucketSize(1, 0.1f, NAN, NAN), 1);
  EXPECT_EQ(CanvasSortBucketSize(1, 0.1f, std::numeric_limits<float>::infinity(), 0.0f), 1 << 30);
}

std::string ReadSortModel() {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/UI/sort_model.py");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CanvasBatchSorting, RandomCanvasesSortAsTheNumpyModelSays) {
  const std::string model = ReadSortModel();
  ASSERT_FALSE(model.empty());
  // Items large against the bucket, and small ones, whose entries the grid keeps in finer cells. Barriers
  // give records material and texture 0; canvases without them order by materials and textures whose
  // least values are far from 0 (negative materials, textures whose unsigned range spans the top bit).
  struct Case {
    uint32_t seed;
    float largest;
    int32_t bucket;
    int32_t firstMaterial = 1, firstTexture = 0;
    bool barriers = true;
  };
  for (const Case& c : {Case{1, 300, 100}, Case{2, 300, 100}, Case{3, 300, 100}, Case{4, 300, 100}, Case{5, 30, 100},
                        Case{6, 12, 100}, Case{7, 30, 2000}, Case{8, 30, 100, -40, 1000000, false},
                        Case{9, 300, 100, 7000, -1, false}, Case{10, 30, 100, -2, 5, false}}) {
    const uint32_t seed = c.seed;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-200.0f, 1000.0f), size(1.0f, c.largest);
    std::uniform_int_distribution<int> pick(0, 99);
    const float clips[2][4] = {{0, 0, 500, 500}, {10, 10, 200, 200}};
    std::vector<CanvasSortItem> items;
    std::ostringstream input;
    input.precision(9);
    for (int i = 0; i < 300; ++i) {
      const float x = place(random), y = place(random);
      CanvasSortItem item = Item(c.firstMaterial + pick(random) % 3, x, y, x + size(random), y + size(random),
                                 c.firstTexture + pick(random) % 3);
      item.alphaOnly = pick(random) < 10;
      item.clipping = pick(random) < 30;
      if (item.clipping)
        for (int k = 0; k < 4; ++k) item.clipRect[k] = clips[pick(random) % 2][k];
      item.flat = pick(random) >= 3;
      item.placeholder = pick(random) < 2;
      if (!c.barriers) {
        item.flat = true;
        item.placeholder = false;
      }
      item.sequenceIndex = i;
      input << "item " << i << " " << item.materialID << " " << item.textureID << " " << item.alphaOnly << " "
            << item.clipping << " " << item.flat << " " << item.placeholder;
      for (float c : item.clipRect) input << " " << c;
      input << " " << item.hi[2] * -1.0f << " " << item.hi[3] * -1.0f << " " << item.hi[0] << " " << item.hi[1] << "\n";
      items.push_back(item);
    }
    std::vector<std::string> lines;
    ASSERT_TRUE(python_reference::Run(model, input.str(), &lines)) << "the numpy model did not run";
    std::vector<std::string> ours;
    for (const CanvasSortRecord& record : SortRenderItems(items, c.bucket))
      ours.push_back(std::to_string(record.sequenceIndex) + " " + std::to_string(record.depth));
    EXPECT_EQ(ours, lines) << "seed " << seed;
  }
}

// The rule the grid must give, pair by pair: within a run of flat items, an item that enters the grid
// takes the largest over the earlier entered items its rectangle overlaps of their depth plus one when
// the two cannot share a draw call (0 without any); an item that does not enter takes the run's base.
// An item enters when its sides are finite and it has width and height or covers a bucket cell (cell
// indices clamped to -128..128 as the grid clamps them).
bool EntersTheGrid(const CanvasSortItem& item, float bucket) {
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(item.lo[k]) || !std::isfinite(item.hi[k])) return false;
  if (item.lo[0] < item.hi[0] && item.lo[1] < item.hi[1]) return true;
  const auto cellFloor = [&](float v) {
    return std::floor(std::clamp(static_cast<double>(v) / bucket, -128.0, 127.0));
  };
  const auto cellCeil = [&](float v) { return std::ceil(std::clamp(static_cast<double>(v) / bucket, -127.0, 128.0)); };
  return cellCeil(item.hi[0]) > cellFloor(item.lo[0]) && cellCeil(item.hi[1]) > cellFloor(item.lo[1]);
}

std::vector<CanvasSortRecord> PairwiseRecords(const std::vector<CanvasSortItem>& items, int32_t bucketSize) {
  const float bucket = static_cast<float>(std::max(bucketSize, 1));
  std::vector<CanvasSortRecord> records(items.size());
  std::vector<size_t> run;  // the entered items of the current run
  int32_t maxDepth = 0, base = 0;
  for (size_t i = 0; i < items.size();) {
    const CanvasSortItem& item = items[i];
    if (item.flat && !item.placeholder) {
      int32_t best = 0;
      if (EntersTheGrid(item, bucket)) {
        for (size_t j : run) {
          const CanvasSortItem& earlier = items[j];
          bool overlap = true;
          for (int k = 0; k < 4; ++k) overlap = overlap && item.hi[k] > earlier.lo[k];
          if (overlap)
            best = std::max(best, records[j].depth - base + (RenderItemsDiffer(earlier, item) ? 1 : 0));
        }
        run.push_back(i);
      }
      records[i] = {item.sequenceIndex, base + best, item.materialID, static_cast<uint32_t>(item.textureID)};
      maxDepth = std::max(maxDepth, base + best);
      ++i;
      continue;
    }
    for (; i < items.size() && (!items[i].flat || items[i].placeholder); ++i)
      records[i] = {items[i].sequenceIndex, ++maxDepth, 0, 0};
    base = ++maxDepth;
    run.clear();
  }
  std::stable_sort(records.begin(), records.end(), [](const CanvasSortRecord& a, const CanvasSortRecord& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.materialID != b.materialID) return a.materialID < b.materialID;
    return a.textureID < b.textureID;
  });
  return records;
}

// Layouts on a coarse lattice (edges that touch, rectangles without width or height, turned inside out,
// on cell edges), anywhere on the plane, and with rectangles from file data; items that share or cannot
// share a draw call by each of the fields that decide it, clip rectangles just inside and just outside
// the tolerance, and barriers.
std::vector<CanvasSortItem> RandomLayout(uint32_t seed, int32_t& bucket) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  const float clips[4][4] = {{0, 0, 500, 500}, {0, 0, 500, 500.00001f}, {0, 0, 500, 500.001f}, {10, 10, 200, 200}};
  const float strange[] = {NAN, inf, -inf, 1e30f, -1e30f, 3e38f, 0.0f};
  std::mt19937 random(seed);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  const int style = seed % 4;
  bucket = std::vector<int32_t>{1, 7, 50, 100, 2000}[below(5)];
  const int count = 1 + below(seed % 10 == 0 ? 1500 : 300);
  const int kinds = 1 + below(4);
  std::vector<CanvasSortItem> items;
  for (int i = 0; i < count; ++i) {
    float x, y, w, h;
    if (style == 0) {  // lattice: touching edges and bucket-cell edges
      x = 25.0f * static_cast<float>(below(24) - 4);
      y = 25.0f * static_cast<float>(below(24) - 4);
      w = 25.0f * static_cast<float>(below(5) - (below(8) == 0 ? 2 : 0));
      h = 25.0f * static_cast<float>(below(5) - (below(8) == 0 ? 2 : 0));
    } else {
      const float spread = style == 3 ? 5000.0f : 600.0f;
      x = std::uniform_real_distribution<float>(-spread / 4, spread)(random);
      y = std::uniform_real_distribution<float>(-spread / 4, spread)(random);
      w = std::uniform_real_distribution<float>(0.0f, style == 2 ? 400.0f : 40.0f)(random);
      h = std::uniform_real_distribution<float>(0.0f, style == 2 ? 400.0f : 40.0f)(random);
    }
    float edges[4] = {x, y, x + w, y + h};
    if (below(40) == 0) edges[below(4)] = strange[below(7)] * (below(2) == 0 ? 1.0f : -1.0f);
    CanvasSortItem item = Item(1 + below(kinds), edges[0], edges[1], edges[2], edges[3], below(kinds));
    item.alphaOnly = below(12) == 0;
    item.clipping = below(5) == 0;
    const float* clip = clips[below(4)];
    if (item.clipping) std::copy(clip, clip + 4, item.clipRect);
    item.flat = below(60) != 0;
    item.placeholder = below(80) == 0;
    item.sequenceIndex = i;
    items.push_back(item);
  }
  return items;
}

TEST(CanvasBatchSorting, RandomLayoutsTakeTheDepthsOfThePairwiseRule) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    int32_t bucket = 0;
    const std::vector<CanvasSortItem> items = RandomLayout(seed, bucket);
    const std::vector<CanvasSortRecord> ours = SortRenderItems(items, bucket);
    const std::vector<CanvasSortRecord> expected = PairwiseRecords(items, bucket);
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t k = 0; k < ours.size(); ++k) {
      ASSERT_EQ(ours[k].sequenceIndex, expected[k].sequenceIndex) << "seed " << seed << " place " << k;
      ASSERT_EQ(ours[k].depth, expected[k].depth) << "seed " << seed << " place " << k;
      ASSERT_EQ(ours[k].materialID, expected[k].materialID) << "seed " << seed << " place " << k;
      ASSERT_EQ(ours[k].textureID, expected[k].textureID) << "seed " << seed << " place " << k;
    }
  }
}

// The sort is built for SSE2 and for AVX; the test above holds the build this machine chose to the rule,
// and this one holds the two builds to the same records on the same layouts.
TEST(CanvasBatchSorting, BothKernelBuildsGiveTheSameRecords) {
  if (!kernel_test::CpuHasAvx()) GTEST_SKIP() << "only the SSE2 build runs here";
  const SimdKernelSet chosen = GetSimdKernelSet();
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    int32_t bucket = 0;
    const std::vector<CanvasSortItem> items = RandomLayout(seed, bucket);
    ASSERT_TRUE(SetSimdKernelSet(SimdKernelSet::kSse2));
    const std::vector<CanvasSortRecord> sse2 = SortRenderItems(items, bucket);
    ASSERT_TRUE(SetSimdKernelSet(SimdKernelSet::kAvx));
    const std::vector<CanvasSortRecord> avx = SortRenderItems(items, bucket);
    ASSERT_EQ(avx.size(), sse2.size());
    for (size_t k = 0; k < avx.size(); ++k) {
      ASSERT_EQ(avx[k].sequenceIndex, sse2[k].sequenceIndex) << "seed " << seed << " place " << k;
      ASSERT_EQ(avx[k].depth, sse2[k].depth) << "seed " << seed << " place " << k;
      ASSERT_EQ(avx[k].materialID, sse2[k].materialID) << "seed " << seed << " place " << k;
      ASSERT_EQ(avx[k].textureID, sse2[k].textureID) << "seed " << seed << " place " << k;
    }
  }
  SetSimdKernelSet(chosen);
}

}  // namespace
