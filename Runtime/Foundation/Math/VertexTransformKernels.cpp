// SSE2 vertex transform kernels. The matrix columns live in registers for the whole run; each vertex
// costs three four-lane multiply-adds per transformed item. The loop is software-pipelined: the next
// vertex is loaded before the current one is stored, and the only branch is the loop end, which is why
// the last vertex leaves the loop already computed and is stored after it with exact-size stores.
#include "Runtime/Foundation/Math/VertexTransformKernels.h"

#include <cassert>

#if defined(__SSE2__)
#include "Runtime/Foundation/Math/SimdKernelHelpers.h"

namespace {

using namespace simd_kernels;

template <bool kNormal, bool kTangent, int kCopiedBytes>
struct StreamVertex {
  __m128 px, py, pz;
  __m128 nx, ny, nz;
  __m128 tangent;
  CopiedBytes<kCopiedBytes> copied;

  void Load(const unsigned char* in, const unsigned char* copy, const unsigned char* tangentIn) {
    px = LoadSplat(in);
    py = LoadSplat(in + 4);
    pz = LoadSplat(in + 8);
    if constexpr (kNormal) {
      nx = LoadSplat(in + 12);
      ny = LoadSplat(in + 16);
      nz = LoadSplat(in + 20);
    }
    if constexpr (kTangent) tangent = Load16(tangentIn);
    if constexpr (kCopiedBytes > 0) copied.Load(copy);
  }
};

template <bool kNormal, bool kTangent, int kCopiedBytes>
struct StreamResult {
  static constexpr size_t kOutputBytes = 12 + (kNormal ? 12 : 0) + kCopiedBytes + (kTangent ? 16 : 0);
  __m128 position, normal, tangent;
  CopiedBytes<kCopiedBytes> copied;

  template <bool kLast>
  void Store(unsigned char* out) const {
    if constexpr (kLast) {
      Store12(out, position);
    } else {
      Store16(out, position);
    }
    out += 12;
    if constexpr (kNormal) {
      if constexpr (kLast) {
        Store12(out, normal);
      } else {
        Store16(out, normal);
      }
      out += 12;
    }
    if constexpr (kCopiedBytes > 0) copied.Store(out);
    out += kCopiedBytes;
    if constexpr (kTangent) Store16(out, tangent);
  }
};

template <bool kNormal, bool kTangent, int kCopiedBytes>
void TransformStream(const void* inputStart, const void* inputEnd, const void* copySource, const Matrix4x4f& matrix,
                     void* output, size_t stride, const void* tangentSource) {
  assert(inputStart < inputEnd);
  const float* m = matrix.GetPtr();
  const __m128 c0 = Load16(m), c1 = Load16(m + 4), c2 = Load16(m + 8), c3 = Load16(m + 12);
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* const end = static_cast<const unsigned char*>(inputEnd);
  const unsigned char* copy = static_cast<const unsigned char*>(copySource);
  const unsigned char* tangentIn = static_cast<const unsigned char*>(tangentSource);
  unsigned char* out = static_cast<unsigned char*>(output);

  StreamVertex<kNormal, kTangent, kCopiedBytes> v;
  StreamResult<kNormal, kTangent, kCopiedBytes> r;
  v.Load(in, copy, tangentIn);
  for (;;) {
    r.position = TransformPoint(c0, c1, c2, c3, v.px, v.py, v.pz);
    if constexpr (kNormal) r.normal = TransformDirection(c0, c1, c2, v.nx, v.ny, v.nz);
    if constexpr (kTangent) r.tangent = TransformTangent(c0, c1, c2, v.tangent);
    if constexpr (kCopiedBytes > 0) r.copied = v.copied;
    in += stride;
    // The unused sources may be null: only the ones the kernel reads are advanced.
    if constexpr (kCopiedBytes > 0) copy += stride;
    if constexpr (kTangent) tangentIn += stride;
    if (in == end) break;
    v.Load(in, copy, tangentIn);
    r.template Store<false>(out);
    out += r.kOutputBytes;
  }
  r.template Store<true>(out);
}

enum SpriteOutput { kSpritePlain, kSpriteNormal, kSpriteNormalTangent };

// Every 16-byte store of a sprite vertex ends inside the same vertex (the colour follows the position or
// the normal), so the last vertex needs no exact form.
template <SpriteOutput kOutput>
void TransformSprite(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                     uint32_t color) {
  assert(inputStart < inputEnd);
  constexpr size_t kOutputBytes = kOutput == kSpritePlain ? 24 : kOutput == kSpriteNormal ? 36 : 52;
  const float* m = matrix.GetPtr();
  const __m128 c0 = Load16(m), c1 = Load16(m + 4), c2 = Load16(m + 8), c3 = Load16(m + 12);
  // Negated through the sign bit, as the scalar form's unary minus does (0 - x would turn -0 into +0).
  const __m128 normal = _mm_xor_ps(c2, _mm_set1_ps(-0.0f));
  const __m128 tangent = WithW(c0, _mm_set1_ps(-1.0f));
  const __m128i packedColor = _mm_cvtsi32_si128(static_cast<int>(color));
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* const end = static_cast<const unsigned char*>(inputEnd);
  unsigned char* out = static_cast<unsigned char*>(output);

  __m128 x = LoadSplat(in), y = LoadSplat(in + 4), z = LoadSplat(in + 8);
  __m128i uv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 12));
  __m128 position;
  __m128i currentUv;
  auto store = [&](unsigned char* o) {
    Store16(o, position);
    o += 12;
    if constexpr (kOutput != kSpritePlain) {
      Store16(o, normal);
      o += 12;
    }
    _mm_storeu_si32(o, packedColor);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 4), currentUv);
    if constexpr (kOutput == kSpriteNormalTangent) Store16(o + 12, tangent);
  };
  for (;;) {
    position = TransformPoint(c0, c1, c2, c3, x, y, z);
    currentUv = uv;
    in += 20;
    if (in == end) break;
    x = LoadSplat(in);
    y = LoadSplat(in + 4);
    z = LoadSplat(in + 8);
    uv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 12));
    store(out);
    out += kOutputBytes;
  }
  store(out);
}

}  // namespace

template <int kCopiedBytes>
void TransformVerticesPosition(const void* inputStart, const void* inputEnd, const void* copySource,
                               const Matrix4x4f& matrix, void* output, size_t stride, const void*) {
  TransformStream<false, false, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride, nullptr);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormal(const void* inputStart, const void* inputEnd, const void* copySource,
                                     const Matrix4x4f& matrix, void* output, size_t stride, const void*) {
  TransformStream<true, false, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride, nullptr);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormalTangent(const void* inputStart, const void* inputEnd, const void* copySource,
                                            const Matrix4x4f& matrix, void* output, size_t stride,
                                            const void* tangentSource) {
  TransformStream<true, true, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                            tangentSource);
}

void TransformSpriteVertices(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                             uint32_t color) {
  TransformSprite<kSpritePlain>(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormal(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color) {
  TransformSprite<kSpriteNormal>(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormalTangent(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                          void* output, uint32_t color) {
  TransformSprite<kSpriteNormalTangent>(inputStart, inputEnd, matrix, output, color);
}

#else  // no SSE2: the scalar loops are the kernels

template <int kCopiedBytes>
void TransformVerticesPosition(const void* inputStart, const void* inputEnd, const void* copySource,
                               const Matrix4x4f& matrix, void* output, size_t stride, const void* tangentSource) {
  TransformVerticesPositionScalar<kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                                tangentSource);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormal(const void* inputStart, const void* inputEnd, const void* copySource,
                                     const Matrix4x4f& matrix, void* output, size_t stride,
                                     const void* tangentSource) {
  TransformVerticesPositionNormalScalar<kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                                      tangentSource);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormalTangent(const void* inputStart, const void* inputEnd, const void* copySource,
                                            const Matrix4x4f& matrix, void* output, size_t stride,
                                            const void* tangentSource) {
  TransformVerticesPositionNormalTangentScalar<kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output,
                                                             stride, tangentSource);
}

void TransformSpriteVertices(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                             uint32_t color) {
  TransformSpriteVerticesScalar(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormal(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color) {
  TransformSpriteVerticesNormalScalar(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormalTangent(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                          void* output, uint32_t color) {
  TransformSpriteVerticesNormalTangentScalar(inputStart, inputEnd, matrix, output, color);
}

#endif

#define ORVEX_INSTANTIATE_TRANSFORMS(bytes)                                                                      \
  template void TransformVerticesPosition<bytes>(const void*, const void*, const void*, const Matrix4x4f&, void*, \
                                                 size_t, const void*);                                            \
  template void TransformVerticesPositionNormal<bytes>(const void*, const void*, const void*, const Matrix4x4f&,  \
                                                       void*, size_t, const void*);                               \
  template void TransformVerticesPositionNormalTangent<bytes>(const void*, const void*, const void*,              \
                                                              const Matrix4x4f&, void*, size_t, const void*);
ORVEX_INSTANTIATE_TRANSFORMS(0)
ORVEX_INSTANTIATE_TRANSFORMS(4)
ORVEX_INSTANTIATE_TRANSFORMS(8)
ORVEX_INSTANTIATE_TRANSFORMS(12)
ORVEX_INSTANTIATE_TRANSFORMS(16)
ORVEX_INSTANTIATE_TRANSFORMS(20)
#undef ORVEX_INSTANTIATE_TRANSFORMS

const VertexTransformKernelTable gVertexTransformKernels = {{
    TransformVerticesPosition<0>,
    TransformVerticesPosition<4>,
    TransformVerticesPosition<8>,
    TransformVerticesPosition<12>,
    TransformVerticesPosition<16>,
    TransformVerticesPosition<20>,
    TransformVerticesPositionNormal<0>,
    TransformVerticesPositionNormal<4>,
    TransformVerticesPositionNormal<8>,
    TransformVerticesPositionNormal<12>,
    TransformVerticesPositionNormal<16>,
    TransformVerticesPositionNormal<20>,
    TransformVerticesPositionNormalTangent<0>,
    TransformVerticesPositionNormalTangent<4>,
    TransformVerticesPositionNormalTangent<8>,
    TransformVerticesPositionNormalTangent<12>,
    TransformVerticesPositionNormalTangent<16>,
    TransformVerticesPositionNormalTangent<20>,
}};
