/*
 * Keeps two managed float arrays alive for native code by pairing each with a garbage-collector
 * handle. Recreate sizes them from the kit's format under both locks, and FilterArrayOfLength
 * swaps the filter array when the block length asked for differs.
 */
#include "Runtime/Audio/AudioScriptBuffers.h"

#include <algorithm>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"

AudioScriptBuffers::~AudioScriptBuffers() {
  Free(m_PCMReadArray, m_PCMReadHandle);
  Free(m_FilterArray, m_FilterHandle);
}

ScriptingArrayPtr AudioScriptBuffers::NewFloatArray(int length, ScriptingGCHandle& handle) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  if (manager == nullptr || length <= 0) return nullptr;
  ScriptingArrayPtr array = ScriptingArrayNew(manager->GetCommonClasses().floatSingle, sizeof(float), length);
  // Only native code holds it between blocks: the handle keeps the collector from taking it.
  if (array != nullptr) handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(array));
  return array;
}

// The handle is freed only while a scripting runtime exists; both references are cleared either
// way, so a second call does nothing.
void AudioScriptBuffers::Free(ScriptingArrayPtr& array, ScriptingGCHandle& handle) {
  if (handle != 0 && GetScriptingManagerPtr() != nullptr) ScriptingGCHandleFree(handle);
  handle = 0;
  array = nullptr;
}

void AudioScriptBuffers::Recreate(audiokit::System* system) {
  if (system == nullptr || GetScriptingManagerPtr() == nullptr) return;
  unsigned bufferLength = 0;
  system->getDSPBufferSize(&bufferLength, nullptr);
  int outputChannels = 0;
  int maxInputChannels = 0;
  system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
  // With 1024 frames, 2 output and 6 input channels, the filter array gets 1024 * 6 = 6144 floats.
  const int channels = std::max(outputChannels, maxInputChannels);
  std::lock_guard<std::recursive_mutex> process(m_ProcessLock);
  std::lock_guard<std::recursive_mutex> read(m_ReadLock);
  Free(m_PCMReadArray, m_PCMReadHandle);
  Free(m_FilterArray, m_FilterHandle);
  m_PCMReadArray = NewFloatArray(kPCMReadArrayLength, m_PCMReadHandle);
  m_FilterArray = NewFloatArray(static_cast<int>(bufferLength) * channels, m_FilterHandle);
}

ScriptingArrayPtr AudioScriptBuffers::FilterArrayOfLength(int length) {
  if (m_FilterArray != nullptr && ScriptingArrayLength(m_FilterArray) == static_cast<uint32_t>(length))
    return m_FilterArray;
  // The new array is made before the old one is freed, so a failed allocation leaves the current
  // array in place.
  ScriptingGCHandle handle = 0;
  ScriptingArrayPtr array = NewFloatArray(length, handle);
  if (array == nullptr) return nullptr;
  Free(m_FilterArray, m_FilterHandle);
  m_FilterArray = array;
  m_FilterHandle = handle;
  return array;
}
