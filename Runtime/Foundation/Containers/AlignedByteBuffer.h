#pragma once
// 64-byte-aligned byte storage under label Utility, in which rendering command buffers keep their
// encoded commands.
#include <cstddef>
#include <cstdint>

struct AlignedByteBuffer {
  AlignedByteBuffer() = default;
  AlignedByteBuffer(const AlignedByteBuffer& other);
  AlignedByteBuffer& operator=(const AlignedByteBuffer&) = delete;
  ~AlignedByteBuffer();

  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  uint64_t size = 0;
  uint64_t reserved = 0;  // carried over by a copy unchanged
};
