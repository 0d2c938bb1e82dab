#pragma once
// An archive file as the writer and the converter produce it: a local file written at a moving
// position. Archives are written into the downloaded-asset cache, a local folder; once the file-system
// front serves writes, these calls go through it instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

class ArchiveOutputFile {
 public:
  ~ArchiveOutputFile() { Close(); }

  // Creates or empties the file.
  bool OpenForWriting(const char* path) {
    m_Descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return m_Descriptor >= 0;
  }
  bool OpenForReading(const char* path) {
    m_Descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    return m_Descriptor >= 0;
  }
  // Bytes written; fewer on failure.
  uint64_t Write(const void* data, uint64_t size) {
    uint64_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(m_Descriptor, static_cast<const uint8_t*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<uint64_t>(n);
    }
    return done;
  }
  // Bytes read, 0 at the end or on failure.
  uint64_t Read(void* buffer, uint64_t size) {
    for (;;) {
      const ssize_t n = ::read(m_Descriptor, buffer, size);
      if (n < 0 && errno == EINTR) continue;
      return n < 0 ? 0 : static_cast<uint64_t>(n);
    }
  }
  bool SetLength(uint64_t size) { return ::ftruncate(m_Descriptor, static_cast<off_t>(size)) == 0; }
  bool SeekTo(uint64_t position) { return ::lseek(m_Descriptor, static_cast<off_t>(position), SEEK_SET) >= 0; }
  bool SeekToEnd() { return ::lseek(m_Descriptor, 0, SEEK_END) >= 0; }
  uint64_t Size() {
    struct stat info;
    return ::fstat(m_Descriptor, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  }
  bool Close() {
    if (m_Descriptor < 0) return true;
    const int result = ::close(m_Descriptor);
    m_Descriptor = -1;
    return result == 0;
  }

 private:
  int m_Descriptor = -1;
};
