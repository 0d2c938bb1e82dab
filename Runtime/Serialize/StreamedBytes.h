#pragma once
// What a writer entry streams, as one contiguous buffer: the object data the serialized-file writer
// stores, and the bytes the tests, fuzz seeds and benchmarks compare or read back.
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedWriter.h"

// Runs write(writer) on a streamed writer with the flags over memory blocks, and returns the bytes.
template <class WriteFunction>
std::vector<uint8_t> StreamedBytes(uint32_t flags, WriteFunction&& write) {
  BlockMemoryCacheWriter cache(kMemTempAlloc);
  StreamedWriter writer(flags);
  writer.GetCachedWriter().InitWrite(cache);
  write(writer);
  writer.GetCachedWriter().CompleteWriting();
  std::vector<uint8_t> bytes(cache.GetFileLength());
  MemoryCacherReadBlocks blocks(cache.GetBlocks(), static_cast<int32_t>(bytes.size()), cache.GetCacheSize());
  ReadFromCache(blocks, bytes.data(), 0, bytes.size());
  return bytes;
}

// An object's stream through its writer entry. A template so that this floor need not know objects:
// any type with VirtualTransfer(StreamedWriter&) serves.
template <class T>
std::vector<uint8_t> ObjectStreamedBytes(T& object, uint32_t flags = 0) {
  return StreamedBytes(flags, [&object](StreamedWriter& writer) { object.VirtualTransfer(writer); });
}
