// Bytes as the audio kit's decoders and bank reader take a sound file. The first byte picks the type the
// caller suggests (none, the bank, WAVE, Ogg Vorbis, MPEG audio, one of the tracker types); the rest is
// the file. A decode ends refused, or with finite samples inside the frame cap; a bank's table and every
// sub-sound range lie inside the bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "FuzzCheck.h"
#include "Platform/Audio/AudioKitDecode.h"

namespace {

constexpr size_t kFrameCap = 1 << 16;

void* Allocate(void*, size_t size) { return std::malloc(size); }
void Release(void*, void* pointer) { std::free(pointer); }

// Kept across inputs as the kit's system keeps it, so every decode may work in a buffer an earlier one
// (damaged or not) left behind, and the stream below in another than the whole decode's.
audiokit::DecodeArenaCache gArenas;

void DecodeOne(const uint8_t* data, size_t size, int32_t type) {
  const audiokit::DecodeAllocator allocator{&Allocate, &Release, nullptr, &gArenas};
  audiokit::DecodedAudio decoded;
  if (audiokit::DecodeSound(data, size, type, 48000, kFrameCap, allocator, &decoded) != audiokit::kOK) {
    FUZZ_CHECK(decoded.samples == nullptr);
    return;
  }
  FUZZ_CHECK(decoded.samples != nullptr);
  FUZZ_CHECK(decoded.channels >= 1 && decoded.channels <= audiokit::kMaxChannels);
  FUZZ_CHECK(decoded.frames <= kFrameCap);
  FUZZ_CHECK(decoded.rate > 0);
  FUZZ_CHECK(decoded.type != audiokit::kSoundTypeUnknown && decoded.type != audiokit::kSoundTypeBank);
  const size_t count = decoded.frames * static_cast<size_t>(decoded.channels);
  for (size_t i = 0; i < count; ++i) FUZZ_CHECK(std::isfinite(decoded.samples[i]));
  // A stream's block-wise decode gives the same frames (tracker music may render its ramps per block, so
  // only its count and finiteness are held to).
  audiokit::StreamDecoder stream;
  FUZZ_CHECK(stream.Open(data, size, type, 48000, allocator) == audiokit::kOK);
  FUZZ_CHECK(stream.channels == decoded.channels && stream.type == decoded.type);
  const bool exact = decoded.type == audiokit::kSoundTypeWAV || decoded.type == audiokit::kSoundTypeOggVorbis ||
                     decoded.type == audiokit::kSoundTypeMPEG;
  constexpr size_t kBlock = 257;
  float block[kBlock * audiokit::kMaxChannels];
  size_t at = 0;
  while (at < decoded.frames) {
    const size_t want = decoded.frames - at < kBlock ? decoded.frames - at : kBlock;
    const size_t got = stream.Read(block, want);
    FUZZ_CHECK(got <= want);
    for (size_t i = 0; i < got * static_cast<size_t>(decoded.channels); ++i) {
      FUZZ_CHECK(std::isfinite(block[i]));
      if (exact) FUZZ_CHECK(block[i] == decoded.samples[at * static_cast<size_t>(decoded.channels) + i]);
    }
    at += got;
    if (got < want) break;
  }
  if (exact) FUZZ_CHECK(at == decoded.frames);
  std::free(decoded.samples);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int32_t kTypes[] = {audiokit::kSoundTypeUnknown, audiokit::kSoundTypeBank,   audiokit::kSoundTypeWAV,
                                   audiokit::kSoundTypeOggVorbis, audiokit::kSoundTypeMPEG, audiokit::kSoundTypeMOD,
                                   audiokit::kSoundTypeXM,      audiokit::kSoundTypeS3M,    audiokit::kSoundTypeIT};
  const int32_t type = kTypes[data[0] % (sizeof(kTypes) / sizeof(kTypes[0]))];
  const uint8_t* bytes = data + 1;
  const size_t length = size - 1;
  audiokit::BankView bank;
  if (type == audiokit::kSoundTypeBank || type == audiokit::kSoundTypeUnknown) {
    if (audiokit::ParseBank(bytes, length, &bank)) {
      FUZZ_CHECK(bank.count <= audiokit::kMaxBankSubSounds);
      FUZZ_CHECK(bank.table + size_t{bank.count} * 8 <= length);
      for (uint32_t i = 0; i < bank.count; ++i) {
        const uint8_t* sub = nullptr;
        size_t subSize = 0;
        if (!audiokit::BankSubSound(bank, i, &sub, &subSize)) continue;
        FUZZ_CHECK(sub >= bytes && sub + subSize <= bytes + length);
        DecodeOne(sub, subSize, audiokit::kSoundTypeUnknown);
      }
      return 0;
    }
    if (type == audiokit::kSoundTypeBank) return 0;
  }
  DecodeOne(bytes, length, type);
  return 0;
}
