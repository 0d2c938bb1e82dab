#pragma once
// LZ4 block codec over the LZ4 library: raw blocks, no frame. Decoding uses only the library's bounds-
// checked decoder, because blocks arrive from downloaded files.
#include "Runtime/Files/Archives/Compression.h"

class Lz4Compressor final : public ICompressor {
 public:
  CompressionType GetCompressionType() const override { return kCompressionLz4; }
  uint32_t GetMaxCompressedSize(uint32_t inputSize) const override;
  bool Compress(const void* input, uint64_t inputSize, void* output, uint64_t* outputSize) const override;
  bool CreateStreamState(void**) const override { return false; }
  void DestroyStreamState(void*) const override {}
  bool CompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) const override { return false; }
};

class Lz4Decompressor final : public IDecompressor {
 public:
  // Also for LZ4HC blocks, which decode the same way.
  CompressionType GetCompressionType() const override { return kCompressionLz4; }
  bool Decompress(const void* input, uint64_t* inputSize, void* output, uint64_t* outputSize) const override;
  bool CreateStreamState(void**, uint64_t) const override { return false; }
  void DestroyStreamState(void*) const override {}
  bool DecompressStream(void*, const void*, uint64_t*, void*, uint64_t*, bool) const override { return false; }
};
