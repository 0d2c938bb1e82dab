// Reading whole archives through the storage reader against the command-line tools decoding the same data:
// a 100 MB archive of LZ4 blocks against `lz4 -d`, and an archive with one streamed LZMA block (16 MB of
// data) against `xz --format=lzma -d`. Both sides start from files in the page cache; the tools write to
// /dev/null, the reader copies into a buffer of 1 MiB. Ratios are the tool's time over ours: the speed of
// ours as a fraction of the tool's, median and spread over paired runs.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "BuildPaths.h"

namespace {

// Set by WriteData; ReadArchive and ToolCommand build their paths from it, and main removes it at
// the end.
std::string gFolder;
uint64_t gLz4Bytes = 0;
uint64_t gLzmaBytes = 0;

// Makes the temporary folder, has the Python writer fill it and records how many bytes each
// archive must yield. The sizes are set before the writer runs, so they mean something only when
// this returns true.
bool WriteData(int megabytes, int lzmaMegabytes) {
  char pattern[] = "/tmp/orvex_archive_bench_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  gFolder = pattern;
  const std::string command = std::string("/usr/bin/python3 ") + build_paths::kArchiveWriter + " " + gFolder + " --bench " +
                              std::to_string(megabytes) + " " + std::to_string(lzmaMegabytes);
  gLz4Bytes = uint64_t(megabytes) << 20;
  // The LZMA data never exceeds the LZ4 data: with 4 and 16 megabytes it is 4 MB, with 100 and 16
  // it is 16 MB. Widening before the shift keeps sizes of 2048 MB and more from overflowing an
  // int.
  gLzmaBytes = uint64_t(std::min(megabytes, lzmaMegabytes)) << 20;
  return std::system(command.c_str()) == 0;
}

// Reads the archive's whole stream; false when any read fails or the bytes fall short.
bool ReadArchive(const std::string& name, uint64_t expected) {
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  bool ok = reader->Open((gFolder + "/" + name).c_str(), 0) == 0;
  // Static, so that only the first call pays for allocating the buffer and touching its pages.
  static std::vector<char> buffer(1 << 20);
  uint64_t total = 0;
  while (ok && total < expected) {
    uint64_t read = 0;
    // A successful read of zero bytes counts as a failure; otherwise a stream shorter than
    // expected would loop forever.
    ok = reader->ReadAt(total, buffer.size(), buffer.data(), &read) && read > 0;
    benchmark::DoNotOptimize(buffer.data());
    total += read;
  }
  if (reader->GetStreamSize() > 0) reader->ReleaseFile();
  // Reached on failure too, since the loop ends through ok instead of returning. The label matches
  // the one the reader was allocated under.
  ThreadSharedObject::Release(reader, kMemFile);
  return ok && total == expected;
}

bool RunTool(const std::string& command) { return std::system((command + " > /dev/null").c_str()) == 0; }

// Wall time of one call, or -1 when it fails, which callers must test before dividing.
double SecondsOf(bool (*run)(void*), void* context) {
  const auto start = std::chrono::steady_clock::now();
  if (!run(context)) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The tool is a printf format with exactly one %s, for the folder. The size is a pointer because
// the table is initialized before WriteData sets the sizes.
struct Case {
  const char* label;
  const char* archive;
  const char* tool;
  uint64_t* bytes;
};
const Case kCases[] = {
    {"LZ4 blocks against lz4 -d", "bench_lz4.orvex", "lz4 -d -q -c %s/raw.lz4", &gLz4Bytes},
    {"streamed LZMA against xz --format=lzma -d", "bench_lzma.orvex", "xz --format=lzma -d -c %s/raw.lzma", &gLzmaBytes},
};

std::string ToolCommand(const Case& c) {
  char command[512];
  std::snprintf(command, sizeof(command), c.tool, gFolder.c_str());
  return command;
}

void Ours(benchmark::State& state, const Case* c) {
  for (auto _ : state)
    if (!ReadArchive(c->archive, *c->bytes)) state.SkipWithError("reading the archive failed");
  // Items are bytes of decoded data, so the item rate reads as bytes per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(*c->bytes));
}

void Peer(benchmark::State& state, const Case* c) {
  const std::string command = ToolCommand(*c);
  for (auto _ : state)
    if (!RunTool(command)) state.SkipWithError("the peer tool failed");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(*c->bytes));
}

// Ignores the reporter's results and times seven fresh pairs, ours and then the tool, so that a
// slow spell of the machine tends to hit both halves of a pair.
void PrintPairedRatios(const RatioReporter&) {
  std::printf("\nArchive reading against the command-line tools (speed of ours as a fraction of the tool's)\n");
  for (const Case& c : kCases) {
    std::vector<double> ratios;
    const std::string command = ToolCommand(c);
    for (int run = 0; run < 7; ++run) {
      const auto* context = &c;
      const double ours = SecondsOf([](void* p) {
        const Case* k = static_cast<const Case*>(p);
        return ReadArchive(k->archive, *k->bytes);
      }, const_cast<Case*>(context));
      const double peer = SecondsOf([](void* p) { return RunTool(*static_cast<std::string*>(p)); },
                                    const_cast<std::string*>(&command));
      // A failure ends this case's runs but keeps the pairs already measured; the printed count
      // shows how many there were.
      if (ours <= 0 || peer <= 0) break;
      // Tool over ours: 0.30 s against 0.20 s gives 1.5, so above 1 ours is faster.
      ratios.push_back(peer / ours);
    }
    if (ratios.empty()) {
      std::printf("  %-44s did not run\n", c.label);
      continue;
    }
    std::sort(ratios.begin(), ratios.end());
    // Seven sorted ratios have their median at index 3; an even count takes the upper of the
    // middle two.
    std::printf("  %-44s %6.1f MB: median %.2f (min %.2f, max %.2f, %zu pairs)\n", c.label,
                double(*c.bytes) / (1 << 20), ratios[ratios.size() / 2], ratios.front(), ratios.back(), ratios.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  const char* size = std::getenv("ORVEX_ARCHIVE_BENCH_MB");
  // Text that is not a number parses as 0 and is raised to 1 MB.
  const int megabytes = size != nullptr ? std::max(1, std::atoi(size)) : 100;
  if (!WriteData(megabytes, 16)) {
    std::fprintf(stderr, "archive_bench: the Python writer or a peer tool failed: scripts/setup.sh installs them\n");
    return 1;
  }
  // The reference matters: the benchmarks keep the address of the table's entry, which outlives
  // this loop, while a copy would not.
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("ours/") + c.archive).c_str(), Ours, &c)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Real time is needed here because the tool works in a child process, whose CPU time is not
    // this process's.
    benchmark::RegisterBenchmark((std::string("peer/") + c.archive).c_str(), Peer, &c)->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintPairedRatios);
  // Only after the paired runs, which still read the files.
  std::system(("rm -rf " + gFolder).c_str());
  CleanupStaticInitializers();
  return result;
}
