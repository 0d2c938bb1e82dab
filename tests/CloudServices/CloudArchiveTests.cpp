// The archive's files, the batch texts and the REST client's reading of responses, on one thread.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "CloudTestSupport.h"
#include "Runtime/CloudServices/BatchTexts.h"
#include "Runtime/Foundation/Base/SpookyHash.h"

namespace cloud_test {
namespace {

// Writes DataBlocks into a temporary folder, reads them back through a second block and compares
// both the files' bytes and the loaded events. A block becomes a folder with an "e" file of event
// lines and an "s" file for its header. The later tests need no archive on disk: they build batch
// and report texts from a block's fields, and hand response texts to static functions of
// WWWRestClient.
class CloudArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    m_Block.baseFolder = m_Folder.Path();
  }
  void TearDown() override {
    m_Block.Reset();
    m_Loaded.Reset();
  }
  // Gives up the reference from Create once the event is appended, so the block has to keep its
  // own for the event to live until a later write.
  void Add(const std::string& text, uint32_t flags = 0) {
    CloudEvent* event = CloudEvent::Create(text, flags);
    m_Block.AppendEvent(event);
    event->Release();
  }
  TemporaryFolder m_Folder{"orvex_cloud_archive_"};
  DataBlock m_Block;
  DataBlock m_Loaded;
  // Scratch space for LoadFromDisk. Its 2048 bytes are the chunk size that the chunk border test
  // counts with.
  char m_Buffer[2048];
};

TEST_F(CloudArchiveTest, AWrittenBlockHasItsLinesAndHeaderAndLoadsBack) {
  m_Block.header = "{\"s\":1}";
  Add("{\"a\":1}", 3);
  Add("{\"b\":2}");
  ASSERT_TRUE(m_Block.WriteToDisk());
  EXPECT_FALSE(m_Block.dirty);
  const std::string folder = m_Folder / m_Block.folderName;
  // Flags 3 are stored as a "(3)" prefix, while an event with flags 0 gets no prefix at all. A
  // newline ends both lines.
  EXPECT_EQ(ReadFile(folder + "/e"), "(3){\"a\":1}\n{\"b\":2}\n");
  EXPECT_EQ(ReadFile(folder + "/s"), "{\"s\":1}");

  m_Loaded.baseFolder = m_Folder.Path();
  ASSERT_TRUE(m_Loaded.LoadFromDisk(m_Block.folderName, m_Buffer, sizeof(m_Buffer)));
  ASSERT_EQ(m_Loaded.events.size(), 2u);
  EXPECT_EQ(m_Loaded.events[0]->flags, 3u);
  EXPECT_EQ(m_Loaded.events[0]->text, "{\"a\":1}");
  EXPECT_EQ(m_Loaded.events[1]->flags, 0u);
  EXPECT_EQ(m_Loaded.header, "{\"s\":1}");
}

TEST_F(CloudArchiveTest, TheFolderNameIsTheTimeIDAndTheHeadersHash) {
  m_Block.header = "hdr";
  m_Block.timeID = 178000000000012ull;
  Add("x");
  ASSERT_TRUE(m_Block.WriteToDisk());
  // The two values go in as seeds and come out as the hash. The name uses only the low 32 bits of
  // the first, as eight hex digits.
  uint64_t h1 = 0x12345678, h2 = 0x12345678;
  SpookyHash::Hash128("hdr", 3, &h1, &h2);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "178000000000012.%08x", uint32_t(h1));
  EXPECT_EQ(m_Block.folderName, expected);
}

TEST_F(CloudArchiveTest, ASecondWriteKeepsTheNameAndReplacesLongerEvents) {
  Add("first-long-event-text");
  Add("second");
  ASSERT_TRUE(m_Block.WriteToDisk());
  const std::string name = m_Block.folderName;
  // The file shrinks from 29 bytes to the 7 of "second" and its newline. Writing over the old file
  // without cutting it would leave 22 stale bytes, which a later load would take for events.
  m_Block.RemoveFirstEvents(1);
  ASSERT_TRUE(m_Block.WriteToDisk());
  EXPECT_EQ(m_Block.folderName, name);
  EXPECT_EQ(ReadFile(m_Folder / name + "/e"), "second\n");
}

// Lines as they are stored, and the events they load as.
TEST_F(CloudArchiveTest, LinesLoadAsTheirFlagsAndTexts) {
  struct Case {
    const char* line;
    uint32_t flags;
    const char* text;
  };
  // A prefix counts only when it is a number closed by a parenthesis. "(x)abc" and "(12" fail
  // that, so they stay whole as text with flags 0, while "(7)" is a valid event with empty text.
  const Case cases[] = {
      {"(7)", 7, ""},
      {"(2){\"k\":1}", 2, "{\"k\":1}"},
      {"(x)abc", 0, "(x)abc"},
      {"(12", 0, "(12"},
      {"plain", 0, "plain"},
  };
  for (const Case& c : cases) {
    CloudEvent* event = DataBlock::ParseEventLine(c.line, std::strlen(c.line));
    ASSERT_NE(event, nullptr) << c.line;
    EXPECT_EQ(event->flags, c.flags) << c.line;
    EXPECT_EQ(event->text, c.text) << c.line;
    event->Release();
  }
  // A line of no length gives no event, unlike "(7)" above.
  EXPECT_EQ(DataBlock::ParseEventLine("", 0), nullptr);
}

TEST_F(CloudArchiveTest, LinesAcrossChunkBordersLoadWholeAndAnUnfinishedLastLineIsLeftOut) {
  std::filesystem::create_directories(m_Folder / "blk");
  std::string content;
  std::vector<std::string> lines;
  for (int i = 0; i < 300; ++i) {
    lines.push_back("{\"event\":" + std::to_string(i) + ",\"pad\":\"" + std::string(i % 37, 'p') + "\"}");
    content += lines.back() + "\n";
  }
  // Makes sure the load needs more than three buffers; with less content no line might cross a
  // border and the test would prove little.
  ASSERT_GT(content.size(), 3 * 2048u);
  // Without its newline this line counts as cut off in writing, so 300 events are expected below
  // and not 301.
  content += "{\"unfinished\":1}";
  std::ofstream(m_Folder / "blk/e", std::ios::binary) << content;
  m_Loaded.baseFolder = m_Folder.Path();
  ASSERT_TRUE(m_Loaded.LoadFromDisk("blk", m_Buffer, sizeof(m_Buffer)));
  ASSERT_EQ(m_Loaded.events.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(m_Loaded.events[i]->text, lines[i]);
  // The folder has no "s" file. One of the two files is enough for a load, and the header is then
  // empty.
  EXPECT_TRUE(m_Loaded.header.empty());
}

TEST_F(CloudArchiveTest, AFolderWithNeitherFileDoesNotLoadAndAGoneFolderDeletesAtOnce) {
  std::filesystem::create_directories(m_Folder / "empty");
  m_Loaded.baseFolder = m_Folder.Path();
  EXPECT_FALSE(m_Loaded.LoadFromDisk("empty", m_Buffer, sizeof(m_Buffer)));
  EXPECT_TRUE(m_Loaded.DeleteFolder("empty"));
  EXPECT_FALSE(Exists(m_Folder / "empty"));
  // A folder that does not exist counts as deleted, so deleting again does no harm.
  EXPECT_TRUE(m_Loaded.DeleteFolder("never-there"));
  std::filesystem::create_directories(m_Folder / "sent");
  EXPECT_FALSE(m_Loaded.IsMarkedDispatched("sent"));
  m_Loaded.MarkDispatched("sent");
  EXPECT_TRUE(m_Loaded.IsMarkedDispatched("sent"));
}

// A sent block's folder goes whatever it holds: its two files, one of them, a "d" marker beside them or a
// file of another name, and a folder inside it.
TEST_F(CloudArchiveTest, DeletingAFolderTakesWhatEverItHolds) {
  const std::vector<std::vector<std::string>> contents = {{"e", "s"},      {"e"},          {"s"},
                                                          {"e", "s", "d"}, {"s", "other"}, {"e", "sub/x"}};
  m_Loaded.baseFolder = m_Folder.Path();
  for (size_t i = 0; i < contents.size(); ++i) {
    const std::string name = "blk" + std::to_string(i);
    for (const std::string& file : contents[i]) {
      // Creates the parent of the file, not just the block's folder, because "sub/x" needs a
      // folder inside it.
      std::filesystem::create_directories(std::filesystem::path(m_Folder / (name + "/" + file)).parent_path());
      std::ofstream(m_Folder / (name + "/" + file)) << "x\n";
    }
    EXPECT_TRUE(m_Loaded.DeleteFolder(name)) << name;
    EXPECT_FALSE(Exists(m_Folder / name)) << name;
  }
}

TEST_F(CloudArchiveTest, ABatchPutsTheHeaderFirstAndLeavesEmptyEventsOut) {
  m_Block.header = "{\"h\":0}";
  Add("{\"a\":1}");
  Add("");
  Add("{\"c\":3}");
  size_t written = 0;
  EXPECT_EQ(WriteBatchBody(m_Block, 10, "header", "events", &written),
            "{\"header\":{\"h\":0},\"events\":[{\"a\":1},{\"c\":3}]}");
  EXPECT_EQ(written, 2u);
  // The limit counts the events looked at, not those written: 2 covers the first event and the
  // empty one, so only one reaches the text.
  EXPECT_EQ(WriteBatchBody(m_Block, 2, "hk", "ek", &written), "{\"hk\":{\"h\":0},\"ek\":[{\"a\":1}]}");
  // With no events to take, the result is an empty string and not a body holding just the header.
  EXPECT_EQ(WriteBatchBody(m_Block, 0, "hk", "ek", &written), "");
  m_Block.header.clear();
  // An empty header drops its key altogether, since a key without a value would be invalid JSON.
  EXPECT_EQ(WriteBatchBody(m_Block, 1, "header", "events", &written), "{\"events\":[{\"a\":1}]}");
}

// A quote in the archive's path must not make the report invalid JSON: Python's parser reads it back.
TEST_F(CloudArchiveTest, TheDeleteReportEscapesThePathAndFolder) {
  m_Block.baseFolder = "/data/we\"ird\\path";
  m_Block.folderName = "12.abcdef01";
  m_Block.header = "{\"h\":1}";
  // Each flag shows up in the entry of one file: eventsDeleted as result 1 for "e", sessionLocked
  // as locked 1 for "s". The other two numbers stay 0.
  m_Block.deleteDiagnostics.eventsDeleted = true;
  m_Block.deleteDiagnostics.sessionLocked = true;
  const std::string report = WriteDeleteFailedReport(m_Block, "header", "events");
  EXPECT_EQ(report,
            "{\"header\":{\"h\":1},\"events\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{"
            "\"path\":\"/data/we\\\"ird\\\\path\",\"folder\":\"12.abcdef01\",\"files\":[{\"name\":\"e\",\"result\":1,"
            "\"locked\":0},{\"name\":\"s\",\"result\":0,\"locked\":1}]}}]}");
  const std::string path = m_Folder / "report.json";
  std::ofstream(path) << report;
  const std::string parsed = RunPython(
      "import json,sys; p=json.load(open(sys.argv[1]))['events'][0]['custom_params']; print(p['path'] + '|' + p['folder'])",
      path);
  EXPECT_EQ(parsed, "/data/we\"ird\\path|12.abcdef01\n") << report;
}

// Response header texts, error texts and the status they give.
TEST(CloudRestResponse, StatusComesFromTheStatusLineOrTheErrorText) {
  struct Case {
    const char* headers;
    const char* error;
    int32_t status;
  };
  // An error text outranks the status line: 200 with "404 Not Found" gives 404, and an error with
  // no number gives 0. Without an error the default is 200, which also holds when the status line
  // is not the first line, unless it stands in a Status header.
  const Case cases[] = {
      {"", nullptr, 200},
      {"HTTP/1.1 204 No Content\nX-A: 1\n", nullptr, 204},
      {"HTTP/1.1 500 Oops\n", nullptr, 500},
      {"HTTP/1.1 200 OK\n", "404 Not Found", 404},
      {"", "Couldn't connect", 0},
      {"X-B: 2\nHTTP/1.1 301 Moved\n", nullptr, 200},
      {"Content-Length: 0\r\nStatus: HTTP/1.1 304 Not Modified\r\n", nullptr, 304},
  };
  for (const Case& c : cases) {
    WWWRestHeaderMap headers;
    EXPECT_EQ(WWWRestClient::EvaluateStatus(c.headers, c.error, headers), c.status) << c.headers << c.error;
  }
}

TEST(CloudRestResponse, HeaderNamesAreUpperCasedAndALaterOneWins) {
  WWWRestHeaderMap headers;
  int32_t status = 0;
  // The two content types differ only in case, so they share one key and "b" replaces "a". The
  // status line and the two lines without a colon add no entry, which leaves two.
  WWWRestClient::ParseResponseHeaders("HTTP/1.1 200 OK\nEtag: \"v1\"\ncontent-type: a\nContent-Type: b\nx\nNoColon\n",
                                      status, headers);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(headers.at("ETAG"), "\"v1\"");
  EXPECT_EQ(headers.at("CONTENT-TYPE"), "b");
  EXPECT_EQ(headers.size(), 2u);
}

}  // namespace
}  // namespace cloud_test
