#pragma once
// The frame's dynamic vertex buffer as the device sees it: chunks of vertex and index memory handed out
// for one frame, filled by the caller, released with the counts actually written and drawn. The
// meshes' buffer strategies derive from it; the device owns one, made by CreateDynamicVBO on first use.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ChannelAssigns;

struct DynamicVBOChunk {
  void* vertices = nullptr;
  void* indices = nullptr;
  int32_t handle = -1;
  uint32_t frame = 0;
};

class DynamicVBO {
 public:
  virtual ~DynamicVBO() = default;
  // Render mode kPrimitiveQuads: the chunk is filled with quads (4 vertices each); unless the
  // capabilities draw quads natively, releasing it turns every 4 vertices into 6 triangle indices.
  virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                        DynamicVBOChunk* chunk) = 0;
  virtual void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t usedVertexCount, uint32_t usedIndexCount) = 0;
  virtual void DrawChunk(const DynamicVBOChunk& chunk, const ChannelAssigns& channels, uint32_t channelMask,
                         VertexDeclaration* declaration, const DrawBuffersRange* ranges, int32_t rangeCount) = 0;
  // A new frame starts; the buffer alternates its two halves by the parity of the index.
  virtual void NewFrame(uint16_t frameIndex) { (void)frameIndex; }
  // The bookkeeping of a chunk (null in the base).
  virtual const void* GetChunkBookkeeping(const DynamicVBOChunk& chunk) const {
    (void)chunk;
    return nullptr;
  }
  // Four hooks of the threaded client's buffer; every other buffer answers 0, 0, nothing and nothing.
  virtual int32_t ReservedQueryA() const { return 0; }
  virtual int32_t ReservedQueryB() const { return 0; }
  virtual void ReservedHookA() {}
  virtual void ReservedHookB() {}

 protected:
  // A fresh chunk record from the buffer's own bookkeeping.
  static DynamicVBOChunk MakeChunkRecord(uint32_t frame) {
    DynamicVBOChunk chunk;
    chunk.frame = frame;
    return chunk;
  }
};
