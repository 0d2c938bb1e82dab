#include "Runtime/Files/ArchiveConverter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "Files/ArchiveConversionFixtures.h"
#include "Files/ArchivePython.h"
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

TEST(ArchiveConverter, AnArchiveThatSuitsTheOutputIsCopiedAndStillGetsItsChecksum) {
  TemporaryFolder folder;
  const std::vector<Node> nodes = TwoNodes();
  ASSERT_TRUE(WriteCurrentArchive(folder / "in.orvex", nodes, kCompressionLz4, 131072));
  const Conversion whole = Convert(folder / "in.orvex", folder / "whole.orvex", kCompressionLz4, 1 << 20, false);
  ASSERT_TRUE(whole.finished);
  EXPECT_EQ(ReadWholeFile(folder / "whole.orvex"), ReadWholeFile(folder / "in.orvex"));
  // The copy's checksum is that of the data, as for a recompressed archive, never 0.
  EXPECT_EQ(whole.crc, Crc(Joined(nodes)));
  EXPECT_EQ(whole.progressBefore, 0.0f);
  EXPECT_EQ(whole.progressAfter, 1.0f);
  EXPECT_EQ(whole.events, (std::vector<std::string>{"header, directory known", "directory 2"}));

  const Conversion bytewise = Convert(folder / "in.orvex", folder / "bytewise.orvex", kCompressionLz4, 1, false);
  ASSERT_TRUE(bytewise.finished);
  EXPECT_EQ(bytewise.crc, whole.crc);
  EXPECT_EQ(ReadWholeFile(folder / "bytewise.orvex"), ReadWholeFile(folder / "in.orvex"));
}

TEST(ArchiveConverter, LegacyStreamBecomesLz4ChunksReadableByBothReaders) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  const std::vector<Node> nodes = {{"level0", Compressible(400000, 7)}, {"sharedassets0.assets", Compressible(90000, 8)},
                                   {"photo.png", Noise(3000, 9)}};
  const uint64_t streamSize = WriteLegacyArchive("web", folder / "legacy.orvex", nodes);
  ASSERT_GT(streamSize, 493000u);

  struct Feed {
    const char* name;
    size_t piece;
  };
  std::string firstOutput;
  uint32_t firstCrc = 0;
  for (const Feed feed : {Feed{"whole.orvex", 1 << 24}, Feed{"bytewise.orvex", 1}, Feed{"pieces.orvex", 4093}}) {
    SCOPED_TRACE(feed.name);
    const std::string out = folder / feed.name;
    const Conversion result = Convert(folder / "legacy.orvex", out, kCompressionLz4, feed.piece, false);
    ASSERT_TRUE(result.finished) << result.lastResult << " " << testing::PrintToString(result.events);
    // The directory lives inside the stream: known only once its start has been decoded.
    EXPECT_EQ(result.events, (std::vector<std::string>{"header", "directory 3"}));
    const std::vector<uint8_t> stream = ReadStream(out);
    ASSERT_EQ(stream.size(), streamSize);
    EXPECT_EQ(result.crc, Crc(stream));
    if (firstOutput.empty()) {
      firstOutput = ReadWholeFile(out);
      firstCrc = result.crc;
    } else {
      EXPECT_EQ(ReadWholeFile(out), firstOutput);
      EXPECT_EQ(result.crc, firstCrc);
    }
  }

  const std::vector<std::string> lines = archive_python::Read(folder / "whole.orvex");
  ASSERT_GE(lines.size(), 5u) << testing::PrintToString(lines);
  EXPECT_EQ(lines.back(), "stream " + std::to_string(streamSize) + " " + std::to_string(firstCrc));
  // Chunks of 131072 bytes, each LZ4 or (when it does not shrink) raw.
  size_t blocks = 0;
  for (const std::string& line : lines)
    if (line.rfind("block ", 0) == 0) {
      ++blocks;
      if (blocks * 131072 <= streamSize) {
        EXPECT_EQ(line.substr(0, 13), "block 131072 ");
      }
      EXPECT_TRUE(line.substr(line.size() - 2) == " 2" || line.substr(line.size() - 2) == " 0") << line;
    }
  EXPECT_EQ(blocks, (streamSize + 131071) / 131072);
  for (const Node& node : nodes) {
    bool found = false;
    for (const std::string& line : lines)
      if (line.rfind("node " + node.name + " ", 0) == 0) {
        found = true;
        EXPECT_EQ(line.substr(line.rfind(' ') + 1), std::to_string(Crc(node.bytes))) << line;
        const bool serialized = node.name.find('.') == std::string::npos || node.name.ends_with(".assets");
        EXPECT_NE(line.find(std::to_string(node.bytes.size()) + (serialized ? " 4 " : " 0 ")), std::string::npos) << line;
      }
    EXPECT_TRUE(found) << node.name;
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
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder folder;
  GetFileSystem().AcquireMemoryFileSystem();
  ASSERT_TRUE(FileEntry("mem:/bundles").CreateAsDirectory());
  const std::vector<Node> nodes = {{"level0", Compressible(200000, 31)}};
  ASSERT_GT(WriteLegacyArchive("web", folder / "legacy.orvex", nodes), 0u);
  ASSERT_TRUE(WriteCurrentArchive(folder / "current.orvex", nodes, kCompressionLz4, 131072));
  struct Case {
    const char* input;
    const char* output;
  };
  for (const Case c : {Case{"legacy.orvex", "mem:/bundles/recompressed"}, Case{"current.orvex", "mem:/bundles/copied"}}) {
    SCOPED_TRACE(c.output);
    const Conversion result = Convert(folder / c.input, c.output, kCompressionLz4, 65536, false);
    ASSERT_TRUE(result.finished);
    const std::vector<uint8_t> stream = ReadStream(c.output);
    EXPECT_EQ(result.crc, Crc(stream));
    EXPECT_EQ(std::vector<uint8_t>(stream.end() - 200000, stream.end()), nodes[0].bytes);
  }
  EXPECT_TRUE(FileEntry("mem:/bundles").Delete(true));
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
