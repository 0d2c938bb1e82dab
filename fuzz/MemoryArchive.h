/*
 * Serves reads by copying from a buffer the caller owns, which must therefore outlive the archive.
 */
#pragma once
// An archive source over the fuzzer's input bytes, read in place.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Files/Archives/ArchiveStorageReader.h"

class MemoryArchive final : public ArchiveFileSource {
 public:
  MemoryArchive(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
  bool Open() override { return true; }
  void Close() override {}
  // With 10 bytes held, a read of 8 at offset 6 copies 4 and still returns true, so a short read
  // shows only in bytesRead.
  bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override {
    *bytesRead = offset >= m_Size ? 0 : std::min<uint64_t>(size, m_Size - offset);
    if (*bytesRead > 0) std::memcpy(buffer, m_Data + offset, *bytesRead);
    return true;
  }
  uint64_t GetSize() override { return m_Size; }

 private:
  const uint8_t* m_Data;
  size_t m_Size;
};
