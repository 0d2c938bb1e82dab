#pragma once
// The stored mesh layout of version 5, for the tests and the mesh fuzz target: submeshes of version 1
// with their strip flag, and six vertex arrays where "m_VertexData" now is. Its generated tree stands
// for the tree such a file stores, and its streamed writer writes data in that layout.
#include "Runtime/Meshes/Mesh.h"

// The stored layout of version 5: its submeshes of version 1 and six vertex arrays.
struct OldSubMesh {
  uint32_t firstByte = 0, indexCount = 0;
  int32_t topology = 0;
  uint32_t firstVertex = 0, vertexCount = 0;
  AABB localAABB = AABB::zero;
  uint32_t isTriStrip = 0;
  static const char* GetTypeString() { return "SubMesh"; }
  template <class T>
  void Transfer(T& transfer) {
    transfer.SetVersion(1);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    TransferMeshAABB(transfer, localAABB, "localAABB");
    transfer.Transfer(isTriStrip, "isTriStrip");
  }
};

struct OldMeshLayout {
  EngineString m_Name;
  dynamic_array<OldSubMesh> subMeshes;
  BlendShapeData shapes;
  dynamic_array<BindPoseMatrix> bindPose;
  dynamic_array<uint32_t> hashes;
  uint32_t root = 0;
  uint8_t compression = 0;
  bool readable = false, keepVertices = false, keepIndices = false;
  dynamic_array<uint8_t> indexBuffer;
  dynamic_array<BoneInfluence> skin;
  dynamic_array<Vector3f> vertices, normals;
  dynamic_array<Vector2f> uv, uv1;
  dynamic_array<Vector4f> tangents;
  dynamic_array<ColorRGBA32> colors;
  CompressedMesh compressed;
  AABB box = AABB::zero;
  int32_t usage = 0;
  dynamic_array<uint8_t> convex, triangles;

  static const char* GetTypeString() { return "Mesh"; }
  template <class T>
  void Transfer(T& transfer) {
    transfer.SetVersion(5);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    transfer.Transfer(subMeshes, "m_SubMeshes");
    transfer.Transfer(shapes, "m_Shapes");
    transfer.Transfer(bindPose, "m_BindPose");
    transfer.Transfer(hashes, "m_BoneNameHashes");
    transfer.Transfer(root, "m_RootBoneNameHash");
    transfer.Transfer(compression, "m_MeshCompression");
    transfer.Transfer(readable, "m_IsReadable");
    transfer.Transfer(keepVertices, "m_KeepVertices");
    transfer.Transfer(keepIndices, "m_KeepIndices");
    transfer.Align();
    transfer.Transfer(indexBuffer, "m_IndexBuffer");
    transfer.Align();
    transfer.Transfer(skin, "m_Skin");
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    transfer.Transfer(compressed, "m_CompressedMesh");
    TransferMeshAABB(transfer, box, "m_LocalAABB");
    transfer.Transfer(usage, "m_MeshUsageFlags");
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh");
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh");
    transfer.Align();
  }
};

