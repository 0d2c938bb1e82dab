#pragma once
// The runtime of one audio mixer, built from its compiled constant: a kit channel group per mixer group
// under a muted "MuteGroup", the effect units on them, the per-frame evaluation of snapshot transitions
// into group gains, pitches, wet levels and effect parameters, mute and solo, the routing of the mixer's
// output, and the suspension of a mixer nothing plays into.
//
// Main thread only; the units it places run on the kit's mixing thread (AudioMixerEffects.h).
#include <cstddef>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/mixer/AudioMixerConstant.h"
#include "Runtime/Audio/mixer/AudioMixerEffects.h"

// Where every array of a mixer's runtime comes from.
class AudioMixerAllocator {
 public:
  virtual ~AudioMixerAllocator() = default;
  virtual void* AllocateMixerMemory(size_t size, size_t alignment) = 0;
  virtual void FreeMixerMemory(void* memory) = 0;
};

class AudioMixerObject;

// What the runtime needs of an AudioMixerGroup object.
struct AudioMixerGroupObject {
  AudioMixerObject* mixer = nullptr;  // null: the reference does not resolve
  uint32_t identifier[4] = {};
};

// How a stored reference reaches a mixer group: the asset side, once it registers the mixer classes,
// answers the group object an instance ID names (null when it names none). Until then nothing answers,
// so no reference resolves and sources play into the audio manager's groups. Main thread only.
using AudioMixerGroupResolver = const AudioMixerGroupObject* (*)(int32_t instanceID);
void SetAudioMixerGroupResolver(AudioMixerGroupResolver resolver);
// The group object of an instance ID, or null (0, no resolver, or nothing by that ID).
const AudioMixerGroupObject* ResolveAudioMixerGroup(int32_t instanceID);

struct AudioMixerMemory;

// What the runtime needs of an AudioMixer object; the asset side answers it.
class AudioMixerObject : public AudioMixerAllocator {
 public:
  virtual const char* GetMixerName() const = 0;
  // The compiled block and its size, built on the first request and kept; null when it cannot be built.
  virtual const void* GetMixerConstant(size_t* size) = 0;
  virtual uint32_t GetStartSnapshotIndex() const = 0;
  // Runs once the runtime exists.
  virtual void OnMixerRuntimeCreated() {}
  virtual bool GetEnableSuspend() const = 0;
  virtual float GetSuspendThresholdDecibels() const = 0;
  virtual bool GetUpdatesWithUnscaledTime() const = 0;
  // The group the output goes to; null for the audio manager's "FX_UseVol".
  virtual const AudioMixerGroupObject* GetOutputGroup() const = 0;

  AudioMixerMemory* m_Runtime = nullptr;
  // "Mixer is not initialized" was logged since the runtime last existed.
  bool m_ReportedUninitialized = false;
};

struct AudioMixerMemory {
  AudioMixerConstantView constant;
  AudioMixerAllocator* allocator = nullptr;
  audiokit::System* system = nullptr;
  uint32_t groupCount = 0;
  uint32_t effectCount = 0;
  audiokit::ChannelGroup** groups = nullptr;
  audiokit::DSP** vuDSPs = nullptr;
  MixerFaderState* faderStates = nullptr;
  MixerFaderState* vuStates = nullptr;
  MixerEffectRuntime* effects = nullptr;
  uint32_t parameterCount = 0;
  float* startValues = nullptr;
  float* currentValues = nullptr;
  float* appliedValues = nullptr;
  uint8_t* changed = nullptr;
  uint32_t exposedCount = 0;
  float* exposedValues = nullptr;  // -infinity: not set
  float progress = 1.0f;
  float duration = 0.0f;
  float* blendTargets = nullptr;
  bool blend = false;
  uint32_t targetSnapshot = 0;
  uint8_t* groupMuted = nullptr;
  audiokit::ChannelGroup* muteGroup = nullptr;
  float* sendBuffers = nullptr;
  size_t sendBufferFloats = 0;  // of one side-chain buffer
  uint32_t sendBuffersGiven = 0;
};

// The runtime over a constant of `size` bytes; null when the block does not hold together or the kit
// could not make its groups.
AudioMixerMemory* CreateAudioMixerMemory(const void* constant, size_t size, audiokit::System& system,
                                         AudioMixerAllocator& allocator, uint32_t startSnapshot, bool enableSuspend);
// One evaluation: the transition advanced by delta, changed values sent to the kit, then the suspend
// decision against the power threshold.
void UpdateAudioMixerMemory(AudioMixerMemory& memory, float delta, float threshold);
void DestroyAudioMixerMemory(AudioMixerMemory* memory);
int FindGroupIndex(const AudioMixerMemory& memory, const uint32_t identifier[4]);
void SetGroupMuted(AudioMixerMemory& memory, uint32_t group, bool muted);
void SetProcessingSuspended(AudioMixerMemory& memory, bool suspended);
bool IsAnyChannelPlaying(audiokit::ChannelGroup* group);
// The bypass an effect should have with the wet level it holds.
void ApplyEffectBypass(AudioMixerMemory& memory);

// The mixer-object operations the audio manager and the sources call. Each does nothing (false, null)
// while audio is disabled or the kit is not running.
bool EnsureMixerInitialized(AudioMixerObject& mixer);
void UpdateMixer(AudioMixerObject& mixer, float delta);
audiokit::ChannelGroup* GetGroupChannelGroup(AudioMixerObject& mixer, const uint32_t identifier[4]);
void ReconnectOutput(AudioMixerObject& mixer);
void UnsuspendProcessing(AudioMixerObject& mixer);
void ApplyMuteSolo(AudioMixerObject& mixer);
void ApplyEffectBypass(AudioMixerObject& mixer);
void ReleaseMixerMemory(AudioMixerObject& mixer);
