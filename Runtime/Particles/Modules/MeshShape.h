#pragma once
// What the mesh emitter shapes (a mesh, a mesh renderer's mesh, a skinned mesh renderer's posed mesh) keep
// between updates: the resolved mesh and its bounds, the area-weighted triangle list sorted largest first,
// the reference on the mesh's shared vertex data held for one update, the bone matrices of a skinned mesh
// for that update, and the link through which a deleted or edited mesh reaches the owning system.
// Resolving, linking, building and acquiring run on the main thread; the update thread only reads.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObjects/UserList.h"

class Mesh;
class Object;
class SharedMeshData;
struct BoneInfluence;

struct MeshTriangle {
  ColorRGBA32 color;
  float area;
  uint16_t indices[3];
};

struct ShapeMeshState {
  explicit ShapeMeshState(Object* owner) : node(owner) {}
  ~ShapeMeshState();
  ShapeMeshState(const ShapeMeshState&) = delete;
  ShapeMeshState& operator=(const ShapeMeshState&) = delete;

  Mesh* mesh = nullptr;  // not owned; cleared when the mesh goes away
  AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
  dynamic_array<MeshTriangle> triangles;
  float totalArea = 0.0f;
  SharedMeshData* shared = nullptr;  // held from AcquireMeshData to ReleaseMeshData
  // A skinned mesh's pose for this update: one matrix per bone, relative to the emitter, and the
  // mesh's influences of the renderer's kind (four or two weighted bones, or one bone; records of
  // the shared data held above); empty without skinning.
  dynamic_array<Matrix4x4f> boneMatrices;
  const void* influences = nullptr;
  int32_t bonesPerVertex = 4;
  UserListNode node;
};
