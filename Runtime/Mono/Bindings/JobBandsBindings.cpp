#include "Runtime/Mono/Bindings/JobBandsBindings.h"

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace {

using BandRoutine = void (*)(void* data, uint32_t band);

struct BandWork {
  BandRoutine routine;
  void* data;
};

void RunBand(void* work, uint32_t band) {
  const auto* bands = static_cast<const BandWork*>(work);
  bands->routine(bands->data, band);
}

}  // namespace

void JobBands_CUSTOM_Run(void* routine, void* data, int32_t bandCount) {
  if (routine == nullptr || bandCount < 1) return;
  const BandWork work{reinterpret_cast<BandRoutine>(routine), data};
  const uint32_t last = static_cast<uint32_t>(bandCount - 1);
  if (last == 0 || !IsJobSystemCreated()) {
    for (uint32_t band = 0; band <= last; ++band) RunBand(const_cast<BandWork*>(&work), band);
    return;
  }
  // The workers take the first bands while this thread runs the last; the wait then runs whatever
  // the workers have not started yet.
  JobFence fence;
  ScheduleJobForEach(fence, &RunBand, const_cast<BandWork*>(&work), static_cast<int32_t>(last), nullptr, kJobScheduleKickNow);
  RunBand(const_cast<BandWork*>(&work), last);
  SyncFence(fence);
}

namespace {

const InternalCallEntry kJobBandsCalls[] = {
#include "Runtime/Mono/Bindings/JobBandsBindings.inc"
};
const InternalCallRegistrationUnit gJobBandsCalls(kJobBandsCalls);

}  // namespace
