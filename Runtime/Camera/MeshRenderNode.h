#pragma once
// The mesh renderer's draw records: what a flattened renderer keeps of its meshes, and the callbacks that
// draw the record and release what it holds. Main thread only.
#include <cstdint>

#include "Runtime/Meshes/MeshRenderingData.h"

class ChannelAssigns;
class RendererDrawQueue;
class SharedMeshData;

// What a mesh renderer's draw record keeps of its meshes: a reference on each shared block.
struct MeshRenderNodeData {
  SharedMeshData* sharedData;
  SharedMeshData* additionalSharedData;  // or null
  SharedMeshRenderingData* renderingData;
  SharedMeshRenderingData* additionalRenderingData;  // or null
  int32_t rendererInstanceID;
  GfxBuffer* skinnedVertexBuffer;  // replaces the main mesh's first stream, or null
};

// The buffers a node draws with for the requested channels; false, with out empty, when there is
// nothing to draw or more than four streams would be needed.
bool FillMeshBuffers(const MeshRenderNodeData& data, uint32_t requestedChannels, MeshBuffers& out);
// The draw and clean-up callbacks of mesh render records.
void MeshRenderNodeDraw(RendererDrawQueue& queue, int32_t node, const ChannelAssigns& channels, int32_t submesh);
void MeshRenderNodeCleanup(RendererDrawQueue& queue, int32_t node);
