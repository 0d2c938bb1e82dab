#pragma once
// The uniform buffers the device keeps for constant buffers: a CPU copy per buffer that draws write
// into, sent whole to a pooled GL buffer when it changed and bound at its slot. A buffer the GPU may
// still read is swapped for another from the pool rather than overwritten.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class DataBufferGLES;

class ConstantBufferSetGLES {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

  ConstantBufferSetGLES() = default;
  ~ConstantBufferSetGLES() { Clear(); }
  ConstantBufferSetGLES(const ConstantBufferSetGLES&) = delete;
  ConstantBufferSetGLES& operator=(const ConstantBufferSetGLES&) = delete;

  // The key of a buffer: its property name ID with its size in bytes above bit 16.
  static uint32_t MakeKey(int nameID, int size) {
    return static_cast<uint32_t>(nameID) | static_cast<uint32_t>(size) << 16;
  }

  void Add(int nameID, int size);
  // The entry of the buffer, or kNotFound; a found entry records a slot of 0 or more.
  uint32_t Find(int nameID, int slot, int size);
  // Writes into the CPU copy; only a change marks the entry for upload. Writes past the copy are
  // refused.
  void Write(uint32_t entry, size_t offset, const void* source, size_t length);
  void UploadAndBind();
  void MarkUsed();
  void Clear();

  size_t Count() const { return m_Keys.size(); }
  const uint8_t* CpuCopy(uint32_t entry) const { return m_Entries[entry].bytes; }
  DataBufferGLES* GpuBuffer(uint32_t entry) const { return m_Entries[entry].buffer; }
  int Slot(uint32_t entry) const { return m_Entries[entry].slot; }
  bool IsDirty(uint32_t entry) const { return m_Entries[entry].dirty != 0; }

 private:
  struct Entry {
    uint8_t* bytes;
    size_t size;
    DataBufferGLES* buffer;
    int16_t slot;
    uint8_t dirty;
  };
  dynamic_array<uint32_t> m_Keys{kMemGfxDevice};
  dynamic_array<Entry> m_Entries{kMemGfxDevice};
};
