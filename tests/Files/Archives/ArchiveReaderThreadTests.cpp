#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Files/Archives/ArchiveFixtures.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

TEST(ArchiveStorageReaderThreads, ReadersOfOneWholeBlockShareItsSingleDecode) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma");
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  ASSERT_EQ(reader->Open(c->file.c_str(), 0), 0);
  const std::string& expected = c->nodes[0].bytes;
  constexpr int kThreads = 6;
  std::atomic<int> ready{0};
  std::atomic<int> matches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      // Every reader asks for a different range of the first block.
      std::string bytes(100, '\0');
      uint64_t read = 0;
      if (reader->ReadAt(t * 100, 100, bytes.data(), &read) && read == 100 && bytes == expected.substr(t * 100, 100))
        matches.fetch_add(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(matches.load(), kThreads);
  EXPECT_EQ(reader->GetDecodeCount(), 1u);
  ThreadSharedObject::Release(reader, kMemFile);
}

TEST(ArchiveStorageReaderThreads, ReadersOfOneStreamedBlockEachDecodeTheirOwnWindows) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma_stream");
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  ASSERT_EQ(reader->Open(c->file.c_str(), 0), 0);
  std::string expected;
  for (const ArchiveCaseNode& node : c->nodes) expected += node.bytes;
  constexpr int kThreads = 4;
  std::atomic<int> matches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Pieces of different sizes, so that the readers' windows never line up.
      const uint64_t piece = 20000 + uint64_t(t) * 7919;
      std::string bytes;
      std::string chunk(piece, '\0');
      for (uint64_t at = 0; at < expected.size(); at += piece) {
        uint64_t read = 0;
        if (!reader->ReadAt(at, piece, chunk.data(), &read)) return;
        bytes.append(chunk.data(), read);
      }
      if (bytes == expected) matches.fetch_add(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(matches.load(), kThreads);
  ThreadSharedObject::Release(reader, kMemFile);
}
