#pragma once
// Orders a canvas's visible render items so that items that can share a draw call come together while
// everything that overlaps keeps its hierarchy order. Each item gets a depth from a uniform grid over
// the canvas plane (an item is compared only with the items already in the cells its rectangle covers);
// items out of the plane and nested-canvas placeholders are barriers with strictly increasing depths
// that restart the grid. Runs on a job thread; touches only its arguments.
#include <cstdint>
#include <span>
#include <vector>

// What sorting reads of an item. lo = (min x, min y, -max x, -max y), hi = (max x, max y, -min x, -min y)
// in root-canvas units, so that two rectangles overlap when every lane of one's hi exceeds the other's lo.
struct CanvasSortItem {
  int32_t sequenceIndex;
  int32_t materialID;
  int32_t textureID;
  bool alphaOnly;
  bool clipping;
  bool flat;
  bool placeholder;
  float clipRect[4];
  float lo[4];
  float hi[4];
};

struct CanvasSortRecord {
  int32_t sequenceIndex;
  int32_t depth;
  int32_t materialID;
  uint32_t textureID;
};

// Whether b cannot join a's draw call: a different material, texture, alpha-only flag or clipping, or b
// out of the plane or a placeholder. The same record never differs from itself.
bool RenderItemsDiffer(const CanvasSortItem& a, const CanvasSortItem& b);

// The bucket size in root-canvas units for items whose world bounds span (width, height).
int32_t CanvasSortBucketSize(int32_t pixelBucketSize, float normalizedBucketSize, float width, float height);

// The sort records of items in sorted order (depth, material, texture, then hierarchy order), with the
// depths the grid gave them. Item sequence indices must be their positions.
std::vector<CanvasSortRecord> SortRenderItems(const std::vector<CanvasSortItem>& items, int32_t bucketSize);
// The same into records, whose storage is kept.
void SortRenderItems(std::span<const CanvasSortItem> items, int32_t bucketSize,
                     std::vector<CanvasSortRecord>& records);
