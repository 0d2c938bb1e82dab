// Stored archive blocks through the block decoders. Input: a byte choosing the codec (bits 0-1: none,
// LZMA, LZ4, LZ4HC) and the mode (bit 2: streamed, bits 3-7: the feeding step), the uncompressed size
// (32-bit little-endian, cut to 1 MiB), then the stored bytes. Decoding never writes past its output,
// never reports more than it was given or asked for, and LZ4 data that decodes also survives a round trip
// through the encoder.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Files/Archives/Compression.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const CompressionType type = CompressionType(data[0] & 3);
  const bool streamed = (data[0] & 4) != 0;
  const size_t step = size_t(data[0] >> 3) * 97 + 1;
  uint32_t outputSize;
  std::memcpy(&outputSize, data + 1, 4);
  outputSize = std::min<uint32_t>(outputSize, 1u << 20);
  const uint8_t* stored = data + 5;
  const size_t storedSize = size - 5;
  IDecompressor* decompressor = CreateDecompressor(type, kMemFile);
  if (decompressor == nullptr) return 0;
  std::vector<uint8_t> out(outputSize);
  if (!streamed) {
    uint64_t in = storedSize;
    uint64_t produced = outputSize;
    if (decompressor->Decompress(stored, &in, out.data(), &produced)) {
      FUZZ_CHECK(in <= storedSize && produced <= outputSize);
      if (type != kCompressionLzma && produced > 0) {
        ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemFile);
        std::vector<uint8_t> again(compressor->GetMaxCompressedSize(uint32_t(produced)));
        uint64_t againSize = again.size();
        FUZZ_CHECK(compressor->Compress(out.data(), produced, again.data(), &againSize));
        std::vector<uint8_t> back(produced);
        uint64_t againIn = againSize;
        uint64_t backSize = produced;
        FUZZ_CHECK(decompressor->Decompress(again.data(), &againIn, back.data(), &backSize));
        FUZZ_CHECK(backSize == produced && std::memcmp(back.data(), out.data(), produced) == 0);
        DestroyCodec(compressor, kMemFile);
      }
    }
  } else {
    void* state = nullptr;
    if (decompressor->CreateStreamState(&state, outputSize)) {
      size_t fed = 0;
      uint64_t produced = 0;
      std::vector<uint8_t> pending;
      while (produced < outputSize) {
        const size_t take = std::min(step, storedSize - fed);
        pending.insert(pending.end(), stored + fed, stored + fed + take);
        fed += take;
        uint64_t in = pending.size();
        uint64_t chunk = std::min<uint64_t>(outputSize - produced, 4096);
        const bool final = fed == storedSize && produced + chunk == outputSize;
        if (!decompressor->DecompressStream(state, pending.data(), &in, out.data() + produced, &chunk, final)) break;
        FUZZ_CHECK(in <= pending.size());
        pending.erase(pending.begin(), pending.begin() + ptrdiff_t(in));
        produced += chunk;
        FUZZ_CHECK(produced <= outputSize);
        if (in == 0 && chunk == 0 && fed == storedSize) break;
      }
      decompressor->DestroyStreamState(state);
    }
  }
  DestroyCodec(decompressor, kMemFile);
  return 0;
}
