// One second of stereo Ogg Vorbis (written by oggenc from a tone at bench start-up) decoded whole through
// the audio kit's decoder, against stb_vorbis's own whole-stream decode of the same bytes. The aim is at
// most 1.1 times stb_vorbis alone.
#define STB_VORBIS_HEADER_ONLY
#include <benchmark/benchmark.h>
#include <stb/stb_vorbis.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/RatioReporter.h"
#include "Platform/Audio/AudioKitDecode.h"

namespace {

// The encoded tone; empty when oggenc failed, which fails every benchmark of this program.
const std::vector<unsigned char>& Encoded() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> result;
    char folder[] = "/tmp/orvex_vorbis_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) return result;
    const std::string wav = std::string(folder) + "/tone.wav";
    const std::string ogg = std::string(folder) + "/tone.ogg";
    {
      // 16-bit stereo PCM at 44100 Hz, 440 Hz.
      std::ofstream out(wav, std::ios::binary);
      const uint32_t frames = 44100, data = frames * 4;
      auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
      auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
      out.write("RIFF", 4);
      u32(36 + data);
      out.write("WAVEfmt ", 8);
      u32(16);
      u16(1);
      u16(2);
      u32(44100);
      u32(44100 * 4);
      u16(4);
      u16(16);
      out.write("data", 4);
      u32(data);
      for (uint32_t n = 0; n < frames; ++n) {
        const auto v = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * 440.0 * n / 44100.0));
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v));
      }
    }
    if (std::system(("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'").c_str()) == 0) {
      std::ifstream in(ogg, std::ios::binary);
      result.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
    rmdir(folder);
    return result;
  }();
  return bytes;
}

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* pointer) { std::free(pointer); }

void BM_KitVorbisDecode(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = Encoded();
  if (bytes.empty()) {
    state.SkipWithError("oggenc did not write the stream: run scripts/setup.sh");
    return;
  }
  // As the kit's system decodes: its decoders' working buffers are kept between decodes.
  audiokit::DecodeArenaCache arenas;
  const audiokit::DecodeAllocator allocator{&Allocate, &Release, nullptr, &arenas};
  for (auto _ : state) {
    audiokit::DecodedAudio decoded;
    if (audiokit::DecodeSound(bytes.data(), bytes.size(), audiokit::kSoundTypeOggVorbis, 48000, size_t{1} << 24,
                              allocator, &decoded) != audiokit::kOK) {
      state.SkipWithError("the kit refused the stream");
      return;
    }
    benchmark::DoNotOptimize(decoded.samples);
    std::free(decoded.samples);
  }
  arenas.Release(allocator);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitVorbisDecode);

void BM_StbVorbisAlone(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = Encoded();
  if (bytes.empty()) {
    state.SkipWithError("oggenc did not write the stream: run scripts/setup.sh");
    return;
  }
  for (auto _ : state) {
    int channels = 0, rate = 0;
    short* output = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &output);
    if (frames <= 0) {
      state.SkipWithError("stb_vorbis refused the stream");
      return;
    }
    benchmark::DoNotOptimize(output);
    std::free(output);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StbVorbisAlone);

// stb_vorbis alone writing what the kit's mixer takes: interleaved floats, twice the bytes of its 16-bit
// decode, into one buffer sized from the stream's length. This is the reference line for the work the
// output format forces; the kit adds its page checks and its own arena on top.
void BM_StbVorbisAloneFloat(benchmark::State& state) {
  const std::vector<unsigned char>& bytes = Encoded();
  if (bytes.empty()) {
    state.SkipWithError("oggenc did not write the stream: run scripts/setup.sh");
    return;
  }
  for (auto _ : state) {
    int error = 0;
    stb_vorbis* vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
    if (vorbis == nullptr) {
      state.SkipWithError("stb_vorbis refused the stream");
      return;
    }
    const int channels = stb_vorbis_get_info(vorbis).channels;
    const unsigned frames = stb_vorbis_stream_length_in_samples(vorbis);
    auto* output = static_cast<float*>(std::malloc(sizeof(float) * channels * frames));
    const int read = stb_vorbis_get_samples_float_interleaved(vorbis, channels, output, static_cast<int>(channels * frames));
    benchmark::DoNotOptimize(read);
    benchmark::DoNotOptimize(output);
    std::free(output);
    stb_vorbis_close(vorbis);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StbVorbisAloneFloat);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne second of stereo Vorbis decoded whole, against stb_vorbis alone (aim: at most 1.1):\n");
  PrintRatioLine(reporter, "kit decode vs stb_vorbis", "BM_KitVorbisDecode", "BM_StbVorbisAlone");
  PrintRatioLine(reporter, "kit decode vs stb_vorbis into floats", "BM_KitVorbisDecode", "BM_StbVorbisAloneFloat");
  RecordAim(reporter, "Vorbis decode through the audio kit", "<= 1.1", "BM_KitVorbisDecode", "BM_StbVorbisAlone",
            "stb_vorbis alone");
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios); }
