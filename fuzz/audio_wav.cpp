// WAVE bytes as the audio kit reads a sound file: the parse ends refused, or with a data chunk inside
// the bytes given whose every sample decodes to a finite value, integer PCM within full scale.
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/Audio/AudioKitWav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  audiokit::WavFormat format;
  if (!audiokit::ParseWav(data, size, &format)) return 0;
  FUZZ_CHECK(format.channels >= 1 && format.channels <= 8);
  FUZZ_CHECK(format.samples >= data && format.samples <= data + size);
  const size_t frameBytes = static_cast<size_t>(format.channels) * static_cast<size_t>(format.bitsPerSample / 8);
  FUZZ_CHECK(frameBytes > 0);
  FUZZ_CHECK(format.frames <= static_cast<size_t>(data + size - format.samples) / frameBytes);
  std::vector<float> samples(format.frames * static_cast<size_t>(format.channels));
  audiokit::DecodeWav(format, samples.data());
  for (float value : samples) {
    FUZZ_CHECK(std::isfinite(value));
    if (!format.isFloat) FUZZ_CHECK(value >= -1.0f && value <= 1.0f);
  }
  return 0;
}
