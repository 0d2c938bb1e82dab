// Streamed resource ranges come from data files: a range outside its file must be refused before any
// byte is read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Files/TemporaryFolder.h"
#include "LogCapture.h"
#include "Runtime/Foundation/Files/StreamedResource.h"

namespace {

// Checks that a read request for a byte range of a file is queued only when the range fits, and
// that a refusal leaves the caller's buffer alone. The fixture writes a 100-byte file and starts
// the read manager. The tests fill in a StreamedResource, request the read, then compare the
// return value, the command's status and the buffer. The manager has to exist from SetUp to
// TearDown, so the test that destroys it creates it again before it ends.
class StreamedResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    // Byte i is 'A' + i % 26, so offset 10 holds 'K' and offset 60 holds 'I'; a read from a wrong
    // offset shows up in the text unless it is off by a multiple of 26.
    for (int i = 0; i < 100; ++i) m_Contents.push_back(static_cast<char>('A' + i % 26));
    ASSERT_TRUE(WriteWholeFile(m_Folder / "clip.resource", m_Contents));
    CreateAsyncReadManager();
  }
  // The folder is a member and is removed only after TearDown, so the manager goes away while the
  // file still exists.
  void TearDown() override { DestroyAsyncReadManager(); }

  TemporaryFolder m_Folder;
  std::string m_Contents;
};

TEST_F(StreamedResourceTest, RangesAreCheckedAgainstTheFile) {
  struct Case {
    const char* name;
    // The end may equal the file size: 60 + 40 = 100 fits, 90 + 11 = 101 does not. In the wrapping
    // row 10 + (UINT64_MAX - 5) comes to 4 in 64 bits, so comparing a plain sum with 100 would let
    // it through.
    uint64_t offset, size;
    bool inside;
  } cases[] = {
      {"inside", 10, 20, true},
      {"up to the last byte", 60, 40, true},
      {"empty at the end", 100, 0, true},
      {"size past the end", 90, 11, false},
      {"offset past the end", 101, 0, false},
      {"sum wraps around", 10, UINT64_MAX - 5, false},
      {"offset far past any file", UINT64_MAX, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamedResource resource;
    resource.m_Source = EngineString((m_Folder / "clip.resource").c_str());
    resource.m_Offset = c.offset;
    resource.m_Size = c.size;
    // A sentinel larger than any accepted size: a refused range must leave it whole.
    std::string buffer(128, '#');
    AsyncReadCommand command;
    LogCapture capture;
    EXPECT_EQ(RequestStreamedResourceRead(resource, buffer.data(), command), c.inside);
    // The buffer and the command live for one loop pass, so a queued read must finish before they
    // are examined or destroyed. The wait must also return for a refused request.
    AsyncReadWaitDone(command);
    if (c.inside) {
      EXPECT_EQ(command.GetStatus(), kAsyncReadCompleted);
      // Valid in this branch only: substr throws when the offset is past the end of the string, as
      // 101 would be, while 100 gives an empty piece.
      EXPECT_EQ(buffer.substr(0, c.size), m_Contents.substr(c.offset, c.size));
      EXPECT_EQ(capture.All(), "");
    } else {
      EXPECT_EQ(command.GetStatus(), kAsyncReadFailed);
      EXPECT_EQ(buffer, std::string(128, '#'));
      const std::string expected = "(offset " + std::to_string(c.offset) + ", size " + std::to_string(c.size) +
                                   ") runs past the end of its file '" + (m_Folder / "clip.resource") + "' (100 bytes)";
      EXPECT_EQ(capture.LevelOf(expected), kConsoleLevelError) << capture.All();
    }
  }
}

TEST_F(StreamedResourceTest, AMissingSourceIsReportedAndNotRead) {
  StreamedResource resource;
  resource.m_Source = EngineString((m_Folder / "gone.resource").c_str());
  resource.m_Size = 4;
  char buffer[4] = {'#', '#', '#', '#'};
  AsyncReadCommand command;
  LogCapture capture;
  EXPECT_FALSE(RequestStreamedResourceRead(resource, buffer, command));
  EXPECT_EQ(command.GetStatus(), kAsyncReadFailed);
  EXPECT_EQ(capture.LevelOf("Could not open file " + (m_Folder / "gone.resource") + " for read"), kConsoleLevelError);
  EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST(StreamedResource, EqualWhenAllThreeFieldsAre) {
  StreamedResource a;
  a.m_Source = "x";
  a.m_Offset = 1;
  a.m_Size = 2;
  StreamedResource b = a;
  EXPECT_EQ(a, b);
  b.m_Size = 3;
  EXPECT_FALSE(a == b);
  // Restoring b from a makes each comparison differ in exactly one field.
  b = a;
  b.m_Offset = 0;
  EXPECT_FALSE(a == b);
  b = a;
  b.m_Source = "y";
  EXPECT_FALSE(a == b);
}

// Source and range are valid here, so the absent manager is the only reason for the refusal.
// Nothing waits on the command: it must already be failed when the request returns.
TEST_F(StreamedResourceTest, WithoutAReadManagerTheReadIsNotQueued) {
  DestroyAsyncReadManager();
  StreamedResource resource;
  resource.m_Source = EngineString((m_Folder / "clip.resource").c_str());
  resource.m_Size = 4;
  char buffer[4] = {'#', '#', '#', '#'};
  AsyncReadCommand command;
  LogCapture capture;
  EXPECT_FALSE(RequestStreamedResourceRead(resource, buffer, command));
  EXPECT_EQ(command.GetStatus(), kAsyncReadFailed);
  EXPECT_EQ(std::string(buffer, 4), "####");
  // Gives TearDown a manager to destroy.
  CreateAsyncReadManager();
}

}  // namespace
