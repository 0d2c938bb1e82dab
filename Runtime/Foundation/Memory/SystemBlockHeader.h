#pragma once
// The header the heap allocators put in front of every block they take from the system heap.
//
// A raw block of size + alignment - 1 + 8 bytes holds, from its start: pad bytes (0xAA; when there are
// any, the last 4 of them hold the pad length), one 64-bit header word ((size << 1) | (pad != 0)), then
// the user's bytes. The pad makes raw + pad + 8 a multiple of the alignment.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace SystemBlockHeader {

constexpr size_t kHeaderSize = 8;

inline size_t RawSize(size_t size, size_t alignment) { return size + alignment - 1 + kHeaderSize; }

inline size_t ComputePad(const void* raw, size_t alignment) {
  return (alignment - 1) & (0 - (reinterpret_cast<uintptr_t>(raw) + kHeaderSize));
}

// Writes pad and header into the raw block and returns the user pointer.
inline void* Write(void* raw, size_t size, size_t alignment) {
  char* base = static_cast<char*>(raw);
  size_t pad = ComputePad(raw, alignment);
  if (__builtin_expect(pad == 8, 1)) {
    // The system heap's 16-byte-aligned blocks under a 16-byte alignment: four pad bytes, the pad
    // length and the header in two stores, not a call of memset.
    const uint64_t padWord = 0xAAAAAAAAu | (uint64_t{8} << 32);
    const uint64_t header = (static_cast<uint64_t>(size) << 1) | 1u;
    std::memcpy(base, &padWord, 8);
    std::memcpy(base + 8, &header, 8);
    return base + 16;
  }
  if (pad != 0) {
    std::memset(base, 0xAA, pad);
    // The system heap hands out 8-byte-aligned blocks, so a pad is 0 or at least 8 bytes wide.
    assert(pad >= 4);
    uint32_t padLength = static_cast<uint32_t>(pad);
    std::memcpy(base + pad - 4, &padLength, 4);
  }
  uint64_t header = (static_cast<uint64_t>(size) << 1) | (pad != 0 ? 1u : 0u);
  std::memcpy(base + pad, &header, 8);
  return base + pad + kHeaderSize;
}

inline uint64_t HeaderWord(const void* user) {
  uint64_t header;
  std::memcpy(&header, static_cast<const char*>(user) - kHeaderSize, 8);
  return header;
}

inline size_t RequestedSize(const void* user) { return static_cast<size_t>(HeaderWord(user) >> 1); }

inline size_t Pad(const void* user) {
  if ((HeaderWord(user) & 1) == 0) return 0;
  uint32_t padLength;
  std::memcpy(&padLength, static_cast<const char*>(user) - kHeaderSize - 4, 4);
  return padLength;
}

inline void* RawStart(void* user) { return static_cast<char*>(user) - kHeaderSize - Pad(user); }

// Whether the header in front of user still describes a block of size bytes taken at raw. Reads only
// between raw and user, whatever the header holds.
inline bool Describes(const void* user, const void* raw, size_t size) {
  const size_t pad = size_t(static_cast<const char*>(user) - static_cast<const char*>(raw)) - kHeaderSize;
  const uint64_t header = HeaderWord(user);
  if ((header >> 1) != size || (header & 1) != (pad != 0 ? 1u : 0u)) return false;
  return pad == 0 || Pad(user) == pad;
}

}  // namespace SystemBlockHeader
