#pragma once
// A sound emitter on a game object: its clip, playback settings, distance attenuation and the four curves
// over normalized distance, as its serialized layout holds them. Playback lives with the audio system.
#include <cstdint>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Objects/NamedPPtr.h"

// Its stored data starts with Behaviour's fields ("m_GameObject", "m_Enabled"), which its base streams.
class AudioSource : public AudioBehaviour {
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

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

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

  // Set by a read of an older layout; the audio code repairs such sources after loading.
  bool m_LoadedFromLegacyData = false;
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
