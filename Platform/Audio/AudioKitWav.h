#pragma once
// The kit's reader of RIFF WAVE data: integer PCM of 8, 16, 24 or 32 bits and 32-bit float, 1 to 8
// channels, as interleaved floats. Outside bytes: every size is checked against what is there, and a
// data chunk longer than the bytes that follow it is cut to them.
#include <cstddef>
#include <cstdint>

namespace audiokit {

struct WavFormat {
  int channels = 0;
  int rate = 0;
  int bitsPerSample = 0;
  bool isFloat = false;
  size_t frames = 0;
  const uint8_t* samples = nullptr;  // the data chunk's first frame, inside the bytes given
};

// True with the format filled when the bytes are WAVE data the kit plays; false otherwise.
bool ParseWav(const uint8_t* bytes, size_t size, WavFormat* format);
// Writes format.frames x format.channels floats (full scale 1.0) into out.
void DecodeWav(const WavFormat& format, float* out);

}  // namespace audiokit
