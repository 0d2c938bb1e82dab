#pragma once
// The records a mesh keeps besides its vertex data, each in its stored field order with its transfer:
// submeshes, bone influences, bind poses, blend shapes.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// Vector3f nodes of the mesh's records carry this flag in their type trees.
inline constexpr uint32_t kMeshVectorMetaFlags = 0x200000;

template <class TransferFunction>
void TransferMeshAABB(TransferFunction& transfer, AABB& box, const char* name, uint32_t metaFlags = 0);

// A stored box: "m_Center" and "m_Extent".
struct StoredAABB : AABB {
  static const char* GetTypeString() { return "AABB"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Center, "m_Center", kMeshVectorMetaFlags);
    transfer.Transfer(m_Extent, "m_Extent", kMeshVectorMetaFlags);
  }
};
static_assert(sizeof(StoredAABB) == sizeof(AABB));

template <class TransferFunction>
void TransferMeshAABB(TransferFunction& transfer, AABB& box, const char* name, uint32_t metaFlags) {
  transfer.Transfer(static_cast<StoredAABB&>(box), name, metaFlags);
}

// In memory the draw range comes first (the first seven fields, what drawing code hands the device).
struct SubMesh {
  int32_t topology = 0;  // GfxPrimitiveType
  uint32_t firstByte = 0;
  uint32_t indexCount = 0;
  int32_t baseVertex = 0;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  uint32_t reserved = 0;
  uint32_t convertedFirstByte = 0;   // the upload's triangle-list copy of a strip or quad submesh
  uint32_t convertedIndexCount = 0;
  AABB localAABB = AABB::zero;

  static const char* GetTypeString() { return "SubMesh"; }
  // Five 4-byte fields and the box: what a stored count of submeshes needs at least.
  static constexpr uint64_t kMinimumStreamedSize = 5 * 4 + 24;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    TransferMeshAABB(transfer, localAABB, "localAABB");
    if constexpr (TransferFunction::IsReading()) {
      // Version 1 named its topology by a strip flag, which overrides whatever "topology" said.
      if (transfer.IsOldVersion(1)) {
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        if (transfer.DidReadLastField()) topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
      }
    }
  }
};
static_assert(offsetof(SubMesh, reserved) == 24 && offsetof(SubMesh, localAABB) == 36, "the draw range is the first 28 bytes");

struct BoneInfluence {
  float weight[4] = {0, 0, 0, 0};
  int32_t boneIndex[4] = {0, 0, 0, 0};

  static const char* GetTypeString() { return "BoneInfluence"; }
  static constexpr uint64_t kMinimumStreamedSize = 32;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kBones[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    for (int i = 0; i < 4; ++i) transfer.Transfer(weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i) transfer.Transfer(boneIndex[i], kBones[i]);
  }
};
static_assert(sizeof(BoneInfluence) == 32);

// A bind pose: column-major in memory, stored row by row as "e00", "e01", ... "e33".
struct BindPoseMatrix : Matrix4x4f {
  static const char* GetTypeString() { return "Matrix4x4f"; }
  static constexpr uint64_t kMinimumStreamedSize = 64;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                           "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) transfer.Transfer(m_Data[column * 4 + row], kNames[row * 4 + column]);
  }
};
static_assert(sizeof(BindPoseMatrix) == 64);

struct BlendShapeVertex {
  Vector3f vertex{0, 0, 0};
  Vector3f normal{0, 0, 0};
  Vector3f tangent{0, 0, 0};
  uint32_t index = 0;

  static const char* GetTypeString() { return "BlendShapeVertex"; }
  static constexpr uint64_t kMinimumStreamedSize = 3 * 12 + 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(vertex, "vertex", kMeshVectorMetaFlags);
    transfer.Transfer(normal, "normal", kMeshVectorMetaFlags);
    transfer.Transfer(tangent, "tangent", kMeshVectorMetaFlags);
    transfer.Transfer(index, "index");
  }
};

struct MeshBlendShape {
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
  bool hasNormals = false;
  bool hasTangents = false;

  static const char* GetTypeString() { return "MeshBlendShape"; }
  static constexpr uint64_t kMinimumStreamedSize = 4 + 4 + 1 + 1;  // the padding depends on where it starts
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    transfer.Align();
  }
};

struct MeshBlendShapeChannel {
  EngineString name;
  uint32_t nameHash = 0;
  int32_t frameIndex = 0;
  int32_t frameCount = 0;

  static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
  static constexpr uint64_t kMinimumStreamedSize = 4 + 3 * 4;  // an empty name
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
  }
};

struct BlendShapeData {
  explicit BlendShapeData(MemLabel label = kMemVertexData)
      : vertices(label), shapes(label), channels(label), fullWeights(label) {}

  dynamic_array<BlendShapeVertex> vertices;
  dynamic_array<MeshBlendShape> shapes;
  dynamic_array<MeshBlendShapeChannel> channels;
  dynamic_array<float> fullWeights;

  void Clear() {
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
  }

  static const char* GetTypeString() { return "BlendShapeData"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
  }
};
