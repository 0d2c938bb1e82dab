#pragma once
// Drawing a mesh right now with whatever pass, state and target are set: one DrawBuffers per submesh.
// Main thread only.
#include <cstdint>

#include "Runtime/Meshes/MeshRenderingData.h"

class ChannelAssigns;
class Mesh;
struct Matrix4x4f;

// The submesh index is clamped to the last submesh (compared unsigned, so -1 is the last too); a mesh
// without submeshes draws nothing.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int32_t submesh, Mesh* additional);
void DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh, const ChannelAssigns& channels, int32_t submesh);
// With a temporary world matrix; submesh -1 draws every submesh. The view and world matrices are restored.
void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int32_t submesh,
                 int transformType);
// Vertices without a mesh (the program makes them); more than one instance needs instancing. Counted as
// one draw of vertex count x instance count primitives and vertices.
void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
// The same with the counts in a compute buffer's arguments; counted as one of each (the real counts are
// known only to the GPU).
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentBuffer, int32_t argumentOffset);
// The topology drawn from its triangle-list copy: strips when a tessellation stage is active, else quads.
int32_t GetConversionTopology();

class SharedMeshData;
class RendererDrawQueue;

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
