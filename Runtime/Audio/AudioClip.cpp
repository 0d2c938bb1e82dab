/*
 * Turns a clip's stored fields into kit mode bits and load flags and requests a sound handle with
 * them. CreateSound is where the routes part: a clip with m_LegacyData opens its download, another
 * one asks the sound manager for its resource. A preloading AudioClip can open its sound early in
 * AfterLoadThreaded, and AfterLoad then hands that instance to the sound manager on the main
 * thread. Without a running sound manager the requests leave the clip without a new sound.
 */
#include "Runtime/Audio/AudioClip.h"

#include <cstdint>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

// Mode bits the clip combines (the kit's numbers).
constexpr uint32_t kModeHardware3DLoop = 0x32;
constexpr uint32_t kModeSoftware3DLoop = 0x52;
constexpr uint32_t kModeAccurateTime = 0x4000;
constexpr uint32_t kModeCreateSample = 0x100;
constexpr uint32_t kModeCreateCompressedSample = 0x200;
// The load flag that keeps one channel per sound instance.
constexpr uint32_t kLoadFlagOneChannelPerInstance = 2;

// A missing manager counts as enabled; the callers then stop later, at the missing sound manager.
bool IsAudioDisabled() {
  const AudioManager* manager = GetAudioManagerPtr();
  return manager != nullptr && manager->m_DisableAudio;
}

// A stream's own sound manager; null without a running kit.
SoundManager* RunningSoundManager() {
  AudioManager* manager = GetAudioManagerPtr();
  return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

}  // namespace

SampleClip::SampleClip(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

// A clip unloaded with other unused assets is destroyed on the batch deletion thread: its sound was let go
// on the main thread already, before the batch (the handle's release belongs to the main thread).
SampleClip::~SampleClip() {
  if (!m_Sound.SharesRecordWith(SoundHandle())) m_Sound.Release();
}

// Leaving the list here keeps it from pointing at a clip that is about to be destroyed.
void SampleClip::ReleaseBeforeDestroy() {
  m_ModifiedClipsNode.RemoveFromList();
  m_Sound.Release();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(SampleClip)

SoundHandleAPI::LoadState SampleClip::GetLoadState() const { return m_Sound.GetLoadState(); }

uint32_t SampleClip::GetSoundMode() const {
  const bool hardware = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
  uint32_t mode = hardware ? kModeHardware3DLoop : kModeSoftware3DLoop;
  // A tracker clip does not get the non-blocking bit: asking for background loading only logs the
  // error, and the open blocks.
  if (m_IsTrackerFormat) {
    mode |= kModeAccurateTime;
    if (m_LoadInBackground)
      ORVEX_LOG_ERROR_OBJECT(
          "At present background loading of tracked music files is not supported and will therefore block the "
          "system. Consider changing the load type of the AudioClip such that it is loaded when the scene is "
          "initialized.",
          GetInstanceID());
  } else if (m_LoadInBackground) {
    mode |= audiokit::kModeNonBlocking;
  }
  // Only this local copy is adjusted, m_LoadType keeps the stored value. With up to two channels,
  // a streaming clip of 0.3 s opens as a compressed sample, while one of exactly 0.5 s still
  // streams. With more channels, say six, a compressed-in-memory clip streams unless its
  // compression format is 0.
  int32_t loadType = m_LoadType;
  if (m_Channels <= 2) {
    if (loadType == kStreaming && m_Length < 0.5f) loadType = kCompressedInMemory;
  } else if (loadType == kCompressedInMemory && m_CompressionFormat != 0) {
    loadType = kStreaming;
  }
  if (loadType == kStreaming) mode |= audiokit::kModeCreateStream;
  else if (loadType == kCompressedInMemory) mode |= kModeCreateCompressedSample;
  else if (loadType == kDecompressOnLoad) mode |= kModeCreateSample;
  return mode;
}

uint32_t SampleClip::GetLoadFlags() const {
  // Tests the computed mode and not m_LoadType, since GetSoundMode may have swapped the two: a
  // six-channel compressed clip can get the flag here, a stereo streaming clip of 0.3 s does not.
  if ((GetSoundMode() & audiokit::kModeCreateStream) != 0) return kLoadFlagOneChannelPerInstance;
  if (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) return kLoadFlagOneChannelPerInstance;
  return 0;
}

void SampleClip::CreateSound() {
  if (m_LegacyData != nullptr) {
    CreateDownloadSound();
    return;
  }
  // A clip that is not preloaded gets a sound only once LoadAudioData has set m_AudioDataLoaded;
  // until then this returns quietly and m_Sound stays as it was.
  if (!m_PreloadAudioData && !m_AudioDataLoaded) return;
  if (m_Resource.m_Source.empty()) return;
  SoundManager* sounds = RunningSoundManager();
  if (sounds == nullptr) return;
  m_Sound = sounds->GetHandle(m_Resource, m_SubsoundIndex, GetSoundMode(), GetLoadFlags(), this, false);
}

// Drops the old sound before requesting the new one. True means that a handle exists, not that its
// data have finished loading.
bool SampleClip::LoadSound() {
  if (IsAudioDisabled()) return false;
  ReleaseSound();
  CreateSound();
  return !m_Sound.IsEmpty();
}

void SampleClip::ReleaseSound() {
  m_Sound.Release();
  // CreateSound requests no handle from the manager for an empty source, so there is nothing to
  // unload there.
  if (m_Resource.m_Source.empty()) return;
  if (SoundManager* sounds = RunningSoundManager()) sounds->UnloadClip(this);
}

// False means there was nothing to do: the data are loaded already, or preloading covers them. A
// streaming clip passes even when marked as preloaded. True does not promise a sound, as the
// outcome of CreateSound is not looked at.
bool SampleClip::LoadAudioData() {
  if (IsAudioDisabled()) return true;
  if (m_AudioDataLoaded) return false;
  if (m_PreloadAudioData && m_LoadType != kStreaming) return false;
  // Must be set before CreateSound, which otherwise returns early for a clip that is not
  // preloaded.
  m_AudioDataLoaded = true;
  CreateSound();
  if (SoundManager* sounds = RunningSoundManager()) sounds->RegisterModifiedClip(this);
  return true;
}

bool SampleClip::UnloadAudioData() {
  if (IsAudioDisabled()) return true;
  if (m_PreloadAudioData && m_LoadType != kStreaming) {
    ORVEX_LOG_ERROR_OBJECT("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().",
                           GetInstanceID());
    return false;
  }
  if (!m_AudioDataLoaded) return false;
  if (!m_Sound.IsEmpty()) {
    const SoundHandleAPI::LoadState state = m_Sound.GetLoadState();
    // Unloading in the middle of a load only earns a warning; the unload still goes on.
    if (state != SoundHandleAPI::kLoadStateLoaded && state != SoundHandleAPI::kLoadStateFailed)
      ORVEX_LOG_WARNING_OBJECT(
          "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some "
          "scripts may be doing too many dynamic load/unload operations which will negatively affect performance.",
          GetInstanceID());
  }
  m_AudioDataLoaded = false;
  if (SoundManager* sounds = RunningSoundManager()) sounds->UnloadClip(this);
  return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime) {
  if (IsAudioDisabled()) return SoundChannel();
  // A second chance for clips whose earlier request made no sound, such as a download that was not
  // complete at the time.
  if (m_Sound.IsEmpty()) CreateSound();
  SoundChannel channel = m_Sound.CreateChannel(paused);
  // The 64-bit DSP clock time goes to the kit as two 32-bit halves: 0x100000005 becomes high 1 and
  // low 5. A startTime of 0 sets no delay.
  if (!channel.IsEmpty() && startTime != 0) {
    const audiokit::Result result =
        channel->setDelay(audiokit::kDelayTypeDSPClockStart, static_cast<uint32_t>(startTime >> 32),
                          static_cast<uint32_t>(startTime));
    ReportKitErrorAt("Runtime/Audio/AudioClip", result, 151,
                     "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Orvex_HiWord(startTime), "
                     "Orvex_LoWord(startTime))");
  }
  return channel;
}

// Compares the instances behind the handles, so a sound the clip has since replaced is left alone.
// The empty check keeps an empty handle from counting as a match.
void SampleClip::ReleaseSoundIfOwn(const SoundHandle& handle) {
  if (!handle.IsEmpty() && handle.GetInstance() == m_Sound.GetInstance()) m_Sound.Release();
}

void SampleClip::ReloadFromDisk() {
  m_ModifiedClipsNode.RemoveFromList();
  GetPersistentManager().ReloadFromDisk(*this);
}

void SampleClip::SetLoopPoints(audiokit::Sound* sound) const {
  if (sound == nullptr || m_CompressionFormat != kPaddedCompressionFormat) return;
  // The end is the sample count past the padding; a product beyond 32 bits cannot be a loop end the kit
  // takes, so such a clip keeps the kit's loop.
  const double end = static_cast<double>(m_Length) * static_cast<double>(m_Frequency) + kPaddedLoopStart;
  // Written as a negation so that a NaN length is refused too, which keeps the cast below in
  // range. One second at 44100 Hz gives an end of 44100 + 2112 = 46212.
  if (!(end >= 0.0) || end > static_cast<double>(UINT32_MAX)) return;
  (void)sound->setLoopPoints(kPaddedLoopStart, audiokit::kTimeUnitPCM, static_cast<uint32_t>(end),
                             audiokit::kTimeUnitPCM);
}

int SampleClip::GetSoundTypeFromExtension(const char* extension) {
  struct Entry {
    const char* extension;
    int type;
  };
  static constexpr Entry kTypes[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20},
                                     {"it", 10},  {"xm", 21},  {"s3m", 17}, {"mod", 12}};
  if (extension == nullptr) return 0;
  char lower[4] = {};
  size_t length = 0;
  for (; extension[length] != '\0'; ++length) {
    // A fourth character rules out every entry, and the last byte of the buffer stays zero as the
    // terminator. "WAV" becomes "wav" and gives 20; ".wav", with its dot, gives 0.
    if (length == 3) return 0;
    const char c = extension[length];
    lower[length] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const Entry& entry : kTypes)
    if (EngineString(entry.extension) == EngineString(lower)) return entry.type;
  return 0;
}

bool SampleClip::IsFormatSupported(const char* extension) {
  const int type = GetSoundTypeFromExtension(extension);
  return type != 0 && type != 14;
}

AudioClip::AudioClip(MemLabel label, CreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip() {
  // An open that was never handed over belongs to no list: it goes with the clip.
  if (m_PreloadedSound != nullptr) DeleteObjectWithLabel(m_PreloadedSound, kMemAudio);
  // Reads m_LegacyData, so it has to come before the record is freed. After ReleaseBeforeDestroy
  // it finds no download and does nothing.
  ReleaseDownload();
  if (m_LegacyData != nullptr) DeleteObjectWithLabel(m_LegacyData, kMemAudio);
}

// The sound goes before the download, because a kit sound opened on a download reads its bytes
// through the file hooks.
void AudioClip::ReleaseBeforeDestroy() {
  ReleaseSound();
  ReleaseDownload();
  Super::ReleaseBeforeDestroy();
}

// Runs on the loading thread, so it leaves m_Sound alone and parks the instance in
// m_PreloadedSound until AfterLoad. The result is dropped: if no instance came out of it, m_Sound
// stays empty and CreateChannel makes a fresh request later.
void AudioClip::AfterLoadThreaded() {
  if (IsAudioDisabled() || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty()) return;
  // The kit takes 32-bit ranges: a resource past 4 GiB is left to the main thread's request, which
  // refuses it with an error instead of reading other bytes.
  if (m_Resource.m_Offset > UINT32_MAX || m_Resource.m_Size > UINT32_MAX) return;
  (void)CreateSoundInstance(&m_PreloadedSound, m_Resource.m_Source.c_str(), GetSoundMode(), this,
                            static_cast<uint32_t>(m_Resource.m_Size), static_cast<uint32_t>(m_Resource.m_Offset),
                            nullptr);
}

void AudioClip::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Bit 2 of the mode says that AfterLoadThreaded had its turn; without it the sound is requested
  // here through LoadSound.
  const bool loadedThreaded = (mode & 2) != 0;
  if (loadedThreaded && m_PreloadedSound != nullptr) {
    SoundManager* sounds = RunningSoundManager();
    // The instance then stays in m_PreloadedSound, and the destructor frees it.
    if (sounds == nullptr) return;
    m_Sound = sounds->IntegrateFMODSound(m_PreloadedSound, m_Resource, GetLoadFlags(), m_SubsoundIndex,
                                         SoundHandleAPI::kLoadStateOpeningFSB);
    // The sound manager has it now; a pointer left here would make the destructor delete it a
    // second time.
    m_PreloadedSound = nullptr;
  } else if (!loadedThreaded && m_PreloadAudioData && m_LoadType != kStreaming) {
    LoadSound();
  } else if (loadedThreaded && m_PreloadAudioData && m_LoadType != kStreaming &&
             (m_Resource.m_Offset > UINT32_MAX || m_Resource.m_Size > UINT32_MAX)) {
    // The loading thread left it alone; the request reports the refusal.
    CreateSound();
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AudioClip)
