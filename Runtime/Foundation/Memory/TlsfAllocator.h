#pragma once
// Two-Level Segregated Fit (Masmano, Ripoll, Crespo and Real) over one contiguous memory area:
// constant-time allocation and free, free blocks kept in segregated lists found through two levels
// of bitmaps, neighbouring free blocks merged at once. The area handle is the memory itself; the
// memory stays the caller's. Nothing here locks: the owner serialises every call on an area.
#include <cstddef>

using tlsf_t = void*;
// Called for every block in address order: payload pointer, usable size, 1 when in use.
using tlsf_walker = void (*)(void* ptr, size_t size, int used, void* user);

// Layout of an area. The control structure (empty-list sentinel, both bitmap levels, 25 x 32 list
// heads) sits at the start; the first block's link to its previous block overlaps the control
// structure's last 8 bytes, so the first payload starts 8 bytes past it.
constexpr size_t kTlsfAlignment = 8;
constexpr size_t kTlsfControlSize = 6536;
// Control structure, the first block's size word and the end sentinel's size word.
constexpr size_t kTlsfAreaOverhead = kTlsfControlSize + 2 * 8;
constexpr size_t kTlsfFirstPayloadOffset = kTlsfControlSize + 8;
constexpr size_t kTlsfBlockSizeMin = 24;
// A block handed out or resized for a request keeps a tail beyond the request (rounded to 8 and the
// minimum block) only when the tail is too small to be split off as a block of its own: at most this.
constexpr size_t kTlsfMaxUnsplitTail = 24;
constexpr size_t kTlsfBlockSizeMax = size_t(1) << 32;
// The smallest area tlsf_create accepts: room for one minimum block.
constexpr size_t kTlsfMinAreaSize = kTlsfAreaOverhead + kTlsfBlockSizeMin;
static_assert(kTlsfAreaOverhead == 6552 && kTlsfMinAreaSize == 6576);

// Null, after printing the smallest valid size, when the area is too small or too large; the memory
// must be 8-byte aligned.
tlsf_t tlsf_create(void* memory, size_t bytes);
void tlsf_destroy(tlsf_t tlsf);

// Alignment is a power of two; anything up to 8 gives 8. Size 0 and sizes of 2^32 or more get null.
void* tlsf_memalign(tlsf_t tlsf, size_t alignment, size_t size);
// Null is ignored.
void tlsf_free(tlsf_t tlsf, void* ptr);
// Resizes in place when the pointer meets the alignment and the block (with a free successor) holds
// the size; otherwise moves. Null leaves the old block allocated and unchanged.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t alignment, size_t size);
// The usable size of a block (its size word without the flag bits); 0 for null. Inline: the heap
// above asks it on every allocation and free. The size word lies just before the payload, its two
// lowest bits the block's flags.
constexpr size_t kTlsfSizeWordFlags = 3;
inline size_t tlsf_block_size(void* ptr) {
  return ptr != nullptr ? static_cast<const size_t*>(ptr)[-1] & ~kTlsfSizeWordFlags : 0;
}

// 0 when the free lists, bitmaps and block flags agree; otherwise minus the number of failed tests.
int tlsf_check(tlsf_t tlsf);
// tlsf_check's tests, plus a walk of every block of an area of the given size that never reads outside
// it: the blocks must tile the area up to the end sentinel, each with a plausible size word, free
// blocks linked back from their successors and found in exactly one list, every list link inside the
// area. Counts the used blocks and their usable bytes. 0 when everything agrees; otherwise minus the
// number of failed tests, and the counts cover only the blocks before the first broken one.
int tlsf_check_area(tlsf_t tlsf, size_t bytes, size_t* usedBlocks, size_t* usedBytes);
// Without a walker every block is printed as "\t%p %s size: %x (%p)\n".
void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);
