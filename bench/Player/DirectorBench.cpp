// The director's costs against plain peers measured in the same run:
// - one stage-2 run over a graph of 1,000 native playables (its root update's PrepareFrame pass and the
//   ProcessFrame step) against 1,000 virtual calls to objects of a class the compiler cannot see through
//   (its overriders are in DirectorBenchPeers.cpp, so the calls stay indirect, as the walk's are);
// - the same stage against the node work a stage cannot do without, in its fastest form, on 1,000 opaque
//   objects in a flat array, one pass for each frame step: per node the thread-safe answer while it is
//   still true, the play state and the PrepareFrame step in the first pass, the version folded into the
//   topology hash, and the ProcessFrame step in the second. A class may override any of the four, so a
//   byte per node tells which are its own; those are called through the vtable (here ProcessFrame, like
//   the stage's nodes) and the base node's are done in line (its play state is a field, its thread-safe
//   answer on a node without a script is known to be true, and its PrepareFrame there does nothing);
//   the first pass tests the three facts it reads in one comparison, as a node of the base's three has
//   nothing to ask or call there.
//   Nothing less does: an override must run, in pre-order, the PrepareFrame pass before any
//   ProcessFrame, and a version left out of the hash would hide a change of the graph. No slots or
//   weights: ours against it is the cost of the walk;
// - a port storage's acquire and release against malloc and free of the same blocks (the record and its
//   two slot arrays), over the five size classes in turn.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "bench/Player/DirectorBenchPeers.h"

namespace {

constexpr int kPlayables = 1000;

// Both sides do the same work per call: a memory clobber, which no call can be folded past.
class WorkingPlayable : public Playable {
 public:
  __attribute__((noinline)) void ProcessFrame(int32_t, const FrameData&, DirectorPlayer*, void*) override {
    benchmark::ClobberMemory();
  }
};

using director_bench::Callee;
using director_bench::FourCallee;

// The peers' loops around a call start on a 64-byte boundary, as the stage's ProcessFrame loop does: such
// a loop ran about a quarter slower here when it straddled two 64-byte fetch blocks, so without it each
// row's time would hang on where the linker happened to put the loop. Layout only, with no work added.
inline __attribute__((always_inline)) void AlignNextLoop() { asm volatile(".p2align 6"); }

constexpr uint8_t kIdleFirstPass = FourCallee::kThreadSafeKnown | FourCallee::kBaseGetPlayState | FourCallee::kNoPrepareFrame;

__attribute__((noinline)) uint64_t FourCallsAll(FourCallee* const* calls, int count, const FrameData& frame) {
  bool threadSafe = true;
  uint64_t hash = 0;
  for (int i = 0; i < count; ++i) {
    FourCallee* callee = calls[i];
    benchmark::DoNotOptimize(callee);
    // A node whose three first-pass facts are all the base's has nothing to ask or call: one test.
    const uint8_t facts = callee->facts;
    if ((facts & kIdleFirstPass) != kIdleFirstPass) [[unlikely]] {
      if ((facts & FourCallee::kThreadSafeKnown) == 0 && threadSafe && !callee->IsThreadSafe()) threadSafe = false;
      const uint32_t state = (facts & FourCallee::kBaseGetPlayState) != 0 ? callee->playState : callee->GetPlayState();
      if (state == Playable::kPlaying && (facts & FourCallee::kNoPrepareFrame) == 0) callee->PrepareFrame(frame);
    }
    hash ^= std::rotl(callee->version * 0x106689D45497FDB5ull, 1);
  }
  AlignNextLoop();
  for (int i = 0; i < count; ++i) {
    FourCallee* callee = calls[i];
    benchmark::DoNotOptimize(callee);
    if ((callee->facts & FourCallee::kNoProcessFrame) == 0) callee->ProcessFrame(frame);
  }
  return hash ^ static_cast<uint64_t>(threadSafe);
}

void FourCalls(benchmark::State& state) {
  std::vector<FourCallee*> callees;
  for (int i = 0; i < kPlayables; ++i) callees.push_back(director_bench::NewWorkingFourCallee());
  FourCallee* const* volatile table = callees.data();
  FrameData frame;
  for (auto _ : state) benchmark::DoNotOptimize(FourCallsAll(table, kPlayables, frame));
  state.SetItemsProcessed(state.iterations());
  for (FourCallee* callee : callees) delete callee;
}

class BenchPlayer : public DirectorPlayer {
 public:
  BenchPlayer() : DirectorPlayer(kMemBaseObject, CreationMode::Register) {}
};

void StageOverNativePlayables(benchmark::State& state) {
  std::vector<Playable*> nodes;
  Playable* root = NewPlayable<WorkingPlayable>();
  for (int i = 1; i < kPlayables; ++i) {
    nodes.push_back(NewPlayable<WorkingPlayable>());
    Playable::Connect(nodes.back(), root, -1, -1);
  }
  BenchPlayer player;
  player.Play(root, nullptr);
  DirectorManager& director = GetDirectorManager();
  director.RunStage(2);
  for (auto _ : state) director.RunStage(2);
  state.SetItemsProcessed(state.iterations());
  player.Stop();
  director.RunStage(2);
  for (Playable* node : nodes) DestroyPlayable(node);
  DestroyPlayable(root);
}

// Out of line, so that an instruction count (callgrind) can be taken of it as of RunStage.
__attribute__((noinline)) void CallAll(Callee* const* calls, int count) {
  AlignNextLoop();
  for (int i = 0; i < count; ++i) {
    Callee* callee = calls[i];
    benchmark::DoNotOptimize(callee);
    callee->Call();
  }
}

void VirtualCalls(benchmark::State& state) {
  std::vector<Callee*> callees;
  for (int i = 0; i < kPlayables; ++i) callees.push_back(director_bench::NewWorkingCallee());
  Callee* const* volatile table = callees.data();
  for (auto _ : state) CallAll(table, kPlayables);
  state.SetItemsProcessed(state.iterations());
  for (Callee* callee : callees) delete callee;
}

void PortAcquireRelease(benchmark::State& state) {
  PlayablePortPool::Refill();
  int sizeClass = 0;
  for (auto _ : state) {
    PlayablePortStorage* storage = PlayablePortPool::Acquire(sizeClass);
    benchmark::DoNotOptimize(storage);
    PlayablePortPool::Release(storage);
    sizeClass = sizeClass == PlayablePortPool::kSizeClassCount - 1 ? 0 : sizeClass + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void MallocFree(benchmark::State& state) {
  int sizeClass = 0;
  for (auto _ : state) {
    const size_t capacity = PlayablePortPool::CapacityOfClass(sizeClass);
    void* record = std::malloc(sizeof(PlayablePortStorage));
    void* inputs = std::malloc(capacity * sizeof(PlayableInputSlot));
    void* outputs = std::malloc(capacity * sizeof(Playable*));
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(inputs);
    benchmark::DoNotOptimize(outputs);
    std::free(outputs);
    std::free(inputs);
    std::free(record);
    sizeClass = sizeClass == PlayablePortPool::kSizeClassCount - 1 ? 0 : sizeClass + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOurs as a ratio of the peer (below 1: ours is faster)\n");
  PrintRatioLine(reporter, "stage over 1,000 playables vs 1,000 virtual calls", "director/stage_1000",
                 "director/virtual_calls_1000");
  PrintRatioSpreadLine(reporter, "stage over 1,000 playables vs 1,000 virtual calls", "director/stage_1000",
                       "director/virtual_calls_1000");
  PrintRatioSpreadLine(reporter, "stage over 1,000 playables vs their node operations alone", "director/stage_1000",
                       "director/node_calls_1000");
  PrintRatioSpreadLine(reporter, "node operations alone vs 1,000 virtual calls", "director/node_calls_1000",
                       "director/virtual_calls_1000");
  PrintRatioLine(reporter, "port acquire and release vs malloc and free", "director/port_acquire_release",
                 "director/malloc_free");
  PrintRatioSpreadLine(reporter, "port acquire and release vs malloc and free", "director/port_acquire_release",
                       "director/malloc_free");
  RecordAim(reporter, "Director stage over 1,000 playables", "<= 3", "director/stage_1000",
            "director/virtual_calls_1000", "1,000 virtual calls");
  RecordAim(reporter, "Director stage over 1,000 playables, vs its node operations", "<= 1.2", "director/stage_1000",
            "director/node_calls_1000", "the node operations alone");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  benchmark::RegisterBenchmark("director/stage_1000", StageOverNativePlayables)->Repetitions(9);
  benchmark::RegisterBenchmark("director/virtual_calls_1000", VirtualCalls)->Repetitions(9);
  benchmark::RegisterBenchmark("director/node_calls_1000", FourCalls)->Repetitions(9);
  benchmark::RegisterBenchmark("director/port_acquire_release", PortAcquireRelease)->Repetitions(9);
  benchmark::RegisterBenchmark("director/malloc_free", MallocFree)->Repetitions(9);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
