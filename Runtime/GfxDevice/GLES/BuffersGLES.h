#pragma once
// GL buffers of the OpenGL ES back end. A DataBufferGLES is one GL buffer object; the process-wide
// BufferManagerGLES pools released ones by usage and size, and keeps those the GPU may still read
// aside until a fence (or, without sync objects, four frame ends) says it is done with them. A
// DrawBufferGLES is the device's vertex or index buffer: every update that would touch storage the GPU
// may still read goes into another pooled buffer instead, so an update never waits.
//
// Everything here runs on the thread that owns the GL context and takes no locks.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BufferManagerGLES;

inline constexpr int kDataBufferUsageCount = 11;

enum DataBufferUsageGLES : int32_t {
  kDataBufferStaticVertex = 0,
  kDataBufferDynamicVertex,
  kDataBufferStreamVertex,
  kDataBufferGPUWrittenVertex,
  kDataBufferStaticIndex,
  kDataBufferDynamicIndex,
  kDataBufferStreamIndex,
  kDataBufferStaticData,
  kDataBufferUniform,
  kDataBufferCompute,
  kDataBufferAtomicCounter,
};

class DataBufferGLES {
 public:
  DataBufferGLES(BufferManagerGLES& manager, size_t size, int usage, bool clear);
  ~DataBufferGLES();
  DataBufferGLES(const DataBufferGLES&) = delete;
  DataBufferGLES& operator=(const DataBufferGLES&) = delete;

  void RecreateStorage(size_t size, const void* data);
  void EnsureSize(size_t size);
  void Upload(size_t offset, size_t size, const void* data);
  void* Map(size_t offset, size_t length, uint32_t access);
  void FlushMappedRange(size_t offset, size_t length);
  void Unmap();
  void CopySubData(const DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset, size_t size);
  void RecordUpdate();
  void RecordRender();
  bool IsInFlight() const;
  void Release();
  // Zero-fills the whole buffer with what the caps offer (nothing when they offer neither way).
  void Clear(bool reused);

  // The API layer's buffer target an update of the usage goes through, -1 for a usage outside 0 to 10.
  static int GetTarget(int usage);

  uint32_t GetName() const { return m_Name; }
  void ForgetName() { m_Name = 0; }
  size_t GetSize() const { return m_Size; }
  int GetUsage() const { return m_Usage; }
  uint32_t GetGLUsage() const { return m_GLUsage; }
  bool IsAllocated() const { return m_Allocated; }
  uint32_t GetLastRenderFrame() const { return m_LastRenderFrame; }
  uint32_t GetLastWriteFrame() const { return m_LastWriteFrame; }
  uint32_t GetAllocatedFrame() const { return m_AllocatedFrame; }

 private:
  void Bind();

  BufferManagerGLES& m_Manager;
  uint32_t m_Name = 0;
  size_t m_Size;
  int32_t m_Usage;
  uint32_t m_GLUsage;
  bool m_Allocated = false;
  bool m_MappedReadOnly = false;
  uint32_t m_AllocatedFrame = 0;
  uint32_t m_LastWriteFrame = 0;
  uint32_t m_LastRenderFrame = 0;
};

class BufferManagerGLES {
 public:
  BufferManagerGLES() = default;
  ~BufferManagerGLES();
  BufferManagerGLES(const BufferManagerGLES&) = delete;
  BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

  DataBufferGLES* AcquireBuffer(size_t size, int usage, bool clear);
  void ReleaseBuffer(DataBufferGLES* buffer);
  void AdvanceFrame();
  // After a lost context: every pooled buffer is dropped without touching GL.
  void InvalidateAll();

  uint32_t GetFrame() const { return m_Frame; }
  uint32_t GetCompletedFrame() const { return m_CompletedFrame; }
  size_t PendingCount() const { return m_Pending.size(); }
  size_t FreeCount(int usage) const { return m_Free[usage].size(); }
  bool IsFree(const DataBufferGLES* buffer) const;
  bool IsPending(const DataBufferGLES* buffer) const;

 private:
  void GarbageCollect();
  void Clear();

  struct Fence {
    void* sync;
    uint32_t frame;
  };
  uint32_t m_Frame = 4;
  uint32_t m_CompletedFrame = 0;
  std::vector<DataBufferGLES*> m_Pending;
  std::multimap<size_t, DataBufferGLES*> m_Free[kDataBufferUsageCount];
  std::vector<Fence> m_Fences;
};

BufferManagerGLES& GetBufferManagerGLES();
void DestroyBufferManagerGLES();

// The device's vertex or index buffer.
class DrawBufferGLES : public GfxBuffer {
 public:
  explicit DrawBufferGLES(GfxBufferKind kind);
  ~DrawBufferGLES() override;

  void Update(int mode, int usageFlags, size_t size, const void* data);
  // A writable pointer to bytes [offset, offset + length) (length 0: to the end), or null for a range
  // past the buffer or a mode that cannot be written this way.
  void* BeginWrite(size_t offset, size_t length);
  void EndWrite(size_t bytesWritten);
  // Gives the buffer storage of at least size bytes that the GPU is not reading.
  void EnsureBuffer(size_t size);
  void ResetStorage() override;

  DataBufferGLES* GetDataBuffer() const { return m_DataBuffer; }
  int GetUsage() const { return m_Usage; }
  bool HasStaging() const { return m_Staging.capacity() != 0; }

  static int MapIndexUsage(int mode);
  static int MapVertexUsage(int mode);

 private:
  void ReleaseDataBuffer();

  DataBufferGLES* m_DataBuffer = nullptr;
  int32_t m_Usage;
  dynamic_array<uint8_t> m_Staging{kMemDynamicArray};
  bool m_Mapped = false;
  size_t m_WriteOffset = 0;
  size_t m_WriteLength = 0;
};
