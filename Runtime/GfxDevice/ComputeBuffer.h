#pragma once
// The native side of a managed compute buffer: its element count and size, its type bits and the
// identifier under which the graphics device keeps its storage (0: none). A live record's identifier is
// never 0: storage is made by the constructor and released only by the destructor. Drawing, binding and
// material code read the identifier straight from the record, so the field order is shared with them.
//
// Every live record is also linked into ComputeBufferList, one circular list with a sentinel head.
// Records are destroyed by the managed object's disposal and by its finaliser, which runs on the
// collector's thread, so the list is changed only under its lock. Records are made only while a graphics
// device is installed (from graphics start-up on).
#include <cstdint>
#include <functional>

// Type bits that give a buffer a hidden 32-bit counter on the device (append and counter buffers).
inline constexpr uint32_t kComputeBufferCounterBits = 2 | 4;

class ComputeBuffer {
 public:
  ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type);
  ~ComputeBuffer();
  ComputeBuffer(const ComputeBuffer&) = delete;
  ComputeBuffer& operator=(const ComputeBuffer&) = delete;

  uint64_t GetCount() const { return m_Count; }
  uint64_t GetStride() const { return m_Stride; }
  uint32_t GetType() const { return m_Type; }
  uint32_t GetBufferID() const { return m_BufferID; }
  bool IsInList() const { return m_Links.previous != nullptr; }

  // Uploads the largest whole number of elements that fits both the buffer and size bytes of data,
  // from the buffer's start.
  void SetData(const void* data, uint64_t size);
  // Copies the source's hidden counter into the destination's storage at destinationOffset bytes.
  // Does nothing without both records and their storage or when the source has no counter; an offset
  // that would put the 4 bytes outside the destination is reported and nothing is copied.
  static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, int32_t destinationOffset);

  struct Links {
    Links* previous;
    Links* next;
  };

 private:
  friend void ForEachComputeBuffer(const std::function<void(const ComputeBuffer&)>& visit);
  void CreateBuffer();
  void ReleaseBuffer();

  uint64_t m_Count;
  uint64_t m_Stride;
  uint32_t m_Type;
  uint32_t m_BufferID;
  Links m_Links;  // previous, next: null while not in the list
  ComputeBuffer* m_Owner;
};

// Visits the live records in creation order, oldest first, under the list's lock.
void ForEachComputeBuffer(const std::function<void(const ComputeBuffer&)>& visit);
