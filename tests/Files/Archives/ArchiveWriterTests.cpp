#include "Runtime/Files/Archives/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Files/Archives/ArchiveConversionFixtures.h"
#include "Files/Archives/ArchivePython.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"

namespace {

using archive_fixtures::Compressible;
using archive_fixtures::Crc;
using archive_fixtures::Noise;
using archive_fixtures::ReadStream;

TEST(ArchiveWriter, ChunksCompressWithLz4AndReadBackThroughBothReaders) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  struct Case {
    const char* name;
    bool atStart;
    bool web;
  };
  for (const Case c : {Case{"trailing.orvex", false, false}, Case{"leading.orvex", true, false},
                       Case{"web.orvex", false, true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = folder / c.name;
    // The second chunk is noise: LZ4 cannot shrink it, so it is stored raw among LZ4 chunks.
    std::vector<uint8_t> data = Compressible(131072, 1);
    const std::vector<uint8_t> noise = Noise(131072, 2);
    data.insert(data.end(), noise.begin(), noise.end());
    const std::vector<uint8_t> tail = Compressible(37856, 3);
    data.insert(data.end(), tail.begin(), tail.end());
    ASSERT_EQ(data.size(), 300000u);

    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Initialize(path.c_str(), c.atStart, c.web));
    ASSERT_TRUE(writer.BeginBlock(false, kCompressionLz4, 1, 131072));
    // Fed unevenly, so chunks are assembled from pieces and also taken whole from the caller's memory.
    ASSERT_TRUE(writer.AddData(data.data(), 1000));
    ASSERT_TRUE(writer.AddData(data.data() + 1000, 130072));
    ASSERT_TRUE(writer.AddData(data.data() + 131072, data.size() - 131072));
    ASSERT_TRUE(writer.AddNode("CAB-one", 4, 0, 200000));
    ASSERT_TRUE(writer.AddNode("CAB-one.resS", 0, 200000, 100000));
    uint32_t crc = 0;
    ASSERT_TRUE(writer.Finalize(&crc));
    EXPECT_EQ(crc, Crc(data));

    const std::vector<std::string> lines = archive_python::Read(path);
    ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
    const std::string size = std::to_string(ReadWholeFile(path).size());
    const std::string flags = std::to_string(0x40 | (c.atStart ? 0 : 0x80) | (c.web ? 0x100 : 0));
    EXPECT_EQ(lines[0], std::string("header ") + (c.web ? "OrvexWeb" : "OrvexFS") + " 6 " + size + " " + size + " " + flags);
    EXPECT_EQ(lines[1].substr(0, 13), "block 131072 ");
    EXPECT_NE(lines[1], "block 131072 131072 2");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), " 2");
    EXPECT_EQ(lines[2], "block 131072 131072 0");
    EXPECT_EQ(lines[3].substr(0, 12), "block 37856 ");
    const std::vector<uint8_t> first(data.begin(), data.begin() + 200000), second(data.begin() + 200000, data.end());
    EXPECT_EQ(lines[4], "node CAB-one 0 200000 4 " + std::to_string(Crc(first)));
    EXPECT_EQ(lines[5], "node CAB-one.resS 200000 100000 0 " + std::to_string(Crc(second)));
    EXPECT_EQ(lines[6], "stream 300000 " + std::to_string(crc));
    EXPECT_EQ(ReadStream(path), data);
    EXPECT_EQ(folder.OpenFiles(), std::set<std::string>());
  }
  EXPECT_NE(access((folder / "leading.orvex.tmp").c_str(), F_OK), 0);
}

TEST(ArchiveWriter, BlocksInfoAtTheEndFollowsTheData) {
  TemporaryFolder folder;
  const std::string path = folder / "layout.orvex";
  const std::vector<uint8_t> data = Noise(100, 9);
  ArchiveStorageWriter writer;
  ASSERT_TRUE(writer.Initialize(path.c_str(), false, false));
  ASSERT_TRUE(writer.BeginBlock(false, kCompressionNone, 1, 64));
  ASSERT_TRUE(writer.AddData(data.data(), data.size()));
  ASSERT_TRUE(writer.AddNode("a", 0, 0, 100));
  ASSERT_TRUE(writer.Finalize(nullptr));
  const std::string file = ReadWholeFile(path);
  // 46-byte header, the 100 data bytes, then 16 + 4 + 2 x 10 + 4 + 22 bytes of blocks info.
  ASSERT_EQ(file.size(), 46u + 100u + 66u);
  EXPECT_EQ(file.substr(0, 8), std::string("OrvexFS\0", 8));
  EXPECT_EQ(file.substr(46, 100), std::string(data.begin(), data.end()));
  EXPECT_EQ(file.substr(146, 16), std::string(16, '\0'));
  const dynamic_array<ArchiveBlock>& blocks = writer.GetBlocksInfo().blocks;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].uncompressedSize, 64u);
  EXPECT_EQ(blocks[1].uncompressedSize, 36u);
  EXPECT_EQ(writer.GetHeader().totalSize, file.size());
}

TEST(ArchiveWriter, StreamedBlockIsSplitAtTheBlockSizeLimit) {
  TemporaryFolder folder;
  const std::string path = folder / "stream.orvex";
  const std::vector<uint8_t> data = Noise(25, 4);
  ArchiveStorageWriter writer;
  writer.SetMaxStreamBlockSizeForTests(10);
  ASSERT_TRUE(writer.Initialize(path.c_str(), false, false));
  ASSERT_TRUE(writer.BeginBlock(true, kCompressionNone, 1, ArchiveStorageWriter::kMaxBlockSize));
  ASSERT_TRUE(writer.AddData(data.data(), 7));
  ASSERT_TRUE(writer.AddData(data.data() + 7, 18));
  ASSERT_TRUE(writer.AddNode("n", 0, 0, 25));
  uint32_t crc = 0;
  ASSERT_TRUE(writer.Finalize(&crc));
  EXPECT_EQ(crc, Crc(data));
  const dynamic_array<ArchiveBlock>& blocks = writer.GetBlocksInfo().blocks;
  ASSERT_EQ(blocks.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(blocks[i].uncompressedSize, i < 2 ? 10u : 5u);
    EXPECT_EQ(blocks[i].compressedSize, blocks[i].uncompressedSize);
    EXPECT_EQ(blocks[i].flags, kBlockStream);
  }
  EXPECT_EQ(ReadStream(path), data);
}

TEST(ArchiveWriter, NodesMustNotOverlapOrRepeat) {
  TemporaryFolder folder;
  ArchiveStorageWriter writer;
  ASSERT_TRUE(writer.Initialize((folder / "nodes.orvex").c_str(), false, false));
  LogCapture log;
  EXPECT_TRUE(writer.AddNode("a", 0, 0, 10));
  EXPECT_TRUE(writer.AddNode("b", 0, 10, 10));
  EXPECT_FALSE(writer.AddNode("c", 0, 5, 10));
  EXPECT_TRUE(log.Contains("Node 'c' overlaps with existing node 'a' in the archive"));
  EXPECT_FALSE(writer.AddNode("empty", 0, 5, 0));  // an empty range inside another still overlaps
  EXPECT_TRUE(writer.AddNode("edge", 0, 20, 0));
  EXPECT_FALSE(writer.AddNode("c", 0, 100, 1));  // the refused name stays taken
  EXPECT_TRUE(log.Contains("Node 'c' already exists in the archive"));
  EXPECT_EQ(writer.GetNodes().size(), 3u);
}

TEST(ArchiveWriter, OverlapsAreFoundAsAWalkOverEveryNodeFindsThem) {
  // Against the plain rule: a new range is refused when it meets any accepted node, and the message
  // names the first such node in directory order.
  TemporaryFolder folder;
  ArchiveStorageWriter writer;
  ASSERT_TRUE(writer.Initialize((folder / "many.orvex").c_str(), false, false));
  struct Range {
    uint64_t offset, size;
    std::string name;
  };
  std::vector<Range> accepted;
  std::mt19937 random(11);
  for (int i = 0; i < 3000; ++i) {
    const Range range{random() % 5000, random() % 4 == 0 ? 0 : 1 + random() % 40, "n" + std::to_string(i)};
    const Range* first = nullptr;
    for (const Range& node : accepted)
      if (node.offset < range.offset + range.size && range.offset < node.offset + node.size) {
        first = &node;
        break;
      }
    LogCapture log;
    const bool added = writer.AddNode(range.name.c_str(), 0, range.offset, range.size);
    ASSERT_EQ(added, first == nullptr) << range.offset << "+" << range.size;
    if (first != nullptr) {
      ASSERT_TRUE(log.Contains("Node '" + range.name + "' overlaps with existing node '" + first->name + "'"))
          << log.All();
    } else {
      accepted.push_back(range);
    }
  }
  EXPECT_GT(accepted.size(), 100u);
  EXPECT_EQ(writer.GetNodes().size(), accepted.size());
}

TEST(ArchiveWriter, RefusesDataBeforeABlockAndUnwritablePaths) {
  TemporaryFolder folder;
  const std::string path = folder / "early.orvex";
  {
    ArchiveStorageWriter writer;
    ASSERT_TRUE(writer.Initialize(path.c_str(), false, false));
    LogCapture log;
    const uint8_t byte = 1;
    EXPECT_FALSE(writer.AddData(&byte, 1));
    EXPECT_TRUE(log.Contains("BeginBlock must be called before adding any data to the archive '" + path + "'!"));
    EXPECT_EQ(ReadWholeFile(path).size(), 46u);  // the reserved header only
  }
  ArchiveStorageWriter writer;
  LogCapture log;
  const std::string missing = folder / "no/such/folder.orvex";
  EXPECT_FALSE(writer.Initialize(missing.c_str(), true, false));
  EXPECT_TRUE(log.Contains("Unable to open archive file for writing: '" + missing + ".tmp'"));
}

}  // namespace
