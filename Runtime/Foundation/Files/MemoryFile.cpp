/*
 * Gives one open file its mode checks and its position over bytes that a shared MemoryFileData
 * stores. Read and Write are ReadAt and WriteAt at the current position, and both positioned calls
 * move that position too, so sequential and positioned calls can be mixed. The file holds one
 * reference on its data from construction to Close; after Close, reads, writes and seeks fail and
 * Size answers 0.
 */
#include "Runtime/Foundation/Files/MemoryFile.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

MemoryFile::MemoryFile(MemLabel label, MemoryFileData* data, uint32_t mode)
    : m_Data(data), m_Mode(mode), m_Label(label) {
  // Data passed in gets a reference of its own. Fresh data is not retained, as it already carries
  // the one it was created with.
  if (m_Data != nullptr)
    m_Data->Retain();
  else
    m_Data = NewObjectWithLabel<MultiBlocksMemoryFileData>(label, __FILE__, __LINE__, label,
                                                            MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile() { Close(); }

bool MemoryFile::Close() {
  if (m_Data != nullptr) ThreadSharedObject::Release(m_Data, m_Data->GetLabel());
  m_Data = nullptr;
  return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) {
  if (m_Data == nullptr || m_Mode == kFileOpenWrite || m_Mode == kFileOpenAppend) return false;
  bytesRead = 0;
  if (position >= m_Data->GetSize()) return true;
  bytesRead = m_Data->Read(position, size, buffer);
  // The next Read goes on after these bytes, not where the last Read stopped.
  m_Position = position + bytesRead;
  return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t& bytesRead) {
  return ReadAt(m_Position, size, buffer, bytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) {
  if (m_Data == nullptr || m_Mode == kFileOpenRead) return false;
  bytesWritten = m_Data->Write(position, size, data);
  m_Position = position + bytesWritten;
  return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t& bytesWritten) {
  return WriteAt(m_Position, size, data, bytesWritten);
}

bool MemoryFile::Seek(int64_t offset, uint32_t origin) {
  if (m_Data == nullptr) return false;
  const int64_t size = static_cast<int64_t>(m_Data->GetSize());
  int64_t target;
  if (origin == kFileSeekEnd)
    target = size - offset;
  else if (origin == kFileSeekCurrent)
    target = static_cast<int64_t>(m_Position) + offset;
  else
    target = offset;
  // Before the start is no position either.
  if (target < 0 || target > size) return false;
  // A target equal to the size is allowed, so writing can go on at the end. With position 10, an
  // offset of -20 from the current position gives -10 and fails, leaving the position at 10.
  m_Position = static_cast<uint64_t>(target);
  return true;
}

bool MemoryFile::SetFileLength(uint64_t size) {
  if (m_Data == nullptr || m_Mode == kFileOpenRead) return false;
  // The position stays where it is. After a cut it may lie past the end, where Read succeeds with
  // 0 bytes.
  m_Data->SetSize(size);
  return true;
}

uint64_t MemoryFile::Size() const { return m_Data != nullptr ? m_Data->GetSize() : 0; }
