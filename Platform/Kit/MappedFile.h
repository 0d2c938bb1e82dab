#pragma once
// A file mapped read-only whose pages read as zeros, instead of ending the process, once the file
// shrinks under the mapping. Another process may truncate a file we have mapped at any moment, and a
// read past its new end raises SIGBUS wherever it happens (in our code, or inside the GL driver
// copying a frame): a process-wide SIGBUS handler maps zero pages over the rest of a mapping a fault
// lands in, marks it damaged and lets the read run again. Faults outside every mapping go to the
// handler that was there before, so they end the process as they would have.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class KitMappedFile {
 public:
  // Null when the path is no regular file, is empty, cannot be mapped, or every slot of the fault
  // handler's table is taken (the caller then reads the file its usual way).
  static std::unique_ptr<KitMappedFile> Open(const std::string& path);
  ~KitMappedFile();
  KitMappedFile(const KitMappedFile&) = delete;
  KitMappedFile& operator=(const KitMappedFile&) = delete;

  const uint8_t* Data() const { return m_Data; }
  // The file's size when it was mapped.
  size_t Size() const { return m_Size; }
  // Brings the pages of [offset, offset + size) into the mapping from the calling thread, so that a
  // later reader of them takes no page fault. False when the range is not wholly inside the file (as
  // it was mapped, and as it is now: a shrunken file fails here rather than faulting) or the mapping
  // is damaged.
  bool Prefetch(size_t offset, size_t size) const;
  // True once a read faulted past the file's end: the pages from there on read as zeros.
  bool Damaged() const;

 private:
  KitMappedFile(const uint8_t* data, size_t size, int slot) : m_Data(data), m_Size(size), m_Slot(slot) {}
  const uint8_t* m_Data;
  size_t m_Size;
  int m_Slot;
};
