// The block cache over a real file: read-ahead, reuse of a held block, direct reads at the end of the
// file, and reads that fail underneath.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Serialize/FileCacherRead.h"

namespace {

class FileCacherReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    CreateAsyncReadManager();
  }
  void TearDown() override { DestroyAsyncReadManager(); }

  // A file of count bytes whose byte i is i modulo 251.
  std::string MakeFile(size_t count) {
    std::string contents(count, '\0');
    for (size_t i = 0; i < count; ++i) contents[i] = static_cast<char>(i % 251);
    const std::string path = m_Folder / "data";
    EXPECT_TRUE(WriteWholeFile(path, contents));
    return path;
  }

  TemporaryFolder m_Folder;
};

TEST_F(FileCacherReadTest, ReadsAheadOneBlockButNotPastTheEnd) {
  const std::string path = MakeFile(32);
  FileCacherRead cache(path.c_str(), 16);
  uint8_t* start;
  uint8_t* end;
  cache.LockCacheBlock(0, &start, &end);
  ASSERT_EQ(end - start, 16);
  EXPECT_EQ(start[5], 5);
  cache.UnlockCacheBlock(0);
  EXPECT_EQ(cache.GetBlockReadCount(), 2u);  // block 0 and, ahead, block 1

  // Block 1 is already there, and block 2 lies at the end of the file: nothing more is read.
  cache.LockCacheBlock(1, &start, &end);
  ASSERT_EQ(end - start, 16);
  EXPECT_EQ(start[0], 16);
  cache.UnlockCacheBlock(1);
  cache.LockCacheBlock(1, &start, &end);
  cache.UnlockCacheBlock(1);
  EXPECT_EQ(cache.GetBlockReadCount(), 2u);
  EXPECT_FALSE(cache.HasReadFailed());
}

TEST_F(FileCacherReadTest, LastBlockIsShortAndBlocksPastTheEndAreEmpty) {
  const std::string path = MakeFile(40);
  FileCacherRead cache(path.c_str(), 16);
  uint8_t* start;
  uint8_t* end;
  cache.LockCacheBlock(2, &start, &end);
  ASSERT_EQ(end - start, 8);
  EXPECT_EQ(start[7], 39);
  cache.UnlockCacheBlock(2);
  cache.LockCacheBlock(3, &start, &end);
  EXPECT_EQ(end, start);
  cache.UnlockCacheBlock(3);
}

TEST_F(FileCacherReadTest, DirectReadPastTheEndReportsAndReadsOnlyWhatExists) {
  const std::string path = MakeFile(100);
  FileCacherRead cache(path.c_str(), 16);
  uint8_t buffer[20];
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  LogCapture log;
  cache.DirectRead(buffer, 90, 20);
  EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
  EXPECT_EQ(buffer[0], 90);
  EXPECT_EQ(buffer[9], 99);
  EXPECT_EQ(buffer[10], 0xEE);
}

// A long direct read fills its destination in pieces that end at the destination's 2 MiB boundaries;
// the destination starts at an odd address and the read at an odd position, so no piece lines up with
// the file. Every byte must land in its place, and when the file shrinks under the cache so that a
// later piece comes back short, the whole destination reads as zeros, never as the pieces before it.
TEST_F(FileCacherReadTest, LongDirectReadIsWholeOrZeros) {
  constexpr size_t kSize = (5u << 20) + 3;
  constexpr uint64_t kPosition = 7;
  struct Case {
    const char* name;
    off_t shrinkTo;  // -1 keeps the file
  };
  for (const Case& c : {Case{"whole file", -1}, Case{"shrunk after opening", off_t{3} << 20}}) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeFile(kSize + kPosition + 100);
    FileCacherRead cache(path.c_str(), 4096);
    if (c.shrinkTo >= 0) {
      ASSERT_EQ(truncate(path.c_str(), c.shrinkTo), 0);
    }
    std::string buffer(kSize + 1, '\xEE');
    auto* destination = reinterpret_cast<uint8_t*>(buffer.data()) + 1;
    cache.DirectRead(destination, kPosition, kSize);
    EXPECT_EQ(cache.HasReadFailed(), c.shrinkTo >= 0);
    size_t wrong = 0;
    for (size_t i = 0; i < kSize; ++i) {
      const auto expected = c.shrinkTo >= 0 ? uint8_t{0} : static_cast<uint8_t>((kPosition + i) % 251);
      if (destination[i] != expected) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(static_cast<uint8_t>(buffer[0]), 0xEE);  // nothing before the destination
  }
}

// Blocks 0 and 1 are read; then the file shrinks, so block 1000 (far past what the file layer reads
// ahead) cannot be read into the slot that held block 0. Read front to back, the window that cannot be
// read whole leaves the block to the slots: either way the failure is reported and the block holds
// zeros, never bytes of an earlier slot or window.
TEST_F(FileCacherReadTest, FailedBlockReadGivesZerosNotTheSlotsOldBytes) {
  for (const bool sequential : {false, true}) {
    SCOPED_TRACE(sequential ? "sequential" : "by block");
    const std::string path = MakeFile(64 * 1024);
    FileCacherRead cache(path.c_str(), 16);
    if (sequential) cache.BeginSequentialRead();
    uint8_t* start;
    uint8_t* end;
    cache.LockCacheBlock(0, &start, &end);
    cache.UnlockCacheBlock(0);
    ASSERT_EQ(truncate(path.c_str(), 20), 0);
    cache.LockCacheBlock(1000, &start, &end);
    ASSERT_EQ(end - start, 16);
    for (uint8_t* p = start; p < end; ++p) EXPECT_EQ(*p, 0);
    cache.UnlockCacheBlock(1000);
    EXPECT_TRUE(cache.HasReadFailed());
  }
}

// Read front to back, blocks come from windows of many blocks, one read each; the block locked before
// the one that needed a new window still holds its bytes, the short last block ends at the file end, and
// after the sequential read the slots serve again.
TEST_F(FileCacherReadTest, SequentialReadFillsWindowsAndKeepsThePreviousBlock) {
  constexpr int32_t kBlocks = 2 * FileCacherRead::kWindowBlocks + 5;
  const std::string path = MakeFile(kBlocks * 16 - 9);
  FileCacherRead cache(path.c_str(), 16);
  cache.BeginSequentialRead();
  uint8_t* start;
  uint8_t* end;
  uint8_t* previous = nullptr;
  for (int32_t block = 0; block < kBlocks; ++block) {
    cache.LockCacheBlock(block, &start, &end);
    ASSERT_EQ(end - start, block == kBlocks - 1 ? 7 : 16) << block;
    for (int i = 0; i < end - start; ++i) ASSERT_EQ(start[i], static_cast<uint8_t>((block * 16 + i) % 251)) << block;
    if (previous != nullptr) {
      for (int i = 0; i < 16; ++i) ASSERT_EQ(previous[i], static_cast<uint8_t>(((block - 1) * 16 + i) % 251)) << block;
    }
    previous = start;
    cache.UnlockCacheBlock(block);
  }
  EXPECT_EQ(cache.GetBlockReadCount(), 3u);
  // Back to an earlier window, and past the end of the file.
  cache.LockCacheBlock(3, &start, &end);
  EXPECT_EQ(start[0], 48);
  cache.UnlockCacheBlock(3);
  cache.LockCacheBlock(kBlocks, &start, &end);
  EXPECT_EQ(end, start);
  cache.EndSequentialRead();
  cache.LockCacheBlock(1, &start, &end);
  EXPECT_EQ(start[0], 16);
  cache.UnlockCacheBlock(1);
  EXPECT_FALSE(cache.HasReadFailed());
}

TEST_F(FileCacherReadTest, MissingFileIsAFailedRead) {
  FileCacherRead cache((m_Folder / "absent").c_str(), 16);
  EXPECT_EQ(cache.GetFileLength(), 0u);
  EXPECT_TRUE(cache.HasReadFailed());
}

}  // namespace
