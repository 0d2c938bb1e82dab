/*
 * Takes mesh geometry through one shared cooker by three routes: cooking straight into a kit mesh,
 * cooking into bytes to store, and rebuilding a kit mesh from stored bytes. The first two meet in
 * CookMesh, which extracts the mesh, applies the matrix and describes the arrays to the cooker;
 * the first and third meet in CreateFromStream. The cooker's parameters are shared state, which a
 * bake changes for its own cook and then puts back. The extracted arrays live only for one cook,
 * so the stream is what carries the result onward.
 */
#include "Runtime/Physics/CollisionMeshData.h"

#include <cstring>

#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Meshes/WeldVertices.h"
#include "Runtime/Physics/MemoryStream.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace {

// The cooker holds nothing but its parameters, so it needs neither the kit's allocator nor a release.
kit3d::Cooking gCooking{kit3d::CookingParams{}};

constexpr uint16_t kHullVertexLimit = 256;

// Tests the exponent bits, which are all ones exactly for infinities and NaNs. 1.0f is 0x3F800000
// and passes as finite; infinity is 0x7F800000 and does not.
bool IsNonFinite(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return (bits & 0x7F800000u) == 0x7F800000u;
}

// a, then separator only when both are non-empty, then b.
EngineString Join(const EngineString& a, const char* separator, const EngineString& b) {
  EngineString joined = a;
  if (!a.empty() && !b.empty()) joined += separator;
  joined += b;
  return joined;
}

// Names the topologies that extraction rejects; triangles and strips are handled before this is
// reached.
const char* TopologyName(int32_t topology) {
  switch (topology) {
    case kPrimitiveQuads: return "Quads";
    case kPrimitiveLines: return "Lines";
    case kPrimitiveLineStrip: return "LineStrip";
    case kPrimitivePoints: return "Points";
    default: return "Unknown type";
  }
}

void ReportError(const EngineString& text, const Mesh& mesh) {
  const EngineString message = text + " " + DescribeCollisionMesh(mesh);
  ORVEX_LOG_ERROR_OBJECT(message.c_str(), mesh.GetInstanceID());
}

}  // namespace

kit3d::Cooking& GetPhysicsCooking() { return gCooking; }

EngineString DescribeCollisionMesh(const Mesh& mesh) {
  // A mesh has no owner in this system, so no hierarchy path, and its asset path is always empty.
  const EngineString path;
  // With an empty path this part is empty too, and Join then leaves out the comma. A mesh named
  // Rock gives: Mesh asset path "" Mesh name "Rock".
  const EngineString hierarchy = path.empty() ? EngineString() : "Scene hierarchy path \"" + path + "\"";
  const EngineString asset = Join(hierarchy, ", ", EngineString("Mesh asset path \"\""));
  return Join(asset, " ", "Mesh name \"" + EngineString(mesh.GetName()) + "\"");
}

// On failure out may already hold the vertices and the triangles of earlier submeshes, so a caller
// must discard it. One unusable submesh fails the whole mesh.
bool ExtractCollisionMeshData(const Mesh& mesh, CollisionMeshData& out) {
  const uint32_t vertexCount = mesh.GetVertexCount();
  if (vertexCount == 0) return false;
  // Tested after the vertex count, so that an empty mesh stays silent and only one whose data
  // can't be read is reported.
  if (mesh.GetVertexData().GetDataPtr() == nullptr) {
    ReportError("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible.", mesh);
    return false;
  }
  out.vertices.resize_uninitialized(vertexCount);
  mesh.GetVertices(out.vertices.data());
  for (uint32_t i = 0; i < vertexCount; ++i) {
    const Vector3f& v = out.vertices[i];
    if (!IsNonFinite(v.x) && !IsNonFinite(v.y) && !IsNonFinite(v.z)) continue;
    const EngineString text = FormatString(
        "Collision mesh vertex at index %i contains a non-finite value (%f, %f, %f). This might cause a crash.",
        static_cast<int>(i), v.x, v.y, v.z) + " " + DescribeCollisionMesh(mesh);
    ORVEX_LOG_WARNING_OBJECT(text.c_str(), mesh.GetInstanceID());
    // One warning is enough: a mesh full of bad vertices would otherwise flood the log.
    break;
  }
  out.indices.clear();
  const uint32_t submeshCount = mesh.GetSubMeshCount();
  for (uint32_t i = 0; i < submeshCount; ++i) {
    const uint16_t* indices = mesh.GetSubMeshIndexData(i);
    if (indices == nullptr) {
      ReportError(FormatString("Failed getting triangles. Submesh %u has no indices.", i), mesh);
      return false;
    }
    const uint32_t count = mesh.GetSubMeshAvailableIndexCount(i);
    const int32_t topology = mesh.GetSubMesh(i).topology;
    if (topology == kPrimitiveTriangles) {
      const size_t start = out.indices.size();
      // Rounds down to whole triangles: 8 indices give 6, and the last two are dropped.
      out.indices.resize_uninitialized(start + count / 3 * 3);
      std::memcpy(out.indices.data() + start, indices, count / 3 * 3 * sizeof(uint16_t));
    } else if (topology == kPrimitiveTriangleStrip) {
      const size_t start = out.indices.size();
      // The array must have its final size before the conversion, which writes straight into it
      // behind the earlier submeshes' triangles.
      out.indices.resize_uninitialized(start + 3 * size_t(CountStripTriangles(indices, int(count))));
      ConvertStripToTriangles(indices, int(count), out.indices.data() + start);
    } else {
      EngineString text = FormatString(
          "Failed to extract collision data: Submesh %u uses unsupported primitive type \"%s\". Please use either \"%s\" or \"%s\".",
          i, TopologyName(topology), "TriangleStrip", "Triangles");
      if (topology == kPrimitiveQuads) text += " Please make sure you have unchecked \"Keep Quads\" on your model's Import Settings.";
      ReportError(text, mesh);
      return false;
    }
  }
  // Indices that name no vertex would make the cooker drop their triangles; the weld rewrites the rest.
  WeldVertices(out.vertices, out.indices, out.remap);
  return true;
}

// Extraction has to succeed for a hull as well, so a submesh of lines fails a convex cook even
// though the hull uses no triangles.
bool CookMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags, kit3d::OutputStream& stream) {
  CollisionMeshData data;
  if (!ExtractCollisionMeshData(mesh, data)) return false;
  // The flags decide whether the matrix is used at all; with 0 it is ignored. Welding has already
  // happened on the untransformed positions, and moving the vertices in place leaves the indices
  // valid.
  if (transformFlags != 0)
    for (Vector3f& v : data.vertices) v = matrix.MultiplyVector3(v);
  if (convex) {
    kit3d::ConvexMeshDesc desc;
    // The descriptor only points into data, which must stay alive and unresized until the cooker
    // returns.
    desc.points = {uint32_t(data.vertices.size()), sizeof(Vector3f), data.vertices.data()};
    desc.flags = kit3d::kConvexComputeConvex;
    desc.vertexLimit = kHullVertexLimit;
    return gCooking.cookConvexMesh(desc, stream);
  }
  kit3d::TriangleMeshDesc desc;
  desc.points = {uint32_t(data.vertices.size()), sizeof(Vector3f), data.vertices.data()};
  // Counted in triangles, with a stride of three 16-bit indices: 12 indices are 4 triangles, 6
  // bytes apart.
  desc.triangles = {uint32_t(data.indices.size() / 3), 3 * sizeof(uint16_t), data.indices.data()};
  // A mirroring matrix reverses the winding, so the kit is asked to flip the normals instead of
  // the indices being reordered.
  desc.flags = kit3d::kMesh16BitIndices | ((transformFlags & kCollisionMeshFlipped) ? kit3d::kMeshFlipNormals : 0);
  desc.convexEdgeThreshold = 0.001f;
  return gCooking.cookTriangleMesh(desc, stream);
}

namespace {

// The result is untyped because the two kinds of kit mesh differ; the caller must cast it
// according to the same convex value.
void* CreateFromStream(bool convex, MemoryStream& stream) {
  kit3d::Physics* sdk = GetPhysicsSDK();
  if (sdk == nullptr) return nullptr;
  if (convex) return kit3d::CreateConvexMesh(*sdk, stream);
  return kit3d::CreateTriangleMesh(*sdk, stream);
}

}  // namespace

void* CreateMeshCollisionData(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags) {
  // Checked before cooking, so that no work goes into a mesh that could not be created.
  if (GetPhysicsSDK() == nullptr) return nullptr;
  MemoryStream stream(nullptr, 0);
  if (!CookMesh(mesh, convex, matrix, transformFlags, stream)) return nullptr;
  return CreateFromStream(convex, stream);
}

// Both outcomes run through to the last line, which restores the parameters. A return added in
// between would leave the target platform set for later cooks.
void BakeCollisionMesh(const Mesh& mesh, bool convex, int32_t targetPlatform, dynamic_array<uint8_t>& out) {
  const kit3d::CookingParams saved = gCooking.getParams();
  kit3d::CookingParams params = saved;
  params.targetPlatform = targetPlatform;
  gCooking.setParams(params);
  MemoryStream stream(nullptr, 0);
  if (GetPhysicsSDK() != nullptr && CookMesh(mesh, convex, Matrix4x4f::identity, 0, stream)) {
    out.resize_uninitialized(stream.GetWrittenLength());
    // An empty array may have no buffer, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (!out.empty()) std::memcpy(out.data(), stream.GetBuffer(), out.size());
  } else {
    // Freed, not only emptied: a failed bake keeps no memory.
    out = dynamic_array<uint8_t>(out.label());
  }
  gCooking.setParams(saved);
}

// convex must match the value the bytes were baked with, since it picks which kind of mesh the kit
// reads from them.
void* CreateMeshFromCookedData(bool convex, const void* data, uint32_t size) {
  if (data == nullptr || size == 0) return nullptr;
  // Wrapped, not owned: the stream only reads the caller's bytes.
  MemoryStream stream(static_cast<uint8_t*>(const_cast<void*>(data)), size);
  return CreateFromStream(convex, stream);
}
