/*
 * Turns a RIFF WAVE image in memory into interleaved floats in two steps. ParseWav walks the
 * chunks, checks the format and leaves in WavFormat a pointer to the sample bytes without copying
 * them; DecodeWav then converts those samples. The input bytes must therefore stay alive until
 * decoding is done. DecodeWav repeats none of the checks, so it needs a format for which ParseWav
 * returned true.
 */
#include "Platform/Audio/AudioKitWav.h"

#include <cmath>
#include <cstring>

namespace audiokit {

namespace {

// Built byte by byte as little-endian, so neither the host's byte order nor the alignment of the
// pointer matters.
uint32_t Read32(const uint8_t* at) { return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24; }
uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

constexpr uint16_t kFormatPCM = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool ParseWav(const uint8_t* bytes, size_t size, WavFormat* format) {
  *format = WavFormat{};
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  bool haveFormat = false;
  uint16_t tag = 0;
  uint16_t blockAlign = 0;
  size_t at = 12;
  // Chunks are word-aligned; each header is checked to lie inside the bytes before it is read.
  while (size - at >= 8) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = Read32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = size - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || available < 16) return false;
      tag = Read16(bytes + body);
      format->channels = Read16(bytes + body + 2);
      const uint32_t rate = Read32(bytes + body + 4);
      blockAlign = Read16(bytes + body + 12);
      format->bitsPerSample = Read16(bytes + body + 14);
      if (tag == kFormatExtensible) {
        // The sub-format's first two bytes say integer PCM or float.
        if (length < 40 || available < 40) return false;
        tag = Read16(bytes + body + 24);
      }
      if (rate < 1000 || rate > 384000) return false;
      format->rate = static_cast<int>(rate);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The data chunk is judged by the fmt fields, so fmt has to come before it.
      if (!haveFormat) return false;
      format->isFloat = tag == kFormatFloat;
      if (tag != kFormatPCM && tag != kFormatFloat) return false;
      if (format->channels < 1 || format->channels > 8) return false;
      const int bits = format->bitsPerSample;
      if (format->isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32)) return false;
      // A frame must be exactly channels x bytes per sample, e.g. 2 channels of 24 bits give 6.
      // This also keeps blockAlign from being zero in the division below.
      if (blockAlign != static_cast<uint16_t>(format->channels * bits / 8)) return false;
      const size_t bytesOfData = length < available ? length : available;
      format->frames = bytesOfData / blockAlign;
      format->samples = bytes + body;
      return true;
    }
    if (length > available) return false;
    // An odd body is followed by a pad byte: length 5 advances by 6.
    at = body + length + (length & 1);
    // The loop tests the unsigned size - at, which would wrap if at passed size.
    if (at > size) return false;
  }
  return false;
}

void DecodeWav(const WavFormat& format, float* out) {
  const size_t count = format.frames * static_cast<size_t>(format.channels);
  const uint8_t* in = format.samples;
  for (size_t i = 0; i < count; ++i) {
    switch (format.bitsPerSample) {
      // 8-bit samples are unsigned around 128: 0 gives -1 and 192 gives 0.5.
      case 8: out[i] = (float(in[i]) - 128.0f) / 128.0f; break;
      case 16: out[i] = float(static_cast<int16_t>(Read16(in + 2 * i))) / 32768.0f; break;
      case 24: {
        const uint8_t* s = in + 3 * i;
        // Placing the three bytes at the top of the word lets the shift back down carry the sign:
        // FF FF FF becomes -1, not 16777215.
        const int32_t value = static_cast<int32_t>(uint32_t{s[0]} << 8 | uint32_t{s[1]} << 16 | uint32_t{s[2]} << 24) >> 8;
        out[i] = float(value) / 8388608.0f;
        break;
      }
      default: {
        const uint32_t bits = Read32(in + 4 * i);
        if (format.isFloat) {
          float value;
          std::memcpy(&value, &bits, sizeof(value));
          // Outside values that are not finite play as silence rather than poison the mix.
          out[i] = std::isfinite(value) ? value : 0.0f;
        } else {
          out[i] = float(static_cast<int32_t>(bits)) / 2147483648.0f;
        }
      }
    }
  }
}

}  // namespace audiokit
