#pragma once
// Sounds by formula: the data builder's audio clip descriptions list segments of tone and noise, each
// shaped by an envelope, and the result is written as a mono 16-bit PCM WAVE file.
#include <cstdint>
#include <string>
#include <vector>

namespace databuilder {

struct SoundSegment {
  enum Kind { kTone, kNoise, kSilence } kind = kTone;
  float seconds = 0;
  float startHz = 0, endHz = 0;  // a tone's sweep
  float cutoffHz = 0;            // a noise's one-pole low-pass (0: white)
  float amplitude = 0;           // 0 to 1 of full scale
  // Attack and decay times, the sustain level (a fraction of the amplitude) and the release time, in
  // seconds; the release ends with the segment.
  float attack = 0, decay = 0, sustain = 1, release = 0;
};

// The samples of the segments one after another, at `rate` per second.
std::vector<int16_t> RenderSound(const std::vector<SoundSegment>& segments, int rate);
// A canonical 44-byte-header WAVE file of mono 16-bit samples.
std::string WaveFile(const std::vector<int16_t>& samples, int rate);

}  // namespace databuilder
