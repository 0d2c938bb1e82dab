#pragma once
// The engine's sound asset: where a piece of encoded audio lies in a resource file and how to open it,
// and the kit sound made from it once it is needed. SampleClip holds the stored data and the sound
// handle; AudioClip adds the open on the loading thread. Sounds are owned by the sound manager, which
// shares one kit sound between the clips that name the same resource. Main thread only, but
// AfterLoadThreaded.
#include <cstdint>

#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Files/StreamedResource.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/NamedObject.h"

class WWW;

// What a clip made from a download keeps: its sound has no resource file, it is opened from the bytes
// the download has received. The clip holds one reference to the download.
struct LegacyClipData {
  int32_t soundType = 0;
  // 0: the kit decides.
  int32_t sampleFormat = 0;
  WWW* download = nullptr;
  bool sourceAttached = false;
  // 0 once a sound has been made.
  int32_t state = 3;
  // Opened as a stream while the download runs, else once it is complete.
  bool stream = false;
  bool compressed = false;
};

class SampleClip : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDSampleClip;
  // m_LoadType: decompressed on load, compressed in memory, streamed.
  static constexpr int32_t kDecompressOnLoad = 0;
  static constexpr int32_t kCompressedInMemory = 1;
  static constexpr int32_t kStreaming = 2;
  // The compression format whose encoder pads the start: its loop runs from this sample.
  static constexpr int32_t kPaddedCompressionFormat = 7;
  static constexpr uint32_t kPaddedLoopStart = 2112;

  SampleClip(MemLabel label, CreationMode mode);
  ~SampleClip() override;

  int GetClassID() const override { return kClassIDSampleClip; }
  bool HasNoObjectReferences() const override { return true; }
  void ReleaseBeforeDestroy() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  virtual SoundHandleAPI::LoadState GetLoadState() const;

  // The kit mode bits the clip's sound opens with; logs the tracker background-loading error each time.
  uint32_t GetSoundMode() const;
  // The sound manager's load flags for the clip's handle requests.
  uint32_t GetLoadFlags() const;
  void CreateSound();
  bool LoadSound();
  void ReleaseSound();
  bool LoadAudioData();
  bool UnloadAudioData();
  SoundChannel CreateChannel(bool paused, uint64_t startTime);
  float GetLength() const { return m_Length; }
  int32_t GetCompressionFormat() const { return m_CompressionFormat; }
  const StreamedResource& GetResource() const { return m_Resource; }
  const SoundHandle& GetSound() const { return m_Sound; }
  bool IsAudioDataLoaded() const { return m_AudioDataLoaded; }
  void ReleaseSoundIfOwn(const SoundHandle& handle);
  void ReloadFromDisk();
  // Loop points of a padded-format clip onto its kit sound; other formats are left alone.
  void SetLoopPoints(audiokit::Sound* sound) const;

  // The kit's sound type of a file extension (ASCII case ignored), 0 when unknown.
  static int GetSoundTypeFromExtension(const char* extension);
  // Formats the player opens: known extensions but Ogg Vorbis.
  static bool IsFormatSupported(const char* extension);

  int32_t m_Frequency = 0;
  int32_t m_Channels = 0;
  int32_t m_BitsPerSample = 0;
  bool m_IsTrackerFormat = false;
  float m_Length = 0.0f;
  int32_t m_LoadType = kDecompressOnLoad;
  SoundHandle m_Sound;
  int32_t m_SubsoundIndex = 0;
  bool m_PreloadAudioData = true;
  bool m_LoadInBackground = false;
  bool m_Legacy3D = false;
  StreamedResource m_Resource;
  int32_t m_CompressionFormat = 0;
  IntrusiveListNode<SampleClip> m_ModifiedClipsNode{this};
  bool m_AudioDataLoaded = false;
  // Channels sources started on the clip.
  std::atomic<uint32_t> m_PlayCount{0};
  // Only for a clip made from a download; owned.
  LegacyClipData* m_LegacyData = nullptr;

 protected:
  // A download's clip: its sound once the data allow (streamed, or the download complete).
  void CreateDownloadSound();
};

class AudioClip : public SampleClip {
 public:
  using Super = SampleClip;
  static constexpr int kStaticClassID = kClassIDAudioClip;

  AudioClip(MemLabel label, CreationMode mode);
  ~AudioClip() override;

  int GetClassID() const override { return kClassIDAudioClip; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void AfterLoadThreaded() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  static const char* GetTypeString() { return "AudioClip"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
  }

  // Takes the download when the sound type (given, or else the URL's extension) can be opened from it:
  // attaches itself as the download's clip, holds a reference and makes the sound the data allow so
  // far. A refusal is logged; the caller then destroys the clip. Needs m_LegacyData.
  bool InitFromDownload(WWW& download, bool stream, bool compressed, int32_t soundType);

  // The sound opened on the loading thread, until AfterLoad hands it to the sound manager.
  SoundHandle::Instance* m_PreloadedSound = nullptr;

 private:
  void ReleaseDownload();
};
