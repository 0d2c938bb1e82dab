/*
 * Turns a mixer's constant block into a running graph of kit channel groups and processing units,
 * and keeps that graph in step with snapshots, mutes and bypasses. Creation checks the block,
 * allocates the value arrays, builds groups and effects, and finishes with a first update. Each
 * update derives current parameter values from the snapshot or blend, compares them with those
 * last applied, and sends just the differences to the kit. The mixer object's operations create
 * the runtime on first need and then work on it. Group 0's meter state carries the detected level
 * and suspend countdown shared with the mixing thread.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

constexpr const char* kMixerReportPath = "Runtime/Audio/mixer/audiomixerruntime";
// Marks applied and exposed values that have not been set. It differs from any finite value, so a
// first comparison reports a change, and unlike NaN it equals itself, which the tests for it
// depend on.
constexpr float kMixerNotSet = -std::numeric_limits<float>::infinity();

// Kit failures inside the runtime go to the console, not the log; the work goes on.
bool MixerKitCheck(audiokit::Result result, int line) {
  if (result == audiokit::kOK) return true;
  ConsolePrintf("FMOD error in %s line %d: code=%s (%d)\n", kMixerReportPath, line, audiokit::ErrorString(result),
                static_cast<int>(result));
  return false;
}

void LogMixerError(const char* text, int line) {
  ReportLogMessage(text, 0, kMixerReportPath, line, kLogModeError, 0, 0, nullptr);
}

// Returns null both for a count of 0 and for a failed allocation, so a caller has to look at the
// count to tell them apart.
template <class T>
T* AllocateMixerArray(AudioMixerAllocator& allocator, size_t count) {
  if (count == 0) return nullptr;
  void* memory = allocator.AllocateMixerMemory(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T));
  if (memory == nullptr) return nullptr;
  std::memset(memory, 0, sizeof(T) * count);
  T* items = static_cast<T*>(memory);
  for (size_t i = 0; i < count; ++i) new (items + i) T();
  return items;
}

// The count must be the one the array was allocated with, since a destructor runs for each
// element. Null is accepted, which lets a half-built runtime be torn down by the same calls.
template <class T>
void FreeMixerArray(AudioMixerAllocator& allocator, T* items, size_t count) {
  if (items == nullptr) return;
  for (size_t i = 0; i < count; ++i) items[i].~T();
  allocator.FreeMixerMemory(items);
}

// Null is accepted because the lookup by name may find nothing.
bool IsSideChainPlugin(const EffectPluginHandle* handle) {
  return handle != nullptr && (handle->plugin->definition.flags & kAudioEffectFlagSideChainTarget) != 0;
}

// Compares names exactly; with duplicates the first in the list wins.
EffectPluginHandle* FindEffectPlugin(const char* name) {
  size_t count = 0;
  EffectPluginHandle** list = GetEffectPluginList(&count);
  for (size_t i = 0; i < count; ++i)
    if (std::strcmp(list[i]->plugin->definition.name, name) == 0) return list[i];
  return nullptr;
}

// A built-in unit: a temporary handle on the definition, one unit made from it, the handle let go (the
// unit keeps the wrapper alive).
audiokit::DSP* CreateBuiltIn(const AudioEffectDefinition& definition, audiokit::System& system, void* data,
                             float* sideChain) {
  EffectPluginHandle* handle = MakeEffectPlugin(definition);
  if (handle == nullptr) return nullptr;
  audiokit::DSP* dsp = CreateEffectDSP(*handle, system, data, sideChain);
  ReleaseEffectPlugin(handle);
  return dsp;
}

// Types 0 to 3 shape the path, 4 jumps as soon as some time has passed, and 5 jumps at the very
// end. From -80 to 0 at t = 0.25, type 0 gives -60, type 1 -67.5, type 2 -75 and type 3 -40. An
// unknown type keeps the start value.
float TransitionValue(int32_t type, float t, float start, float target) {
  float w = 0.0f;
  switch (type) {
    case 0: w = t; break;
    case 1: {
      const float s = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
      w = 3.0f * s * s - 2.0f * s * s * s;
      break;
    }
    case 2: w = t * t; break;
    case 3: w = std::sqrt(t); break;
    case 4: return t > 1e-9f ? target : start;
    case 5: return t < 1.0f ? start : target;
    default: break;
  }
  return start + w * (target - start);
}

// Kit effects and plug-ins are bypassed when they are inaudible or when their own or their group's
// bypass flag is set. A send is bypassed just when its level is exactly 0, which
// MixerDecibelToGain returns from -80 dB down; the bypass flags do not touch it. Other built-in
// units stay on, as the group gain and side-chain routing depend on them.
bool EffectBypassed(const AudioMixerMemory& memory, uint32_t index, float wet) {
  const MixerEffectRecord effect = memory.constant.Effect(index);
  const bool bypassable = effect.type >= 0 || (effect.type == kMixerEffectSend && wet == 0.0f);
  return bypassable && (wet == 0.0f || memory.constant.Group(effect.group).bypassEffects || effect.bypass);
}

// Reads the state first so that the kit is called just for a real change. If the read fails, the
// unit is left as it is.
void SetBypassWhenDifferent(audiokit::DSP* dsp, bool bypass, int readLine, int setLine) {
  bool current = false;
  if (!MixerKitCheck(dsp->getBypass(&current), readLine)) return;
  if (current != bypass) MixerKitCheck(dsp->setBypass(bypass), setLine);
}

// Uses the counts stored in the record, so these must not change after creation. Units hold
// pointers into the state arrays and send buffers, so units must be released before this runs.
void FreeMixerArrays(AudioMixerMemory& memory) {
  AudioMixerAllocator& allocator = *memory.allocator;
  FreeMixerArray(allocator, memory.groups, memory.groupCount);
  FreeMixerArray(allocator, memory.vuDSPs, memory.groupCount);
  FreeMixerArray(allocator, memory.faderStates, memory.groupCount);
  FreeMixerArray(allocator, memory.vuStates, memory.groupCount);
  FreeMixerArray(allocator, memory.effects, memory.effectCount);
  FreeMixerArray(allocator, memory.startValues, memory.parameterCount);
  FreeMixerArray(allocator, memory.currentValues, memory.parameterCount);
  FreeMixerArray(allocator, memory.appliedValues, memory.parameterCount);
  FreeMixerArray(allocator, memory.changed, memory.parameterCount);
  FreeMixerArray(allocator, memory.exposedValues, memory.exposedCount);
  FreeMixerArray(allocator, memory.blendTargets, memory.parameterCount);
  FreeMixerArray(allocator, memory.groupMuted, memory.groupCount);
  FreeMixerArray(allocator, memory.sendBuffers, memory.sendBufferFloats * memory.constant.SendBufferCount());
}

// Gives null when there is no manager, when audio is disabled or when the kit has no system. The
// operations below then return quietly, without reporting an uninitialised mixer.
AudioManager* RunningMixerAudioManager() {
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio || manager->GetKitSystem() == nullptr) return nullptr;
  return manager;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------------

AudioMixerMemory* CreateAudioMixerMemory(const void* constant, size_t size, audiokit::System& system,
                                         AudioMixerAllocator& allocator, uint32_t startSnapshot, bool enableSuspend) {
  // The block is checked whole before a single table of it is used.
  AudioMixerConstantView view(constant, size);
  // A non-null result rejects the block. Later code uses the block's parent, group and parameter
  // indices without testing them again.
  if (view.Check() != nullptr) return nullptr;

  // The record itself comes from the mixer's allocator and is built in place, so it needs an
  // explicit destructor call and the same allocator to free it.
  void* record = allocator.AllocateMixerMemory(sizeof(AudioMixerMemory), alignof(AudioMixerMemory));
  if (record == nullptr) return nullptr;
  AudioMixerMemory& memory = *new (record) AudioMixerMemory();
  memory.constant = view;
  memory.allocator = &allocator;
  memory.system = &system;
  const uint32_t groups = view.GroupCount();
  const uint32_t effects = view.EffectCount();
  const uint32_t parameters = view.ParameterCount();
  memory.groupCount = groups;
  memory.effectCount = effects;
  memory.parameterCount = parameters;
  memory.exposedCount = view.ExposedCount();
  // A start index past the end selects the last snapshot: 5 with 3 snapshots becomes 2.
  memory.targetSnapshot = startSnapshot < view.SnapshotCount() ? startSnapshot : view.SnapshotCount() - 1;

  unsigned bufferLength = 1024;
  int bufferCount = 0;
  int rate = 48000;
  int channels = 8;
  memory.groups = AllocateMixerArray<audiokit::ChannelGroup*>(allocator, groups);
  memory.vuDSPs = AllocateMixerArray<audiokit::DSP*>(allocator, groups);
  memory.faderStates = AllocateMixerArray<MixerFaderState>(allocator, groups);
  memory.vuStates = AllocateMixerArray<MixerFaderState>(allocator, groups);
  memory.effects = AllocateMixerArray<MixerEffectRuntime>(allocator, effects);
  memory.startValues = AllocateMixerArray<float>(allocator, parameters);
  memory.currentValues = AllocateMixerArray<float>(allocator, parameters);
  memory.appliedValues = AllocateMixerArray<float>(allocator, parameters);
  memory.changed = AllocateMixerArray<uint8_t>(allocator, parameters);
  memory.exposedValues = AllocateMixerArray<float>(allocator, memory.exposedCount);
  memory.blendTargets = AllocateMixerArray<float>(allocator, parameters);
  memory.groupMuted = AllocateMixerArray<uint8_t>(allocator, groups);
  // Arrays for effects, parameters and exposed values may be null when their count is 0. The group
  // arrays have no such exception, so a block without groups gets no runtime.
  const bool allocated = memory.groups != nullptr && memory.vuDSPs != nullptr && memory.faderStates != nullptr &&
                         memory.vuStates != nullptr && (effects == 0 || memory.effects != nullptr) &&
                         (parameters == 0 || (memory.startValues != nullptr && memory.currentValues != nullptr &&
                                              memory.appliedValues != nullptr && memory.changed != nullptr &&
                                              memory.blendTargets != nullptr)) &&
                         (memory.exposedCount == 0 || memory.exposedValues != nullptr) && memory.groupMuted != nullptr;
  // No kit object exists yet, so memory is all there is to give back. Failures further down go
  // through DestroyAudioMixerMemory, which also releases kit objects.
  if (!allocated) {
    FreeMixerArrays(memory);
    memory.~AudioMixerMemory();
    allocator.FreeMixerMemory(record);
    return nullptr;
  }

  // A mixer whose groups the kit cannot make has nowhere to play: it stays uninitialised.
  bool grouped = MixerKitCheck(system.createChannelGroup("MuteGroup", &memory.muteGroup), 208);
  // Stays muted for the life of the runtime: GetGroupChannelGroup hands it out in place of a muted
  // group.
  if (grouped) MixerKitCheck(memory.muteGroup->setMute(true), 209);
  int32_t format = 0, resampler = 0;
  int inputs = 0, bits = 0;
  // A failed call may have written some of the values, so both are set back to the defaults.
  if (!MixerKitCheck(system.getSoftwareFormat(&rate, &format, &channels, &inputs, &resampler, &bits), 213)) {
    rate = 48000;
    channels = 8;
  }
  // The side-chain buffers take whole blocks: without the kit's answer, room for the longest it makes.
  if (!MixerKitCheck(system.getDSPBufferSize(&bufferLength, &bufferCount), 216)) bufferLength = audiokit::kMaxDSPBufferLength;
  // Stops at the first group that fails and leaves the rest null, which the destruction allows
  // for.
  for (uint32_t g = 0; g < groups && grouped; ++g) {
    MixerFaderState& vu = memory.vuStates[g];
    // Group 0 alone is metered and can detect level, so it alone needs the coefficients; applying
    // a gain uses none of them.
    if (g == 0) {
      InitFaderState(vu, static_cast<float>(rate));
      vu.flags |= kFaderMetering;
    }
    vu.flags |= kFaderApplyGain;
    grouped = MixerKitCheck(system.createChannelGroup(view.GroupName(g), &memory.groups[g]), 235);
  }
  if (!grouped) {
    DestroyAudioMixerMemory(&memory);
    return nullptr;
  }
  // Parks the master group under the muted group, so the mixer is silent until ReconnectOutput
  // attaches it to an output.
  MixerKitCheck(memory.muteGroup->addGroup(memory.groups[0]), 241);
  // This needs its own loop after all groups exist, because a parent may have a higher index than
  // its child.
  for (uint32_t g = 1; g < groups; ++g)
    MixerKitCheck(memory.groups[view.Group(g).parent]->addGroup(memory.groups[g]), 247);

  // Side-chain buffers, handed out in effect order.
  memory.sendBufferFloats = static_cast<size_t>(bufferLength) * static_cast<size_t>(channels);
  memory.sendBuffers = AllocateMixerArray<float>(allocator, memory.sendBufferFloats * view.SendBufferCount());
  // Buffers are assigned in a pass of their own because a send can target an effect that comes
  // later in the order, and must find that effect's buffer already there.
  for (uint32_t e = 0; e < effects; ++e) {
    const MixerEffectRecord effect = view.Effect(e);
    bool owns = effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive;
    if (effect.type >= kMixerEffectFirstPlugin)
      owns = IsSideChainPlugin(FindEffectPlugin(view.EffectName(static_cast<uint32_t>(effect.type - kMixerEffectFirstPlugin))));
    // The pool was sized by the block's count: a plug-in past it goes without a buffer.
    if (!owns || memory.sendBuffers == nullptr || memory.sendBuffersGiven >= view.SendBufferCount()) continue;
    memory.effects[e].sideChainBuffer = memory.sendBuffers + memory.sendBufferFloats * memory.sendBuffersGiven++;
  }

  // Built-in units enter the graph bypassed and are switched on near the end, once connections and
  // start values are in place.
  for (uint32_t e = 0; e < effects; ++e) {
    const MixerEffectRecord effect = view.Effect(e);
    MixerEffectRuntime& runtime = memory.effects[e];
    audiokit::ChannelGroup* group = memory.groups[effect.group];
    // Used just in the failure message after the switch.
    int printed = effect.type;
    switch (effect.type) {
      case kMixerEffectDuckVolume:
        // The runtime record is passed as unit data, but the duck's create callback replaces it
        // with its own state.
        runtime.dsp = CreateBuiltIn(MixerDuckDefinition(), system, &runtime, runtime.sideChainBuffer);
        if (runtime.dsp != nullptr) {
          MixerKitCheck(runtime.dsp->setBypass(true), 377);
          MixerKitCheck(group->addDSP(runtime.dsp, nullptr), 379);
        }
        break;
      case kMixerEffectReceive:
        runtime.dsp = CreateBuiltIn(MixerReceiveDefinition(), system, &runtime, runtime.sideChainBuffer);
        if (runtime.dsp != nullptr) {
          MixerKitCheck(runtime.dsp->setBypass(true), 331);
          MixerKitCheck(group->addDSP(runtime.dsp, nullptr), 333);
        }
        break;
      case kMixerEffectSend: {
        if (effect.sendTarget == kMixerNoIndex || memory.effects[effect.sendTarget].sideChainBuffer == nullptr)
          continue;  // nowhere to send: no unit, and nothing to report
        // The send borrows its target's buffer through the runtime record and writes to it there.
        // It has no side chain to read, so its unit is created with none.
        runtime.sideChainBuffer = memory.effects[effect.sendTarget].sideChainBuffer;
        runtime.dsp = CreateBuiltIn(MixerSendDefinition(), system, &runtime, nullptr);
        if (runtime.dsp != nullptr) {
          MixerKitCheck(runtime.dsp->setBypass(true), 303);
          MixerKitCheck(group->addDSP(runtime.dsp, nullptr), 305);
        }
        break;
      }
      case kMixerEffectEmbeddedFader: {
        MixerFaderState& fader = memory.faderStates[effect.group];
        runtime.dsp = CreateBuiltIn(MixerFaderDefinition(true), system, &fader, nullptr);
        if (runtime.dsp != nullptr) {
          // Coefficients and flags are set before the unit joins the graph, so the mixing thread
          // does not run it with empty ones.
          InitFaderState(fader, static_cast<float>(rate));
          fader.flags |= kFaderApplyGain;
          // The embedded fader applies the group gain in the meter's place.
          memory.vuStates[effect.group].flags &= ~kFaderApplyGain;
          MixerKitCheck(runtime.dsp->setBypass(true), 406);
          MixerKitCheck(group->addDSP(runtime.dsp, nullptr), 408);
        }
        break;
      }
      default:
        if (effect.type >= kMixerEffectFirstPlugin) {
          printed = 0;
          const char* name = view.EffectName(static_cast<uint32_t>(effect.type - kMixerEffectFirstPlugin));
          EffectPluginHandle* plugin = FindEffectPlugin(name);
          if (plugin == nullptr) {
            LogMixerError(FormatString("Audio effect %s could not be found. Check that the project contains the "
                                       "correct native audio plugin libraries and that the importer settings are "
                                       "set up correctly.",
                                       name)
                              .c_str(),
                          415);
            continue;
          }
          // A plug-in gets no unit data from the mixer. Its side-chain buffer is null unless the
          // plug-in is flagged as a side-chain target and the pool had one left.
          runtime.dsp = CreateEffectDSP(*plugin, system, nullptr, runtime.sideChainBuffer);
          if (runtime.dsp == nullptr)
            LogMixerError(FormatString("Audio effect %s could not be found. Check that the project contains the "
                                       "correct native audio plugin libraries and that the importer settings are "
                                       "set up correctly.",
                                       plugin->plugin->definition.name)
                              .c_str(),
                          426);
          else
            MixerKitCheck(group->addDSP(runtime.dsp, nullptr), 422);
        } else {
          // Other negative types stand for the kit's type 1.
          const int32_t type = effect.type < 0 ? 1 : effect.type;
          printed = type;
          // The pointer is reset on failure because the kit may have left something in it, and
          // later loops treat non-null as a working unit.
          if (system.createDSPByType(type, &runtime.dsp) != audiokit::kOK || runtime.dsp == nullptr) {
            runtime.dsp = nullptr;
            LogMixerError("Could not initialise internal audio effect", 436);
          } else {
            MixerKitCheck(group->addDSP(runtime.dsp, nullptr), 432);
          }
        }
        break;
    }
    // Reached by each case that tried to create a unit. A send with no target and a plug-in that
    // was not found have already moved on to the next effect.
    if (runtime.dsp == nullptr)
      LogMixerError(FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does "
                                 "not seem to support it.\n",
                                 printed)
                        .c_str(),
                    441);
  }

  for (uint32_t g = 0; g < groups; ++g) {
    MixerFaderState& vu = memory.vuStates[g];
    // A group whose embedded fader took over the gain needs no unit here, except group 0, which
    // keeps its metering flag.
    if ((vu.flags & (kFaderApplyGain | kFaderMetering)) == 0) continue;
    memory.vuDSPs[g] = CreateBuiltIn(MixerFaderDefinition(false), system, &vu, nullptr);
    if (memory.vuDSPs[g] == nullptr) continue;
    MixerKitCheck(memory.vuDSPs[g]->setBypass(true), 469);
    MixerKitCheck(memory.groups[g]->addDSP(memory.vuDSPs[g], nullptr), 471);
  }

  // Effects with a wet level get a dry path beside them, from what feeds them to what they feed.
  for (uint32_t e = 0; e < effects; ++e) {
    // The dry path can be wired only after all units are in the groups, since it joins the
    // effect's present neighbours. If either neighbour cannot be read, the connections stay null
    // and updates skip the mix.
    const MixerEffectRecord effect = view.Effect(e);
    MixerEffectRuntime& runtime = memory.effects[e];
    if (runtime.dsp == nullptr) continue;
    // Effects without a wet parameter keep this level of 1, so the bypass test does not take them
    // for silent.
    runtime.wetLevel.store(1.0f, std::memory_order_relaxed);
    if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive || effect.type == kMixerEffectSend ||
        effect.wetParameter == kMixerNoIndex)
      continue;
    audiokit::DSP* input = nullptr;
    audiokit::DSP* output = nullptr;
    if (!MixerKitCheck(runtime.dsp->getInput(0, &input, nullptr), 493)) continue;
    if (!MixerKitCheck(runtime.dsp->getOutput(0, &output, &runtime.wetConnection), 494)) continue;
    // The new connection carries the signal around the effect, so the output unit sums the
    // processed and unprocessed signals.
    MixerKitCheck(output->addInput(input, &runtime.dryConnection), 495);
  }

  // The values start from snapshot 0 even when another snapshot is the target. With progress at 1,
  // the first update already evaluates the transition at its end.
  const MixerSnapshotRecord first = view.Snapshot(0);
  for (uint32_t p = 0; p < parameters; ++p) {
    memory.startValues[p] = view.F32(first.values + 4 * size_t{p});
    // Makes the first update see each parameter as changed, so gains, pitches and effect settings
    // all reach the kit once.
    memory.appliedValues[p] = kMixerNotSet;
  }
  for (uint32_t x = 0; x < memory.exposedCount; ++x) memory.exposedValues[x] = kMixerNotSet;
  memory.progress = 1.0f;
  memory.duration = 0.0f;
  memory.blend = false;

  // Switches the units on before the first update, which may bypass some again according to their
  // wet level.
  for (uint32_t e = 0; e < effects; ++e)
    if (memory.effects[e].dsp != nullptr) MixerKitCheck(memory.effects[e].dsp->setBypass(false), 525);
  for (uint32_t g = 0; g < groups; ++g)
    if (memory.vuDSPs[g] != nullptr) MixerKitCheck(memory.vuDSPs[g]->setBypass(false), 529);
  // Without this flag the level is not tracked and the suspend test in the update does not pass,
  // so the mixer keeps running in silence.
  if (enableSuspend) memory.vuStates[0].flags |= kFaderLevelDetection;

  // With suspend on and nothing playing, the new mixer is suspended at once.
  UpdateAudioMixerMemory(memory, 0.0f, 10000.0f);
  return &memory;
}

// ---- update --------------------------------------------------------------------------------------

void UpdateAudioMixerMemory(AudioMixerMemory& memory, float delta, float threshold) {
  const AudioMixerConstantView& view = memory.constant;
  // A transition of 0.5 s with a delta of 0.1 s moves on by 0.2. A duration of 0 goes straight to
  // the end and avoids the division.
  memory.progress = memory.duration > 0.0f ? memory.progress + delta / memory.duration : 1.0f;
  if (memory.progress > 1.0f) memory.progress = 1.0f;
  const float t = memory.progress;
  const uint32_t parameters = memory.parameterCount;
  float* current = memory.currentValues;
  const float* start = memory.startValues;
  // A blend moves in a straight line to the prepared targets and ignores the snapshot's transition
  // types.
  if (memory.blend) {
    for (uint32_t p = 0; p < parameters; ++p)
      current[p] = start[p] == memory.blendTargets[p] ? start[p] : start[p] + t * (memory.blendTargets[p] - start[p]);
  } else {
    const MixerSnapshotRecord target = view.Snapshot(memory.targetSnapshot);
    for (uint32_t p = 0; p < parameters; ++p) {
      const float v = view.F32(target.values + 4 * size_t{p});
      current[p] = start[p] != v ? TransitionValue(target.defaultTransition, t, start[p], v) : start[p];
    }
    // Overrides start again from the same start and target values, so they replace the result of
    // the default transition and do not add to it.
    for (uint32_t o = 0; o < target.overrideCount; ++o) {
      const uint32_t p = view.U32(target.overrideParameters + 4 * size_t{o});
      const float v = view.F32(target.values + 4 * size_t{p});
      current[p] = start[p] != v ? TransitionValue(view.I32(target.overrideTypes + 4 * size_t{o}), t, start[p], v) : start[p];
    }
  }
  // Exposed values come last so that they win over snapshots and blends. If two expose the same
  // parameter, the later one counts.
  for (uint32_t x = 0; x < memory.exposedCount; ++x)
    if (memory.exposedValues[x] != kMixerNotSet) current[view.ExposedParameter(x)] = memory.exposedValues[x];
  // The flags are worked out once, before anything is applied, so all groups and effects that use
  // a parameter see the same answer during this update.
  for (uint32_t p = 0; p < parameters; ++p) memory.changed[p] = current[p] != memory.appliedValues[p] ? 1 : 0;

  int rate = 48000, channels = 0, inputs = 0, bits = 0;
  int32_t format = 0, resampler = 0;
  if (!MixerKitCheck(memory.system->getSoftwareFormat(&rate, &format, &channels, &inputs, &resampler, &bits), 714))
    rate = 48000;
  (void)rate;

  for (uint32_t g = 0; g < memory.groupCount; ++g) {
    const MixerGroupRecord group = view.Group(g);
    // Volumes are in decibels and turned into a gain. The fader that holds the apply flag gets it
    // as a target and ramps to it over the next block it processes.
    if (memory.changed[group.volumeParameter]) {
      const float gain = MixerDecibelToGain(current[group.volumeParameter]);
      if ((memory.vuStates[g].flags & kFaderApplyGain) != 0) {
        memory.vuStates[g].targetGain.store(gain, std::memory_order_relaxed);
        MixerKitCheck(memory.groups[g]->setGain(gain), 728);
      }
      if ((memory.faderStates[g].flags & kFaderApplyGain) != 0) {
        memory.faderStates[g].targetGain.store(gain, std::memory_order_relaxed);
        MixerKitCheck(memory.groups[g]->setGain(gain), 735);
      }
    }
    // Pitch is passed on without conversion.
    if (memory.changed[group.pitchParameter]) MixerKitCheck(memory.groups[g]->setPitch(current[group.pitchParameter]), 744);
  }

  for (uint32_t e = 0; e < memory.effectCount; ++e) {
    const MixerEffectRecord effect = view.Effect(e);
    MixerEffectRuntime& runtime = memory.effects[e];
    if (runtime.dsp == nullptr) continue;
    // The wet parameter steers both sides of the split: with no dry reference, a wet gain of 0.25
    // sets the dry path to 0.75. For a send there are no connections, and the stored level is what
    // SendProcess ramps to.
    if (effect.wetParameter != kMixerNoIndex && memory.changed[effect.wetParameter]) {
      const float wet = MixerDecibelToGain(current[effect.wetParameter]);
      runtime.wetLevel.store(wet, std::memory_order_relaxed);
      if (runtime.wetConnection != nullptr) MixerKitCheck(runtime.wetConnection->setMix(wet), 771);
      if (runtime.dryConnection != nullptr) {
        float reference = 0.0f;
        if (effect.dryReference != kMixerNoIndex && memory.effects[effect.dryReference].dryConnection != nullptr)
          reference = memory.effects[effect.dryReference].wetLevel.load(std::memory_order_relaxed);
        MixerKitCheck(runtime.dryConnection->setMix((1.0f - wet) * MixerDecibelToGain(reference)), 780);
      }
      // The bypass depends on the wet level, so it is checked again with the new value: reaching 0
      // takes the effect out, and rising above 0 brings it back unless a flag holds it bypassed.
      SetBypassWhenDifferent(runtime.dsp, EffectBypassed(memory, e, wet), 794, 796);
    }
    // The position in the effect's list is the unit's parameter index, while the entry itself is
    // the index into the mixer's parameters.
    for (uint32_t i = 0; i < effect.parameterCount; ++i) {
      const uint32_t p = view.U32(effect.parameters + 4 * size_t{i});
      if (!memory.changed[p]) continue;
      const audiokit::Result set = runtime.dsp->setParameter(static_cast<int>(i), current[p]);
      // A value the unit rejects as an invalid float is not reported. It still counts as applied
      // below, so it is not sent again until it changes.
      if (set != audiokit::kErrInvalidFloat) MixerKitCheck(set, 806);
    }
  }
  // Must come after both loops. Values left out by a failed kit call are recorded as well and are
  // not retried.
  for (uint32_t p = 0; p < parameters; ++p) memory.appliedValues[p] = current[p];

  // While a channel plays, each update keeps the graph active and refills the countdown, so the
  // wait for suspension starts when the last channel stops.
  if (IsAnyChannelPlaying(memory.groups[0])) {
    SetProcessingSuspended(memory, false);
    return;
  }
  // Suspension needs a level under the threshold and a countdown of exactly 0. The -1 stored below
  // keeps later updates from suspending again, and FaderProcess leaves it alone because it lowers
  // positive counts only.
  MixerFaderState& master = memory.vuStates[0];
  if ((master.flags & kFaderLevelDetection) != 0 && master.detectionLevel.load(std::memory_order_relaxed) < threshold &&
      master.suspendCountdown.load(std::memory_order_relaxed) == 0) {
    master.suspendCountdown.store(-1, std::memory_order_relaxed);
    SetProcessingSuspended(memory, true);
  }
}

// ---- mute, solo, bypass, suspension --------------------------------------------------------------

int FindGroupIndex(const AudioMixerMemory& memory, const uint32_t identifier[4]) {
  // All 16 bytes of the identifier must match. Callers must handle the result -1 before using it
  // as an index.
  for (uint32_t g = 0; g < memory.groupCount; ++g) {
    uint32_t id[4];
    memory.constant.GroupID(g, id);
    if (std::memcmp(id, identifier, sizeof(id)) == 0) return static_cast<int>(g);
  }
  return -1;
}

// Affects this one group and not its children; ApplyMuteSolo works out inheritance and calls this
// for each group. The stored byte redirects later requests for the group's channel group, while
// the flag tells plug-ins that they are muted.
void SetGroupMuted(AudioMixerMemory& memory, uint32_t group, bool muted) {
  memory.groupMuted[group] = muted ? 1 : 0;
  // The plug-ins' flags are also refreshed by their read on the mixing thread: change them under the
  // graph lock that read runs under.
  memory.system->LockGraph();
  for (uint32_t e = 0; e < memory.effectCount; ++e) {
    const MixerEffectRecord effect = memory.constant.Effect(e);
    // Built-in units have negative types and get no mute flag.
    if (effect.group != group || effect.type < 0) continue;
    AudioEffectState* state = GetEffectState(memory.effects[e].dsp);
    if (state == nullptr) continue;
    if (muted)
      state->flags |= kAudioEffectStateFlagMuted;
    else
      state->flags &= ~kAudioEffectStateFlagMuted;
  }
  // The loop above leaves its body just by continue, so the lock is released on each path. An
  // early return added there would keep the graph locked.
  memory.system->UnlockGraph();
}

void SetProcessingSuspended(AudioMixerMemory& memory, bool suspended) {
  audiokit::DSP* head = nullptr;
  // With no head unit there is nothing to switch, and the countdown stays as it is.
  if (memory.groups[0]->getDSPHead(&head) != audiokit::kOK || head == nullptr) return;
  // Starts as false, so if the query fails the countdown is not refilled.
  bool active = false;
  head->getActive(&active);
  if (active && !suspended) {
    // One second of samples must pass before the next suspension.
    audiokit::System* system = nullptr;
    int rate = 48000, channels = 0, inputs = 0, bits = 0;
    int32_t format = 0, resampler = 0;
    if (head->getSystemObject(&system) == audiokit::kOK && system != nullptr)
      system->getSoftwareFormat(&rate, &format, &channels, &inputs, &resampler, &bits);
    memory.vuStates[0].suspendCountdown.store(rate, std::memory_order_relaxed);
  }
  // Switching the head of group 0 stops or resumes processing for the whole mixer, because the
  // other groups feed into it.
  head->setActive(!suspended);
}

// Searches depth first and stops at the first playing channel. A channel whose query fails counts
// as not playing, and a null group as empty.
bool IsAnyChannelPlaying(audiokit::ChannelGroup* group) {
  if (group == nullptr) return false;
  int channels = 0;
  if (group->getNumChannels(&channels) == audiokit::kOK)
    for (int c = 0; c < channels; ++c) {
      audiokit::Channel* channel = nullptr;
      bool playing = false;
      if (group->getChannel(c, &channel) == audiokit::kOK && channel->isPlaying(&playing) == audiokit::kOK && playing)
        return true;
    }
  int children = 0;
  if (group->getNumGroups(&children) != audiokit::kOK) return false;
  for (int i = 0; i < children; ++i) {
    audiokit::ChannelGroup* child = nullptr;
    if (group->getGroup(i, &child) == audiokit::kOK && IsAnyChannelPlaying(child)) return true;
  }
  return false;
}

// An update looks at the bypass again just when a wet level changes, so a change to an effect's or
// group's bypass flag needs this pass. It uses the wet level stored by the last update.
void ApplyEffectBypass(AudioMixerMemory& memory) {
  for (uint32_t e = 0; e < memory.effectCount; ++e) {
    MixerEffectRuntime& runtime = memory.effects[e];
    if (runtime.dsp == nullptr) continue;
    SetBypassWhenDifferent(runtime.dsp, EffectBypassed(memory, e, runtime.wetLevel.load(std::memory_order_relaxed)),
                           1159, 1161);
  }
}

// ---- release -------------------------------------------------------------------------------------

void DestroyAudioMixerMemory(AudioMixerMemory* memory) {
  if (memory == nullptr) return;
  // Effects go first, then each group's meter unit and the group itself, then the mute group. The
  // arrays can be null when the block has no effects, hence the extra test.
  for (uint32_t e = 0; e < memory->effectCount && memory->effects != nullptr; ++e)
    if (memory->effects[e].dsp != nullptr) MixerKitCheck(memory->effects[e].dsp->release(), 546);
  for (uint32_t g = 0; g < memory->groupCount; ++g) {
    if (memory->vuDSPs[g] != nullptr) MixerKitCheck(memory->vuDSPs[g]->release(), 551);
    if (memory->groups[g] != nullptr) MixerKitCheck(memory->groups[g]->release(), 552);
  }
  if (memory->muteGroup != nullptr) MixerKitCheck(memory->muteGroup->release(), 555);
  // The units were created with pointers into the arrays freed below, so the kit is updated after
  // the releases and before the memory goes.
  MixerKitCheck(memory->system->update(), 557);
  // Taken out of the record first, because the record is destroyed before its own memory is freed.
  AudioMixerAllocator& allocator = *memory->allocator;
  FreeMixerArrays(*memory);
  memory->~AudioMixerMemory();
  allocator.FreeMixerMemory(memory);
}

// ---- the mixer object's operations ---------------------------------------------------------------

namespace {
// Null until one is set, and groups then resolve to null. It is a plain pointer without a lock, so
// set it before other threads resolve groups.
AudioMixerGroupResolver gGroupResolver = nullptr;
}  // namespace

void SetAudioMixerGroupResolver(AudioMixerGroupResolver resolver) { gGroupResolver = resolver; }

const AudioMixerGroupObject* ResolveAudioMixerGroup(int32_t instanceID) {
  // An instance ID of 0 stands for no group and does not reach the resolver.
  return instanceID != 0 && gGroupResolver != nullptr ? gGroupResolver(instanceID) : nullptr;
}

namespace {
// A mixer that cannot run says so once, not at every request a play makes of it; once it has run (or
// its runtime was released by a reload) a new failure is told again.
void ReportUninitialized(AudioMixerObject& mixer, int line) {
  if (mixer.m_ReportedUninitialized) return;
  mixer.m_ReportedUninitialized = true;
  LogMixerError("Mixer is not initialized", line);
}
}  // namespace

// Builds the runtime on first need. A failure is not remembered, so the next call tries again. The
// mixer object serves as the allocator, so it must outlive its runtime.
bool EnsureMixerInitialized(AudioMixerObject& mixer) {
  if (mixer.m_Runtime != nullptr) return true;
  AudioManager* manager = RunningMixerAudioManager();
  if (manager == nullptr) return false;
  size_t size = 0;
  const void* constant = mixer.GetMixerConstant(&size);
  if (constant == nullptr) return false;
  mixer.m_Runtime = CreateAudioMixerMemory(constant, size, *manager->GetKitSystem(), mixer, mixer.GetStartSnapshotIndex(),
                                           mixer.GetEnableSuspend());
  if (mixer.m_Runtime == nullptr) return false;
  mixer.m_ReportedUninitialized = false;
  // The runtime pointer is already stored here, so a call back into the mixer from this hook finds
  // it and does not build a second one.
  mixer.OnMixerRuntimeCreated();
  // Creation does not evaluate mute and solo, so the flags in the constant block take effect here.
  ApplyMuteSolo(mixer);
  ApplyEffectBypass(mixer);
  return true;
}

void UpdateMixer(AudioMixerObject& mixer, float delta) {
  if (RunningMixerAudioManager() == nullptr) return;
  if (!EnsureMixerInitialized(mixer)) {
    ReportUninitialized(mixer, 337);
    return;
  }
  // The threshold is converted to a power because the detected level is a smoothed square: -80 dB
  // becomes about 1e-8.
  UpdateAudioMixerMemory(*mixer.m_Runtime, delta, MixerDecibelToPower(mixer.GetSuspendThresholdDecibels()));
}

audiokit::ChannelGroup* GetGroupChannelGroup(AudioMixerObject& mixer, const uint32_t identifier[4]) {
  if (RunningMixerAudioManager() == nullptr) return nullptr;
  if (!EnsureMixerInitialized(mixer)) {
    ReportUninitialized(mixer, 422);
    return nullptr;
  }
  AudioMixerMemory& memory = *mixer.m_Runtime;
  const int index = FindGroupIndex(memory, identifier);
  // An unknown identifier gives null without a message; ReconnectOutput reports it on its own.
  if (index < 0) return nullptr;
  // For a muted group the caller gets the mute group, so what it plays there is silent without any
  // change to the group itself.
  return memory.groupMuted[index] ? memory.muteGroup : memory.groups[index];
}

void ReconnectOutput(AudioMixerObject& mixer) {
  AudioManager* manager = RunningMixerAudioManager();
  if (manager == nullptr) return;
  if (!EnsureMixerInitialized(mixer)) {
    ReportUninitialized(mixer, 221);
    return;
  }
  // The default when the mixer has no output group or the output cannot be resolved.
  audiokit::ChannelGroup* target = manager->GetChannelGroup_FX_UseVolume();
  const AudioMixerGroupObject* output = mixer.GetOutputGroup();
  if (output != nullptr && output->mixer != nullptr) {
    // This also initialises the output mixer if needed. If the output group is muted, the result
    // is that mixer's mute group, and this mixer falls silent with it.
    audiokit::ChannelGroup* group = GetGroupChannelGroup(*output->mixer, output->identifier);
    if (group != nullptr) {
      target = group;
    } else {
      LogMixerError(FormatString("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                                 mixer.GetMixerName())
                        .c_str(),
                    233);
    }
  }
  // Moves the master group away from the mute group it was parked under at creation.
  MixerKitCheck(target->addGroup(mixer.m_Runtime->groups[0]), 1077);
}

void UnsuspendProcessing(AudioMixerObject& mixer) {
  if (RunningMixerAudioManager() == nullptr) return;
  // Guarded against an output chain that comes back to a mixer already woken.
  AudioMixerObject* current = &mixer;
  // Sound passes through each mixer along the output chain, so all of them have to be awake. A
  // mixer that cannot be initialised ends the walk, and the ones after it are not woken.
  for (int steps = 0; current != nullptr && steps < 256; ++steps) {
    if (!EnsureMixerInitialized(*current)) {
      ReportUninitialized(*current, 245);
      return;
    }
    SetProcessingSuspended(*current->m_Runtime, false);
    const AudioMixerGroupObject* output = current->GetOutputGroup();
    current = output != nullptr ? output->mixer : nullptr;
  }
}

void ApplyMuteSolo(AudioMixerObject& mixer) {
  if (RunningMixerAudioManager() == nullptr || mixer.m_Runtime == nullptr) return;
  AudioMixerMemory& memory = *mixer.m_Runtime;
  const AudioMixerConstantView& view = memory.constant;
  bool solo = false;
  // One solo anywhere in the mixer changes the meaning of the whole pass: mute flags are then
  // ignored.
  for (uint32_t g = 0; g < memory.groupCount && !solo; ++g) solo = view.Group(g).solo;
  for (uint32_t g = 0; g < memory.groupCount; ++g) {
    // The constant's check guarantees every walk up ends at group 0.
    bool marked = false;
    for (uint32_t up = g;; up = static_cast<uint32_t>(view.Group(up).parent)) {
      const MixerGroupRecord group = view.Group(up);
      // Looks for the deciding flag on the group or an ancestor. Say groups 1 and 3 sit under 0,
      // and 2 under 1. With solo on 1, groups 1 and 2 are marked and stay audible, while 0 and 3
      // are muted. With no solo and mute on 1, groups 1 and 2 are muted.
      if (solo ? group.solo : group.mute) {
        marked = true;
        break;
      }
      if (up == 0) break;
    }
    // A mark means audible under solo and muted otherwise, hence the inversion.
    SetGroupMuted(memory, g, solo ? !marked : marked);
  }
}

void ApplyEffectBypass(AudioMixerObject& mixer) {
  // Does nothing before the runtime exists; EnsureMixerInitialized makes this call once it does.
  if (RunningMixerAudioManager() == nullptr || mixer.m_Runtime == nullptr) return;
  ApplyEffectBypass(*mixer.m_Runtime);
}

void ReleaseMixerMemory(AudioMixerObject& mixer) {
  if (mixer.m_Runtime == nullptr) return;
  // Releases the kit groups too, so channel groups obtained earlier from GetGroupChannelGroup must
  // not be used afterwards. The cleared pointer lets the next operation build a new runtime.
  DestroyAudioMixerMemory(mixer.m_Runtime);
  mixer.m_Runtime = nullptr;
  mixer.m_ReportedUninitialized = false;
}
