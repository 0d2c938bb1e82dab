// Plain per-vertex loops for every vertex transform kernel. They are what non-SSE builds run and the
// reference the SIMD kernels are checked and measured against, so they stay simple: every value is read
// and written through memcpy (no alignment or aliasing assumptions), and each sum is taken in the
// order the SIMD kernels take it (translation first, then x, y, z terms), so both give the same bits
// when no fused multiply-add is involved.
#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Math/VertexTransformKernels.h"

namespace {

struct Vec3 {
  float x, y, z;
};

inline float ReadFloat(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline Vec3 ReadVec3(const unsigned char* p) { return {ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)}; }
inline void WriteVec3(unsigned char* p, const Vec3& v) {
  std::memcpy(p, &v.x, 4);
  std::memcpy(p + 4, &v.y, 4);
  std::memcpy(p + 8, &v.z, 4);
}

// The matrix is stored column by column: m[0..2], m[4..6] and m[8..10] are the x, y and z axes,
// m[12..14] the translation. The bottom row is not read, so there is no divide by w. The sum runs
// from left to right; regrouping the terms could change the last bits. With m[0] = 2, m[12] = 10,
// x = 3 and the other terms zero, the result's x is 10 + 6 = 16.
inline Vec3 TransformPoint(const float* m, const Vec3& v) {
  return {m[12] + m[0] * v.x + m[4] * v.y + m[8] * v.z, m[13] + m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[14] + m[2] * v.x + m[6] * v.y + m[10] * v.z};
}
// Leaves out the translation, so the same matrix and x = 3 give 6 here, not 16. The length of the
// result follows the matrix's scale.
inline Vec3 TransformDirection(const float* m, const Vec3& v) {
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The shared body of the three stream kernels, with the unneeded steps dropped at compile time.
// One output cursor moves on after each step, so the order of the blocks is the layout of the
// packed vertex: with a normal, 8 copied bytes and a tangent, the parts land at 0, 12, 24 and 32,
// and the next vertex starts at 48.
template <bool kNormal, bool kTangent, int kCopiedBytes>
void TransformStream(const void* inputStart, const void* inputEnd, const void* copySource, const Matrix4x4f& matrix,
                     void* output, size_t stride, const void* tangentSource) {
  assert(inputStart < inputEnd);
  const float* m = matrix.GetPtr();
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* end = static_cast<const unsigned char*>(inputEnd);
  const unsigned char* copy = static_cast<const unsigned char*>(copySource);
  const unsigned char* tangent = static_cast<const unsigned char*>(tangentSource);
  unsigned char* out = static_cast<unsigned char*>(output);
  // The end is tested for equality, so inputEnd must lie a whole number of strides past
  // inputStart: with stride 32, three vertices end at +96, while an end at +90 would be stepped
  // over.
  for (; in != end; in += stride) {
    WriteVec3(out, TransformPoint(m, ReadVec3(in)));
    out += 12;
    // Only this branch reads past the position through `in`, so a position-only vertex may be just
    // 12 bytes long.
    if constexpr (kNormal) {
      WriteVec3(out, TransformDirection(m, ReadVec3(in + 12)));
      out += 12;
    }
    // copySource may be null in the 0-byte variant because this block, pointer step included, is
    // then discarded.
    if constexpr (kCopiedBytes > 0) {
      std::memcpy(out, copy, kCopiedBytes);
      out += kCopiedBytes;
      copy += stride;
    }
    if constexpr (kTangent) {
      WriteVec3(out, TransformDirection(m, ReadVec3(tangent)));
      // The fourth float is moved as raw bytes, since the matrix applies to the direction only; a
      // mirroring matrix does not flip the sign.
      std::memcpy(out + 12, tangent + 12, 4);
      out += 16;
      tangent += stride;
    }
  }
}

enum SpriteOutput { kSpritePlain, kSpriteNormal, kSpriteNormalTangent };

// The shared body of the three sprite kernels. Source vertices are 20 bytes apart, so the run must
// be a multiple of that; a four-vertex sprite is 80 bytes in and 96, 144 or 208 out.
template <SpriteOutput kOutput>
void TransformSprite(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                     uint32_t color) {
  assert(inputStart < inputEnd);
  const float* m = matrix.GetPtr();
  // The normal and tangent depend on the matrix alone, so they are built once and repeated for
  // each vertex. They are not normalised: a third column of (0, 0, 2) gives a normal of length 2
  // along -z.
  const Vec3 normal = {-m[8], -m[9], -m[10]};
  const float tangent[4] = {m[0], m[1], m[2], -1.0f};
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* end = static_cast<const unsigned char*>(inputEnd);
  unsigned char* out = static_cast<unsigned char*>(output);
  for (; in != end; in += 20) {
    WriteVec3(out, TransformPoint(m, ReadVec3(in)));
    out += 12;
    if constexpr (kOutput != kSpritePlain) {
      WriteVec3(out, normal);
      out += 12;
    }
    // The texture coordinate sits at byte 12 of the source, right after the position, because
    // sprite input has no normal. Colour and coordinate take 4 + 8 bytes, hence the single step of
    // 12.
    std::memcpy(out, &color, 4);
    std::memcpy(out + 4, in + 12, 8);
    out += 12;
    if constexpr (kOutput == kSpriteNormalTangent) {
      std::memcpy(out, tangent, 16);
      out += 16;
    }
  }
}

}  // namespace

// The unnamed last parameter only fits the table's function type; the null passed on instead is
// not read while the tangent flag is off.
template <int kCopiedBytes>
void TransformVerticesPositionScalar(const void* inputStart, const void* inputEnd, const void* copySource,
                                     const Matrix4x4f& matrix, void* output, size_t stride, const void*) {
  TransformStream<false, false, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride, nullptr);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormalScalar(const void* inputStart, const void* inputEnd, const void* copySource,
                                           const Matrix4x4f& matrix, void* output, size_t stride, const void*) {
  TransformStream<true, false, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride, nullptr);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormalTangentScalar(const void* inputStart, const void* inputEnd,
                                                  const void* copySource, const Matrix4x4f& matrix, void* output,
                                                  size_t stride, const void* tangentSource) {
  TransformStream<true, true, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                            tangentSource);
}

// The template bodies are in this .cpp, so other translation units that see just the declarations
// can link only to sizes instantiated here.
#define ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(bytes)                                                              \
  template void TransformVerticesPositionScalar<bytes>(const void*, const void*, const void*, const Matrix4x4f&, \
                                                       void*, size_t, const void*);                              \
  template void TransformVerticesPositionNormalScalar<bytes>(const void*, const void*, const void*,              \
                                                             const Matrix4x4f&, void*, size_t, const void*);     \
  template void TransformVerticesPositionNormalTangentScalar<bytes>(const void*, const void*, const void*,       \
                                                                    const Matrix4x4f&, void*, size_t, const void*);
ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(0)
ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(4)
ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(8)
ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(12)
ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(16)
ORVEX_INSTANTIATE_SCALAR_TRANSFORMS(20)
#undef ORVEX_INSTANTIATE_SCALAR_TRANSFORMS

const VertexTransformKernelTable gVertexTransformKernelsScalar = {{
    TransformVerticesPositionScalar<0>,
    TransformVerticesPositionScalar<4>,
    TransformVerticesPositionScalar<8>,
    TransformVerticesPositionScalar<12>,
    TransformVerticesPositionScalar<16>,
    TransformVerticesPositionScalar<20>,
    TransformVerticesPositionNormalScalar<0>,
    TransformVerticesPositionNormalScalar<4>,
    TransformVerticesPositionNormalScalar<8>,
    TransformVerticesPositionNormalScalar<12>,
    TransformVerticesPositionNormalScalar<16>,
    TransformVerticesPositionNormalScalar<20>,
    TransformVerticesPositionNormalTangentScalar<0>,
    TransformVerticesPositionNormalTangentScalar<4>,
    TransformVerticesPositionNormalTangentScalar<8>,
    TransformVerticesPositionNormalTangentScalar<12>,
    TransformVerticesPositionNormalTangentScalar<16>,
    TransformVerticesPositionNormalTangentScalar<20>,
}};

void TransformSpriteVerticesScalar(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color) {
  TransformSprite<kSpritePlain>(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormalScalar(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                         void* output, uint32_t color) {
  TransformSprite<kSpriteNormal>(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormalTangentScalar(const void* inputStart, const void* inputEnd,
                                                const Matrix4x4f& matrix, void* output, uint32_t color) {
  TransformSprite<kSpriteNormalTangent>(inputStart, inputEnd, matrix, output, color);
}
