#pragma once
// The device half of a mesh: its index buffer, up to four vertex-stream buffers and their vertex format,
// reference counted so that a render node keeps a mesh's buffers alive while the mesh is edited or
// destroyed. A copy made when the mesh unshares its record refers to the same buffers; each buffer
// carries its own count of the records that refer to it and is deleted by the last one that lets go.
//
// Records are built and changed on the main thread; a buffer is deleted on the thread that drops its
// last record (the main thread, where render nodes are cleaned up).
#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class MeshVertexFormat;

inline constexpr int kMaxMeshBufferStreams = 4;

// What one draw binds: at most four streams (main, additional and default together).
struct MeshBuffers {
  GfxBuffer* indexBuffer = nullptr;
  int32_t streamCount = 0;
  VertexStream streams[kMaxMeshBufferStreams] = {};
  VertexDeclaration* declaration = nullptr;

  void Clear() { *this = MeshBuffers(); }
  bool HasGeometry() const { return indexBuffer != nullptr || streamCount > 0; }
};

class SharedMeshRenderingData : public ThreadSharedObject {
 public:
  SharedMeshRenderingData() = default;
  // Refers to the same buffers, strides and format as the source.
  explicit SharedMeshRenderingData(const SharedMeshRenderingData& source);
  SharedMeshRenderingData& operator=(const SharedMeshRenderingData&) = delete;
  ~SharedMeshRenderingData() override;

  GfxBuffer* GetIndexBuffer() const { return m_IndexBuffer != nullptr ? m_IndexBuffer->buffer : nullptr; }
  GfxBuffer* GetVertexBuffer(int slot) const { return m_Streams[slot] != nullptr ? m_Streams[slot]->buffer : nullptr; }
  uint32_t GetStride(int slot) const { return m_Strides[slot]; }
  void SetStride(int slot, uint32_t stride) { m_Strides[slot] = stride; }
  MeshVertexFormat* GetVertexFormat() const { return m_Format; }
  void SetVertexFormat(MeshVertexFormat* format) { m_Format = format; }
  // The used slots, consecutive from 0.
  int GetStreamCount() const;

  // Through the given device; the buffer is deleted through it too.
  GfxBuffer* CreateIndexBuffer(GfxDevice& device);
  GfxBuffer* CreateVertexBuffer(GfxDevice& device, int slot);
  void ReleaseIndexBuffer();
  void ReleaseVertexBuffer(int slot);
  void ReleaseAll();

 private:
  struct BufferReference {
    GfxBuffer* buffer;
    GfxDevice* device;
    std::atomic<int32_t> records;
  };
  static BufferReference* Share(BufferReference* reference);
  static void Drop(BufferReference*& reference);

  BufferReference* m_IndexBuffer = nullptr;
  BufferReference* m_Streams[kMaxMeshBufferStreams] = {};
  uint32_t m_Strides[kMaxMeshBufferStreams] = {};
  MeshVertexFormat* m_Format = nullptr;
};
