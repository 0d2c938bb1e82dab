// Routing, reading and writing on many threads while handlers are mounted and unmounted, and the ring
// buffer's producer waiting for its consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Files/TemporaryFolder.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"

namespace {

TEST(FileSystemThreads, RoutingReadingAndWritingWhileHandlersMountAndUnmount) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  FileSystem& fileSystem = GetFileSystem();
  fileSystem.AcquireMemoryFileSystem();
  // Handlers outlive every entry bound to them; only the list changes under the routing threads.
  MemoryFileSystem first("res:/"), second("res:/");
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};

  std::thread mounter([&] {
    while (!stop.load()) {
      fileSystem.Mount(&first);
      fileSystem.Mount(&second);
      fileSystem.Unmount(&first);
      fileSystem.Unmount(&second);
    }
  });

  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      const std::string disk = folder / ("file" + std::to_string(t));
      const std::string memory = "mem:/thread" + std::to_string(t);
      for (int round = 0; round < 200; ++round) {
        const std::string text = std::to_string(round);
        for (const std::string& path : {disk, memory}) {
          FileAccessor writer;
          uint64_t count = 0;
          if (!writer.OpenPath(path.c_str(), kFileOpenWrite, 0) || !writer.Write(text.size(), text.data(), count) ||
              !writer.Close())
            failures.fetch_add(1);
          FileAccessor reader;
          char buffer[16] = {};
          if (!reader.OpenPath(path.c_str(), kFileOpenRead, 0) || !reader.Read(sizeof(buffer), buffer, count) ||
              std::string(buffer, count) != text)
            failures.fetch_add(1);
        }
        FileSystemHandler* handler = fileSystem.FindHandlerForPath("res:/x");
        if (handler != &first && handler != &second && handler != fileSystem.GetRootHandler()) failures.fetch_add(1);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  stop.store(true);
  mounter.join();
  fileSystem.Unmount(&first);
  fileSystem.Unmount(&second);
  EXPECT_EQ(failures.load(), 0);
  for (int t = 0; t < 8; ++t) FileEntry(("mem:/thread" + std::to_string(t)).c_str()).Delete(false);
}

TEST(RingBufferMemoryFileDataTest, BlockingWriterWaitsForTheReaderToRelease) {
  constexpr uint64_t kBlock = 65536;
  RingBufferMemoryFileData ring(kMemFile, kBlock);
  const std::vector<char> chunk(kBlock, 'r');
  ring.SetBlocking(true);
  // Up to 7 blocks plus one step the writer goes on without a reader.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(ring.Write(0, kBlock, chunk.data()), kBlock);
  EXPECT_EQ(ring.GetSize(), 8 * kBlock);

  std::atomic<bool> written{false};
  std::thread writer([&] {
    ring.Write(0, kBlock, chunk.data());
    written.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written.load());
  // Reading never waits; a read before the base position finds nothing once blocks are released.
  std::vector<char> out(kBlock);
  EXPECT_EQ(ring.Read(0, kBlock, out.data()), kBlock);
  ring.ReleaseBefore(2 * kBlock + 1);
  writer.join();
  EXPECT_TRUE(written.load());
  EXPECT_EQ(ring.Read(0, 16, out.data()), 0u);
  EXPECT_EQ(ring.GetSize(), 9 * kBlock);

  // Non-blocking lets a waiting writer go on at once.
  ASSERT_EQ(ring.Write(0, kBlock, chunk.data()), kBlock);
  std::atomic<bool> released{false};
  std::thread second([&] {
    ring.Write(0, kBlock, chunk.data());
    released.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(released.load());
  ring.SetBlocking(false);
  second.join();
  EXPECT_EQ(ring.GetSize(), 11 * kBlock);
  EXPECT_EQ(ring.Read(10 * kBlock, kBlock, out.data()), kBlock);
}

// A release while no writer waits, as when the writer is slow to come: the writer that later finds the
// ring full again still waits for the reader.
TEST(RingBufferMemoryFileDataTest, AReleaseWithNoWriterWaitingLetsNoLaterWriterPast) {
  constexpr uint64_t kBlock = 65536;
  RingBufferMemoryFileData ring(kMemFile, kBlock);
  const std::vector<char> chunk(kBlock, 'r');
  ring.SetBlocking(true);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(ring.Write(0, kBlock, chunk.data()), kBlock);
  ring.ReleaseBefore(2 * kBlock + 1);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(ring.Write(0, kBlock, chunk.data()), kBlock);
  std::atomic<bool> written{false};
  std::thread writer([&] {
    ring.Write(0, kBlock, chunk.data());
    written.store(true);
  });
  // A writer let through comes back at once; a waiting one stays until the reader lets go.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(written.load());
  ring.ReleaseBefore(3 * kBlock + 1);
  writer.join();
  EXPECT_EQ(ring.GetSize(), 11 * kBlock);
}

}  // namespace
