// A mapped file that shrinks under its readers: reads past the new end give zeros and mark the mapping
// damaged instead of ending the process, whichever process cut the file and whichever thread reads; faults
// and signals that are not ours still end the process as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Files/TemporaryFolder.h"
#include "Platform/Kit/MappedFile.h"

namespace {

const size_t kPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));

// A file of `pages` pages, byte i of it (i % 251) + 1, so that no byte is 0.
bool WriteFile(const std::string& path, size_t pages) {
  std::vector<uint8_t> bytes(pages * kPage);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 251 + 1);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return false;
  const bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return close(file) == 0 && written;
}

uint8_t Expected(size_t i) { return static_cast<uint8_t>(i % 251 + 1); }

TEST(KitMappedFile, OnlyANonEmptyRegularFileMaps) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const int empty = open((folder / "empty").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(empty, 0);
  close(empty);
  for (const std::string& path : {folder / "missing", folder.Path(), folder / "empty"}) {
    EXPECT_EQ(KitMappedFile::Open(path), nullptr) << path;
  }
  ASSERT_TRUE(WriteFile(folder / "file", 3));
  std::unique_ptr<KitMappedFile> file = KitMappedFile::Open(folder / "file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Size(), 3 * kPage);
  EXPECT_EQ(file->Data()[kPage + 5], Expected(kPage + 5));
  EXPECT_TRUE(file->Prefetch(kPage - 1, 2 * kPage + 1));
  EXPECT_TRUE(file->Prefetch(3 * kPage, 0));
  EXPECT_FALSE(file->Prefetch(kPage, 2 * kPage + 1));  // past the end
  EXPECT_FALSE(file->Prefetch(3 * kPage + 1, 0));
  EXPECT_FALSE(file->Damaged());
}

// The cut made in this process and by another one: the bytes before it stay, the pages from the fault on read
// zeros, the prefetch of any range fails from then on.
TEST(KitMappedFile, ReadsPastAShrunkenEndGiveZerosAndMarkTheMappingDamaged) {
  for (const bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "cut by another process" : "cut by this process");
    TemporaryFolder folder;
    ASSERT_TRUE(WriteFile(folder / "file", 8));
    std::unique_ptr<KitMappedFile> file = KitMappedFile::Open(folder / "file");
    ASSERT_NE(file, nullptr);
    const off_t cut = static_cast<off_t>(2 * kPage + kPage / 2);
    if (otherProcess) {
      const pid_t child = fork();
      if (child == 0) _exit(truncate((folder / "file").c_str(), cut) == 0 ? 0 : 1);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    } else {
      ASSERT_EQ(truncate((folder / "file").c_str(), cut), 0);
    }
    EXPECT_FALSE(file->Prefetch(4 * kPage, kPage));  // the pages past the cut are gone, and say so
    EXPECT_FALSE(file->Damaged());
    const uint8_t* data = file->Data();
    EXPECT_EQ(data[cut - 1], Expected(static_cast<size_t>(cut - 1)));
    // The page the cut falls in reads zeros past it, as a file's last page does.
    EXPECT_EQ(data[cut], 0);
    EXPECT_FALSE(file->Damaged());
    EXPECT_EQ(data[5 * kPage + 3], 0);  // faults: zeros from here on
    EXPECT_TRUE(file->Damaged());
    for (size_t i = 3 * kPage; i < 8 * kPage; i += 97) ASSERT_EQ(data[i], 0) << i;
    EXPECT_EQ(data[kPage], Expected(kPage));
    EXPECT_FALSE(file->Prefetch(0, kPage));
  }
}

// A new mapping in a slot a damaged one used starts undamaged.
TEST(KitMappedFile, AMappingMadeAfterADamagedOneGoneIsWhole) {
  TemporaryFolder folder;
  for (int round = 0; round < 70; ++round) {
    const std::string path = folder / ("file" + std::to_string(round));
    ASSERT_TRUE(WriteFile(path, 2));
    std::unique_ptr<KitMappedFile> file = KitMappedFile::Open(path);
    ASSERT_NE(file, nullptr) << round;
    ASSERT_FALSE(file->Damaged()) << round;
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    ASSERT_EQ(file->Data()[kPage], 0);
    ASSERT_TRUE(file->Damaged());
  }
}

// The process goes on past neither: under the default action SIGBUS ends it, under a sanitizer's own handler
// (which ours passes these to) the sanitizer reports and exits with a failure.
bool EndedByTheFault(int status) {
  return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
         (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3);
}

TEST(KitMappedFileDeathTest, FaultsAndSignalsOutsideTheMappingsStillEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TemporaryFolder folder;
  ASSERT_TRUE(WriteFile(folder / "ours", 2));
  ASSERT_TRUE(WriteFile(folder / "theirs", 2));
  // Installs the handler in the parent too, before the death tests fork.
  std::unique_ptr<KitMappedFile> ours = KitMappedFile::Open(folder / "ours");
  ASSERT_NE(ours, nullptr);
  const std::string theirs = folder / "theirs";
  EXPECT_EXIT(raise(SIGBUS), EndedByTheFault, "");
  EXPECT_EXIT(
      {
        const int file = open(theirs.c_str(), O_RDONLY | O_CLOEXEC);
        void* mapped = mmap(nullptr, 2 * kPage, PROT_READ, MAP_SHARED, file, 0);
        if (mapped == MAP_FAILED || ftruncate(open(theirs.c_str(), O_WRONLY | O_CLOEXEC), 0) != 0) _exit(3);
        std::printf("%d\n", static_cast<const volatile uint8_t *>(mapped)[kPage]);
        _exit(0);
      },
      EndedByTheFault, "");
}

// Mappings come and go on four threads while each reads past its own file's cut; every read past a cut is
// zeros, every read before it the file's byte, and nothing else in the process is touched.
TEST(KitMappedFileThreads, MappingsMadeCutReadAndDroppedOnFourThreads) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const std::string path = folder / ("t" + std::to_string(t) + "_" + std::to_string(round));
        if (!WriteFile(path, 4)) {
          ++wrong;
          return;
        }
        std::unique_ptr<KitMappedFile> file = KitMappedFile::Open(path);
        if (file == nullptr || truncate(path.c_str(), static_cast<off_t>(kPage)) != 0) {
          ++wrong;
          return;
        }
        const uint8_t* data = file->Data();
        if (data[kPage / 2] != Expected(kPage / 2) || data[2 * kPage + round] != 0 || !file->Damaged()) ++wrong;
        unlink(path.c_str());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
