#pragma once
// Skinned meshes for the skinning tests: positions (normals, tangents) with bone influences and bind poses,
// built through the mesh's own editing so the first stream has the split layout a loaded skinned mesh has.
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/Mesh.h"

namespace skin_test {

struct SkinnedMeshSpec {
  std::vector<Vector3f> positions;
  std::vector<Vector3f> normals;   // empty: none
  std::vector<Vector4f> tangents;  // empty: none
  std::vector<BoneInfluence> influences;
  std::vector<Matrix4x4f> bindPoses;
};

inline void BuildSkinnedMesh(Mesh& mesh, const SkinnedMeshSpec& spec) {
  SharedMeshData& shared = mesh.GetWritableSharedData();
  // Influences first: they choose the split layout the vertices are then laid out in.
  shared.m_Skin.resize_initialized(1);
  const uint32_t count = static_cast<uint32_t>(spec.positions.size());
  mesh.SetVertices(spec.positions.data(), count);
  if (!spec.normals.empty()) mesh.SetNormals(spec.normals.data(), count);
  if (!spec.tangents.empty()) mesh.SetTangents(spec.tangents.data(), count);
  SharedMeshData& own = mesh.GetWritableSharedData();
  own.m_Skin.resize_initialized(count);
  for (uint32_t i = 0; i < count && i < spec.influences.size(); ++i) own.m_Skin[i] = spec.influences[i];
  own.m_BindPose.clear();
  for (const Matrix4x4f& pose : spec.bindPoses) {
    BindPoseMatrix stored;
    static_cast<Matrix4x4f&>(stored) = pose;
    own.m_BindPose.push_back(stored);
  }
  std::vector<int32_t> triangles;
  for (uint32_t i = 0; i + 2 < count; i += 3) triangles.insert(triangles.end(), {int32_t(i), int32_t(i + 1), int32_t(i + 2)});
  if (!triangles.empty()) mesh.SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
  mesh.ClearSkinCaches();
}

inline Matrix4x4f TranslationMatrix(float x, float y, float z) {
  Matrix4x4f m;
  m.SetIdentity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

}  // namespace skin_test
