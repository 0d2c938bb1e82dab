/*
 * Turns encoded sound held in memory into interleaved float frames. StreamDecoder::Open settles
 * the type and sets up one of four back ends, Read draws blocks from it, and Close gives its
 * memory back. DecodeSound drives that cycle to the end, reading straight into a SampleBuffer
 * whose block then passes to the caller. Vorbis data must pass a page check first, and its working
 * buffer may come from a DecodeArenaCache shared between threads. For banks, ParseBank has to fill
 * the BankView before BankSubSound can find the bytes to decode.
 */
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

// Builds the value byte by byte, so p needs no alignment. The bytes 01 00 00 00 give 1 as little
// endian and 0x01000000 as big endian.
uint32_t ReadU32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                   : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

// Interleaved floats that grow as a decoder hands out blocks, capped at maxFrames.
class SampleBuffer {
 public:
  SampleBuffer(const DecodeAllocator& allocator, int channels, size_t maxFrames)
      : m_Allocator(allocator), m_Channels(static_cast<size_t>(channels)), m_MaxFrames(maxFrames) {}
  // Frees only a block that was not handed over, which covers each early return in DecodeSound.
  ~SampleBuffer() {
    if (m_Samples != nullptr) m_Allocator.release(m_Allocator.context, m_Samples);
  }
  bool Full() const { return m_Frames >= m_MaxFrames; }
  // Room for at least frames more (fewer near the cap); null when the allocator refuses.
  float* Reserve(size_t frames, size_t* granted) {
    // m_Frames stays at or below the cap, so the subtraction cannot wrap. With a cap of 10000 and
    // 8192 frames held, a request for 4096 is granted 1808.
    frames = frames < m_MaxFrames - m_Frames ? frames : m_MaxFrames - m_Frames;
    if (m_Frames + frames > m_Capacity) {
      // Doubling keeps the number of copies low (4096, 8192, 16384), while a larger request is met
      // exactly. Clamping to the cap last still leaves enough room, because frames was already
      // trimmed to it.
      size_t capacity = m_Capacity == 0 ? 4096 : m_Capacity * 2;
      if (capacity < m_Frames + frames) capacity = m_Frames + frames;
      if (capacity > m_MaxFrames) capacity = m_MaxFrames;
      auto* grown = static_cast<float*>(m_Allocator.allocate(m_Allocator.context, capacity * m_Channels * sizeof(float)));
      // The old block is still owned here, so the destructor frees it after a refusal.
      if (grown == nullptr) return nullptr;
      if (m_Samples != nullptr) {
        std::memcpy(grown, m_Samples, m_Frames * m_Channels * sizeof(float));
        m_Allocator.release(m_Allocator.context, m_Samples);
      }
      m_Samples = grown;
      m_Capacity = capacity;
    }
    *granted = frames;
    // The pointer starts just past the committed frames and holds until a later Reserve grows the
    // block.
    return m_Samples + m_Frames * m_Channels;
  }
  // frames must not exceed what the last Reserve granted; the cap arithmetic there depends on it.
  void Commit(size_t frames) { m_Frames += frames; }
  Result Hand(DecodedAudio* out, int rate, int32_t type) {
    // DecodeSound gets here without a block only when maxFrames is 0, as its loop then never
    // reserves.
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
    // Clearing the pointer is what passes ownership on; otherwise the destructor would free the
    // samples the caller now holds.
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


// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, not reflected, starting from 0.
uint32_t OggCrc(const uint8_t* bytes, size_t size, size_t crcAt) {
  static const auto table = [] {
    struct Table {
      uint32_t values[256];
    } t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      // Each entry is its index in the top byte after eight shifts. Index 1 reaches 0x80000000
      // after seven, and the eighth drops that bit and leaves 0x04C11DB7.
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t.values[i] = r;
    }
    return t;
  }();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // The checksum was computed with its own four bytes as zero, so they count as zero here too.
    const uint8_t byte = i >= crcAt && i < crcAt + 4 ? 0 : bytes[i];
    crc = (crc << 8) ^ table.values[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// True when the bytes are whole Ogg pages, each with its checksum right. stb_vorbis reads pages without
// checking their checksums, and damaged streams can take it outside its buffers: only intact ones reach it.
bool OggPagesIntact(const uint8_t* bytes, size_t size) {
  size_t at = 0;
  // Without this test, empty input would skip the loop and pass as intact.
  if (size < 27) return false;
  while (at < size) {
    if (size - at < 27 || std::memcmp(bytes + at, "OggS", 4) != 0 || bytes[at + 4] != 0) return false;
    // Byte 26 counts the segments, and their lengths follow the 27-byte header. Two segments of
    // 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
    const size_t segments = bytes[at + 26];
    if (size - at < 27 + segments) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    const size_t page = 27 + segments + body;
    if (size - at < page) return false;
    if (OggCrc(bytes + at, page, 22) != ReadU32(bytes + at + 22, false)) return false;
    at += page;
  }
  // Reached only when the last page ends exactly at size; stray bytes after it fail the header
  // test above.
  return true;
}

// stb_vorbis works inside one buffer of ours; a stream whose set-up needs more gets a bigger one.
constexpr int kVorbisFirstArena = 256 * 1024;
constexpr int kVorbisLastArena = 32 * 1024 * 1024;
// Frames a byte of Vorbis holds at most for the purpose of sizing the first buffer: well above the
// lowest bit rates, so real streams are sized at once and a forged length cannot ask for much.
constexpr size_t kVorbisMostFramesPerByte = 64;

std::once_flag gMpg123Once;

// A frame header mpg123 could start from: sync, a layer, a bit rate and a sample rate that exist.
bool LooksLikeMpegFrame(const uint8_t* p) {
  // Reads three bytes, so the caller checks the size first. FF FB 90 passes each test; the last
  // one refuses the reserved MPEG version.
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && (p[1] & 0x06) != 0 && (p[2] & 0xF0) != 0xF0 &&
         (p[2] & 0x0C) != 0x0C && (p[1] & 0x18) != 0x08;
}

int32_t TrackerType(openmpt_module* module) {
  const char* text = openmpt_module_get_metadata(module, "type");
  int32_t type = kSoundTypeUnknown;
  if (text != nullptr) {
    if (std::strcmp(text, "mod") == 0) type = kSoundTypeMOD;
    if (std::strcmp(text, "xm") == 0) type = kSoundTypeXM;
    if (std::strcmp(text, "s3m") == 0) type = kSoundTypeS3M;
    if (std::strcmp(text, "it") == 0) type = kSoundTypeIT;
    // The string belongs to the library's allocator and must go back through its own free call,
    // after the comparisons.
    openmpt_free_string(text);
  }
  return type;
}

}  // namespace

void* DecodeArenaCache::Take(const DecodeAllocator& allocator, size_t size) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Count > 0 && m_Size == size) return m_Free[--m_Count];
  }
  // Runs after the lock is dropped, so a slow allocation does not hold up other threads. The
  // result is null when the allocator refuses.
  return allocator.allocate(allocator.context, size);
}

void DecodeArenaCache::Give(const DecodeAllocator& allocator, void* buffer, size_t size) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The size changes only while nothing is kept, so the buffers in m_Free all share m_Size. A
    // buffer of another size, or a fifth one, goes to the allocator instead.
    if (m_Count == 0) m_Size = size;
    if (m_Count < kKept && m_Size == size) {
      m_Free[m_Count++] = buffer;
      return;
    }
  }
  allocator.release(allocator.context, buffer);
}

void DecodeArenaCache::Release(const DecodeAllocator& allocator) {
  // The lock is held during the release calls, so the allocator's release must not call back into
  // this cache.
  std::lock_guard<std::mutex> lock(m_Mutex);
  while (m_Count > 0) allocator.release(allocator.context, m_Free[--m_Count]);
}

Result StreamDecoder::Open(const uint8_t* bytes, size_t size, int32_t wanted, int trackerRate,
                           const DecodeAllocator& allocator) {
  // Must come before m_Allocator is replaced, so that an arena still held returns to the allocator
  // it came from. Close also sets m_Ended, which is why that is cleared afterwards.
  Close();
  m_Allocator = allocator;
  m_Ended = false;
  lengthHint = 0;
  if (bytes == nullptr && size > 0) return kErrInvalidParam;
  // Tracker data is not recognised here, so it stays unknown and takes the libopenmpt branch
  // below. A detected bank falls to the default case and is refused.
  if (wanted == kSoundTypeUnknown) wanted = DetectSoundType(bytes, size);
  switch (wanted) {
    case kSoundTypeWAV: {
      WavFormat format;
      if (!ParseWav(bytes, size, &format)) return kErrFormat;
      m_Wave = format.samples;
      m_WaveLeft = format.frames;
      m_WaveBits = format.bitsPerSample;
      m_WaveFloat = format.isFloat;
      channels = format.channels;
      rate = format.rate;
      type = kSoundTypeWAV;
      lengthHint = format.frames;
      return kOK;
    }
    case kSoundTypeOggVorbis: {
      // stb_vorbis takes the length as an int, so larger inputs are refused before the cast.
      if (size > static_cast<size_t>(INT32_MAX) || !OggPagesIntact(bytes, size)) return kErrFormat;
      // Tries eight sizes, doubling from 256 KiB to 32 MiB. Only an out-of-memory error leads to
      // another try, and each failed arena is given back first.
      for (int arena = kVorbisFirstArena; arena <= kVorbisLastArena; arena *= 2) {
        // The usual size comes from the owner's cache when it keeps one.
        const bool pooled = arena == kVorbisFirstArena && allocator.arenas != nullptr;
        auto* memory = static_cast<char*>(pooled ? allocator.arenas->Take(allocator, static_cast<size_t>(arena))
                                                 : allocator.allocate(allocator.context, static_cast<size_t>(arena)));
        if (memory == nullptr) return kErrMemory;
        stb_vorbis_alloc area{memory, arena};
        int error = 0;
        stb_vorbis* vorbis = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, &area);
        if (vorbis == nullptr) {
          if (pooled)
            allocator.arenas->Give(allocator, memory, static_cast<size_t>(arena));
          else
            allocator.release(allocator.context, memory);
          if (error == VORBIS_outofmem) continue;
          return kErrFormat;
        }
        m_Vorbis = vorbis;
        m_VorbisArena = memory;
        // Close uses this flag to choose where the arena goes. Only the first size is pooled, so
        // Close can pass kVorbisFirstArena as its size.
        m_VorbisArenaPooled = pooled;
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
        if (info.channels < 1 || info.channels > kMaxChannels || info.sample_rate < 1000 || info.sample_rate > 384000) {
          Close();
          return kErrFormat;
        }
        channels = info.channels;
        rate = static_cast<int>(info.sample_rate);
        type = kSoundTypeOggVorbis;
        // The last page tells the stream's length, trusted only up to a size the bytes could
        // plausibly hold.
        const size_t told = stb_vorbis_stream_length_in_samples(vorbis);
        // A stream of 1000 bytes may claim up to 64063 frames. A refused claim leaves the hint at
        // 0, and the sample buffer then grows as it is filled.
        if (told > 0 && told != 0xFFFFFFFFu && told / kVorbisMostFramesPerByte <= size) lengthHint = told;
        return kOK;
      }
      return kErrMemory;
    }
    case kSoundTypeMPEG: {
      std::call_once(gMpg123Once, [] { mpg123_init(); });
      int error = MPG123_OK;
      mpg123_handle* handle = mpg123_new(nullptr, &error);
      if (handle == nullptr) return kErrMemory;
      // Stored at once so that Close can delete the handle on the failure path below.
      m_Mpeg = handle;
      mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
      // Clears the accepted output formats, then allows only 32-bit float at each rate the library
      // knows. Read relies on this when it turns byte counts into frames.
      mpg123_format_none(handle);
      const long* rates = nullptr;
      size_t rateCount = 0;
      mpg123_rates(&rates, &rateCount);
      for (size_t i = 0; i < rateCount; ++i) mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
      long mpegRate = 0;
      int mpegChannels = 0;
      int encoding = 0;
      size_t done = 0;
      // The first read only settles the format.
      if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, bytes, size) != MPG123_OK ||
          mpg123_read(handle, nullptr, 0, &done) != MPG123_NEW_FORMAT ||
          mpg123_getformat(handle, &mpegRate, &mpegChannels, &encoding) != MPG123_OK || mpegChannels < 1 ||
          mpegChannels > 2 || encoding != MPG123_ENC_FLOAT_32) {
        Close();
        return kErrFormat;
      }
      channels = mpegChannels;
      rate = static_cast<int>(mpegRate);
      type = kSoundTypeMPEG;
      return kOK;
    }
    case kSoundTypeMOD:
    case kSoundTypeXM:
    case kSoundTypeS3M:
    case kSoundTypeIT:
    case kSoundTypeUnknown: {
      // Tracker files carry their mark in many places: the library tells.
      if (trackerRate < 8000 || trackerRate > 192000) return kErrInvalidParam;
      openmpt_module* module = openmpt_module_create_from_memory2(bytes, size, &openmpt_log_func_silent, nullptr,
                                                                  &openmpt_error_func_ignore, nullptr, nullptr,
                                                                  nullptr, nullptr);
      if (module == nullptr) return kErrFormat;
      m_Module = module;
      // Only the four tracker types the kit names play; other module formats are refused.
      const int32_t shown = TrackerType(module);
      // An explicit type must match what the library found: asking for XM with IT data fails. With
      // no type asked for, any of the four is accepted.
      if (shown == kSoundTypeUnknown || (wanted != kSoundTypeUnknown && wanted != shown)) {
        Close();
        return kErrFormat;
      }
      channels = 2;
      rate = trackerRate;
      type = shown;
      return kOK;
    }
    default:
      return kErrFormat;
  }
}

size_t StreamDecoder::Read(float* out, size_t frames) {
  // A request for no frames must return here, since the tracker branch would take the resulting 0
  // for the end.
  if (m_Ended || frames == 0) return 0;
  size_t got = 0;
  if (type == kSoundTypeWAV) {
    got = frames < m_WaveLeft ? frames : m_WaveLeft;
    WavFormat part;
    part.channels = channels;
    part.rate = rate;
    part.bitsPerSample = m_WaveBits;
    part.isFloat = m_WaveFloat;
    part.frames = got;
    part.samples = m_Wave;
    DecodeWav(part, out);
    // Moves on by whole frames in bytes: 100 frames of 16-bit stereo are 100 * 2 * 2 = 400.
    m_Wave += got * static_cast<size_t>(channels) * static_cast<size_t>(m_WaveBits / 8);
    m_WaveLeft -= got;
    m_Ended = m_WaveLeft == 0;
  } else if (m_Vorbis != nullptr) {
    // stb_vorbis fills what it is given unless the stream ends first.
    const size_t most = static_cast<size_t>(INT32_MAX) / static_cast<size_t>(channels);
    // The library counts floats in an int, so the request is cut to fit. The end test compares
    // with asked, not frames, so a cut request is not mistaken for the end.
    const size_t asked = frames < most ? frames : most;
    const int read = stb_vorbis_get_samples_float_interleaved(static_cast<stb_vorbis*>(m_Vorbis), channels, out,
                                                              static_cast<int>(asked) * channels);
    got = read > 0 ? static_cast<size_t>(read) : 0;
    m_Ended = got < asked;
  } else if (m_Mpeg != nullptr) {
    size_t done = 0;
    // Open fed all the bytes, so a call for more input also means the end. Frames delivered along
    // with such a status still count through done.
    const int status = mpg123_read(static_cast<mpg123_handle*>(m_Mpeg), out,
                                   frames * static_cast<size_t>(channels) * sizeof(float), &done);
    got = done / (static_cast<size_t>(channels) * sizeof(float));
    // A stream that changes its format part way is kept up to there.
    m_Ended = status != MPG123_OK;
  } else if (m_Module != nullptr) {
    got = openmpt_module_read_interleaved_float_stereo(static_cast<openmpt_module*>(m_Module), rate, frames, out);
    m_Ended = got == 0;
  }
  return got;
}

void StreamDecoder::Close() {
  // The decoder lives inside the arena, so it must be closed before the arena is given back.
  if (m_Vorbis != nullptr) stb_vorbis_close(static_cast<stb_vorbis*>(m_Vorbis));
  if (m_VorbisArena != nullptr) {
    if (m_VorbisArenaPooled)
      m_Allocator.arenas->Give(m_Allocator, m_VorbisArena, kVorbisFirstArena);
    else
      m_Allocator.release(m_Allocator.context, m_VorbisArena);
  }
  m_VorbisArenaPooled = false;
  if (m_Mpeg != nullptr) mpg123_delete(static_cast<mpg123_handle*>(m_Mpeg));
  if (m_Module != nullptr) openmpt_module_destroy(static_cast<openmpt_module*>(m_Module));
  // With the pointers null, a second Close, such as the destructor's, frees nothing twice.
  m_Vorbis = m_VorbisArena = m_Mpeg = m_Module = nullptr;
  m_Wave = nullptr;
  m_WaveLeft = 0;
  m_Ended = true;
}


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
  // Dividing the room left avoids an overflow in count * 8. With size 100 and table 16, 84 / 8
  // allows 10 entries. The view is written only after this passes.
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
  // Relies on ParseBank having checked the table. Entries take 8 bytes, so with the table at 16,
  // index 3 starts at byte 40.
  const uint8_t* entry = bank.bytes + bank.table + size_t{index} * 8;
  const size_t offset = ReadU32(entry, bank.bigEndian);
  const size_t length = ReadU32(entry + 4, bank.bigEndian);
  // Testing offset first keeps the subtraction from wrapping. An empty sub-sound at the very end
  // of the bank passes.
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
  // The loosest test comes last, after the formats with a written mark.
  if (size >= 4 && LooksLikeMpegFrame(bytes)) return kSoundTypeMPEG;
  return kSoundTypeUnknown;
}

Result DecodeSound(const uint8_t* bytes, size_t size, int32_t type, int trackerRate, size_t maxFrames,
                   const DecodeAllocator& allocator, DecodedAudio* out) {
  *out = DecodedAudio{};
  StreamDecoder decoder;
  // out was emptied beforehand, so a failure leaves the caller with a null samples pointer.
  const Result opened = decoder.Open(bytes, size, type, trackerRate, allocator);
  if (opened != kOK) return opened;
  SampleBuffer buffer(allocator, decoder.channels, maxFrames);
  // A stream that tells its length takes one buffer of that size, with no growing copies; one frame
  // more lets the first read come back short at the end, so nothing grows only to find it.
  size_t ask = decoder.lengthHint > 0 ? decoder.lengthHint + 1 : 4096;
  while (!buffer.Full()) {
    size_t granted = 0;
    float* to = buffer.Reserve(ask, &granted);
    // The hint sizes only the first request; later ones go in ordinary blocks.
    ask = 4096;
    if (to == nullptr) return kErrMemory;
    const size_t got = decoder.Read(to, granted);
    buffer.Commit(got);
    // Stopping on 0 frames also prevents an endless loop should a decoder deliver nothing without
    // reporting its end.
    if (got == 0 || decoder.Ended()) break;
  }
  // Reaching the cap, or damage met part way, still gives kOK with the frames decoded so far.
  return buffer.Hand(out, decoder.rate, decoder.type);
}

}  // namespace audiokit
