#include "Runtime/Files/Archives/Compression.h"

#include "Runtime/Files/Archives/CompressionLz4.h"
#include "Runtime/Files/Archives/CompressionLzma.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

ICompressor* CreateCompressor(CompressionType type, MemLabel label) {
  if (type == kCompressionLz4) return NewObjectWithLabel<Lz4Compressor>(label, __FILE__, __LINE__);
  return nullptr;
}

IDecompressor* CreateDecompressor(CompressionType type, MemLabel label) {
  switch (type) {
    case kCompressionLzma:
      return NewObjectWithLabel<LzmaDecompressor>(label, __FILE__, __LINE__);
    case kCompressionLz4:
    case kCompressionLz4HC:
      return NewObjectWithLabel<Lz4Decompressor>(label, __FILE__, __LINE__);
    default:
      return nullptr;
  }
}

void DestroyCodec(ICompressor* codec, MemLabel label) { DeleteObjectWithLabel(codec, label); }
void DestroyCodec(IDecompressor* codec, MemLabel label) { DeleteObjectWithLabel(codec, label); }
