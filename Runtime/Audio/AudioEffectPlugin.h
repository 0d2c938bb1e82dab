#pragma once
// The host of native audio effects: a definition a plug-in (or the engine itself) supplies is wrapped
// into a kit unit description, and every instance is an ordinary kit unit whose callbacks forward to
// the definition with a small state record. The records below are the plug-ins' binary interface: their
// offsets are fixed and pinned by the static_asserts.
//
// Threads: definitions are made, listed and instantiated on the main thread; the kit calls the unit's
// read callback on its mixing thread, which alone touches the state after creation.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"

struct AudioHostClock;
struct AudioEffectState;

// Every callback answers 0 for success; anything else is a failure.
using AudioEffectCallback = int (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int (*)(AudioEffectState* state, float* in, float* out, unsigned length,
                                           int inChannels, int outChannels);
using AudioEffectSetPositionCallback = int (*)(AudioEffectState* state, unsigned position);
using AudioEffectSetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float value);
using AudioEffectGetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float* value,
                                                     char* valueText);
using AudioEffectGetFloatBufferCallback = int (*)(AudioEffectState* state, const char* name, float* buffer,
                                                  int count);

struct AudioEffectParameterDefinition {
  char name[16];
  char unit[16];
  const char* description;
  float minimum;
  float maximum;
  float defaultValue;
  float displayScale;
  float displayExponent;
  uint8_t padding[4];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64);
static_assert(offsetof(AudioEffectParameterDefinition, description) == 32);
static_assert(offsetof(AudioEffectParameterDefinition, minimum) == 40);
static_assert(offsetof(AudioEffectParameterDefinition, defaultValue) == 48);

enum : uint32_t {
  kAudioEffectFlagSideChainTarget = 1u << 0,
  kAudioEffectFlagSpatializer = 1u << 1,
};

struct AudioEffectDefinition {
  uint32_t structSize;           // 136 for the engine's own definitions
  uint32_t parameterStructSize;  // 64
  uint8_t unread[12];
  uint32_t parameterCount;
  uint32_t flags;  // kAudioEffectFlag...
  uint32_t padding;
  char name[32];
  AudioEffectCallback create;
  AudioEffectCallback release;
  AudioEffectCallback reset;
  AudioEffectProcessCallback process;
  AudioEffectSetPositionCallback setPosition;
  AudioEffectParameterDefinition* parameters;
  AudioEffectSetFloatParameterCallback setFloatParameter;
  AudioEffectGetFloatParameterCallback getFloatParameter;
  AudioEffectGetFloatBufferCallback getFloatBuffer;  // for the plug-in's own readers; the host never calls it
};
static_assert(sizeof(AudioEffectDefinition) == 136);
static_assert(offsetof(AudioEffectDefinition, parameterCount) == 20);
static_assert(offsetof(AudioEffectDefinition, flags) == 24);
static_assert(offsetof(AudioEffectDefinition, name) == 32);
static_assert(offsetof(AudioEffectDefinition, create) == 64);
static_assert(offsetof(AudioEffectDefinition, process) == 88);
static_assert(offsetof(AudioEffectDefinition, parameters) == 104);
static_assert(offsetof(AudioEffectDefinition, getFloatBuffer) == 128);

constexpr uint32_t kAudioEffectStateSize = 80;
constexpr uint32_t kAudioEffectHostVersion = 0x10300;
enum : uint32_t {
  kAudioEffectStateFlagRunning = 1u << 0,  // copied from AudioHostClock
  kAudioEffectStateFlagPaused = 1u << 1,   // copied from AudioHostClock
  kAudioEffectStateFlagMuted = 1u << 2,    // the effect's mixer group is muted
  kAudioEffectStateFlagSideChainTarget = 1u << 3,
};

struct AudioEffectPlugin;

// What a plug-in receives in every call; it sees the first 80 bytes.
struct AudioEffectState {
  uint32_t structSize;  // always kAudioEffectStateSize
  uint32_t sampleRate;
  uint64_t currentDSPTick;
  uint64_t previousDSPTick;
  float* sideChainBuffer;
  void* effectData;
  uint32_t flags;  // kAudioEffectStateFlag...
  uint32_t padding0;
  AudioHostClock* hostClock;
  void* spatializerData;
  uint32_t dspBufferLength;
  uint32_t hostVersion;
  uint8_t padding1[8];
  // The engine's own.
  AudioEffectPlugin* plugin;
  audiokit::DSP* dsp;
};
static_assert(offsetof(AudioEffectState, currentDSPTick) == 8);
static_assert(offsetof(AudioEffectState, sideChainBuffer) == 24);
static_assert(offsetof(AudioEffectState, flags) == 40);
static_assert(offsetof(AudioEffectState, hostClock) == 48);
static_assert(offsetof(AudioEffectState, spatializerData) == 56);
static_assert(offsetof(AudioEffectState, hostVersion) == 68);
static_assert(offsetof(AudioEffectState, plugin) == kAudioEffectStateSize);
constexpr size_t kAudioEffectStateAllocation = 128;
static_assert(sizeof(AudioEffectState) <= kAudioEffectStateAllocation);

// A spatializer's distance attenuation: 0 means gain holds the gain to use instead of the engine's.
using AudioSpatializerAttenuation = int (*)(AudioEffectState* state, float* gain, float distance, float engineGain);

// A spatializer's per-instance data: the listener's and the source's matrices (identity until the
// source fills them), then the values the source writes each 3D pass and the plug-in's callback.
struct AudioSpatializerData {
  float listenerMatrix[16];  // the listener's world-to-local matrix
  float sourceMatrix[16];    // the source's local-to-world matrix
  float spatialBlend;
  float reverbZoneMix;
  float spread;  // degrees
  float stereoPan;
  AudioSpatializerAttenuation distanceAttenuation;  // set by the plug-in, or null
};
static_assert(sizeof(AudioSpatializerData) == 152);
static_assert(offsetof(AudioSpatializerData, spatialBlend) == 128);
static_assert(offsetof(AudioSpatializerData, distanceAttenuation) == 144);

// The wrapper of one definition, shared by its handle and every unit made from it.
struct AudioEffectPlugin {
  audiokit::DSPDescription description;
  AudioEffectDefinition definition;
  AudioEffectParameterDefinition* parameters;
  audiokit::DSPParameterDescription* kitParameters;
  std::atomic<int> references;
};

struct EffectPluginHandle {
  AudioEffectPlugin* plugin;
  bool keep;
};
static_assert(sizeof(EffectPluginHandle) == 16);

// A fresh handle with one reference to a new wrapper of the definition; null when memory ran out.
EffectPluginHandle* MakeEffectPlugin(const AudioEffectDefinition& definition);
// Drops the handle's reference and frees the handle.
void ReleaseEffectPlugin(EffectPluginHandle* handle);

// The unit of the handle's definition: effectData and sideChainBuffer go into its state, which hands a
// spatializer's data back through spatializerData when asked. Null when the kit refused it.
audiokit::DSP* CreateEffectDSP(EffectPluginHandle& handle, audiokit::System& system, void* effectData,
                               float* sideChainBuffer, void** spatializerData = nullptr);
// The state the host keeps on a unit made by CreateEffectDSP, else null.
AudioEffectState* GetEffectState(audiokit::DSP* dsp);

// Where the definitions of the native plug-ins come from: the number of plug-ins, and for each its
// definitions (count returned, array through list). Installed by whoever owns the plug-in registry;
// without one there are no plug-in effects.
struct NativeAudioEffectSource {
  size_t (*pluginCount)() = nullptr;
  int (*definitions)(size_t plugin, AudioEffectDefinition*** list) = nullptr;
};
void SetNativeAudioEffectSource(const NativeAudioEffectSource& source);

// The known definitions, refreshed from the plug-ins on every call: one handle per effect name (the
// first made), handles of definitions no longer offered released. Count 0 and null while audio is
// disabled or without definitions.
EffectPluginHandle** GetEffectPluginList(size_t* count);
// Appends every listed handle whose definition is a spatializer; answers how many it appended.
size_t GetSpatializerPlugins(EffectPluginHandle** out, size_t capacity);
// The spatializer named by the audio manager's m_SpatializerPlugin, or null.
EffectPluginHandle* FindSpatializerPlugin();
// Releases every listed handle (audio shutdown, tests).
void ReleaseEffectPluginList();
