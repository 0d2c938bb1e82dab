#include "Runtime/UI/CanvasBatchSorting.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "Runtime/Foundation/Math/SimdKernelHelpers.h"
#if ORVEX_HAS_AVX_KERNELS
#include <immintrin.h>
#endif
#endif

#include "Runtime/UI/Canvas.h"

namespace {

// Cell coordinates are kept within [-kCellLimit, kCellLimit): rectangles from file data can be huge, and
// neither their cell indices nor the cells they cover may grow without bound. The clamp keeps every pair
// of overlapping rectangles in at least one common cell, so the depths stay those of the unclamped grid
// for every item inside the limit.
constexpr int32_t kCellLimit = 128;
// The grid's cells cover that whole range, so a sort needs no pass over its items to find where they lie:
// the cells an item never touches cost memory, not time.
constexpr size_t kGridSide = 2 * kCellLimit;

// What an earlier item's overlap test and draw-call test read, written once for each item that enters
// the grid, at the item's place.
struct alignas(32) GridEntry {
  float lo[4];
  int32_t material;
  int32_t texture;
  // With vector registers the item's alpha-only, clipping, flat and placeholder bytes as they lie (the
  // last two are the same for every item in the grid), else 1 alpha-only, 2 clipping.
  int32_t flags;
  int32_t unused;  // 0, read with the three before it
};
static_assert(offsetof(GridEntry, material) == 16 && sizeof(GridEntry) == 32);
// The item's material, texture and flag bytes follow its sequence index, so that one load and a shift
// give them as the entry lays them out.
static_assert(offsetof(CanvasSortItem, materialID) == 4 && offsetof(CanvasSortItem, textureID) == 8 &&
              offsetof(CanvasSortItem, alphaOnly) == 12 && offsetof(CanvasSortItem, clipping) == 13 &&
              offsetof(CanvasSortItem, flat) == 14 && offsetof(CanvasSortItem, placeholder) == 15);

// One entry's place in one cell. A cell holds its entries as a list from the newest back, each link with
// the entry's depth and the deepest depth among the cell's entries up to it. An item's depth is the
// largest, over the earlier entries its rectangle overlaps, of the entry's depth plus one when the two
// cannot share a draw call. Read from the newest back, a scan stops once no older entry of the cell can
// raise that largest value: canvases draw later elements over earlier ones, so the newest entries are
// mostly the deepest and an item rarely looks past the neighbours it lies on. Entering a cell is one
// link and the cell's head, whatever the cell held before.
struct GridLink {
  int32_t depth;
  int32_t deepestSoFar;
  uint32_t entry;  // the entry's place
  uint32_t next;  // the older link's place
};

// Links and entries lie in one buffer and are named by their places, their offsets in 8-byte units: a
// scan then reaches a link or an entry by one scaled address from one base instead of a shift and an add
// for every step.
constexpr uint32_t kPlaceBytes = 8;
constexpr uint32_t kLinkPlaces = sizeof(GridLink) / kPlaceBytes;
constexpr uint32_t kEntryPlaces = sizeof(GridEntry) / kPlaceBytes;
static_assert(sizeof(GridLink) % kPlaceBytes == 0 && sizeof(GridEntry) % kPlaceBytes == 0);

// A link that ends every list and stands for an empty cell: its depths are below any a scan asks for.
constexpr GridLink kListEnd = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min(), 0, 0};

// A cell holds the place of its newest link. Places only grow, from one sort to the next on the same
// thread and within a sort (but for a rare restart from place 0, which empties every cell first), and
// each run of items between barriers starts with a list end of its own:
// a cell whose place lies below the run's list end is empty, so a cell's head is the larger of the two
// and emptying the grid writes no cell.
using GridCell = uint32_t;

#if !defined(__SSE2__)
int32_t FlagsOf(const CanvasSortItem& item) { return (item.alphaOnly ? 1 : 0) | (item.clipping ? 2 : 0); }
#endif

class SortGrid;

// The depth pass takes its items in stretches and asks for room for the links of a whole stretch whose
// items each take one, two or four cells, once: those items then ask for none. An item in more cells,
// and a barrier's list end, ask for their own links and a stretch's more, so that the items after them
// in the stretch still find room.
constexpr size_t kStretchItems = 64;
constexpr size_t kStretchLinks = 4 * kStretchItems;

// What the depth pass reads and moves of the grid, copied into its own registers: read through the
// grid, the fields would be loaded again after every store into a cell or a link. Valid until the grid
// is reset.
struct GridView {
  GridCell* cells;
  char* base;  // where place 0 would lie: the buffer starts at the sort's first place
  const CanvasSortItem* items;
  SortGrid* grid;
  uint32_t firstEntry;  // the place of item 0's entry; item i's is i entries on
  uint32_t listEnd;  // the place of the run's list end
  uint32_t used, end;  // the next link's place and the buffer's end

  GridLink& LinkAt(uint32_t place) const {
    return *reinterpret_cast<GridLink*>(base + static_cast<size_t>(place) * kPlaceBytes);
  }
  GridEntry& EntryAt(uint32_t place) const {
    return *reinterpret_cast<GridEntry*>(base + static_cast<size_t>(place) * kPlaceBytes);
  }
  uint32_t EntryOf(uint32_t index) const { return firstEntry + index * kEntryPlaces; }
  const CanvasSortItem& ItemOf(uint32_t entry) const { return items[(entry - firstEntry) / kEntryPlaces]; }

  // The cell at a span's corner offset (see CellSpan); the cells of the following rows come after it.
  GridCell* At(int32_t corner) const {
    // Cell (0, 0)'s place is a constant offset, so the cell's place is one add.
    constexpr ptrdiff_t kOrigin = static_cast<ptrdiff_t>(kCellLimit) * static_cast<ptrdiff_t>(kGridSide) + kCellLimit;
    return cells + kOrigin + corner;
  }
  uint32_t Head(const GridCell& cell) const { return std::max(cell, listEnd); }
  // Room for more links, the links and entries in use kept.
  void Reserve(size_t more);
  // Enters the entry at the head of the cell, whose head link (as Head gave it) is given.
  void Push(GridCell& cell, uint32_t head, uint32_t entry, int32_t depth) {
    LinkAt(used) = {depth, std::max(depth, LinkAt(head).deepestSoFar), entry, head};
    cell = used;
    used += kLinkPlaces;
  }
  // Every cell empty: the next run's list end after the links in use.
  void Empty() {
    Reserve(1 + kStretchLinks);
    LinkAt(used) = kListEnd;
    listEnd = used;
    used += kLinkPlaces;
  }
};

// The cells of one sort's grid as one dense array over the whole cell range, and the buffer of its
// list ends, entries and links. Cells and buffer keep their memory from one sort to the next on the same
// thread, so a warm sort allocates nothing.
class SortGrid {
 public:
  // Every cell empty, for the items given: the buffer's first place follows every place named before.
  GridView Reset(std::span<const CanvasSortItem> items) {
    if (m_Cells.empty()) m_Cells.resize(kGridSide * kGridSide, 0);
    // The list end, the entries and room for a thousand links.
    const size_t blocks = 1 + items.size() + 512;
    if (m_Blocks.size() < blocks) m_Blocks.resize(blocks);
    if (m_Next > kRestartPlace) {
      std::fill(m_Cells.begin(), m_Cells.end(), 0);
      m_Next = 0;
    }
    m_First = m_Next;
    const Buffer buffer = Rebase();
    GridView view{m_Cells.data(), buffer.base, items.data(), this, m_First + kEntryPlaces, m_First, 0, buffer.end};
    view.LinkAt(m_First) = kListEnd;
    view.used = view.EntryOf(static_cast<uint32_t>(items.size()));
    return view;
  }
  // Where the buffer lies and ends (see GridView).
  struct Buffer {
    char* base;
    uint32_t end;
  };
  // Room for that many more links after the place used, the places in use kept. Returned rather than
  // written into the view: the view's fields stay in registers only while nothing takes its address.
  __attribute__((noinline)) Buffer Grow(uint32_t used, size_t links) {
    const size_t needed = (used - m_First + links * kLinkPlaces + kEntryPlaces - 1) / kEntryPlaces;
    m_Blocks.resize(std::max(needed, 2 * m_Blocks.size()));
    return Rebase();
  }

 private:
  // Past this first place a sort starts again from place 0 with every cell emptied, so that no place of
  // a sort, nor a buffer's end, can wrap.
  static constexpr uint32_t kRestartPlace = uint32_t{1} << 31;

  Buffer Rebase() {
    const Buffer buffer{reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(m_Blocks.data()) -
                                                static_cast<uintptr_t>(m_First) * kPlaceBytes),
                        m_First + static_cast<uint32_t>(m_Blocks.size() * kEntryPlaces)};
    // Every place this sort may name lies below the end, so the next sort starts there.
    m_Next = buffer.end;
    return buffer;
  }

  std::vector<GridCell> m_Cells;
  std::vector<GridEntry> m_Blocks;  // 32-byte blocks: one for the list end, one per entry, two links each
  uint32_t m_First = 0, m_Next = 0;
};

void GridView::Reserve(size_t more) {
  if (end - used >= more * kLinkPlaces) return;
  const SortGrid::Buffer buffer = grid->Grow(used, more);
  base = buffer.base;
  end = buffer.end;
}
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

// The cells that hold entries are finer than the bucket when the items are small against it: an item's
// depth depends only on the earlier items its rectangle overlaps, and every overlapping pair shares a
// cell of any size, so the cell size decides how many entries an item scans and in how many cells it is
// entered, never the depths. Whether an item enters the grid at all stays the bucket's to decide.
// Whether the item's rectangle takes part in the grid: it must be finite, and one without width or
// height (or turned inside out) must still cover a bucket.
inline bool EntersGrid(const CanvasSortItem& item, float bucket) {
#if defined(__SSE2__)
  const __m128 lo = _mm_loadu_ps(item.lo), hi = _mm_loadu_ps(item.hi);
  // Finite with width and height, the usual case (see below), whenever every lane's extent is above 0
  // and below infinity: a NaN or an infinite edge gives no such extent. Finite edges whose extent
  // overflows are asked below.
  const __m128 extents = _mm_sub_ps(hi, lo);
  if (_mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(extents, _mm_setzero_ps()),
                                 _mm_cmplt_ps(extents, _mm_set1_ps(std::numeric_limits<float>::infinity())))) == 0xF)
    return true;
  // x - x is 0 for a finite x and NaN for an infinity or a NaN.
  if (_mm_movemask_ps(_mm_cmpord_ps(_mm_sub_ps(lo, lo), _mm_sub_ps(hi, hi))) != 0xF) return false;
#else
  for (int lane = 0; lane < 4; ++lane)
    if (!std::isfinite(item.lo[lane]) || !std::isfinite(item.hi[lane])) return false;
#endif
  // A rectangle with width and height always covers a bucket (distinct floats stay distinct when divided
  // in double precision, and the clamps keep the low cell below the high one); only the others are asked.
  const bool proper = item.lo[0] < item.hi[0] && item.lo[1] < item.hi[1];
  return proper || (CellCeil(item.hi[0], bucket) > CellFloor(item.lo[0], bucket) &&
                    CellCeil(item.hi[1], bucket) > CellFloor(item.lo[1], bucket));
}

// The entry cells of a rectangle that enters the grid. Scaled by the reciprocal: distinct floats stay
// distinct and in order when multiplied in double precision, which is all that keeps overlapping
// rectangles in a common cell. A rectangle without width (or turned inside out) on a cell edge still
// takes the cell its low edge starts: every rectangle it overlaps covers that cell too.
struct CellSpan {
  int32_t corner;  // the first cell's offset from cell (0, 0): its column times kGridSide plus its row
  // Bits 0 and 1: more than one column, more than one row; bits 2 and 3: more than two of each. Below 4
  // the rectangle takes one, two or four cells.
  int shape;
#if defined(__SSE2__)
  __m128i differences;  // the first column less the column past the last, then the same of the rows
  int32_t Columns() const { return std::max(-_mm_cvtsi128_si32(differences), 1); }
  int32_t Rows() const { return std::max(-_mm_cvtsi128_si32(_mm_shuffle_epi32(differences, _MM_SHUFFLE(1, 1, 1, 1))), 1); }
#else
  int32_t columns, rows;
  int32_t Columns() const { return columns; }
  int32_t Rows() const { return rows; }
#endif
};

#if defined(__SSE2__)
// The scale of the low edges and its negation for the high ones: the floor of a negated high edge is the
// negated ceiling of the edge, so the four edges take one rounding towards minus infinity, and the clamp
// of the low edges to -kCellLimit..kCellLimit-1 is that of the high ones to -kCellLimit+1..kCellLimit.
struct CellScale {
  alignas(32) double lanes[4];  // the scale twice, then negated twice
  explicit CellScale(double inverse) : lanes{inverse, inverse, -inverse, -inverse} {}
};

constexpr double kLeastCell = -kCellLimit, kMostCell = kCellLimit - 1;
// The bounds as vectors in memory, which the clamps read as operands.
alignas(32) constexpr double kLeastCells[4] = {kLeastCell, kLeastCell, kLeastCell, kLeastCell};
alignas(32) constexpr double kMostCells[4] = {kMostCell, kMostCell, kMostCell, kMostCell};

// floor(q) clamped, for lanes that are finite: clamped first, then truncated and moved down where the
// truncation went up (the bounds are whole, so the order gives the same cell).
inline __m128i ClampedFloors(__m128d q) {
  q = _mm_min_pd(_mm_max_pd(q, _mm_load_pd(kLeastCells)), _mm_load_pd(kMostCells));
  const __m128i t = _mm_cvttpd_epi32(q);
  // The comparison gives 64-bit masks; their low halves line up with the truncated lanes.
  return _mm_add_epi32(t, _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(t), q)), _MM_SHUFFLE(3, 1, 2, 0)));
}

#if ORVEX_HAS_AVX_KERNELS
// The four edges' cells in one 256-bit register and one rounding instruction. Compiled for AVX on its
// own so that the SSE2 build, which never calls it, holds no AVX instruction; it is inlined into the AVX
// entry only.
__attribute__((target("avx"))) inline __m128i EdgeCellsAvx(__m128 lo, __m128 hi, const CellScale& scale) {
  const __m256d q = _mm256_mul_pd(_mm256_cvtps_pd(_mm_movelh_ps(lo, hi)), _mm256_load_pd(scale.lanes));
  const __m256d cells =
      _mm256_min_pd(_mm256_max_pd(_mm256_floor_pd(q), _mm256_load_pd(kLeastCells)), _mm256_load_pd(kMostCells));
  return _mm256_cvttpd_epi32(cells);
}
#endif

// The first column and row, and the last column and row past the end negated: lo's and hi's first two
// lanes scaled and rounded, all in the cell range.
template <bool kAvx>
inline __m128i EdgeCells(__m128 lo, __m128 hi, const CellScale& scale) {
#if ORVEX_HAS_AVX_KERNELS
  if constexpr (kAvx) return EdgeCellsAvx(lo, hi, scale);
#endif
  return _mm_unpacklo_epi64(ClampedFloors(_mm_mul_pd(_mm_cvtps_pd(lo), _mm_load_pd(scale.lanes))),
                            ClampedFloors(_mm_mul_pd(_mm_cvtps_pd(hi), _mm_load_pd(scale.lanes + 2))));
}

template <bool kAvx>
inline CellSpan EntryCells(__m128 lo, __m128 hi, const CellScale& scale) {
  const __m128i edges = EdgeCells<kAvx>(lo, hi, scale);  // x0, y0, -x1, -y1
  // x0 - x1 and y0 - y1, twice: below -1 where the rectangle takes more than one cell that way, below -2
  // where it takes more than two (it takes at least one each way).
  const __m128i differences = _mm_add_epi32(edges, _mm_shuffle_epi32(edges, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128i more = _mm_cmplt_epi32(differences, _mm_setr_epi32(-1, -1, -2, -2));
  // The column and row as 16-bit halves (both are within -128..127), multiplied and added in one step.
  const __m128i corner = _mm_madd_epi16(_mm_packs_epi32(edges, edges), _mm_setr_epi16(static_cast<int16_t>(kGridSide), 1, 0, 0, 0, 0, 0, 0));
  return {_mm_cvtsi128_si32(corner), _mm_movemask_ps(_mm_castsi128_ps(more)), differences};
}
#else
struct CellScale {
  double inverse;
  explicit CellScale(double value) : inverse(value) {}
};

template <bool kAvx>
CellSpan EntryCells(const CanvasSortItem& item, const CellScale& scale) {
  const double inverse = scale.inverse;
  const int32_t x0 = ClampedFloor(item.lo[0] * inverse), y0 = ClampedFloor(item.lo[1] * inverse);
  const int32_t columns = std::max(ClampedCeil(item.hi[0] * inverse), x0 + 1) - x0;
  const int32_t rows = std::max(ClampedCeil(item.hi[1] * inverse), y0 + 1) - y0;
  const int shape = (columns > 1 ? 1 : 0) | (rows > 1 ? 2 : 0) | (columns > 2 ? 4 : 0) | (rows > 2 ? 8 : 0);
  return {x0 * static_cast<int32_t>(kGridSide) + y0, shape, columns, rows};
}
#endif

// An item's first 16 bytes as they lie, read once for its scan, its record and the key ranges.
struct ItemHead {
#if defined(__SSE2__)
  __m128i bytes;  // sequence index, material, texture, flag bytes
  explicit ItemHead(const CanvasSortItem& item) : bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&item))) {}
  // Moved down one word: material, texture, the flag bytes and a zero word, as an entry lays them out.
  __m128i Key() const { return _mm_srli_si128(bytes, 4); }
#else
  explicit ItemHead(const CanvasSortItem&) {}
#endif
};

static_assert(offsetof(CanvasSortRecord, depth) == 4 && offsetof(CanvasSortRecord, materialID) == 8 &&
              offsetof(CanvasSortRecord, textureID) == 12 && sizeof(CanvasSortRecord) == 16);

// What an item's scan compares each entry with: its upper edges, and the fields that decide whether it
// can share an entry's draw call, laid out as the entry lays them out.
struct ScanItem {
#if defined(__SSE2__)
  __m128 hi;
  __m128i key;  // material, texture, flags, 0
#else
  float hi[4];
  int32_t material, texture, flags;
#endif
  const CanvasSortItem* item;

  ScanItem(const CanvasSortItem& from, [[maybe_unused]] const ItemHead& head) : item(&from) {
#if defined(__SSE2__)
    hi = _mm_loadu_ps(from.hi);
    key = head.Key();
#else
    const int32_t itemFlags = FlagsOf(from);
    std::memcpy(hi, from.hi, sizeof(hi));
    material = from.materialID;
    texture = from.textureID;
    flags = itemFlags;
#endif
  }

  // Every lane of the item's upper edges above the entry's lower ones: edges that only touch do not
  // overlap.
  bool Overlaps(const GridEntry& entry) const {
#if defined(__SSE2__)
    return _mm_movemask_ps(_mm_cmpgt_ps(hi, _mm_load_ps(entry.lo))) == 0xF;
#else
    return (hi[0] > entry.lo[0]) & (hi[1] > entry.lo[1]) & (hi[2] > entry.lo[2]) & (hi[3] > entry.lo[3]);
#endif
  }
  // Whether the material, texture or flags differ from the entry's.
  bool KeyDiffers(const GridEntry& entry) const {
#if defined(__SSE2__)
    const __m128i other = _mm_load_si128(reinterpret_cast<const __m128i*>(&entry.material));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(key, other)) != 0xFFFF;
#else
    return ((entry.material ^ material) | (entry.texture ^ texture) | (entry.flags ^ flags)) != 0;
#endif
  }
  // Whether an entry whose key the item's equals clips, and so the item: read from the entry, which the
  // scan has at hand, rather than kept for every item.
  static bool Clips(const GridEntry& entry) {
#if defined(__SSE2__)
    return reinterpret_cast<const uint8_t*>(&entry.flags)[offsetof(CanvasSortItem, clipping) -
                                                          offsetof(CanvasSortItem, alphaOnly)] != 0;
#else
    return (entry.flags & 2) != 0;
#endif
  }
};

// The largest of best and, over the cell's entries the item overlaps, the entry's depth plus one when
// the two cannot share a draw call; best is -1 while the item has overlapped nothing.
inline int32_t ScanCell(const GridView& grid, uint32_t head, const ScanItem& item, int32_t best) {
  for (uint32_t at = head;;) {
    const GridLink& link = grid.LinkAt(at);
    // No entry up to this one can give more than its deepest depth plus one; the list's end gives none.
    if (link.deepestSoFar < best) break;
    at = link.next;
    if (link.depth < best) continue;
    const GridEntry& entry = grid.EntryAt(link.entry);
    if (!item.Overlaps(entry)) continue;
    bool differs = item.KeyDiffers(entry);
    if (!differs && ScanItem::Clips(entry)) differs = RenderItemsDiffer(grid.ItemOf(link.entry), *item.item);
    best = std::max(best, link.depth + (differs ? 1 : 0));
  }
  return best;
}

// The depth above the grid's base of an item whose entry cells are span, entered in those cells, with
// room for its links.
inline int32_t DepthInCells(GridView& grid, const CellSpan& span, const CanvasSortItem& item, const ItemHead& head,
                            uint32_t index) {
  const ScanItem scan(item, head);
  const uint32_t place = grid.EntryOf(index);
  GridEntry& entry = grid.EntryAt(place);
#if defined(__SSE2__)
  _mm_store_ps(entry.lo, _mm_loadu_ps(item.lo));
  _mm_store_si128(reinterpret_cast<__m128i*>(&entry.material), scan.key);
#else
  std::memcpy(entry.lo, item.lo, sizeof(entry.lo));
  entry.material = item.materialID;
  entry.texture = item.textureID;
  entry.flags = FlagsOf(item);
  entry.unused = 0;
#endif
  GridCell* const corner = grid.At(span.corner);
  constexpr size_t height = kGridSide;
  // Most items lie in one cell, across one cell edge or across a cell corner.
  switch (span.shape) {
    case 0: {
      const uint32_t head = grid.Head(*corner);
      const int32_t depth = std::max(ScanCell(grid, head, scan, -1), 0);
      grid.Push(*corner, head, place, depth);
      return depth;
    }
    case 1:
    case 2: {
      GridCell& first = *corner;
      GridCell& second = corner[span.shape == 1 ? height : 1];
      const uint32_t firstHead = grid.Head(first), secondHead = grid.Head(second);
      const int32_t depth = std::max(ScanCell(grid, secondHead, scan, ScanCell(grid, firstHead, scan, -1)), 0);
      grid.Push(first, firstHead, place, depth);
      grid.Push(second, secondHead, place, depth);
      return depth;
    }
    case 3: {
      GridCell &first = corner[0], &second = corner[1], &third = corner[height], &fourth = corner[height + 1];
      const uint32_t firstHead = grid.Head(first), secondHead = grid.Head(second), thirdHead = grid.Head(third),
                     fourthHead = grid.Head(fourth);
      int32_t best = ScanCell(grid, secondHead, scan, ScanCell(grid, firstHead, scan, -1));
      best = ScanCell(grid, fourthHead, scan, ScanCell(grid, thirdHead, scan, best));
      const int32_t depth = std::max(best, 0);
      grid.Push(first, firstHead, place, depth);
      grid.Push(second, secondHead, place, depth);
      grid.Push(third, thirdHead, place, depth);
      grid.Push(fourth, fourthHead, place, depth);
      return depth;
    }
    default:
      break;
  }
  const size_t rows = static_cast<size_t>(span.Rows());
  const size_t columns = static_cast<size_t>(span.Columns());
  grid.Reserve(columns * rows + kStretchLinks);
  const size_t end = columns * height;
  int32_t best = -1;
  for (size_t x = 0; x != end; x += height)
    for (size_t y = 0; y < rows; ++y) best = ScanCell(grid, grid.Head(corner[x + y]), scan, best);
  const int32_t depth = std::max(best, 0);
  for (size_t x = 0; x != end; x += height)
    for (size_t y = 0; y < rows; ++y) grid.Push(corner[x + y], grid.Head(corner[x + y]), place, depth);
  return depth;
}

// An item's cells, worked out one item ahead with vector registers: the arithmetic from its edges to
// its cells is long, and done before the scan of the item before it, whose branches the core often
// mispredicts, it is not thrown away and done again after each of them. The arithmetic is safe on any
// edges, and its result is used only when the item enters the grid. The scalar build works an item's
// cells out when it enters.
template <bool kAvx>
inline CellSpan CellsAhead([[maybe_unused]] const CanvasSortItem& item, [[maybe_unused]] const CellScale& scale) {
#if defined(__SSE2__)
  return EntryCells<kAvx>(_mm_loadu_ps(item.lo), _mm_loadu_ps(item.hi), scale);
#else
  return {};
#endif
}

template <bool kAvx>
int32_t ComputeGridDepth(GridView& view, int32_t base, const CanvasSortItem& item, const ItemHead& head, uint32_t index,
                         [[maybe_unused]] const CellSpan& ahead, [[maybe_unused]] const CellScale& scale) {
#if defined(__SSE2__)
  const CellSpan& span = ahead;
#else
  const CellSpan span = EntryCells<kAvx>(item, scale);
#endif
  // The view's fields in a local whose address nothing takes, so that they stay in registers: the view
  // itself is reached through the grid when the links grow, and every store into a link or a cell
  // could then be a store into its fields. An item in more cells grows the links in the local.
  GridView grid = view;
  const int32_t depth = DepthInCells(grid, span, item, head, index);
  view.used = grid.used;
  view.base = grid.base;
  view.end = grid.end;
  return base + depth;
}

// The ranges of the records' materials and textures (a barrier's record holds 0 and 0), which the sort
// order packs. They are kept as one vector of least values: the material, the texture with its top bit
// flipped (so that signed order is its unsigned order) and the complements of both, whose least gives
// the largest value. One vector minimum a record keeps all four in one register.
struct KeyRanges {
  typedef int32_t Lanes __attribute__((vector_size(16)));
  Lanes least = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                 std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};

  void Add(int32_t material, uint32_t texture) {
    const int32_t ordered = static_cast<int32_t>(texture ^ 0x80000000u);
    const Lanes lanes = {material, ordered, ~material, ~ordered};
    least = lanes < least ? lanes : least;
  }
  // The item's material and texture, read as they lie side by side.
  void Add([[maybe_unused]] const CanvasSortItem& item, [[maybe_unused]] const ItemHead& head) {
#if defined(__SSE2__)
    // The key's material and texture lanes (the unpack below drops the flags).
    const __m128i ids = _mm_xor_si128(head.Key(), _mm_setr_epi32(0, std::numeric_limits<int32_t>::min(), 0, 0));
    const Lanes lanes = reinterpret_cast<Lanes>(_mm_unpacklo_epi64(ids, _mm_xor_si128(ids, _mm_set1_epi32(-1))));
    least = lanes < least ? lanes : least;
#else
    Add(item.materialID, static_cast<uint32_t>(item.textureID));
#endif
  }
  int32_t MinMaterial() const { return least[0]; }
  int32_t MaxMaterial() const { return ~least[2]; }
  uint32_t MinTexture() const { return static_cast<uint32_t>(least[1]) ^ 0x80000000u; }
  uint32_t MaxTexture() const { return static_cast<uint32_t>(~least[3]) ^ 0x80000000u; }
};

constexpr size_t kExtentSamples = 256;

// The reciprocal of the entry cell size: cells about twice the mean extent of the items (as a sample of
// them gives it), so that an item covers a few cells holding few entries; never above the bucket, nor
// finer than an eighth of it, so that large items do not cover many more cells than the bucket would
// give them. The cell size decides how many entries an item reads, never a depth, so an estimate serves.
double InverseCellSize(std::span<const CanvasSortItem> items, float bucket) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const size_t count = items.size();
  double extent = 0;
  size_t counted = 0;
  const size_t stride = std::max<size_t>(1, count / kExtentSamples);
  for (size_t i = 0; i < count; i += stride) {
    const CanvasSortItem& item = items[i];
    if (!item.flat || item.placeholder) continue;
    // The larger side finite and positive (a NaN fails both comparisons).
    const float larger = std::max(item.hi[0] - item.lo[0], item.hi[1] - item.lo[1]);
    if (!(larger > 0.0f && larger < kInf)) continue;
    extent += std::min(larger, bucket);
    ++counted;
  }
  float cell = bucket;
  if (counted != 0) {
    const float wanted = static_cast<float>(2.0 * extent / static_cast<double>(counted));
    cell = std::clamp(wanted, bucket / 8.0f, bucket);
  }
  return 1.0 / static_cast<double>(cell);
}

// The sort order (depth, material signed, texture unsigned) as one 96-bit key, sorted by a stable
// radix sort over its bytes from the lowest: records come in sequence order, so equal keys keep it and
// the sequence index needs no digits of its own. Bytes every record shares are skipped. This serves the
// canvases whose depths, materials and textures span too wide a range to be packed in 64 bits.
struct SortKey {
  uint32_t digits[3];  // texture, material with its sign bit flipped, depth
  int32_t sequenceIndex;
};

// The sort order packed: depth, material and texture less their least values, side by side in as few
// bits as their ranges need, with the record it orders.
struct PackedKey {
  uint64_t key;
  uint32_t record;
};

struct SortWorkspace {
  SortGrid grid;
  std::vector<CanvasSortRecord> unsorted;
  std::vector<uint64_t> formedKeys;  // each record's packed key
  std::vector<PackedKey> packed, packedScratch;
  std::vector<SortKey> keys, scratch;
  std::vector<uint32_t> counts;
  std::vector<CanvasSortRecord*> destinations;  // of a counting pass: where each key's next record goes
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

void SortByWideKeys(SortWorkspace& workspace, std::vector<CanvasSortRecord>& records) {
  const std::vector<CanvasSortRecord>& unsorted = workspace.unsorted;
  std::vector<SortKey>& keys = workspace.keys;
  keys.resize(unsorted.size());
  for (size_t i = 0; i < unsorted.size(); ++i) {
    const CanvasSortRecord& r = unsorted[i];
    keys[i] = {{r.textureID, static_cast<uint32_t>(r.materialID) ^ 0x80000000u, static_cast<uint32_t>(r.depth)},
               r.sequenceIndex};
  }
  RadixSortKeys(keys, workspace.scratch, workspace.counts);
  for (size_t i = 0; i < keys.size(); ++i) {
    const SortKey& k = keys[i];
    records[i] = {k.sequenceIndex, static_cast<int32_t>(k.digits[2]), static_cast<int32_t>(k.digits[1] ^ 0x80000000u),
                  k.digits[0]};
  }
}

int BitsFor(uint64_t range) {
  int bits = 0;
  while (bits < 64 && (range >> bits) != 0) ++bits;
  return bits;
}

// How the sort order packs into 64 bits: depth, material and texture less their least values, side by
// side in as few bits as their ranges need, texture lowest.
struct KeyFields {
  int materialBits, textureBits;
  int32_t minMaterial;
  uint32_t minTexture;

  explicit KeyFields(const KeyRanges& ranges)
      : materialBits(BitsFor(static_cast<uint64_t>(static_cast<int64_t>(ranges.MaxMaterial()) - ranges.MinMaterial()))),
        textureBits(BitsFor(ranges.MaxTexture() - ranges.MinTexture())),
        minMaterial(ranges.MinMaterial()),
        minTexture(ranges.MinTexture()) {}
  int DepthShift() const { return materialBits + textureBits; }
  // Whether a key holds the depth above the other two fields (else the keys are not formed).
  bool Packs() const { return DepthShift() < 64; }
};

// Forms the keys of fields that pack, as a sum of each field times its place less the least key: the
// fields less their least values do not overlap, so the sum is their or, and two multiplies take the
// place of the shifts and the three subtractions. The arithmetic wraps, and a key that fits in 64 bits
// comes out exact.
struct KeyFormer {
  uint64_t depthPlace, materialPlace, bias;

  KeyFormer(const KeyFields& fields, int32_t minDepth)
      : depthPlace(uint64_t{1} << fields.DepthShift()),
        materialPlace(uint64_t{1} << fields.textureBits),
        bias(Widened(minDepth) * depthPlace + Widened(fields.minMaterial) * materialPlace + fields.minTexture) {
#if defined(__GNUC__)
    // Hidden from the compiler as powers of two: it would shift by them, and a shift by a count in a
    // register takes the count register and a move into it, where a multiply takes one instruction.
    __asm__("" : "+r"(depthPlace), "+r"(materialPlace));
#endif
  }
  uint64_t Key(int32_t depth, int32_t material, uint32_t texture) const {
    return Widened(depth) * depthPlace + Widened(material) * materialPlace + texture - bias;
  }
  static uint64_t Widened(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }
};

// The records of the depth pass into records in sorted order. A canvas's
// handful of depths, materials and textures packs into a few bits, which one or two counting passes
// order.
__attribute__((noinline)) void SortRecords(SortWorkspace& workspace, const KeyFields& fields, int32_t minDepth, int32_t maxDepth,
                 std::vector<CanvasSortRecord>& records) {
  const std::vector<CanvasSortRecord>& unsorted = workspace.unsorted;
  const size_t n = unsorted.size();
  const int depthBits = BitsFor(static_cast<uint64_t>(static_cast<int64_t>(maxDepth) - minDepth));
  const int total = depthBits + fields.DepthShift();
  if (total == 0) {
    std::copy(unsorted.begin(), unsorted.end(), records.begin());
    return;
  }
  if (total > 64 || !fields.Packs()) {
    SortByWideKeys(workspace, records);
    return;
  }
  const KeyFormer former(fields, minDepth);
  std::vector<uint64_t>& formedKeys = workspace.formedKeys;
  formedKeys.resize(n);
  // The storage in locals: the stores into the keys could otherwise alias the vectors' fields.
  uint64_t* const formed = formedKeys.data();
  const CanvasSortRecord* const from = unsorted.data();
  std::vector<uint32_t>& counts = workspace.counts;
  if (total <= (n >= 1024 ? 11 : 8)) {
    // One counting pass, which counts each key as it is formed.
    const size_t radix = size_t{1} << total;
    counts.assign(radix, 0);
    // The storage in locals: stores into counts and records could otherwise alias the vectors' fields.
    uint32_t* const count = counts.data();
    for (size_t i = 0; i < n; ++i) {
      const uint64_t key = former.Key(from[i].depth, from[i].materialID, from[i].textureID);
      formed[i] = key;
      ++count[key];
    }
    // Each key's first place as a pointer, so that placing a record is a load, a store and a step.
    workspace.destinations.resize(radix);
    CanvasSortRecord** const destination = workspace.destinations.data();
    CanvasSortRecord* place = records.data();
    for (size_t d = 0; d < radix; ++d) {
      destination[d] = place;
      place += count[d];
    }
    const uint64_t* key = formed;
    for (const CanvasSortRecord* in = unsorted.data(), *const end = in + n; in != end; ++in, ++key)
      *destination[*key]++ = *in;
    return;
  }
  for (size_t i = 0; i < n; ++i) formed[i] = former.Key(from[i].depth, from[i].materialID, from[i].textureID);
  std::vector<PackedKey>& keys = workspace.packed;
  keys.resize(n);
  for (size_t i = 0; i < n; ++i) keys[i] = {formed[i], static_cast<uint32_t>(i)};
  // Digits of at most 11 bits (8 for small canvases, whose counts would otherwise outweigh the records),
  // as even as the key's width allows.
  const int widest = n >= 1024 ? 11 : 8;
  const int passCount = (total + widest - 1) / widest;
  const int digitBits = (total + passCount - 1) / passCount;
  const size_t radix = size_t{1} << digitBits;
  const uint64_t mask = radix - 1;
  counts.assign(static_cast<size_t>(passCount) * radix, 0);
  for (const PackedKey& k : keys)
    for (int p = 0; p < passCount; ++p) ++counts[static_cast<size_t>(p) * radix + ((k.key >> (p * digitBits)) & mask)];
  for (int p = 0; p < passCount; ++p) {
    uint32_t* count = &counts[static_cast<size_t>(p) * radix];
    uint32_t offset = 0;
    for (size_t d = 0; d < radix; ++d) {
      const uint32_t c = count[d];
      count[d] = offset;
      offset += c;
    }
  }
  std::vector<PackedKey>& scratch = workspace.packedScratch;
  scratch.resize(n);
  for (int p = 0; p + 1 < passCount; ++p) {
    uint32_t* count = &counts[static_cast<size_t>(p) * radix];
    const int shift = p * digitBits;
    for (const PackedKey& k : keys) scratch[count[(k.key >> shift) & mask]++] = k;
    keys.swap(scratch);
  }
  // The last pass places the records themselves.
  uint32_t* count = &counts[static_cast<size_t>(passCount - 1) * radix];
  const int shift = (passCount - 1) * digitBits;
  for (const PackedKey& k : keys) records[count[(k.key >> shift) & mask]++] = unsorted[k.record];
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

namespace {

// The sort, built twice from this source like the vertex kernels: as plain SSE2 and, in the AVX entry
// below, with the AVX encoding, whose three-operand forms save the register copies of the grid's
// comparisons and cell arithmetic (the same operations in the same order, so the same records).
template <bool kAvx>
inline void SortItems(std::span<const CanvasSortItem> items, int32_t bucketSize,
                      std::vector<CanvasSortRecord>& records) {
  const size_t count = items.size();
  const float bucket = static_cast<float>(std::max(bucketSize, 1));
  SortWorkspace& workspace = ThreadWorkspace();
  const CellScale scale(InverseCellSize(items, bucket));
  std::vector<CanvasSortRecord>& unsorted = workspace.unsorted;
  unsorted.resize(count);
  KeyRanges ranges;
  // The first record has the least depth: 0 when flat, else 1 (the first barrier's), and every later
  // depth is at least that.
  const int32_t minDepth = items[0].flat && !items[0].placeholder ? 0 : 1;
  int32_t maxDepth = 0;
  int32_t base = 0;
  SortGrid& grid = workspace.grid;
  GridView view = grid.Reset(items);
  // The vectors' storage in locals: the stores into records could otherwise alias the workspace's
  // fields, which would be read again for every item.
  const CanvasSortItem* const all = items.data();
  CanvasSortRecord* const out = unsorted.data();
  CellSpan next = CellsAhead<kAvx>(all[0], scale);
  for (size_t i = 0; i < count;) {
    view.Reserve(kStretchLinks);
    for (const size_t stop = std::min(count, i + kStretchItems); i < stop;) {
      const CanvasSortItem& item = all[i];
      const CellSpan span = next;
      next = CellsAhead<kAvx>(all[std::min(i + 1, count - 1)], scale);
      if (item.flat && !item.placeholder) {
        const ItemHead head(item);
        const int32_t depth = EntersGrid(item, bucket)
                                  ? ComputeGridDepth<kAvx>(view, base, item, head, static_cast<uint32_t>(i), span, scale)
                                  : base;
        maxDepth = std::max(maxDepth, depth);
#if defined(__SSE2__)
        // The sequence index and the depth, then the material and texture.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_unpacklo_epi64(_mm_unpacklo_epi32(head.bytes, _mm_cvtsi32_si128(depth)), head.Key()));
#else
        out[i] = {item.sequenceIndex, depth, item.materialID, static_cast<uint32_t>(item.textureID)};
#endif
        ranges.Add(item, head);
        ++i;
        continue;
      }
      ranges.Add(0, 0);
      while (i < count && (!all[i].flat || all[i].placeholder)) {
        ++maxDepth;
        out[i] = {all[i].sequenceIndex, maxDepth, 0, 0};
        ++i;
      }
      if (i == count) break;
      next = CellsAhead<kAvx>(all[i], scale);
      ++maxDepth;
      view.Empty();
      base = maxDepth;
    }
  }
  SortRecords(workspace, KeyFields(ranges), minDepth, maxDepth, records);
}

#if defined(__SSE2__) && ORVEX_HAS_AVX_KERNELS
ORVEX_AVX_KERNEL void SortItemsAvx(std::span<const CanvasSortItem> items, int32_t bucketSize,
                                   std::vector<CanvasSortRecord>& records) {
  SortItems<true>(items, bucketSize, records);
}
#endif

}  // namespace

void SortRenderItems(std::span<const CanvasSortItem> items, int32_t bucketSize,
                     std::vector<CanvasSortRecord>& records) {
  records.resize(items.size());
  if (items.empty()) return;
#if defined(__SSE2__) && ORVEX_HAS_AVX_KERNELS
  if (simd_kernels::gUseAvx) {
    SortItemsAvx(items, bucketSize, records);
    return;
  }
#endif
  SortItems<false>(items, bucketSize, records);
}
