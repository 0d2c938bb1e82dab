// Whole-file buffers: the bytes of a file, an empty file, and the zeroed buffer an unreadable one gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Serialize/FileBuffer.h"

namespace {

// Runs FileBuffer against real files in a new temporary folder per test and checks what a caller
// sees: IsValid, GetSize and GetData. Make writes a file and records its path; TearDown deletes
// the recorded files first, because rmdir removes only an empty folder. In the empty, missing and
// folder cases the data pointer is still expected to be non-null, so validity is told by IsValid
// alone.
class FileBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the name has to be a writable array.
    char folder[] = "/tmp/orvex_filebuffer_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Folder = folder;
  }
  void TearDown() override {
    for (const std::string& path : m_Made) {
      chmod(path.c_str(), 0600);
      std::remove(path.c_str());
    }
    rmdir(m_Folder.c_str());
  }
  std::string Make(const char* name, const std::string& bytes) {
    const std::string path = m_Folder + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    m_Made.push_back(path);
    return path;
  }
  std::string m_Folder;
  std::vector<std::string> m_Made;
};

TEST_F(FileBufferTest, HoldsTheWholeFile) {
  std::string bytes(70000, '\0');
  // The pattern repeats only every 256 bytes: i = 9 gives 284, stored as 28.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 5);
  const FileBuffer buffer(Make("data.resG", bytes).c_str());
  ASSERT_TRUE(buffer.IsValid());
  ASSERT_EQ(buffer.GetSize(), bytes.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize()), bytes);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 16, 0u);
}

TEST_F(FileBufferTest, AnEmptyFileGivesAnEmptyBufferWithData) {
  const FileBuffer buffer(Make("empty.res", "").c_str());
  EXPECT_TRUE(buffer.IsValid());
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_NE(buffer.GetData(), nullptr);
}

TEST_F(FileBufferTest, AnUnreadableFileGivesZeroedBytesAndTheError) {
  if (geteuid() == 0) {
    // Root reads any file; a folder in the file's place cannot be read either.
    const FileBuffer missing(m_Folder.c_str());
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_NE(missing.GetData(), nullptr);
    return;
  }
  const std::string path = Make("locked.res", std::string(64, 'x'));
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const FileBuffer buffer(path.c_str());
  EXPECT_FALSE(buffer.IsValid());
  ASSERT_EQ(buffer.GetSize(), 64u);
  for (uint32_t i = 0; i < buffer.GetSize(); ++i) ASSERT_EQ(buffer.GetData()[i], 0) << i;
}

TEST_F(FileBufferTest, AMissingFileGivesAnEmptyInvalidBuffer) {
  const FileBuffer buffer((m_Folder + "/absent.resG").c_str());
  EXPECT_FALSE(buffer.IsValid());
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_NE(buffer.GetData(), nullptr);
}

}  // namespace
