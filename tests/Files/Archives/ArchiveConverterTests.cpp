#include "Runtime/Files/Archives/ArchiveConverter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Files/Archives/ArchiveConversionFixtures.h"
#include "Files/Archives/ArchiveFixtures.h"
#include "Files/Archives/ArchivePython.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"

namespace {

using namespace archive_fixtures;

std::vector<Node> TwoNodes() {
  return {{"CAB-data", Compressible(300000, 5)}, {"CAB-data.resS", Noise(70000, 6)}};
}
std::vector<uint8_t> Joined(const std::vector<Node>& nodes) {
  std::vector<uint8_t> all;
  for (const Node& node : nodes) all.insert(all.end(), node.bytes.begin(), node.bytes.end());
  return all;
}

TEST(ArchiveConverter, AnArchiveThatSuitsTheOutputIsCopiedUnchangedWithTheChecksumOfItsData) {
  TemporaryFolder folder;
  const std::vector<Node> nodes = TwoNodes();
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", nodes, kCompressionLz4, 131072));
  const Conversion whole = Convert(folder / "in.orvex", folder / "whole.orvex", kCompressionLz4, 1 << 20, false);
  ASSERT_TRUE(whole.finished);
  EXPECT_EQ(ReadWholeFile(folder / "whole.orvex"), ReadWholeFile(folder / "in.orvex"));
  // The blocks are decoded as they arrive, to check them: their data's checksum comes with the copy.
  EXPECT_EQ(whole.crc, Crc(Joined(nodes)));
  EXPECT_EQ(whole.progressBefore, 0.0f);
  EXPECT_EQ(whole.progressAfter, 1.0f);
  EXPECT_EQ(whole.events, (std::vector<std::string>{"header, directory known", "directory 2"}));

  const Conversion bytewise = Convert(folder / "in.orvex", folder / "bytewise.orvex", kCompressionLz4, 1, false);
  ASSERT_TRUE(bytewise.finished);
  EXPECT_EQ(bytewise.crc, whole.crc);
  EXPECT_EQ(ReadWholeFile(folder / "bytewise.orvex"), ReadWholeFile(folder / "in.orvex"));
}

// A copy's checksum comes from reading its blocks as their bytes arrive, whatever the pieces: stored
// blocks a piece at a time, compressed ones decoded whole (the worker's copy is in the thread tests).
TEST(ArchiveConverter, ACopysChecksumIsTheDataWhateverPiecesItArrivesIn) {
  TemporaryFolder folder;
  const std::vector<Node> nodes = TwoNodes();
  struct Case {
    CompressionType type;
    size_t piece;
  };
  for (const Case& c : {Case{kCompressionNone, 1}, Case{kCompressionNone, 4093}, Case{kCompressionLz4, 7},
                        Case{kCompressionLz4, 65536}}) {
    SCOPED_TRACE(testing::Message() << c.type << " in pieces of " << c.piece);
    ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", nodes, c.type, 65536));
    const Conversion result = Convert(folder / "in.orvex", folder / "out.orvex", c.type, c.piece, false);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(ReadWholeFile(folder / "out.orvex"), ReadWholeFile(folder / "in.orvex")) << "copied unchanged";
    EXPECT_EQ(result.crc, Crc(Joined(nodes)));
  }
}

TEST(ArchiveConverter, LegacyArchivesBecomeLz4ChunksWhateverPiecesTheyArriveIn) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  TemporaryFolder folder;
  struct Case {
    const char* name;
    std::vector<std::string> events;  // the stream's directory is known only once its start is decoded
  };
  for (const Case& c : {Case{"web_legacy", {"header", "directory 3"}},
                        Case{"raw_legacy", {"header, directory known", "directory 3"}}}) {
    SCOPED_TRACE(c.name);
    const ArchiveCase* legacy = WrittenArchives::Get().Find(c.name);
    ASSERT_NE(legacy, nullptr);
    std::string firstOutput;
    uint32_t firstCrc = 0;
    for (size_t piece : {size_t{1} << 24, size_t{1}, size_t{4093}}) {
      SCOPED_TRACE(piece);
      const std::string out = folder / (std::string(c.name) + std::to_string(piece));
      const Conversion result = Convert(legacy->file, out, kCompressionLz4, piece, false);
      ASSERT_TRUE(result.finished) << result.lastResult;
      EXPECT_EQ(result.events, c.events);
      EXPECT_EQ(result.crc, Crc(ReadStream(out)));
      if (firstOutput.empty()) {
        firstOutput = ReadWholeFile(out);
        firstCrc = result.crc;
      } else {
        EXPECT_EQ(ReadWholeFile(out), firstOutput);
        EXPECT_EQ(result.crc, firstCrc);
      }
    }

    // The independent reader sees LZ4 chunks of 131072 bytes (raw where they do not shrink), the nodes
    // with their flags and bytes, and the stream whose checksum the converter gave.
    const std::string out = folder / (std::string(c.name) + "1");
    const std::vector<std::string> lines = archive_python::Read(out);
    ASSERT_GE(lines.size(), 6u) << testing::PrintToString(lines);
    const uint64_t streamSize = ReadStream(out).size();
    EXPECT_EQ(lines.back(), "stream " + std::to_string(streamSize) + " " + std::to_string(firstCrc));
    size_t blocks = 0;
    for (const std::string& line : lines) {
      if (line.rfind("block ", 0) != 0) continue;
      ++blocks;
      if (blocks * 131072 <= streamSize) {
        EXPECT_EQ(line.substr(0, 13), "block 131072 ");
      }
      EXPECT_TRUE(line.ends_with(" 2") || line.ends_with(" 0")) << line;
    }
    EXPECT_EQ(blocks, (streamSize + 131071) / 131072);
    for (const ArchiveCaseNode& node : legacy->nodes) {
      const std::vector<uint8_t> bytes(node.bytes.begin(), node.bytes.end());
      const std::string tail = std::to_string(node.size) + " " + std::to_string(node.flags) + " " + std::to_string(Crc(bytes));
      bool found = false;
      for (const std::string& line : lines)
        found |= line.rfind("node " + node.path + " ", 0) == 0 && line.ends_with(tail);
      EXPECT_TRUE(found) << node.path << " " << tail << " in " << testing::PrintToString(lines);
    }
  }
}

TEST(ArchiveConverter, UncompressedOutputIsOneStreamBlock) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::vector<Node> nodes = TwoNodes();
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", nodes, kCompressionLz4, 65536));
  const Conversion result = Convert(folder / "in.orvex", folder / "out.orvex", kCompressionNone, 10000, false);
  ASSERT_TRUE(result.finished);
  const std::vector<std::string> lines = archive_python::Read(folder / "out.orvex");
  ASSERT_EQ(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "block 370000 370000 64");
  EXPECT_EQ(lines[4], "stream 370000 " + std::to_string(Crc(Joined(nodes))));
  EXPECT_EQ(result.crc, Crc(Joined(nodes)));
}

TEST(ArchiveConverter, WritesIntoTheMemoryFileSystem) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  TemporaryFolder folder;
  GetFileSystem().AcquireMemoryFileSystem();
  ASSERT_TRUE(FileEntry("mem:/bundles").CreateAsDirectory());
  const std::vector<Node> nodes = {{"level0", Compressible(200000, 31)}};
  ASSERT_TRUE(WriteCurrentArchive(folder / "current.orvex", nodes, kCompressionLz4, 131072));
  const ArchiveCase* legacy = WrittenArchives::Get().Find("web_legacy");
  ASSERT_NE(legacy, nullptr);
  struct Case {
    std::string input;
    const char* output;
    std::string lastNode;
  };
  for (const Case& c : {Case{legacy->file, "mem:/bundles/recompressed", legacy->nodes.back().bytes},
                        Case{folder / "current.orvex", "mem:/bundles/copied",
                             std::string(nodes[0].bytes.begin(), nodes[0].bytes.end())}}) {
    SCOPED_TRACE(c.output);
    const Conversion result = Convert(c.input, c.output, kCompressionLz4, 65536, false);
    ASSERT_TRUE(result.finished);
    const std::vector<uint8_t> stream = ReadStream(c.output);
    // Recompressed or copied, the converter sees the data and gives their checksum.
    EXPECT_EQ(result.crc, Crc(stream));
    ASSERT_GE(stream.size(), c.lastNode.size());
    EXPECT_EQ(std::string(stream.end() - c.lastNode.size(), stream.end()), c.lastNode);
  }
  EXPECT_TRUE(FileEntry("mem:/bundles").Delete(true));
}

// An archive whose blocks already suit the output is copied, but a copy that cannot be read back must
// not finish: each copied compressed block is decoded once its stored bytes are there.
TEST(ArchiveConverter, ACopyWhoseLz4BlockDoesNotDecodeFails) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* bad = WrittenArchives::Get().Find("bad_lz4_data");
  ASSERT_NE(bad, nullptr);
  TemporaryFolder folder;
  for (const bool worker : {false, true}) {
    for (size_t piece : {size_t{1} << 24, size_t{1}, size_t{4093}}) {
      SCOPED_TRACE(std::to_string(piece) + (worker ? " with a worker" : ""));
      LogCapture log;
      const Conversion result = Convert(bad->file, folder / "out.orvex", kCompressionLz4, piece, worker);
      EXPECT_FALSE(result.finished);
      EXPECT_TRUE(log.Contains("Failed to decompress block 0 of the archive; the archive is not kept")) << log.All();
    }
  }
}

TEST(ArchiveConverter, RefusesWhatItCannotConvert) {
  TemporaryFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"container", std::string("OrvexArchive\0", 13) + std::string(40, '\0')},
      {"unknown signature", std::string("OrvexZip\0", 9) + std::string(40, '\0')},
      {"no signature end", std::string(64, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputListener listener(folder / "out.orvex", kCompressionLz4);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.ProcessData(c.bytes.data(), c.bytes.size()), -1);
    EXPECT_TRUE(listener.events.empty());
  }
}

TEST(ArchiveConverter, FinishBeforeTheLastByteFails) {
  TemporaryFolder folder;
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", TwoNodes(), kCompressionLz4, 131072));
  const std::string bytes = ReadWholeFile(folder / "in.orvex");
  struct Case {
    CompressionType type;
    size_t fed;
  };
  for (const Case c : {Case{kCompressionLz4, 20}, Case{kCompressionLz4, bytes.size() - 1},
                       Case{kCompressionNone, bytes.size() / 2}}) {
    SCOPED_TRACE(c.fed);
    OutputListener listener(folder / "out.orvex", c.type);
    ArchiveStorageConverter converter(&listener, false);
    EXPECT_EQ(converter.ProcessData(bytes.data(), c.fed), 1);
    uint32_t crc = 7;
    EXPECT_FALSE(converter.Finish(&crc));
    EXPECT_EQ(crc, 7u);
    EXPECT_LT(converter.GetProgress(), 1.0f);
  }
}

TEST(ArchiveConverter, ListenerThatRefusesStopsTheConversion) {
  TemporaryFolder folder;
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", TwoNodes(), kCompressionLz4, 131072));
  const std::string bytes = ReadWholeFile(folder / "in.orvex");
  OutputListener listener(folder / "out.orvex", kCompressionLz4, false);
  ArchiveStorageConverter converter(&listener, false);
  EXPECT_EQ(converter.ProcessData(bytes.data(), bytes.size()), -1);
  EXPECT_FALSE(converter.Finish(nullptr));
  EXPECT_NE(access((folder / "out.orvex").c_str(), F_OK), 0);
}

TEST(ArchiveConverter, SizesAreKnownOnceTheHeaderIs) {
  TemporaryFolder folder;
  const std::vector<Node> nodes = TwoNodes();
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", nodes, kCompressionLz4, 131072));
  const std::string bytes = ReadWholeFile(folder / "in.orvex");
  OutputListener listener(folder / "out.orvex", kCompressionNone);
  ArchiveStorageConverter converter(&listener, false);
  EXPECT_EQ(converter.GetArchiveSize(), 0u);
  EXPECT_EQ(converter.GetRequiredOutputSize(), 0u);
  EXPECT_EQ(converter.ProcessData(bytes.data(), 400), 1);
  EXPECT_EQ(converter.GetArchiveSize(), bytes.size());
  // 370000 data bytes, the 46-byte header, and blocks info for 3 blocks and the two nodes.
  EXPECT_EQ(converter.GetRequiredOutputSize(), 370000u + 46u + 16u + 4u + 30u + 4u + (21u + 8u) + (21u + 13u));
}

}  // namespace
