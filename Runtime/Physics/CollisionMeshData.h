#pragma once
// The collision-mesh path of 3D physics: the triangles of a Mesh gathered into a plain list (strips
// unrolled, equal positions welded), cooked by the kit's cooker into a convex hull or a triangle mesh of
// the kit, baked into bytes that a mesh stores, and kit meshes made again from such bytes. Main thread
// only; every function here does nothing (none, false, an empty array) without the kit.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
namespace kit3d {
class Cooking;
}

// Temporary arrays: positions, three 16-bit indices per triangle, and each source vertex's index after
// welding.
struct CollisionMeshData {
  dynamic_array<Vector3f> vertices{kMemTempAlloc};
  dynamic_array<uint16_t> indices{kMemTempAlloc};
  dynamic_array<uint16_t> remap{kMemTempAlloc};
};

// Bit 2 of the transform flags: the matrix mirrors, so the cooked triangles face the other way.
constexpr int32_t kCollisionMeshFlipped = 4;

// The mesh as the messages of this path name it: its hierarchy path (none for a mesh), asset path
// (always empty) and name.
EngineString DescribeCollisionMesh(const Mesh& mesh);

// False for a mesh without vertices (silently) and, reported, for a mesh without readable vertex data,
// a submesh without indices or of a topology other than triangles and strips. A non-finite vertex is
// reported once as a warning and kept.
bool ExtractCollisionMeshData(const Mesh& mesh, CollisionMeshData& out);

// Extracts, applies the matrix's rotation and scale when transformFlags is not 0, and cooks into stream.
bool CookMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags, kit3d::OutputStream& stream);

// A kit ConvexMesh (convex) or TriangleMesh cooked from the mesh, or none; the caller releases it.
void* CreateMeshCollisionData(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int32_t transformFlags);

// The mesh cooked for a target platform without transform, as bytes to store; empty when cooking fails.
// The cooker's parameters are the same afterwards.
void BakeCollisionMesh(const Mesh& mesh, bool convex, int32_t targetPlatform, dynamic_array<uint8_t>& out);

// A kit mesh of baked bytes, or none (reported by the kit) when they are not a whole cooked mesh.
void* CreateMeshFromCookedData(bool convex, const void* data, uint32_t size);

// The cooker every mesh of the engine goes through.
kit3d::Cooking& GetPhysicsCooking();
