#pragma once
// CPU skinning: skin matrices from bone and bind-pose arrays, and loops that deform a packed skin
// stream by one, two or four weighted bones per vertex. Pure functions of their inputs; they trust
// their arguments (no checks beyond a once-per-call assert that the run is not empty, and bone indices
// must lie inside the bone array).
//
// A skin stream is packed, the same layout in and out:
//   1 channel   position                      12 bytes per vertex
//   2 channels  position, normal              24
//   3 channels  position, normal, tangent     40 (tangent 4 floats, the fourth its sign)
// Per vertex the bones are blended as w0·B[i0] + w1·B[i1] (+ w2·B[i2] + w3·B[i3]) over all sixteen
// elements, weights as stored (no renormalisation, a zero weight still reads its bone). Positions take
// the blended translation, normals and tangent directions only its upper 3x3 (not normalised); the
// tangent sign is copied bit for bit. Exactly N x bytes-per-vertex output bytes are written.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

struct BoneInfluence1 {
  int32_t boneIndex;
};
struct BoneInfluence2 {
  float weight[2];
  int32_t boneIndex[2];
};
struct BoneInfluence4 {
  float weight[4];
  int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence1) == 4, "one packed bone index per vertex");
static_assert(sizeof(BoneInfluence2) == 16 && offsetof(BoneInfluence2, boneIndex) == 8,
              "two weights, then two bone indices, packed");
static_assert(sizeof(BoneInfluence4) == 32 && offsetof(BoneInfluence4, boneIndex) == 16,
              "four weights, then four bone indices, packed");

// The influence record of a bone count, for kernels written once over the count.
template <int kBones>
struct InfluenceOf;
template <>
struct InfluenceOf<1> {
  using Type = BoneInfluence1;
};
template <>
struct InfluenceOf<2> {
  using Type = BoneInfluence2;
};
template <>
struct InfluenceOf<4> {
  using Type = BoneInfluence4;
};

// Channel counts of the skinning kernels' template argument.
constexpr int kSkinPosition = 1;
constexpr int kSkinPositionNormal = 2;
constexpr int kSkinPositionNormalTangent = 3;

// out[i] = a[i] · b[i] for i < count, count >= 1.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
// out[i] = (base · a[i]) · b[i] for i < count, count >= 1. a[i] is read whole before out[i] is written, so
// the skin matrices can be built in place (out == a). Where the CPU has fused multiply-adds (the builds
// from kAvxFma on) the products are fused and round accordingly.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count);

// kChannels is kSkinPosition, kSkinPositionNormal or kSkinPositionNormalTangent (explicitly
// instantiated for those). inputEnd = inputStart + count x bytes per vertex, count >= 1; influences
// holds one record per vertex.
template <int kChannels>
void SkinVertices1Bone(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                       const BoneInfluence1* influences, void* output);
template <int kChannels>
void SkinVertices2Bones(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                        const BoneInfluence2* influences, void* output);
template <int kChannels>
void SkinVertices4Bones(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                        const BoneInfluence4* influences, void* output);

// The plain loops: what non-SSE builds run, and the reference the SIMD kernels are checked and
// measured against.
void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count);
void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                          Matrix4x4f* out, size_t count);
template <int kChannels>
void SkinVertices1BoneScalar(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                             const BoneInfluence1* influences, void* output);
template <int kChannels>
void SkinVertices2BonesScalar(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                              const BoneInfluence2* influences, void* output);
template <int kChannels>
void SkinVertices4BonesScalar(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                              const BoneInfluence4* influences, void* output);
