#pragma once
// The kit's decoders of outside bytes into interleaved floats: WAVE (the kit's own reader), Ogg Vorbis
// (stb_vorbis), MPEG audio (mpg123), the tracker formats (libopenmpt, rendered at the rate asked for),
// and the kit's sound bank, a table of sub-sounds each encoded in one of the formats above.
//
// Bank layout: "OXSB", then three u32 in the bank's byte order, which the version field tells (1 read
// either way round): version 1, sub-sound count (at most kMaxBankSubSounds), and the table's start
// offset; the table holds per sub-sound a u32 offset and a u32 size of its bytes, both from the bank's
// first byte. Every range is checked against the bytes given; a sub-sound may not be a bank itself.
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Platform/Audio/AudioKit.h"

namespace audiokit {

// The kit's sound types, as createSound's suggested type and Sound::getFormat answer them.
constexpr int32_t kSoundTypeUnknown = 0;
constexpr int32_t kSoundTypeBank = 8;
constexpr int32_t kSoundTypeIT = 10;
constexpr int32_t kSoundTypeMOD = 12;
constexpr int32_t kSoundTypeMPEG = 13;
constexpr int32_t kSoundTypeOggVorbis = 14;
constexpr int32_t kSoundTypeS3M = 17;
constexpr int32_t kSoundTypeWAV = 20;
constexpr int32_t kSoundTypeXM = 21;

constexpr uint32_t kMaxBankSubSounds = 4096;

struct BankView {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  bool bigEndian = false;
  uint32_t count = 0;
  size_t table = 0;  // offset of the first table entry
};

// True with the view filled when the bytes are a bank whose table lies inside them.
bool ParseBank(const uint8_t* bytes, size_t size, BankView* bank);
// The bytes of sub-sound index; false when its range is not inside the bank.
bool BankSubSound(const BankView& bank, uint32_t index, const uint8_t** data, size_t* size);

struct DecodeAllocator;

// Working buffers of one size that decoders hand back for the next decode instead of freeing them: freed
// between two decodes, the C library trims them off the heap's top, and every decode pays for its pages
// again. The owner keeps the cache as long as the allocator it came from and empties it with Release
// once no decoder is open. Any thread; a decode does not depend on what a buffer held before.
class DecodeArenaCache {
 public:
  void* Take(const DecodeAllocator& allocator, size_t size);
  void Give(const DecodeAllocator& allocator, void* buffer, size_t size);
  void Release(const DecodeAllocator& allocator);

 private:
  // As many as streams usually decode at once; more go back to the allocator.
  static constexpr int kKept = 4;
  std::mutex m_Mutex;
  void* m_Free[kKept] = {};
  int m_Count = 0;
  size_t m_Size = 0;
};

// Where a decoder's sample buffer comes from; the decoder hands it over in DecodedAudio, or frees it
// itself on failure. With arenas, the Vorbis decoder's usual working buffer is taken from and handed
// back to that cache.
struct DecodeAllocator {
  void* (*allocate)(void* context, size_t size) = nullptr;
  void (*release)(void* context, void* pointer) = nullptr;
  void* context = nullptr;
  DecodeArenaCache* arenas = nullptr;
};

struct DecodedAudio {
  float* samples = nullptr;  // frames x channels, interleaved
  size_t frames = 0;
  int channels = 0;
  int rate = 0;
  int32_t type = kSoundTypeUnknown;
};

// One sound (not a bank) decoded a block at a time, for streams that decode as they play; DecodeSound
// runs one to the end. It reads the bytes given to Open in place until it is closed. Its working memory
// comes from the allocator (or its cache).
class StreamDecoder {
 public:
  StreamDecoder() = default;
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;
  ~StreamDecoder() { Close(); }
  // Opens the bytes as the type (kSoundTypeUnknown: the type they show); the format fields are set on
  // success. The errors are DecodeSound's.
  Result Open(const uint8_t* bytes, size_t size, int32_t type, int trackerRate, const DecodeAllocator& allocator);
  // Writes up to frames frames into out; fewer only at the stream's end (0 once there or on damage).
  size_t Read(float* out, size_t frames);
  void Close();
  // True once a read has met the stream's end: no later read gives frames.
  bool Ended() const { return m_Ended; }

  int channels = 0;
  int rate = 0;
  int32_t type = kSoundTypeUnknown;
  size_t lengthHint = 0;  // the frames the stream says it holds, 0 when it does not tell

 private:
  DecodeAllocator m_Allocator;
  const uint8_t* m_Wave = nullptr;  // the WAVE data's next frame
  size_t m_WaveLeft = 0;
  int m_WaveBits = 0;
  bool m_WaveFloat = false;
  void* m_Vorbis = nullptr;
  void* m_VorbisArena = nullptr;
  bool m_VorbisArenaPooled = false;  // goes back to the allocator's cache
  void* m_Mpeg = nullptr;
  void* m_Module = nullptr;
  bool m_Ended = false;
};

// Decodes one sound (not a bank) of the given type, or of the type its bytes show for
// kSoundTypeUnknown. At most maxFrames frames are kept; tracker music renders in stereo at trackerRate.
// kErrFormat for bytes that are not that type, kErrMemory when the allocator refuses.
Result DecodeSound(const uint8_t* bytes, size_t size, int32_t type, int trackerRate, size_t maxFrames,
                   const DecodeAllocator& allocator, DecodedAudio* out);
// The type the first bytes show (the bank included), kSoundTypeUnknown when none does.
int32_t DetectSoundType(const uint8_t* bytes, size_t size);

}  // namespace audiokit
