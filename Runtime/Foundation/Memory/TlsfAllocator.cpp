#include "Runtime/Foundation/Memory/TlsfAllocator.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Block sizes and payloads are multiples of 8; each first level splits into 32 second-level lists.
constexpr int kAlignSizeLog2 = 3;
constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
constexpr int kSlIndexCountLog2 = 5;
constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
// Sizes up to 2^32; everything below 256 shares first level 0, in lists 8 bytes apart.
constexpr int kFlIndexMax = 32;
constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

static_assert(kAlignSize == kTlsfAlignment);
static_assert(kFlIndexCount == 25 && kSlIndexCount == 32 && kSmallBlockSize == 256);

// A block as it lies in the area. The payload starts at nextFree: the two free-list links exist only
// while the block is free, and prevPhys belongs to the previous block's payload, valid only while
// that previous block is free.
struct BlockHeader {
  BlockHeader* prevPhys;
  // Low bits are flags; sizes are multiples of 8.
  size_t size;
  BlockHeader* nextFree;
  BlockHeader* prevFree;
};

constexpr size_t kBlockFreeBit = 1;
constexpr size_t kBlockPrevFreeBit = 2;
// Only the size word is paid per used block: prevPhys lives in the previous block's tail.
constexpr size_t kBlockHeaderOverhead = sizeof(size_t);
constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// A free block must hold its two links and the next block's prevPhys.
constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;

static_assert(sizeof(BlockHeader) == 32 && kBlockHeaderOverhead == 8 && kBlockStartOffset == 16);
static_assert(kTlsfMaxUnsplitTail == sizeof(BlockHeader) - kAlignSize);
// tlsf_block_size reads the size word from the payload's front.
static_assert(kBlockStartOffset == offsetof(BlockHeader, size) + sizeof(size_t) &&
              (kBlockFreeBit | kBlockPrevFreeBit) == kTlsfSizeWordFlags);
static_assert(kBlockSizeMin == kTlsfBlockSizeMin && kBlockSizeMax == kTlsfBlockSizeMax);

struct Control {
  // Every empty list points here, so list code needs no null tests.
  BlockHeader blockNull;
  uint32_t flBitmap;
  uint32_t slBitmap[kFlIndexCount];
  BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

static_assert(sizeof(Control) == kTlsfControlSize);
static_assert(kTlsfAreaOverhead == sizeof(Control) + 2 * kBlockHeaderOverhead);
static_assert(kTlsfFirstPayloadOffset == sizeof(Control) - kBlockHeaderOverhead + kBlockStartOffset);

int Fls(size_t word) { return 63 - __builtin_clzll(word); }
int Ffs(uint32_t word) { return __builtin_ctz(word); }

size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
char* AlignPtr(char* p, size_t align) {
  return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(p), align));
}

size_t BlockSize(const BlockHeader* block) { return block->size & ~(kBlockFreeBit | kBlockPrevFreeBit); }
void BlockSetSize(BlockHeader* block, size_t size) {
  block->size = size | (block->size & (kBlockFreeBit | kBlockPrevFreeBit));
}
bool BlockIsLast(const BlockHeader* block) { return BlockSize(block) == 0; }
bool BlockIsFree(const BlockHeader* block) { return (block->size & kBlockFreeBit) != 0; }
void BlockSetFree(BlockHeader* block) { block->size |= kBlockFreeBit; }
void BlockSetUsed(BlockHeader* block) { block->size &= ~kBlockFreeBit; }
bool BlockIsPrevFree(const BlockHeader* block) { return (block->size & kBlockPrevFreeBit) != 0; }
void BlockSetPrevFree(BlockHeader* block) { block->size |= kBlockPrevFreeBit; }
void BlockSetPrevUsed(BlockHeader* block) { block->size &= ~kBlockPrevFreeBit; }

BlockHeader* BlockFromPtr(const void* ptr) {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
}
void* BlockToPtr(BlockHeader* block) { return reinterpret_cast<char*>(block) + kBlockStartOffset; }
BlockHeader* OffsetToBlock(void* ptr, ptrdiff_t offset) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(ptr) + offset);
}

BlockHeader* BlockNext(BlockHeader* block) {
  assert(!BlockIsLast(block));
  return OffsetToBlock(BlockToPtr(block), ptrdiff_t(BlockSize(block) - kBlockHeaderOverhead));
}
BlockHeader* BlockLinkNext(BlockHeader* block) {
  BlockHeader* next = BlockNext(block);
  next->prevPhys = block;
  return next;
}
void BlockMarkAsFree(BlockHeader* block) {
  BlockHeader* next = BlockLinkNext(block);
  BlockSetPrevFree(next);
  BlockSetFree(block);
}
void BlockMarkAsUsed(BlockHeader* block) {
  BlockSetPrevUsed(BlockNext(block));
  BlockSetUsed(block);
}

BlockHeader* FirstBlock(void* area) {
  return OffsetToBlock(area, ptrdiff_t(sizeof(Control)) - ptrdiff_t(kBlockHeaderOverhead));
}

// The list a free block of this size belongs to. Sizes of 2^32 (the largest pool's single block)
// would map one level past the table; they go to the last list, which no request reaches by search.
void MappingInsert(size_t size, int* fli, int* sli) {
  if (size < kSmallBlockSize) {
    *fli = 0;
    *sli = int(size / (kSmallBlockSize / kSlIndexCount));
    return;
  }
  const int f = Fls(size);
  int fl = f - (kFlIndexShift - 1);
  int sl = int(size >> (f - kSlIndexCountLog2)) ^ kSlIndexCount;
  if (fl >= kFlIndexCount) {
    fl = kFlIndexCount - 1;
    sl = kSlIndexCount - 1;
  }
  *fli = fl;
  *sli = sl;
}

// The list to start the search from: the size rounded up to the next list boundary, so that every
// block of that list or above is large enough (good fit without walking a list). False when that
// lies past the table.
bool MappingSearch(size_t size, int* fli, int* sli) {
  if (size >= kSmallBlockSize) size += (size_t(1) << (Fls(size) - kSlIndexCountLog2)) - 1;
  if (size >= kBlockSizeMax) return false;
  MappingInsert(size, fli, sli);
  return true;
}

BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli) {
  int fl = *fli;
  uint32_t slMap = control->slBitmap[fl] & (~0u << *sli);
  if (slMap == 0) {
    const uint32_t flMap = control->flBitmap & (~0u << (fl + 1));
    if (flMap == 0) return nullptr;
    fl = Ffs(flMap);
    *fli = fl;
    slMap = control->slBitmap[fl];
  }
  assert(slMap != 0);
  const int sl = Ffs(slMap);
  *sli = sl;
  return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl) {
  BlockHeader* prev = block->prevFree;
  BlockHeader* next = block->nextFree;
  next->prevFree = prev;
  prev->nextFree = next;
  if (control->blocks[fl][sl] == block) {
    control->blocks[fl][sl] = next;
    if (next == &control->blockNull) {
      control->slBitmap[fl] &= ~(1u << sl);
      if (control->slBitmap[fl] == 0) control->flBitmap &= ~(1u << fl);
    }
  }
}

void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl) {
  BlockHeader* current = control->blocks[fl][sl];
  block->nextFree = current;
  block->prevFree = &control->blockNull;
  current->prevFree = block;
  control->blocks[fl][sl] = block;
  control->flBitmap |= 1u << fl;
  control->slBitmap[fl] |= 1u << sl;
}

void BlockRemove(Control* control, BlockHeader* block) {
  int fl, sl;
  MappingInsert(BlockSize(block), &fl, &sl);
  RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, BlockHeader* block) {
  int fl, sl;
  MappingInsert(BlockSize(block), &fl, &sl);
  InsertFreeBlock(control, block, fl, sl);
}

// A split must leave a whole block behind: its size word and at least the minimum payload.
bool BlockCanSplit(const BlockHeader* block, size_t size) { return BlockSize(block) >= sizeof(BlockHeader) + size; }

// Cuts the block after size bytes of payload; returns the free remainder (not yet listed).
BlockHeader* BlockSplit(BlockHeader* block, size_t size) {
  BlockHeader* remaining = OffsetToBlock(BlockToPtr(block), ptrdiff_t(size - kBlockHeaderOverhead));
  const size_t remainSize = BlockSize(block) - (size + kBlockHeaderOverhead);
  assert(reinterpret_cast<uintptr_t>(BlockToPtr(remaining)) % kAlignSize == 0);
  BlockSetSize(remaining, remainSize);
  assert(BlockSize(remaining) >= kBlockSizeMin);
  BlockSetSize(block, size);
  BlockMarkAsFree(remaining);
  return remaining;
}

// Joins a block into its free predecessor.
BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block) {
  assert(!BlockIsLast(prev));
  prev->size += BlockSize(block) + kBlockHeaderOverhead;
  BlockLinkNext(prev);
  return prev;
}

BlockHeader* BlockMergePrev(Control* control, BlockHeader* block) {
  if (BlockIsPrevFree(block)) {
    BlockHeader* prev = block->prevPhys;
    assert(BlockIsFree(prev));
    BlockRemove(control, prev);
    block = BlockAbsorb(prev, block);
  }
  return block;
}

BlockHeader* BlockMergeNext(Control* control, BlockHeader* block) {
  BlockHeader* next = BlockNext(block);
  if (BlockIsFree(next)) {
    assert(!BlockIsLast(block));
    BlockRemove(control, next);
    block = BlockAbsorb(block, next);
  }
  return block;
}

// Returns the tail of a free block beyond size to the lists.
void BlockTrimFree(Control* control, BlockHeader* block, size_t size) {
  assert(BlockIsFree(block));
  if (BlockCanSplit(block, size)) {
    BlockHeader* remaining = BlockSplit(block, size);
    BlockLinkNext(block);
    BlockSetPrevFree(remaining);
    BlockInsert(control, remaining);
  }
}

// Returns the tail of a used block beyond size to the lists, merged with a free successor.
void BlockTrimUsed(Control* control, BlockHeader* block, size_t size) {
  assert(!BlockIsFree(block));
  if (BlockCanSplit(block, size)) {
    BlockHeader* remaining = BlockSplit(block, size);
    BlockSetPrevUsed(remaining);
    remaining = BlockMergeNext(control, remaining);
    BlockInsert(control, remaining);
  }
}

// Gives the leading gap of a free block back to the lists; returns the block behind the gap.
BlockHeader* BlockTrimFreeLeading(Control* control, BlockHeader* block, size_t size) {
  BlockHeader* remaining = block;
  if (BlockCanSplit(block, size)) {
    remaining = BlockSplit(block, size - kBlockHeaderOverhead);
    BlockSetPrevFree(remaining);
    BlockLinkNext(block);
    BlockInsert(control, block);
  }
  return remaining;
}

BlockHeader* BlockLocateFree(Control* control, size_t size) {
  int fl = 0, sl = 0;
  if (!MappingSearch(size, &fl, &sl)) return nullptr;
  BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
  if (block == nullptr || block == &control->blockNull) return nullptr;
  assert(BlockSize(block) >= size);
  RemoveFreeBlock(control, block, fl, sl);
  return block;
}

void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size) {
  BlockTrimFree(control, block, size);
  BlockMarkAsUsed(block);
  return BlockToPtr(block);
}

// Request size as blocks carry it: a multiple of 8, at least the minimum block; 0 when out of range.
size_t AdjustRequestSize(size_t size) {
  if (size == 0 || size >= kBlockSizeMax) return 0;
  const size_t aligned = AlignUp(size, kAlignSize);
  return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void PrintBlock(void* ptr, size_t size, int used, void* /*user*/) {
  std::printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned int>(size),
              static_cast<void*>(BlockFromPtr(ptr)));
}

}  // namespace

tlsf_t tlsf_create(void* memory, size_t bytes) {
  if (reinterpret_cast<uintptr_t>(memory) % kAlignSize != 0) {
    std::printf("tlsf_create: Memory must be aligned to %u bytes.\n", static_cast<unsigned int>(kAlignSize));
    return nullptr;
  }
  const size_t poolBytes = bytes < kTlsfAreaOverhead ? 0 : AlignDown(bytes - kTlsfAreaOverhead, kAlignSize);
  if (poolBytes < kBlockSizeMin || poolBytes > kBlockSizeMax) {
    std::printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(kTlsfMinAreaSize));
    return nullptr;
  }

  Control* control = static_cast<Control*>(memory);
  control->blockNull.nextFree = &control->blockNull;
  control->blockNull.prevFree = &control->blockNull;
  control->flBitmap = 0;
  for (int i = 0; i < kFlIndexCount; ++i) {
    control->slBitmap[i] = 0;
    for (int j = 0; j < kSlIndexCount; ++j) control->blocks[i][j] = &control->blockNull;
  }

  // The first block's prevPhys is the control structure's last word: it is never read, since nothing
  // lies before the first block.
  BlockHeader* block = FirstBlock(memory);
  block->size = poolBytes;
  BlockSetFree(block);
  BlockSetPrevUsed(block);
  BlockInsert(control, block);

  BlockHeader* sentinel = BlockLinkNext(block);
  sentinel->size = 0;
  BlockSetUsed(sentinel);
  BlockSetPrevFree(sentinel);
  return memory;
}

void tlsf_destroy(tlsf_t /*tlsf*/) {}

void* tlsf_memalign(tlsf_t tlsf, size_t alignment, size_t size) {
  Control* control = static_cast<Control*>(tlsf);
  if (alignment < kAlignSize) alignment = kAlignSize;
  assert((alignment & (alignment - 1)) == 0);
  const size_t adjust = AdjustRequestSize(size);
  if (adjust == 0) return nullptr;

  // A leading gap must hold a whole free block, so ask for enough to cut one off in front of the
  // aligned payload.
  const size_t gapMinimum = sizeof(BlockHeader);
  size_t searchSize = adjust;
  if (alignment > kAlignSize) {
    if (adjust + alignment + gapMinimum < adjust) return nullptr;
    searchSize = AlignUp(adjust + alignment + gapMinimum, alignment);
    if (searchSize >= kBlockSizeMax) return nullptr;
  }

  BlockHeader* block = BlockLocateFree(control, searchSize);
  if (block == nullptr) return nullptr;

  if (alignment > kAlignSize) {
    char* ptr = static_cast<char*>(BlockToPtr(block));
    char* aligned = AlignPtr(ptr, alignment);
    size_t gap = size_t(aligned - ptr);
    if (gap != 0 && gap < gapMinimum) {
      const size_t gapRemain = gapMinimum - gap;
      const size_t offset = gapRemain > alignment ? gapRemain : alignment;
      aligned = AlignPtr(aligned + offset, alignment);
      gap = size_t(aligned - ptr);
    }
    if (gap != 0) {
      assert(gap >= gapMinimum);
      block = BlockTrimFreeLeading(control, block, gap);
    }
  }
  return BlockPrepareUsed(control, block, adjust);
}

void tlsf_free(tlsf_t tlsf, void* ptr) {
  if (ptr == nullptr) return;
  Control* control = static_cast<Control*>(tlsf);
  BlockHeader* block = BlockFromPtr(ptr);
  assert(!BlockIsFree(block) && "block already marked as free");
  BlockMarkAsFree(block);
  block = BlockMergePrev(control, block);
  block = BlockMergeNext(control, block);
  BlockInsert(control, block);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t alignment, size_t size) {
  if (ptr != nullptr && size == 0) {
    tlsf_free(tlsf, ptr);
    return nullptr;
  }
  if (ptr == nullptr) return tlsf_memalign(tlsf, alignment, size);

  const size_t adjust = AdjustRequestSize(size);
  if (adjust == 0) return nullptr;
  if (alignment < kAlignSize) alignment = kAlignSize;

  Control* control = static_cast<Control*>(tlsf);
  BlockHeader* block = BlockFromPtr(ptr);
  BlockHeader* next = BlockNext(block);
  const size_t cursize = BlockSize(block);
  const size_t combined = cursize + BlockSize(next) + kBlockHeaderOverhead;
  const bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;

  if (!aligned || (adjust > cursize && (!BlockIsFree(next) || adjust > combined))) {
    void* moved = tlsf_memalign(tlsf, alignment, size);
    if (moved != nullptr) {
      std::memcpy(moved, ptr, cursize < size ? cursize : size);
      tlsf_free(tlsf, ptr);
    }
    return moved;
  }

  if (adjust > cursize) {
    BlockMergeNext(control, block);
    BlockMarkAsUsed(block);
  }
  BlockTrimUsed(control, block, adjust);
  return ptr;
}


int tlsf_check(tlsf_t tlsf) {
  Control* control = static_cast<Control*>(tlsf);
  int status = 0;
  auto insist = [&status](bool condition) {
    if (!condition) --status;
  };

  for (int i = 0; i < kFlIndexCount; ++i) {
    const bool flMap = (control->flBitmap & (1u << i)) != 0;
    const uint32_t slList = control->slBitmap[i];
    insist(flMap == (slList != 0));
    for (int j = 0; j < kSlIndexCount; ++j) {
      const bool slMap = (slList & (1u << j)) != 0;
      const BlockHeader* block = control->blocks[i][j];
      if (!flMap) insist(!slMap);
      if (!slMap) {
        insist(block == &control->blockNull);
        continue;
      }
      insist(block != &control->blockNull);
      while (block != &control->blockNull) {
        insist(BlockIsFree(block));
        insist(BlockIsPrevFree(BlockNext(const_cast<BlockHeader*>(block))));
        insist(BlockSize(block) >= kBlockSizeMin);
        int fli, sli;
        MappingInsert(BlockSize(block), &fli, &sli);
        insist(fli == i && sli == j);
        block = block->nextFree;
      }
    }
  }

  // Every block's previous-free bit, the end sentinel's included, against the block before it.
  bool prevFree = false;
  for (BlockHeader* block = FirstBlock(tlsf);; block = BlockNext(block)) {
    insist(BlockIsPrevFree(block) == prevFree);
    if (BlockIsLast(block)) break;
    prevFree = BlockIsFree(block);
  }
  return status;
}

int tlsf_check_area(tlsf_t tlsf, size_t bytes, size_t* usedBlocks, size_t* usedBytes) {
  *usedBlocks = 0;
  *usedBytes = 0;
  if (bytes < kTlsfMinAreaSize) return -1;
  Control* control = static_cast<Control*>(tlsf);
  const uintptr_t areaStart = reinterpret_cast<uintptr_t>(tlsf);
  const uintptr_t sentinelAddress = areaStart + sizeof(Control) + AlignDown(bytes - kTlsfAreaOverhead, kAlignSize);
  int status = 0;
  auto insist = [&status](bool condition) {
    if (!condition) --status;
    return condition;
  };
  // A listed block's size word and links lie inside the area when it starts before the sentinel.
  auto inArea = [&](const BlockHeader* block) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    return address % kAlignSize == 0 && address >= reinterpret_cast<uintptr_t>(FirstBlock(tlsf)) &&
           address < sentinelAddress;
  };

  size_t freeBlocks = 0;
  bool prevFree = false;
  BlockHeader* prev = nullptr;
  for (BlockHeader* block = FirstBlock(tlsf);;) {
    if (!insist(BlockIsPrevFree(block) == prevFree)) break;
    if (prevFree && !insist(block->prevPhys == prev)) break;
    if (reinterpret_cast<uintptr_t>(block) == sentinelAddress) {
      insist(BlockIsLast(block) && !BlockIsFree(block));
      break;
    }
    const size_t size = BlockSize(block);
    // Past the size word the block reaches at most the sentinel: a larger size would walk out of the area.
    if (!insist(size >= kBlockSizeMin && size % kAlignSize == 0 &&
                size <= sentinelAddress - reinterpret_cast<uintptr_t>(block) - kBlockHeaderOverhead))
      break;
    prevFree = BlockIsFree(block);
    if (prevFree) {
      ++freeBlocks;
    } else {
      ++*usedBlocks;
      *usedBytes += size;
    }
    prev = block;
    block = BlockNext(block);
  }
  if (status != 0) return status;

  // Every list holds only free blocks of its own size class, inside the area; together they hold every
  // free block once, so a cycle or a block listed twice overruns the count.
  size_t listed = 0;
  for (int i = 0; i < kFlIndexCount; ++i) {
    insist(((control->flBitmap >> i) & 1) == (control->slBitmap[i] != 0));
    for (int j = 0; j < kSlIndexCount; ++j) {
      const bool mapped = ((control->slBitmap[i] >> j) & 1) != 0;
      const BlockHeader* block = control->blocks[i][j];
      insist(mapped == (block != &control->blockNull));
      const BlockHeader* expectedPrev = &control->blockNull;
      while (block != &control->blockNull && status == 0) {
        if (!insist(inArea(block) && ++listed <= freeBlocks)) break;
        insist(BlockIsFree(block) && block->prevFree == expectedPrev);
        int fli, sli;
        MappingInsert(BlockSize(block), &fli, &sli);
        insist(fli == i && sli == j);
        expectedPrev = block;
        block = block->nextFree;
      }
    }
  }
  insist(listed == freeBlocks);
  return status;
}

void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user) {
  if (walker == nullptr) walker = PrintBlock;
  for (BlockHeader* block = FirstBlock(tlsf); !BlockIsLast(block); block = BlockNext(block))
    walker(BlockToPtr(block), BlockSize(block), !BlockIsFree(block), user);
}
