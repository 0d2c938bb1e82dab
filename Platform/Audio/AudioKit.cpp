#include "Platform/Audio/AudioKit.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "Platform/Audio/AudioKitDecode.h"
#include "Platform/Audio/AudioKitMix.h"
#include "Platform/Audio/AudioKitOutput.h"
#include "Platform/Audio/AudioKitWav.h"

namespace audiokit {

namespace {

MemoryAllocate gAllocate = nullptr;
MemoryReallocate gReallocate = nullptr;
MemoryFree gFree = nullptr;
uint32_t gDebugLevel = 0;

std::string gCapturePath;
int32_t gCaptureSpeakerMode = kSpeakerModeStereo;
double (*gOutputClock)() = nullptr;

struct InjectedFailure {
  std::string operation;
  Result result;
  int count;
};
InjectedFailure gInjected[16];
int gInjectedCount = 0;

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void* RawAllocate(size_t size, uint32_t type) {
  if (gAllocate != nullptr) return gAllocate(static_cast<unsigned>(size), type);
  return std::malloc(size);
}
void* RawReallocate(void* pointer, size_t size, uint32_t type) {
  if (gReallocate != nullptr) return gReallocate(pointer, static_cast<unsigned>(size), type);
  return std::realloc(pointer, size);
}
void RawFree(void* pointer, uint32_t type) {
  if (pointer == nullptr) return;
  if (gFree != nullptr) {
    gFree(pointer, type);
    return;
  }
  std::free(pointer);
}

// Grows a kit array of pointers by doubling; false when the memory hook refused.
template <class T>
bool Append(T**& items, int& count, int& capacity, T* item) {
  if (count == capacity) {
    const int grown = capacity == 0 ? 4 : capacity * 2;
    void* moved = RawReallocate(items, sizeof(T*) * static_cast<size_t>(grown), kMemoryTypeNormal);
    if (moved == nullptr) return false;
    items = static_cast<T**>(moved);
    capacity = grown;
  }
  items[count++] = item;
  return true;
}

template <class T>
void RemoveAt(T** items, int& count, int index) {
  for (int i = index; i + 1 < count; ++i) items[i] = items[i + 1];
  --count;
}

// A stream keeps its fill this far ahead of each channel playing it, and decodes this much at open.
size_t StreamAhead(const System& system) { return static_cast<size_t>(system.m_SampleRate); }

bool Injected(const char* operation, Result* result) { return ConsumeInjectedFailure(operation, result); }

std::atomic<CallRecorder> gCallRecorder{nullptr};

// Tells the test's recorder that the named channel call was made, before anything else it does.
#define AUDIOKIT_RECORD_CALL(name)                                                          \
  do {                                                                                      \
    if (CallRecorder record = gCallRecorder.load(std::memory_order_relaxed)) record(name); \
  } while (false)

#define AUDIOKIT_INJECTION_POINT(name)            \
  do {                                            \
    Result injected = kOK;                        \
    if (Injected(name, &injected)) return injected; \
  } while (false)

}  // namespace

bool ConsumeInjectedFailure(const char* operation, Result* result) {
  for (int i = 0; i < gInjectedCount; ++i) {
    InjectedFailure& failure = gInjected[i];
    if (failure.count <= 0 || failure.operation != operation) continue;
    --failure.count;
    *result = failure.result;
    return true;
  }
  return false;
}

void InjectFailure(const char* operation, Result result, int count) {
  if (gInjectedCount == static_cast<int>(std::size(gInjected))) return;
  gInjected[gInjectedCount++] = {operation, result, count};
}

void SetCallRecorder(CallRecorder record) { gCallRecorder.store(record, std::memory_order_relaxed); }

void ClearInjectedFailures() {
  for (int i = 0; i < gInjectedCount; ++i) gInjected[i] = {};
  gInjectedCount = 0;
}

double OutputClockNow() { return gOutputClock != nullptr ? gOutputClock() : MonotonicSeconds(); }

void SetOutputClock(double (*clock)()) { gOutputClock = clock; }

void SetCaptureOutput(const char* path, int32_t driverSpeakerMode) {
  gCapturePath = path != nullptr ? path : "";
  gCaptureSpeakerMode = driverSpeakerMode;
}
const char* GetCaptureOutputPath() { return gCapturePath.empty() ? nullptr : gCapturePath.c_str(); }
int32_t GetCaptureSpeakerMode() { return gCaptureSpeakerMode; }

uint64_t gCaptureRF64Threshold = 0;
void SetCaptureRF64Threshold(uint64_t dataBytes) { gCaptureRF64Threshold = dataBytes; }
uint64_t GetCaptureRF64Threshold() { return gCaptureRF64Threshold; }

const char* ErrorString(Result result) {
  switch (result) {
    case kOK: return "No errors.";
    case kErrChannelAlloc: return "Error trying to allocate a channel.";
    case kErrFileBad: return "Error loading file.";
    case kErrFileEOF: return "End of file unexpectedly reached while trying to read essential data (truncated data?).";
    case kErrFileNotFound: return "File not found.";
    case kErrFormat: return "Unsupported file or audio format.";
    case kErrInvalidFileHandle: return "An invalid file handle was passed to a file hook.";
    case kErrInvalidFloat: return "Value passed in was a NaN, Inf or denormalized float.";
    case kErrInvalidHandle: return "An invalid object handle was used.";
    case kErrInvalidParam: return "An invalid parameter was passed to this function.";
    case kErrInitialized: return "Cannot call this command after System::init.";
    case kErrMemory: return "Not enough memory or resources.";
    case kErrOutputInit: return "Error initializing output device.";
    case kErrUninitialized: return "This command failed because System::init was not called.";
    case kErrNotReady: return "The specified resource is not ready.";
    case kErrOutputDriverCall: return "A call to a standard soundcard driver failed, which could possibly mean a bug in the driver or resources were missing or exhausted.";
    default: break;
  }
  if (result > 0 && result <= kLastResult) return "An error occurred in the audio kit.";
  return "Unknown error.";
}

int32_t SpeakerModeChannels(int32_t mode) {
  static constexpr int32_t kChannels[] = {0, 1, 2, 4, 5, 6, 8, 8};
  return mode >= 1 && mode <= 7 ? kChannels[mode] : 0;
}

Result Memory_Initialize(void* pool, int poolLength, MemoryAllocate allocate, MemoryReallocate reallocate,
                         MemoryFree release, uint32_t) {
  AUDIOKIT_INJECTION_POINT("Memory_Initialize");
  if (pool != nullptr || poolLength != 0) return kErrInvalidParam;
  if ((allocate == nullptr) != (release == nullptr) || (allocate == nullptr) != (reallocate == nullptr))
    return kErrInvalidParam;
  gAllocate = allocate;
  gReallocate = reallocate;
  gFree = release;
  return kOK;
}

Result Debug_SetLevel(uint32_t level) {
  gDebugLevel = level;
  return kOK;
}
uint32_t Debug_GetLevel() { return gDebugLevel; }

// ---- the system's bookkeeping --------------------------------------------------------------------

struct System::Registry {
  std::mutex graph;
  DSP** units = nullptr;
  int unitCount = 0;
  int unitCapacity = 0;
  ChannelGroup** groups = nullptr;
  int groupCount = 0;
  int groupCapacity = 0;
  Channel** channels = nullptr;  // every channel made since init, playing or not
  int channelCount = 0;
  int channelCapacity = 0;
  Sound** sounds = nullptr;  // every sound not yet released
  int soundCount = 0;
  int soundCapacity = 0;
  // The loading thread of non-blocking opens, started by the first one; the queue is linked through
  // the sounds, oldest first.
  std::thread loader;
  std::mutex loadLock;
  std::condition_variable loadWake;
  std::condition_variable loadDone;
  Sound* queueHead = nullptr;
  Sound* queueTail = nullptr;
  Sound* opening = nullptr;
  // Streams whose fill has not ended, and the one the loading thread decodes a block of right now.
  Sound** streams = nullptr;
  int streamCount = 0;
  int streamCapacity = 0;
  Sound* filling = nullptr;
  bool stopLoader = false;
  // The Vorbis decoders' working buffers between one decode and the next.
  DecodeArenaCache decodeArenas;
};

Result System_Create(System** system) {
  if (system == nullptr) return kErrInvalidParam;
  *system = nullptr;
  AUDIOKIT_INJECTION_POINT("System_Create");
  void* memory = RawAllocate(sizeof(System), kMemoryTypeNormal);
  void* registry = RawAllocate(sizeof(System::Registry), kMemoryTypeNormal);
  if (memory == nullptr || registry == nullptr) {
    RawFree(memory, kMemoryTypeNormal);
    RawFree(registry, kMemoryTypeNormal);
    return kErrMemory;
  }
  System* made = new (memory) System();
  made->m_Registry = new (registry) System::Registry();
  *system = made;
  return kOK;
}

void* System::Allocate(size_t size, uint32_t type) { return RawAllocate(size, type); }
void System::Free(void* pointer, uint32_t type) { RawFree(pointer, type); }
void System::LockGraph() { m_Registry->graph.lock(); }
void System::UnlockGraph() { m_Registry->graph.unlock(); }

bool System::Lives(const DSP* dsp) const {
  if (dsp == nullptr) return false;
  for (int i = 0; i < m_Registry->unitCount; ++i)
    if (m_Registry->units[i] == dsp) return true;
  return false;
}

bool System::Lives(const Channel* channel) const {
  if (channel == nullptr) return false;
  for (int i = 0; i < m_Registry->channelCount; ++i)
    if (m_Registry->channels[i] == channel) return true;
  return false;
}

bool System::Lives(const ChannelGroup* group) const {
  if (group == nullptr) return false;
  for (int i = 0; i < m_Registry->groupCount; ++i)
    if (m_Registry->groups[i] == group) return true;
  return false;
}

namespace {

// Units exist only between init and close, while the buffer length and the channel count stay fixed.
size_t BlockBytes(const System& system) {
  return sizeof(float) * static_cast<size_t>(system.m_BufferLength) * static_cast<size_t>(system.m_OutputChannels);
}

}  // namespace

namespace {
// Unlinks the connection from both ends and frees it; the graph lock is held.
void Unlink(System& system, DSPConnection* connection) {
  DSP& input = *connection->input;
  DSP& output = *connection->output;
  for (int i = 0; i < output.m_InputCount; ++i)
    if (output.m_Inputs[i] == connection) {
      RemoveAt(output.m_Inputs, output.m_InputCount, i);
      break;
    }
  for (int i = 0; i < input.m_OutputCount; ++i)
    if (input.m_Outputs[i] == connection) {
      RemoveAt(input.m_Outputs, input.m_OutputCount, i);
      break;
    }
  connection->~DSPConnection();
  system.Free(connection, kMemoryTypeNormal);
}
}  // namespace

DSP* System::NewUnit(const DSPDescription& description) {
  void* memory = Allocate(sizeof(DSP), kMemoryTypeNormal);
  if (memory == nullptr) return nullptr;
  DSP* dsp = new (memory) DSP();
  dsp->m_System = this;
  dsp->m_Description = description;
  dsp->m_Description.name[sizeof(dsp->m_Description.name) - 1] = '\0';
  dsp->m_UserData = description.userData;
  // Blocks of the whole buffer length, so mixing never allocates.
  dsp->m_In = static_cast<float*>(Allocate(BlockBytes(*this), kMemoryTypeDSPBuffer));
  dsp->m_Out = static_cast<float*>(Allocate(BlockBytes(*this), kMemoryTypeDSPBuffer));
  dsp->m_Result = dsp->m_Out;
  if (dsp->m_In == nullptr || dsp->m_Out == nullptr ||
      !Append(m_Registry->units, m_Registry->unitCount, m_Registry->unitCapacity, dsp)) {
    Free(dsp->m_In, kMemoryTypeDSPBuffer);
    Free(dsp->m_Out, kMemoryTypeDSPBuffer);
    dsp->~DSP();
    Free(dsp, kMemoryTypeNormal);
    return nullptr;
  }
  return dsp;
}

// The graph lock is held.
void System::DeleteUnit(DSP* dsp) {
  while (dsp->m_InputCount > 0) Unlink(*this, dsp->m_Inputs[dsp->m_InputCount - 1]);
  while (dsp->m_OutputCount > 0) Unlink(*this, dsp->m_Outputs[dsp->m_OutputCount - 1]);
  for (int i = 0; i < m_Registry->unitCount; ++i) {
    if (m_Registry->units[i] != dsp) continue;
    RemoveAt(m_Registry->units, m_Registry->unitCount, i);
    break;
  }
  Free(dsp->m_Inputs, kMemoryTypeNormal);
  Free(dsp->m_Outputs, kMemoryTypeNormal);
  Free(dsp->m_In, kMemoryTypeDSPBuffer);
  Free(dsp->m_Out, kMemoryTypeDSPBuffer);
  dsp->~DSP();
  Free(dsp, kMemoryTypeNormal);
}

// ---- mixing --------------------------------------------------------------------------------------

namespace {

// Four samples at a time, in the compiler's generic vector form: the lanes multiply and add exactly as
// the scalar loops would, one rounding per operation in the same order, so the mixed samples come out
// bit for bit the same. The block length is only known at run time, which keeps the compiler from
// vectorising the plain loops at this optimisation level; a block of the default length spent most of
// its time in them one sample at a time.
typedef float Lanes __attribute__((vector_size(16)));

inline Lanes LoadLanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline void StoreLanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof(v)); }

// Sums frames of samples of from, times mix, into to: the first input writes, the rest add.
template <bool kFirst>
void Accumulate(float* __restrict to, const float* __restrict from, size_t samples, float mix) {
  const Lanes lanes = {mix, mix, mix, mix};
  size_t s = 0;
  for (; s + 8 <= samples; s += 8) {
    const Lanes low = LoadLanes(from + s) * lanes;
    const Lanes high = LoadLanes(from + s + 4) * lanes;
    if (kFirst) {
      StoreLanes(to + s, low);
      StoreLanes(to + s + 4, high);
    } else {
      StoreLanes(to + s, LoadLanes(to + s) + low);
      StoreLanes(to + s + 4, LoadLanes(to + s + 4) + high);
    }
  }
  for (; s < samples; ++s) to[s] = kFirst ? from[s] * mix : to[s] + from[s] * mix;
}

// Renders the unit's block for the tick once, however many outputs read it. The graph is acyclic:
// addInput refuses a connection that would close a loop. A unit's input block is read-only to its
// read callback, so a unit without inputs keeps the silent block it was given last time.
//
// A unit read by one output alone writes its result into that output's own result block, which holds
// nothing yet: the output sums all its inputs before it makes its own result. The output reads each
// input as soon as it is rendered, so its inputs take turns in the one block, which stays in the
// nearest cache, instead of each leaving a block of its own to be evicted; with 32 units the blocks no
// longer fit the core's cache. A unit read by several outputs, or by none, keeps its own block.
void Render(DSP& dsp, unsigned frames, int channels, uint64_t tick) {
  if (dsp.m_RenderedTick == tick) return;
  dsp.m_RenderedTick = tick;
  const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
  bool first = true;
  for (int i = 0; i < dsp.m_InputCount; ++i) {
    DSPConnection& connection = *dsp.m_Inputs[i];
    DSP& input = *connection.input;
    if (!input.m_Active) continue;
    Render(input, frames, channels, tick);
    if (first)
      Accumulate<true>(dsp.m_In, input.m_Result, samples, connection.mix);
    else
      Accumulate<false>(dsp.m_In, input.m_Result, samples, connection.mix);
    first = false;
  }
  if (first) {
    if (dsp.m_SilentSamples < samples) std::memset(dsp.m_In, 0, samples * sizeof(float));
    dsp.m_SilentSamples = samples;
  } else {
    dsp.m_SilentSamples = 0;
  }
  dsp.m_Result = dsp.m_In;
  float* const block = dsp.m_OutputCount == 1 ? dsp.m_Outputs[0]->output->m_Out : dsp.m_Out;
  if (dsp.m_Group != nullptr) {
    const float volume = dsp.m_Group->m_Mute ? 0.0f : dsp.m_Group->m_Volume;
    // Times one is every sample itself, so a group at full volume passes its sum on as it is.
    if (volume == 1.0f) return;
    dsp.m_Result = block;
    Accumulate<true>(block, dsp.m_In, samples, volume);
    return;
  }
  if (dsp.m_Description.read == nullptr || dsp.m_Bypass) return;
  dsp.m_Result = block;
  // The output starts as the input: a callback that leaves a block alone (or fails) passes it on. A
  // silent input is written as silence rather than read.
  const bool silent = dsp.m_SilentSamples >= samples;
  if (silent)
    std::memset(block, 0, samples * sizeof(float));
  else
    std::memcpy(block, dsp.m_In, samples * sizeof(float));
  DSPState state{&dsp, dsp.m_UserData};
  if (dsp.m_Description.read(&state, dsp.m_In, block, frames, channels, channels) == kOK) return;
  if (silent)
    std::memset(block, 0, samples * sizeof(float));
  else
    std::memcpy(block, dsp.m_In, samples * sizeof(float));
}

}  // namespace

void System::Mix(float* out, unsigned frames) {
  std::lock_guard<std::mutex> lock(m_Registry->graph);
  const int channels = m_OutputChannels;
  const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
  if (m_OutputUnit == nullptr || frames == 0 || frames > m_BufferLength) {
    std::memset(out, 0, samples * sizeof(float));
    return;
  }
  const uint64_t tick = m_DSPClock.load(std::memory_order_relaxed);
  Render(*m_OutputUnit, frames, channels, tick);
  std::memcpy(out, m_OutputUnit->m_Result, samples * sizeof(float));
  // The one writer of the clock is the thread that mixes; readers on other threads see it whole.
  m_DSPClock.store(tick + frames, std::memory_order_release);
}

// ---- System --------------------------------------------------------------------------------------

Result System::setFileSystem(FileOpen open, FileClose close, FileRead read, FileSeek seek, int) {
  AUDIOKIT_INJECTION_POINT("System::setFileSystem");
  if (m_Initialized) return kErrInitialized;
  m_FileOpen = open;
  m_FileClose = close;
  m_FileRead = read;
  m_FileSeek = seek;
  return kOK;
}

Result System::getVersion(uint32_t* version) {
  AUDIOKIT_INJECTION_POINT("System::getVersion");
  if (version == nullptr) return kErrInvalidParam;
  *version = kKitVersion;
  return kOK;
}

Result System::setOutput(int32_t output) {
  AUDIOKIT_INJECTION_POINT("System::setOutput");
  if (m_Initialized) return kErrInitialized;
  if (output != kOutputAutoDetect && output != kOutputNoSound && output != kOutputCapture && output != kOutputSDL)
    return kErrInvalidParam;
  m_OutputType = output;
  m_Driver = 0;
  return kOK;
}

Result System::getOutput(int32_t* output) {
  if (output == nullptr) return kErrInvalidParam;
  *output = m_Initialized ? m_ResolvedOutput : m_OutputType;
  return kOK;
}

namespace {
int32_t Resolve(int32_t type) { return type == kOutputAutoDetect ? DetectOutput() : type; }
}  // namespace

Result System::getNumDrivers(int* count) {
  AUDIOKIT_INJECTION_POINT("System::getNumDrivers");
  if (count == nullptr) return kErrInvalidParam;
  *count = OutputDriverCount(m_Initialized ? m_ResolvedOutput : Resolve(m_OutputType));
  return kOK;
}

Result System::getDriver(int* driver) {
  AUDIOKIT_INJECTION_POINT("System::getDriver");
  if (driver == nullptr) return kErrInvalidParam;
  *driver = m_Driver;
  return kOK;
}

Result System::setDriver(int driver) {
  AUDIOKIT_INJECTION_POINT("System::setDriver");
  int count = 0;
  getNumDrivers(&count);
  if (driver < 0 || (count > 0 && driver >= count)) return kErrInvalidParam;
  m_Driver = driver;
  return kOK;
}

Result System::getDriverInfo(int id, char* name, int nameLength, Guid* guid) {
  AUDIOKIT_INJECTION_POINT("System::getDriverInfo");
  int count = 0;
  getNumDrivers(&count);
  if (id < 0 || id >= count) return kErrInvalidParam;
  char text[256] = {};
  OutputDriverName(m_Initialized ? m_ResolvedOutput : Resolve(m_OutputType), id, text, sizeof(text));
  if (name != nullptr && nameLength > 0) {
    std::strncpy(name, text, static_cast<size_t>(nameLength) - 1);
    name[nameLength - 1] = '\0';
  }
  if (guid != nullptr) {
    // The identifier follows the device's name: the same device keeps it across device-list changes.
    uint64_t a = 1469598103934665603ull, b = 1099511628211ull;
    for (const char* c = text; *c != '\0'; ++c) {
      a = (a ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
      b = (b ^ static_cast<uint8_t>(*c)) * 1469598103934665603ull + 7;
    }
    std::memcpy(guid->bytes, &a, 8);
    std::memcpy(guid->bytes + 8, &b, 8);
  }
  return kOK;
}

Result System::getDriverCaps(int id, uint32_t* caps, int* controlPanelRate, int32_t* controlPanelSpeakerMode) {
  AUDIOKIT_INJECTION_POINT("System::getDriverCaps");
  const int32_t type = m_Initialized ? m_ResolvedOutput : Resolve(m_OutputType);
  const int count = OutputDriverCount(type);
  if (id < 0 || (count > 0 && id >= count)) return kErrInvalidParam;
  if (caps != nullptr) *caps = count > 0 ? 1u : 0u;
  if (controlPanelRate != nullptr) *controlPanelRate = 48000;
  if (controlPanelSpeakerMode != nullptr)
    *controlPanelSpeakerMode = count > 0 ? OutputDriverSpeakerMode(type, id) : kSpeakerModeStereo;
  return kOK;
}

Result System::setSpeakerMode(int32_t mode) {
  AUDIOKIT_INJECTION_POINT("System::setSpeakerMode");
  if (m_Initialized) return kErrInitialized;
  if (SpeakerModeChannels(mode) == 0) return kErrInvalidParam;
  m_SpeakerMode = mode;
  return kOK;
}

Result System::getSpeakerMode(int32_t* mode) {
  if (mode == nullptr) return kErrInvalidParam;
  *mode = m_SpeakerMode;
  return kOK;
}

Result System::setDSPBufferSize(unsigned length, int count) {
  AUDIOKIT_INJECTION_POINT("System::setDSPBufferSize");
  if (m_Initialized) return kErrInitialized;
  if (length < 16 || length > kMaxDSPBufferLength || count < 2 || count > 16) return kErrInvalidParam;
  m_BufferLength = length;
  m_BufferCount = count;
  return kOK;
}

Result System::getDSPBufferSize(unsigned* length, int* count) {
  AUDIOKIT_INJECTION_POINT("System::getDSPBufferSize");
  if (length != nullptr) *length = m_BufferLength;
  if (count != nullptr) *count = m_BufferCount;
  return kOK;
}

Result System::setSoftwareFormat(int rate, int32_t format, int outputChannels, int maxInputChannels, int32_t) {
  AUDIOKIT_INJECTION_POINT("System::setSoftwareFormat");
  if (m_Initialized) return kErrInitialized;
  if (rate < 8000 || rate > 192000 || format != kSoundFormatPCMFloat || outputChannels < 0 ||
      outputChannels > kMaxChannels || maxInputChannels < 1 || maxInputChannels > kMaxChannels)
    return kErrInvalidParam;
  m_SampleRate = rate;
  m_MaxInputChannels = maxInputChannels;
  m_OutputChannels = outputChannels;
  return kOK;
}

Result System::getSoftwareFormat(int* rate, int32_t* format, int* outputChannels, int* maxInputChannels,
                                 int32_t* resampler, int* bits) {
  AUDIOKIT_INJECTION_POINT("System::getSoftwareFormat");
  if (rate != nullptr) *rate = m_SampleRate;
  if (format != nullptr) *format = kSoundFormatPCMFloat;
  if (outputChannels != nullptr)
    *outputChannels = m_Initialized || m_OutputChannels != 0 ? m_OutputChannels : SpeakerModeChannels(m_SpeakerMode);
  if (maxInputChannels != nullptr) *maxInputChannels = m_MaxInputChannels;
  if (resampler != nullptr) *resampler = kResamplerLinear;
  if (bits != nullptr) *bits = 32;
  return kOK;
}

Result System::setSoftwareChannels(int count) {
  AUDIOKIT_INJECTION_POINT("System::setSoftwareChannels");
  if (m_Initialized) return kErrInitialized;
  if (count < 0 || count > 4095) return kErrInvalidParam;
  m_SoftwareChannels = count;
  return kOK;
}

Result System::init(int maxChannels, uint32_t, void* extraDriverData) {
  AUDIOKIT_INJECTION_POINT("System::init");
  if (m_Initialized) return kErrInitialized;
  if (maxChannels < 0 || maxChannels > 4095) return kErrInvalidParam;
  if (extraDriverData != nullptr) m_Session = *static_cast<const SessionDriverData*>(extraDriverData);
  m_MaxChannels = maxChannels;
  const int32_t type = Resolve(m_OutputType);
  // The channel count the speaker mode asks for, unless the software format named one.
  const int channels = SpeakerModeChannels(m_SpeakerMode);
  const int outputChannels = m_OutputChannels != 0 ? m_OutputChannels : channels;
  DSPDescription master{};
  std::strcpy(master.name, "ChannelGroup");
  DSPDescription soundcard{};
  std::strcpy(soundcard.name, "SoundCard Unit");

  void* groupMemory = Allocate(sizeof(ChannelGroup), kMemoryTypeNormal);
  if (groupMemory == nullptr) return kErrMemory;
  ChannelGroup* group = new (groupMemory) ChannelGroup();
  group->m_System = this;
  std::strcpy(group->m_Name, "master");
  group->m_IsMaster = true;
  m_OutputChannels = outputChannels;
  LockGraph();
  DSP* mix = NewUnit(master);
  DSP* card = NewUnit(soundcard);
  const bool kept = mix != nullptr && card != nullptr &&
                    Append(m_Registry->groups, m_Registry->groupCount, m_Registry->groupCapacity, group);
  UnlockGraph();
  if (!kept) {
    LockGraph();
    if (mix != nullptr) DeleteUnit(mix);
    if (card != nullptr) DeleteUnit(card);
    UnlockGraph();
    group->~ChannelGroup();
    Free(group, kMemoryTypeNormal);
    return kErrMemory;
  }
  // The readers' scratch block: a buffer length of frames of a sound of up to kMaxChannels channels.
  m_Scratch = static_cast<float*>(
      Allocate(sizeof(float) * static_cast<size_t>(m_BufferLength) * static_cast<size_t>(kMaxChannels), kMemoryTypeDSPBuffer));
  if (m_Scratch == nullptr) {
    LockGraph();
    DeleteUnit(mix);
    DeleteUnit(card);
    UnlockGraph();
    --m_Registry->groupCount;
    group->~ChannelGroup();
    Free(group, kMemoryTypeNormal);
    return kErrMemory;
  }
  PrepareResampler();
  m_Layout = OutputLayout(m_SpeakerMode, outputChannels);
  mix->m_Group = group;
  group->m_Mix = mix;
  card->addInput(mix, nullptr);
  m_Master = group;
  m_OutputUnit = card;
  m_DSPClock.store(0, std::memory_order_relaxed);
  m_ResolvedOutput = type;
  m_Output = CreateOutput(*this, type);
  const Result started = m_Output != nullptr ? m_Output->Start(*this) : kErrOutputInit;
  if (started != kOK) {
    if (m_Output != nullptr) DestroyOutput(*this, m_Output);
    m_Output = nullptr;
    Shutdown();
    return started;
  }
  m_Initialized = true;
  return kOK;
}

Result System::close() {
  AUDIOKIT_INJECTION_POINT("System::close");
  Shutdown();
  return kOK;
}

void System::Shutdown() {
  if (m_Output != nullptr) {
    m_Output->Stop(*this);
    DestroyOutput(*this, m_Output);
    m_Output = nullptr;
  }
  // Every channel, unit and group still alive goes with the mixer that held them.
  while (m_Registry->channelCount > 0) {
    Channel* channel = m_Registry->channels[--m_Registry->channelCount];
    channel->~Channel();
    Free(channel, kMemoryTypeNormal);
  }
  while (m_Registry->groupCount > 0) {
    ChannelGroup* group = m_Registry->groups[m_Registry->groupCount - 1];
    --m_Registry->groupCount;
    Free(group->m_Children, kMemoryTypeNormal);
    group->~ChannelGroup();
    Free(group, kMemoryTypeNormal);
  }
  LockGraph();
  while (m_Registry->unitCount > 0) DeleteUnit(m_Registry->units[m_Registry->unitCount - 1]);
  UnlockGraph();
  m_Master = nullptr;
  m_OutputUnit = nullptr;
  Free(m_Scratch, kMemoryTypeDSPBuffer);
  m_Scratch = nullptr;
  m_OutputChannels = 0;
  m_Initialized = false;
}

Result System::release() {
  AUDIOKIT_INJECTION_POINT("System::release");
  Shutdown();
  Free(m_Registry->units, kMemoryTypeNormal);
  Free(m_Registry->groups, kMemoryTypeNormal);
  Free(m_Registry->channels, kMemoryTypeNormal);
  // Sounds outlive close, not the system.
  while (m_Registry->soundCount > 0) m_Registry->sounds[m_Registry->soundCount - 1]->release();
  Free(m_Registry->sounds, kMemoryTypeNormal);
  if (m_Registry->loader.joinable()) {
    {
      std::lock_guard<std::mutex> hold(m_Registry->loadLock);
      m_Registry->stopLoader = true;
    }
    m_Registry->loadWake.notify_all();
    m_Registry->loader.join();
  }
  Free(m_Registry->streams, kMemoryTypeNormal);
  // The cached buffers came from the sample-data hooks, as the decoders' own do.
  m_Registry->decodeArenas.Release(DecodeAllocator{
      nullptr, [](void* system, void* buffer) { static_cast<System*>(system)->Free(buffer, kMemoryTypeSampleData); },
      this});
  m_Registry->~Registry();
  Free(m_Registry, kMemoryTypeNormal);
  this->~System();
  Free(this, kMemoryTypeNormal);
  return kOK;
}

Result System::setStreamBufferSize(unsigned size, uint32_t timeUnit) {
  AUDIOKIT_INJECTION_POINT("System::setStreamBufferSize");
  if (size == 0 || timeUnit != kTimeUnitRawBytes) return kErrInvalidParam;
  m_StreamBufferSize = size;
  return kOK;
}

Result System::setCallback(SystemCallback callback) {
  AUDIOKIT_INJECTION_POINT("System::setCallback");
  m_Callback = callback;
  return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback) {
  AUDIOKIT_INJECTION_POINT("System::set3DRolloffCallback");
  LockGraph();
  m_Rolloff = callback;
  UnlockGraph();
  return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group) {
  AUDIOKIT_INJECTION_POINT("System::getMasterChannelGroup");
  if (group == nullptr) return kErrInvalidParam;
  *group = m_Master;
  return m_Master != nullptr ? kOK : kErrUninitialized;
}

Result System::createChannelGroup(const char* name, ChannelGroup** group) {
  if (group == nullptr) return kErrInvalidParam;
  *group = nullptr;
  AUDIOKIT_INJECTION_POINT("System::createChannelGroup");
  if (!m_Initialized) return kErrUninitialized;
  void* memory = Allocate(sizeof(ChannelGroup), kMemoryTypeNormal);
  if (memory == nullptr) return kErrMemory;
  ChannelGroup* made = new (memory) ChannelGroup();
  made->m_System = this;
  if (name != nullptr) std::strncpy(made->m_Name, name, sizeof(made->m_Name) - 1);
  DSPDescription description{};
  std::strcpy(description.name, "ChannelGroup");
  LockGraph();
  DSP* mix = NewUnit(description);
  const bool kept = mix != nullptr && Append(m_Registry->groups, m_Registry->groupCount, m_Registry->groupCapacity, made);
  if (!kept && mix != nullptr) DeleteUnit(mix);
  UnlockGraph();
  if (!kept) {
    made->~ChannelGroup();
    Free(made, kMemoryTypeNormal);
    return kErrMemory;
  }
  mix->m_Group = made;
  made->m_Mix = mix;
  // A new group plays into the master group until it is added elsewhere.
  m_Master->Attach(made);
  *group = made;
  return kOK;
}

Result System::createDSP(const DSPDescription* description, DSP** dsp) {
  if (dsp == nullptr || description == nullptr) return kErrInvalidParam;
  *dsp = nullptr;
  AUDIOKIT_INJECTION_POINT("System::createDSP");
  if (!m_Initialized) return kErrUninitialized;
  LockGraph();
  DSP* made = NewUnit(*description);
  UnlockGraph();
  if (made == nullptr) return kErrMemory;
  // Nothing reads the new unit yet, so its create callback runs without the graph lock.
  if (description->create != nullptr) {
    DSPState state{made, made->m_UserData};
    const Result created = description->create(&state);
    if (created != kOK) {
      LockGraph();
      DeleteUnit(made);
      UnlockGraph();
      return created;
    }
  }
  *dsp = made;
  return kOK;
}

Result System::createDSPByType(int32_t type, DSP** dsp) {
  if (dsp == nullptr) return kErrInvalidParam;
  *dsp = nullptr;
  AUDIOKIT_INJECTION_POINT("System::createDSPByType");
  if (type < 1 || type > kMaxDSPType) return kErrInvalidParam;
  DSPDescription description{};
  std::snprintf(description.name, sizeof(description.name), "DSPType%d", static_cast<int>(type));
  const Result made = createDSP(&description, dsp);
  if (made == kOK) (*dsp)->m_Type = type;
  return made;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale) {
  AUDIOKIT_INJECTION_POINT("System::set3DSettings");
  if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f)) return kErrInvalidParam;
  // The mixer reads them for the Doppler factor.
  LockGraph();
  m_Doppler = dopplerScale;
  m_DistanceFactor = distanceFactor;
  m_RolloffScale = rolloffScale;
  UnlockGraph();
  return kOK;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) {
  if (dopplerScale != nullptr) *dopplerScale = m_Doppler;
  if (distanceFactor != nullptr) *distanceFactor = m_DistanceFactor;
  if (rolloffScale != nullptr) *rolloffScale = m_RolloffScale;
  return kOK;
}

Result System::set3DListenerAttributes(int listener, const float* position, const float* velocity,
                                       const float* forward, const float* up) {
  AUDIOKIT_INJECTION_POINT("System::set3DListenerAttributes");
  if (listener != 0) return kErrInvalidParam;
  const float* parts[] = {position, velocity, forward, up};
  // The mixer reads the position for the rolloff.
  LockGraph();
  for (int p = 0; p < 4; ++p)
    if (parts[p] != nullptr) std::memcpy(m_Listener + p * 3, parts[p], 3 * sizeof(float));
  UnlockGraph();
  return kOK;
}

void System::AssignVoices() {
  Registry& registry = *m_Registry;
  int playing = 0;
  for (int i = 0; i < registry.channelCount; ++i) playing += registry.channels[i]->m_Playing ? 1 : 0;
  // A channel is real while fewer than the voice count of the playing channels rank above it: a lower
  // priority number first, and among equals the one that started first.
  LockGraph();
  for (int i = 0; i < registry.channelCount; ++i) {
    Channel& channel = *registry.channels[i];
    if (!channel.m_Playing) continue;
    int above = 0;
    if (playing > m_SoftwareChannels) {
      for (int j = 0; j < registry.channelCount && above < m_SoftwareChannels; ++j) {
        const Channel& other = *registry.channels[j];
        if (other.m_Playing && (other.m_Priority < channel.m_Priority ||
                                (other.m_Priority == channel.m_Priority && other.m_PlayOrder < channel.m_PlayOrder)))
          ++above;
      }
    }
    const bool isVirtual = above >= m_SoftwareChannels;
    if (isVirtual == channel.m_Virtual) continue;
    channel.m_Virtual = isVirtual;
    channel.m_VirtualChanged = !channel.m_VirtualChanged;
  }
  UnlockGraph();
}

Result System::getDSPClock(uint32_t* high, uint32_t* low) {
  AUDIOKIT_INJECTION_POINT("System::getDSPClock");
  if (high == nullptr || low == nullptr) return kErrInvalidParam;
  const uint64_t clock = m_DSPClock.load(std::memory_order_acquire);
  *high = static_cast<uint32_t>(clock >> 32);
  *low = static_cast<uint32_t>(clock);
  return kOK;
}

Result System::update() {
  AUDIOKIT_INJECTION_POINT("System::update");
  if (!m_Initialized) return kErrUninitialized;
  FeedStreams(0, false);
  m_Output->Update(*this);
  // Channels that lost or won a voice hear of it here, on the caller's thread.
  for (int i = 0; i < m_Registry->channelCount; ++i) {
    Channel* channel = m_Registry->channels[i];
    if (!channel->m_Playing || !channel->m_VirtualChanged) continue;
    channel->m_VirtualChanged = false;
    if (channel->m_Callback != nullptr) channel->m_Callback(channel, kChannelCallbackVirtualChange, nullptr, nullptr);
  }
  // Sounds that ran out end their channels here, on the caller's thread, with the end callback.
  for (int i = 0; i < m_Registry->channelCount; ++i) {
    Channel* channel = m_Registry->channels[i];
    if (channel->m_Playing && channel->m_Ended.load(std::memory_order_acquire)) channel->stop();
  }
  if (m_DeviceListChanged.exchange(false, std::memory_order_relaxed) && m_Callback != nullptr)
    m_Callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
  return kOK;
}

// ---- units ---------------------------------------------------------------------------------------

// The setters below change what the mixing thread reads, so they take the graph lock.
Result DSPConnection::setMix(float volume) {
  if (!(volume == volume)) return kErrInvalidFloat;
  output->m_System->LockGraph();
  mix = volume;
  output->m_System->UnlockGraph();
  return kOK;
}
Result DSPConnection::getMix(float* volume) {
  if (volume == nullptr) return kErrInvalidParam;
  *volume = mix;
  return kOK;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection) {
  AUDIOKIT_INJECTION_POINT("DSP::getInput");
  if (input != nullptr) *input = nullptr;
  if (index < 0 || index >= m_InputCount) return kErrInvalidParam;
  if (input != nullptr) *input = m_Inputs[index]->input;
  if (connection != nullptr) *connection = m_Inputs[index];
  return kOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection) {
  AUDIOKIT_INJECTION_POINT("DSP::getOutput");
  if (output != nullptr) *output = nullptr;
  if (index < 0 || index >= m_OutputCount) return kErrInvalidParam;
  if (output != nullptr) *output = m_Outputs[index]->output;
  if (connection != nullptr) *connection = m_Outputs[index];
  return kOK;
}

Result DSP::getNumInputs(int* count) {
  AUDIOKIT_INJECTION_POINT("DSP::getNumInputs");
  if (count == nullptr) return kErrInvalidParam;
  *count = m_InputCount;
  return kOK;
}

Result DSP::getNumOutputs(int* count) {
  if (count == nullptr) return kErrInvalidParam;
  *count = m_OutputCount;
  return kOK;
}

Result DSP::getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight) {
  AUDIOKIT_INJECTION_POINT("DSP::getInfo");
  if (name != nullptr) std::memcpy(name, m_Description.name, sizeof(m_Description.name));
  if (version != nullptr) *version = m_Description.version;
  if (channels != nullptr) *channels = m_Description.channels;
  if (configWidth != nullptr) *configWidth = 0;
  if (configHeight != nullptr) *configHeight = 0;
  return kOK;
}

namespace {
bool Reaches(const DSP& from, const DSP& target) {
  if (&from == &target) return true;
  for (int i = 0; i < from.m_InputCount; ++i)
    if (Reaches(*from.m_Inputs[i]->input, target)) return true;
  return false;
}
}  // namespace

Result DSP::addInput(DSP* input, DSPConnection** connection) {
  AUDIOKIT_INJECTION_POINT("DSP::addInput");
  if (connection != nullptr) *connection = nullptr;
  if (input == nullptr || input->m_System != m_System) return kErrInvalidParam;
  // A unit that already feeds this one (directly or not) cannot read from it: the mix would loop.
  if (Reaches(*input, *this)) return kErrInvalidParam;
  void* memory = m_System->Allocate(sizeof(DSPConnection), kMemoryTypeNormal);
  if (memory == nullptr) return kErrMemory;
  DSPConnection* made = new (memory) DSPConnection();
  made->input = input;
  made->output = this;
  m_System->LockGraph();
  const bool linked = Append(m_Inputs, m_InputCount, m_InputCapacity, made);
  const bool back = linked && Append(input->m_Outputs, input->m_OutputCount, input->m_OutputCapacity, made);
  if (linked && !back) --m_InputCount;
  m_System->UnlockGraph();
  if (!back) {
    m_System->Free(made, kMemoryTypeNormal);
    return kErrMemory;
  }
  if (connection != nullptr) *connection = made;
  return kOK;
}


Result DSP::disconnectFrom(DSP* other) {
  if (other == nullptr) return kErrInvalidParam;
  m_System->LockGraph();
  for (int i = m_InputCount - 1; i >= 0; --i)
    if (m_Inputs[i]->input == other) Unlink(*m_System, m_Inputs[i]);
  for (int i = m_OutputCount - 1; i >= 0; --i)
    if (m_Outputs[i]->output == other) Unlink(*m_System, m_Outputs[i]);
  m_System->UnlockGraph();
  return kOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs) {
  AUDIOKIT_INJECTION_POINT("DSP::disconnectAll");
  m_System->LockGraph();
  if (inputs)
    while (m_InputCount > 0) Unlink(*m_System, m_Inputs[m_InputCount - 1]);
  if (outputs)
    while (m_OutputCount > 0) Unlink(*m_System, m_Outputs[m_OutputCount - 1]);
  m_System->UnlockGraph();
  return kOK;
}

Result DSP::remove() {
  AUDIOKIT_INJECTION_POINT("DSP::remove");
  // Each output reads what this unit read instead.
  DSP* outputs[32];
  float mixes[32];
  int outputCount = 0;
  for (int i = 0; i < m_OutputCount && outputCount < 32; ++i) {
    outputs[outputCount] = m_Outputs[i]->output;
    mixes[outputCount++] = m_Outputs[i]->mix;
  }
  DSP* inputs[32];
  int inputCount = 0;
  for (int i = 0; i < m_InputCount && inputCount < 32; ++i) inputs[inputCount++] = m_Inputs[i]->input;
  disconnectAll(true, true);
  m_OnTopOf = nullptr;
  for (int o = 0; o < outputCount; ++o)
    for (int i = 0; i < inputCount; ++i) {
      DSPConnection* connection = nullptr;
      if (outputs[o]->addInput(inputs[i], &connection) == kOK) connection->setMix(mixes[o]);
    }
  return kOK;
}

Result DSP::release() {
  AUDIOKIT_INJECTION_POINT("DSP::release");
  if (m_Group != nullptr) return kErrInvalidParam;  // a group's own unit goes with the group
  System& system = *m_System;
  remove();
  // Out of the graph now, so the release callback cannot run beside the unit's read.
  if (m_Description.release != nullptr) {
    DSPState state{this, m_UserData};
    m_Description.release(&state);
  }
  // A group whose head this was has its mix as head again: nothing to do, heads are found by walking.
  system.LockGraph();
  system.DeleteUnit(this);
  system.UnlockGraph();
  return kOK;
}

Result DSP::setUserData(void* data) {
  m_System->LockGraph();
  m_UserData = data;
  m_System->UnlockGraph();
  return kOK;
}
Result DSP::getUserData(void** data) {
  AUDIOKIT_INJECTION_POINT("DSP::getUserData");
  if (data == nullptr) return kErrInvalidParam;
  *data = m_UserData;
  return kOK;
}
Result DSP::setBypass(bool bypass) {
  AUDIOKIT_INJECTION_POINT("DSP::setBypass");
  m_System->LockGraph();
  m_Bypass = bypass;
  m_System->UnlockGraph();
  return kOK;
}
Result DSP::getBypass(bool* bypass) {
  AUDIOKIT_INJECTION_POINT("DSP::getBypass");
  if (bypass == nullptr) return kErrInvalidParam;
  *bypass = m_Bypass;
  return kOK;
}
Result DSP::setActive(bool active) {
  m_System->LockGraph();
  m_Active = active;
  m_System->UnlockGraph();
  return kOK;
}
Result DSP::getActive(bool* active) {
  if (active == nullptr) return kErrInvalidParam;
  *active = m_Active;
  return kOK;
}
Result DSP::setParameter(int index, float value) {
  if (!(value == value)) return kErrInvalidFloat;
  if (m_Description.setParameter != nullptr) {
    if (index < 0 || index >= m_Description.numParameters) return kErrInvalidParam;
    m_System->LockGraph();
    DSPState state{this, m_UserData};
    const Result set = m_Description.setParameter(&state, index, value);
    if (index < 8) m_Parameters[index] = value;
    m_System->UnlockGraph();
    return set;
  }
  if (index < 0 || index >= 8) return kErrInvalidParam;
  m_System->LockGraph();
  m_Parameters[index] = value;
  m_System->UnlockGraph();
  return kOK;
}
Result DSP::getSystemObject(System** system) {
  if (system == nullptr) return kErrInvalidParam;
  *system = m_System;
  return kOK;
}

// ---- channel groups ------------------------------------------------------------------------------

namespace {
// The topmost unit of a group's chain: its mix, then each unit added on top in turn (a unit on top of
// the chain has the previous head as its only input and is no group's mix).
DSP* Head(const ChannelGroup& group) {
  DSP* head = group.m_Mix;
  for (;;) {
    DSP* above = nullptr;
    for (int i = 0; i < head->m_OutputCount; ++i) {
      DSP* output = head->m_Outputs[i]->output;
      if (output->m_OnTopOf == &group) {
        above = output;
        break;
      }
    }
    if (above == nullptr) return head;
    head = above;
  }
}
}  // namespace

Result ChannelGroup::addGroup(ChannelGroup* group) {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::addGroup");
  return Attach(group);
}

Result ChannelGroup::Attach(ChannelGroup* group) {
  if (group == nullptr || group == this || group->m_IsMaster || group->m_System != m_System) return kErrInvalidParam;
  for (const ChannelGroup* up = this; up != nullptr; up = up->m_Parent)
    if (up == group) return kErrInvalidParam;
  DSP* childHead = nullptr;
  group->getDSPHead(&childHead);
  if (group->m_Parent != nullptr) {
    ChannelGroup* parent = group->m_Parent;
    childHead->disconnectFrom(parent->m_Mix);
    for (int i = 0; i < parent->m_ChildCount; ++i)
      if (parent->m_Children[i] == group) {
        RemoveAt(parent->m_Children, parent->m_ChildCount, i);
        break;
      }
    group->m_Parent = nullptr;
  }
  if (!Append(m_Children, m_ChildCount, m_ChildCapacity, group)) return kErrMemory;
  const Result linked = m_Mix->addInput(childHead, nullptr);
  if (linked != kOK) {
    --m_ChildCount;
    return linked;
  }
  group->m_Parent = this;
  return kOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group) {
  if (group == nullptr) return kErrInvalidParam;
  *group = m_Parent;
  return kOK;
}

Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection) {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::addDSP");
  if (connection != nullptr) *connection = nullptr;
  if (dsp == nullptr || dsp->m_System != m_System || dsp->m_Group != nullptr) return kErrInvalidParam;
  if (dsp->m_InputCount != 0 || dsp->m_OutputCount != 0) return kErrInvalidParam;
  DSP* head = nullptr;
  getDSPHead(&head);
  // What read the old head reads the unit now, which reads the old head.
  DSP* outputs[32];
  float mixes[32];
  int outputCount = 0;
  for (int i = 0; i < head->m_OutputCount && outputCount < 32; ++i) {
    outputs[outputCount] = head->m_Outputs[i]->output;
    mixes[outputCount++] = head->m_Outputs[i]->mix;
  }
  for (int o = 0; o < outputCount; ++o) head->disconnectFrom(outputs[o]);
  dsp->m_OnTopOf = this;
  const Result linked = dsp->addInput(head, connection);
  for (int o = 0; o < outputCount; ++o) {
    DSPConnection* made = nullptr;
    if (outputs[o]->addInput(linked == kOK ? dsp : head, &made) == kOK) made->setMix(mixes[o]);
  }
  return linked;
}

Result ChannelGroup::getDSPHead(DSP** dsp) {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::getDSPHead");
  if (dsp == nullptr) return kErrInvalidParam;
  *dsp = Head(*this);
  return kOK;
}

Result ChannelGroup::setVolume(float volume) {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::setVolume");
  if (!(volume == volume)) return kErrInvalidFloat;
  m_System->LockGraph();
  m_Volume = volume < 0.0f ? 0.0f : volume;
  m_System->UnlockGraph();
  return kOK;
}

Result ChannelGroup::getVolume(float* volume) {
  if (volume == nullptr) return kErrInvalidParam;
  *volume = m_Volume;
  return kOK;
}

Result ChannelGroup::setPitch(float pitch) {
  if (!(pitch == pitch)) return kErrInvalidFloat;
  m_Pitch = pitch;
  return kOK;
}

Result ChannelGroup::setGain(float gain) {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::setGain");
  if (!(gain == gain)) return kErrInvalidFloat;
  m_Gain = gain;
  return kOK;
}

Result ChannelGroup::getGain(float* gain) {
  if (gain == nullptr) return kErrInvalidParam;
  *gain = m_Gain;
  return kOK;
}

Result ChannelGroup::setMute(bool mute) {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::setMute");
  m_System->LockGraph();
  m_Mute = mute;
  m_System->UnlockGraph();
  return kOK;
}

Result ChannelGroup::getMute(bool* mute) {
  if (mute == nullptr) return kErrInvalidParam;
  *mute = m_Mute;
  return kOK;
}

Result ChannelGroup::getNumGroups(int* count) {
  if (count == nullptr) return kErrInvalidParam;
  *count = m_ChildCount;
  return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group) {
  if (group == nullptr) return kErrInvalidParam;
  *group = nullptr;
  if (index < 0 || index >= m_ChildCount) return kErrInvalidParam;
  *group = m_Children[index];
  return kOK;
}

Result ChannelGroup::getNumChannels(int* count) {
  if (count == nullptr) return kErrInvalidParam;
  *count = 0;
  for (int i = 0; i < m_System->m_Registry->channelCount; ++i) {
    const Channel* channel = m_System->m_Registry->channels[i];
    if (channel->m_Playing && channel->m_Group == this) ++*count;
  }
  return kOK;
}

Result ChannelGroup::getChannel(int index, Channel** channel) {
  if (channel == nullptr) return kErrInvalidParam;
  *channel = nullptr;
  for (int i = 0, seen = 0; i < m_System->m_Registry->channelCount; ++i) {
    Channel* candidate = m_System->m_Registry->channels[i];
    if (!candidate->m_Playing || candidate->m_Group != this) continue;
    if (seen++ == index) {
      *channel = candidate;
      return kOK;
    }
  }
  return kErrInvalidParam;
}

Result ChannelGroup::getName(char* name, int length) {
  if (name == nullptr || length <= 0) return kErrInvalidParam;
  std::strncpy(name, m_Name, static_cast<size_t>(length) - 1);
  name[length - 1] = '\0';
  return kOK;
}

Result ChannelGroup::release() {
  AUDIOKIT_INJECTION_POINT("ChannelGroup::release");
  if (m_IsMaster) return kErrInvalidParam;
  System& system = *m_System;
  // The children and the channels play into the master group from now on.
  ChannelGroup* parent = m_Parent != nullptr ? m_Parent : system.m_Master;
  while (m_ChildCount > 0) parent->Attach(m_Children[m_ChildCount - 1]);
  for (int i = 0; i < system.m_Registry->channelCount; ++i) {
    Channel* channel = system.m_Registry->channels[i];
    if (channel->m_Playing && channel->m_Group == this) channel->setChannelGroup(system.m_Master);
  }
  DSP* head = nullptr;
  getDSPHead(&head);
  // Units added on top of the group stay alive but leave its chain.
  while (head != m_Mix) {
    DSP* below = head->m_Inputs[0]->input;
    head->disconnectAll(true, true);
    head->m_OnTopOf = nullptr;
    head = below;
  }
  if (m_Parent != nullptr) {
    for (int i = 0; i < m_Parent->m_ChildCount; ++i)
      if (m_Parent->m_Children[i] == this) {
        RemoveAt(m_Parent->m_Children, m_Parent->m_ChildCount, i);
        break;
      }
  }
  system.LockGraph();
  m_Mix->m_Group = nullptr;
  system.DeleteUnit(m_Mix);
  for (int i = 0; i < system.m_Registry->groupCount; ++i)
    if (system.m_Registry->groups[i] == this) {
      RemoveAt(system.m_Registry->groups, system.m_Registry->groupCount, i);
      break;
    }
  system.UnlockGraph();
  system.Free(m_Children, kMemoryTypeNormal);
  this->~ChannelGroup();
  system.Free(this, kMemoryTypeNormal);
  return kOK;
}

}  // namespace audiokit

// ---- channels ------------------------------------------------------------------------------------

namespace audiokit {

namespace {

// The channel's unit: its source's block times the volume, silent while paused, muted or stopped, and
// before the start clock to the frame.
Result ChannelRead(DSPState* state, float* in, float* out, unsigned length, int, int outChannels) {
  const Channel& channel = *static_cast<const Channel*>(state->pluginData);
  const size_t channels = static_cast<size_t>(outChannels);
  const size_t samples = static_cast<size_t>(length) * channels;
  // A virtual channel's source has still read its block, so its position moves on as if heard.
  if (!channel.m_Playing || channel.m_Paused || channel.m_Mute || channel.m_Virtual) {
    std::memset(out, 0, samples * sizeof(float));
    return kOK;
  }
  // The mixing thread is the clock's one writer: the block starts at its present value.
  const uint64_t blockStart = channel.m_System->m_DSPClock.load(std::memory_order_relaxed);
  size_t silent = 0;
  if (channel.m_StartClock > blockStart)
    silent = channel.m_StartClock - blockStart >= length ? length : static_cast<size_t>(channel.m_StartClock - blockStart);
  std::memset(out, 0, silent * channels * sizeof(float));
  float volume = channel.m_Volume;
  // The rolloff callback's gain at the listener's distance, weighed by how far the channel is placed in
  // space (pan level 0 is plain 2D and keeps its volume).
  System& system = *channel.m_System;
  if (system.m_Rolloff != nullptr && channel.m_3DMode && channel.m_PanLevel > 0.0f) {
    const float* at = channel.m_3D;
    const float dx = at[0] - system.m_Listener[0], dy = at[1] - system.m_Listener[1], dz = at[2] - system.m_Listener[2];
    const float gain = system.m_Rolloff(const_cast<Channel*>(&channel), std::sqrt(dx * dx + dy * dy + dz * dz));
    volume *= 1.0f + channel.m_PanLevel * (gain - 1.0f);
  }
  for (size_t s = silent * channels; s < samples; ++s) out[s] = in[s] * volume;
  return kOK;
}

}  // namespace

Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel) {
  if (channel == nullptr) return kErrInvalidParam;
  *channel = nullptr;
  AUDIOKIT_INJECTION_POINT("System::playDSP");
  if (!m_Initialized) return kErrUninitialized;
  if (channelIndex != -1 || dsp == nullptr || !Lives(dsp) || dsp->m_Group != nullptr) return kErrInvalidParam;
  Channel* chosen = nullptr;
  int playing = 0;
  for (int i = 0; i < m_Registry->channelCount; ++i) {
    Channel* candidate = m_Registry->channels[i];
    if (candidate->m_Playing)
      ++playing;
    else if (chosen == nullptr)
      chosen = candidate;
  }
  if (playing >= m_MaxChannels) return kErrChannelAlloc;
  if (chosen == nullptr) {
    void* memory = Allocate(sizeof(Channel), kMemoryTypeNormal);
    if (memory == nullptr) return kErrMemory;
    chosen = new (memory) Channel();
    chosen->m_System = this;
    if (!Append(m_Registry->channels, m_Registry->channelCount, m_Registry->channelCapacity, chosen)) {
      chosen->~Channel();
      Free(chosen, kMemoryTypeNormal);
      return kErrMemory;
    }
  }
  DSPDescription description{};
  std::strcpy(description.name, "Channel");
  description.read = &ChannelRead;
  description.userData = chosen;
  LockGraph();
  DSP* unit = NewUnit(description);
  UnlockGraph();
  if (unit == nullptr) return kErrMemory;
  const Result fed = unit->addInput(dsp, nullptr);
  if (fed != kOK) {
    LockGraph();
    DeleteUnit(unit);
    UnlockGraph();
    return fed;
  }
  LockGraph();
  chosen->m_Unit = unit;
  chosen->m_Source = dsp;
  chosen->m_Group = nullptr;
  chosen->m_Callback = nullptr;
  chosen->m_UserData = nullptr;
  chosen->m_Sound = nullptr;
  chosen->m_Position = 0;
  chosen->m_Fraction = 0;
  chosen->m_Fresh = true;
  chosen->m_GainsReady = false;
  chosen->m_Ended.store(false, std::memory_order_relaxed);
  chosen->m_StartClock = 0;
  chosen->m_Volume = 1.0f;
  chosen->m_Frequency = static_cast<float>(m_SampleRate);
  chosen->m_Pan = 0.0f;
  chosen->m_Priority = 128;
  chosen->m_Paused = paused;
  chosen->m_Mute = false;
  chosen->m_Loop = false;
  chosen->m_3DMode = true;
  std::memset(chosen->m_3D, 0, sizeof(chosen->m_3D));
  chosen->m_MinDistance = 1.0f;
  chosen->m_MaxDistance = 10000.0f;
  chosen->m_Spread = 0.0f;
  chosen->m_PanLevel = 1.0f;
  chosen->m_DopplerLevel = 1.0f;
  chosen->m_Reverb = ChannelReverbProperties{};
  chosen->m_Virtual = false;
  chosen->m_VirtualChanged = false;
  chosen->m_PlayOrder = ++m_PlayCount;
  chosen->m_Playing = true;
  UnlockGraph();
  AssignVoices();
  const Result routed = chosen->setChannelGroup(m_Master);
  if (routed != kOK) {
    chosen->stop();
    return routed;
  }
  *channel = chosen;
  return kOK;
}

#define AUDIOKIT_LIVE_CHANNEL()                 \
  do {                                          \
    if (!m_Playing) return kErrInvalidHandle;   \
  } while (false)

Result Channel::stop() {
  AUDIOKIT_LIVE_CHANNEL();
  System& system = *m_System;
  DSP* unit = m_Unit;
  // A sound's reader unit is the channel's own and goes with it; a unit played with playDSP stays.
  DSP* reader = m_Sound != nullptr ? m_Source : nullptr;
  system.LockGraph();
  m_Playing = false;
  m_Virtual = false;
  m_VirtualChanged = false;
  m_Unit = nullptr;
  m_Source = nullptr;
  m_Group = nullptr;
  m_Sound = nullptr;
  system.DeleteUnit(unit);
  if (reader != nullptr) system.DeleteUnit(reader);
  system.UnlockGraph();
  // Its voice goes to the best channel that had none.
  system.AssignVoices();
  // The end callback runs before stop returns, on the caller's thread; it may still read and clear the
  // channel's user data.
  m_Ending = true;
  if (m_Callback != nullptr) m_Callback(this, kChannelCallbackEnd, nullptr, nullptr);
  m_Ending = false;
  m_Callback = nullptr;
  m_UserData = nullptr;
  return kOK;
}

Result Channel::setPaused(bool paused) {
  AUDIOKIT_RECORD_CALL("Channel::setPaused");
  AUDIOKIT_LIVE_CHANNEL();
  m_System->LockGraph();
  m_Paused = paused;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::getPaused(bool* paused) {
  AUDIOKIT_LIVE_CHANNEL();
  if (paused == nullptr) return kErrInvalidParam;
  *paused = m_Paused;
  return kOK;
}

Result Channel::setVolume(float volume) {
  AUDIOKIT_RECORD_CALL("Channel::setVolume");
  AUDIOKIT_LIVE_CHANNEL();
  if (!(volume == volume)) return kErrInvalidFloat;
  m_System->LockGraph();
  m_Volume = volume < 0.0f ? 0.0f : volume;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::getVolume(float* volume) {
  AUDIOKIT_LIVE_CHANNEL();
  if (volume == nullptr) return kErrInvalidParam;
  *volume = m_Volume;
  return kOK;
}

// The rate a sound's frames are read at, in frames per second of the sound: negative plays it
// backwards. A channel playing a unit keeps it for its readers.
Result Channel::setFrequency(float frequency) {
  AUDIOKIT_RECORD_CALL("Channel::setFrequency");
  AUDIOKIT_LIVE_CHANNEL();
  if (!std::isfinite(frequency)) return kErrInvalidFloat;
  m_System->LockGraph();
  m_Frequency = frequency;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::getFrequency(float* frequency) {
  AUDIOKIT_LIVE_CHANNEL();
  if (frequency == nullptr) return kErrInvalidParam;
  *frequency = m_Frequency;
  return kOK;
}

Result Channel::setPan(float pan) {
  AUDIOKIT_RECORD_CALL("Channel::setPan");
  AUDIOKIT_LIVE_CHANNEL();
  if (!(pan >= -1.0f && pan <= 1.0f)) return kErrInvalidParam;
  m_System->LockGraph();
  m_Pan = pan;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::setDelay(int32_t type, uint32_t high, uint32_t low) {
  AUDIOKIT_RECORD_CALL("Channel::setDelay");
  AUDIOKIT_LIVE_CHANNEL();
  if (type != kDelayTypeDSPClockStart) return kErrInvalidParam;
  m_System->LockGraph();
  m_StartClock = (uint64_t{high} << 32) | low;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::setMute(bool mute) {
  AUDIOKIT_RECORD_CALL("Channel::setMute");
  AUDIOKIT_LIVE_CHANNEL();
  m_System->LockGraph();
  m_Mute = mute;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::setPriority(int priority) {
  AUDIOKIT_RECORD_CALL("Channel::setPriority");
  AUDIOKIT_LIVE_CHANNEL();
  if (priority < 0 || priority > 256) return kErrInvalidParam;
  m_Priority = priority;
  m_System->AssignVoices();
  return kOK;
}

Result Channel::setChannelGroup(ChannelGroup* group) {
  AUDIOKIT_RECORD_CALL("Channel::setChannelGroup");
  AUDIOKIT_LIVE_CHANNEL();
  if (group == nullptr || group->m_System != m_System) return kErrInvalidParam;
  if (m_Group != nullptr) m_Unit->disconnectFrom(m_Group->m_Mix);
  const Result linked = group->m_Mix->addInput(m_Unit, nullptr);
  m_Group = linked == kOK ? group : nullptr;
  return linked;
}

Result Channel::getChannelGroup(ChannelGroup** group) {
  AUDIOKIT_LIVE_CHANNEL();
  if (group == nullptr) return kErrInvalidParam;
  *group = m_Group;
  return kOK;
}

Result Channel::setCallback(ChannelCallback callback) {
  AUDIOKIT_LIVE_CHANNEL();
  m_Callback = callback;
  return kOK;
}

Result Channel::isPlaying(bool* playing) {
  if (playing == nullptr) return kErrInvalidParam;
  *playing = m_Playing;
  return m_Playing ? kOK : kErrInvalidHandle;
}

// Inside its end callback a channel still answers: it has given up its voice, so it is virtual.
Result Channel::isVirtual(bool* isVirtual) {
  if (!m_Playing && !m_Ending) return kErrInvalidHandle;
  if (isVirtual == nullptr) return kErrInvalidParam;
  *isVirtual = m_Playing ? m_Virtual : true;
  return kOK;
}

Result Channel::setPosition(unsigned position, uint32_t timeUnit) {
  AUDIOKIT_RECORD_CALL("Channel::setPosition");
  AUDIOKIT_LIVE_CHANNEL();
  AUDIOKIT_INJECTION_POINT("Channel::setPosition");
  if (timeUnit != kTimeUnitPCM) return kErrInvalidParam;
  if (m_Sound == nullptr) return kOK;
  m_System->LockGraph();
  const bool filling = m_Sound->m_Filling.load(std::memory_order_relaxed);
  const bool decoded = position < m_Sound->m_Frames;
  if (decoded) {
    m_Position = position;
    m_Fraction = 0;
  }
  m_System->UnlockGraph();
  if (decoded) return kOK;
  if (!filling) return kErrInvalidParam;
  m_System->WantStreamFrames(*m_Sound, position + StreamAhead(*m_System));
  return kErrNotReady;
}

Result Channel::setMode(uint32_t mode) {
  AUDIOKIT_RECORD_CALL("Channel::setMode");
  AUDIOKIT_LIVE_CHANNEL();
  if ((mode & (kModeLoopOff | kModeLoopNormal)) == (kModeLoopOff | kModeLoopNormal)) return kErrInvalidParam;
  if ((mode & (kMode2D | kMode3D)) == (kMode2D | kMode3D)) return kErrInvalidParam;
  m_System->LockGraph();
  if ((mode & kModeLoopNormal) != 0) m_Loop = true;
  if ((mode & kModeLoopOff) != 0) m_Loop = false;
  if ((mode & kMode3D) != 0) m_3DMode = true;
  if ((mode & kMode2D) != 0) m_3DMode = false;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::set3DAttributes(const float* position, const float* velocity) {
  AUDIOKIT_RECORD_CALL("Channel::set3DAttributes");
  AUDIOKIT_LIVE_CHANNEL();
  m_System->LockGraph();
  if (position != nullptr) std::memcpy(m_3D, position, 3 * sizeof(float));
  if (velocity != nullptr) std::memcpy(m_3D + 3, velocity, 3 * sizeof(float));
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::set3DMinMaxDistance(float minimum, float maximum) {
  AUDIOKIT_RECORD_CALL("Channel::set3DMinMaxDistance");
  AUDIOKIT_LIVE_CHANNEL();
  if (!(minimum >= 0.0f) || !(maximum >= minimum)) return kErrInvalidParam;
  m_MinDistance = minimum;
  m_MaxDistance = maximum;
  return kOK;
}

Result Channel::set3DSpread(float angle) {
  AUDIOKIT_RECORD_CALL("Channel::set3DSpread");
  AUDIOKIT_LIVE_CHANNEL();
  if (!(angle >= 0.0f && angle <= 360.0f)) return kErrInvalidParam;
  m_System->LockGraph();
  m_Spread = angle;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::set3DPanLevel(float level) {
  AUDIOKIT_RECORD_CALL("Channel::set3DPanLevel");
  AUDIOKIT_LIVE_CHANNEL();
  if (!(level >= 0.0f && level <= 1.0f)) return kErrInvalidParam;
  m_System->LockGraph();
  m_PanLevel = level;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::set3DDopplerLevel(float level) {
  AUDIOKIT_RECORD_CALL("Channel::set3DDopplerLevel");
  AUDIOKIT_LIVE_CHANNEL();
  if (!(level >= 0.0f && level <= 5.0f)) return kErrInvalidParam;
  m_System->LockGraph();
  m_DopplerLevel = level;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::setUserData(void* data) {
  if (!m_Playing && !m_Ending) return kErrInvalidHandle;
  // The rolloff callback reads it on the mixing thread.
  m_System->LockGraph();
  m_UserData = data;
  m_System->UnlockGraph();
  return kOK;
}

Result Channel::getReverbProperties(ChannelReverbProperties* properties) {
  AUDIOKIT_LIVE_CHANNEL();
  if (properties == nullptr) return kErrInvalidParam;
  *properties = m_Reverb;
  return kOK;
}

Result Channel::setReverbProperties(const ChannelReverbProperties* properties) {
  AUDIOKIT_RECORD_CALL("Channel::setReverbProperties");
  AUDIOKIT_LIVE_CHANNEL();
  if (properties == nullptr) return kErrInvalidParam;
  m_Reverb = *properties;
  return kOK;
}

Result Channel::getUserData(void** data) {
  if (!m_Playing && !m_Ending) return kErrInvalidHandle;
  if (data == nullptr) return kErrInvalidParam;
  *data = m_UserData;
  return kOK;
}

}  // namespace audiokit

// ---- sounds --------------------------------------------------------------------------------------

namespace audiokit {

namespace {

// The biggest file a sound is read from: a sound is decoded whole, so this bounds what one open takes.
constexpr size_t kMaxSoundFileBytes = size_t{1} << 28;

// The bytes of the named file (length bytes from offset, 0: to its end) through the file hooks when
// they are set, else the C library.
struct FileHooks {
  FileOpen open;
  FileClose close;
  FileRead read;
  FileSeek seek;
};

Result ReadWholeFile(System& system, const char* name, unsigned offset, unsigned wanted, uint8_t** bytes, size_t* size,
                     const FileHooks* own = nullptr) {
  *bytes = nullptr;
  *size = 0;
  const FileHooks hooks =
      own != nullptr ? *own : FileHooks{system.m_FileOpen, system.m_FileClose, system.m_FileRead, system.m_FileSeek};
  if (hooks.open != nullptr && hooks.read != nullptr && hooks.close != nullptr) {
    unsigned length = 0;
    void* handle = nullptr;
    void* userData = nullptr;
    const Result opened = hooks.open(name, 0, &length, &handle, &userData);
    if (opened != kOK) return opened;
    if (offset > length) {
      hooks.close(handle, userData);
      return kErrFileEOF;
    }
    length -= offset;
    if (wanted != 0 && wanted < length) length = wanted;
    if (length > kMaxSoundFileBytes || (offset != 0 && hooks.seek == nullptr)) {
      hooks.close(handle, userData);
      return kErrFormat;
    }
    if (offset != 0) {
      const Result sought = hooks.seek(handle, offset, userData);
      if (sought != kOK) {
        hooks.close(handle, userData);
        return sought;
      }
    }
    auto* data = static_cast<uint8_t*>(system.Allocate(length > 0 ? length : 1, kMemoryTypeStreamFile));
    if (data == nullptr) {
      hooks.close(handle, userData);
      return kErrMemory;
    }
    unsigned read = 0;
    const Result result = length > 0 ? hooks.read(handle, data, length, &read, userData) : kOK;
    hooks.close(handle, userData);
    if (result != kOK && result != kErrFileEOF) {
      system.Free(data, kMemoryTypeStreamFile);
      return result;
    }
    *bytes = data;
    *size = read;
    return kOK;
  }
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return kErrFileNotFound;
  std::fseek(file, 0, SEEK_END);
  long length = std::ftell(file);
  if (length < 0 || static_cast<unsigned long>(offset) > static_cast<unsigned long>(length) ||
      std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
    std::fclose(file);
    return length < 0 ? kErrFileBad : kErrFileEOF;
  }
  length -= static_cast<long>(offset);
  if (wanted != 0 && static_cast<unsigned long>(wanted) < static_cast<unsigned long>(length)) length = static_cast<long>(wanted);
  if (static_cast<size_t>(length) > kMaxSoundFileBytes) {
    std::fclose(file);
    return kErrFormat;
  }
  auto* data = static_cast<uint8_t*>(system.Allocate(length > 0 ? static_cast<size_t>(length) : 1, kMemoryTypeStreamFile));
  if (data == nullptr) {
    std::fclose(file);
    return kErrMemory;
  }
  *size = std::fread(data, 1, static_cast<size_t>(length), file);
  std::fclose(file);
  *bytes = data;
  return kOK;
}

// The most frames one sound keeps: ten minutes at the highest rate the kit mixes.
constexpr size_t kMaxSoundFrames = size_t{192000} * 600;

void* SampleAllocate(void* context, size_t size) {
  return static_cast<System*>(context)->Allocate(size, kMemoryTypeSampleData);
}
void SampleFree(void* context, void* pointer) { static_cast<System*>(context)->Free(pointer, kMemoryTypeSampleData); }

void FreeStreamDecoder(System& system, Sound& sound) {
  if (sound.m_Decoder != nullptr) {
    sound.m_Decoder->~StreamDecoder();
    system.Free(sound.m_Decoder, kMemoryTypeStreamDecode);
    sound.m_Decoder = nullptr;
  }
  system.Free(sound.m_StreamBytes, kMemoryTypeStreamFile);
  sound.m_StreamBytes = nullptr;
}

void FreeSound(System& system, Sound* sound) {
  FreeStreamDecoder(system, *sound);
  for (int i = 0; i < sound->m_SubSoundCount; ++i) FreeSound(system, sound->m_SubSounds[i]);
  system.Free(sound->m_SubSounds, kMemoryTypeNormal);
  system.Free(sound->m_Samples, kMemoryTypeSampleData);
  system.Free(sound->m_PendingName, kMemoryTypeNormal);
  sound->~Sound();
  system.Free(sound, kMemoryTypeNormal);
}

// Decodes one sound's bytes into it.
Result DecodeInto(System& system, const uint8_t* bytes, size_t size, int32_t type, Sound& sound) {
  DecodedAudio decoded;
  const DecodeAllocator allocator{&SampleAllocate, &SampleFree, &system, &system.m_Registry->decodeArenas};
  const Result result = DecodeSound(bytes, size, type, system.m_SampleRate, kMaxSoundFrames, allocator, &decoded);
  if (result != kOK) return result;
  sound.m_Samples = decoded.samples;
  sound.m_Frames = decoded.frames;
  sound.m_Channels = decoded.channels;
  sound.m_Rate = decoded.rate;
  sound.m_Type = decoded.type;
  sound.m_LoopStart = 0;
  sound.m_LoopEnd = decoded.frames > 0 ? decoded.frames - 1 : 0;
  return kOK;
}

// Decodes the bytes into the sound: a bank (only when type is 0 or the bank's) with every sub-sound,
// or one sound. kErrFormat when the bytes are not of the type.
Result Decode(System& system, const uint8_t* bytes, size_t size, int32_t type, Sound& sound) {
  const int32_t shown = DetectSoundType(bytes, size);
  if (type == kSoundTypeBank && shown != kSoundTypeBank) return kErrFormat;
  if (shown != kSoundTypeBank || (type != kSoundTypeUnknown && type != kSoundTypeBank))
    return DecodeInto(system, bytes, size, type, sound);
  BankView bank;
  if (!ParseBank(bytes, size, &bank)) return kErrFormat;
  sound.m_Type = kSoundTypeBank;
  sound.m_Rate = system.m_SampleRate;
  sound.m_Channels = 1;
  if (bank.count == 0) return kOK;
  sound.m_SubSounds = static_cast<Sound**>(system.Allocate(sizeof(Sound*) * bank.count, kMemoryTypeNormal));
  if (sound.m_SubSounds == nullptr) return kErrMemory;
  for (uint32_t i = 0; i < bank.count; ++i) {
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!BankSubSound(bank, i, &data, &length) || DetectSoundType(data, length) == kSoundTypeBank) return kErrFormat;
    void* memory = system.Allocate(sizeof(Sound), kMemoryTypeNormal);
    if (memory == nullptr) return kErrMemory;
    Sound* sub = new (memory) Sound();
    sub->m_System = &system;
    sub->m_Parent = &sound;
    sub->m_Loop = sound.m_Loop;
    sub->m_3D = sound.m_3D;
    sound.m_SubSounds[sound.m_SubSoundCount++] = sub;
    const Result result = DecodeInto(system, data, length, kSoundTypeUnknown, *sub);
    if (result != kOK) return result;
  }
  return kOK;
}

void LoaderMain(System* system) {
  System::Registry& registry = *system->m_Registry;
  std::unique_lock<std::mutex> hold(registry.loadLock);
  // The first stream asked for frames it has not decoded yet.
  const auto wanting = [&]() -> Sound* {
    for (int i = 0; i < registry.streamCount; ++i) {
      Sound* stream = registry.streams[i];
      if (stream->m_Filled.load(std::memory_order_relaxed) < stream->m_FillTarget.load(std::memory_order_relaxed))
        return stream;
    }
    return nullptr;
  };
  for (;;) {
    registry.loadWake.wait(hold, [&] {
      return registry.stopLoader || registry.queueHead != nullptr || wanting() != nullptr;
    });
    if (registry.queueHead == nullptr) {
      if (registry.stopLoader) return;
      // Opens go first; a stream's fill goes one block at a time, so an open never waits long.
      Sound* stream = wanting();
      registry.filling = stream;
      hold.unlock();
      const bool more = system->FillStreamBlock(*stream);
      hold.lock();
      registry.filling = nullptr;
      if (!more) {
        for (int i = 0; i < registry.streamCount; ++i)
          if (registry.streams[i] == stream) {
            RemoveAt(registry.streams, registry.streamCount, i);
            break;
          }
      }
      registry.loadDone.notify_all();
      continue;
    }
    Sound* sound = registry.queueHead;
    registry.queueHead = sound->m_NextQueued;
    if (registry.queueHead == nullptr) registry.queueTail = nullptr;
    sound->m_NextQueued = nullptr;
    registry.opening = sound;
    hold.unlock();
    const Result result = system->OpenSound(*sound);
    hold.lock();
    registry.opening = nullptr;
    sound->m_OpenState.store(result == kOK ? kOpenStateReady : kOpenStateError, std::memory_order_release);
    registry.loadDone.notify_all();
  }
}

// Where a channel's reader takes a sound frame from: inside the sound, or wrapped into the loop for a
// looping channel; silence elsewhere.
struct Frames {
  const float* samples;
  int64_t count;      // frames decoded
  int64_t end;        // the frame after the last one played (the loop's end + 1 for a looping channel)
  int64_t loopStart;
  bool loop;
  size_t channels;

  const float* At(int64_t index) const {
    if (loop && end > loopStart) {
      const int64_t span = end - loopStart;
      if (index >= end) index = loopStart + (index - end) % span;
    }
    return index >= 0 && index < count ? samples + static_cast<size_t>(index) * channels : nullptr;
  }
};

constexpr int64_t kUnit = int64_t{1} << 32;  // the channel's position: frames in the high half

// The sound's samples at fixed position pos (32.32), for each of its channels, through the level's
// filter: the two table rows around the fraction, interpolated, weigh the frames on either side.
void Interpolate(const Frames& frames, int64_t pos, const ResamplerLevel& level, float* coefficients, float* window,
                 float* out) {
  const int taps = 2 * level.half;
  const uint32_t fraction = static_cast<uint32_t>(pos);
  const int shift = 32 - level.phaseBits;
  const uint32_t phase = fraction >> shift;
  const float t = static_cast<float>(fraction & ((uint32_t{1} << shift) - 1)) * (1.0f / static_cast<float>(uint32_t{1} << shift));
  const float* row = level.table + static_cast<size_t>(phase) * static_cast<size_t>(taps);
  const float* next = row + taps;
  for (int k = 0; k < taps; ++k) coefficients[k] = row[k] + t * (next[k] - row[k]);
  const int64_t first = (pos >> 32) - level.half + 1;
  const size_t channels = frames.channels;
  const float* x = nullptr;
  // Inside the sound and short of the loop's end the frames are read where they lie; elsewhere they are
  // gathered with the loop's wrap and silence past the ends.
  if (first >= 0 && first + taps <= (frames.loop ? frames.end : frames.count) && first + taps <= frames.count) {
    x = frames.samples + static_cast<size_t>(first) * channels;
  } else {
    for (int k = 0; k < taps; ++k) {
      const float* at = frames.At(first + k);
      for (size_t c = 0; c < channels; ++c) window[static_cast<size_t>(k) * channels + c] = at != nullptr ? at[c] : 0.0f;
    }
    x = window;
  }
  if (channels == 1) {
    // Four sums side by side, which the compiler keeps in one vector register.
    float sums[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < taps; k += 4)
      for (int l = 0; l < 4; ++l) sums[l] += coefficients[k + l] * x[k + l];
    out[0] = (sums[0] + sums[1]) + (sums[2] + sums[3]);
    return;
  }
  for (size_t c = 0; c < channels; ++c) {
    float sum = 0.0f;
    for (int k = 0; k < taps; ++k) sum += coefficients[k] * x[static_cast<size_t>(k) * channels + c];
    out[c] = sum;
  }
}

// The reader unit of a channel playing a sound: the sound's frames from the channel's position on at
// (its frequency x the Doppler factor) / the output's rate sound frames per output frame, read through
// the band-limited resampler unless that is exactly one frame per frame, then spread over the output's
// speakers by the channel's pan, 3D position and spread. It wraps at the loop's end (or its start,
// backwards) or ends there; a channel that starts backwards at the sound's first frame starts from its
// last. Nothing moves while the channel is paused or before its start frame. A virtual or muted channel
// moves on without being read.
Result SoundRead(DSPState* state, float*, float* out, unsigned length, int, int outChannels) {
  const size_t channels = static_cast<size_t>(outChannels);
  std::memset(out, 0, static_cast<size_t>(length) * channels * sizeof(float));
  // Between its channel's start and playSound naming the sound the reader has nothing to read.
  if (state->pluginData == nullptr) return kOK;
  Channel& channel = *static_cast<Channel*>(state->pluginData);
  const Sound* sound = channel.m_Sound;
  if (sound == nullptr || !channel.m_Playing || channel.m_Paused || sound->m_Frames == 0) return kOK;
  System& system = *channel.m_System;
  const uint64_t blockStart = system.m_DSPClock.load(std::memory_order_relaxed);
  size_t frame = 0;
  if (channel.m_StartClock > blockStart)
    frame = channel.m_StartClock - blockStart >= length ? length : static_cast<size_t>(channel.m_StartClock - blockStart);
  if (frame >= length) return kOK;
  const size_t soundChannels = static_cast<size_t>(sound->m_Channels);
  Frames frames{sound->m_Samples, static_cast<int64_t>(sound->m_Frames), static_cast<int64_t>(sound->m_Frames), 0,
                channel.m_Loop, soundChannels};
  if (channel.m_Loop) {
    if (static_cast<int64_t>(sound->m_LoopEnd) < frames.end) frames.end = static_cast<int64_t>(sound->m_LoopEnd) + 1;
    frames.loopStart = static_cast<int64_t>(sound->m_LoopStart) < frames.end ? static_cast<int64_t>(sound->m_LoopStart) : 0;
  }
  // A stream not decoded that far yet plays silence and holds its place until the fill arrives.
  const bool filling = sound->m_Filling.load(std::memory_order_relaxed);

  const float* listener = system.m_Listener;
  const float panLevel = channel.m_3DMode ? channel.m_PanLevel : 0.0f;
  const float doppler = panLevel > 0.0f
                            ? DopplerFactor(channel.m_3D, channel.m_3D + 3, listener,
                                            system.m_Doppler * channel.m_DopplerLevel * panLevel,
                                            system.m_DistanceFactor)
                            : 1.0f;
  const double step = static_cast<double>(channel.m_Frequency) * doppler / system.m_SampleRate;
  const double limit = 1e6;
  const int64_t stepFixed = static_cast<int64_t>(std::llround((step > limit ? limit : (step < -limit ? -limit : step)) * kUnit));
  int64_t pos = static_cast<int64_t>(channel.m_Position) * kUnit + channel.m_Fraction;
  // Backwards from the very start is the sound played backwards from its end.
  if (stepFixed < 0 && channel.m_Fresh && pos == 0) pos = (frames.end - 1) * kUnit;
  channel.m_Fresh = false;

  const bool heard = !channel.m_Virtual && !channel.m_Mute;
  const bool copy = stepFixed == kUnit && static_cast<uint32_t>(pos) == 0;
  const ResamplerLevel& level = ResamplerLevelFor(step);
  float* scratch = system.m_Scratch;
  float coefficients[2 * 128];
  float window[2 * 128 * kMaxChannels];
  const size_t first = frame;
  for (; frame < length; ++frame) {
    int64_t index = pos >> 32;
    if (stepFixed >= 0 && index >= frames.end) {
      if (filling && frames.end == frames.count) break;
      if (!frames.loop) {
        channel.m_Ended.store(true, std::memory_order_release);
        break;
      }
      const int64_t span = frames.end - frames.loopStart;
      pos -= ((index - frames.loopStart) / span) * span * kUnit;
      if ((pos >> 32) < frames.loopStart) pos += span * kUnit;
      index = pos >> 32;
    } else if (stepFixed < 0 && index < frames.loopStart) {
      if (!frames.loop) {
        channel.m_Ended.store(true, std::memory_order_release);
        break;
      }
      const int64_t span = frames.end - frames.loopStart;
      while ((pos >> 32) < frames.loopStart) pos += span * kUnit;
      index = pos >> 32;
    }
    if (filling && !copy && index + level.half >= frames.count && frames.end == frames.count) break;
    float* into = scratch + (frame - first) * soundChannels;
    if (!heard) {
    } else if (copy) {
      std::memcpy(into, sound->m_Samples + static_cast<size_t>(index) * soundChannels, soundChannels * sizeof(float));
    } else {
      Interpolate(frames, pos, level, coefficients, window, into);
    }
    pos += stepFixed;
  }
  channel.m_Position = static_cast<size_t>(pos < 0 ? 0 : pos >> 32);
  channel.m_Fraction = pos < 0 ? 0 : static_cast<uint32_t>(pos);
  if (!heard) return kOK;
  // The gains move from the last block's to this block's over the block, so a moving source glides.
  float target[kMaxChannels * kMaxChannels];
  Placement placement;
  placement.pan = channel.m_Pan;
  placement.panLevel = panLevel;
  placement.spread = channel.m_Spread;
  placement.position = channel.m_3D;
  placement.listener = listener;
  ComputeGains(placement, static_cast<int>(soundChannels), system.m_Layout, outChannels, target);
  const size_t pairs = soundChannels * channels;
  if (!channel.m_GainsReady) std::memcpy(channel.m_Gains, target, pairs * sizeof(float));
  const size_t made = frame - first;
  float gains[kMaxChannels * kMaxChannels], deltas[kMaxChannels * kMaxChannels];
  const float ramp = made > 0 ? 1.0f / static_cast<float>(made) : 0.0f;
  for (size_t g = 0; g < pairs; ++g) {
    gains[g] = channel.m_Gains[g];
    deltas[g] = (target[g] - gains[g]) * ramp;
  }
  if (soundChannels == 1 && channels == 2) {
    float left = gains[0], right = gains[1];
    for (size_t f = 0; f < made; ++f) {
      left += deltas[0];
      right += deltas[1];
      const float value = scratch[f];
      out[(first + f) * 2] = value * left;
      out[(first + f) * 2 + 1] = value * right;
    }
  } else {
    for (size_t f = 0; f < made; ++f) {
      for (size_t g = 0; g < pairs; ++g) gains[g] += deltas[g];
      const float* in = scratch + f * soundChannels;
      float* to = out + (first + f) * channels;
      for (size_t c = 0; c < soundChannels; ++c)
        for (size_t o = 0; o < channels; ++o) to[o] += in[c] * gains[c * channels + o];
    }
  }
  std::memcpy(channel.m_Gains, target, pairs * sizeof(float));
  channel.m_GainsReady = true;
  return kOK;
}

}  // namespace

namespace {

// Opens the bytes as a stream of the sound, decoding its first second; a stream that has more joins the
// loading thread's fills. Once the bytes open, the sound owns owned (the file's bytes, null for memory the
// caller keeps), which is then set to null.
Result OpenStream(System& system, Sound& sound, const uint8_t* bytes, size_t size, uint8_t*& owned) {
  void* memory = system.Allocate(sizeof(StreamDecoder), kMemoryTypeStreamDecode);
  if (memory == nullptr) return kErrMemory;
  auto* decoder = new (memory) StreamDecoder();
  const DecodeAllocator allocator{&SampleAllocate, &SampleFree, &system, &system.m_Registry->decodeArenas};
  const Result opened = decoder->Open(bytes, size, sound.m_PendingType, system.m_SampleRate, allocator);
  if (opened != kOK) {
    decoder->~StreamDecoder();
    system.Free(memory, kMemoryTypeStreamDecode);
    return opened;
  }
  sound.m_Decoder = decoder;
  sound.m_StreamBytes = owned;
  owned = nullptr;
  sound.m_Channels = decoder->channels;
  sound.m_Rate = decoder->rate;
  sound.m_Type = decoder->type;
  sound.m_LengthHint = decoder->lengthHint;
  sound.m_LoopStart = 0;
  sound.m_LoopEnd = SIZE_MAX;  // the end of the sound, wherever the fill finds it
  sound.m_Filling.store(true, std::memory_order_relaxed);
  sound.m_FillTarget.store(StreamAhead(system), std::memory_order_relaxed);
  bool more = true;
  while (more && sound.m_Filled.load(std::memory_order_relaxed) < StreamAhead(system)) more = system.FillStreamBlock(sound);
  // A stream that ended within its first second is a whole sound already.
  if (!more) return kOK;
  System::Registry& registry = *system.m_Registry;
  std::lock_guard<std::mutex> hold(registry.loadLock);
  if (!Append(registry.streams, registry.streamCount, registry.streamCapacity, &sound)) return kErrMemory;
  if (!registry.loader.joinable()) {
    registry.stopLoader = false;
    registry.loader = std::thread(&LoaderMain, &system);
  }
  return kOK;
}

}  // namespace

bool System::FillStreamBlock(Sound& sound) {
  constexpr size_t kBlock = 4096;
  const size_t channels = static_cast<size_t>(sound.m_Channels);
  const size_t frames = sound.m_Frames;  // only this thread changes it
  bool more = frames < kMaxSoundFrames;
  if (more && sound.m_Capacity - frames < kBlock) {
    // The mixer reads the old buffer meanwhile; only the swap takes the graph lock.
    size_t capacity = sound.m_Capacity == 0 && sound.m_LengthHint > 0 ? sound.m_LengthHint + 1 : sound.m_Capacity * 2;
    if (capacity < frames + kBlock) capacity = frames + kBlock;
    if (capacity > kMaxSoundFrames) capacity = kMaxSoundFrames;
    auto* grown = static_cast<float*>(Allocate(capacity * channels * sizeof(float), kMemoryTypeSampleData));
    if (grown == nullptr) {
      more = false;
    } else {
      if (frames > 0) std::memcpy(grown, sound.m_Samples, frames * channels * sizeof(float));
      LockGraph();
      float* old = sound.m_Samples;
      sound.m_Samples = grown;
      sound.m_Capacity = capacity;
      UnlockGraph();
      Free(old, kMemoryTypeSampleData);
    }
  }
  size_t got = 0;
  if (more) {
    const size_t room = sound.m_Capacity - frames;
    got = sound.m_Decoder->Read(sound.m_Samples + frames * channels, room < kBlock ? room : kBlock);
    more = got > 0 && !sound.m_Decoder->Ended();
  }
  LockGraph();
  sound.m_Frames = frames + got;
  // A fill that could not grow ends short, with what it has.
  if (!more) sound.m_Filling.store(false, std::memory_order_relaxed);
  UnlockGraph();
  sound.m_Filled.store(frames + got, std::memory_order_release);
  if (!more) FreeStreamDecoder(*this, sound);
  return more;
}

void System::WantStreamFrames(Sound& sound, size_t frames) {
  if (frames <= sound.m_FillTarget.load(std::memory_order_relaxed)) return;
  {
    // Under the loading lock, so that the loading thread cannot miss the wake between its check and its wait.
    std::lock_guard<std::mutex> hold(m_Registry->loadLock);
    sound.m_FillTarget.store(frames, std::memory_order_relaxed);
  }
  m_Registry->loadWake.notify_all();
}

namespace {
// The sound frames a channel reads in its next frames output frames: at its rate, with room for a
// Doppler factor of two and the resampler's widest reach past its position.
size_t FramesRead(const System& system, const Channel& channel, size_t frames) {
  const double step = std::fabs(static_cast<double>(channel.m_Frequency)) / system.m_SampleRate;
  return channel.m_Position + static_cast<size_t>(std::ceil(static_cast<double>(frames) * 2.0 * (step > 0.5 ? step : 0.5))) + 128;
}
}  // namespace

void System::FeedStreams(size_t frames, bool wait) {
  Registry& registry = *m_Registry;
  bool waiting = false;
  LockGraph();
  for (int i = 0; i < registry.channelCount; ++i) {
    Channel& channel = *registry.channels[i];
    Sound* sound = channel.m_Sound;
    if (!channel.m_Playing || sound == nullptr || !sound->m_Filling.load(std::memory_order_relaxed)) continue;
    const size_t need = FramesRead(*this, channel, frames);
    if (need + StreamAhead(*this) > sound->m_FillTarget.load(std::memory_order_relaxed)) {
      UnlockGraph();
      WantStreamFrames(*sound, need + StreamAhead(*this));
      LockGraph();
    }
    waiting = waiting || (wait && sound->m_Frames < need);
  }
  UnlockGraph();
  if (!waiting) return;
  // The channels hold still meanwhile: this thread is the one that mixes them.
  std::unique_lock<std::mutex> hold(registry.loadLock);
  registry.loadDone.wait(hold, [&] {
    for (int i = 0; i < registry.channelCount; ++i) {
      const Channel& channel = *registry.channels[i];
      const Sound* sound = channel.m_Sound;
      if (channel.m_Playing && sound != nullptr && sound->m_Filling.load(std::memory_order_acquire) &&
          sound->m_Filled.load(std::memory_order_acquire) < FramesRead(*this, channel, frames))
        return false;
    }
    return true;
  });
}

Result System::OpenSound(Sound& sound) {
  Result result = kOK;
  if (sound.m_PendingName == nullptr && sound.m_PendingHandle == nullptr) {
    const bool stream = sound.m_Stream && sound.m_PendingType != kSoundTypeBank &&
                        DetectSoundType(sound.m_PendingData, sound.m_PendingSize) != kSoundTypeBank;
    uint8_t* none = nullptr;
    result = stream ? OpenStream(*this, sound, sound.m_PendingData, sound.m_PendingSize, none)
                    : Decode(*this, sound.m_PendingData, sound.m_PendingSize, sound.m_PendingType, sound);
  } else {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    const FileHooks own{sound.m_FileOpen, sound.m_FileClose, sound.m_FileRead, sound.m_FileSeek};
    result = sound.m_PendingHandle != nullptr
                 ? ReadWholeFile(*this, sound.m_PendingHandle, sound.m_PendingOffset,
                                 static_cast<unsigned>(sound.m_PendingSize), &bytes, &size, &own)
                 : ReadWholeFile(*this, sound.m_PendingName, sound.m_PendingOffset,
                                 static_cast<unsigned>(sound.m_PendingSize), &bytes, &size);
    sound.m_PendingHandle = nullptr;
    if (result == kOK) {
      // A bank decodes whole, streamed or not: its sub-sounds are picked from it.
      if (sound.m_Stream && sound.m_PendingType != kSoundTypeBank && DetectSoundType(bytes, size) != kSoundTypeBank) {
        result = OpenStream(*this, sound, bytes, size, bytes);
      } else {
        result = Decode(*this, bytes, size, sound.m_PendingType, sound);
      }
    }
    Free(bytes, kMemoryTypeStreamFile);
  }
  sound.m_PendingData = nullptr;
  return result;
}

void System::WaitForOpen(Sound& sound) {
  if (sound.m_OpenState.load(std::memory_order_acquire) != kOpenStateLoading) return;
  std::unique_lock<std::mutex> hold(m_Registry->loadLock);
  m_Registry->loadDone.wait(hold, [&] { return sound.m_OpenState.load(std::memory_order_acquire) != kOpenStateLoading; });
}

Result System::createSound(const char* nameOrData, uint32_t mode, const CreateSoundExInfo* info, Sound** sound) {
  if (sound == nullptr || nameOrData == nullptr) return kErrInvalidParam;
  *sound = nullptr;
  AUDIOKIT_INJECTION_POINT("System::createSound");
  if ((mode & kModeOpenMemory) != 0 && info == nullptr) return kErrInvalidParam;
  void* memory = Allocate(sizeof(Sound), kMemoryTypeNormal);
  if (memory == nullptr) return kErrMemory;
  Sound* made = new (memory) Sound();
  made->m_System = this;
  made->m_Loop = (mode & kModeLoopNormal) != 0;
  made->m_3D = (mode & kMode3D) != 0;
  made->m_Stream = (mode & kModeCreateStream) != 0;
  if (info != nullptr) {
    made->m_UserData = info->userData;
    made->m_PendingType = info->suggestedSoundType;
    made->m_PendingSize = info->length;
    made->m_PendingOffset = info->fileOffset;
  }
  const bool ownHooks = info != nullptr && info->fileUserOpen != nullptr && info->fileUserRead != nullptr &&
                        info->fileUserClose != nullptr;
  if ((mode & kModeOpenMemory) != 0) {
    made->m_PendingData = reinterpret_cast<const uint8_t*>(nameOrData);
  } else if (ownHooks) {
    made->m_PendingHandle = nameOrData;
    made->m_FileOpen = info->fileUserOpen;
    made->m_FileClose = info->fileUserClose;
    made->m_FileRead = info->fileUserRead;
    made->m_FileSeek = info->fileUserSeek;
  } else {
    const size_t length = std::strlen(nameOrData) + 1;
    made->m_PendingName = static_cast<char*>(Allocate(length, kMemoryTypeNormal));
    if (made->m_PendingName == nullptr) {
      FreeSound(*this, made);
      return kErrMemory;
    }
    std::memcpy(made->m_PendingName, nameOrData, length);
  }
  if (!Append(m_Registry->sounds, m_Registry->soundCount, m_Registry->soundCapacity, made)) {
    FreeSound(*this, made);
    return kErrMemory;
  }
  if ((mode & kModeNonBlocking) != 0) {
    made->m_OpenState.store(kOpenStateLoading, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(m_Registry->loadLock);
    if (!m_Registry->loader.joinable()) {
      m_Registry->stopLoader = false;
      m_Registry->loader = std::thread(&LoaderMain, this);
    }
    if (m_Registry->queueTail != nullptr) {
      m_Registry->queueTail->m_NextQueued = made;
    } else {
      m_Registry->queueHead = made;
    }
    m_Registry->queueTail = made;
    m_Registry->loadWake.notify_one();
    *sound = made;
    return kOK;
  }
  const Result result = OpenSound(*made);
  if (result != kOK) {
    RemoveAt(m_Registry->sounds, m_Registry->soundCount, m_Registry->soundCount - 1);
    FreeSound(*this, made);
    return result;
  }
  made->m_OpenState.store(kOpenStateReady, std::memory_order_relaxed);
  *sound = made;
  return kOK;
}

Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel) {
  if (channel == nullptr) return kErrInvalidParam;
  *channel = nullptr;
  AUDIOKIT_INJECTION_POINT("System::playSound");
  if (!m_Initialized) return kErrUninitialized;
  if (sound == nullptr || sound->m_System != this) return kErrInvalidParam;
  if (sound->m_OpenState.load(std::memory_order_acquire) != kOpenStateReady) return kErrNotReady;
  // A bank has no samples of its own: its sub-sounds play.
  if (sound->m_Type == kSoundTypeBank) return kErrInvalidParam;
  DSPDescription description{};
  std::strcpy(description.name, "Sound Reader");
  description.read = &SoundRead;
  LockGraph();
  DSP* reader = NewUnit(description);
  UnlockGraph();
  if (reader == nullptr) return kErrMemory;
  Channel* played = nullptr;
  const Result result = playDSP(channelIndex, reader, paused, &played);
  if (result != kOK) {
    LockGraph();
    DeleteUnit(reader);
    UnlockGraph();
    return result;
  }
  LockGraph();
  reader->m_UserData = played;
  played->m_Sound = sound;
  played->m_Loop = sound->m_Loop;
  played->m_3DMode = sound->m_3D;
  // A sound plays at its own rate until told otherwise.
  played->m_Frequency = static_cast<float>(sound->m_Rate > 0 ? sound->m_Rate : m_SampleRate);
  UnlockGraph();
  *channel = played;
  return kOK;
}

Result Sound::release() {
  AUDIOKIT_INJECTION_POINT("Sound::release");
  // A sub-sound goes with its bank.
  if (m_Parent != nullptr) return kErrInvalidParam;
  System& system = *m_System;
  system.WaitForOpen(*this);
  if (m_Stream) {
    // Its fill stops: off the list, and the loading thread done with its block.
    System::Registry& registry = *system.m_Registry;
    std::unique_lock<std::mutex> hold(registry.loadLock);
    for (int i = 0; i < registry.streamCount; ++i)
      if (registry.streams[i] == this) {
        RemoveAt(registry.streams, registry.streamCount, i);
        break;
      }
    registry.loadDone.wait(hold, [&] { return registry.filling != this; });
  }
  // The channels playing it or one of its sub-sounds stop first, each with its end callback.
  for (int i = 0; i < system.m_Registry->channelCount; ++i) {
    Channel* channel = system.m_Registry->channels[i];
    if (channel->m_Playing && channel->m_Sound != nullptr &&
        (channel->m_Sound == this || channel->m_Sound->m_Parent == this))
      channel->stop();
  }
  for (int i = 0; i < system.m_Registry->soundCount; ++i)
    if (system.m_Registry->sounds[i] == this) {
      RemoveAt(system.m_Registry->sounds, system.m_Registry->soundCount, i);
      break;
    }
  FreeSound(system, this);
  return kOK;
}

Result Sound::getNumSubSounds(int* count) {
  if (count == nullptr) return kErrInvalidParam;
  if (m_OpenState.load(std::memory_order_acquire) == kOpenStateLoading) return kErrNotReady;
  *count = m_SubSoundCount;
  return kOK;
}

Result Sound::getSubSound(int index, Sound** sound) {
  if (sound == nullptr) return kErrInvalidParam;
  *sound = nullptr;
  if (m_OpenState.load(std::memory_order_acquire) == kOpenStateLoading) return kErrNotReady;
  if (index < 0 || index >= m_SubSoundCount) return kErrInvalidParam;
  *sound = m_SubSounds[index];
  return kOK;
}

Result Sound::getOpenState(int32_t* state) {
  if (state == nullptr) return kErrInvalidParam;
  *state = m_OpenState.load(std::memory_order_acquire);
  return kOK;
}

Result Sound::getLength(unsigned* length, uint32_t timeUnit) {
  if (length == nullptr) return kErrInvalidParam;
  if (m_OpenState.load(std::memory_order_acquire) != kOpenStateReady) return kErrNotReady;
  // A stream still filling answers the length it told, when it told one.
  m_System->LockGraph();
  size_t frames = m_Frames;
  if (m_Filling.load(std::memory_order_relaxed) && m_LengthHint > frames) frames = m_LengthHint;
  m_System->UnlockGraph();
  if (timeUnit == kTimeUnitPCM) {
    *length = static_cast<unsigned>(frames);
  } else if (timeUnit == kTimeUnitMS) {
    *length = static_cast<unsigned>(uint64_t{frames} * 1000u / static_cast<uint64_t>(m_Rate));
  } else {
    return kErrInvalidParam;
  }
  return kOK;
}

Result Sound::setLoopPoints(unsigned start, uint32_t startUnit, unsigned end, uint32_t endUnit) {
  if (m_OpenState.load(std::memory_order_acquire) != kOpenStateReady) return kErrNotReady;
  if (startUnit != kTimeUnitPCM || endUnit != kTimeUnitPCM || start > end) return kErrInvalidParam;
  m_System->LockGraph();
  // A stream's loop may end in frames its fill has not reached yet; one past where the fill finds the end
  // loops at the end.
  if (end >= m_Frames && !m_Filling.load(std::memory_order_relaxed)) {
    m_System->UnlockGraph();
    return kErrInvalidParam;
  }
  m_LoopStart = start;
  m_LoopEnd = end;
  m_System->UnlockGraph();
  return kOK;
}

Result Sound::setUserData(void* data) {
  m_UserData = data;
  return kOK;
}

Result Sound::getUserData(void** data) {
  if (data == nullptr) return kErrInvalidParam;
  *data = m_UserData;
  return kOK;
}

}  // namespace audiokit
