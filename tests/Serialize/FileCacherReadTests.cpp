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

TEST_F(FileCacherReadTest, FailedBlockReadGivesZerosNotTheSlotsOldBytes) {
  const std::string path = MakeFile(64);
  FileCacherRead cache(path.c_str(), 16);
  uint8_t* start;
  uint8_t* end;
  // Blocks 0 and 1 are read; then the file shrinks, so block 2 cannot be read into the slot that held 0.
  cache.LockCacheBlock(0, &start, &end);
  cache.UnlockCacheBlock(0);
  ASSERT_EQ(truncate(path.c_str(), 20), 0);
  cache.LockCacheBlock(2, &start, &end);
  ASSERT_EQ(end - start, 16);
  for (uint8_t* p = start; p < end; ++p) EXPECT_EQ(*p, 0);
  cache.UnlockCacheBlock(2);
  EXPECT_TRUE(cache.HasReadFailed());
}

TEST_F(FileCacherReadTest, MissingFileIsAFailedRead) {
  FileCacherRead cache((m_Folder / "absent").c_str(), 16);
  EXPECT_EQ(cache.GetFileLength(), 0u);
  EXPECT_TRUE(cache.HasReadFailed());
}

}  // namespace
