#pragma once
// The kit's collision meshes: convex hulls and triangle meshes cooked into bytes of the kit's own format
// and made again from them, and height fields made from samples. Shapes take them through the mesh
// geometries of Kit.h; a mesh its owner releases lives on until the last shape using it goes.
//
// Cooked bytes (little-endian), written through an OutputStream and read back through an InputStream:
//   convex:   "OVXC", version 1 (u32), vertex count n (u32, 4..256), n × 3 floats
//   triangle: "OVXT", version 1 (u32), vertex count v (u32, 3..65536), triangle count t (u32, 1..2^24),
//             source triangle count s (u32, t..2^24), v × 3 floats, t × 3 u32 indices (each below v),
//             t u32 remap entries (each below s)
// Every coordinate is finite. The reader checks every count and index against these limits and answers
// null (reported) for anything else, so bytes from a file cannot reach Bullet malformed.
//
// Threads: as the rest of the kit; cooking touches nothing shared and may run on any thread.
#include <cstdint>
#include <type_traits>

#include "Platform/Physics3D/Kit.h"

namespace kit3d {

struct BoundedData {
  uint32_t count = 0;
  uint32_t stride = 0;
  const void* data = nullptr;
};

enum ConvexFlag : uint16_t { kConvexComputeConvex = 1 };
struct ConvexMeshDesc {
  BoundedData points;
  uint16_t flags = 0;
  // The most vertices of the hull; at most 256.
  uint16_t vertexLimit = 256;
};

enum MeshFlag : uint16_t { kMeshFlipNormals = 1, kMesh16BitIndices = 2 };
struct TriangleMeshDesc {
  BoundedData points;
  BoundedData triangles;
  uint16_t flags = 0;
  float convexEdgeThreshold = 0.001f;
};

struct CookingParams {
  int32_t targetPlatform = 0;
};

// Cooks meshes into the kit's format. The format is the same for every target platform; the
// parameters are kept for whoever asks.
class Cooking {
 public:
  const CookingParams& getParams() const { return m_Params; }
  void setParams(const CookingParams& params) { m_Params = params; }
  // False, with nothing written, for a description without points: fewer than four points in general
  // position, or a hull that needs none. Non-finite points are left out of the hull.
  bool cookConvexMesh(const ConvexMeshDesc& desc, OutputStream& stream) const;
  // Triangles with an index outside the points, two equal indices or a non-finite corner are dropped;
  // the remap table gives each kept triangle's index in the description. False when none is left.
  bool cookTriangleMesh(const TriangleMeshDesc& desc, OutputStream& stream) const;
  void release();

  explicit Cooking(const CookingParams& params) : m_Params(params) {}

 private:
  CookingParams m_Params;
};

// Null (reported) when version is not kKitVersion or foundation is not the kit's.
Cooking* CreateCooking(uint32_t version, Foundation& foundation, const CookingParams& params);

struct MeshStore;

// What the three kinds share: they count their users, the owner's reference and one per shape, and
// whoever holds one of them without knowing its kind can let go of it.
class MeshObject {
 public:
  // The owner lets go; the mesh is freed with its last shape.
  void release();
  uint32_t getReferenceCount() const;

 protected:
  friend struct MeshStore;
  MeshStore* m_Store = nullptr;
};

class ConvexMesh : public MeshObject {
 public:
  uint32_t getNbVertices() const;
  const Vec3* getVertices() const;
};

class TriangleMesh : public MeshObject {
 public:
  uint32_t getNbVertices() const;
  const Vec3* getVertices() const;
  uint32_t getNbTriangles() const;
  // Three indices per triangle.
  const uint32_t* getTriangles() const;
  // For each triangle, its index in the description it was cooked from.
  const uint32_t* getTrianglesRemap() const;
};

// Rows run along local X and columns along local Z, sample (row, column) at (row, height, column) before
// the geometry's scales; heights are 16-bit.
struct HeightFieldDesc {
  uint32_t nbRows = 0;
  uint32_t nbColumns = 0;
  // nbRows × nbColumns int16 heights, row after row, stride bytes apart.
  BoundedData samples;
};

class HeightField : public MeshObject {
 public:
  uint32_t getNbRows() const;
  uint32_t getNbColumns() const;
  int16_t getHeight(uint32_t row, uint32_t column) const;
};

// Each kind begins with its MeshObject, so an untyped pointer to any of them is a pointer to it.
static_assert(std::is_standard_layout_v<ConvexMesh> && std::is_standard_layout_v<TriangleMesh> &&
              std::is_standard_layout_v<HeightField>);

// Null (reported) for bytes that are not a whole cooked mesh of the kind.
ConvexMesh* CreateConvexMesh(Physics& physics, InputStream& stream);
TriangleMesh* CreateTriangleMesh(Physics& physics, InputStream& stream);
// Meshes of every kind not yet freed, over all threads; what a holder that forgets a release leaves.
uint32_t GetLiveMeshCount();

// Null (reported) for fewer than two rows or columns, or missing samples.
HeightField* CreateHeightField(Physics& physics, const HeightFieldDesc& desc);

}  // namespace kit3d
