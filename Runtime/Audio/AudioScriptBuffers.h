#pragma once
// The managed float arrays that audio hands to scripts: a PCM-read array of 4096 floats for the clips'
// reader callbacks, and the filter array that every script filter fills with its block, works on in place
// and hands back. Two recursive locks guard them: the process lock, held by a script filter for its whole
// block (so filters run one at a time), and the read lock of the PCM reader. Making the arrays again
// takes both, the process lock first.
#include <mutex>

#include "Runtime/Mono/ScriptingTypes.h"

namespace audiokit {
class System;
}

class AudioScriptBuffers {
 public:
  static constexpr int kPCMReadArrayLength = 4096;

  AudioScriptBuffers() = default;
  ~AudioScriptBuffers();
  AudioScriptBuffers(const AudioScriptBuffers&) = delete;
  AudioScriptBuffers& operator=(const AudioScriptBuffers&) = delete;

  // Makes both arrays again: the filter array with the kit's DSP buffer length times the larger of its
  // output and maximum input channel counts. Nothing without a scripting runtime or a kit system.
  void Recreate(audiokit::System* system);

  // The filter array when it has length floats, else one of that length that replaces it, so that a
  // steady block size finds its array every time. The process lock must be held; null when no array can
  // be made.
  ScriptingArrayPtr FilterArrayOfLength(int length);
  ScriptingArrayPtr GetFilterArray() const { return m_FilterArray; }
  ScriptingArrayPtr GetPCMReadArray() const { return m_PCMReadArray; }

  std::recursive_mutex& ProcessLock() { return m_ProcessLock; }
  std::recursive_mutex& ReadLock() { return m_ReadLock; }

 private:
  static ScriptingArrayPtr NewFloatArray(int length, ScriptingGCHandle& handle);
  static void Free(ScriptingArrayPtr& array, ScriptingGCHandle& handle);

  std::recursive_mutex m_ProcessLock;
  std::recursive_mutex m_ReadLock;
  ScriptingArrayPtr m_PCMReadArray = nullptr;
  ScriptingGCHandle m_PCMReadHandle = 0;
  ScriptingArrayPtr m_FilterArray = nullptr;
  ScriptingGCHandle m_FilterHandle = 0;
};
