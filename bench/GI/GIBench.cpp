// The copy of a solved 256 x 256 system into its block of a 512-wide atlas against one memcpy of the same
// bytes (aim: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Common/RatioReporter.h"
#include "Platform/GI/EnlightenUpdate.h"

namespace {

constexpr int kSide = 256;
constexpr int kAtlas = 512;

// The bytes are built on the first call and then shared by both benchmarks: 256 * 256 * 4 = 262144
// of them, each its index times 31 cut to eight bits (index 9 gives 279, stored as 23).
std::vector<uint8_t>& Source() {
  static std::vector<uint8_t> source = [] {
    std::vector<uint8_t> s(static_cast<size_t>(kSide) * kSide * 4);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 31);
    return s;
  }();
  return source;
}

void Ours(benchmark::State& state) {
  // Allocated outside the timed loop. The block spans columns 128 to 383 and rows 64 to 319, so it
  // fits the atlas, and starts at byte (64 * 512 + 128) * 4 = 131584.
  std::vector<uint8_t> atlas(static_cast<size_t>(kAtlas) * kAtlas * 4);
  // The block at (128, 64) of the atlas.
  uint8_t* target = atlas.data() + (64 * kAtlas + 128) * 4;
  for (auto _ : state) {
    Enlighten::CopyOutputRows(Source().data(), kSide, kSide, target, kAtlas * 4);
    benchmark::DoNotOptimize(atlas.data());
    benchmark::ClobberMemory();
  }
  // One item is a whole block copy, as in Peer, which keeps the per-item times comparable.
  state.SetItemsProcessed(state.iterations());
}

void Peer(benchmark::State& state) {
  std::vector<uint8_t> flat(Source().size());
  for (auto _ : state) {
    std::memcpy(flat.data(), Source().data(), Source().size());
    // Without this and the clobber the compiler could drop a copy nobody reads.
    benchmark::DoNotOptimize(flat.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nThe atlas copy of a 256 x 256 system, as a ratio of memcpy of its bytes (aim: at most 1.5)\n");
  PrintRatioSpreadLine(reporter, "CopyOutputRows into a 512-wide atlas vs memcpy", "atlas/ours", "atlas/peer");
  RecordAim(reporter, "GI atlas copy of a 256 x 256 system", "<= 1.5", "atlas/ours", "atlas/peer",
            "memcpy of the same bytes");
}

}  // namespace

int main(int argc, char** argv) {
  // PrintRatios looks results up by these names, so rename them together.
  benchmark::RegisterBenchmark("atlas/ours", Ours);
  benchmark::RegisterBenchmark("atlas/peer", Peer);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
