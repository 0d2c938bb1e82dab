#pragma once
// A sound emitter on a game object: its clip, playback settings, distance attenuation and the four curves
// over normalized distance. It plays its clip on a main channel and one-shots on channels of their own,
// all routed through two kit groups of its own ("ASrcDryGroup" under "ASrcWetGroup") into the audio
// manager's groups, and hands its 3D values to the channels once per frame or fixed step. Main thread
// only, but for the attenuation the kit's mixing thread reads through the rolloff callback.
#include <atomic>
#include <cstdint>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/NamedPPtr.h"

class AudioClip;
class AudioMixerObject;
struct AudioMixerGroupObject;

// The distance model of a source, apart from any object: what the rolloff, the curves and the reverb
// send make of a distance. The source and its benchmark share it.
namespace audio_distance {
// The gain of rolloffMode at distance d (0 inverse, 1 linear, 2 the curve, others 1), clamped to 0..1;
// rolloffScale is the audio manager's "Rolloff Scale" (mode 0 only).
float Rolloff(int32_t mode, float minDistance, float maxDistance, float rolloffScale, AnimationCurve& curve,
              float distance);
// A distance curve's value at d: a one-key curve (or a MaxDistance that is not positive) is its first key.
float CurveValue(AnimationCurve& curve, float maxDistance, float distance);
// The spread value as the kit's angle: below 0 none, above 1 the whole circle.
float SpreadDegrees(float value);
// The reverb send level as the room level of the channel's reverb properties, in millibels.
int32_t RoomLevel(float mix);
}  // namespace audio_distance

// Its stored data starts with Behaviour's fields ("m_GameObject", "m_Enabled"), which its base streams.
class AudioSource : public AudioBehaviour, public AudioPlayback {
 public:
  using Super = AudioBehaviour;
  static constexpr int kStaticClassID = kClassIDAudioSource;
  static constexpr int kSerializedVersion = 4;
  // "rolloffMode" of a source attenuated by its own rolloff curve.
  static constexpr int32_t kRolloffCustom = 2;
  // The meta flags of "m_PlayOnAwake".
  static constexpr uint32_t kPlayOnAwakeMetaFlags = 0x800;

  AudioSource(MemLabel label, CreationMode mode);
  ~AudioSource() override;

  int GetClassID() const override { return kClassIDAudioSource; }
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;
  static void InitializeClass();

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  // Playback. delay: 0 at once, < 0 that many seconds from now, > 0 an absolute time on the DSP time
  // line without paused time.
  void Play(double delay);
  void PlayOneShot(AudioClip& clip, float volumeScale);
  void Stop(bool stopOneShots);
  bool IsPlaying();
  void SetClip(AudioClip* clip);
  AudioClip* GetClip() const;
  void SetVolume(float volume);
  float GetVolume() const { return m_Volume; }
  void SetPitch(float pitch);
  float GetPitch() const { return m_Pitch; }
  void SetLoop(bool loop);
  void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
  void SetSpatialBlend(float blend);
  void SetDopplerLevel(float level);
  void SetPriority(int32_t priority);
  void SetMinDistance(float distance);
  void SetMaxDistance(float distance);
  void SetMute(bool mute);
  void SetSpatialize(bool spatialize);

  // The engine's side.
  void ApplyParameters();
  void CreateChannelGroups();
  void ApplyOutputRouting();
  void AttachFilterDSPs();
  // The filter units of the game object's components, in component order: the built-in filters' (made
  // on demand) and the script filters' (made on demand with create). False when there is none.
  bool GetFilterDSPs(dynamic_array<audiokit::DSP*>& filters, bool create);
  void UpdateEffectActivation(bool force);
  void UpdatePauseState();
  void UpdateChannels3D();
  void OnChannelEnded(SoundChannelInstance* instance);
  void CleanupAudio();
  audiokit::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
  void* GetSpatializerData() const { return m_SpatializerData; }
  // The distance model at the listener's present distance (main thread).
  float CalculateRolloff(float distance);
  float Calculate3DAttenuation();
  // What the kit's rolloff callback answers: the attenuation of the last 3D pass or parameter change.
  float GetMixerAttenuation() const { return m_MixerAttenuation.load(std::memory_order_relaxed); }
  float GetListenerDistance() const;

  // The audio manager's calls.
  void PlaybackUpdate() override;
  void PlaybackFixedUpdate() override;
  void PlaybackPauseChanged() override { UpdatePauseState(); }
  void PlaybackScheduledStart(bool hasDelay, uint64_t start) override;

  // Behaviour's live state.
  void AddToManager() override;
  void RemoveFromManager() override;

  const SoundChannel& GetMainChannel() const { return m_Channel; }
  int GetOneShotCount() const;
  audiokit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
  audiokit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
  bool HasScheduledStart() const { return m_HasScheduledStart; }
  audiokit::DSP* GetPlayingDSP() const { return m_PlayingDSP; }
  const Vector3f& GetLastPosition() const { return m_LastPosition; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Rebuilds the rolloff curve of a version-1 source from its volume, MaxDistance and the three legacy
  // attenuation values; the key times are distances.
  void ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume);
  // Version-2 curves ran over distance; later ones run over distance / MaxDistance.
  void RescaleDistanceCurves();

  bool WasLoadedFromLegacyData() const { return m_LoadedFromLegacyData; }

  NamedPPtr<"PPtr<AudioMixerGroup>"> m_OutputAudioMixerGroup;
  NamedPPtr<"PPtr<AudioClip>"> m_AudioClip;
  bool m_PlayOnAwake = true;
  float m_Volume = 1.0f;
  float m_Pitch = 1.0f;
  bool m_Loop = false;
  bool m_Mute = false;
  bool m_Spatialize = false;
  int32_t m_Priority = 128;
  float m_DopplerLevel = 1.0f;
  float m_MinDistance = 1.0f;
  float m_MaxDistance = 500.0f;
  float m_Pan2D = 0.0f;
  int32_t m_RolloffMode = 0;
  bool m_BypassEffects = false;
  bool m_BypassListenerEffects = false;
  bool m_BypassReverbZones = false;
  AnimationCurve m_RolloffCustomCurve;
  AnimationCurve m_PanLevelCustomCurve;
  AnimationCurve m_SpreadCustomCurve;
  AnimationCurve m_ReverbZoneMixCustomCurve;

 private:
  template <class TransferFunction>
  void TransferLegacyLayout(TransferFunction& transfer);

  struct OneShotNode {
    IntrusiveListNode<OneShotNode> node{this};
    SoundChannel channel;
  };

  // Play's step without a clip: the first filter unit of the game object on the main channel, when it
  // is a script filter that no listener holds.
  bool PlayFirstScriptFilter(AudioManager& manager);
  static bool HeldByListener(audiokit::DSP* dsp);
  // The mixer of OutputAudioMixerGroup when the group and its mixer resolve, with the group; else null.
  AudioMixerObject* GetOutputMixer(const AudioMixerGroupObject** group) const;
  void WakeOutputMixer();
  // The world position of the game object (the origin without a transform).
  Vector3f GetWorldPosition() const;
  bool IsActive() const { return IsAddedToManager(); }
  void Update3DAttributes(SoundChannel& channel, const Vector3f& position, const Vector3f& velocity, float distance);
  static float DistanceToListener(const Vector3f& position);
  Vector3f PassVelocity(const Vector3f& position);
  void ReleaseSpatializer();
  void UpdateSpatializerMatrices();
  void ApplySpatialParameters(SoundChannelInstance& channel, float distance);
  void ApplyReverbMix(SoundChannelInstance& channel, float distance);
  // The cutoff of the object's low-pass filter from its distance curve at the listener's distance.
  void ApplyLowPassCurve(float distance);
  void PublishAttenuation(float distance);
  // Every live channel of the source: the main one, then the one-shots.
  template <class Call>
  void ForEachInstance(Call call);
  void ShiftScheduledStart(uint64_t ticks);
  bool AreAllChannelsVirtual();

  // Set by a read of an older layout; the audio code repairs such sources after loading.
  bool m_LoadedFromLegacyData = false;

  SoundChannel m_Channel;
  IntrusiveList<OneShotNode> m_OneShots;
  audiokit::ChannelGroup* m_dryGroup = nullptr;
  audiokit::ChannelGroup* m_wetGroup = nullptr;
  audiokit::DSP* m_PlayingDSP = nullptr;
  // The spatializer plug-in's instance on the dry group, and its per-source record (the plug-in's).
  audiokit::DSP* m_SpatializerDSP = nullptr;
  void* m_SpatializerData = nullptr;
  bool m_HasScheduledStart = false;
  int m_VelocityUpdateMode = 0;
  Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
  uint64_t m_PauseDSPClock = 0;
  // Written by the main thread, read by the kit's mixing thread in the rolloff callback.
  std::atomic<float> m_MixerAttenuation{1.0f};
};

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (TransferFunction::IsReading()) {
    if (!transfer.IsCurrentVersion()) m_LoadedFromLegacyData = true;
    if (transfer.IsOldVersion(1)) {
      TransferLegacyLayout(transfer);
      return;
    }
  }
  transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
  transfer.Transfer(m_AudioClip, "m_audioClip");
  transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", kPlayOnAwakeMetaFlags);
  transfer.Align();
  transfer.Transfer(m_Volume, "m_Volume");
  transfer.Transfer(m_Pitch, "m_Pitch");
  transfer.Transfer(m_Loop, "Loop");
  transfer.Transfer(m_Mute, "Mute");
  transfer.Transfer(m_Spatialize, "Spatialize");
  transfer.Align();
  transfer.Transfer(m_Priority, "Priority");
  transfer.Transfer(m_DopplerLevel, "DopplerLevel");
  transfer.Transfer(m_MinDistance, "MinDistance");
  transfer.Transfer(m_MaxDistance, "MaxDistance");
  transfer.Transfer(m_Pan2D, "Pan2D");
  transfer.Transfer(m_RolloffMode, "rolloffMode");
  transfer.Transfer(m_BypassEffects, "BypassEffects");
  transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
  transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
  transfer.Align();
  transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
  transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
  transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
  transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsOldVersion(2)) RescaleDistanceCurves();
  }
}

// Version 1 had no curves: a rolloff factor between two volume limits, and nothing after "Loop".
template <class TransferFunction>
void AudioSource::TransferLegacyLayout(TransferFunction& transfer) {
  float minVolume = 0.0f;
  float maxVolume = 1.0f;
  float rolloffFactor = 1.0f;
  transfer.Transfer(m_AudioClip, "m_audioClip");
  transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
  transfer.Transfer(m_Volume, "m_Volume");
  transfer.Transfer(m_Pitch, "m_Pitch");
  transfer.Transfer(minVolume, "m_MinVolume");
  transfer.Transfer(maxVolume, "m_MaxVolume");
  transfer.Transfer(rolloffFactor, "m_RolloffFactor");
  transfer.Transfer(m_Loop, "Loop");
  ConvertLegacyRolloff(rolloffFactor, minVolume, maxVolume);
  m_RolloffMode = kRolloffCustom;
}
