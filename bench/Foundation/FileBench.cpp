// Reading files through the file-system front beside the same POSIX calls made directly: opening,
// reading 4 KiB and closing a small file, and reading a 100 MB file in 1 MiB steps through an accessor
// beside read(2). Both files sit in a fresh folder under /tmp and are in the page cache after the first
// pass, so the runs measure the layers above the kernel's copy. Prints our time as ratios of the peer's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr size_t kSmallSize = 4096;
constexpr size_t kLargeSize = 100u << 20;
// Also the length of gBuffer and of WriteFile's block, so a read larger than this would run past
// the buffer. The large file is exactly 100 of these steps.
constexpr size_t kStep = 1u << 20;

std::string gSmallPath;
std::string gLargePath;
// Shared by the four benchmarks as their read target, so no allocation of a buffer falls inside a
// timed loop. It exists only between the setup and the teardown in main.
std::vector<char>* gBuffer = nullptr;

// Creates or truncates the file and fills it block by block; returns false if the open, a write or
// the close fails.
bool WriteFile(const std::string& path, size_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(kStep);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
  bool ok = true;
  for (size_t done = 0; ok && done < size;) {
    // The last chunk is cut to what is left: 4096 bytes take one write of 4096, 100 MiB takes 100
    // full blocks.
    const size_t chunk = size - done < block.size() ? size - done : block.size();
    // A partial write counts as failure and ends the loop; it is not resumed.
    ok = write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk);
    done += chunk;
  }
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  return close(fd) == 0 && ok;
}

void SmallFront(benchmark::State& state) {
  for (auto _ : state) {
    FileAccessor accessor;
    uint64_t bytesRead = 0;
    if (!accessor.OpenPath(gSmallPath.c_str(), kFileOpenRead, 0) ||
        !accessor.Read(kSmallSize, gBuffer->data(), bytesRead) || bytesRead != kSmallSize || !accessor.Close())
      state.SkipWithError("front read failed");
    benchmark::DoNotOptimize(gBuffer->data());
  }
  // One item is a whole open, read and close, so time per item is time per operation.
  state.SetItemsProcessed(state.iterations());
}

void SmallPosix(benchmark::State& state) {
  for (auto _ : state) {
    const int fd = open(gSmallPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || read(fd, gBuffer->data(), kSmallSize) != static_cast<ssize_t>(kSmallSize) || close(fd) != 0)
      state.SkipWithError("posix read failed");
    benchmark::DoNotOptimize(gBuffer->data());
  }
  state.SetItemsProcessed(state.iterations());
}

void LargeAccessor(benchmark::State& state) {
  for (auto _ : state) {
    FileAccessor accessor;
    if (!accessor.OpenPath(gLargePath.c_str(), kFileOpenRead, 0)) state.SkipWithError("open failed");
    size_t total = 0;
    uint64_t bytesRead = 0;
    while (accessor.Read(kStep, gBuffer->data(), bytesRead)) total += bytesRead;
    // The loop ends at the first Read that returns false, whatever the cause, so the total is what
    // shows that the whole file was read.
    if (total != kLargeSize) state.SkipWithError("short read");
    accessor.Close();
    benchmark::DoNotOptimize(gBuffer->data());
  }
  state.SetBytesProcessed(state.iterations() * kLargeSize);
  state.SetItemsProcessed(state.iterations());
}

void LargePosix(benchmark::State& state) {
  for (auto _ : state) {
    const int fd = open(gLargePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) state.SkipWithError("open failed");
    size_t total = 0;
    // Signed, so that read's -1 ends the loop instead of being added to the total as a huge count.
    ssize_t n;
    while ((n = read(fd, gBuffer->data(), kStep)) > 0) total += static_cast<size_t>(n);
    if (total != kLargeSize) state.SkipWithError("short read");
    close(fd);
    benchmark::DoNotOptimize(gBuffer->data());
  }
  state.SetBytesProcessed(state.iterations() * kLargeSize);
  state.SetItemsProcessed(state.iterations());
}

// The benchmark names here must match those registered in main; our side is named first, the peer
// second.
void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the direct POSIX calls' (aims: small at most 1.2, large at most 1.11)\n");
  PrintRatioLine(reporter, "open, read 4 KiB, close", "small/front", "small/posix");
  PrintRatioLine(reporter, "read 100 MB in 1 MiB steps", "large/accessor", "large/posix");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  // A writable array, because mkdtemp replaces the trailing X characters in place; the paths and
  // the final rmdir use the result.
  char folder[] = "/tmp/orvex_file_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  gSmallPath = std::string(folder) + "/small";
  gLargePath = std::string(folder) + "/large";
  if (!WriteFile(gSmallPath, kSmallSize) || !WriteFile(gLargePath, kLargeSize)) return 1;
  gBuffer = new std::vector<char>(kStep);
  FileSystem::CreateGlobal();

  benchmark::RegisterBenchmark("small/posix", SmallPosix);
  benchmark::RegisterBenchmark("small/front", SmallFront);
  benchmark::RegisterBenchmark("large/posix", LargePosix)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("large/accessor", LargeAccessor)->Unit(benchmark::kMillisecond);

  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);

  FileSystem::DestroyGlobal();
  delete gBuffer;
  // rmdir removes only an empty folder, so both files go first.
  unlink(gSmallPath.c_str());
  unlink(gLargePath.c_str());
  rmdir(folder);
  return result;
}
