#include "Runtime/UI/CanvasBatchSorting.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/UI/Canvas.h"

namespace {

// Cell coordinates are kept within [-kCellLimit, kCellLimit): rectangles from file data can be huge, and
// neither their cell indices nor the cells they cover may grow without bound. The clamp keeps every pair
// of overlapping rectangles in at least one common cell, so the depths stay those of the unclamped grid
// for every item inside the limit.
constexpr int32_t kCellLimit = 128;

// A cell's entries in groups of four, each group's fields side by side (the lo lanes of the entries'
// rectangles, their depths relative to the grid base, and what decides whether they can share a draw
// call), so that the overlap scan of a cell reads one contiguous run of memory four entries per step.
// The unused places of the last group hold rectangles that overlap nothing (low edges at infinity).
struct alignas(16) EntryGroup {
  float lo[4][4];  // [lane][entry]
  int32_t depth[4];
  int32_t material[4];
  int32_t texture[4];
  int32_t flags[4];  // 1 alpha-only, 2 clipping
};

struct SortCell {
  std::vector<EntryGroup> groups;  // never shrunk: the first (count + 3) / 4 are in use
  std::vector<const CanvasSortItem*> item;
  size_t count = 0;

  size_t size() const { return count; }
  size_t groupCount() const { return (count + 3) / 4; }
  float Lo(int lane, size_t k) const { return groups[k / 4].lo[lane][k % 4]; }
  int32_t Depth(size_t k) const { return groups[k / 4].depth[k % 4]; }
  int32_t Material(size_t k) const { return groups[k / 4].material[k % 4]; }
  int32_t Texture(size_t k) const { return groups[k / 4].texture[k % 4]; }
  int32_t Flags(size_t k) const { return groups[k / 4].flags[k % 4]; }
  void clear() { count = 0; }
  void Add(const CanvasSortItem& from, int32_t entryDepth, int32_t entryFlags) {
    const size_t g = count / 4, e = count % 4;
    if (e == 0) {
      if (g == groups.size()) groups.emplace_back();
      constexpr float kNever = std::numeric_limits<float>::infinity();
      for (auto& lane : groups[g].lo)
        for (float& value : lane) value = kNever;
    }
    EntryGroup& group = groups[g];
    for (int lane = 0; lane < 4; ++lane) group.lo[lane][e] = from.lo[lane];
    group.depth[e] = entryDepth;
    group.material[e] = from.materialID;
    group.texture[e] = from.textureID;
    group.flags[e] = entryFlags;
    if (count == item.size())
      item.push_back(&from);
    else
      item[count] = &from;
    ++count;
  }
};

int32_t FlagsOf(const CanvasSortItem& item) { return (item.alphaOnly ? 1 : 0) | (item.clipping ? 2 : 0); }

// The cells of one grid, found by their coordinates through an open-addressed table. Cells and table
// keep their memory from one sort to the next on the same thread, so a warm sort allocates nothing.
class SortGrid {
 public:
  void Reset() {
    for (size_t k = 0; k < m_Used; ++k) m_Cells[k].clear();
    m_Used = 0;
    ++m_Stamp;
    if (m_Stamp == 0) {
      std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
      m_Stamp = 1;
    }
  }
  SortCell& Find(int32_t x, int32_t y) {
    if (m_Slots.empty() || (m_Used + 1) * 2 > m_Slots.size()) Grow();
    const uint32_t key = Key(x, y);
    const size_t mask = m_Slots.size() - 1;
    for (size_t at = Hash(key) & mask;; at = (at + 1) & mask) {
      Slot& slot = m_Slots[at];
      if (slot.stamp != m_Stamp) {
        slot = {m_Stamp, key, static_cast<uint32_t>(NewCell())};
        return m_Cells[slot.cell];
      }
      if (slot.key == key) return m_Cells[slot.cell];
    }
  }

 private:
  struct Slot {
    uint32_t stamp = 0;
    uint32_t key = 0;
    uint32_t cell = 0;
  };
  // Coordinates lie within [-kCellLimit, kCellLimit].
  static uint32_t Key(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(x + kCellLimit) << 16) | static_cast<uint32_t>(y + kCellLimit);
  }
  static size_t Hash(uint32_t key) { return (key * 2654435761u) >> 8; }
  size_t NewCell() {
    if (m_Used == m_Cells.size()) m_Cells.emplace_back();
    return m_Used++;
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(m_Slots);
    m_Slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    const size_t mask = m_Slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.stamp != m_Stamp) continue;
      size_t at = Hash(slot.key) & mask;
      while (m_Slots[at].stamp == m_Stamp) at = (at + 1) & mask;
      m_Slots[at] = slot;
    }
  }

  // A deque: the cells an item covers are held by address while later cells are made.
  std::deque<SortCell> m_Cells;
  size_t m_Used = 0;
  std::vector<Slot> m_Slots;
  uint32_t m_Stamp = 1;
};

// floor(q) and ceil(q) clamped to the cell range (see kCellLimit). The bounds are whole, so clamping q
// first gives the same cell; the truncation then needs no library call.
int32_t ClampedFloor(double q) {
  q = std::clamp(q, static_cast<double>(-kCellLimit), static_cast<double>(kCellLimit - 1));
  const int32_t t = static_cast<int32_t>(q);
  return static_cast<double>(t) > q ? t - 1 : t;
}

int32_t ClampedCeil(double q) {
  q = std::clamp(q, static_cast<double>(-kCellLimit + 1), static_cast<double>(kCellLimit));
  const int32_t t = static_cast<int32_t>(q);
  return static_cast<double>(t) < q ? t + 1 : t;
}

// floor(value / size) and ceil(value / size) as cell indices, clamped.
int32_t CellFloor(float value, float size) { return ClampedFloor(static_cast<double>(value) / size); }
int32_t CellCeil(float value, float size) { return ClampedCeil(static_cast<double>(value) / size); }

// The depth the item takes from one cell: 0 without overlaps, else the top overlapping depth, one more
// when an entry at that depth cannot share the item's draw call. This scalar form reads the entries
// as they are; it serves clipped items (their rectangles compare with a tolerance) and machines
// without SSE2.
int32_t ComputeCellDepthScalar(const SortCell& cell, const CanvasSortItem& item) {
  int32_t top = -1;
  bool differs = false;
  for (size_t k = 0; k < cell.size(); ++k) {
    const bool overlap = (item.hi[0] > cell.Lo(0, k)) & (item.hi[1] > cell.Lo(1, k)) & (item.hi[2] > cell.Lo(2, k)) &
                         (item.hi[3] > cell.Lo(3, k));
    if (!overlap || cell.Depth(k) < top) continue;
    if (cell.Depth(k) > top) {
      top = cell.Depth(k);
      differs = false;
    }
    differs = differs || RenderItemsDiffer(*cell.item[k], item);
  }
  if (top < 0) return 0;
  return differs ? top + 1 : top;
}

int32_t ComputeCellDepth(const SortCell& cell, const CanvasSortItem& item) {
  const int32_t itemFlags = FlagsOf(item);
#if defined(__SSE2__)
  if ((itemFlags & 2) != 0) return ComputeCellDepthScalar(cell, item);
  // Four entries at a time; each lane keeps the top depth it saw among overlapping entries and whether
  // one of them at that depth differs from the item. An unclipped item differs from an entry exactly
  // when the material, the texture or the flags differ.
  const __m128 h0 = _mm_set1_ps(item.hi[0]), h1 = _mm_set1_ps(item.hi[1]);
  const __m128 h2 = _mm_set1_ps(item.hi[2]), h3 = _mm_set1_ps(item.hi[3]);
  const __m128i im = _mm_set1_epi32(item.materialID), it = _mm_set1_epi32(item.textureID);
  const __m128i iflags = _mm_set1_epi32(itemFlags);
  __m128i top = _mm_set1_epi32(-1), differs = _mm_setzero_si128();
  const EntryGroup* group = cell.groups.data();
  const EntryGroup* const end = group + cell.groupCount();
  for (; group != end; ++group) {
    const __m128 overlapF = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(h0, _mm_load_ps(group->lo[0])),
                                                  _mm_cmpgt_ps(h1, _mm_load_ps(group->lo[1]))),
                                       _mm_and_ps(_mm_cmpgt_ps(h2, _mm_load_ps(group->lo[2])),
                                                  _mm_cmpgt_ps(h3, _mm_load_ps(group->lo[3]))));
    const __m128i overlap = _mm_castps_si128(overlapF);
    const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(group->depth));
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(group->material)), im),
                      _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(group->texture)), it)),
        _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i*>(group->flags)), iflags));
    const __m128i other = _mm_andnot_si128(same, _mm_set1_epi32(-1));
    const __m128i higher = _mm_and_si128(_mm_cmpgt_epi32(d, top), overlap);
    const __m128i level = _mm_and_si128(_mm_cmpeq_epi32(d, top), overlap);
    top = _mm_or_si128(_mm_and_si128(higher, d), _mm_andnot_si128(higher, top));
    differs = _mm_or_si128(_mm_and_si128(higher, other),
                           _mm_andnot_si128(higher, _mm_or_si128(differs, _mm_and_si128(level, other))));
  }
  alignas(16) int32_t tops[4], flagsOut[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(tops), top);
  _mm_store_si128(reinterpret_cast<__m128i*>(flagsOut), differs);
  int32_t best = -1;
  bool differ = false;
  for (int lane = 0; lane < 4; ++lane) {
    if (tops[lane] > best) {
      best = tops[lane];
      differ = false;
    }
    if (tops[lane] == best && best >= 0) differ = differ || flagsOut[lane] != 0;
  }
  if (best < 0) return 0;
  return differ ? best + 1 : best;
#else
  (void)itemFlags;
  return ComputeCellDepthScalar(cell, item);
#endif
}

// The cells that hold entries are finer than the bucket when the items are small against it: an item's
// depth depends only on the earlier items its rectangle overlaps, and every overlapping pair shares a
// cell of any size, so the cell size decides how many entries an item scans and in how many cells it is
// entered, never the depths. Whether an item enters the grid at all stays the bucket's to decide.
struct GridScale {
  float bucket;        // the bucket size: which items take part
  double inverseCell;  // one over the size of the cells entries are kept in
};

int32_t ComputeGridDepth(SortGrid& grid, int32_t base, const CanvasSortItem& item, const GridScale& scale,
                         std::vector<SortCell*>& covered) {
  // A rectangle that is not finite covers no cell.
  for (int lane = 0; lane < 4; ++lane)
    if (!std::isfinite(item.lo[lane]) || !std::isfinite(item.hi[lane])) return base;
  // A rectangle with width and height always covers a bucket (distinct floats stay distinct when divided
  // in double precision, and the clamps keep the low cell below the high one); only the others are asked.
  const bool proper = item.lo[0] < item.hi[0] && item.lo[1] < item.hi[1];
  if (!proper && (CellCeil(item.hi[0], scale.bucket) <= CellFloor(item.lo[0], scale.bucket) ||
                  CellCeil(item.hi[1], scale.bucket) <= CellFloor(item.lo[1], scale.bucket)))
    return base;
  // Scaled by the reciprocal: distinct floats stay distinct and in order when multiplied in double
  // precision, which is all that keeps overlapping rectangles in a common cell.
  const double inverse = scale.inverseCell;
  const int32_t x0 = ClampedFloor(item.lo[0] * inverse), y0 = ClampedFloor(item.lo[1] * inverse);
  // A rectangle without width (or turned inside out) on a cell edge still takes the cell its low edge
  // starts: every rectangle it overlaps covers that cell too.
  const int32_t x1 = std::max(ClampedCeil(item.hi[0] * inverse), x0 + 1);
  const int32_t y1 = std::max(ClampedCeil(item.hi[1] * inverse), y0 + 1);
  int32_t best = 0;
  covered.clear();
  for (int32_t x = x0; x < x1; ++x) {
    for (int32_t y = y0; y < y1; ++y) {
      SortCell& cell = grid.Find(x, y);
      best = std::max(best, ComputeCellDepth(cell, item));
      covered.push_back(&cell);
    }
  }
  const int32_t flags = FlagsOf(item);
  for (SortCell* cell : covered) cell->Add(item, best, flags);
  return base + best;
}

// Cells about twice the mean extent of the items, so that an item covers a few cells holding few
// entries; never above the bucket, nor finer than an eighth of it, so that large items do not cover
// many more cells than the bucket would give them.
float EntryCellSize(const std::vector<CanvasSortItem>& items, float bucket) {
  double extent = 0;
  size_t counted = 0;
  for (const CanvasSortItem& item : items) {
    if (!item.flat || item.placeholder) continue;
    const float width = item.hi[0] - item.lo[0], height = item.hi[1] - item.lo[1];
    const float larger = std::max(width, height);
    if (!std::isfinite(larger) || !(larger > 0.0f)) continue;
    extent += std::min(larger, bucket);
    ++counted;
  }
  if (counted == 0) return bucket;
  const float wanted = static_cast<float>(2.0 * extent / static_cast<double>(counted));
  return std::clamp(wanted, bucket / 8.0f, bucket);
}

// The sort order (depth, material signed, texture unsigned) as one 96-bit key, sorted by a stable
// radix sort over its bytes from the lowest: records come in sequence order, so equal keys keep it and
// the sequence index needs no digits of its own. Bytes every record shares are skipped, which leaves
// few passes for the handful of depths, materials and textures a canvas has.
struct SortKey {
  uint32_t digits[3];  // texture, material with its sign bit flipped, depth
  int32_t sequenceIndex;
};

struct SortWorkspace {
  SortGrid grid;
  std::vector<SortCell*> covered;
  std::vector<SortKey> keys, scratch;
  std::vector<uint32_t> counts;
};

SortWorkspace& ThreadWorkspace() {
  thread_local SortWorkspace workspace;
  return workspace;
}

void RadixSortKeys(std::vector<SortKey>& keys, std::vector<SortKey>& scratch, std::vector<uint32_t>& counts) {
  const size_t n = keys.size();
  constexpr int kBytes = 12;
  static_assert(sizeof(uint32_t) * 3 == kBytes);
  // The bits in which some key differs from the first: only their bytes are counted and passed over.
  uint32_t varying[3] = {0, 0, 0};
  for (const SortKey& key : keys)
    for (int d = 0; d < 3; ++d) varying[d] |= key.digits[d] ^ keys[0].digits[d];
  int passes[kBytes];
  int passCount = 0;
  for (int b = 0; b < kBytes; ++b)
    if (((varying[b / 4] >> (8 * (b % 4))) & 0xFFu) != 0) passes[passCount++] = b;
  if (passCount == 0) return;
  counts.assign(static_cast<size_t>(passCount) * 256, 0);
  for (const SortKey& key : keys)
    for (int p = 0; p < passCount; ++p) {
      const int b = passes[p];
      ++counts[static_cast<size_t>(p) * 256 + ((key.digits[b / 4] >> (8 * (b % 4))) & 0xFFu)];
    }
  scratch.resize(n);
  for (int p = 0; p < passCount; ++p) {
    const int b = passes[p];
    uint32_t* count = &counts[static_cast<size_t>(p) * 256];
    uint32_t offset = 0;
    for (int d = 0; d < 256; ++d) {
      const uint32_t c = count[d];
      count[d] = offset;
      offset += c;
    }
    const int word = b / 4, shift = 8 * (b % 4);
    for (const SortKey& key : keys) scratch[count[(key.digits[word] >> shift) & 0xFFu]++] = key;
    keys.swap(scratch);
  }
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
  std::vector<CanvasSortRecord> records;
  SortRenderItems(items, bucketSize, records);
  return records;
}

void SortRenderItems(const std::vector<CanvasSortItem>& items, int32_t bucketSize,
                     std::vector<CanvasSortRecord>& records) {
  const size_t count = items.size();
  records.resize(count);
  const float bucket = static_cast<float>(std::max(bucketSize, 1));
  const GridScale scale{bucket, 1.0 / static_cast<double>(EntryCellSize(items, bucket))};
  int32_t maxDepth = 0;
  int32_t base = 0;
  SortWorkspace& workspace = ThreadWorkspace();
  SortGrid& grid = workspace.grid;
  grid.Reset();
  for (size_t i = 0; i < count;) {
    const CanvasSortItem& item = items[i];
    if (item.flat && !item.placeholder) {
      const int32_t depth = ComputeGridDepth(grid, base, item, scale, workspace.covered);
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
    grid.Reset();
    base = maxDepth;
  }
  if (count == 0) return;
  std::vector<SortKey>& keys = workspace.keys;
  keys.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const CanvasSortRecord& r = records[i];
    keys[i] = {{r.textureID, static_cast<uint32_t>(r.materialID) ^ 0x80000000u, static_cast<uint32_t>(r.depth)},
               r.sequenceIndex};
  }
  RadixSortKeys(keys, workspace.scratch, workspace.counts);
  for (size_t i = 0; i < count; ++i) {
    const SortKey& k = keys[i];
    records[i] = {k.sequenceIndex, static_cast<int32_t>(k.digits[2]), static_cast<int32_t>(k.digits[1] ^ 0x80000000u),
                  k.digits[0]};
  }
}
