/*
 * Stores bytes in one contiguous buffer with separate read and write positions, so written data
 * can be read back from the start without a rewind. Whether the constructor was given a pointer
 * fixes ownership for life, and write, read and the destructor branch on it.
 */
#include "Runtime/Physics/MemoryStream.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {
constexpr size_t kStreamAlignment = 16;
constexpr uint32_t kSmallGrowth = 4096;

uint8_t* AllocateStreamBuffer(uint32_t size) {
  return static_cast<uint8_t*>(NewWithLabel(size == 0 ? 1 : size, kMemFile, kStreamAlignment, __FILE__, __LINE__));
}
}  // namespace

MemoryStream::MemoryStream(uint8_t* data, uint32_t size)
    : m_OwnsBuffer(data == nullptr), m_Capacity(size), m_Buffer(data != nullptr ? data : AllocateStreamBuffer(size)) {}

MemoryStream::~MemoryStream() {
  if (m_OwnsBuffer) FreeWithLabel(m_Buffer, kMemFile);
}

uint32_t MemoryStream::write(const void* source, uint32_t count) {
  // Growing a wrapped stream would free bytes that are not ours.
  if (!m_OwnsBuffer) return 0;
  // Equality grows too: at capacity 16 with 10 bytes written, adding 6 reallocates to 16 + 4096 =
  // 4112. The 64-bit sum cannot wrap.
  if (static_cast<uint64_t>(m_WrittenLength) + count >= m_Capacity) {
    const uint64_t growth = count <= kSmallGrowth ? kSmallGrowth : 2ull * count;
    // Refusing before anything is allocated leaves the buffer and lengths unchanged.
    if (m_Capacity + growth > UINT32_MAX) return 0;
    const auto capacity = static_cast<uint32_t>(m_Capacity + growth);
    uint8_t* buffer = AllocateStreamBuffer(capacity);
    std::memcpy(buffer, m_Buffer, m_WrittenLength);
    FreeWithLabel(m_Buffer, kMemFile);
    m_Buffer = buffer;
    m_Capacity = capacity;
  }
  if (count != 0) std::memcpy(m_Buffer + m_WrittenLength, source, count);
  m_WrittenLength += count;
  return count;
}

uint32_t MemoryStream::read(void* destination, uint32_t count) {
  // An owned buffer holds written bytes only up to the written length; past it lies unwritten memory.
  const uint32_t end = m_OwnsBuffer ? m_WrittenLength : m_Capacity;
  const uint32_t available = end > m_ReadPosition ? end - m_ReadPosition : 0;
  // A long request is clipped, not refused: with 10 bytes left, asking for 16 copies and returns
  // 10.
  if (count > available) count = available;
  if (count != 0) std::memcpy(destination, m_Buffer + m_ReadPosition, count);
  m_ReadPosition += count;
  return count;
}
