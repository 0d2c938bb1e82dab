#include "Runtime/Animation/SkinMatrixJob.h"

#include <cassert>
#include <cmath>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

using kinemo::AffineX;
using kinemo::float4;

constexpr float kEpsilon = 0.000001f;

float4 Scale(const float4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// |v| through the refined estimate; a zero vector has length 0.
float Length3(const float4& v) {
  const float squared = Dot3(v, v);
  return squared > 0.0f ? squared * kinemo::ReciprocalSqrt(squared) : 0.0f;
}

AffineX FromMatrix(const Matrix4x4f& m) {
  AffineX x;
  x.c0 = {m[0], m[1], m[2], 0.0f};
  x.c1 = {m[4], m[5], m[6], 0.0f};
  x.c2 = {m[8], m[9], m[10], 0.0f};
  x.c3 = {m[12], m[13], m[14], 1.0f};
  return x;
}

// Every output leaves with its bottom row (0, 0, 0, 1), whatever the pose carried in its w lanes.
void Store(const AffineX& x, Matrix4x4f& out) {
  const float4* columns[4] = {&x.c0, &x.c1, &x.c2, &x.c3};
  for (int c = 0; c < 4; ++c) {
    out[4 * c] = columns[c]->x;
    out[4 * c + 1] = columns[c]->y;
    out[4 * c + 2] = columns[c]->z;
    out[4 * c + 3] = c == 3 ? 1.0f : 0.0f;
  }
}

static_assert(sizeof(BindPoseMatrix) == sizeof(Matrix4x4f), "a mesh's bind poses are read as plain matrices");

}  // namespace

AffineX SkinRootInverse(const AffineX& root) {
  // The rows of the inverse 3 x 3 are the cross products of the column pairs over the determinant.
  // They are the root's axes divided by their scales, so orthonormalising them removes scale and shear.
  float4 u{1, 0, 0, 0}, v{0, 1, 0, 0};
  const float4 r0 = kinemo::Cross(root.c1, root.c2);
  const float det = Dot3(r0, root.c0);
  if (std::fabs(det) >= kEpsilon) {
    u = Scale(r0, 1.0f / det);
    v = Scale(kinemo::Cross(root.c2, root.c0), 1.0f / det);
  }
  const float lengthU = Length3(u);
  float4 a{1, 0, 0, 0}, b{0, 1, 0, 0};
  if (lengthU > kEpsilon) {
    const float4 unitU = Scale(u, 1.0f / lengthU);
    // Projected on the unit vector, so that b is orthogonal to a for any scale of u.
    const float4 w = v - Scale(unitU, Dot3(unitU, v));
    const float lengthW = Length3(w);
    if (lengthW > kEpsilon) {
      a = unitU;
      b = Scale(w, 1.0f / lengthW);
    }
  }
  const float4 c = kinemo::Cross(a, b);
  // a, b and c are the rows of the rotation; the matrix stores columns.
  AffineX inverse;
  inverse.c0 = {a.x, b.x, c.x, 0.0f};
  inverse.c1 = {a.y, b.y, c.y, 0.0f};
  inverse.c2 = {a.z, b.z, c.z, 0.0f};
  const float4& t = root.c3;
  inverse.c3 = {-Dot3(a, t), -Dot3(b, t), -Dot3(c, t), 1.0f};
  return inverse;
}

void ComputeSkinMatrices(const kinemo::SkeletonMatrixPose* pose, const uint16_t* boneNodes, int32_t rootNode,
                         int32_t boneCount, const Matrix4x4f* bindPoses, size_t bindPoseCount, bool poseMatricesOnly,
                         Matrix4x4f* output) {
  assert(boneCount <= 0 || (boneNodes != nullptr && output != nullptr));
  if (pose == nullptr) {
    ORVEX_LOG_ERROR("no animated pose. thread failure.");
    for (int32_t i = 0; i < boneCount; ++i) output[i].SetIdentity();
    return;
  }
  const AffineX* matrices = pose->m_X.Get();
  const uint32_t nodeCount = pose->m_Count;
  // A root outside the pose leaves the matrices relative to the skeleton's own space.
  const AffineX rootInverse = rootNode >= 0 && static_cast<uint32_t>(rootNode) < nodeCount
                                  ? SkinRootInverse(matrices[rootNode])
                                  : AffineX{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  for (int32_t i = 0; i < boneCount; ++i) {
    const uint16_t node = boneNodes[i];
    if (node >= nodeCount) {
      output[i].SetIdentity();
      continue;
    }
    const AffineX& bone = matrices[node];
    if (poseMatricesOnly) {
      Store(bone, output[i]);
    } else if (bindPoses == nullptr || static_cast<size_t>(i) >= bindPoseCount) {
      Store(kinemo::MatrixMultiply(rootInverse, bone), output[i]);
    } else {
      Store(kinemo::MatrixMultiply(kinemo::MatrixMultiply(rootInverse, bone), FromMatrix(bindPoses[i])), output[i]);
    }
  }
}

void CalculateAnimatorSkinMatrices(void* jobData) {
  auto* data = static_cast<SkinMatrixJobData*>(jobData);
  assert(data != nullptr && data->animator != nullptr);
  // The job runs behind the animator's fence, so its evaluation is complete and its pose stays put.
  kinemo::SkeletonMatrixPose* temporary = nullptr;
  const kinemo::SkeletonMatrixPose* pose = data->animator->GetSkinningPose(temporary);

  const Matrix4x4f* bindPoses = nullptr;
  size_t bindPoseCount = 0;
  if (data->bindPoses != nullptr) {
    bindPoses = data->bindPoses->m_BindPose.data();
    bindPoseCount = data->bindPoses->m_BindPose.size();
  }
  ComputeSkinMatrices(pose, data->boneNodes, data->rootNode, data->boneCount, bindPoses, bindPoseCount,
                      data->poseMatricesOnly, data->output);

  if (temporary != nullptr) Animator::ReleaseTemporaryPose(temporary);
  if (data->bindPoses != nullptr) ThreadSharedObject::Release(data->bindPoses, kMemVertexData);
  FreeWithLabel(data, kMemTempJobAlloc);
}
