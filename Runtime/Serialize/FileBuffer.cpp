#include "Runtime/Serialize/FileBuffer.h"

#include <cstring>

#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

FileBuffer::FileBuffer(const char* path) : FileBuffer(FindFile(path)) {}

FileBuffer::FileBuffer(const FoundFile& file) : m_Data(nullptr), m_Size(0), m_Valid(false) {
  // A folder or a missing path reads as an empty, invalid buffer.
  const bool isFile = file.found;
  const uint64_t length = isFile ? file.length : 0;
  const bool fits = isFile && length <= uint64_t{UINT32_MAX};
  m_Size = fits ? static_cast<uint32_t>(length) : 0;
  // A size of 0 still allocates, so the data pointer is never null.
  m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Size == 0 ? 1 : m_Size, 16, kMemResource, 0, __FILE__, __LINE__));
  if (!fits) return;
  m_Valid = ReadFromFile(file.path.c_str(), m_Data, 0, m_Size);
  // A failed or short read never hands out what the allocator left in the buffer.
  if (!m_Valid) std::memset(m_Data, 0, m_Size);
}

FileBuffer::~FileBuffer() {
  if (m_Data != nullptr) FreeWithLabel(m_Data, kMemResource);
}
