#include "Platform/Audio/AudioKitDecode.h"

#define STB_VORBIS_HEADER_ONLY
#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <stb/stb_vorbis.h>

#include <cstring>
#include <mutex>

#include "Platform/Audio/AudioKitWav.h"

namespace audiokit {

namespace {

uint32_t ReadU32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                   : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Interleaved floats that grow as a decoder hands out blocks, capped at maxFrames.
class SampleBuffer {
 public:
  SampleBuffer(const DecodeAllocator& allocator, int channels, size_t maxFrames)
      : m_Allocator(allocator), m_Channels(static_cast<size_t>(channels)), m_MaxFrames(maxFrames) {}
  ~SampleBuffer() {
    if (m_Samples != nullptr) m_Allocator.release(m_Allocator.context, m_Samples);
  }
  bool Full() const { return m_Frames >= m_MaxFrames; }
  // Room for at least frames more (fewer near the cap); null when the allocator refuses.
  float* Reserve(size_t frames, size_t* granted) {
    frames = frames < m_MaxFrames - m_Frames ? frames : m_MaxFrames - m_Frames;
    if (m_Frames + frames > m_Capacity) {
      size_t capacity = m_Capacity == 0 ? 4096 : m_Capacity * 2;
      if (capacity < m_Frames + frames) capacity = m_Frames + frames;
      if (capacity > m_MaxFrames) capacity = m_MaxFrames;
      auto* grown = static_cast<float*>(m_Allocator.allocate(m_Allocator.context, capacity * m_Channels * sizeof(float)));
      if (grown == nullptr) return nullptr;
      if (m_Samples != nullptr) {
        std::memcpy(grown, m_Samples, m_Frames * m_Channels * sizeof(float));
        m_Allocator.release(m_Allocator.context, m_Samples);
      }
      m_Samples = grown;
      m_Capacity = capacity;
    }
    *granted = frames;
    return m_Samples + m_Frames * m_Channels;
  }
  void Commit(size_t frames) { m_Frames += frames; }
  Result Hand(DecodedAudio* out, int rate, int32_t type) {
    if (m_Samples == nullptr) {
      // An empty sound still owns a buffer, so its samples pointer is never null.
      m_Samples = static_cast<float*>(m_Allocator.allocate(m_Allocator.context, sizeof(float) * m_Channels));
      if (m_Samples == nullptr) return kErrMemory;
    }
    out->samples = m_Samples;
    out->frames = m_Frames;
    out->channels = static_cast<int>(m_Channels);
    out->rate = rate;
    out->type = type;
    m_Samples = nullptr;
    return kOK;
  }

 private:
  DecodeAllocator m_Allocator;
  size_t m_Channels;
  size_t m_MaxFrames;
  float* m_Samples = nullptr;
  size_t m_Frames = 0;
  size_t m_Capacity = 0;
};

Result DecodeWave(const uint8_t* bytes, size_t size, size_t maxFrames, const DecodeAllocator& allocator,
                  DecodedAudio* out) {
  WavFormat format;
  if (!ParseWav(bytes, size, &format)) return kErrFormat;
  if (format.frames > maxFrames) format.frames = maxFrames;
  SampleBuffer buffer(allocator, format.channels, maxFrames);
  size_t granted = 0;
  float* to = buffer.Reserve(format.frames, &granted);
  if (to == nullptr) return kErrMemory;
  DecodeWav(format, to);
  buffer.Commit(granted);
  return buffer.Hand(out, format.rate, kSoundTypeWAV);
}

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting from 0.
uint32_t OggCrc(const uint8_t* bytes, size_t size, size_t crcAt) {
  static const auto table = [] {
    struct Table {
      uint32_t values[256];
    } t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t.values[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = i >= crcAt && i < crcAt + 4 ? 0 : bytes[i];
    crc = (crc << 8) ^ table.values[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// True when the bytes are whole Ogg pages, each with its checksum right. stb_vorbis reads pages without
// checking their checksums, and damaged streams can take it outside its buffers: only intact ones reach it.
bool OggPagesIntact(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  if (size < 27) return false;
  while (at < size) {
    if (size - at < 27 || std::memcmp(bytes + at, "OggS", 4) != 0 || bytes[at + 4] != 0) return false;
    const size_t segments = bytes[at + 26];
    if (size - at < 27 + segments) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    const size_t page = 27 + segments + body;
    if (size - at < page) return false;
    if (OggCrc(bytes + at, page, 22) != ReadU32(bytes + at + 22, false)) return false;
    at += page;
  }
  return true;
}

// stb_vorbis works inside one buffer of ours; a stream whose set-up needs more gets a bigger one.
constexpr int kVorbisFirstArena = 256 * 1024;
constexpr int kVorbisLastArena = 32 * 1024 * 1024;
// Frames a byte of Vorbis holds at most for the purpose of sizing the first buffer: well above the
// lowest bit rates, so real streams are sized at once and a forged length cannot ask for much.
constexpr size_t kVorbisMostFramesPerByte = 64;

Result DecodeVorbis(const uint8_t* bytes, size_t size, size_t maxFrames, const DecodeAllocator& allocator,
                    DecodedAudio* out) {
  if (size > static_cast<size_t>(INT32_MAX) || !OggPagesIntact(bytes, size)) return kErrFormat;
  for (int arena = kVorbisFirstArena; arena <= kVorbisLastArena; arena *= 2) {
    auto* memory = static_cast<char*>(allocator.allocate(allocator.context, static_cast<size_t>(arena)));
    if (memory == nullptr) return kErrMemory;
    stb_vorbis_alloc area{memory, arena};
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, &area);
    if (vorbis == nullptr) {
      allocator.release(allocator.context, memory);
      if (error == VORBIS_outofmem) continue;
      return kErrFormat;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    if (info.channels < 1 || info.channels > kMaxChannels || info.sample_rate < 1000 || info.sample_rate > 384000) {
      stb_vorbis_close(vorbis);
      allocator.release(allocator.context, memory);
      return kErrFormat;
    }
    Result result = kOK;
    {
      SampleBuffer buffer(allocator, info.channels, maxFrames);
      // The last page tells the stream's length: one buffer of that size takes the whole decode, with
      // no growing copies. One frame more lets the first read come back short at the stream's end, so
      // that nothing grows only to find the end. The hint is trusted only up to a size the bytes could
      // plausibly hold.
      const size_t told = stb_vorbis_stream_length_in_samples(vorbis);
      size_t first = told > 0 && told != 0xFFFFFFFFu && told / kVorbisMostFramesPerByte <= size ? told + 1 : 4096;
      while (!buffer.Full()) {
        size_t granted = 0;
        float* to = buffer.Reserve(first, &granted);
        first = 4096;
        if (to == nullptr) {
          result = kErrMemory;
          break;
        }
        const int got = stb_vorbis_get_samples_float_interleaved(vorbis, info.channels, to,
                                                                 static_cast<int>(granted) * info.channels);
        if (got <= 0) break;
        buffer.Commit(static_cast<size_t>(got));
        // stb_vorbis fills what it is given unless the stream ends first.
        if (static_cast<size_t>(got) < granted) break;
      }
      if (result == kOK) result = buffer.Hand(out, static_cast<int>(info.sample_rate), kSoundTypeOggVorbis);
    }
    stb_vorbis_close(vorbis);
    allocator.release(allocator.context, memory);
    return result;
  }
  return kErrMemory;
}

std::once_flag gMpg123Once;

// A frame header mpg123 could start from: sync, a layer, a bit rate and a sample rate that exist.
bool LooksLikeMpegFrame(const uint8_t* p) {
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0 && (p[2] & 0xF0) != 0xF0 &&
         (p[2] & 0x0C) != 0x0C && (p[1] & 0x18) != 0x08;
}

Result DecodeMpeg(const uint8_t* bytes, size_t size, size_t maxFrames, const DecodeAllocator& allocator,
                  DecodedAudio* out) {
  std::call_once(gMpg123Once, [] { mpg123_init(); });
  int error = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (handle == nullptr) return kErrMemory;
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  Result result = kErrFormat;
  if (mpg123_open_feed(handle) == MPG123_OK && mpg123_feed(handle, bytes, size) == MPG123_OK) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The first read only settles the format.
    size_t done = 0;
    int status = mpg123_read(handle, nullptr, 0, &done);
    if (status == MPG123_NEW_FORMAT && mpg123_getformat(handle, &rate, &channels, &encoding) == MPG123_OK &&
        channels >= 1 && channels <= 2 && encoding == MPG123_ENC_FLOAT_32) {
      SampleBuffer buffer(allocator, channels, maxFrames);
      result = kOK;
      while (!buffer.Full()) {
        size_t granted = 0;
        float* to = buffer.Reserve(4096, &granted);
        if (to == nullptr) {
          result = kErrMemory;
          break;
        }
        status = mpg123_read(handle, to, granted * static_cast<size_t>(channels) * sizeof(float), &done);
        buffer.Commit(done / (static_cast<size_t>(channels) * sizeof(float)));
        // A stream that changes its format part way is kept up to there.
        if (status != MPG123_OK) break;
      }
      if (result == kOK) result = buffer.Hand(out, static_cast<int>(rate), kSoundTypeMPEG);
    }
  }
  mpg123_delete(handle);
  return result;
}

int32_t TrackerType(openmpt_module* module) {
  const char* text = openmpt_module_get_metadata(module, "type");
  int32_t type = kSoundTypeUnknown;
  if (text != nullptr) {
    if (std::strcmp(text, "mod") == 0) type = kSoundTypeMOD;
    if (std::strcmp(text, "xm") == 0) type = kSoundTypeXM;
    if (std::strcmp(text, "s3m") == 0) type = kSoundTypeS3M;
    if (std::strcmp(text, "it") == 0) type = kSoundTypeIT;
    openmpt_free_string(text);
  }
  return type;
}

Result DecodeTracker(const uint8_t* bytes, size_t size, int32_t wanted, int rate, size_t maxFrames,
                     const DecodeAllocator& allocator, DecodedAudio* out) {
  if (rate < 8000 || rate > 192000) return kErrInvalidParam;
  openmpt_module* module = openmpt_module_create_from_memory2(bytes, size, &openmpt_log_func_silent, nullptr,
                                                              &openmpt_error_func_ignore, nullptr, nullptr,
                                                              nullptr, nullptr);
  if (module == nullptr) return kErrFormat;
  // Only the four tracker types the kit names play; other module formats are refused.
  const int32_t type = TrackerType(module);
  Result result = kErrFormat;
  if (type != kSoundTypeUnknown && (wanted == kSoundTypeUnknown || wanted == type)) {
    SampleBuffer buffer(allocator, 2, maxFrames);
    result = kOK;
    while (!buffer.Full()) {
      size_t granted = 0;
      float* to = buffer.Reserve(4096, &granted);
      if (to == nullptr) {
        result = kErrMemory;
        break;
      }
      const size_t got = openmpt_module_read_interleaved_float_stereo(module, rate, granted, to);
      if (got == 0) break;
      buffer.Commit(got);
    }
    if (result == kOK) result = buffer.Hand(out, rate, type);
  }
  openmpt_module_destroy(module);
  return result;
}

}  // namespace

bool ParseBank(const uint8_t* bytes, size_t size, BankView* bank) {
  if (bytes == nullptr || size < 16 || std::memcmp(bytes, "OXSB", 4) != 0) return false;
  bool bigEndian = false;
  if (ReadU32(bytes + 4, false) == 1) {
    bigEndian = false;
  } else if (ReadU32(bytes + 4, true) == 1) {
    bigEndian = true;
  } else {
    return false;
  }
  const uint32_t count = ReadU32(bytes + 8, bigEndian);
  const size_t table = ReadU32(bytes + 12, bigEndian);
  if (count > kMaxBankSubSounds || table < 16 || table > size || (size - table) / 8 < count) return false;
  bank->bytes = bytes;
  bank->size = size;
  bank->bigEndian = bigEndian;
  bank->count = count;
  bank->table = table;
  return true;
}

bool BankSubSound(const BankView& bank, uint32_t index, const uint8_t** data, size_t* size) {
  if (index >= bank.count) return false;
  const uint8_t* entry = bank.bytes + bank.table + size_t{index} * 8;
  const size_t offset = ReadU32(entry, bank.bigEndian);
  const size_t length = ReadU32(entry + 4, bank.bigEndian);
  if (offset > bank.size || length > bank.size - offset) return false;
  *data = bank.bytes + offset;
  *size = length;
  return true;
}

int32_t DetectSoundType(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return kSoundTypeUnknown;
  if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0) return kSoundTypeWAV;
  if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return kSoundTypeOggVorbis;
  if (size >= 4 && std::memcmp(bytes, "OXSB", 4) == 0) return kSoundTypeBank;
  if (size >= 10 && std::memcmp(bytes, "ID3", 3) == 0) return kSoundTypeMPEG;
  if (size >= 4 && LooksLikeMpegFrame(bytes)) return kSoundTypeMPEG;
  return kSoundTypeUnknown;
}

Result DecodeSound(const uint8_t* bytes, size_t size, int32_t type, int trackerRate, size_t maxFrames,
                   const DecodeAllocator& allocator, DecodedAudio* out) {
  *out = DecodedAudio{};
  if (bytes == nullptr && size > 0) return kErrInvalidParam;
  const int32_t shown = DetectSoundType(bytes, size);
  if (type == kSoundTypeUnknown) type = shown;
  switch (type) {
    case kSoundTypeWAV:
      return DecodeWave(bytes, size, maxFrames, allocator, out);
    case kSoundTypeOggVorbis:
      return DecodeVorbis(bytes, size, maxFrames, allocator, out);
    case kSoundTypeMPEG:
      return DecodeMpeg(bytes, size, maxFrames, allocator, out);
    case kSoundTypeMOD:
    case kSoundTypeXM:
    case kSoundTypeS3M:
    case kSoundTypeIT:
      return DecodeTracker(bytes, size, type, trackerRate, maxFrames, allocator, out);
    case kSoundTypeUnknown:
      // Tracker files carry their mark in many places: the library tells.
      return DecodeTracker(bytes, size, kSoundTypeUnknown, trackerRate, maxFrames, allocator, out);
    default:
      return kErrFormat;
  }
}

}  // namespace audiokit
