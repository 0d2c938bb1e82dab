#pragma once
// The kit file hooks over a download: the kit opens a download's clip by handing the download itself
// as the file name, and reads whatever bytes have arrived so far, under the download's lock (the kit
// reads on its own thread while the transfer fills the data on another).
#include <cstddef>
#include <cstdint>

#include "Platform/Audio/AudioKit.h"

class WWW;

// One per kit file opened on a download.
struct DownloadStreamCursor {
  uint64_t reserved = 0;
  WWW* download = nullptr;
  uint32_t position = 0;
  uint32_t size = 0;
};

// The download's whole size guessed from what has arrived and its progress; 0xFFFFFFFF (unknown) when
// the progress tells nothing or the guess does not fit in 32 bits.
uint32_t EstimateDownloadSize(size_t received, float progress);

audiokit::Result DownloadFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
audiokit::Result DownloadFileClose(void* handle, void* userData);
audiokit::Result DownloadFileRead(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
audiokit::Result DownloadFileSeek(void* handle, unsigned position, void* userData);
