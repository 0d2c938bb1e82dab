// The block cursors and the two memory caches: range guarding, reads across block ends, the writer's
// block moves, and the block-wise copy.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/CachedBlockWriter.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

// Byte i holds (i * 7 + 1) mod 256, so byte 100 is 701 mod 256 = 189. The pattern repeats only
// after 256 bytes, and bytes 64 apart differ, so data taken from a neighbouring 64-byte block
// shows up in the comparisons.
std::vector<uint8_t> Counting(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

// Counts the marker in the whole captured text and resumes one character past each hit. The result
// covers everything the given capture holds, so tests that need separate counts open a fresh
// LogCapture for each part.
int CorruptionReports(const LogCapture& capture) {
  int reports = 0;
  const std::string all = capture.All();
  for (size_t at = all.find("is corrupted!"); at != std::string::npos; at = all.find("is corrupted!", at + 1)) ++reports;
  return reports;
}

// Records the calls the cursor makes of its cache.
class LoggingCache : public MemoryCacherReadBlocks {
 public:
  using MemoryCacherReadBlocks::MemoryCacherReadBlocks;
  // Logged before forwarding, so the list keeps the order in which the cursor asked for blocks.
  void LockCacheBlock(int32_t block, uint8_t** start, uint8_t** end) override {
    calls.push_back("lock " + std::to_string(block));
    MemoryCacherReadBlocks::LockCacheBlock(block, start, end);
  }
  // Only records the call. Unlike the other two overrides, it does not forward to the base class.
  void UnlockCacheBlock(int32_t block) override { calls.push_back("unlock " + std::to_string(block)); }
  void DirectRead(void* destination, uint64_t position, uint64_t size) override {
    calls.push_back("direct " + std::to_string(position) + " " + std::to_string(size));
    MemoryCacherReadBlocks::DirectRead(destination, position, size);
  }
  std::vector<std::string> calls;
};

// Owns the test data and the table of block starts that the read caches take. The pointers lead
// into bytes, so the object must outlive the cache and bytes must not be resized. A copy would
// still point at the source's storage.
struct Blocks {
  explicit Blocks(std::vector<uint8_t> data, uint64_t blockSize) : bytes(std::move(data)) {
    // The last block may be short: 1000 bytes in blocks of 64 give 16 pointers, the last at 960
    // with 40 bytes behind it. Empty data gives no pointers, and blockSize must not be zero or the
    // loop would not advance.
    for (uint64_t at = 0; at < bytes.size(); at += blockSize) pointers.push_back(bytes.data() + at);
  }
  std::vector<uint8_t> bytes;
  std::vector<uint8_t*> pointers;
};

// The range [100, 120) lies inside block 1, which spans 64 to 128. The same range is read twice
// with a new reader each time: once exactly to its end, and once 10 bytes too far.
TEST(CachedBlockReader, ARangeInsideABlockIsGuardedAtItsEnd) {
  Blocks blocks(Counting(256), 64);
  MemoryCacherReadBlocks cache(blocks.pointers.data(), 256, 64);
  {
    LogCapture capture;
    CachedBlockReader reader;
    reader.InitRead(cache, 100, 20);
    uint8_t out[20];
    reader.ReadDirect(out, 20);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 20), std::vector<uint8_t>(blocks.bytes.begin() + 100, blocks.bytes.begin() + 120));
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), 120u);
    EXPECT_EQ(CorruptionReports(capture), 0);
  }
  {
    LogCapture capture;
    CachedBlockReader reader;
    reader.InitRead(cache, 100, 20);
    uint8_t out[30];
    // The filler makes the zeros below meaningful: the failing read has to clear all 30 bytes,
    // including the 20 that lie inside the range.
    std::fill(out, out + 30, 0xAA);
    reader.ReadDirect(out, 30);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 30), std::vector<uint8_t>(30, 0));
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(CorruptionReports(capture), 1);
    EXPECT_TRUE(capture.Contains("The file 'none' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]"));
    // The position stays at the failing read; later reads that leave the block are zeros and report
    // nothing more.
    EXPECT_EQ(reader.GetPosition(), 100u);
    // From 100 this moves to 118, so the 4-byte read would end at 122, past the range end at 120.
    // End() then returns 118, the cursor's place, not the end of the range.
    reader.Skip(18);
    uint32_t value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(CorruptionReports(capture), 1);
    EXPECT_EQ(reader.End(), 118u);
  }
}

// Each way out of bounds is one report, also a read that leaves the range and the data at once (the
// last object of a file cut short).
TEST(CachedBlockReader, EachBadReadIsReportedOnce) {
  // The range and the read are set independently, so a row can break the range, the data or both.
  // The data is 256 bytes long: a range of 200 to 300 reaches past it, and a 64-byte read at 200
  // ends at 264.
  struct Case {
    const char* what;
    uint64_t rangeStart, rangeSize, readAt, readSize;
  };
  const Case cases[] = {
      {"past the range's end", 100, 20, 100, 30},
      {"past the data's end, inside the range", 200, 100, 200, 64},
      {"past the range's and the data's end", 200, 56, 200, 64},
      {"before the range", 100, 20, 90, 4},
  };
  Blocks blocks(Counting(256), 64);
  MemoryCacherReadBlocks cache(blocks.pointers.data(), 256, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture capture;
    CachedBlockReader reader;
    reader.InitRead(cache, c.rangeStart, c.rangeSize);
    std::vector<uint8_t> out(c.readSize, 0xAA);
    reader.SetPosition(c.readAt);
    // In the "before the range" row the seek to 90 already fails, so the read is left out and the
    // single report has to come from SetPosition.
    if (!reader.IsOutOfBounds()) reader.ReadDirect(out.data(), out.size());
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.End();
    EXPECT_EQ(CorruptionReports(capture), 1) << capture.All();
  }
}

TEST(CachedBlockReader, SeeksLockOnlyOnABlockChangeAndOnlyTheFirstBlockIsClipped) {
  Blocks blocks(Counting(256), 64);
  LoggingCache cache(blocks.pointers.data(), 256, 64);
  LogCapture capture;
  CachedBlockReader reader;
  reader.InitRead(cache, 40, 50);  // [40, 90): ends inside block 1
  EXPECT_EQ(reader.GetPosition(), 40u);
  reader.SetPosition(60);
  // InitRead made this one lock. Moving from 40 to 60 stays in block 0 and asks the cache for
  // nothing.
  EXPECT_EQ(cache.calls, std::vector<std::string>{"lock 0"});
  uint8_t first = 0;
  reader.Read(first);
  EXPECT_EQ(first, blocks.bytes[60]);
  reader.SetPosition(70);
  EXPECT_EQ(cache.calls, (std::vector<std::string>{"lock 0", "unlock 0", "lock 1"}));
  // Block 1 keeps the cache's end although the range ends at 90: a value at 89 is read inline.
  reader.SetPosition(89);
  uint8_t last = 0;
  reader.Read(last);
  EXPECT_EQ(last, blocks.bytes[89]);
  reader.SetPosition(90);  // the range end itself is a valid place to stand
  EXPECT_FALSE(reader.IsOutOfBounds());
  // 91 is one past the range end and 39 one before its start. The first causes the report. The
  // second meets a reader that has already failed, which is why the count below is 1 and not 2.
  for (uint64_t outside : {uint64_t{91}, uint64_t{39}}) {
    reader.SetPosition(outside);
    EXPECT_TRUE(reader.IsOutOfBounds()) << outside;
    EXPECT_EQ(reader.GetPosition(), 90u) << outside;
  }
  EXPECT_EQ(CorruptionReports(capture), 1);
  reader.SetPosition(50);  // sticky: the cursor no longer moves
  EXPECT_EQ(reader.GetPosition(), 90u);
  EXPECT_EQ(reader.End(), 90u);
  EXPECT_EQ(cache.calls.back(), "unlock 1");
  EXPECT_EQ(reader.GetRangeEnd(), 90u);
}

// The buffers are set before InitRead and must still be there after it. Nothing is read, so End()
// returns the start position, 0.
TEST(CachedBlockReader, CompanionBuffersAreCarriedNotRead) {
  CachedBlockReader reader;
  EXPECT_EQ(reader.GetCompanionBuffers().buffers[0], nullptr);
  CompanionFileBuffers buffers;
  // The made-up address is only compared in this test, never dereferenced, so it needs no real
  // FileBuffer behind it.
  buffers.buffers[CompanionFileBuffers::kResources] = reinterpret_cast<FileBuffer*>(uintptr_t{0x10});
  reader.SetCompanionBuffers(buffers);
  Blocks blocks(Counting(16), 16);
  MemoryCacherReadBlocks cache(blocks.pointers.data(), 16, 16);
  reader.InitRead(cache, 0, 16);
  EXPECT_EQ(reader.GetCompanionBuffers().buffers[1], buffers.buffers[1]);
  EXPECT_EQ(reader.GetCompanionBuffers().buffers[2], nullptr);
  EXPECT_EQ(reader.End(), 0u);
}

// With 16-byte blocks, the 4 bytes at 14 come as two from block 0 and two from block 1. The 8
// bytes at 28 come as four from block 1 and four from block 2. The call list shows that each block
// is unlocked before the next is locked.
TEST(CachedBlockReader, ValuesStraddlingABlockEndAreReadInTwoPieces) {
  Blocks blocks(Counting(128), 16);
  LoggingCache cache(blocks.pointers.data(), 128, 16);
  CachedBlockReader reader;
  reader.InitRead(cache, 0, 128);
  reader.SetPosition(14);
  uint32_t value = 0;
  reader.Read(value);
  uint32_t expected;
  std::memcpy(&expected, blocks.bytes.data() + 14, 4);
  EXPECT_EQ(value, expected);
  EXPECT_EQ(reader.GetPosition(), 18u);
  uint64_t wide = 0;
  // ReadAt moves the cursor as well: it ends at 28 + 8 = 36, the value End() returns.
  reader.ReadAt(wide, 28);
  uint64_t expectedWide;
  std::memcpy(&expectedWide, blocks.bytes.data() + 28, 8);
  EXPECT_EQ(wide, expectedWide);
  EXPECT_EQ(reader.End(), 36u);
  EXPECT_EQ(cache.calls, (std::vector<std::string>{"lock 0", "unlock 0", "lock 1", "unlock 1", "lock 2", "unlock 2"}));
}

// The data is a single 64-byte block, but the range stops at 32. After the failure, a read at 8
// still returns stored bytes, while another at 30 gives zero and adds no report.
TEST(CachedBlockReader, AfterAFailureOnlyReadsInsideTheLockedBlockSeeData) {
  Blocks blocks(Counting(64), 64);
  MemoryCacherReadBlocks cache(blocks.pointers.data(), 64, 64);
  LogCapture capture;
  CachedBlockReader reader;
  reader.InitRead(cache, 0, 32);
  reader.SetPosition(30);
  uint32_t value = 5;
  reader.Read(value);  // 30..34 leaves the range
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(reader.IsOutOfBounds());
  uint16_t positioned = 0;
  reader.ReadAt(positioned, 8);
  uint16_t expected;
  std::memcpy(&expected, blocks.bytes.data() + 8, 2);
  EXPECT_EQ(positioned, expected);
  // Set again to a non-zero value, so the zero checked below must come from this second read and
  // not from the first.
  value = 5;
  reader.ReadAt(value, 30);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(CorruptionReports(capture), 1);
  reader.End();
}

// The read covers 10 to 910. Block 0 supplies the 54 bytes up to 64, which leaves 846 for the
// direct read. 910 lies in the middle of a block, so the single-byte read afterwards checks that
// the cursor picks up the right block again.
TEST(CachedBlockReader, LongReadsCopyWholeBlocksStraightFromTheCache) {
  Blocks blocks(Counting(1000), 64);
  LoggingCache cache(blocks.pointers.data(), 1000, 64);
  CachedBlockReader reader;
  reader.InitRead(cache, 0, 1000);
  reader.SetPosition(10);
  std::vector<uint8_t> out(900);
  reader.ReadDirect(out.data(), out.size());
  EXPECT_EQ(out, std::vector<uint8_t>(blocks.bytes.begin() + 10, blocks.bytes.begin() + 910));
  EXPECT_EQ(reader.GetPosition(), 910u);
  // The head from the locked block, then everything else in one direct read, tail included.
  EXPECT_NE(std::find(cache.calls.begin(), cache.calls.end(), "direct 64 846"), cache.calls.end());
  uint8_t next = 0;
  reader.Read(next);
  EXPECT_EQ(next, blocks.bytes[910]);
  EXPECT_EQ(reader.End(), 911u);
}

// Long reads from every kind of starting point: inside the locked block, on a block boundary, with the
// cursor already past the locked block after an earlier long read, and ending exactly at the data's end.
// Each must deliver the stored bytes and leave the cursor after them; one leaving the range yields zeros.
TEST(CachedBlockReader, LongReadsDeliverTheStoredBytesFromAnyStart) {
  struct Case {
    uint64_t first;   // a read before the long one, from 0
    uint64_t second;  // the long read right after it
    bool fits;
  };
  // With 64-byte blocks, {64, 128} starts on a boundary, and {10, 63} is shorter than a block yet
  // crosses one. {3, 997} ends exactly at 1000, while {0, 1001} is one byte too long. A first of 0
  // makes the opening read empty.
  const Case cases[] = {
      {10, 200, true}, {64, 128, true},  {0, 1000, true},  {3, 997, true},
      {10, 63, true},  {200, 65, true},  {500, 600, false}, {0, 1001, false},
  };
  Blocks blocks(Counting(1000), 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    LogCapture capture;
    LoggingCache cache(blocks.pointers.data(), 1000, 64);
    CachedBlockReader reader;
    reader.InitRead(cache, 0, 1000);
    std::vector<uint8_t> head(c.first, 0xEE);
    reader.ReadDirect(head.data(), head.size());
    std::vector<uint8_t> out(c.second, 0xEE);
    reader.ReadDirect(out.data(), out.size());
    EXPECT_EQ(head, std::vector<uint8_t>(blocks.bytes.begin(), blocks.bytes.begin() + c.first));
    if (c.fits) {
      EXPECT_EQ(out, std::vector<uint8_t>(blocks.bytes.begin() + c.first, blocks.bytes.begin() + c.first + c.second));
      EXPECT_EQ(reader.GetPosition(), c.first + c.second);
      // Reading one more byte shows that the cursor is usable after the long read, not just that
      // its number is right. At 1000 no byte is left to read.
      if (c.first + c.second < 1000) {
        uint8_t next = 0;
        reader.Read(next);
        EXPECT_EQ(next, blocks.bytes[c.first + c.second]);
      }
      EXPECT_FALSE(reader.IsOutOfBounds());
      EXPECT_EQ(CorruptionReports(capture), 0);
    } else {
      EXPECT_EQ(out, std::vector<uint8_t>(c.second, 0));
      EXPECT_TRUE(reader.IsOutOfBounds());
      // Asks for at least one report, not an exact number; EachBadReadIsReportedOnce checks the
      // exact count.
      EXPECT_GT(CorruptionReports(capture), 0);
    }
    reader.End();
  }
}

// The table holds only blocks 0 and 1. Standing at 128 would correspond to block 2, which has no
// pointer, so reaching the end of the data must not lock anything there.
TEST(CachedBlockReader, ReadingUpToTheEndOfTheDataLocksNoBlockBeyondIt) {
  Blocks blocks(Counting(128), 64);
  MemoryCacherReadBlocks cache(blocks.pointers.data(), 128, 64);
  CachedBlockReader reader;
  reader.InitRead(cache, 0, 128);
  std::vector<uint8_t> out(128);
  reader.ReadDirect(out.data(), 64);
  reader.Skip(64);
  EXPECT_EQ(reader.GetPosition(), 128u);
  EXPECT_FALSE(reader.IsOutOfBounds());
  EXPECT_EQ(reader.End(), 128u);
}

// Bytes 40 to 170 are 24 from block 0, 64 from block 1 and 42 from block 2. A size of zero must
// not touch the cache at all.
TEST(ReadFromCache, LocksAndUnlocksEachBlockOnceInOrder) {
  Blocks blocks(Counting(192), 64);
  LoggingCache cache(blocks.pointers.data(), 192, 64);
  std::vector<uint8_t> out(130);
  ReadFromCache(cache, out.data(), 40, 130);
  EXPECT_EQ(out, std::vector<uint8_t>(blocks.bytes.begin() + 40, blocks.bytes.begin() + 170));
  EXPECT_EQ(cache.calls, (std::vector<std::string>{"lock 0", "unlock 0", "lock 1", "unlock 1", "lock 2", "unlock 2"}));
  cache.calls.clear();
  ReadFromCache(cache, out.data(), 10, 0);
  EXPECT_TRUE(cache.calls.empty());
}

TEST(CachedBlockWriter, AWriteFillingABlockMovesToTheNextOne) {
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  CachedBlockWriter writer;
  writer.InitWrite(cache);
  const std::vector<uint8_t> data = Counting(300);
  writer.Write(data.data(), 256);
  EXPECT_EQ(writer.GetPosition(), 256u);
  // The second block is there as soon as the first is full, before any byte is written to it.
  EXPECT_EQ(cache.GetBlockCount(), 2u);
  writer.Write(data.data() + 256, 44);
  writer.CompleteWriting();
  // The length is the number of bytes written, 300, not the 512 that two blocks can hold. A lock
  // count of zero shows that CompleteWriting let go of the last block.
  EXPECT_EQ(cache.GetFileLength(), 300u);
  EXPECT_EQ(cache.GetBlockCount(), 2u);
  EXPECT_EQ(cache.GetLockCount(), 0);
  MemoryCacherReadBlocks reader(cache.GetBlocks(), 300, 256);
  std::vector<uint8_t> out(300);
  ReadFromCache(reader, out.data(), 0, 300);
  EXPECT_EQ(out, data);
}

// 85 bytes are padded to 88, and 60 values of 8 bytes bring the length to 568. The run passes the
// block ends at 256 and 512, where values 21 and 53 begin. Adding i makes every value different,
// so a lost or repeated one is noticed.
TEST(CachedBlockWriter, ValuesAcrossBlockEndsAndAlignmentPadding) {
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  CachedBlockWriter writer;
  writer.InitWrite(cache);
  for (int i = 0; i < 85; ++i) writer.Write(static_cast<uint8_t>(0x11));  // 85 bytes
  writer.Align();                                                          // to 88
  for (int i = 0; i < 60; ++i) writer.Write(static_cast<uint64_t>(0x0102030405060708ULL + i));
  writer.CompleteWriting();
  ASSERT_EQ(cache.GetFileLength(), 88u + 480u);
  MemoryCacherReadBlocks reader(cache.GetBlocks(), static_cast<int32_t>(cache.GetFileLength()), 256);
  std::vector<uint8_t> out(cache.GetFileLength());
  ReadFromCache(reader, out.data(), 0, out.size());
  EXPECT_EQ(out[84], 0x11);
  // The OR is zero only if all three padding bytes are zero.
  EXPECT_EQ(out[85] | out[86] | out[87], 0);
  for (int i = 0; i < 60; ++i) {
    uint64_t value;
    std::memcpy(&value, out.data() + 88 + 8 * i, 8);
    EXPECT_EQ(value, 0x0102030405060708ULL + i);
  }
}

// The call must both return null and log the error, so the capture is opened before it is made.
TEST(CacheBase, AddressOfMemoryIsAnErrorWhereThereIsNone) {
  LogCapture capture;
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  EXPECT_EQ(cache.GetAddressOfMemory(), nullptr);
  EXPECT_TRUE(capture.Contains("GetAddressOfMemory called on CacheWriterBase which does not support it"));
}

}  // namespace
