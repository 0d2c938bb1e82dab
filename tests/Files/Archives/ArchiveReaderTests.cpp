#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Archives/ArchiveFixtures.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

struct ReaderHandle {
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  ~ReaderHandle() { ThreadSharedObject::Release(reader, kMemFile); }
  ArchiveStorageReader* operator->() const { return reader; }
};

std::string ReadRange(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, bool* ok) {
  std::string bytes(size, '\0');
  uint64_t read = 0;
  *ok = reader.ReadAt(offset, size, bytes.data(), &read);
  bytes.resize(read);
  return bytes;
}

// Reads a node in pieces of an odd size, so that pieces start and end inside blocks and windows.
std::string ReadInPieces(ArchiveStorageReader& reader, const ArchiveNode& node, uint64_t piece, bool* ok) {
  std::string bytes;
  *ok = true;
  for (uint64_t at = 0; at < node.size && *ok; at += piece)
    bytes += ReadRange(reader, node.offset + at, std::min(piece, node.size - at), ok);
  return bytes;
}

void ExpectNodesMatch(ArchiveStorageReader& reader, const ArchiveCase& c) {
  const dynamic_array<ArchiveNode>& nodes = reader.GetNodes();
  ASSERT_EQ(nodes.size(), c.nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(c.nodes[i].path);
    EXPECT_EQ(std::string(nodes[i].path.c_str()), c.nodes[i].path);
    EXPECT_EQ(nodes[i].flags, c.nodes[i].flags);
    ASSERT_EQ(nodes[i].size, c.nodes[i].size);
    bool ok = false;
    const std::string whole = ReadRange(reader, nodes[i].offset, nodes[i].size, &ok);
    EXPECT_TRUE(ok || nodes[i].size == 0);
    EXPECT_TRUE(whole == c.nodes[i].bytes) << "whole read differs";
    const std::string pieces = ReadInPieces(reader, nodes[i], 1777, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(pieces == c.nodes[i].bytes) << "read in pieces differs";
  }
}

}  // namespace

TEST(ArchiveStorageReader, EveryWrittenArchiveReadsAsItsWriterExpects) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  for (const ArchiveCase& c : WrittenArchives::Get().Cases()) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    ReaderHandle reader;
    const int status = reader->Open(c.file.c_str(), c.base);
    const bool reported = log.Contains("Unable to read header from archive file: " + c.file);
    if (c.expect == "invalid") {
      EXPECT_EQ(status, -1);
      EXPECT_TRUE(reported);
      continue;
    }
    EXPECT_FALSE(reported) << log.All();
    if (c.expect == "early") {
      EXPECT_EQ(status, 1);
      continue;
    }
    ASSERT_EQ(status, 0) << log.All();
    if (c.expect == "readfail") {
      ASSERT_FALSE(reader->GetNodes().empty());
      const ArchiveNode& node = reader->GetNodes()[0];
      bool ok = true;
      ReadRange(*reader.reader, node.offset, std::min<uint64_t>(node.size, 1 << 20), &ok);
      EXPECT_FALSE(ok);
      // Nothing of the failed decode is kept: the next read decodes again, and fails again.
      ReadRange(*reader.reader, node.offset, 16, &ok);
      EXPECT_FALSE(ok);
      continue;
    }
    if (c.expect == "nodirectory") {
      // A legacy stream's directory is inside the stream: known once it has been read from offset 0,
      // here in small reads that each give only a part of it.
      EXPECT_FALSE(reader->IsDirectoryRead());
      EXPECT_TRUE(reader->GetNodes().empty());
      bool ok = false;
      for (uint64_t at = 0; at < 512 && !reader->IsDirectoryRead(); at += 8) ReadRange(*reader.reader, at, 8, &ok);
      EXPECT_TRUE(reader->IsDirectoryRead());
    }
    ExpectNodesMatch(*reader.reader, c);
  }
}

TEST(ArchiveStorageReader, HugeClaimsAreReportedWithTheirReason) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"bad_lz4_block_claims_4gib", "block 0 claims 4294967280 uncompressed bytes from"},
      {"bad_lzma_block_claims_4gib", "stored bytes, more than its codec makes"},
      {"bad_lzma_block_over_limit", "claims 314572800 uncompressed bytes, more than the 268435456 a block may hold"},
      {"bad_raw_block_larger_than_stored", "but claims 4294967280 uncompressed bytes"},
      {"bad_huge_blocks_info", "blocks info claims 4294967280 bytes"},
      {"bad_node_outside_stream", "lies outside the"},
      {"bad_total_too_small", "more than its total size of 100 bytes holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ArchiveCase* archive = WrittenArchives::Get().Find(c.name);
    ASSERT_NE(archive, nullptr);
    LogCapture log;
    ReaderHandle reader;
    EXPECT_EQ(reader->Open(archive->file.c_str(), 0), -1);
    EXPECT_TRUE(log.Contains(c.reason)) << log.All();
  }
}

TEST(ArchiveStorageReader, ReadsAtTheEdgesOfTheStream) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lz4");
  ReaderHandle reader;
  ASSERT_EQ(reader->Open(c->file.c_str(), 0), 0);
  const uint64_t end = reader->GetStreamSize();
  ASSERT_GT(end, 0u);
  uint64_t read = 7;
  char byte;
  EXPECT_TRUE(reader->ReadAt(10, 0, &byte, &read));
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(reader->ReadAt(end, 1, &byte, &read));
  EXPECT_FALSE(reader->ReadAt(end, 0, &byte, &read));
  // A read running past the end gives the bytes up to the end.
  bool ok = false;
  const std::string tail = ReadRange(*reader.reader, end - 10, 100, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(tail, c->nodes.back().bytes.substr(c->nodes.back().bytes.size() - 10));
}

TEST(ArchiveStorageReader, StreamedBlockDecodesForwardOnceAndRestartsForBackwardReads) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma_stream");
  ReaderHandle reader;
  ASSERT_EQ(reader->Open(c->file.c_str(), 0), 0);
  ASSERT_TRUE(reader->HasStreamedCompressedBlocks());
  const uint64_t size = reader->GetStreamSize();
  const uint64_t windows = (size + kArchiveStreamWindowSize - 1) / kArchiveStreamWindowSize;
  bool ok = false;
  for (uint64_t at = 0; at < size; at += 50000) ReadRange(*reader.reader, at, 1000, &ok);
  EXPECT_EQ(reader->GetDecodeCount(), windows);
  // Back to the second window: decoding starts over from the block's start.
  ReadRange(*reader.reader, kArchiveStreamWindowSize + 5, 10, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(reader->GetDecodeCount(), windows + 2);
}

// A checksum takes a compressed block's decoded bytes where they lie: the same bytes ReadAt copies out,
// from any offset within the block, whole blocks and streamed windows alike.
TEST(ArchiveStorageReader, TakingABlocksDecodedBytesGivesWhatReadAtCopies) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  for (const char* name : {"fs_lz4", "fs_lzma_stream"}) {
    SCOPED_TRACE(name);
    const ArchiveCase* c = WrittenArchives::Get().Find(name);
    ASSERT_NE(c, nullptr);
    ReaderHandle reader;
    ASSERT_EQ(reader->Open(c->file.c_str(), 0), 0);
    uint64_t start = 0;
    int compressed = 0;
    for (uint32_t b = 0; b < reader->GetBlocks().size(); start += reader->GetBlocks()[b++].uncompressedSize) {
      const ArchiveBlock& block = reader->GetBlocks()[b];
      if (block.GetCompressionType() == kCompressionNone || block.uncompressedSize == 0) continue;
      ++compressed;
      for (const uint32_t offset : {0u, block.uncompressedSize / 3, block.uncompressedSize - 1}) {
        const uint32_t size = block.uncompressedSize - offset;
        std::string taken;
        const auto append = [](void* into, const uint8_t* bytes, uint32_t n) {
          static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(bytes), n);
        };
        uint32_t count = 0;
        EXPECT_TRUE(reader->TakeBlockData(b, offset, size, append, &taken, &count)) << b << " at " << offset;
        EXPECT_EQ(count, size);
        bool ok = false;
        const std::string copied = ReadRange(*reader.reader, start + offset, size, &ok);
        EXPECT_TRUE(ok);
        EXPECT_TRUE(taken == copied) << "block " << b << " at " << offset;
      }
    }
    EXPECT_GT(compressed, 0);
  }
}

TEST(ArchiveStorageReader, ReleasingTheFileFreesTheCacheAndTheNextReadDecodesAgain) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma");
  ReaderHandle reader;
  ASSERT_EQ(reader->Open(c->file.c_str(), 0), 0);
  bool ok = false;
  ReadRange(*reader.reader, 0, 100, &ok);
  ReadRange(*reader.reader, 50, 100, &ok);
  EXPECT_EQ(reader->GetDecodeCount(), 1u);
  EXPECT_EQ(reader->GetCacheEntryCount(), 1u);
  reader->ReleaseFile();
  EXPECT_EQ(reader->GetCacheEntryCount(), 0u);
  ASSERT_TRUE(reader->AcquireFile());
  EXPECT_EQ(ReadRange(*reader.reader, 0, 100, &ok), c->nodes[0].bytes.substr(0, 100));
  EXPECT_EQ(reader->GetDecodeCount(), 2u);
  reader->ReleaseFile();
}

TEST(ArchiveStorageReader, MissingFileIsReported) {
  LogCapture log;
  ReaderHandle reader;
  EXPECT_EQ(reader->Open("/nonexistent/orvex/archive.orvex3d", 0), -1);
  EXPECT_TRUE(log.Contains("Unable to open archive file: /nonexistent/orvex/archive.orvex3d")) << log.All();
}

TEST(ArchiveStorageReader, ArchiveCutShortReadsWhatItsStoredBytesHold) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  // A download that has not finished: the header and blocks info are there, the later blocks are not.
  for (const char* name : {"fs_lz4", "fs_lzma_stream"}) {
    SCOPED_TRACE(name);
    const ArchiveCase* c = WrittenArchives::Get().Find(name);
    const std::string whole = ReadWholeFile(c->file);
    TemporaryFolder folder;
    const std::string cut = folder / "cut.orvex";
    ASSERT_TRUE(WriteWholeFile(cut, whole.substr(0, whole.size() * 6 / 10)));
    ReaderHandle reader;
    ASSERT_EQ(reader->Open(cut.c_str(), 0), 0);
    std::string expected;
    for (const ArchiveCaseNode& node : c->nodes) expected += node.bytes;
    bool ok = false;
    const std::string bytes = ReadRange(*reader.reader, 0, expected.size(), &ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(bytes.size(), 0u);
    EXPECT_LT(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected.substr(0, bytes.size()));
  }
}

TEST(ArchiveStorageReader, OpenFileOfAVanishedArchiveReportsAndFailsEveryRead) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_none");
  TemporaryFolder folder;
  const std::string path = folder / "gone.orvex";
  ASSERT_TRUE(WriteWholeFile(path, ReadWholeFile(c->file)));
  ReaderHandle reader;
  ASSERT_EQ(reader->Open(path.c_str(), 0), 0);
  reader->ReleaseFile();
  ASSERT_EQ(unlink(path.c_str()), 0);
  LogCapture log;
  EXPECT_FALSE(reader->AcquireFile());
  EXPECT_TRUE(log.Contains("Unable to open archive file: " + path));
  char byte;
  uint64_t read = 0;
  EXPECT_FALSE(reader->ReadAt(0, 1, &byte, &read));
}

namespace {

class BytesSource final : public ArchiveByteSource {
 public:
  explicit BytesSource(std::string bytes) : m_Bytes(std::move(bytes)) {}
  bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override {
    *bytesRead = offset >= m_Bytes.size() ? 0 : std::min<uint64_t>(size, m_Bytes.size() - offset);
    std::memcpy(buffer, m_Bytes.data() + std::min<uint64_t>(offset, m_Bytes.size()), *bytesRead);
    return true;
  }
  uint64_t GetSize() override { return m_Bytes.size(); }

 private:
  std::string m_Bytes;
};

}  // namespace

TEST(ArchiveFormat, SignatureTestReadsUpToTheZeroByte) {
  const struct {
    std::string bytes;
    bool archive;
  } cases[] = {
      {std::string("OrvexFS\0\0\0\0\6", 12), true},
      {std::string("OrvexWeb\0", 9), true},
      {std::string("OrvexRaw\0", 9), true},
      {std::string("OrvexArchive\0", 13), true},
      {"OrvexFS", true},  // the input ends where the zero byte would be
      {std::string("OrvexFSX\0", 9), false},
      {std::string("Orvex\0FS\0", 9), false},
      {std::string("OrvexArchiveOrvexArchive\0", 25), false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    BytesSource source(c.bytes);
    ArchiveSourceCursor cursor(source, 0);
    EXPECT_EQ(IsArchiveFile(cursor), c.archive);
  }
}
