#pragma once
// One playing (or about to play) voice of a sound. The kit channel may not exist yet: a play asked for
// while the sound still opens, or deferred by the kit, gets its instance at once and its kit channel
// later. Parameters set before then wait in a buffer and reach the kit channel in a fixed order when it
// arrives. The instance combines the owner's volume, pitch and pause into the kit's, and destroys
// itself when the kit ends its channel. Callers hold it through SoundChannel, a weak handle.
#include <atomic>
#include <cstdint>

#include "Runtime/Audio/SoundManager.h"

class AudioSource;

class SoundChannel {
 public:
  SoundChannel() = default;
  SoundChannel(const SoundChannel& other);
  explicit SoundChannel(SoundChannelInstance* instance);
  ~SoundChannel();
  SoundChannel& operator=(const SoundChannel& other);
  void Release();
  static SoundChannel Create(SoundHandle sound, bool paused);
  SoundChannelInstance* operator->() const;
  SoundChannelInstance* GetInstance() const;
  bool IsEmpty() const { return GetInstance() == nullptr; }

 private:
  WeakTargetRecord<SoundChannelInstance>* m_Record = nullptr;
};

class SoundChannelSharedDefs {};

class SoundChannelInstance : public SoundChannelSharedDefs {
 public:
  static constexpr uint32_t kChannelOneShot = 1;

  struct ParameterBuffer {
    struct Vector {
      float x = 0, y = 0, z = 0;
    };
    Vector pos, vel;
    float dopplerlevel = 0, minDist = 0, maxDist = 0, panlevel = 0, spread = 0;
    audiokit::ChannelGroup* group = nullptr;
    uint32_t delayhi[4] = {}, delaylo[4] = {};
    float pan = 0;
    uint32_t position_pcm = 0;
    int32_t priority = 0;
    bool mute = false, loop = false;
    // Dirty flags, one per parameter (per delay element), and the buffer's pending flag.
    bool posDirty = false, velDirty = false, dopplerlevelDirty = false, minDistDirty = false, maxDistDirty = false,
         panlevelDirty = false, spreadDirty = false, groupDirty = false, delayhiDirty[4] = {}, delayloDirty[4] = {},
         panDirty = false, position_pcmDirty = false, priorityDirty = false, muteDirty = false, loopDirty = false;
    bool pending = false;

    void Apply(audiokit::Channel* channel);
  };

  SoundChannelInstance(SoundHandle sound, bool paused);
  virtual ~SoundChannelInstance();
  SoundChannelInstance(const SoundChannelInstance&) = delete;
  SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

  void SetFMODChannel(audiokit::Channel* channel);
  void ApplyBufferedParameters();
  void UpdateVolume();
  void UpdatePitch();
  void UpdatePauseState();
  void Stop();
  void Update();
  // Update's work without its thread check, for the manager's walk, which has made that check once.
  void RetryPosition();
  static audiokit::Result FMODChannelCallback(audiokit::Channel* channel, int32_t type, void* data1, void* data2);

  audiokit::Result set3DAttributes(const ParameterBuffer::Vector* position, const ParameterBuffer::Vector* velocity);
  audiokit::Result set3DDopplerLevel(float level);
  audiokit::Result set3DMinMaxDistance(float minimum, float maximum);
  audiokit::Result set3DPanLevel(float level);
  audiokit::Result set3DSpread(float angle);
  audiokit::Result setChannelGroup(audiokit::ChannelGroup* group);
  audiokit::Result setDelay(int32_t type, uint32_t high, uint32_t low);
  audiokit::Result setMute(bool mute);
  audiokit::Result setPan(float pan);
  audiokit::Result setPriority(int priority);
  audiokit::Result SetPositionPCM(uint32_t position);
  audiokit::Result SetLoop(bool loop);
  audiokit::Result getDelay(int32_t type, uint32_t* high, uint32_t* low);
  audiokit::Result isPlaying(bool* playing);
  audiokit::Result isVirtual(bool* isVirtual);

  audiokit::Channel* GetFMODChannel() const { return m_FMODChannel; }
  const SoundHandle& GetSound() const { return m_Sound; }
  bool IsWaiting() const { return m_PendingNode.IsInList(); }

  ParameterBuffer m_Buffer;
  SoundUserDataGeneric m_UserData;
  audiokit::Channel* m_FMODChannel = nullptr;
  SoundHandle m_Sound;
  IntrusiveListNode<SoundChannelInstance> m_SoundNode{this};
  IntrusiveListNode<SoundChannelInstance> m_PendingNode{this};
  IntrusiveListNode<SoundChannelInstance> m_ManagerNode{this};
  float m_ChannelVolume = 1.0f;
  float m_OneShotVolumeScale = 1.0f;
  float m_Pitch = 1.0f;
  float m_BaseFrequency = 1.0f;
  bool m_Paused = false;
  bool m_StoppedWhileWaiting = false;
  // The owning source; the kit's rolloff callback reads it on the mixing thread.
  std::atomic<AudioSource*> m_AudioSource{nullptr};
  uint32_t m_ChannelFlags = 0;
  WeakTargetRecord<SoundChannelInstance>* m_Record = nullptr;
};
