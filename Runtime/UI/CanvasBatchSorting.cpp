#include "Runtime/UI/CanvasBatchSorting.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Runtime/UI/Canvas.h"

namespace {

// Cell coordinates are kept within [-kCellLimit, kCellLimit): rectangles from file data can be huge, and
// neither their cell indices nor the cells they cover may grow without bound. The clamp keeps every pair
// of overlapping rectangles in at least one common cell, so the depths stay those of the unclamped grid
// for every item inside the limit.
constexpr int32_t kCellLimit = 128;

// The rectangle is copied into the cell so that the overlap scan reads the cell's memory alone.
struct SortEntry {
  float lo[4];
  const CanvasSortItem* item;
  int32_t depth;  // relative to the grid base
};

struct SortCell {
  std::vector<SortEntry> entries;
};

using SortGrid = std::map<std::pair<int32_t, int32_t>, SortCell>;

bool Overlap(const CanvasSortItem& item, const SortEntry& entry) {
  // All four lanes at once, without branches between them.
  return (item.hi[0] > entry.lo[0]) & (item.hi[1] > entry.lo[1]) & (item.hi[2] > entry.lo[2]) &
         (item.hi[3] > entry.lo[3]);
}

// floor(value / size) and ceil(value / size) as cell indices, clamped (see kCellLimit).
int32_t CellFloor(float value, float size) {
  const double cell = std::floor(static_cast<double>(value) / size);
  return static_cast<int32_t>(std::clamp(cell, static_cast<double>(-kCellLimit), static_cast<double>(kCellLimit - 1)));
}

int32_t CellCeil(float value, float size) {
  const double cell = std::ceil(static_cast<double>(value) / size);
  return static_cast<int32_t>(std::clamp(cell, static_cast<double>(-kCellLimit + 1), static_cast<double>(kCellLimit)));
}

int32_t ComputeCellDepth(const SortCell& cell, const CanvasSortItem& item) {
  int32_t top = -1;
  bool differs = false;
  bool any = false;
  for (const SortEntry& entry : cell.entries) {
    if (!Overlap(item, entry) || entry.depth < top) continue;
    if (entry.depth > top) {
      top = entry.depth;
      differs = false;
    }
    any = true;
    differs = differs || RenderItemsDiffer(*entry.item, item);
  }
  if (!any) return 0;
  return differs ? top + 1 : top;
}

int32_t ComputeGridDepth(SortGrid& grid, int32_t base, const CanvasSortItem& item, float size,
                         std::vector<SortCell*>& covered) {
  // A rectangle that is not finite covers no cell.
  for (int lane = 0; lane < 4; ++lane)
    if (!std::isfinite(item.lo[lane]) || !std::isfinite(item.hi[lane])) return base;
  const int32_t x0 = CellFloor(item.lo[0], size), y0 = CellFloor(item.lo[1], size);
  const int32_t x1 = CellCeil(item.hi[0], size), y1 = CellCeil(item.hi[1], size);
  if (x1 <= x0 || y1 <= y0) return base;
  int32_t best = 0;
  covered.clear();
  for (int32_t x = x0; x < x1; ++x) {
    for (int32_t y = y0; y < y1; ++y) {
      SortCell& cell = grid[{x, y}];
      best = std::max(best, ComputeCellDepth(cell, item));
      covered.push_back(&cell);
    }
  }
  for (SortCell* cell : covered)
    cell->entries.push_back({{item.lo[0], item.lo[1], item.lo[2], item.lo[3]}, &item, best});
  return base + best;
}

}  // namespace

bool RenderItemsDiffer(const CanvasSortItem& a, const CanvasSortItem& b) {
  if (&a == &b) return false;
  if (!b.flat || b.placeholder) return true;
  if (a.materialID != b.materialID || a.clipping != b.clipping || a.textureID != b.textureID ||
      a.alphaOnly != b.alphaOnly)
    return true;
  if (a.clipping)
    for (int k = 0; k < 4; ++k)
      if (!(std::fabs(a.clipRect[k] - b.clipRect[k]) <= 1e-6f)) return true;
  return false;
}

int32_t CanvasSortBucketSize(int32_t pixelBucketSize, float normalizedBucketSize, float width, float height) {
  return std::max(pixelBucketSize, CanvasSortingBucketSize(Vector2f(width, height), normalizedBucketSize));
}

std::vector<CanvasSortRecord> SortRenderItems(const std::vector<CanvasSortItem>& items, int32_t bucketSize) {
  const size_t count = items.size();
  std::vector<CanvasSortRecord> records(count);
  const float size = static_cast<float>(std::max(bucketSize, 1));
  int32_t maxDepth = 0;
  int32_t base = 0;
  SortGrid grid;
  std::vector<SortCell*> covered;
  for (size_t i = 0; i < count;) {
    const CanvasSortItem& item = items[i];
    if (item.flat && !item.placeholder) {
      const int32_t depth = ComputeGridDepth(grid, base, item, size, covered);
      maxDepth = std::max(maxDepth, depth);
      records[i] = {item.sequenceIndex, depth, item.materialID, static_cast<uint32_t>(item.textureID)};
      ++i;
      continue;
    }
    while (i < count && (!items[i].flat || items[i].placeholder)) {
      ++maxDepth;
      records[i] = {items[i].sequenceIndex, maxDepth, 0, 0};
      ++i;
    }
    if (i == count) break;
    ++maxDepth;
    grid.clear();
    base = maxDepth;
  }
  std::sort(records.begin(), records.end(), [](const CanvasSortRecord& a, const CanvasSortRecord& b) {
    if (a.depth != b.depth) return a.depth < b.depth;
    if (a.materialID != b.materialID) return a.materialID < b.materialID;
    if (a.textureID != b.textureID) return a.textureID < b.textureID;
    return a.sequenceIndex < b.sequenceIndex;
  });
  return records;
}
