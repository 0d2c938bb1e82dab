// The reading thread against real files: contents, the five-file cache and its least-recent order seen
// through the descriptors the process holds, completion and waiting, and the shutdown.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Files/TemporaryFolder.h"
#include "LogCapture.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"

namespace {

class AsyncReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    std::mt19937 random(1234);
    for (int i = 0; i < 8; ++i) {
      std::string contents(1000 + 37 * i, '\0');
      for (char& c : contents) c = static_cast<char>(random());
      m_Contents.push_back(contents);
      ASSERT_TRUE(WriteWholeFile(PathOf(i), contents));
    }
    CreateAsyncReadManager();
  }
  void TearDown() override { DestroyAsyncReadManager(); }

  std::string NameOf(int i) const { return "f" + std::to_string(i); }
  std::string PathOf(int i) const { return m_Folder / NameOf(i); }

  // Reads size bytes at offset of path and waits; the bytes land in *out.
  int32_t Read(const std::string& path, uint64_t offset, uint64_t size, std::string* out = nullptr) {
    std::string buffer(size, '\0');
    AsyncReadCommand command;
    command.path = path;
    command.offset = offset;
    command.size = size;
    command.buffer = buffer.data();
    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    if (out != nullptr) *out = buffer;
    return command.GetStatus();
  }

  std::set<std::string> Names(std::initializer_list<int> files) const {
    std::set<std::string> names;
    for (int i : files) names.insert(NameOf(i));
    return names;
  }

  TemporaryFolder m_Folder;
  std::vector<std::string> m_Contents;
};

TEST_F(AsyncReadTest, ReadsTheRequestedRangeAndFailsShortReadsQuietly) {
  struct Case {
    uint64_t offset, size;
    int32_t status;
  } cases[] = {{0, 1000, kAsyncReadCompleted}, {17, 300, kAsyncReadCompleted}, {999, 1, kAsyncReadCompleted},
               {1000, 0, kAsyncReadCompleted}, {990, 20, kAsyncReadFailed},   {5000, 1, kAsyncReadFailed},
               {~0ull - 4, 2, kAsyncReadFailed}};
  LogCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string bytes;
    EXPECT_EQ(Read(PathOf(0), c.offset, c.size, &bytes), c.status);
    if (c.status == kAsyncReadCompleted) {
      EXPECT_EQ(bytes, m_Contents[0].substr(c.offset, c.size));
    }
  }
  EXPECT_EQ(capture.All(), "");
}

TEST_F(AsyncReadTest, WaitingOnACommandNeverRequestedReturnsAtOnce) {
  AsyncReadCommand command;
  EXPECT_EQ(command.GetStatus(), kAsyncReadNotRequested);
  AsyncReadWaitDone(command);
  EXPECT_EQ(command.GetStatus(), kAsyncReadNotRequested);
}

TEST_F(AsyncReadTest, AFileStaysOpenBetweenReadsUntilClosed) {
  std::string bytes;
  ASSERT_EQ(Read(PathOf(0), 0, 10, &bytes), kAsyncReadCompleted);
  // Replace the file under the same name: a cached descriptor still reads the old one.
  ASSERT_EQ(unlink(PathOf(0).c_str()), 0);
  ASSERT_TRUE(WriteWholeFile(PathOf(0), std::string(10, 'n')));
  ASSERT_EQ(Read(PathOf(0), 0, 10, &bytes), kAsyncReadCompleted);
  EXPECT_EQ(bytes, m_Contents[0].substr(0, 10));
  AsyncReadCloseFile(PathOf(0).c_str());
  ASSERT_EQ(Read(PathOf(0), 0, 10, &bytes), kAsyncReadCompleted);
  EXPECT_EQ(bytes, std::string(10, 'n'));
}

TEST_F(AsyncReadTest, AtMostFiveFilesOpenAndTheLeastRecentlyUsedGoesFirst) {
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(Read(PathOf(i), 0, 8), kAsyncReadCompleted);
      EXPECT_LE(m_Folder.OpenFiles().size(), 5u);
    }
  AsyncReadCommand closeAll;
  closeAll.kind = kAsyncReadCloseAllFiles;
  AsyncReadRequest(closeAll);
  AsyncReadWaitDone(closeAll);
  EXPECT_EQ(closeAll.GetStatus(), kAsyncReadCompleted);
  EXPECT_TRUE(m_Folder.OpenFiles().empty());

  for (int i = 0; i < 5; ++i) ASSERT_EQ(Read(PathOf(i), 0, 8), kAsyncReadCompleted);
  EXPECT_EQ(m_Folder.OpenFiles(), Names({0, 1, 2, 3, 4}));
  ASSERT_EQ(Read(PathOf(0), 8, 8), kAsyncReadCompleted);  // 0 is recent again, 1 is now the oldest
  ASSERT_EQ(Read(PathOf(5), 0, 8), kAsyncReadCompleted);
  EXPECT_EQ(m_Folder.OpenFiles(), Names({0, 2, 3, 4, 5}));
}

TEST_F(AsyncReadTest, AMissingFileIsReportedAndItsSlotIsFreeAgain) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Read(PathOf(i), 0, 8), kAsyncReadCompleted);
  const std::string missing = m_Folder / "missing.bin";
  {
    LogCapture capture;
    EXPECT_EQ(Read(missing, 0, 8), kAsyncReadFailed);
    EXPECT_EQ(capture.LevelOf("Could not open file " + missing + " for read"), kConsoleLevelError);
  }
  // The oldest file (0) made room for the failed open; the freed slot is taken next, so 1 to 4 stay.
  EXPECT_EQ(m_Folder.OpenFiles(), Names({1, 2, 3, 4}));
  for (int i = 1; i < 5; ++i) ASSERT_EQ(Read(PathOf(i), 0, 8), kAsyncReadCompleted);
  ASSERT_EQ(Read(PathOf(5), 0, 8), kAsyncReadCompleted);
  EXPECT_EQ(m_Folder.OpenFiles(), Names({1, 2, 3, 4, 5}));
}

TEST_F(AsyncReadTest, ManyThreadsRequestAndWaitAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t, &wrong] {
      std::mt19937 random(t);
      for (int n = 0; n < 60; ++n) {
        // A batch of commands in flight at once, waited for in turn.
        constexpr int kInFlight = 3;
        AsyncReadCommand commands[kInFlight];
        std::string buffers[kInFlight];
        int files[kInFlight];
        for (int k = 0; k < kInFlight; ++k) {
          files[k] = static_cast<int>(random() % 8);
          buffers[k].assign(64, '\0');
          commands[k].path = PathOf(files[k]);
          commands[k].offset = random() % 900;
          commands[k].size = 64;
          commands[k].buffer = buffers[k].data();
          AsyncReadRequest(commands[k]);
        }
        for (int k = 0; k < kInFlight; ++k) {
          AsyncReadWaitDone(commands[k]);
          if (commands[k].GetStatus() != kAsyncReadCompleted ||
              buffers[k] != m_Contents[files[k]].substr(commands[k].offset, 64))
            ++wrong[t];
        }
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(AsyncReadTest, ShutdownClosesTheCachedFiles) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Read(PathOf(i), 0, 8), kAsyncReadCompleted);
  EXPECT_EQ(m_Folder.OpenFiles().size(), 3u);
  DestroyAsyncReadManager();
  EXPECT_TRUE(m_Folder.OpenFiles().empty());
  CreateAsyncReadManager();
}

// Before start-up or after shut-down there is no manager: every request fails at once and says why,
// and neither a wait nor a close blocks.
TEST_F(AsyncReadTest, WithoutAManagerRequestsFailAtOnce) {
  DestroyAsyncReadManager();
  LogCapture capture;
  std::string buffer(8, '#');
  AsyncReadCommand command;
  command.path = PathOf(0);
  command.size = 8;
  command.buffer = buffer.data();
  EXPECT_FALSE(AsyncReadRequest(command));
  EXPECT_EQ(command.GetStatus(), kAsyncReadFailed);
  AsyncReadWaitDone(command);
  EXPECT_EQ(buffer, std::string(8, '#'));
  EXPECT_EQ(capture.LevelOf("Could not read file " + PathOf(0) + ": the asynchronous read manager is not running"),
            kConsoleLevelError)
      << capture.All();
  AsyncReadCloseFile(PathOf(0).c_str());
  CreateAsyncReadManager();
  EXPECT_EQ(Read(PathOf(0), 0, 8), kAsyncReadCompleted);
}

// The id of the manager's thread, found by its name, or 0.
pid_t FindReaderThread() {
  pid_t found = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string name;
      // The system keeps 15 bytes of a thread name.
      if (std::getline(comm, name) && name == std::string("AsyncReadManager").substr(0, 15)) found = static_cast<pid_t>(std::atoi(entry->d_name));
    }
    closedir(tasks);
  }
  return found;
}

// The system call the thread is blocked in, or -1 when that cannot be seen.
long BlockedSystemCall(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  if (!(file >> number)) return -1;
  return number;
}

TEST_F(AsyncReadTest, ShutdownFailsPendingCommandsAndReleasesTheirWaiters) {
  // The reader is held inside the open of a pipe no one writes to, so the next command is pending
  // for certain when the shutdown begins.
  const std::string pipePath = m_Folder / "pipe";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  // The thread names itself once it runs.
  pid_t reader = 0;
  for (int i = 0; i < 300000 && reader == 0; ++i) {
    reader = FindReaderThread();
    if (reader == 0) std::this_thread::yield();
  }
  ASSERT_NE(reader, 0);
  if (BlockedSystemCall(reader) < 0) GTEST_SKIP() << "the threads' system calls are not visible";

  char pipeBuffer[4];
  AsyncReadCommand held;
  held.path = pipePath;
  held.size = sizeof(pipeBuffer);
  held.buffer = pipeBuffer;
  AsyncReadRequest(held);
  bool blocked = false;
  for (int i = 0; i < 300000 && !blocked; ++i) {
    blocked = BlockedSystemCall(reader) == SYS_openat;
    if (!blocked) std::this_thread::yield();
  }
  ASSERT_TRUE(blocked);

  char buffer[8];
  AsyncReadCommand pending;
  pending.path = PathOf(1);
  pending.size = sizeof(buffer);
  pending.buffer = buffer;
  AsyncReadRequest(pending);
  std::thread waiter([&pending] { AsyncReadWaitDone(pending); });
  std::thread destroyer([] { DestroyAsyncReadManager(); });
  waiter.join();  // released by the shutdown, not by the reader
  EXPECT_EQ(pending.GetStatus(), kAsyncReadFailed);
  EXPECT_EQ(held.GetStatus(), kAsyncReadQueued);

  // Let the reader out of its open so the shutdown can finish.
  const int writer = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  close(writer);
  destroyer.join();
  EXPECT_NE(held.GetStatus(), kAsyncReadQueued);
  CreateAsyncReadManager();
}

}  // namespace
