// Method bodies of the audio filter scripts of the bridge's tests.
#include <mutex>

#include "AudioFilterScriptState.h"
#include "BridgeScripts.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

// Bodies for the scripts' filter methods, each handed the block as a managed float array. The
// negating body flips the samples in place, the throwing one flips them and then raises, and the
// recording one notes what it saw in a list shared with the tests. The remaining two do nothing.
void Negate(TravikArray* data) {
  float* samples = static_cast<float*>(TravikArrayElements(data));
  for (uint32_t i = 0; i < data->length; ++i) samples[i] = -samples[i];
}

}  // namespace

void Bridge_Scripts_NegatingFilter_OnAudioFilterRead(Bridge_Scripts_NegatingFilter_o*, TravikArray* data, int32_t,
                                                     const MethodInfo*) {
  Negate(data);
}

void Bridge_Scripts_RecordingFilter_OnAudioFilterRead(Bridge_Scripts_RecordingFilter_o*, TravikArray* data,
                                                      int32_t channels, const MethodInfo*) {
  // An empty block has no first element, so 0 is noted for it. The array is read before the lock,
  // which guards just the shared list.
  const float first = data->length > 0 ? static_cast<float*>(TravikArrayElements(data))[0] : 0.0f;
  std::lock_guard<std::mutex> lock(bridge_test::g_FilterBlocksMutex);
  bridge_test::g_FilterBlocks.push_back({data, data->length, channels, first});
}

void Bridge_Scripts_ThrowingFilter_OnAudioFilterRead(Bridge_Scripts_ThrowingFilter_o*, TravikArray* data, int32_t,
                                                     const MethodInfo*) {
  // What it did to the array before it threw must not reach the block.
  Negate(data);
  travik_raise_exception(
      travik_exception_from_name_msg(travik_get_corlib(), "System", "InvalidOperationException", "filter failed"));
}

void Bridge_Scripts_EmptyFilter_OnAudioFilterRead(Bridge_Scripts_EmptyFilter_o*, TravikArray*, int32_t, const MethodInfo*) {}

// Lacks the channel count, so it does not have the shape of a filter method.
void Bridge_Scripts_MisshapenFilter_OnAudioFilterRead(Bridge_Scripts_MisshapenFilter_o*, TravikArray*,
                                                      const MethodInfo*) {}
