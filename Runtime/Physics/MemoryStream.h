#pragma once
// The in-memory stream that carries cooked mesh bytes between the cooker and the physics object. An owned
// stream grows as it is written and reads back only what was written; a wrapped stream reads the caller's
// bytes, up to their size, and is never written.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"

class MemoryStream final : public kit3d::OutputStream, public kit3d::InputStream {
 public:
  // With data, wraps size bytes of it (not owned); without, allocates size bytes of its own.
  MemoryStream(uint8_t* data, uint32_t size);
  ~MemoryStream() override;
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;

  // Appends count bytes to an owned stream, growing it by 4096 bytes, or by twice count for a larger
  // write; a wrapped stream takes nothing (0).
  uint32_t write(const void* source, uint32_t count) override;
  uint32_t read(void* destination, uint32_t count) override;

  bool OwnsBuffer() const { return m_OwnsBuffer; }
  uint32_t GetReadPosition() const { return m_ReadPosition; }
  uint32_t GetWrittenLength() const { return m_WrittenLength; }
  uint32_t GetCapacity() const { return m_Capacity; }
  const uint8_t* GetBuffer() const { return m_Buffer; }

 private:
  bool m_OwnsBuffer;
  uint32_t m_ReadPosition = 0;
  uint32_t m_WrittenLength = 0;
  uint32_t m_Capacity;
  uint8_t* m_Buffer;
};
