#pragma once
// A script behaviour whose script has "OnAudioFilterRead" as an audio filter: a kit user unit whose read
// callback hands each block to the script in the audio manager's filter array (with the channel count)
// and takes the array back as the block. The unit joins the chain of a source on the same game object,
// or the listener's filters, or is played by a source without a clip. A new unit starts bypassed; the
// behaviour's enabling clears the bypass and its disabling sets it.
//
// The read callback runs on the kit's mixing thread, attached to the managed runtime for the call and
// holding the script buffers' process lock, so script filters run one at a time; everything else runs
// on the main thread. The audio module makes, hands out and destroys the records for the behaviours.
#include <atomic>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"

class AudioListener;
class AudioSource;
class MonoBehaviour;

class AudioCustomFilter {
 public:
  explicit AudioCustomFilter(MonoBehaviour& behaviour);
  virtual ~AudioCustomFilter();
  AudioCustomFilter(const AudioCustomFilter&) = delete;
  AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

  // Makes the unit when there is none (nothing while audio is disabled) and keeps the managed domain.
  void Init();
  // Stops a source playing the unit, then releases the unit; the record stays with its behaviour.
  void Cleanup();
  audiokit::DSP* GetOrCreateDSP();
  audiokit::DSP* GetDSP() const { return m_DSP; }

  MonoBehaviour& GetBehaviour() const { return *m_Behaviour; }
  bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }
  // The behaviour's enabled flag as the mixing thread reads it: copied on the main thread whenever the
  // bypass of the unit changes, which is what enabling and disabling the behaviour do.
  void PublishEnabled();

  // The filter a unit belongs to, or null for any other unit.
  static AudioCustomFilter* FromDSP(audiokit::DSP* dsp);

  AudioSource* m_PlayingSource = nullptr;
  AudioListener* m_AttachedListener = nullptr;
  uint8_t m_SavedBypassState = 0;

 private:
  static audiokit::Result ReadCallback(audiokit::DSPState* state, float* in, float* out, unsigned length,
                                       int inChannels, int outChannels);

  void* m_Domain = nullptr;
  audiokit::DSP* m_DSP = nullptr;
  MonoBehaviour* m_Behaviour;
  std::atomic<bool> m_InCallback{false};
  std::atomic<bool> m_BehaviourEnabled{false};
};
