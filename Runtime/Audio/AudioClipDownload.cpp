/*
 * Opens kit sounds straight from a download, finished or still running. InitFromDownload settles
 * the sound type, ties clip and download together and calls LoadSound, which leads through
 * CreateSound to CreateDownloadSound. There the audio manager gives the kit the download's address
 * as a file name together with four file hooks, and the resulting instance is wrapped in a handle.
 * The hooks serve the kit from the partial data, with a cursor for each open holding the read
 * position between calls.
 */
#include "Runtime/Audio/AudioClipDownload.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

namespace {

// The kit's numbers.
constexpr uint32_t kModeDownloadBase = 0x51;  // 3D, software, loop off
constexpr uint32_t kModeMpegSearch = 0x8000;
constexpr uint32_t kModeIgnoreTags = 0x2000000;
constexpr uint32_t kModeDownloadSample = 0x100;
constexpr uint32_t kModeDownloadCompressedSample = 0x200;
constexpr uint32_t kModeOpenRaw = 0x1000;
constexpr int32_t kSoundTypeRaw = 16;
constexpr int32_t kSoundTypeMpeg = 13;
constexpr int32_t kSoundTypeVorbis = 14;
constexpr audiokit::Result kErrFileCouldNotSeek = 20;

// The numbers GetSoundTypeFromExtension gives for it, mod, s3m and xm.
bool IsTrackerType(int32_t type) { return type == 10 || type == 12 || type == 17 || type == 21; }

std::string LowerAscii(const char* text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

}  // namespace

uint32_t EstimateDownloadSize(size_t received, float progress) {
  // A progress of 0 (nothing known yet) or a guess past 32 bits has no size the kit can take.
  if (!(progress > 0.0f)) return 0xFFFFFFFFu;
  // With 1000 bytes received at a progress of 0.25 the guess is 1000 * 4 = 4000.
  const double estimate = static_cast<double>(received) * (1.0 / static_cast<double>(progress));
  // The bound keeps the cast in range and keeps a real guess from equalling the mark for an
  // unknown size.
  if (!std::isfinite(estimate) || estimate >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(estimate);
}

audiokit::Result DownloadFileOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData) {
  // The name is no text but the address of the WWW object, as passed in by
  // AudioManager::CreateDownloadSound.
  WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
  if (download == nullptr) return audiokit::kErrInvalidParam;
  download->LockPartialData();
  const size_t received = download->GetPartialSize();
  // With no bytes there is nothing to estimate a size from, so the open is put off and no cursor
  // is made.
  if (received == 0) {
    download->UnlockPartialData();
    return audiokit::kErrNotReady;
  }
  const uint32_t size = EstimateDownloadSize(received, download->GetProgress());
  *fileSize = size;
  // The cursor belongs to the open kit file and is freed by DownloadFileClose. Its size is the
  // guess made now and is not updated as more data arrive.
  auto* cursor = NewObjectWithLabel<DownloadStreamCursor>(kMemAudio, __FILE__, __LINE__);
  cursor->download = download;
  cursor->size = size;
  *handle = download;
  *userData = cursor;
  download->UnlockPartialData();
  return audiokit::kOK;
}

audiokit::Result DownloadFileClose(void* handle, void* userData) {
  if (handle == nullptr) return audiokit::kErrInvalidParam;
  // Only the cursor goes; the reference to the download is the clip's and is given up in
  // ReleaseDownload.
  DeleteObjectWithLabel(static_cast<DownloadStreamCursor*>(userData), kMemAudio);
  return audiokit::kOK;
}

audiokit::Result DownloadFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData) {
  if (handle == nullptr) return audiokit::kErrInvalidParam;
  auto* download = static_cast<WWW*>(handle);
  auto* cursor = static_cast<DownloadStreamCursor*>(userData);
  download->LockPartialData();
  const size_t received = download->GetPartialSize();
  // Without this check the unsigned subtraction below would wrap to a huge count.
  if (received < cursor->position) {
    download->UnlockPartialData();
    return audiokit::kErrNotReady;
  }
  const size_t count = std::min<size_t>(received - cursor->position, sizeBytes);
  if (count != 0) std::memcpy(buffer, download->GetPartialData() + cursor->position, count);
  *bytesRead = static_cast<unsigned>(count);
  cursor->position += static_cast<uint32_t>(count);
  download->UnlockPartialData();
  // A short read hands over what is there and reports end of file, even while the download still
  // runs. With 1500 bytes received and the cursor at 1000, a request for 1024 copies 500 and moves
  // the cursor to 1500.
  return count < sizeBytes ? audiokit::kErrFileEOF : audiokit::kOK;
}

audiokit::Result DownloadFileSeek(void* handle, unsigned position, void* userData) {
  if (handle == nullptr) return audiokit::kErrInvalidParam;
  auto* download = static_cast<WWW*>(handle);
  auto* cursor = static_cast<DownloadStreamCursor*>(userData);
  download->LockPartialData();
  // A seek may go up to the end of the received bytes but not past it, so a later read starts
  // within the data. When the size is unknown, 0xFFFFFFFF, the second test cannot fail.
  if (download->GetPartialSize() < position || position > cursor->size) {
    download->UnlockPartialData();
    return kErrFileCouldNotSeek;
  }
  cursor->position = position;
  download->UnlockPartialData();
  return audiokit::kOK;
}

SoundHandle::Instance* AudioManager::CreateDownloadSound(WWW& download, int32_t soundType, int32_t, int32_t, int32_t,
                                                         bool stream, bool compressed, SampleClip* clip) {
  if (GetKitSystem() == nullptr) return nullptr;
  // MPEG data get the search bit, other types the one that ignores tags. Streaming wins over
  // compressed when both are asked for.
  uint32_t mode = kModeDownloadBase | (soundType == kSoundTypeMpeg ? kModeMpegSearch : kModeIgnoreTags);
  if (stream) mode |= audiokit::kModeCreateStream;
  else if (compressed) mode |= kModeDownloadCompressedSample;
  else mode |= kModeDownloadSample;
  if (soundType == kSoundTypeRaw) mode |= kModeOpenRaw;
  // The kit takes no decode buffer size, default rate, sample format or channel count: it reads them
  // from the data.
  audiokit::CreateSoundExInfo info{};
  info.cbsize = 216;
  info.suggestedSoundType = soundType;
  info.fileUserOpen = &DownloadFileOpen;
  info.fileUserClose = &DownloadFileClose;
  info.fileUserRead = &DownloadFileRead;
  info.fileUserSeek = &DownloadFileSeek;
  SoundHandle::Instance* instance = nullptr;
  // Size and offset are 0 because no resource file is involved; DownloadFileOpen reports the size
  // instead.
  const audiokit::Result result =
      CreateSoundInstance(&instance, reinterpret_cast<const char*>(&download), mode, clip, 0, 0, &info);
  if (result != audiokit::kOK) {
    m_LastErrorCode = result;
    m_LastErrorString = audiokit::ErrorString(result);
    return nullptr;
  }
  return instance;
}

void SampleClip::CreateDownloadSound() {
  // CreateSound, the caller, has already checked that the record exists.
  LegacyClipData& data = *m_LegacyData;
  if (data.download == nullptr) return;
  // A clip that is not streamed waits for a progress of exactly 1. Returning leaves m_Sound empty
  // and the state unchanged, so a later CreateSound tries again.
  if (!data.stream && data.download->GetProgress() != 1.0f) return;
  AudioManager* manager = GetAudioManagerPtr();
  SoundManager* sounds = manager != nullptr ? manager->GetSoundManager() : nullptr;
  if (sounds == nullptr) return;
  SoundHandle::Instance* instance =
      manager->CreateDownloadSound(*data.download, data.soundType, data.sampleFormat, m_Frequency, m_Channels,
                                   data.stream, data.compressed, this);
  if (instance == nullptr) return;
  m_Sound = sounds->GetHandleFromFMODSound(instance, 0, this);
  data.state = 0;
}

bool AudioClip::InitFromDownload(WWW& download, bool stream, bool compressed, int32_t soundType) {
  // A missing URL becomes an empty string, which has no known extension; such a download needs a
  // sound type from the caller.
  const char* url = download.GetUrl() != nullptr ? download.GetUrl() : "";
  const std::string extension = LowerAscii(GetPathExtension(url).c_str());
  const int32_t type = soundType != 0 ? soundType : GetSoundTypeFromExtension(extension.c_str());
  m_LegacyData->soundType = type;
  if (type == 0) {
    ORVEX_LOG_ERROR_OBJECT(
        FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.", url).c_str(),
        GetInstanceID());
    return false;
  }
  if (stream && IsTrackerType(type)) {
    ORVEX_LOG_ERROR_OBJECT(
        "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
        "play.",
        GetInstanceID());
    return false;
  }
  // Applies to complete downloads as well as streamed ones, whether the type was given or found
  // from the extension.
  if (type == kSoundTypeVorbis) {
    ORVEX_LOG_ERROR_OBJECT(
        FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()).c_str(),
        GetInstanceID());
    return false;
  }
  // The tie is made only after all refusals, so a refused clip holds no reference and
  // ReleaseDownload has nothing to undo.
  m_LegacyData->download = &download;
  download.SetAudioClip(this);
  download.Retain();
  m_LegacyData->sourceAttached = true;
  m_LegacyData->stream = stream;
  m_LegacyData->compressed = compressed;
  // The result is ignored on purpose of the contract: true means the download was accepted, though
  // its sound may have to wait for more data.
  LoadSound();
  return true;
}

void AudioClip::ReleaseDownload() {
  if (m_LegacyData == nullptr || m_LegacyData->download == nullptr) return;
  WWW* download = m_LegacyData->download;
  // Cleared first, so that a second call returns at the top and the reference is released only
  // once.
  m_LegacyData->download = nullptr;
  m_LegacyData->sourceAttached = false;
  // The download may have been given another clip since; that link is not this clip's to cut.
  if (download->GetAudioClip() == this) download->SetAudioClip(nullptr);
  // Comes last, because the download may not outlive its final reference.
  download->Release();
}
