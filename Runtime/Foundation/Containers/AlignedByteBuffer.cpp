#include "Runtime/Foundation/Containers/AlignedByteBuffer.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

AlignedByteBuffer::AlignedByteBuffer(const AlignedByteBuffer& other)
    : capacity(other.capacity), size(other.size), reserved(other.reserved) {
  data = static_cast<uint8_t*>(AllocateWithLabel(capacity, 64, kMemUtility, 0, __FILE__, __LINE__));
  // A failed copy is an empty buffer rather than one whose size claims bytes it does not have.
  if (data == nullptr) {
    capacity = 0;
    size = 0;
    return;
  }
  if (size) std::memcpy(data, other.data, size);
}

AlignedByteBuffer::~AlignedByteBuffer() {
  if (data != nullptr) FreeWithLabel(data, kMemUtility);
}
