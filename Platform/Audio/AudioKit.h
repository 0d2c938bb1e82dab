#pragma once
// The audio kit the engine calls: one system object that owns a mixer, its output and a graph of
// processing units. Channel groups are units that sum their inputs and apply a volume; user units run a
// read callback on the block passing through them; everything ends in the output unit, whose block goes
// to the selected output: the SDL2 audio device, no sound, or a capture that renders in step with a
// clock the host provides and writes 16-bit PCM into a WAV file. The DSP clock counts the sample frames
// the output unit has produced since init.
//
// The kit includes nothing of the engine. Every allocation of the kit goes through the memory hooks set
// with Memory_Initialize (before System_Create), tagged with a memory type: unit blocks are
// kMemoryTypeDSPBuffer, everything else kMemoryTypeNormal.
//
// Threads: every call but the read callbacks runs on one thread (the engine's main thread). The SDL2
// output mixes on SDL's own thread; graph changes and mixing exclude each other through the system's
// graph lock, so a unit's read callback runs with that lock held and must not call the kit. Mixing
// allocates nothing: every block buffer exists before the output starts.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/Audio/AudioKitMix.h"

namespace audiokit {

using Result = int32_t;
// Results the engine tests by value; the rest are reported by their text.
constexpr Result kOK = 0;
constexpr Result kErrChannelAlloc = 10;
constexpr Result kErrFileBad = 19;
constexpr Result kErrFileEOF = 22;
constexpr Result kErrFileNotFound = 23;
constexpr Result kErrFormat = 25;
constexpr Result kErrInvalidFileHandle = 33;
constexpr Result kErrInvalidFloat = 35;
constexpr Result kErrInvalidHandle = 36;
constexpr Result kErrInvalidParam = 37;
constexpr Result kErrInitialized = 40;
constexpr Result kErrMemory = 43;
constexpr Result kErrOutputInit = 50;
constexpr Result kErrUninitialized = 53;
constexpr Result kErrNotReady = 54;
constexpr Result kErrOutputDriverCall = 60;
constexpr Result kLastResult = 95;
// The text of a result: the kit's table for 0..95, "Unknown error." for anything else.
const char* ErrorString(Result result);

constexpr uint32_t kKitVersion = 0x00010000u;

enum OutputType : int32_t {
  kOutputAutoDetect = 0,
  kOutputNoSound = 2,
  kOutputCapture = 3,
  kOutputSDL = 4,
};

// Speaker modes: 1 mono, 2 stereo, 3 quad, 4 surround (5), 5 5.1, 6 7.1, 7 raw (8 channels, no mapping).
constexpr int32_t kSpeakerModeStereo = 2;
constexpr int32_t kSpeakerModeRaw = 7;
int32_t SpeakerModeChannels(int32_t mode);  // 0 for an unknown mode

constexpr int32_t kSoundFormatPCMFloat = 5;
constexpr int32_t kResamplerLinear = 1;
constexpr uint32_t kTimeUnitRawBytes = 8;
constexpr int32_t kMaxChannels = 8;
constexpr unsigned kMaxDSPBufferLength = 8192;

enum MemoryType : uint32_t {
  kMemoryTypeNormal = 0x10,
  kMemoryTypeStreamFile = 1,
  kMemoryTypeStreamDecode = 2,
  kMemoryTypeSampleData = 4,
  kMemoryTypeDSPBuffer = 8,
  kMemoryTypeAll = 0xFFFFFFFFu,
};

using MemoryAllocate = void* (*)(unsigned size, uint32_t type);
using MemoryReallocate = void* (*)(void* pointer, unsigned size, uint32_t type);
using MemoryFree = void (*)(void* pointer, uint32_t type);
// Hooks for every allocation of the kit from now on; null hooks go back to malloc. No pool is kept.
Result Memory_Initialize(void* pool, int poolLength, MemoryAllocate allocate, MemoryReallocate reallocate,
                         MemoryFree release, uint32_t typeMask);
Result Debug_SetLevel(uint32_t level);
uint32_t Debug_GetLevel();

using FileOpen = Result (*)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
using FileClose = Result (*)(void* handle, void* userData);
using FileRead = Result (*)(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
using FileSeek = Result (*)(void* handle, unsigned position, void* userData);

struct Guid {
  uint8_t bytes[16];
};

class System;
class StreamDecoder;
class ChannelGroup;
class DSP;
class DSPConnection;
class Channel;

// What init takes as extra driver data on the device's platform: the audio session to ask for. The
// outputs of this kit play whatever the session, and keep it only to report it.
struct SessionDriverData {
  int32_t sessionCategory;  // 1 ambient, 2 solo ambient, 4 play and record
  bool forceSpeakerOutput;
  bool forceMixWithOthers;
};

// The system callback's types: 0 the output's device list changed.
constexpr int32_t kSystemCallbackDeviceListChanged = 0;
using SystemCallback = Result (*)(System* system, int32_t type, void* data1, void* data2);
using RolloffCallback = float (*)(Channel* channel, float distance);

struct DSPState {
  DSP* instance;
  void* pluginData;
};
// The read callback of a user unit: length frames of inChannels interleaved floats in (read-only), of
// outChannels out; the two counts are equal. The output block already holds a copy of the input, so a
// callback that leaves it untouched passes its block through.
using DSPReadCallback = Result (*)(DSPState* state, float* in, float* out, unsigned length, int inChannels,
                                   int outChannels);
// The other callbacks of a user unit, each optional, all on the caller's thread: create once the unit
// exists (a failure releases it and fails createDSP), release before it goes, set parameter under the
// graph lock so the read callback sees each value whole.
using DSPCreateCallback = Result (*)(DSPState* state);
using DSPReleaseCallback = Result (*)(DSPState* state);
using DSPSetParameterCallback = Result (*)(DSPState* state, int index, float value);
struct DSPParameterDescription {
  float minimum;
  float maximum;
  float defaultValue;
  char name[16];
  char label[16];
  const char* description;
};
struct DSPDescription {
  char name[32];
  uint32_t version;
  int32_t channels;  // 0: the output's channel count
  DSPReadCallback read;
  void* userData;
  DSPCreateCallback create = nullptr;
  DSPReleaseCallback release = nullptr;
  DSPSetParameterCallback setParameter = nullptr;
  // With a set-parameter callback, the indices setParameter takes are 0 .. numParameters - 1.
  int32_t numParameters = 0;
  const DSPParameterDescription* parameters = nullptr;
  // 128 bytes in all, as callers that fill it member by member from a zeroed record expect; the tail is
  // kept zero for members this kit does not have.
  uint8_t reserved[32] = {};
};
static_assert(sizeof(DSPDescription) == 128, "a unit's description is 128 bytes");
// The highest unit type createDSPByType makes.
constexpr int32_t kMaxDSPType = 999;

// Where the capture output writes, and what its one driver reports. A null path selects no capture;
// a set path makes auto-detection pick the capture output. Read at init.
void SetCaptureOutput(const char* path, int32_t driverSpeakerMode = kSpeakerModeStereo);
const char* GetCaptureOutputPath();
// Stand-in test control: the capture's data size (bytes) past which it writes RF64 rather than the
// plain WAVE header, whose 32-bit sizes end at 4 GiB (it always does so past them). 0: only past them.
void SetCaptureRF64Threshold(uint64_t dataBytes);
// The clock (seconds) the clocked outputs (capture, no sound) follow: each update renders the frames
// from init up to the clock's present. Null goes back to the machine's monotonic clock.
void SetOutputClock(double (*clock)());

// Stand-in test controls: the next count calls of the named operation ("System::init", ...) answer
// result instead of doing their work. ClearInjectedFailures forgets them all.
void InjectFailure(const char* operation, Result result, int count = 1);
void ClearInjectedFailures();
// Stand-in test control: every channel setter ("Channel::setMute", ...) names itself to the recorder
// first, on the caller's thread. Null stops the recording.
using CallRecorder = void (*)(const char* operation);
void SetCallRecorder(CallRecorder record);

Result System_Create(System** system);

class DSPConnection {
 public:
  Result setMix(float volume);
  Result getMix(float* volume);
  DSP* input = nullptr;
  DSP* output = nullptr;
  float mix = 1.0f;
};

class DSP {
 public:
  Result getInput(int index, DSP** input, DSPConnection** connection);
  Result getOutput(int index, DSP** output, DSPConnection** connection);
  Result getNumInputs(int* count);
  Result getNumOutputs(int* count);
  Result getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight);
  Result addInput(DSP* input, DSPConnection** connection);
  Result disconnectFrom(DSP* other);
  Result disconnectAll(bool inputs, bool outputs);
  // Takes the unit out of the chain it was added into, joining its inputs to its outputs.
  Result remove();
  Result release();
  Result setUserData(void* data);
  Result getUserData(void** data);
  Result setBypass(bool bypass);
  Result getBypass(bool* bypass);
  Result setActive(bool active);
  Result getActive(bool* active);
  Result setParameter(int index, float value);
  Result getSystemObject(System** system);

  // Kit internals, used by the mixer.
  System* m_System = nullptr;
  DSPDescription m_Description{};
  ChannelGroup* m_Group = nullptr;    // the group this unit mixes for, if any
  ChannelGroup* m_OnTopOf = nullptr;  // the group whose chain this unit was added on top of
  DSPConnection** m_Inputs = nullptr;
  int m_InputCount = 0;
  int m_InputCapacity = 0;
  DSPConnection** m_Outputs = nullptr;
  int m_OutputCount = 0;
  int m_OutputCapacity = 0;
  float* m_In = nullptr;   // the summed inputs of the block
  float* m_Out = nullptr;  // the unit's result of the block
  // Where the unit's result of the block lies: m_Out, or m_In itself when the unit passes its summed
  // inputs on unchanged (a group at full volume, a unit without a read callback), which saves a copy.
  const float* m_Result = nullptr;
  uint64_t m_RenderedTick = ~uint64_t{0};
  size_t m_SilentSamples = 0;  // how much of the input block is known silent (a unit without inputs)
  void* m_UserData = nullptr;
  bool m_Bypass = false;
  bool m_Active = true;
  float m_Parameters[8] = {};
  int32_t m_Type = 0;  // of createDSPByType, else 0
};

class ChannelGroup {
 public:
  Result addGroup(ChannelGroup* group);
  Result getParentGroup(ChannelGroup** group);
  // Puts the unit on top of the group's chain: it reads what the group mixed and becomes its head.
  Result addDSP(DSP* dsp, DSPConnection** connection);
  Result getDSPHead(DSP** dsp);
  Result setVolume(float volume);
  Result getVolume(float* volume);
  Result setPitch(float pitch);
  // The gain the group's own gain units apply (units a mixer adds on top of it): kept for its readers,
  // the group's mix does not apply it, so the gain is never applied twice.
  Result setGain(float gain);
  Result getGain(float* gain);
  // A muted group passes silence on; its channels and children still play.
  Result setMute(bool mute);
  Result getMute(bool* mute);
  Result getNumGroups(int* count);
  Result getGroup(int index, ChannelGroup** group);
  Result getNumChannels(int* count);
  Result getChannel(int index, Channel** channel);
  Result getName(char* name, int length);
  Result release();

  // Kit internals: addGroup without its test controls.
  Result Attach(ChannelGroup* group);
  System* m_System = nullptr;
  char m_Name[32] = {};
  DSP* m_Mix = nullptr;  // sums the group's inputs, times the volume
  ChannelGroup* m_Parent = nullptr;
  ChannelGroup** m_Children = nullptr;
  int m_ChildCount = 0;
  int m_ChildCapacity = 0;
  float m_Volume = 1.0f;
  float m_Pitch = 1.0f;
  float m_Gain = 1.0f;
  bool m_Mute = false;
  bool m_IsMaster = false;
};

// createSound's modes: loop or not, the name is the data itself (length in the extra info), the call
// returns at once and getOpenState tells how the opening went.
constexpr uint32_t kModeLoopOff = 0x1;
constexpr uint32_t kModeLoopNormal = 0x2;
// A 2D sound plays by its pan alone; a 3D one is placed by its channel's 3D settings as well.
constexpr uint32_t kMode2D = 0x8;
constexpr uint32_t kMode3D = 0x10;
constexpr uint32_t kModeCreateStream = 0x80;
constexpr uint32_t kModeOpenMemory = 0x800;
constexpr uint32_t kModeNonBlocking = 0x10000;
constexpr uint32_t kTimeUnitMS = 1;
constexpr uint32_t kTimeUnitPCM = 2;
constexpr int32_t kOpenStateReady = 0;
constexpr int32_t kOpenStateLoading = 1;
constexpr int32_t kOpenStateError = 2;
struct CreateSoundExInfo {
  unsigned length;  // bytes of the data for kModeOpenMemory; of a file from fileOffset on (0: to its end)
  void* userData;
  unsigned fileOffset = 0;
  int32_t suggestedSoundType = 0;  // 0: the bytes tell; else only that type is tried (8: the kit's bank)
  int cbsize = 0;
  // The sound's own file hooks, in place of the system's: with open, read and close set, the name is
  // handed to open as given (it need not be text) and is not kept past the open.
  FileOpen fileUserOpen = nullptr;
  FileClose fileUserClose = nullptr;
  FileRead fileUserRead = nullptr;
  FileSeek fileUserSeek = nullptr;
};

// A sound decoded whole at open: WAVE, Ogg Vorbis, MPEG audio or tracker music (AudioKitDecode.h) read
// through the file hooks (or the memory given), or a bank whose sub-sounds are such sounds. A channel
// plays it at its own rate (the channel's frequency), resampled to the output's. A stream
// (kModeCreateStream, not a bank) decodes as it plays instead: its open decodes the first second, and the loading thread keeps a second ahead of
// every channel playing it (update asks for that; the clocked outputs wait for it before each block, the
// device's output plays silence where the fill has not arrived). Decoded frames are kept, so a loop or a
// second channel replays them; a position past what is decoded answers kErrNotReady and asks the fill
// to reach it. A non-blocking open hands the sound back at once and
// reads and decodes it on the kit's loading thread; the open state tells when it is done. A bank's
// sub-sounds belong to it: releasing the bank releases them.
class Sound {
 public:
  Result release();
  Result getNumSubSounds(int* count);
  Result getSubSound(int index, Sound** sound);
  Result getOpenState(int32_t* state);
  Result getLength(unsigned* length, uint32_t timeUnit);
  // Frames in PCM units; the loop runs from start to end inclusive. A stream still filling takes an end
  // it has not decoded yet.
  Result setLoopPoints(unsigned start, uint32_t startUnit, unsigned end, uint32_t endUnit);
  Result setUserData(void* data);
  Result getUserData(void** data);

  System* m_System = nullptr;
  float* m_Samples = nullptr;  // m_Frames x m_Channels, interleaved
  size_t m_Frames = 0;
  int m_Channels = 0;
  int m_Rate = 0;
  int32_t m_Type = 0;  // kSoundType... of AudioKitDecode.h
  Sound** m_SubSounds = nullptr;
  int m_SubSoundCount = 0;
  Sound* m_Parent = nullptr;  // the bank a sub-sound belongs to
  // Written by the loading thread last (release), read by the caller's thread first (acquire): every
  // other field of a sound still loading belongs to the loading thread.
  std::atomic<int32_t> m_OpenState{kOpenStateReady};
  // What the loading thread opens: a copy of the name, or the caller's memory, or the name as given to
  // the sound's own file hooks.
  char* m_PendingName = nullptr;
  const char* m_PendingHandle = nullptr;
  FileOpen m_FileOpen = nullptr;
  FileClose m_FileClose = nullptr;
  FileRead m_FileRead = nullptr;
  FileSeek m_FileSeek = nullptr;
  const uint8_t* m_PendingData = nullptr;
  size_t m_PendingSize = 0;
  unsigned m_PendingOffset = 0;
  int32_t m_PendingType = 0;
  Sound* m_NextQueued = nullptr;
  // A stream's fill. m_Frames, m_Samples and m_Filling change under the graph lock, by the thread that
  // fills; m_Filled mirrors m_Frames for waits that do not take the graph lock. The decoder and the
  // file's bytes it reads belong to the filling thread until the fill ends or the sound is released.
  bool m_Stream = false;
  std::atomic<bool> m_Filling{false};
  std::atomic<size_t> m_FillTarget{0};
  std::atomic<size_t> m_Filled{0};
  size_t m_Capacity = 0;  // frames m_Samples has room for
  size_t m_LengthHint = 0;
  StreamDecoder* m_Decoder = nullptr;
  uint8_t* m_StreamBytes = nullptr;
  bool m_Loop = false;
  bool m_3D = false;  // opened with kMode3D
  size_t m_LoopStart = 0;
  size_t m_LoopEnd = 0;
  void* m_UserData = nullptr;
};

// Channel callback types: 0 the channel ended (delivered by stop before it returns), 1 it became virtual.
constexpr int32_t kChannelCallbackEnd = 0;
constexpr int32_t kChannelCallbackVirtualChange = 1;
using ChannelCallback = Result (*)(Channel* channel, int32_t type, void* data1, void* data2);
// setDelay's types: 1 the channel starts at DSP clock (high, low), sample-exact.
constexpr int32_t kDelayTypeDSPClockStart = 1;

// A channel's send to the reverb: levels in millibels (0 full, -10000 none). Kept for its readers: the
// mixer has no reverb.
struct ChannelReverbProperties {
  int32_t direct = 0;
  int32_t room = 0;
  uint32_t flags = 0;
  DSP* connectionPoint = nullptr;
};

// A unit playing into a group: it reads its source unit, and mutes it while paused, before its start
// clock, while virtual and once stopped. The software channel count is how many voices the playing
// channels share: the best by priority (then the earliest started) are real, the rest virtual, and a
// voice that frees up goes to the best virtual channel at once. Channels live as long as the system's init; a stopped channel's handle
// answers kErrInvalidHandle until playDSP hands it out again.
class Channel {
 public:
  Result stop();
  Result setPaused(bool paused);
  Result getPaused(bool* paused);
  Result setVolume(float volume);
  Result getVolume(float* volume);
  Result setFrequency(float frequency);
  Result getFrequency(float* frequency);
  Result setPan(float pan);
  Result setDelay(int32_t type, uint32_t high, uint32_t low);
  Result setMute(bool mute);
  Result setPriority(int priority);
  Result setChannelGroup(ChannelGroup* group);
  Result getChannelGroup(ChannelGroup** group);
  Result setCallback(ChannelCallback callback);
  Result isPlaying(bool* playing);
  // Whether the channel plays without a voice: past the software channel count, by priority.
  Result isVirtual(bool* isVirtual);
  // The sound's frame the channel plays next (PCM units); nothing for a channel playing a unit.
  // kErrNotReady for a stream's frame not decoded yet: the fill is asked for it, a later call succeeds.
  Result setPosition(unsigned position, uint32_t timeUnit);
  // kModeLoopOff or kModeLoopNormal for the channel's sound, and kMode2D or kMode3D.
  Result setMode(uint32_t mode);
  // A sound's channels are placed among the output's speakers (AudioKitMix.h): the stereo pan, and,
  // weighed by the pan level, the position relative to listener 0 widened by the spread (degrees); the
  // velocities bend the rate by the Doppler factor, scaled by the Doppler level. While a rolloff
  // callback is set, the mixer multiplies a channel's volume by 1 + panLevel x (the callback's gain at
  // the listener's distance - 1). The minimum and maximum distances are kept for their readers.
  Result set3DAttributes(const float* position, const float* velocity);
  Result set3DMinMaxDistance(float minimum, float maximum);
  Result set3DSpread(float angle);
  Result set3DPanLevel(float level);
  Result set3DDopplerLevel(float level);
  Result getReverbProperties(ChannelReverbProperties* properties);
  Result setReverbProperties(const ChannelReverbProperties* properties);
  Result setUserData(void* data);
  Result getUserData(void** data);

  // Kit internals, read by the channel's unit on the mixing thread under the graph lock.
  System* m_System = nullptr;
  DSP* m_Unit = nullptr;
  DSP* m_Source = nullptr;
  ChannelGroup* m_Group = nullptr;
  ChannelCallback m_Callback = nullptr;
  void* m_UserData = nullptr;
  Sound* m_Sound = nullptr;             // the sound a reader unit of the channel's own plays
  size_t m_Position = 0;                // the sound's next frame, moved by the mixing thread
  uint32_t m_Fraction = 0;              // and how far past it, in 2^-32 of a frame
  bool m_Fresh = true;                  // no block of the sound has been read yet
  float m_Gains[kMaxChannels * kMaxChannels] = {};  // the last block's sound-to-output gains
  bool m_GainsReady = false;
  std::atomic<bool> m_Ended{false};     // the sound ran out; update stops the channel
  uint64_t m_StartClock = 0;
  float m_Volume = 1.0f;
  float m_Frequency = 48000.0f;  // frames of the sound per second; a unit's channel keeps the output's rate
  float m_Pan = 0.0f;
  int m_Priority = 128;  // 0 the most important, 256 the least
  uint64_t m_PlayOrder = 0;  // when it started, among the system's plays: the earlier keeps its voice
  bool m_Virtual = false;    // playing without a voice: its source moves on, its output is silent
  bool m_VirtualChanged = false;  // the next update tells the callback
  bool m_Paused = false;
  bool m_Mute = false;
  bool m_Playing = false;
  bool m_Ending = false;  // inside the end callback: the user data still answers
  bool m_Loop = false;  // the channel's own loop mode of its sound
  bool m_3DMode = true;  // placed in 3D (kMode3D): its sound's mode, or a unit's channel; setMode changes it
  float m_3D[6] = {};   // position, velocity
  float m_MinDistance = 1.0f, m_MaxDistance = 10000.0f, m_Spread = 0.0f, m_PanLevel = 1.0f, m_DopplerLevel = 1.0f;
  ChannelReverbProperties m_Reverb;
};

class Output;

class System {
 public:
  Result setFileSystem(FileOpen open, FileClose close, FileRead read, FileSeek seek, int blockAlign);
  Result getVersion(uint32_t* version);
  Result setOutput(int32_t output);
  Result getOutput(int32_t* output);
  Result getNumDrivers(int* count);
  Result getDriver(int* driver);
  Result setDriver(int driver);
  Result getDriverInfo(int id, char* name, int nameLength, Guid* guid);
  Result getDriverCaps(int id, uint32_t* caps, int* controlPanelRate, int32_t* controlPanelSpeakerMode);
  Result setSpeakerMode(int32_t mode);
  Result getSpeakerMode(int32_t* mode);
  Result setDSPBufferSize(unsigned length, int count);
  Result getDSPBufferSize(unsigned* length, int* count);
  Result setSoftwareFormat(int rate, int32_t format, int outputChannels, int maxInputChannels, int32_t resampler);
  Result getSoftwareFormat(int* rate, int32_t* format, int* outputChannels, int* maxInputChannels, int32_t* resampler,
                           int* bits);
  Result setSoftwareChannels(int count);
  Result init(int maxChannels, uint32_t flags, void* extraDriverData);
  Result close();
  Result release();
  Result setStreamBufferSize(unsigned size, uint32_t timeUnit);
  Result setCallback(SystemCallback callback);
  Result set3DRolloffCallback(RolloffCallback callback);
  Result getMasterChannelGroup(ChannelGroup** group);
  Result createChannelGroup(const char* name, ChannelGroup** group);
  Result createDSP(const DSPDescription* description, DSP** dsp);
  // A built-in effect unit of type 1 .. kMaxDSPType. The kit has no effects of its own: such a unit
  // keeps its parameters and passes its input through.
  Result createDSPByType(int32_t type, DSP** dsp);
  // Plays the unit on a free channel (index -1) in the master group; paused, it stays silent until
  // setPaused(false). kErrChannelAlloc when every channel init allowed plays.
  Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
  Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundExInfo* info, Sound** sound);
  Result playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
  Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
  Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
  Result set3DListenerAttributes(int listener, const float* position, const float* velocity, const float* forward,
                                 const float* up);
  Result getDSPClock(uint32_t* high, uint32_t* low);
  // Drives the clocked outputs and delivers the callbacks: virtual changes first, then ends.
  Result update();

  // The output's answer to a changed device list, delivered by the next update (also a test control).
  void NotifyDeviceListChanged() { m_DeviceListChanged.store(true, std::memory_order_relaxed); }
  // Renders frames (at most the DSP buffer length) of the graph into out, interleaved with the output's
  // channel count, under the graph lock. The outputs' one entry; allocates nothing.
  void Mix(float* out, unsigned frames);
  int GetOutputChannels() const { return m_OutputChannels; }
  bool IsInitialized() const { return m_Initialized; }
  uint64_t GetFramesMixed() const { return m_DSPClock.load(std::memory_order_relaxed); }
  // Reads and decodes the sound's pending open (on the loading thread, or the caller's for a blocking
  // open) and answers how it went; the open state is left to the caller.
  Result OpenSound(Sound& sound);
  // Waits until the loading thread is done with the sound.
  void WaitForOpen(Sound& sound);
  // Asks the fill of every stream a channel plays for a second past that channel's next frames frames;
  // with wait, returns once those frames are decoded (or the stream has ended).
  void FeedStreams(size_t frames, bool wait);
  // Decodes one block more of the stream; false once its fill has ended.
  bool FillStreamBlock(Sound& sound);
  // Asks the stream's fill to reach the frame.
  void WantStreamFrames(Sound& sound, size_t frames);

  // Kit internals. NewUnit and DeleteUnit run with the graph lock held. Shutdown is close without its
  // test controls: it stops the output and frees every unit and group.
  void Shutdown();
  void* Allocate(size_t size, uint32_t type);
  void Free(void* pointer, uint32_t type);
  DSP* NewUnit(const DSPDescription& description);
  void DeleteUnit(DSP* dsp);
  void LockGraph();
  void UnlockGraph();
  bool Lives(const DSP* dsp) const;
  bool Lives(const ChannelGroup* group) const;
  bool Lives(const Channel* channel) const;
  // Gives the voices to the playing channels that rank best, marking those that changed.
  void AssignVoices();

  struct Registry;
  Registry* m_Registry = nullptr;
  Output* m_Output = nullptr;
  ChannelGroup* m_Master = nullptr;
  DSP* m_OutputUnit = nullptr;
  FileOpen m_FileOpen = nullptr;
  FileClose m_FileClose = nullptr;
  FileRead m_FileRead = nullptr;
  FileSeek m_FileSeek = nullptr;
  SystemCallback m_Callback = nullptr;
  RolloffCallback m_Rolloff = nullptr;
  int32_t m_OutputType = kOutputAutoDetect;
  int32_t m_ResolvedOutput = kOutputAutoDetect;
  int m_Driver = 0;
  int32_t m_SpeakerMode = kSpeakerModeStereo;
  unsigned m_BufferLength = 1024;
  int m_BufferCount = 4;
  int m_SampleRate = 48000;
  int m_MaxInputChannels = 6;
  int m_SoftwareChannels = 64;
  int m_MaxChannels = 0;
  int m_OutputChannels = 2;
  unsigned m_StreamBufferSize = 16384;
  float m_Doppler = 1.0f, m_DistanceFactor = 1.0f, m_RolloffScale = 1.0f;
  // How the output's channels sit, fixed at init; the readers' block of resampled sound frames.
  SpeakerLayout m_Layout = SpeakerLayout::kStereo;
  float* m_Scratch = nullptr;
  float m_Listener[12] = {};
  SessionDriverData m_Session{1, false, true};
  uint64_t m_PlayCount = 0;
  std::atomic<uint64_t> m_DSPClock{0};
  std::atomic<bool> m_DeviceListChanged{false};
  bool m_Initialized = false;
};

}  // namespace audiokit
