/*
 * Serves whole-file users by pairing an entry, which binds the path to its handler, with an
 * accessor, which holds the open file. Open creates both, reads and writes pass through the
 * accessor while a separate position is kept here, and Close deletes both.
 */
#include "Runtime/Foundation/Files/File.h"

#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

File::~File() { Close(); }

// A File can be reused, since whatever it held is closed first. With the retry flag the waits come
// before attempts 2 to 5, so a lasting failure takes at least 0.8 seconds.
bool File::Open(const char* path, uint32_t mode, uint32_t flags) {
  Close();
  m_Position = 0;
  m_Entry = NewObjectWithLabel<FileEntry>(kMemResource, __FILE__, __LINE__, path);
  m_Accessor = NewObjectWithLabel<FileAccessor>(kMemResource, __FILE__, __LINE__);
  const int attempts = (flags & kRetryOnOpenFail) != 0 ? 5 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) Thread::Sleep(0.2);
    if (m_Accessor->Open(*m_Entry, mode, 0)) return true;
  }
  Close();
  return false;
}

// Both objects go even when the close fails, and a File that holds nothing returns true.
bool File::Close() {
  bool closed = true;
  if (m_Accessor != nullptr && !m_Accessor->Close()) {
    closed = false;
    const EngineString message = EngineString("Closing file ") + m_Entry->Path();
    ORVEX_LOG_ERROR(message.c_str());
  }
  if (m_Accessor != nullptr) DeleteObjectWithLabel(m_Accessor, kMemResource);
  if (m_Entry != nullptr) DeleteObjectWithLabel(m_Entry, kMemResource);
  m_Accessor = nullptr;
  m_Entry = nullptr;
  return closed;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size) {
  if (!IsOpen()) return 0;
  uint64_t bytesRead = 0;
  m_Accessor->ReadAt(position, size, buffer, bytesRead);
  // Asking for 50 bytes at 100 and getting 30 leaves the position at 130.
  m_Position = position + bytesRead;
  return bytesRead;
}

uint64_t File::Read(void* buffer, uint64_t size) {
  if (!IsOpen()) return 0;
  uint64_t bytesRead = 0;
  m_Accessor->Read(size, buffer, bytesRead);
  m_Position += bytesRead;
  return bytesRead;
}

bool File::Write(const void* buffer, uint64_t size) {
  if (!IsOpen()) return false;
  uint64_t bytesWritten = 0;
  const bool ok = m_Accessor->Write(size, buffer, bytesWritten);
  // A short write still moves the position: 10 of 16 bytes advance it by 10 and return false.
  m_Position += bytesWritten;
  return ok && bytesWritten == size;
}

uint64_t File::GetFileLength() const { return IsOpen() ? m_Entry->Size() : 0; }

// The accessor's entry holds the open file, so the lock lives on it and releasing closes it.
bool File::Lock(uint32_t mode) { return IsOpen() && m_Accessor->GetEntry().Lock(mode, nullptr); }
