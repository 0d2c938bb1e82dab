// Plain loops for the skinning kernels and the matrix-array products: what non-SSE builds run and the
// reference the SIMD kernels are checked and measured against. Sums are taken in the order the SIMD
// kernels take them, so both give the same bits when no fused multiply-add is involved.
#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Math/SkinningKernels.h"

namespace {

// r = a · b, column-major. r must not be a or b.
void Multiply(const float* a, const float* b, float* r) {
  // Element (row, c) sits at 4 * c + row, so r[13] is row 1 of column 3: a[1] * b[12] + a[5] *
  // b[13] + a[9] * b[14] + a[13] * b[15]. Elements of r are stored while a and b are still being
  // read, hence the rule against aliasing.
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r[4 * c + row] = a[row] * b[4 * c] + a[4 + row] * b[4 * c + 1] + a[8 + row] * b[4 * c + 2] +
                       a[12 + row] * b[4 * c + 3];
}

template <int kBones>
void Blend(const Matrix4x4f* bones, const typename InfluenceOf<kBones>::Type& influence, float* m) {
  if constexpr (kBones == 1) {
    // A single influence has no weight, so the matrix (16 floats, 64 bytes) is copied unchanged.
    std::memcpy(m, bones[influence.boneIndex].GetPtr(), 64);
  } else {
    for (int e = 0; e < 16; ++e) {
      // Starting from the first product instead of 0.0f keeps a negative zero, and adding strictly
      // left to right fixes the rounding. Regrouping the terms could change the last bits.
      float sum = bones[influence.boneIndex[0]][e] * influence.weight[0];
      for (int b = 1; b < kBones; ++b) sum = sum + bones[influence.boneIndex[b]][e] * influence.weight[b];
      m[e] = sum;
    }
  }
}

template <int kBones, int kChannels>
void Skin(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
          const typename InfluenceOf<kBones>::Type* influences, void* output) {
  static_assert(kChannels >= 1 && kChannels <= 3, "position; position, normal; position, normal, tangent");
  // The loop below ends only when in equals end exactly, so the range must be a whole number of
  // vertices: five vertices with three channels are 200 bytes. A partial vertex would make it step
  // past the end.
  assert(inputStart < inputEnd);
  constexpr size_t kVertexBytes = kChannels == 1 ? 12 : kChannels == 2 ? 24 : 40;
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* const end = static_cast<const unsigned char*>(inputEnd);
  unsigned char* out = static_cast<unsigned char*>(output);
  for (; in != end; in += kVertexBytes, out += kVertexBytes, ++influences) {
    float m[16];
    Blend<kBones>(bones, *influences, m);
    // v and r are sized for the largest layout, ten floats; smaller ones use the first three or
    // six. Copying through them puts no alignment demand on the stream, and since a vertex is read
    // whole before it is written, output may equal inputStart.
    float v[10];
    std::memcpy(v, in, kVertexBytes);
    float r[10];
    for (int row = 0; row < 3; ++row) {
      // The translation, column 3, leads the sum; moving it to the end could round differently.
      // With an identity blend translated by (5, 0, 0), position (1, 2, 3) becomes (6, 2, 3),
      // while a normal stays as it was.
      r[row] = m[12 + row] + m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2];
      if constexpr (kChannels >= 2) r[3 + row] = m[row] * v[3] + m[4 + row] * v[4] + m[8 + row] * v[5];
      if constexpr (kChannels == 3) r[6 + row] = m[row] * v[6] + m[4 + row] * v[7] + m[8 + row] * v[8];
    }
    if constexpr (kChannels == 3) r[9] = v[9];
    std::memcpy(out, r, kVertexBytes);
  }
}

}  // namespace

void MultiplyMatrixArray4x4Scalar(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count) {
  assert(count > 0);
  for (size_t i = 0; i < count; ++i) {
    // The product is finished in a local before out[i] is stored, so out may be the same array as
    // a or b.
    float r[16];
    Multiply(a[i].GetPtr(), b[i].GetPtr(), r);
    std::memcpy(out[i].GetPtr(), r, sizeof(r));
  }
}

void MultiplyMatrixArrayWithBase4x4Scalar(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                          Matrix4x4f* out, size_t count) {
  assert(count > 0);
  for (size_t i = 0; i < count; ++i) {
    float t[16], r[16];
    // base is read again for each i, so it must not be an element of out: once overwritten, it
    // would change the products that follow.
    Multiply(base.GetPtr(), a[i].GetPtr(), t);
    Multiply(t, b[i].GetPtr(), r);
    std::memcpy(out[i].GetPtr(), r, sizeof(r));
  }
}

template <int kChannels>
void SkinVertices1BoneScalar(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                             const BoneInfluence1* influences, void* output) {
  Skin<1, kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kChannels>
void SkinVertices2BonesScalar(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                              const BoneInfluence2* influences, void* output) {
  Skin<2, kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kChannels>
void SkinVertices4BonesScalar(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                              const BoneInfluence4* influences, void* output) {
  Skin<4, kChannels>(bones, inputStart, inputEnd, influences, output);
}

// The template bodies are visible only in this source file, so callers elsewhere link against
// these instantiations. Another channel count needs a line below as well as changes to the
// assertion, vertex size and channel branches in Skin.
#define ORVEX_INSTANTIATE_SCALAR_SKINNING(channels)                                                             \
  template void SkinVertices1BoneScalar<channels>(const Matrix4x4f*, const void*, const void*,                  \
                                                  const BoneInfluence1*, void*);                                \
  template void SkinVertices2BonesScalar<channels>(const Matrix4x4f*, const void*, const void*,                 \
                                                   const BoneInfluence2*, void*);                               \
  template void SkinVertices4BonesScalar<channels>(const Matrix4x4f*, const void*, const void*,                 \
                                                   const BoneInfluence4*, void*);
ORVEX_INSTANTIATE_SCALAR_SKINNING(kSkinPosition)
ORVEX_INSTANTIATE_SCALAR_SKINNING(kSkinPositionNormal)
ORVEX_INSTANTIATE_SCALAR_SKINNING(kSkinPositionNormalTangent)
#undef ORVEX_INSTANTIATE_SCALAR_SKINNING
