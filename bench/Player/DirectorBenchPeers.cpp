/*
 * Hands out heap objects typed only by their abstract bases; the caller owns each one and deletes
 * it through the base's virtual destructor.
 */
#include "bench/Player/DirectorBenchPeers.h"

#include <benchmark/benchmark.h>

namespace director_bench {
namespace {

struct WorkingCallee : Callee {
  __attribute__((noinline)) void Call() override { benchmark::ClobberMemory(); }
};

struct WorkingFourCallee : FourCallee {
  // The sum is 7, which leaves kNoProcessFrame (8) clear, so FourCallsAll makes one virtual call
  // per node, to ProcessFrame.
  WorkingFourCallee() { facts = kThreadSafeKnown | kBaseGetPlayState | kNoPrepareFrame; }
  __attribute__((noinline)) bool IsThreadSafe() const override { return scriptIndex == -1; }
  __attribute__((noinline)) uint32_t GetPlayState() const override { return playState; }
  __attribute__((noinline)) void PrepareFrame(const FrameData&) override {
    // At the default scriptIndex of -1 this returns before the clobber, as 0 would.
    if (scriptIndex < 1) return;
    benchmark::ClobberMemory();
  }
  __attribute__((noinline)) void ProcessFrame(const FrameData&) override { benchmark::ClobberMemory(); }
};

}  // namespace

Callee* NewWorkingCallee() { return new WorkingCallee(); }
FourCallee* NewWorkingFourCallee() { return new WorkingFourCallee(); }

}  // namespace director_bench
