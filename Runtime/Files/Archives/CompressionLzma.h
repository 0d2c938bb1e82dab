#pragma once
// LZMA decoder over the LZMA SDK's decoder. A stored unit is the 5 property bytes (properties byte, then
// the dictionary size, 32-bit little-endian) followed by the compressed data, with no length field: the
// output size says how much to produce.
#include "Runtime/Files/Archives/Compression.h"

class LzmaDecompressor final : public IDecompressor {
 public:
  CompressionType GetCompressionType() const override { return kCompressionLzma; }
  bool Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) const override;
  bool CreateStreamState(void** state, uint64_t outputLimit) const override;
  void DestroyStreamState(void* state) const override;
  bool DecompressStream(void* state, const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize,
                        bool final) const override;
};

// A stream's window is allocated from the dictionary size its properties name, which comes from the
// file: larger windows are refused instead of allocated. The stored properties of every common encoder
// preset stay well below it.
constexpr uint32_t kLzmaMaxStreamDictionarySize = 256u << 20;
