// An audio mixer's compiled constant as the mixer runtime takes it: a block refused by the check, or one
// whose every count, offset, index and name the runtime reads lies inside the bytes given. Seeds:
// tests/Audio/Mixer/mixer_writer.py's scenes, whole and with one field broken.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzCheck.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"

namespace {

const uint8_t* gBegin = nullptr;
size_t gSize = 0;

// bytes at the block position lie inside the block.
bool Inside(size_t position, uint64_t bytes) { return position <= gSize && bytes <= gSize - position; }

bool NameInside(const char* name) {
  const auto* at = reinterpret_cast<const uint8_t*>(name);
  if (at < gBegin || at >= gBegin + gSize) return false;
  return std::memchr(at, 0, static_cast<size_t>(gBegin + gSize - at)) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AudioMixerConstantView* view = new AudioMixerConstantView(data, size);
  gBegin = data;
  gSize = size;
  if (view->Check() != nullptr) {
    delete view;
    return 0;
  }
  const uint32_t groups = view->GroupCount();
  const uint32_t effects = view->EffectCount();
  const uint32_t parameters = view->ParameterCount();
  FUZZ_CHECK(groups >= 1);
  for (uint32_t g = 0; g < groups; ++g) {
    const MixerGroupRecord group = view->Group(g);
    FUZZ_CHECK(group.volumeParameter < parameters && group.pitchParameter < parameters);
    FUZZ_CHECK(NameInside(view->GroupName(g)));
    uint32_t id[4];
    view->GroupID(g, id);
    // Every walk up ends at the master group.
    uint32_t up = g;
    for (uint32_t steps = 0; up != 0; ++steps) {
      FUZZ_CHECK(steps < groups);
      const int32_t parent = view->Group(up).parent;
      FUZZ_CHECK(parent >= 0 && static_cast<uint32_t>(parent) < groups);
      up = static_cast<uint32_t>(parent);
    }
  }
  for (uint32_t e = 0; e < effects; ++e) {
    const MixerEffectRecord effect = view->Effect(e);
    FUZZ_CHECK(effect.type != 0 && effect.group < groups);
    FUZZ_CHECK(effect.sendTarget == kMixerNoIndex || effect.sendTarget < effects);
    FUZZ_CHECK(effect.dryReference == kMixerNoIndex || effect.dryReference < effects);
    FUZZ_CHECK(effect.wetParameter == kMixerNoIndex || effect.wetParameter < parameters);
    FUZZ_CHECK(Inside(effect.parameters, 4 * uint64_t{effect.parameterCount}));
    for (uint32_t p = 0; p < effect.parameterCount; ++p) FUZZ_CHECK(view->U32(effect.parameters + 4 * p) < parameters);
    if (effect.type >= kMixerEffectFirstPlugin)
      FUZZ_CHECK(NameInside(view->EffectName(static_cast<uint32_t>(effect.type - kMixerEffectFirstPlugin))));
  }
  for (uint32_t s = 0; s < view->SnapshotCount(); ++s) {
    const MixerSnapshotRecord snapshot = view->Snapshot(s);
    FUZZ_CHECK(snapshot.valueCount >= parameters);
    FUZZ_CHECK(Inside(snapshot.values, 4 * uint64_t{snapshot.valueCount}));
    FUZZ_CHECK(Inside(snapshot.overrideTypes, 4 * uint64_t{snapshot.overrideCount}));
    FUZZ_CHECK(Inside(snapshot.overrideParameters, 4 * uint64_t{snapshot.overrideCount}));
    for (uint32_t o = 0; o < snapshot.overrideCount; ++o)
      FUZZ_CHECK(view->U32(snapshot.overrideParameters + 4 * o) < parameters);
  }
  for (uint32_t x = 0; x < view->ExposedCount(); ++x) FUZZ_CHECK(view->ExposedParameter(x) < parameters);
  delete view;
  return 0;
}
