/*
 * Wraps native effect definitions as kit units and forwards the kit's callbacks to them.
 * MakeEffectPlugin copies a definition and its parameters into a reference-counted wrapper, and
 * CreateEffectDSP gives each unit a state record as user data, through which the callbacks find
 * that wrapper. GetEffectPluginList keeps one list of handles in step with the installed source,
 * and the spatializer lookups search that list. The handle and each unit hold a reference, so a
 * wrapper outlives its handle for as long as units still use it.
 */
#include "Runtime/Audio/AudioEffectPlugin.h"

#include <cstring>
#include <new>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

constexpr audiokit::Result kEffectResultFailed = 80;   // a plug-in callback answered non-zero
constexpr audiokit::Result kEffectResultNoState = audiokit::kErrInvalidHandle;  // 36: a unit without its state

NativeAudioEffectSource gEffectSource;
dynamic_array<EffectPluginHandle*>* gEffectPlugins = nullptr;

// Callers rely on the zero fill: a new state starts with no flags, tick 0 and null spatializer
// data, and the free paths accept whatever was never filled in.
void* AllocateEffectMemory(size_t size) {
  void* memory = NewWithLabel(size, kMemAudio, 16, __FILE__, __LINE__);
  if (memory != nullptr) std::memset(memory, 0, size);
  return memory;
}
void FreeEffectMemory(void* memory) {
  if (memory != nullptr) FreeWithLabel(memory, kMemAudio);
}

void DropPluginReference(AudioEffectPlugin* plugin) {
  // fetch_sub answers the count before the drop, so only the caller that sees 1 goes on to free.
  // With a handle and two units the count is 3, and the third drop frees the wrapper, whichever
  // owner makes it. The acquire-release order makes the other owners' earlier writes visible
  // before the memory goes.
  if (plugin->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Each description is an allocation of its own, reachable only through the array, so these go
  // before kitParameters does.
  for (uint32_t i = 0; i < plugin->definition.parameterCount; ++i)
    FreeEffectMemory(const_cast<char*>(plugin->kitParameters[i].description));
  FreeEffectMemory(plugin->kitParameters);
  FreeEffectMemory(plugin->parameters);
  // The wrapper was built by placement new in labelled memory, so its destructor is called by hand
  // before the memory is freed.
  plugin->~AudioEffectPlugin();
  FreeEffectMemory(plugin);
}

// The state of the unit the kit calls back for. A kit failure is answered as it is.
audiokit::Result ReadEffectState(audiokit::DSPState* kitState, AudioEffectState** state) {
  void* data = nullptr;
  const audiokit::Result read = kitState->instance->getUserData(&data);
  if (read != audiokit::kOK) return read;
  *state = static_cast<AudioEffectState*>(data);
  // A null state counts as an error, so a callback that got kOK may use the state without a
  // further check.
  return *state != nullptr ? audiokit::kOK : kEffectResultNoState;
}

// Every non-zero answer becomes the same kit result; the plug-in's own number is not passed on.
audiokit::Result MappedEffectResult(int result) { return result != 0 ? kEffectResultFailed : audiokit::kOK; }

void RefreshEffectState(AudioEffectState& state) {
  const AudioHostClock& clock = GetAudioHostClock();
  // Only the two low bits, running and paused, come from the clock; the muted and side-chain bits
  // stay. State flags 1100 in binary with clock flags 01 give 1101.
  state.flags = (state.flags & ~3u) | (clock.flags.load(std::memory_order_relaxed) & 3u);
  state.currentDSPTick = clock.dspTick.load(std::memory_order_relaxed);
  state.sampleRate = clock.sampleRate.load(std::memory_order_relaxed);
  state.dspBufferLength = clock.dspBufferLength.load(std::memory_order_relaxed);
}

audiokit::Result EffectCreateCallback(audiokit::DSPState* kitState) {
  AudioEffectState* state = nullptr;
  const audiokit::Result read = ReadEffectState(kitState, &state);
  if (read != audiokit::kOK) return read;
  RefreshEffectState(*state);
  const AudioEffectDefinition& definition = state->plugin->definition;
  // The spatializer data is made before the definition's create runs, so that callback can already
  // store its distanceAttenuation there.
  if ((definition.flags & kAudioEffectFlagSpatializer) != 0) {
    auto* data = static_cast<AudioSpatializerData*>(AllocateEffectMemory(sizeof(AudioSpatializerData)));
    if (data == nullptr) return audiokit::kErrMemory;
    // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix; with the zero fill for the rest,
    // both matrices start as identity.
    for (int i = 0; i < 4; ++i) data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
    state->spatializerData = data;
  }
  return definition.create != nullptr ? MappedEffectResult(definition.create(state)) : audiokit::kOK;
}

audiokit::Result EffectReleaseCallback(audiokit::DSPState* kitState) {
  AudioEffectState* state = nullptr;
  const audiokit::Result read = ReadEffectState(kitState, &state);
  if (read != audiokit::kOK) return read;
  // Detached first, so a later lookup on this unit answers kEffectResultNoState and does not reach
  // a state that is being freed.
  kitState->instance->setUserData(nullptr);
  AudioEffectPlugin* plugin = state->plugin;
  // The plug-in's release runs while its state and spatializer data still exist. A failure is
  // passed to the kit but does not stop the freeing below.
  const audiokit::Result released =
      plugin->definition.release != nullptr ? MappedEffectResult(plugin->definition.release(state)) : audiokit::kOK;
  FreeEffectMemory(state->spatializerData);
  // Dropped only after the release call, which goes through the wrapper's definition; this may be
  // the last reference.
  DropPluginReference(plugin);
  FreeEffectMemory(state);
  return released;
}

audiokit::Result EffectSetParameterCallback(audiokit::DSPState* kitState, int index, float value) {
  AudioEffectState* state = nullptr;
  const audiokit::Result read = ReadEffectState(kitState, &state);
  if (read != audiokit::kOK) return read;
  const AudioEffectSetFloatParameterCallback set = state->plugin->definition.setFloatParameter;
  // A definition without a setter accepts the value and ignores it, which is not an error.
  return set != nullptr ? MappedEffectResult(set(state, index, value)) : audiokit::kOK;
}

// The mixing thread's one entry: allocates nothing.
audiokit::Result EffectProcessCallback(audiokit::DSPState* kitState, float* in, float* out, unsigned length,
                                 int inChannels, int outChannels) {
  AudioEffectState* state = nullptr;
  const audiokit::Result read = ReadEffectState(kitState, &state);
  if (read != audiokit::kOK) return read;
  // Refreshed for each block, because the side-chain test below needs the tick of this block.
  RefreshEffectState(*state);
  // A side-chain buffer is filled by its senders during one block and read here; when blocks were
  // skipped what it holds is stale and goes before the call, else it goes after.
  float* const sideChain =
      (state->flags & kAudioEffectStateFlagSideChainTarget) != 0 ? state->sideChainBuffer : nullptr;
  const size_t sideChainBytes = sizeof(float) * length * static_cast<size_t>(inChannels);
  bool clearAfter = false;
  if (sideChain != nullptr) {
    // Ticks count samples, so an unbroken run advances by exactly one block. With a previous tick
    // of 4096 and a length of 1024, a current tick of 5120 means the buffer was filled for this
    // block; 6144 means a block was skipped and the contents are stale.
    if (state->currentDSPTick - state->previousDSPTick != length)
      std::memset(sideChain, 0, sideChainBytes);
    else
      clearAfter = true;
  }
  audiokit::Result result = audiokit::kOK;
  const AudioEffectProcessCallback process = state->plugin->definition.process;
  if (process != nullptr)
    result = MappedEffectResult(process(state, in, out, length, inChannels, outChannels));
  else  // the kit's out block holds nothing of this one yet: an effect without processing passes it on
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels));
  if (clearAfter) std::memset(sideChain, 0, sideChainBytes);
  // Stored even when the effect failed, so that a failed block does not make the next one look
  // skipped.
  state->previousDSPTick = state->currentDSPTick;
  return result;
}

dynamic_array<EffectPluginHandle*>& EffectPlugins() {
  // Made at first use, and made anew if the list is asked for after ReleaseEffectPluginList, which
  // sets the pointer back to null.
  if (gEffectPlugins == nullptr) {
    gEffectPlugins = NewObjectWithLabel<dynamic_array<EffectPluginHandle*>>(kMemAudio, __FILE__, __LINE__);
    gEffectPlugins->reserve(1024);
  }
  return *gEffectPlugins;
}

bool EffectsDisabled() {
  const AudioManager* manager = GetAudioManagerPtr();
  // A missing manager does not count as disabled, so effects can be listed before there is one.
  return manager != nullptr && manager->m_DisableAudio;
}

}  // namespace

EffectPluginHandle* MakeEffectPlugin(const AudioEffectDefinition& definition) {
  void* memory = AllocateEffectMemory(sizeof(AudioEffectPlugin));
  auto* handle = static_cast<EffectPluginHandle*>(AllocateEffectMemory(sizeof(EffectPluginHandle)));
  const uint32_t count = definition.parameterCount;
  auto* parameters = count > 0 ? static_cast<AudioEffectParameterDefinition*>(
                                     AllocateEffectMemory(sizeof(AudioEffectParameterDefinition) * count))
                               : nullptr;
  auto* kitParameters = count > 0 ? static_cast<audiokit::DSPParameterDescription*>(
                                        AllocateEffectMemory(sizeof(audiokit::DSPParameterDescription) * count))
                                  : nullptr;
  // All the allocations are tried before this one check, so a failure has a single way out;
  // FreeEffectMemory accepts those that are null.
  if (memory == nullptr || handle == nullptr || (count > 0 && (parameters == nullptr || kitParameters == nullptr))) {
    FreeEffectMemory(memory);
    FreeEffectMemory(handle);
    FreeEffectMemory(parameters);
    FreeEffectMemory(kitParameters);
    return nullptr;
  }
  auto* plugin = new (memory) AudioEffectPlugin();
  plugin->definition = definition;
  // A plug-in may fill all 32 bytes, so the last one is forced to zero. FindSpatializerPlugin
  // compares this name with strcmp and needs the terminator.
  plugin->definition.name[sizeof(plugin->definition.name) - 1] = '\0';
  plugin->parameters = parameters;
  plugin->kitParameters = kitParameters;
  for (uint32_t i = 0; i < count; ++i) {
    // A count without an array leaves the zeroed entries: empty names and a range from 0 to 0.
    if (definition.parameters != nullptr) parameters[i] = definition.parameters[i];
    const AudioEffectParameterDefinition& from = parameters[i];
    audiokit::DSPParameterDescription& to = kitParameters[i];
    to.minimum = from.minimum;
    to.maximum = from.maximum;
    to.defaultValue = from.defaultValue;
    std::memcpy(to.name, from.name, sizeof(to.name));
    to.name[sizeof(to.name) - 1] = '\0';
    std::memcpy(to.label, from.unit, sizeof(to.label));
    to.label[sizeof(to.label) - 1] = '\0';
    if (from.description != nullptr) {
      const size_t length = std::strlen(from.description);
      char* text = static_cast<char*>(AllocateEffectMemory(length + 1));
      // The terminator comes from the zeroed allocation: a text of 4 characters gets 5 bytes, of
      // which 4 are copied. When memory runs out the parameter merely has no description.
      if (text != nullptr) std::memcpy(text, from.description, length);
      to.description = text;
    }
  }
  // The copied definition still points at the plug-in's array; from here it uses the wrapper's
  // own.
  plugin->definition.parameters = parameters;
  audiokit::DSPDescription& description = plugin->description;
  std::memcpy(description.name, plugin->definition.name, sizeof(description.name));
  description.read = &EffectProcessCallback;
  description.create = &EffectCreateCallback;
  description.release = &EffectReleaseCallback;
  description.setParameter = &EffectSetParameterCallback;
  description.numParameters = static_cast<int32_t>(count);
  description.parameters = kitParameters;
  plugin->references.store(1, std::memory_order_relaxed);
  handle->plugin = plugin;
  // Set from the start, so a handle made during a list refresh survives the sweep at the end of
  // that same refresh.
  handle->keep = true;
  return handle;
}

void ReleaseEffectPlugin(EffectPluginHandle* handle) {
  if (handle == nullptr) return;
  DropPluginReference(handle->plugin);
  FreeEffectMemory(handle);
}

audiokit::DSP* CreateEffectDSP(EffectPluginHandle& handle, audiokit::System& system, void* effectData,
                               float* sideChainBuffer, void** spatializerData) {
  AudioEffectPlugin* plugin = handle.plugin;
  auto* state = static_cast<AudioEffectState*>(AllocateEffectMemory(kAudioEffectStateAllocation));
  if (state == nullptr) return nullptr;
  state->structSize = kAudioEffectStateSize;
  state->effectData = effectData;
  state->sideChainBuffer = sideChainBuffer;
  state->hostClock = &GetAudioHostClock();
  state->hostVersion = kAudioEffectHostVersion;
  if ((plugin->definition.flags & kAudioEffectFlagSideChainTarget) != 0)
    state->flags |= kAudioEffectStateFlagSideChainTarget;
  state->plugin = plugin;
  // Taken before createDSP, so the unit's reference already exists if the kit calls back; the
  // release callback or the failure path below gives it back.
  plugin->references.fetch_add(1, std::memory_order_relaxed);
  // Copied for each unit, because userData differs while the wrapper's description is shared by
  // all its units.
  audiokit::DSPDescription description = plugin->description;
  description.userData = state;
  audiokit::DSP* dsp = nullptr;
  if (system.createDSP(&description, &dsp) != audiokit::kOK || dsp == nullptr) {
    // The kit released nothing of ours when it refused: a failed create leaves the state to us.
    FreeEffectMemory(state->spatializerData);
    DropPluginReference(plugin);
    FreeEffectMemory(state);
    return nullptr;
  }
  state->dsp = dsp;
  // The create callback makes this data only for spatializer definitions. For other effects the
  // caller's variable keeps its value, so the caller should initialize it.
  if (spatializerData != nullptr && state->spatializerData != nullptr) *spatializerData = state->spatializerData;
  return dsp;
}

AudioEffectState* GetEffectState(audiokit::DSP* dsp) {
  // The read callback's address marks the units made here; without this test the cast below could
  // take another unit's user data for a state.
  if (dsp == nullptr || dsp->m_Description.read != &EffectProcessCallback) return nullptr;
  void* data = nullptr;
  dsp->getUserData(&data);
  return static_cast<AudioEffectState*>(data);
}

void SetNativeAudioEffectSource(const NativeAudioEffectSource& source) { gEffectSource = source; }

// Works by mark and sweep: the handles are unmarked, those whose names the source still offers are
// marked again, new names get handles, and the unmarked are released. The returned array is the
// list's own storage, so a later call may reorder or move it.
EffectPluginHandle** GetEffectPluginList(size_t* count) {
  *count = 0;
  if (EffectsDisabled()) return nullptr;
  dynamic_array<EffectPluginHandle*>& plugins = EffectPlugins();
  for (EffectPluginHandle* handle : plugins) handle->keep = false;
  const size_t pluginCount = gEffectSource.pluginCount != nullptr ? gEffectSource.pluginCount() : 0;
  for (size_t p = 0; p < pluginCount && gEffectSource.definitions != nullptr; ++p) {
    AudioEffectDefinition** list = nullptr;
    const int listed = gEffectSource.definitions(p, &list);
    for (int d = 0; d < listed && list != nullptr; ++d) {
      const AudioEffectDefinition* definition = list[d];
      if (definition == nullptr) continue;
      EffectPluginHandle* found = nullptr;
      for (EffectPluginHandle* handle : plugins)
        if (std::strncmp(handle->plugin->definition.name, definition->name, sizeof(definition->name)) == 0) {
          found = handle;
          break;
        }
      // The name alone decides: a definition whose name is already listed keeps the existing
      // wrapper, even if its callbacks or parameters differ.
      if (found != nullptr) {
        found->keep = true;
        continue;
      }
      EffectPluginHandle* made = MakeEffectPlugin(*definition);
      // Added at once, so a second definition of the same name later in this pass finds it and
      // gets no handle of its own.
      if (made != nullptr) plugins.push_back(made);
    }
  }
  for (size_t i = 0; i < plugins.size();) {
    if (plugins[i]->keep) {
      ++i;
      continue;
    }
    // The last handle fills the gap and i stays put, so the moved handle is tested next. From A,
    // B, C with A unmarked the list becomes C, B, and C is looked at in slot 0.
    ReleaseEffectPlugin(plugins[i]);
    plugins[i] = plugins.back();
    plugins.pop_back();
  }
  *count = plugins.size();
  return plugins.empty() ? nullptr : plugins.data();
}

size_t GetSpatializerPlugins(EffectPluginHandle** out, size_t capacity) {
  size_t count = 0;
  EffectPluginHandle** list = GetEffectPluginList(&count);
  size_t appended = 0;
  for (size_t i = 0; i < count && appended < capacity; ++i)
    if ((list[i]->plugin->definition.flags & kAudioEffectFlagSpatializer) != 0) out[appended++] = list[i];
  // The scan stops at capacity, so an answer equal to it can mean that further spatializers were
  // left out.
  return appended;
}

// Each search refreshes the whole list from the plug-ins first. The handle found still belongs to
// the list and lasts until a refresh or ReleaseEffectPluginList drops it, so callers must not
// release it.
EffectPluginHandle* FindSpatializerPlugin() {
  const AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_SpatializerPlugin.empty()) return nullptr;
  size_t count = 0;
  EffectPluginHandle** list = GetEffectPluginList(&count);
  for (size_t i = 0; i < count; ++i) {
    const AudioEffectDefinition& definition = list[i]->plugin->definition;
    if ((definition.flags & kAudioEffectFlagSpatializer) != 0 &&
        std::strcmp(definition.name, manager->m_SpatializerPlugin.c_str()) == 0)
      return list[i];
  }
  return nullptr;
}

void ReleaseEffectPluginList() {
  if (gEffectPlugins == nullptr) return;
  // Units still alive hold their own references, so their wrappers stay until the kit releases
  // them.
  for (EffectPluginHandle* handle : *gEffectPlugins) ReleaseEffectPlugin(handle);
  DeleteObjectWithLabel(gEffectPlugins, kMemAudio);
  gEffectPlugins = nullptr;
}
