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
// The topology drawn from its triangle-list copy: strips when a tessellation stage is active, else quads.
int32_t GetConversionTopology();
