#pragma once
// Vertex layouts of the OpenGL ES back end and the attribute set-up a draw does from them: each vertex
// input the current program reads is pointed at its channel in its stream, and every attribute no
// input uses is disabled.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"

class ApiLayerGLES;
class ChannelAssigns;

struct VertexDeclarationGLES : VertexDeclaration {};

class VertexDeclarationCacheGLES : public VertexDeclarationCache {
 public:
  ~VertexDeclarationCacheGLES() override { Clear(); }

 protected:
  VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo& channels) override;
  void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The GL name of a device buffer's current storage (0 for none).
uint32_t GetGLBufferName(const GfxBuffer* buffer);

// Points the program's inputs at their channels. A channel in the stream just past the given ones is
// taken from the device's default vertex stream of missingVertexCount vertices (none when 0 or when no
// device is given).
void SetUpVertexAttributes(ApiLayerGLES& api, const ChannelAssigns& channels, const VertexChannelsInfo& layout,
                           const VertexStream* streams, uint32_t firstVertex, int streamCount,
                           int missingVertexCount, GfxDevice* device);
