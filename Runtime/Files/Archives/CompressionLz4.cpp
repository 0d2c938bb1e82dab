#include "Runtime/Files/Archives/CompressionLz4.h"

#include <lz4.h>

uint32_t Lz4Compressor::GetMaxCompressedSize(uint32_t inputSize) const {
  // The library's own bound, written out so that it holds for the sizes the library refuses too.
  if (inputSize > 0x7E000000u) return 0;
  return inputSize + inputSize / 255 + 16;
}

bool Lz4Compressor::Compress(const void* input, uint64_t inputSize, void* output, uint64_t* outputSize) const {
  // The library counts in signed 32-bit sizes.
  if (inputSize >= 0x7FFFFFFFu || *outputSize >= 0x7FFFFFFFu) return false;
  const int length = LZ4_compress_default(static_cast<const char*>(input), static_cast<char*>(output),
                                          static_cast<int>(inputSize), static_cast<int>(*outputSize));
  *outputSize = static_cast<uint64_t>(static_cast<int64_t>(length));
  return length > 0;
}

bool Lz4Decompressor::Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) const {
  if (*inputSize > 0x7FFFFFFEu || *outputSize > 0x7FFFFFFEu) return false;
  const int produced = LZ4_decompress_safe(static_cast<const char*>(input), static_cast<char*>(output),
                                           static_cast<int>(*inputSize), static_cast<int>(*outputSize));
  *outputSize = static_cast<uint64_t>(static_cast<int64_t>(produced));
  return produced > 0;
}
