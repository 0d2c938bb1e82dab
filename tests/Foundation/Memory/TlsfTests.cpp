/*
 * Drives the tlsf_* allocator through its public calls and checks sizes, addresses, merging,
 * alignment, reallocation and failure results. Apart from the null block-size case, a test
 * reserves an Area, builds an allocator inside that memory and reads its state back with
 * tlsf_check and a heap walk. Expected sizes follow two rules: payloads are rounded up to a
 * multiple of 8 with a minimum of 24, and neighbouring payloads lie 8 bytes apart. TlsfWorkload
 * closes the file with random operations compared against its own list of live blocks. The
 * allocator lives in the Area's memory, so the Area has to outlive every use of the handle.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/TlsfAllocator.h"

namespace {

// An area of system memory, 16-byte aligned, released with the test.
class Area {
 public:
  // Page-aligned, so that where blocks fall relative to larger alignments does not depend on the heap.
  explicit Area(size_t bytes)
      : m_Bytes(bytes), m_Memory(static_cast<char*>(std::aligned_alloc(kAreaAlignment, Round(bytes)))) {}
  // Pairs with std::aligned_alloc, whose memory is released with free. The allocator's bookkeeping
  // lies inside this memory, so releasing it ends the tlsf_t as well.
  ~Area() { std::free(m_Memory); }
  // A copy would share m_Memory and free it a second time.
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  char* memory() const { return m_Memory; }
  // The requested size, not the rounded one. An Area of 6575 bytes really owns 8192, but
  // tlsf_create is told 6575, which is what lets the limits be tested to the byte.
  size_t bytes() const { return m_Bytes; }
  // Address of the first payload in a fresh area. The first 8-aligned allocation is expected to
  // land exactly here.
  char* begin() const { return m_Memory + kTlsfFirstPayloadOffset; }
  char* end() const { return m_Memory + m_Bytes; }

 private:
  static constexpr size_t kAreaAlignment = 4096;
  // std::aligned_alloc wants a size that is a multiple of the alignment. The mask works because
  // 4096 is a power of two: 6576 becomes 8192, and 8192 stays 8192.
  static size_t Round(size_t bytes) { return (bytes + kAreaAlignment - 1) & ~(kAreaAlignment - 1); }
  size_t m_Bytes;
  char* m_Memory;
};

struct WalkedBlock {
  void* ptr;
  size_t size;
  bool used;
};

// Collects the blocks in the order the walk visits them. The tests index the result by address
// order, so element 0 is the block at the start of the area. The lambda captures nothing because
// it has to convert to a plain function pointer; the vector travels through the user argument
// instead.
std::vector<WalkedBlock> Walk(tlsf_t tlsf) {
  std::vector<WalkedBlock> blocks;
  tlsf_walk_heap(
      tlsf,
      [](void* ptr, size_t size, int used, void* user) {
        static_cast<std::vector<WalkedBlock>*>(user)->push_back({ptr, size, used != 0});
      },
      &blocks);
  return blocks;
}

// std::getline drops the line break and yields no extra entry for a trailing one, so the vector's
// size equals the number of printed lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A null walker selects the built-in one, which prints to stdout. The flush moves text still held
// in the stdio buffer into the capture before it is read.
std::string DefaultWalkOutput(tlsf_t tlsf) {
  testing::internal::CaptureStdout();
  tlsf_walk_heap(tlsf, nullptr, nullptr);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

int CountFreeLines(const std::string& walk) {
  int count = 0;
  for (const std::string& line : Lines(walk))
    if (line.find(" free size: ") != std::string::npos) ++count;
  return count;
}

TEST(TlsfTest, CreateRejectsAnAreaOneByteBelowTheSmallest) {
  // One byte short gives 6575. The expected message spells out 6576, so a change to the
  // bookkeeping layout shows up here as well as in the constant.
  Area area(kTlsfMinAreaSize - 1);
  testing::internal::CaptureStdout();
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
  EXPECT_EQ(tlsf, nullptr);
}

TEST(TlsfTest, CreateRejectsAnAreaWhoseBlockWouldExceedFourGigabytes) {
  // The size is checked before the memory is touched, so a small buffer stands in for the area.
  Area area(64);
  testing::internal::CaptureStdout();
  // Asks for a block 8 bytes above the largest allowed, the next possible size given the rounding
  // to 8. The message is the same as for an area that is too small.
  tlsf_t tlsf = tlsf_create(area.memory(), kTlsfAreaOverhead + kTlsfBlockSizeMax + 8);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
  EXPECT_EQ(tlsf, nullptr);
}

TEST(TlsfTest, SmallestAreaHoldsOneFreeBlockOfTwentyFourBytes) {
  Area area(kTlsfMinAreaSize);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  ASSERT_EQ(tlsf, static_cast<void*>(area.memory()));
  EXPECT_EQ(tlsf_check(tlsf), 0);

  std::vector<WalkedBlock> blocks = Walk(tlsf);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].ptr, area.begin());
  EXPECT_EQ(blocks[0].size, 24u);
  EXPECT_FALSE(blocks[0].used);

  // 24 bytes is the entire payload, so the request uses up the area, and even a 1-byte request
  // then fails until p is freed.
  void* p = tlsf_memalign(tlsf, 8, 24);
  ASSERT_EQ(p, area.begin());
  EXPECT_EQ(tlsf_block_size(p), 24u);
  EXPECT_EQ(tlsf_memalign(tlsf, 8, 1), nullptr);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  tlsf_free(tlsf, p);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  tlsf_destroy(tlsf);
}

// The sizes straddle a rounding step: 6576 and 6583 both give 24, because 31 rounds down to 24,
// while 6584 gives 32. The larger ones give 3448 for 10000 and 58984 for 65536.
TEST(TlsfTest, FreeBlockOfANewAreaIsTheAreaLessOverheadRoundedDownToEight) {
  for (size_t bytes : {size_t(6576), size_t(6583), size_t(6584), size_t(10000), size_t(65536)}) {
    Area area(bytes);
    tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
    ASSERT_NE(tlsf, nullptr) << bytes;
    std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, (bytes - 6552) & ~size_t(7)) << bytes;
  }
}

TEST(TlsfTest, RequestsOfOneToTwentyFourBytesTakeTwentyFourByteBlocks) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  std::vector<void*> blocks;
  for (size_t size = 1; size <= 24; ++size) {
    void* p = tlsf_memalign(tlsf, 8, size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tlsf_block_size(p), 24u) << size;
    blocks.push_back(p);
  }
  // Minimum blocks lie back to back: 24 bytes of payload and the next block's 8-byte size word.
  for (size_t i = 1; i < blocks.size(); ++i)
    EXPECT_EQ(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]), 32);
  // One byte over the minimum moves to the next multiple of 8, so 25 becomes 32.
  void* p = tlsf_memalign(tlsf, 8, 25);
  EXPECT_EQ(tlsf_block_size(p), 32u);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(TlsfTest, BlockSizeOfNullIsZero) { EXPECT_EQ(tlsf_block_size(nullptr), 0u); }

// Covers a zero size, sizes at or just below the block limit, and a size that is legal but larger
// than the 58984-byte block this area holds. The closing check shows that the refusals left the
// structure intact.
TEST(TlsfTest, ZeroAndOversizedRequestsGetNull) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  EXPECT_EQ(tlsf_memalign(tlsf, 8, 0), nullptr);
  EXPECT_EQ(tlsf_memalign(tlsf, 8, kTlsfBlockSizeMax), nullptr);
  EXPECT_EQ(tlsf_memalign(tlsf, 64, kTlsfBlockSizeMax - 1), nullptr);
  EXPECT_EQ(tlsf_memalign(tlsf, 8, 65536), nullptr);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

// Makes 120 allocations: three rounds of ten alignments from 8 to 4096, with four sizes each.
// Padding in front of an aligned block must itself remain a valid block, so the structure is
// checked after each allocation and not just at the end.
TEST(TlsfTest, AlignedRequestsMeetTheirAlignment) {
  Area area(1 << 20);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  std::vector<void*> blocks;
  for (int round = 0; round < 3; ++round)
    for (size_t alignment = 8; alignment <= 4096; alignment *= 2)
      for (size_t size : {size_t(1), size_t(24), size_t(100), size_t(1000)}) {
        void* p = tlsf_memalign(tlsf, alignment, size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        EXPECT_GE(tlsf_block_size(p), size);
        blocks.push_back(p);
        ASSERT_EQ(tlsf_check(tlsf), 0);
      }
  for (void* p : blocks) tlsf_free(tlsf, p);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  // A single block is left only if all padding and all payloads merged back together, so this also
  // catches lost gaps.
  EXPECT_EQ(Walk(tlsf).size(), 1u);
}

TEST(TlsfTest, FreeingTwoNeighboursLeavesOneMergedFreeBlock) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* a = tlsf_memalign(tlsf, 8, 64);
  void* b = tlsf_memalign(tlsf, 8, 128);
  void* c = tlsf_memalign(tlsf, 8, 32);
  // 64 bytes of payload plus the 8-byte size word of b put b 72 bytes after a.
  ASSERT_EQ(static_cast<char*>(b), static_cast<char*>(a) + 72);

  tlsf_free(tlsf, a);
  tlsf_free(tlsf, b);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  const std::string walk = DefaultWalkOutput(tlsf);
  std::vector<std::string> lines = Lines(walk);
  // Three lines are expected: the merged block, c, and the free rest of the area. c is still in
  // use and keeps the two free blocks apart.
  ASSERT_EQ(lines.size(), 3u) << walk;
  char expected[128];
  // One free block where a and b were: both payloads and b's size word.
  std::snprintf(expected, sizeof expected, "\t%p free size: %x (%p)", a, 64 + 8 + 128, static_cast<char*>(a) - 16);
  EXPECT_EQ(lines[0], expected);
  std::snprintf(expected, sizeof expected, "\t%p used size: %x (%p)", c, 32, static_cast<char*>(c) - 16);
  EXPECT_EQ(lines[1], expected);
  EXPECT_EQ(CountFreeLines(walk), 2);

  // The last used block merges both sides: the area is one free block again.
  tlsf_free(tlsf, c);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  const std::string whole = DefaultWalkOutput(tlsf);
  EXPECT_EQ(Lines(whole).size(), 1u) << whole;
  EXPECT_EQ(CountFreeLines(whole), 1);
}

// With a and d in use on both sides, b and c can merge only with each other. Freeing c must
// therefore extend the free block that starts at b, giving 64 + 8 + 64 = 136 bytes.
TEST(TlsfTest, FreeMergesWithThePreviousBlockToo) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* a = tlsf_memalign(tlsf, 8, 64);
  void* b = tlsf_memalign(tlsf, 8, 64);
  void* c = tlsf_memalign(tlsf, 8, 64);
  void* d = tlsf_memalign(tlsf, 8, 64);
  tlsf_free(tlsf, b);
  tlsf_free(tlsf, c);  // merges back into b
  std::vector<WalkedBlock> blocks = Walk(tlsf);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[1].ptr, b);
  EXPECT_EQ(blocks[1].size, 64u + 8 + 64);
  EXPECT_FALSE(blocks[1].used);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  // The merged block serves a request of its whole size.
  EXPECT_EQ(tlsf_memalign(tlsf, 8, 136), b);
  // b now covers the old c too, so c must not be freed again.
  tlsf_free(tlsf, a);
  tlsf_free(tlsf, b);
  tlsf_free(tlsf, d);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  EXPECT_EQ(Walk(tlsf).size(), 1u);
}

TEST(TlsfTest, FreeOfNullIsIgnored) {
  Area area(8192);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  tlsf_free(tlsf, nullptr);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(TlsfTest, ReallocShrinkKeepsThePointerAndFreesALongEnoughTail) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_memalign(tlsf, 8, 200);
  void* q = tlsf_memalign(tlsf, 8, 64);  // keeps the tail from merging into the rest of the area
  std::memset(p, 0x5C, 200);

  // 100 rounds up to 104. Of the old 200 bytes, 8 go to the size word of the new free block, which
  // leaves it 200 - 104 - 8 = 88 bytes.
  EXPECT_EQ(tlsf_realloc(tlsf, p, 8, 100), p);
  EXPECT_EQ(tlsf_block_size(p), 104u);
  std::vector<WalkedBlock> blocks = Walk(tlsf);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_TRUE(blocks[0].used);
  EXPECT_FALSE(blocks[1].used);
  EXPECT_EQ(blocks[1].size, 200u - 104 - 8);
  EXPECT_EQ(blocks[2].ptr, q);
  EXPECT_EQ(tlsf_check(tlsf), 0);

  // A tail below 32 bytes stays with the block.
  EXPECT_EQ(tlsf_realloc(tlsf, p, 8, 80), p);
  EXPECT_EQ(tlsf_block_size(p), 104u);
  for (int i = 0; i < 80; ++i) ASSERT_EQ(static_cast<unsigned char*>(p)[i], 0x5C);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(TlsfTest, ReallocShrinkTailMergesWithAFreeSuccessor) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_memalign(tlsf, 8, 400);
  const size_t restBefore = Walk(tlsf)[1].size;
  EXPECT_EQ(tlsf_realloc(tlsf, p, 8, 100), p);
  std::vector<WalkedBlock> blocks = Walk(tlsf);
  ASSERT_EQ(blocks.size(), 2u);
  // The cut-off tail has 400 - 104 - 8 = 288 bytes. Merging it with the rest also absorbs the
  // 8-byte size word between them, so the free block grows by 296, which is 400 - 104.
  EXPECT_EQ(blocks[1].size, restBefore + 400 - 104);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

// Nothing follows p but free space, so the block can expand without a move. 5000 is already a
// multiple of 8 and is reported unchanged.
TEST(TlsfTest, ReallocGrowsInPlaceIntoAFreeSuccessor) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_memalign(tlsf, 8, 100);
  std::memset(p, 0x3E, 100);
  EXPECT_EQ(tlsf_realloc(tlsf, p, 8, 5000), p);
  EXPECT_EQ(tlsf_block_size(p), 5000u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<unsigned char*>(p)[i], 0x3E);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(TlsfTest, ReallocMovesWhenTheSuccessorIsUsedAndKeepsTheContents) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_memalign(tlsf, 8, 100);
  // q sits directly behind p and is in use, which rules out growing in place.
  void* q = tlsf_memalign(tlsf, 8, 100);
  for (int i = 0; i < 100; ++i) static_cast<unsigned char*>(p)[i] = static_cast<unsigned char>(i);
  void* r = tlsf_realloc(tlsf, p, 8, 1000);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, p);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<unsigned char*>(r)[i], i);
  // The old block is free again.
  std::vector<WalkedBlock> blocks = Walk(tlsf);
  EXPECT_EQ(blocks[0].ptr, p);
  EXPECT_FALSE(blocks[0].used);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  tlsf_free(tlsf, q);
  tlsf_free(tlsf, r);
  EXPECT_EQ(Walk(tlsf).size(), 1u);
}

TEST(TlsfTest, ReallocMovesToMeetAnAlignmentThePointerLacks) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* first = tlsf_memalign(tlsf, 8, 24);
  void* p = tlsf_memalign(tlsf, 8, 64);
  // Precondition of the case: if p happened to be 256-aligned already, the shrink could stay in
  // place and the move would not be tested. The 24-byte block in front shifts p, and the
  // page-aligned Area makes the result repeatable.
  ASSERT_NE(reinterpret_cast<uintptr_t>(p) % 256, 0u);
  std::memset(p, 0x77, 64);
  void* r = tlsf_realloc(tlsf, p, 256, 32);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(r, p);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 256, 0u);
  // The new size is smaller than the old one, so only the first 32 of the 64 bytes have to survive
  // the move.
  for (int i = 0; i < 32; ++i) ASSERT_EQ(static_cast<unsigned char*>(r)[i], 0x77);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  tlsf_free(tlsf, first);
  tlsf_free(tlsf, r);
}

TEST(TlsfTest, FailedReallocLeavesTheOldBlock) {
  Area area(8192);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_memalign(tlsf, 8, 100);
  void* q = tlsf_memalign(tlsf, 8, 100);
  std::memset(p, 0x11, 100);
  // An area of 8192 bytes has 8192 - 6552 = 1640 bytes for blocks, so 4000 can be met neither in
  // place nor by a move. The caller still owns p after the null result and has to free it.
  EXPECT_EQ(tlsf_realloc(tlsf, p, 8, 4000), nullptr);
  EXPECT_EQ(tlsf_block_size(p), 104u);
  EXPECT_TRUE(Walk(tlsf)[0].used);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(static_cast<unsigned char*>(p)[i], 0x11);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  tlsf_free(tlsf, q);
  tlsf_free(tlsf, p);
}

TEST(TlsfTest, ReallocOfNullAllocatesAndToZeroFrees) {
  Area area(8192);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_realloc(tlsf, nullptr, 8, 50);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(tlsf_block_size(p), 56u);
  // Null here means that the block was released, not that the call failed, so p must not be used
  // or freed afterwards. The walk confirms it by finding one free block.
  EXPECT_EQ(tlsf_realloc(tlsf, p, 8, 0), nullptr);
  std::vector<WalkedBlock> blocks = Walk(tlsf);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_FALSE(blocks[0].used);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(TlsfTest, ExhaustedAreaReturnsNullAndRecoversCompletely) {
  Area area(16384);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  const size_t initial = Walk(tlsf)[0].size;
  std::vector<void*> blocks;
  while (void* p = tlsf_memalign(tlsf, 8, 40)) blocks.push_back(p);
  // Each block takes 40 + 8 = 48 bytes, and adding 8 to the initial size counts the first block's
  // size word. Here 16384 - 6552 = 9832, and 9840 / 48 = 205 blocks fill the area without a
  // remainder.
  EXPECT_EQ(blocks.size(), (initial + 8) / 48);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  // Free every other block first, so that both merge directions are exercised.
  for (size_t i = 0; i < blocks.size(); i += 2) tlsf_free(tlsf, blocks[i]);
  EXPECT_EQ(tlsf_check(tlsf), 0);
  for (size_t i = 1; i < blocks.size(); i += 2) tlsf_free(tlsf, blocks[i]);
  std::vector<WalkedBlock> walked = Walk(tlsf);
  ASSERT_EQ(walked.size(), 1u);
  EXPECT_EQ(walked[0].size, initial);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(TlsfTest, DefaultWalkPrintsPayloadUseSizeAndHeaderAddress) {
  Area area(8192);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* p = tlsf_memalign(tlsf, 8, 48);
  std::vector<std::string> lines = Lines(DefaultWalkOutput(tlsf));
  ASSERT_EQ(lines.size(), 2u);
  char expected[128];
  // Sizes are printed in hexadecimal, so 48 appears as 30. The address in brackets lies 16 bytes
  // before the payload.
  std::snprintf(expected, sizeof expected, "\t%p used size: 30 (%p)", p, static_cast<char*>(p) - 16);
  EXPECT_EQ(lines[0], expected);
  EXPECT_NE(lines[1].find(" free size: "), std::string::npos);
}

TEST(TlsfTest, CheckCountsFailedTests) {
  Area area(65536);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  void* a = tlsf_memalign(tlsf, 8, 64);
  void* b = tlsf_memalign(tlsf, 8, 64);
  ASSERT_EQ(tlsf_check(tlsf), 0);

  // b's size word claims that a is free: one failed test of the physical walk.
  size_t* bSizeWord = reinterpret_cast<size_t*>(static_cast<char*>(b) - 8);
  // The word is put back before a and b are freed, since freeing relies on these header bits to
  // decide about merging.
  const size_t saved = *bSizeWord;
  *bSizeWord |= 2;
  EXPECT_EQ(tlsf_check(tlsf), -1);
  *bSizeWord = saved;
  EXPECT_EQ(tlsf_check(tlsf), 0);

  // The first-level bitmap (after the 32-byte empty-list sentinel) cleared under listed blocks.
  uint32_t* flBitmap = reinterpret_cast<uint32_t*>(area.memory() + 32);
  const uint32_t savedBitmap = *flBitmap;
  *flBitmap = 0;
  // Only the sign is tested, so the case does not depend on how many separate checks trip over the
  // cleared bitmap.
  EXPECT_LT(tlsf_check(tlsf), 0);
  *flBitmap = savedBitmap;
  EXPECT_EQ(tlsf_check(tlsf), 0);
  tlsf_free(tlsf, a);
  tlsf_free(tlsf, b);
}

TEST(TlsfTest, LargeAreaServesLargeAndSmallSizeClasses) {
  Area area(size_t(64) << 20);
  tlsf_t tlsf = tlsf_create(area.memory(), area.bytes());
  std::vector<void*> blocks;
  // Tripling plus 5 gives twelve sizes, 24, 77, 236, 713 and so on up to 4694393, spread over many
  // size classes and mostly not multiples of 8.
  for (size_t size = 24; size < (size_t(8) << 20); size = size * 3 + 5) {
    void* p = tlsf_memalign(tlsf, 16, size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_GE(tlsf_block_size(p), size);
    blocks.push_back(p);
  }
  EXPECT_EQ(tlsf_check(tlsf), 0);
  for (void* p : blocks) tlsf_free(tlsf, p);
  EXPECT_EQ(Walk(tlsf).size(), 1u);
  EXPECT_EQ(tlsf_check(tlsf), 0);
}

// A shadow model of the live blocks: contents survive reallocation, blocks never overlap, all lie
// inside the area, and the area's block list accounts for every byte.
class TlsfWorkload {
 public:
  // m_Area is declared before m_Tlsf and is therefore constructed first; swapping the two members
  // would pass an uninitialised pointer to tlsf_create.
  explicit TlsfWorkload(size_t bytes) : m_Area(bytes), m_Tlsf(tlsf_create(m_Area.memory(), bytes)) {}

  struct Live {
    unsigned char* ptr;
    size_t size;
    uint8_t seed;
  };

  // The byte pattern depends on both seed and position, so shifted or foreign contents are
  // noticed. A seed of 5 gives 5, 36, 67 and so on, modulo 256.
  static void Fill(const Live& live) {
    for (size_t i = 0; i < live.size; ++i) live.ptr[i] = static_cast<unsigned char>(live.seed + i * 31);
  }
  // Takes the length separately because after a reallocation only the smaller of the old and new
  // sizes is guaranteed to match.
  static bool Intact(const Live& live, size_t size) {
    for (size_t i = 0; i < size; ++i)
      if (live.ptr[i] != static_cast<unsigned char>(live.seed + i * 31)) return false;
    return true;
  }

  void CheckShadow() {
    std::vector<std::pair<char*, char*>> ranges;
    for (const Live& live : m_Live) {
      char* begin = reinterpret_cast<char*>(live.ptr);
      // Uses the real block size, not the requested one, so an overlap within the rounding bytes
      // is found too.
      ranges.push_back({begin, begin + tlsf_block_size(live.ptr)});
      ASSERT_GE(tlsf_block_size(live.ptr), live.size);
    }
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 0; i < ranges.size(); ++i) {
      ASSERT_GE(ranges[i].first, m_Area.begin());
      ASSERT_LE(ranges[i].second, m_Area.end());
      if (i > 0) {
        ASSERT_LE(ranges[i - 1].second, ranges[i].first);
      }
    }
    size_t used = 0, span = 0;
    for (const WalkedBlock& block : Walk(m_Tlsf)) {
      used += block.used;
      // The 8 bytes per block stand for its size word. However the area is divided, the sum must
      // equal the initial free block plus 8, for example 58984 + 8 = 58992 for 65536 bytes.
      span += block.size + 8;
    }
    ASSERT_EQ(used, m_Live.size());
    ASSERT_EQ(span, ((m_Area.bytes() - 6552) & ~size_t(7)) + 8);
  }

  void Run(int operations, uint32_t seed) {
    std::mt19937 random(seed);
    // Returns 0 to n - 1. n must not be zero, as n - 1 would wrap around; Run meets this by
    // allocating whenever no block is live.
    auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    auto randomSize = [&]() -> size_t {
      switch (pick(8)) {
        case 0: return 1 + pick(24);
        case 1: return 1 + pick(16384);
        default: return 1 + pick(512);
      }
    };
    auto randomAlignment = [&]() -> size_t { return size_t(8) << pick(6); };  // 8 to 256

    for (int op = 0; op < operations; ++op) {
      const size_t choice = pick(10);
      // Below 400 live blocks, choices 0 to 4 allocate, 5 to 7 free, and 8 and 9 reallocate. At
      // 400, choices 0 to 4 fall through to the freeing branch, which caps the list.
      if (m_Live.empty() || (choice < 5 && m_Live.size() < 400)) {
        const size_t size = randomSize(), alignment = randomAlignment();
        void* p = tlsf_memalign(m_Tlsf, alignment, size);
        if (p != nullptr) {
          ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
          Live live{static_cast<unsigned char*>(p), size, static_cast<uint8_t>(random())};
          Fill(live);
          m_Live.push_back(live);
        }
      } else if (choice < 8) {
        const size_t index = pick(m_Live.size());
        ASSERT_TRUE(Intact(m_Live[index], m_Live[index].size)) << "op " << op;
        tlsf_free(m_Tlsf, m_Live[index].ptr);
        // Overwriting with the last entry avoids shifting the vector. The order of m_Live does not
        // matter, because CheckShadow sorts its ranges.
        m_Live[index] = m_Live.back();
        m_Live.pop_back();
      } else {
        Live& live = m_Live[pick(m_Live.size())];
        const size_t size = randomSize(), alignment = randomAlignment();
        void* p = tlsf_realloc(m_Tlsf, live.ptr, alignment, size);
        if (p == nullptr) {
          ASSERT_TRUE(Intact(live, live.size)) << "a failed realloc kept the block, op " << op;
        } else {
          ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
          // Keeps the old seed so that the surviving prefix can be compared with the old pattern.
          // Fill then extends the pattern to the new size.
          Live moved{static_cast<unsigned char*>(p), size, live.seed};
          ASSERT_TRUE(Intact(moved, std::min(size, live.size))) << "op " << op;
          live = moved;
          Fill(live);
        }
      }
      ASSERT_EQ(tlsf_check(m_Tlsf), 0) << "op " << op;
      if (op % 256 == 0) {
        CheckShadow();
        // A failed ASSERT inside CheckShadow leaves only that function, so Run has to ask for the
        // failure and stop by itself.
        if (HasFatalFailure()) return;
      }
    }
    CheckShadow();
    for (const Live& live : m_Live) {
      ASSERT_TRUE(Intact(live, live.size));
      tlsf_free(m_Tlsf, live.ptr);
    }
    m_Live.clear();
    ASSERT_EQ(tlsf_check(m_Tlsf), 0);
    ASSERT_EQ(Walk(m_Tlsf).size(), 1u);
  }

 private:
  static bool HasFatalFailure() { return testing::Test::HasFatalFailure(); }

  Area m_Area;
  tlsf_t m_Tlsf;
  std::vector<Live> m_Live;
};

TEST(TlsfTest, RandomWorkloadKeepsTheAreaConsistent) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    TlsfWorkload workload(size_t(1) << 20);
    workload.Run(20000, seed);
    ASSERT_FALSE(testing::Test::HasFatalFailure()) << "seed " << seed;
  }
}

TEST(TlsfTest, RandomWorkloadInATightAreaKeepsTheAreaConsistent) {
  // A small area runs out often, so failed requests and failed reallocations are exercised too.
  TlsfWorkload workload(65536);
  workload.Run(20000, 7);
}

}  // namespace
