/*
 * Starts the audio kit, drives it frame by frame and shuts it down. AfterLoad starts it through
 * InitAudioSystem, first the output and then the channel groups, or reloads it when a setting that
 * is applied at start has changed. Update runs scheduled starts, listeners, sources and the kit in
 * that order, then acts on resets and device changes that the kit's callback has flagged. A reload
 * closes the kit but keeps its system object, so script filters are saved before the close and
 * made again after the new start. The mixing thread advances the clock tick and asks sources for
 * their attenuation, both through atomics.
 */
#include "Runtime/Audio/AudioManager.h"

#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectPlugin.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioScriptBuffers.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Files/File.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/FileSystemHandler.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace {

// Handed out by reference through GetAudioHostClock. The mixing thread advances dspTick, hence the
// atomic; InitAudioGraph seeds the tick, rate and buffer length, and Update refreshes the rate and
// flags.
AudioHostClock gHostClock;

constexpr const char* kReportPath = "Runtime/Audio/AudioManager";
constexpr const char* kPrefixInitialize = "FMOD failed to initialize ... ";
constexpr const char* kPrefixGroups = "FMOD failed to setup channel groups ... ";
constexpr const char* kPrefixCapabilities = "FMOD failed to get driver capabilities ... ";

// The master unit, made through the effect host: every block passes unchanged and moves the engine's
// DSP clock. It allocates nothing and takes no lock; the kit calls it on its mixing thread.
int MasterDSPProcess(AudioEffectState* state, float* in, float* out, unsigned length, int, int outChannels) {
  // The copy reads length * outChannels floats from the input, so the input must have as many
  // channels as the output. A stereo block of 1024 frames copies 2048 floats.
  std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(outChannels));
  // The clock counts frames, not samples: the same stereo block moves it by 1024. Relaxed order is
  // enough because the tick is a lone counter and no other data is published with it.
  state->hostClock->dspTick.fetch_add(length, std::memory_order_relaxed);
  return 0;
}

const AudioEffectDefinition& MasterDSPDefinition() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for as long as a plugin handle may refer to it.
  static const AudioEffectDefinition kMaster = [] {
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    // The braces above zeroed the whole definition and the copy stops one byte short, so the name
    // ends in a zero whatever its length.
    std::strncpy(definition.name, "MasterDSP", sizeof(definition.name) - 1);
    definition.process = &MasterDSPProcess;
    return definition;
  }();
  return kMaster;
}


template <class T>
T Clamp(T value, T low, T high) {
  return value < low ? low : (value > high ? high : value);
}

float ClampFloat(float value, float low, float high) {
  // NaN is taken as the lower bound rather than kept.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// Walks a list taking the next node before each call, so an object may unlink itself.
template <class Call>
void ForEach(IntrusiveList<AudioPlayback>& list, Call call) {
  // The iterator already stands on the next node when the call runs. The call may therefore unlink
  // its own object, but must leave the one after it linked.
  for (auto it = list.begin(); it != list.end();) {
    AudioPlayback* playback = *it;
    ++it;
    call(*playback);
  }
}

}  // namespace

AudioHostClock& GetAudioHostClock() { return gHostClock; }

// For kit calls whose failure is logged and then lived with. Steps that must succeed go through
// CheckKitResult instead, which also returns a bool and records the error.
void ReportKitError(audiokit::Result result, int line, const char* expression) {
  ReportKitErrorAt(kReportPath, result, line, expression);
}

void ReportKitErrorAt(const char* path, audiokit::Result result, int line, const char* expression) {
  // Success returns before any text is built, so callers can wrap a kit call directly without
  // testing its result first.
  if (result == audiokit::kOK) return;
  const EngineString text =
      FormatString("%s(%d) : Error executing %s (%s)", path, line, expression, audiokit::ErrorString(result));
  ReportLogMessage(text.c_str(), 0, path, line, kLogModeError, 0, 0, nullptr);
}

// ---- kit hooks -----------------------------------------------------------------------------------

MemLabel KitMemoryLabel(uint32_t kitMemoryType) {
  // Only the low 16 bits choose the label; flags above them are ignored. A type of 0x00010002, for
  // instance, is masked to 2 and goes to kMemFMODStream.
  switch (kitMemoryType & 0xFFFFu) {
    case 1:
    case 2: return kMemFMODStream;
    case 4: return kMemFMODSample;
    case 8: return kMemFMODExtraDSP;
    default: return kMemFMOD;
  }
}

// Blocks are aligned to 16 bytes, and KitReallocate asks for the same alignment. The label comes
// from the type alone, so a block is freed under the label it was allocated with as long as the
// kit passes the same type both times.
void* KitAllocate(unsigned size, uint32_t type) {
  return NewWithLabel(size, KitMemoryLabel(type), 16, __FILE__, __LINE__);
}
void* KitReallocate(void* pointer, unsigned size, uint32_t type) {
  return ReallocateWithLabel(pointer, size, 16, KitMemoryLabel(type), 0, __FILE__, __LINE__);
}
void KitFree(void* pointer, uint32_t type) {
  if (pointer != nullptr) FreeWithLabel(pointer, KitMemoryLabel(type));
}

namespace {
// One open file of the kit. Reads go through ReadAt with an explicit offset, so the position is
// kept here and a seek only has to change this number.
struct KitFile {
  File file;
  uint64_t position = 0;
};
}  // namespace

// On success the kit owns the KitFile through the handle and gives it back in KitFileClose. On
// failure the object is deleted here and the handle is left unwritten.
audiokit::Result KitFileOpen(const char* name, int, unsigned* fileSize, void** handle, void**) {
  KitFile* file = NewObjectWithLabel<KitFile>(kMemAudio, __FILE__, __LINE__);
  if (file == nullptr) return audiokit::kErrMemory;
  const EngineString path = GetFileSystem().ToAbsolutePath(name != nullptr ? name : "");
  if (!file->file.Open(path.c_str(), kFileOpenRead, 0)) {
    DeleteObjectWithLabel(file, kMemAudio);
    return audiokit::kErrFileNotFound;
  }
  if (fileSize != nullptr) *fileSize = static_cast<unsigned>(file->file.GetFileLength());
  *handle = file;
  return audiokit::kOK;
}

audiokit::Result KitFileClose(void* handle, void*) {
  if (handle == nullptr) return audiokit::kErrFileBad;
  auto* file = static_cast<KitFile*>(handle);
  // The result is kept first because the object is deleted even when closing fails; the handle is
  // dead after this call either way.
  const bool closed = file->file.Close();
  DeleteObjectWithLabel(file, kMemAudio);
  return closed ? audiokit::kOK : audiokit::kErrFileBad;
}

audiokit::Result KitFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void*) {
  if (handle == nullptr) return audiokit::kErrInvalidFileHandle;
  auto* file = static_cast<KitFile*>(handle);
  // A read near the end returns what is left. With 1000 bytes remaining and 4096 asked for, the
  // position moves by 1000, bytesRead becomes 1000 and the result is kErrFileEOF, so the kit must
  // use the count even with that result.
  const uint64_t read = file->file.ReadAt(file->position, buffer, sizeBytes);
  file->position += read;
  if (bytesRead != nullptr) *bytesRead = static_cast<unsigned>(read);
  return read < sizeBytes ? audiokit::kErrFileEOF : audiokit::kOK;
}

audiokit::Result KitFileSeek(void* handle, unsigned position, void*) {
  if (handle == nullptr) return audiokit::kErrInvalidFileHandle;
  auto* file = static_cast<KitFile*>(handle);
  // The end itself is a valid position: seeking to 1000 in a file of 1000 bytes succeeds, and the
  // next read of a non-zero size then yields no bytes and kErrFileEOF. A refused seek leaves the
  // old position in place.
  if (position > file->file.GetFileLength()) return audiokit::kErrFileBad;
  file->position = position;
  return audiokit::kOK;
}

// ---- the manager ---------------------------------------------------------------------------------

namespace {

// Makes the script arrays again when the engine asks for it (the second global callback list).
void RecreateScriptBuffers() {
  // The manager is looked up at call time rather than captured, so the callback may stay
  // registered while no manager exists; it then does nothing.
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr || manager->m_DisableAudio) return;
  manager->GetScriptBuffers().Recreate(manager->GetKitSystem());
}

}  // namespace

AudioManager::AudioManager(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {
  CallbackArray<void()>& recreate = GetGlobalCallbacks().UninvokedCallbacksA;
  // Removing the function before adding it keeps it in the list a single time when another manager
  // is constructed later.
  recreate.Unregister(&RecreateScriptBuffers);
  recreate.Register(&RecreateScriptBuffers);
}

AudioManager::~AudioManager() = default;

// Makes the buffers on first use. With audio disabled the object is still returned, but its arrays
// are not created. The reference holds until ReleaseBeforeDestroy deletes the object.
AudioScriptBuffers& AudioManager::GetScriptBuffers() {
  if (m_ScriptBuffers == nullptr) {
    m_ScriptBuffers = NewObjectWithLabel<AudioScriptBuffers>(kMemAudio, __FILE__, __LINE__);
    if (!m_DisableAudio) m_ScriptBuffers->Recreate(m_FMODSystem);
  }
  return *m_ScriptBuffers;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AudioManager)

AudioManager& GetAudioManager() { return *static_cast<AudioManager*>(ManagerPtrByIndex(kManagerSlotAudioManager)); }
// Null when the slot holds no manager. Code that can run outside the manager's lifetime, such as
// the kit's callback and the script buffer callback, uses this form and tests it.
AudioManager* GetAudioManagerPtr() { return static_cast<AudioManager*>(ManagerPtrByIndex(kManagerSlotAudioManager)); }

// Puts back the default settings without touching the running kit. The m_Applied values stay as
// they are, so the next AfterLoad can see a difference and reload.
void AudioManager::Reset() {
  Super::Reset();
  m_Volume = 1.0f;
  m_RolloffScale = 1.0f;
  m_DopplerFactor = 1.0f;
  m_DefaultSpeakerMode = 2;
  m_SampleRate = 0;
  m_DSPBufferSize = 0;
  m_VirtualVoiceCount = 512;
  m_RealVoiceCount = 32;
  m_SpatializerPlugin.clear();
  m_DisableAudio = false;
  m_VirtualizeEffects = true;
  m_PendingDriverID = {};
  m_CurrentDriverID = {};
}

void AudioManager::CheckConsistency() {
  Super::CheckConsistency();
  // A volume of 1.7 becomes 1, while -0.5 and a NaN both become 0.
  m_Volume = ClampFloat(m_Volume, 0.0f, 1.0f);
  m_RolloffScale = ClampFloat(m_RolloffScale, 0.0f, 10.0f);
  m_DopplerFactor = ClampFloat(m_DopplerFactor, 0.0f, 10.0f);
  m_DefaultSpeakerMode = Clamp(m_DefaultSpeakerMode, 1, 7);
  // Zero stays legal for the sample rate and the buffer size: InitOutput then keeps the kit's own
  // rate and its default buffer length.
  m_SampleRate = Clamp(m_SampleRate, 0, 96000);
  m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
  m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
  m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

// Gate for steps that start-up cannot do without: true lets the caller go on. A failure is kept in
// m_LastErrorString and m_LastErrorCode, so it can still be read after the log line has gone by.
bool AudioManager::CheckKitResult(audiokit::Result result, const char* prefix) {
  if (result == audiokit::kOK) return true;
  m_LastErrorString = audiokit::ErrorString(result);
  m_LastErrorCode = result;
  const EngineString text = EngineString(prefix) + m_LastErrorString;
  ReportLogMessage(text.c_str(), 0, kReportPath, 0, kLogModeError, 0, 0, nullptr);
  return false;
}

void AudioManager::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if (m_DisableAudio) return;
  // Three cases follow: no system yet, so start one; a setting that the kit takes at start differs
  // from the applied one, so reload; or just the effect routing flag differs, which needs no
  // restart.
  if (m_FMODSystem == nullptr) {
    InitAudioSystem();
    m_IsPaused = false;
    // Start-up can fail and leave no system, and the same holds after the reload below. Everything
    // past this chain calls into the kit.
    if (m_FMODSystem == nullptr) return;
  } else if (m_AppliedSampleRate != m_SampleRate || m_AppliedDSPBufferSize != m_DSPBufferSize ||
             m_AppliedSpeakerMode != m_DefaultSpeakerMode || m_AppliedVirtualVoiceCount != m_VirtualVoiceCount ||
             m_AppliedRealVoiceCount != m_RealVoiceCount) {
    ReloadAudioSystem();
    if (m_FMODSystem == nullptr) return;
  } else if (m_AppliedVirtualizeEffects != m_VirtualizeEffects) {
    // Sources re-apply their effect routing here once they play through the kit.
    m_AppliedVirtualizeEffects = m_VirtualizeEffects;
  }
  // Without the kit's groups there is no volume to set.
  if (m_ChannelGroup_FX_UseVolume == nullptr) return;
  // Loading goes back to the saved volume, so a level set through SetVolume since then is
  // replaced.
  m_CurrentVolume = m_Volume;
  // Setting the two UseVol groups is enough. The IgnoreVol groups are their parents, so sources
  // played directly in those keep their level.
  m_ChannelGroup_FX_UseVolume->setVolume(m_CurrentVolume);
  m_ChannelGroup_NoFX_UseVolume->setVolume(m_CurrentVolume);
  m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// Runs both for a first start and for a reload. In a reload m_FMODSystem is still set after
// CloseAudioSystem, so memory hooks, creation and file hooks are skipped and the same system
// object is initialized again.
bool AudioManager::InitAudioSystem() {
  if (m_DisableAudio) return false;
  const EngineString level = GetFirstValueForCommandLineArgument("fmoddebuglevel");
  // Text that is not a number gives level 0 from atoi, the same as leaving the argument out.
  audiokit::Debug_SetLevel(level.empty() ? 0u : static_cast<uint32_t>(std::atoi(level.c_str())));
  if (m_FMODSystem == nullptr) {
    // The memory hooks must be in place before the first system is created, since creating it
    // already allocates.
    audiokit::Memory_Initialize(nullptr, 0, &KitAllocate, &KitReallocate, &KitFree, audiokit::kMemoryTypeAll);
    if (!CheckKitResult(audiokit::System_Create(&m_FMODSystem), kPrefixInitialize)) {
      // Audio is not disabled on this path, so a later AfterLoad tries again. A failure in
      // InitOutput or InitAudioGraph below does set m_DisableAudio and ends the attempts while
      // that flag stands.
      m_FMODSystem = nullptr;
      return false;
    }
    m_FMODSystem->setFileSystem(&KitFileOpen, &KitFileClose, &KitFileRead, &KitFileSeek, -1);
  }
  uint32_t version = 0;
  ReportKitError(m_FMODSystem->getVersion(&version), 610, "m_FMODSystem->getVersion(&version)");

  if (!InitOutput()) {
    // CloseAudioSystem copes with a half-built state: groups that were never made are null and are
    // skipped. It leaves the system object alive, hence the separate release.
    CloseAudioSystem();
    m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_DisableAudio = true;
    return false;
  }
  // A failed step from here on leaves the kit without its groups: the system is released and audio
  // disabled as for a failed output, so nothing later sets groups that were never made.
  if (!InitAudioGraph()) {
    CloseAudioSystem();
    m_FMODSystem->release();
    m_FMODSystem = nullptr;
    m_DisableAudio = true;
    return false;
  }
  // Records the mode asked for, replacing the possibly lower one that InitOutput applied.
  // AfterLoad compares this value with m_DefaultSpeakerMode; keeping the lowered mode would make
  // it reload the system at each load on a device with fewer speakers.
  m_AppliedSpeakerMode = m_DefaultSpeakerMode;
  m_AppliedSampleRate = m_SampleRate;
  m_AppliedDSPBufferSize = m_DSPBufferSize;
  m_AppliedVirtualVoiceCount = m_VirtualVoiceCount;
  m_AppliedRealVoiceCount = m_RealVoiceCount;
  m_AppliedVirtualizeEffects = m_VirtualizeEffects;
  // CloseAudioSystem deletes the sound manager, so a reload gets a new one here, once the kit runs
  // again.
  if (m_SoundManager == nullptr) m_SoundManager = NewObjectWithLabel<SoundManager>(kMemAudio, __FILE__, __LINE__);
  return true;
}

// Needs a system that InitOutput has already initialized. Steps that pass through CheckKitResult
// end the start-up on failure; a master unit that cannot be made or added does not.
bool AudioManager::InitAudioGraph() {
  if (!CheckKitResult(m_FMODSystem->setStreamBufferSize(64000, audiokit::kTimeUnitRawBytes), kPrefixInitialize))
    return false;
  if (!CheckKitResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... "))
    return false;
  if (!CheckKitResult(m_FMODSystem->set3DRolloffCallback(&AudioManager::RolloffCallback),
                      "FMOD failed to setup channel callbacks ... "))
    return false;
  if (!CheckKitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), kPrefixGroups)) return false;

  int rate = 0;
  // Read back from the running kit, because the rate in use can differ from the setting, for
  // example after InitOutput fell back to the kit's own rate.
  m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
  unsigned length = 0;
  m_FMODSystem->getDSPBufferSize(&length, nullptr);
  gHostClock.sampleRate = static_cast<uint32_t>(rate);
  gHostClock.dspBufferLength = length;
  uint32_t high = 0, low = 0;
  m_FMODSystem->getDSPClock(&high, &low);
  // The tick is seeded with the kit's clock before the master unit is added, so that the blocks
  // the unit counts come on top of the right start value.
  gHostClock.dspTick.store((uint64_t{high} << 32) | low, std::memory_order_relaxed);

  if (EffectPluginHandle* master = MakeEffectPlugin(MasterDSPDefinition())) {
    m_MasterDSP = CreateEffectDSP(*master, *m_FMODSystem, nullptr, nullptr);
    // The handle is needed just to make the unit, which holds its own reference to the definition;
    // this one is given back whether or not the unit was made.
    ReleaseEffectPlugin(master);
  }
  if (m_MasterDSP != nullptr)
    ReportKitError(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, nullptr), 675,
                   "m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL)");

  // Builds two branches under the master: FX_IgnoreVol with FX_UseVol inside it, and
  // NoFX_IgnoreVol with NoFX_UseVol inside it. Filters at the head of FX_IgnoreVol thus process
  // both effect groups and leave the other branch alone, while a volume on a UseVol group does not
  // reach its parent.
  if (!CheckKitResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kPrefixGroups) ||
      !CheckKitResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kPrefixGroups) ||
      !CheckKitResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kPrefixGroups) ||
      !CheckKitResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kPrefixGroups) ||
      !CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kPrefixGroups) ||
      !CheckKitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kPrefixGroups) ||
      !CheckKitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kPrefixGroups) ||
      !CheckKitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kPrefixGroups))
    return false;
  // Must come after the groups are attached, since the walk finds its target by following the
  // inputs below the master group.
  RerouteReverbUnits();
  return true;
}

// Chooses driver, speaker mode, buffer, format and voices, and then calls init. The order matters:
// the kit takes these settings before init, so a new one belongs above that call.
bool AudioManager::InitOutput() {
  CheckConsistency();
  int drivers = 0;
  if (!CheckKitResult(m_FMODSystem->getNumDrivers(&drivers), "FMOD failed to get number of drivers ... ")) return false;
  // A machine without any output device still gets a running kit, with its sound going nowhere, so
  // sources and the clock keep working.
  if (drivers == 0 || m_DisableAudio) {
    if (!CheckKitResult(m_FMODSystem->setOutput(audiokit::kOutputNoSound), "FMOD failed to initialize nosound device ... "))
      return false;
  }
  int driver = 0;
  int controlPanelRate = 0;
  if (!CheckKitResult(m_FMODSystem->getDriver(&driver), kPrefixCapabilities) ||
      !CheckKitResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, &controlPanelRate, &m_DriverSpeakerMode),
                      kPrefixCapabilities))
    return false;
  m_AppliedSpeakerMode = m_DefaultSpeakerMode;
  m_AppliedSampleRate = m_SampleRate;
  m_AppliedDSPBufferSize = m_DSPBufferSize;
  m_AppliedVirtualVoiceCount = m_VirtualVoiceCount;
  m_AppliedRealVoiceCount = m_RealVoiceCount;
  m_AppliedVirtualizeEffects = m_VirtualizeEffects;
  // The setting is lowered to what the driver reports. With a driver mode of 2 and a setting of 5,
  // mode 2 is passed to the kit, unless the setting is the raw mode, which is left as it is.
  if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != audiokit::kSpeakerModeRaw)
    m_AppliedSpeakerMode = m_DriverSpeakerMode;
  // The audio session the player settings ask for: recording, else sole playback when the music of
  // other applications is overridden, else ambient sound mixed with others.
  const PlayerSettings* player = GetPlayerSettingsPtr();
  const bool recording = player != nullptr && player->prepareIOSForRecording;
  const bool overrideMusic = player != nullptr && player->overrideIPodMusic;
  audiokit::SessionDriverData session{recording ? 4 : (overrideMusic ? 2 : 1), false, !overrideMusic};
  if (m_FMODSystem->setSpeakerMode(m_AppliedSpeakerMode) != audiokit::kOK) {
    ORVEX_LOG_WARNING("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
    if (!CheckKitResult(m_FMODSystem->setSpeakerMode(audiokit::kSpeakerModeStereo), "FMOD failed to set speaker mode ... "))
      return false;
  }
  // Fetched a single time, before the first setDSPBufferSize. After that call the kit would report
  // the changed length, and a later setting of 0 could no longer return to the default.
  if (m_DefaultDSPBufferLength == 0) m_FMODSystem->getDSPBufferSize(&m_DefaultDSPBufferLength, nullptr);
  int bufferCount = 0;
  unsigned ignoredLength = 0;
  if (!CheckKitResult(m_FMODSystem->getDSPBufferSize(&ignoredLength, &bufferCount), "FMOD failed to get number of DSP buffers"))
    return false;
  // Just the length follows the setting; the number of buffers goes back to the kit as it was
  // read. A setting of 0 selects the remembered default length.
  const unsigned length = m_DSPBufferSize != 0 ? static_cast<unsigned>(m_DSPBufferSize) : m_DefaultDSPBufferLength;
  if (!CheckKitResult(m_FMODSystem->setDSPBufferSize(length, bufferCount), "FMOD failed to set DSP Buffer size ... "))
    return false;
  int rate = 0;
  int32_t format = 0;
  int32_t resampler = 0;
  if (!CheckKitResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                      kPrefixCapabilities))
    return false;
  audiokit::Result formatResult =
      m_FMODSystem->setSoftwareFormat(m_AppliedSampleRate != 0 ? m_AppliedSampleRate : rate, format, 0, 8, resampler);
  // A sample rate the kit refuses is not fatal: the format is set again with the rate the kit
  // reported before. Other errors go straight to the check below.
  if (formatResult == audiokit::kErrInvalidParam) formatResult = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
  if (!CheckKitResult(formatResult, kPrefixCapabilities)) return false;
  if (!CheckKitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
    return false;
  if (m_FMODSystem->init(m_VirtualVoiceCount, 0, &session) != audiokit::kOK) {
    ORVEX_LOG_ERROR("FMOD failed to initialize the output device, attempting to initialize the null output.");
    // Last resort when the device cannot be opened: the same init on the silent output. Start-up
    // fails only if that one fails too.
    m_FMODSystem->setOutput(audiokit::kOutputNoSound);
    if (!CheckKitResult(m_FMODSystem->init(m_VirtualVoiceCount, 0, &session), kPrefixInitialize)) return false;
  }
  return true;
}

// Moves the kit's "SFX Reverb" units from the parent of the master's head to a unit two inputs
// below that head, so their output passes through the master's units. Where a link of the chain is
// missing, it returns and leaves the graph as it is.
void AudioManager::RerouteReverbUnits() {
  if (m_FMODSystem == nullptr) return;
  m_FMODSystem->update();
  audiokit::DSP* head = nullptr;
  audiokit::Result result = m_ChannelGroup_FMODMaster->getDSPHead(&head);
  ReportKitError(result, 736, "m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster)");
  if (head == nullptr) return;
  audiokit::DSP* parent = nullptr;
  ReportKitError(head->getOutput(0, &parent, nullptr), 741, "dspMaster->getOutput(0, &dspMasterParent, NULL)");
  if (parent == nullptr) return;
  audiokit::DSP* target = nullptr;
  ReportKitError(head->getInput(0, &target, nullptr), 746, "dspMaster->getInput(0, &dspTarget, NULL)");
  if (target == nullptr) return;
  ReportKitError(target->getInput(0, &target, nullptr), 749, "dspTarget->getInput(0, &dspTarget, NULL)");
  if (target == nullptr) return;
  int inputs = 0;
  ReportKitError(parent->getNumInputs(&inputs), 755, "dspMasterParent->getNumInputs(&numInputs)");
  for (int n = 0; n < inputs; ++n) {
    audiokit::DSP* unit = nullptr;
    ReportKitError(parent->getInput(n, &unit, nullptr), 759, "dspMasterParent->getInput(n, &dspToBeRerouted, NULL)");
    if (unit == nullptr) continue;
    char name[32] = {};
    ReportKitError(unit->getInfo(name, nullptr, nullptr, nullptr, nullptr), 762,
                   "dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL)");
    if (std::strcmp(name, "SFX Reverb") != 0) continue;
    // The flags cut the unit's outputs and keep its inputs, so what feeds the reverb stays
    // connected while its result goes to the new target.
    ReportKitError(unit->disconnectAll(false, true), 765, "dspToBeRerouted->disconnectAll(false, true)");
    ReportKitError(target->addInput(unit, nullptr), 766, "dspTarget->addInput(dspToBeRerouted, NULL)");
  }
}

void AudioManager::ReleaseGroups() {
  audiokit::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                       &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
  for (audiokit::ChannelGroup** group : groups) {
    // The pointers are cleared as well as released, because AfterLoad and SetVolume test
    // m_ChannelGroup_FX_UseVolume to learn whether there are groups to set.
    if (*group != nullptr) (*group)->release();
    *group = nullptr;
  }
  if (m_MasterDSP != nullptr) m_MasterDSP->release();
  m_MasterDSP = nullptr;
  // The master group was fetched from the kit and not created here, so its pointer is dropped
  // without a release.
  m_ChannelGroup_FMODMaster = nullptr;
}

// First half of a reload, undone by RestoreScriptFilters. Bypass states are read before any source
// or listener lets go of its filters, because the units that hold those states are released in the
// steps after.
void AudioManager::SaveAndReleaseScriptFilters() {
  dynamic_array<Object*> behaviours(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDMonoBehaviour, behaviours, false);
  for (Object* object : behaviours) {
    // Asks for an existing unit and does not create one, unlike the restoring side; a behaviour
    // without a filter unit is skipped.
    auto* dsp = reinterpret_cast<audiokit::DSP*>(static_cast<MonoBehaviour*>(object)->GetAudioFilterDSP());
    if (dsp == nullptr) continue;
    AudioCustomFilter* customFilter = nullptr;
    audiokit::Result result = dsp->getUserData(reinterpret_cast<void**>(&customFilter));
    ReportKitError(result, 1265, "result = dsp->getUserData((void**)&customFilter)");
    if (result != audiokit::kOK || customFilter == nullptr) continue;
    bool bypass = false;
    result = dsp->getBypass(&bypass);
    // Kept in the filter object, which outlives its unit, so that the unit made after the restart
    // can be given the same state.
    customFilter->m_SavedBypassState = bypass ? 1 : 0;
    ReportKitError(result, 1267, "result = dsp->getBypass(&customFilter->m_SavedBypassState)");
  }
  // Sources let go of their channels, groups and filters first, while the kit and the sound manager
  // still run.
  dynamic_array<Object*> sources(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDAudioSource, sources, false);
  for (Object* source : sources) static_cast<AudioSource*>(source)->CleanupAudio();
  dynamic_array<Object*> listeners(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDAudioListener, listeners, false);
  for (Object* listener : listeners) static_cast<AudioListener*>(listener)->ReleaseFilters();
  // A filter on an object with neither got its unit from its own enabling; the kit's close frees every
  // unit, so one left here would be released a second time later.
  for (Object* object : behaviours)
    if (AudioCustomFilter* filter = static_cast<MonoBehaviour*>(object)->GetAudioCustomFilter()) filter->Cleanup();
}

void AudioManager::RestoreScriptFilters() {
  // Listeners go first so that their filters are placed in the effect group; the loop below then
  // finds those units and creates the ones still lacking.
  for (AudioPlayback* listener : m_Listeners) static_cast<AudioListener*>(listener)->AttachFilters();
  dynamic_array<Object*> behaviours(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDMonoBehaviour, behaviours, false);
  for (Object* object : behaviours) {
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    auto* dsp = reinterpret_cast<audiokit::DSP*>(behaviour->GetOrCreateAudioFilterDSP());
    if (dsp == nullptr) continue;
    AudioCustomFilter* customFilter = nullptr;
    const audiokit::Result result = dsp->getUserData(reinterpret_cast<void**>(&customFilter));
    if (result == audiokit::kOK && customFilter != nullptr) {
      // The saved state wins over the enabled flag here. Without a filter object to read it from,
      // the branch below bypasses the unit when the behaviour is disabled.
      ReportKitError(dsp->setBypass(customFilter->m_SavedBypassState != 0), 825,
                     "dsp->setBypass(customFilter->m_SavedBypassState)");
    } else {
      ReportKitError(result, 823, "result = dsp->getUserData((void**)&customFilter)");
      ReportKitError(dsp->setBypass(!behaviour->GetEnabled()), 827, "dsp->setBypass(!behaviour->GetEnabled())");
    }
  }
}

// Stops the kit but keeps m_FMODSystem set. The caller must then either start it again, as
// ReloadAudioSystem does, or release it and clear the pointer.
void AudioManager::CloseAudioSystem() {
  if (m_FMODSystem == nullptr) return;
  // Has to run while the sound manager and the groups still exist, since sources give up channels
  // and groups here.
  SaveAndReleaseScriptFilters();
  // The sound manager goes next: its sounds and channels need the kit running.
  DeleteObjectWithLabel(m_SoundManager, kMemAudio);
  m_SoundManager = nullptr;
  // Script filters, listeners, mixers and clips release their kit objects here once they exist.
  ReleaseGroups();
  m_FMODSystem->close();
}

void AudioManager::ReloadAudioSystem() {
  if (m_FMODSystem == nullptr) return;
  CloseAudioSystem();
  InitAudioSystem();
  RestoreScriptFilters();
  // Set before the call because NotifyConfigurationChanged does nothing without it. A reload is
  // reported as a device change only if m_DeviceWasChanged was already set.
  m_ConfigurationChanged = true;
  NotifyConfigurationChanged();
}

void AudioManager::ReleaseBeforeDestroy() {
  // Emptying the lists does not hide anything from the close below, which looks up sources and
  // listeners by class and not through these lists.
  m_Sources.clear();
  m_Listeners.clear();
  m_ScheduledSources.clear();
  if (m_FMODSystem != nullptr) {
    CloseAudioSystem();
    m_FMODSystem->release();
    m_FMODSystem = nullptr;
  }
  DeleteObjectWithLabel(m_ScriptBuffers, kMemAudio);
  m_ScriptBuffers = nullptr;
  // The known effect definitions go with the manager; units still alive keep their own reference.
  ReleaseEffectPluginList();
  Super::ReleaseBeforeDestroy();
}

// Tells engine callbacks first and scripts second about a new configuration. Calls without a
// pending change return at once, so Update can make one every frame.
void AudioManager::NotifyConfigurationChanged() {
  if (!m_ConfigurationChanged) return;
  // Both flags are taken and cleared before anyone is told, so a change made inside a callback
  // counts as a new one and is not lost.
  m_ConfigurationChanged = false;
  const bool deviceWasChanged = m_DeviceWasChanged;
  m_DeviceWasChanged = false;
  // Counts nested calls. The first has depth 0 and a change from within its callbacks gives depth
  // 1, and both notify; a third level has depth 2 and logs the error instead, which stops a script
  // that reconfigures audio in its own handler.
  const int depth = m_ConfigurationCallDepth++;
  if (depth >= 2) {
    ORVEX_LOG_ERROR(
        "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been "
        "aborted after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration "
        "in response to device changes.");
  } else {
    GetGlobalCallbacks().AudioInitializeCallbacks.Invoke();
    // Scripts exist only with the scripting manager; their method was looked up with the core classes.
    if (GetScriptingManagerPtr() != nullptr) {
      ScriptingMethodPtr method = GetCoreScriptingClasses().audioSettings_InvokeOnAudioConfigurationChanged;
      if (method != nullptr) {
        ScriptingInvocation invocation(method);
        invocation.arguments.AddBoolean(deviceWasChanged);
        // The exception is received here and goes no further, so a failing script handler does not
        // keep the call depth from being counted down.
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
      }
    }
  }
  --m_ConfigurationCallDepth;
}

audiokit::Result AudioManager::SystemCallback(audiokit::System* system, int32_t type, void*, void* data2) {
  if (type == 7) return data2 != nullptr ? audiokit::kErrInvalidParam : audiokit::kOK;
  if (type != audiokit::kSystemCallbackDeviceListChanged) return audiokit::kOK;
  int drivers = 0;
  const audiokit::Result result = system->getNumDrivers(&drivers);
  if (result != audiokit::kOK) return result;
  // With no device left there is nothing to switch to, so the present output is kept.
  if (drivers == 0) return audiokit::kOK;
  AudioManager* manager = GetAudioManagerPtr();
  if (manager == nullptr) return audiokit::kOK;
  if (manager->SelectOutputDriver(&manager->m_CurrentDriverID)) {
    // Flags are enough here: Update reads them after the kit's own update has returned and
    // notifies from there.
    manager->m_ConfigurationChanged = true;
    manager->m_DeviceWasChanged = true;
    return audiokit::kOK;
  }
  const EngineString text = FormatString(
      "Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to reset sound "
      "system.",
      audiokit::ErrorString(result));
  ORVEX_LOG_WARNING(text.c_str());
  // The reset is left to Update, because a reload would close the system from inside its own
  // callback.
  manager->m_ResetRequested = true;
  return audiokit::kOK;
}

// Finds the driver by its 16-byte identifier rather than its index, since indices can shift when
// devices come and go. Null selects driver 0. The id may point at m_CurrentDriverID itself, as it
// does in SystemCallback.
bool AudioManager::SelectOutputDriver(const AudioDriverID* id) {
  if (m_FMODSystem == nullptr) return false;
  if (id == nullptr) {
    m_CurrentDriverID = {};
    m_FMODSystem->setDriver(0);
    return true;
  }
  int count = 0;
  int current = 0;
  if (m_FMODSystem->getNumDrivers(&count) != audiokit::kOK || m_FMODSystem->getDriver(&current) != audiokit::kOK)
    return false;
  char name[64];
  audiokit::Guid guid{};
  // The wanted device is already in use: success without a switch, and without setting the change
  // flags.
  if (m_FMODSystem->getDriverInfo(current, name, sizeof(name), &guid) == audiokit::kOK &&
      std::memcmp(guid.bytes, id->bytes, 16) == 0)
    return true;
  for (int driver = 0; driver < count; ++driver) {
    if (m_FMODSystem->getDriverInfo(driver, name, sizeof(name), &guid) != audiokit::kOK) continue;
    if (std::memcmp(guid.bytes, id->bytes, 16) != 0) continue;
    const audiokit::Result result = m_FMODSystem->setDriver(driver);
    // The flags and the remembered identifier change only once the kit has accepted the driver.
    if (result == audiokit::kOK) {
      m_ConfigurationChanged = true;
      m_DeviceWasChanged = true;
      m_CurrentDriverID = *id;
      return true;
    }
    // The device was found but could not be opened, so the former driver is selected again before
    // reporting failure. After other errors the search goes on through the remaining drivers.
    if (result == audiokit::kErrOutputDriverCall) {
      m_FMODSystem->setDriver(current);
      return false;
    }
  }
  return false;
}

// Just stores the choice, with null clearing it; the running output is not touched here.
void AudioManager::SetPendingOutputDriver(const AudioDriverID* id) {
  if (id != nullptr)
    m_PendingDriverID = *id;
  else
    m_PendingDriverID = {};
}

// Zero can mean no system, a failed query or no devices; of these, the failed query is logged.
int AudioManager::GetOutputDriverCount() {
  if (m_FMODSystem == nullptr) return 0;
  int count = 0;
  const audiokit::Result result = m_FMODSystem->getNumDrivers(&count);
  if (result != audiokit::kOK) {
    ReportKitError(result, 913, "m_FMODSystem->getNumDrivers (&numDrivers)");
    return 0;
  }
  return count;
}

uint64_t AudioManager::GetDSPClock() const {
  if (m_FMODSystem == nullptr) return 0;
  uint32_t high = 0, low = 0;
  m_FMODSystem->getDSPClock(&high, &low);
  // Joins the two halves of the kit's 64-bit frame count: high 1 and low 5 give 4294967301.
  // Widening before the shift matters, as a 32-bit value cannot be shifted by 32.
  return (uint64_t{high} << 32) | low;
}

// Changes the running level and leaves the saved m_Volume alone. No range check is made here, and
// without groups the call has no effect, not even on m_CurrentVolume.
void AudioManager::SetVolume(float volume) {
  if (m_FMODSystem == nullptr || m_ChannelGroup_FX_UseVolume == nullptr) return;
  m_ChannelGroup_FX_UseVolume->setVolume(volume);
  m_ChannelGroup_NoFX_UseVolume->setVolume(volume);
  m_CurrentVolume = volume;
}

void AudioManager::SetPause(bool pause) {
  if (m_IsPaused == pause) return;
  // The flag is stored even when no system exists; RefreshPauseState then returns early.
  m_IsPaused = pause;
  RefreshPauseState();
}

void AudioManager::SetApplicationPause(bool pause) {
  if (m_IsApplicationPaused == pause) return;
  m_IsApplicationPaused = pause;
  RefreshPauseState();
}

// Adds up how long the clock ran while paused, so that absolute start times can be moved by it. A
// pause from tick 48000 to 72000 adds 24000 to m_PausedDSPTicks. A start value of 0 means that no
// pause is being measured.
void AudioManager::RefreshPauseState() {
  if (m_FMODSystem == nullptr) return;
  const uint64_t now = GetDSPClock();
  if (GetPauseState()) {
    // A second cause of pause arriving during the first keeps the earlier start, so the overlap is
    // counted a single time.
    if (m_PauseStartDSPClock == 0) m_PauseStartDSPClock = now;
  } else if (m_PauseStartDSPClock != 0) {
    m_PausedDSPTicks += now - m_PauseStartDSPClock;
    m_PauseStartDSPClock = 0;
  }
  ForEach(m_Sources, [](AudioPlayback& source) { source.PlaybackPauseChanged(); });
}

// The source's own attenuation stands in for the kit's distance rolloff, so the distance argument
// is unused. A channel without user data, instance or source gets 1, which is no attenuation.
float AudioManager::RolloffCallback(audiokit::Channel* channel, float) {
  // The mixing thread, under the kit's graph lock: the channel's user data and its instance stay put
  // while the lock is held, and the source's answer is an atomic the main thread publishes.
  void* userData = nullptr;
  if (channel == nullptr || channel->getUserData(&userData) != audiokit::kOK) return 1.0f;
  auto* instance = static_cast<SoundChannelInstance*>(SoundUserDataObject(userData, kSoundChannelUserDataText));
  if (instance == nullptr) return 1.0f;
  AudioSource* source = instance->m_AudioSource.load(std::memory_order_acquire);
  return source != nullptr ? source->GetMixerAttenuation() : 1.0f;
}

namespace {

// Frames of a non-negative time in seconds; a time past the clock's range (an infinite one too) is the
// clock's end, a start that never comes.
uint64_t FramesOf(double seconds, int rate) {
  const double frames = seconds * rate;
  // The bound is 2 to the power of 64, the first double too large for the result; converting such
  // a value would be undefined. For an ordinary case, 1.5 seconds at 48000 gives 72000 frames.
  return frames >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(frames);
}

// Tests before adding, as a wrapped sum would be a small number and turn a start in the far future
// into one already past.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

// Turns each waiting source into a playing one. Update has checked m_FMODSystem before calling,
// and the lambda relies on that.
void AudioManager::ProcessScheduledSources() {
  const uint64_t now = GetDSPClock();
  ForEach(m_ScheduledSources, [&](AudioPlayback& source) {
    const double s = source.scheduledStart;
    bool hasDelay = false;
    uint64_t start = 0;
    // A time that is not a number (a script's delay) plays at once.
    if (s != 0.0 && !std::isnan(s)) {
      int rate = 0;
      m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
      // A positive time is a point on the clock that stands still during pauses, a negative one a
      // delay from now. At 48000, 2.0 with 24000 paused ticks starts at 120000, and -0.5 at tick
      // 100000 starts at 124000. Zero sets no delay.
      start = s > 0.0 ? SaturatingAdd(FramesOf(s, rate), m_PausedDSPTicks) : SaturatingAdd(FramesOf(-s, rate), now);
      hasDelay = true;
    }
    source.scheduleNode.RemoveFromList();
    // Joining m_Sources comes before the start, so a source that removes itself while starting is
    // really gone afterwards.
    AddSource(source);
    source.PlaybackScheduledStart(hasDelay, start);
    // RefreshPauseState reaches only sources in m_Sources, so one that was scheduled during a
    // pause learns of it here.
    source.PlaybackPauseChanged();
  });
  m_ScheduledSources.clear();
}

// Scheduled starts come first so that new sources are updated in the same frame. Listeners precede
// sources, which measure their distance to the listener's latest position.
void AudioManager::Update() {
  if (m_FMODSystem == nullptr) return;
  ProcessScheduledSources();
  ForEach(m_Listeners, [](AudioPlayback& listener) { listener.PlaybackUpdate(); });
  ForEach(m_Sources, [](AudioPlayback& source) { source.PlaybackUpdate(); });
  int rate = 0;
  m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
  gHostClock.sampleRate = static_cast<uint32_t>(rate);
  // Rewrites the two lowest bits and keeps the rest: they become 1 while the player runs and 3
  // otherwise.
  gHostClock.flags = (gHostClock.flags & ~3u) | 1u | (GetPlayerPause() != kPlayerRunning ? 2u : 0u);
  m_FMODSystem->update();
  if (m_ResetRequested) {
    // Cleared before the reload, so a request raised while reloading is kept for the next frame.
    m_ResetRequested = false;
    ReloadAudioSystem();
  }
  // After a reload this finds the flag already cleared; it serves the driver changes that needed
  // no reload.
  NotifyConfigurationChanged();
}

void AudioManager::FixedUpdate() {
  if (m_FMODSystem == nullptr) return;
  ForEach(m_Listeners, [](AudioPlayback& listener) { listener.PlaybackFixedUpdate(); });
  ForEach(m_Sources, [](AudioPlayback& source) { source.PlaybackFixedUpdate(); });
}

void AudioManager::SetListenerAttributes(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                         const Vector3f& forward) {
  if (m_FMODSystem == nullptr) return;
  // The kit reads three floats from each address, so Vector3f must keep x, y and z next to each
  // other. It takes forward before up, the reverse of this method's parameters.
  m_FMODSystem->set3DListenerAttributes(0, &position.x, &velocity.x, &forward.x, &up.x);
}

// Yields 1 when the object or an ancestor carries a Rigidbody and 2 when none does. The walk
// starts at the object's own transform, and the class must match exactly.
int AudioManager::GetVelocityUpdateMode(const GameObject& object) {
  for (Transform* transform = object.GetTransform(); transform != nullptr; transform = transform->GetParent()) {
    GameObject* owner = transform->GetGameObjectPtr();
    if (owner != nullptr && owner->QueryComponentByExactClassID(kClassIDRigidbody) != nullptr) return 1;
  }
  // A game object without a transform is its own only level.
  if (object.GetTransform() == nullptr && object.QueryComponentByExactClassID(kClassIDRigidbody) != nullptr) return 1;
  return 2;
}

void AudioManager::AddListener(AudioPlayback& listener) {
  // An object has one playNode, so it is unlinked before being linked again. Adding a listener a
  // second time moves it to the back, which can change what GetFirstListener returns.
  listener.playNode.RemoveFromList();
  m_Listeners.push_back(listener.playNode);
}
void AudioManager::RemoveListener(AudioPlayback& listener) { listener.playNode.RemoveFromList(); }
AudioPlayback* AudioManager::GetFirstListener() {
  auto* node = m_Listeners.front();
  // The front is the listener whose last adding lies furthest back; an empty list gives null.
  return node != nullptr ? node->owner : nullptr;
}
void AudioManager::AddSource(AudioPlayback& source) {
  source.playNode.RemoveFromList();
  m_Sources.push_back(source.playNode);
}
void AudioManager::ScheduleSourceStart(AudioPlayback& source, double start) {
  // A source has at most one pending start: scheduling it again replaces the earlier time. The
  // sign of start carries meaning, which ProcessScheduledSources reads.
  source.scheduleNode.RemoveFromList();
  source.scheduledStart = start;
  m_ScheduledSources.push_back(source.scheduleNode);
}
void AudioManager::RemoveSource(AudioPlayback& source) {
  // Both nodes are unlinked, so a source that is still waiting cannot be started after its
  // removal.
  source.scheduleNode.RemoveFromList();
  source.playNode.RemoveFromList();
}
// Cancels just the pending start; a source already in m_Sources stays there and goes on being
// updated.
void AudioManager::UnscheduleSource(AudioPlayback& source) { source.scheduleNode.RemoveFromList(); }
