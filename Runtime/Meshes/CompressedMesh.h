#pragma once
// A mesh's geometry quantised into packed bit vectors, the stored form of meshes with a compression
// level of 1 to 3: positions, texture coordinates, normals and tangents as two components plus sign
// bits, colours, bone weights as shares of 31 with their bone indices, and the indices.
#include <cstdint>

#include "Runtime/Foundation/Math/PackedBitVector.h"

class Mesh;

// Bits per component for each level; level 0 stores the mesh uncompressed.
struct MeshCompressionSettings {
  int positionBits;
  int normalBits;  // normals and tangents
  int uvBits;      // before the bits their range adds
  int colorBits;
};
MeshCompressionSettings GetMeshCompressionSettings(int level);

struct CompressedMesh {
  PackedFloatVector m_Vertices;
  PackedFloatVector m_UV;
  PackedFloatVector m_Normals;
  PackedFloatVector m_Tangents;
  PackedIntVector m_Weights;
  PackedIntVector m_NormalSigns;
  PackedIntVector m_TangentSigns;
  PackedFloatVector m_FloatColors;
  PackedIntVector m_BoneIndices;
  PackedIntVector m_Triangles;
  uint32_t m_UVInfo = 0;

  // Fills an empty record from the mesh.
  void Compress(const Mesh& mesh, const MeshCompressionSettings& settings);
  // Replaces the mesh's indices, vertices and bone influences by the decoded ones. The caller has made
  // the mesh's shared data exclusive. A record whose counts, bit sizes or byte counts disagree, or
  // that holds more than 65535 vertices, is "Corrupt compressed mesh" and changes nothing. Returns
  // whether it decoded.
  bool Decompress(Mesh& mesh) const;

  static const char* GetTypeString() { return "CompressedMesh"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    transfer.Transfer(m_UVInfo, "m_UVInfo");
  }
};
