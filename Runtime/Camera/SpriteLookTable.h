#pragma once
// What a batch of sprite renderers reads of each renderer, in one dense table. Renderers lie kilobytes
// apart, so a batch that read them paid a cache miss and a page walk per sprite; renderers made one
// after another hold neighbouring records here, 16 bytes each, and a batch reads those instead.
//
// A renderer owns one record from its construction to its destruction and rewrites it whenever a field
// the record mirrors changes (its setters, a load, an animated write; see SpriteRenderer). Records never
// move: the table grows by pages, and its pages go only when the last record does, so a record's address
// holds while its renderer lives. Records are handed out and given back under a lock, since renderers are
// made on loading threads too; finding one takes no lock.
#include <atomic>
#include <cstdint>

struct SpriteLook {
  int32_t sprite;       // the sprite's instance ID
  uint32_t colors[2];   // the tint as vertex colour bytes, in gamma (0) and linear (1) colour space
  uint32_t flips;       // bit 0 mirrors x, bit 1 y
};
static_assert(sizeof(SpriteLook) == 16, "a batch compares a look as one 16-byte word");

class SpriteLookTable {
 public:
  static constexpr uint32_t kPageShift = 10;
  static constexpr uint32_t kPageRecords = 1u << kPageShift;
  static constexpr uint32_t kMaxPages = 4096;

  // A new record's index, or -1 when the table is full (the renderer then has no record).
  static int32_t Acquire();
  // -1 is ignored.
  static void Release(int32_t index);
  // The record, or null for -1 and any index outside the table's pages (never a stray address).
  static SpriteLook* Find(int32_t index) {
    const uint32_t i = static_cast<uint32_t>(index);
    if (i >= kPageRecords * kMaxPages) return nullptr;
    SpriteLook* page = s_Pages[i >> kPageShift].load(std::memory_order_acquire);
    return page != nullptr ? page + (i & (kPageRecords - 1)) : nullptr;
  }
  // The record of a live index, and for -1 a zero look (no look with a sprite equals it), without a
  // test: a batch's loop over renderers that look alike. -1 shifts to the directory's first entry, which
  // holds a page of zero looks; any other index must be a live one.
  static const SpriteLook& LookOrZero(int32_t index) {
    // Acquire: the page was filled in before the index that names it was handed out.
    const SpriteLook* page = s_Pages[static_cast<int64_t>(index) >> kPageShift].load(std::memory_order_acquire);
    return page[index & static_cast<int32_t>(kPageRecords - 1)];
  }

 private:
  // Entry p + 1 holds page p; entry 0 the zero page.
  static std::atomic<SpriteLook*> s_Directory[kMaxPages + 1];
  static constexpr std::atomic<SpriteLook*>* s_Pages = s_Directory + 1;
};
