#pragma once
// Drawing a mesh right now with whatever pass, state and target are set: one DrawBuffers per submesh.
// Main thread only.
#include <cstdint>

#include "Runtime/Meshes/MeshRenderingData.h"

class ChannelAssigns;
class Mesh;

// The submesh index is clamped to the last submesh (compared unsigned, so -1 is the last too); a mesh
// without submeshes draws nothing.
void DrawMeshRaw(const ChannelAssigns& channels, Mesh& mesh, int32_t submesh, Mesh* additional);
void DrawMeshBuffersRaw(const MeshBuffers& buffers, const Mesh& mesh, const ChannelAssigns& channels, int32_t submesh);
// Vertices without a mesh (the program makes them); more than one instance needs instancing. Counted as
// one draw of vertex count x instance count primitives and vertices.
void DrawProcedural(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount);
// The same with the counts in a compute buffer's arguments; counted as one of each (the real counts are
// known only to the GPU).
void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentBuffer, int32_t argumentOffset);
// The topology drawn from its triangle-list copy: strips when a tessellation stage is active, else quads.
int32_t GetConversionTopology();
