#pragma once
// The device the mesh drawing tests draw on: a recording device that also keeps what the layers above
// hand it (uploads, deletions, draws with their streams, ranges and declarations). One instance lives for
// the whole process, because the process-wide vertex formats keep the declarations of the device that
// built them.
#include <cstdint>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"

namespace mesh_test {

// The recording device's dynamic buffer, which notes the size of every chunk asked for and can be told
// to refuse the chunks a full device buffer would: every chunk of at least refuseFromVertices vertices.
class RefusableDynamicVBO : public SystemMemoryDynamicVBO {
 public:
  explicit RefusableDynamicVBO(GfxDevice& device) : SystemMemoryDynamicVBO(device) {}
  bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, GfxPrimitiveType renderMode,
                DynamicVBOChunk* chunk) override {
    askedVertices.push_back(vertexCount);
    if (vertexCount >= refuseFromVertices) return false;
    return SystemMemoryDynamicVBO::GetChunk(vertexStride, vertexCount, indexCount, renderMode, chunk);
  }

  uint32_t refuseFromVertices = UINT32_MAX;
  std::vector<uint32_t> askedVertices;
};

// Writes down what the layers above hand the device beyond the recording's plain arguments.
class CapturingDevice : public RecordingGfxDevice {
 public:
  struct Draw {
    GfxBuffer* indexBuffer;
    std::vector<VertexStream> streams;
    DrawBuffersRange range;  // the first of the ranges
    VertexDeclaration* declaration;
    std::vector<DrawBuffersRange> ranges;
  };
  struct Upload {
    GfxBuffer* buffer;
    size_t size;
    const void* data;
    int dataFlags;
  };

  void UpdateBuffer(GfxBuffer* buffer, int usageMode, int usageFlags, size_t size, const void* data,
                    int dataFlags) override {
    uploads.push_back(Upload{buffer, size, data, dataFlags});
    RecordingGfxDevice::UpdateBuffer(buffer, usageMode, usageFlags, size, data, dataFlags);
  }
  void DeleteBuffer(GfxBuffer* buffer) override {
    ++deletions[buffer];
    RecordingGfxDevice::DeleteBuffer(buffer);
  }
  void DrawBuffers(GfxBuffer* indexBuffer, const VertexStream* streams, int streamCount, const DrawBuffersRange* ranges,
                   int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override {
    if (expectOneRange) {
      EXPECT_EQ(rangeCount, 1);
    }
    // The dynamic buffer's chunks reach the device as draws of its own buffers; they are kept apart
    // from the draws of mesh buffers.
    std::vector<Draw>& list = streamCount > 0 && IsDynamicVBOBuffer(streams[0].buffer) ? chunkDraws : draws;
    list.push_back(Draw{indexBuffer, std::vector<VertexStream>(streams, streams + streamCount), ranges[0], declaration,
                         std::vector<DrawBuffersRange>(ranges, ranges + rangeCount)});
    RecordingGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration, channels);
  }
  bool IsShaderActive(ShaderType stage) const override { return tessellation && (stage == kShaderHull); }
  DynamicVBO* CreateDynamicVBO() override { return new RefusableDynamicVBO(*this); }
  RefusableDynamicVBO& Refusable() { return static_cast<RefusableDynamicVBO&>(GetDynamicVBO()); }
  bool IsDynamicVBOBuffer(const GfxBuffer* buffer) {
    if (!HasDynamicVBO()) return false;
    const RefusableDynamicVBO& vbo = Refusable();
    for (size_t i = 0; i < vbo.GetVertexBufferCount(); ++i)
      if (vbo.GetVertexBuffer(i) == buffer) return true;
    return false;
  }

  static std::vector<uint8_t> Bytes(const GfxBuffer* buffer) {
    const auto& bytes = static_cast<const SystemMemoryBuffer*>(buffer)->bytes;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  static std::vector<uint16_t> Indices(const GfxBuffer* buffer) {
    std::vector<uint8_t> bytes = Bytes(buffer);
    std::vector<uint16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
  }

  std::vector<Upload> uploads;
  std::vector<Draw> draws;
  std::vector<Draw> chunkDraws;
  std::map<GfxBuffer*, int> deletions;
  bool tessellation = false;
  // Single draws issue one range; batch tests turn the check off.
  bool expectOneRange = true;

  void Reset() {
    uploads.clear();
    draws.clear();
    chunkDraws.clear();
    deletions.clear();
    tessellation = false;
    Refusable().refuseFromVertices = UINT32_MAX;
    Refusable().askedVertices.clear();
    ClearCalls();
  }
};

inline CapturingDevice& SharedDevice() {
  static CapturingDevice* device = new CapturingDevice;
  return *device;
}

}  // namespace mesh_test
