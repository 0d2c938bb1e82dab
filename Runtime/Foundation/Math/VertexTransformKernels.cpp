// SSE2 vertex transform kernels. The matrix columns live in registers for the whole run; each vertex
// costs three four-lane multiply-adds per transformed item. The loop is software-pipelined: the next
// vertex is loaded before the current one is stored (so a store whose address aliases a later load in
// the low 12 bits does not hold that load back), and it is unrolled by four while more than four
// vertices remain, which pays the loop's bookkeeping once per four vertices. The only branch is the loop
// end, which is why the last vertex leaves the loop already computed and is stored after it with
// exact-size stores.
//
// The loops are bound by the instructions issued per vertex, and in SSE2 a third of them are splats: a
// load and a shuffle per coordinate. Gathering four vertices into one register per coordinate would
// save a quarter of the multiplies and adds, but its transposes in and out take more shuffles than the
// splats they replace. Where the CPU has AVX the same loops run in their broadcast form instead (see
// SimdKernelHelpers.h): every position and normal coordinate is read with one broadcast load, and no
// shuffle is left for them. What remains per position is three loads, three multiplies, three adds and
// a store; without fused multiply-adds (which would change the results' rounding) that is the floor of
// a 128-bit loop.
#include "Runtime/Foundation/Math/VertexTransformKernels.h"

#include <cassert>

#if defined(__SSE2__)
#include "Runtime/Foundation/Math/SimdKernelHelpers.h"
#if ORVEX_HAS_AVX_KERNELS
#include <immintrin.h>
#endif

namespace {

using namespace simd_kernels;

// kBroadcast: the broadcast form, position and normal coordinates loaded splatted (one broadcast load
// each under AVX).
template <bool kBroadcast, bool kNormal, bool kTangent, int kCopiedBytes>
struct StreamVertex {
  static constexpr bool kSplatNormalOnLoad = kBroadcast || !kNormal;
  __m128 px, py, pz;           // splatted as loaded: positions only, or the broadcast form
  __m128 nx, ny, nz;           // the broadcast form's normal
  __m128 positionNormal[2];    // SSE2 with a normal: x, y, z, normal x | z, normal x, y, z; splatted when used
  __m128 tangent;
  CopiedBytes<kCopiedBytes> copied;

  // Reads exactly the bytes the vertex uses: with a normal, two overlapping 16-byte loads cover its 24
  // bytes, and they are kept unsplatted so that the vertex loaded ahead holds two registers, not six.
  // `offset` is added to the sources only when they are read: the unused ones may be null.
  void Load(const unsigned char* in, const unsigned char* copy, const unsigned char* tangentIn, size_t offset) {
    in += offset;
    if constexpr (kSplatNormalOnLoad) {
      px = LoadSplatAs<kBroadcast>(in);
      py = LoadSplatAs<kBroadcast>(in + 4);
      pz = LoadSplatAs<kBroadcast>(in + 8);
      if constexpr (kNormal) {
        nx = LoadSplatAs<kBroadcast>(in + 12);
        ny = LoadSplatAs<kBroadcast>(in + 16);
        nz = LoadSplatAs<kBroadcast>(in + 20);
      }
    } else {
      positionNormal[0] = Load16(in);
      positionNormal[1] = Load16(in + 8);
    }
    // Splatted by shuffles in both forms: four more broadcast registers per vertex loaded ahead would
    // spill, and loading them just before use instead was slower on batches that miss the cache.
    if constexpr (kTangent) tangent = Load16(tangentIn + offset);
    if constexpr (kCopiedBytes > 0) copied.Load(copy + offset);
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

template <bool kBroadcast, bool kNormal, bool kTangent, int kCopiedBytes>
inline void TransformStream(const void* inputStart, const void* inputEnd, const void* copySource, const Matrix4x4f& matrix,
                     void* output, size_t stride, const void* tangentSource) {
  assert(inputStart < inputEnd);
  const float* m = matrix.GetPtr();
  const __m128 c0 = Load16(m), c1 = Load16(m + 4), c2 = Load16(m + 8), c3 = Load16(m + 12);
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* const end = static_cast<const unsigned char*>(inputEnd);
  const unsigned char* copy = static_cast<const unsigned char*>(copySource);
  const unsigned char* tangentIn = static_cast<const unsigned char*>(tangentSource);
  unsigned char* out = static_cast<unsigned char*>(output);

  using Vertex = StreamVertex<kBroadcast, kNormal, kTangent, kCopiedBytes>;
  using Result = StreamResult<kNormal, kTangent, kCopiedBytes>;
  auto transform = [&](const Vertex& v, Result& r) {
    if constexpr (Vertex::kSplatNormalOnLoad) {
      r.position = TransformPoint(c0, c1, c2, c3, v.px, v.py, v.pz);
      if constexpr (kNormal) r.normal = TransformDirection(c0, c1, c2, v.nx, v.ny, v.nz);
    } else {
      const __m128 a = v.positionNormal[0], b = v.positionNormal[1];
      r.position = TransformPoint(c0, c1, c2, c3, Splat<0>(a), Splat<1>(a), Splat<2>(a));
      r.normal = TransformDirection(c0, c1, c2, Splat<3>(a), Splat<2>(b), Splat<3>(b));
    }
    if constexpr (kTangent) r.tangent = TransformTangent(c0, c1, c2, v.tangent);
    if constexpr (kCopiedBytes > 0) r.copied = v.copied;
  };
  // The unused sources may be null: only the ones the kernel reads are advanced.
  auto advance = [&](size_t vertices) {
    in += vertices * stride;
    if constexpr (kCopiedBytes > 0) copy += vertices * stride;
    if constexpr (kTangent) tangentIn += vertices * stride;
  };

  constexpr int kBlock = 4;
  Vertex v;
  Result r;
  v.Load(in, copy, tangentIn, 0);
  while (static_cast<size_t>(end - in) > kBlock * stride) {
#pragma GCC unroll 4
    for (int i = 0; i < kBlock; ++i) {
      transform(v, r);
      // For the block's last vertex this is the first of the next block, which exists: more than four
      // vertices remained.
      v.Load(in, copy, tangentIn, (i + 1) * stride);
      r.template Store<false>(out + i * Result::kOutputBytes);
    }
    advance(kBlock);
    out += kBlock * Result::kOutputBytes;
  }
  for (;;) {
    transform(v, r);
    advance(1);
    if (in == end) break;
    v.Load(in, copy, tangentIn, 0);
    r.template Store<false>(out);
    out += Result::kOutputBytes;
  }
  r.template Store<true>(out);
}

enum SpriteOutput { kSpritePlain, kSpriteNormal, kSpriteNormalTangent };

// Every 16-byte store of a sprite vertex ends inside the same vertex (the colour follows the position or
// the normal), so the last vertex needs no exact form.
template <SpriteOutput kOutput, bool kBroadcast>
inline void TransformSprite(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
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

  __m128 x = LoadSplatAs<kBroadcast>(in), y = LoadSplatAs<kBroadcast>(in + 4), z = LoadSplatAs<kBroadcast>(in + 8);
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
    x = LoadSplatAs<kBroadcast>(in);
    y = LoadSplatAs<kBroadcast>(in + 4);
    z = LoadSplatAs<kBroadcast>(in + 8);
    uv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 12));
    store(out);
    out += kOutputBytes;
  }
  store(out);
}

#if ORVEX_HAS_AVX_KERNELS
template <bool kNormal, bool kTangent, int kCopiedBytes>
ORVEX_AVX_KERNEL void TransformStreamAvx(const void* inputStart, const void* inputEnd, const void* copySource,
                                         const Matrix4x4f& matrix, void* output, size_t stride,
                                         const void* tangentSource) {
  TransformStream<true, kNormal, kTangent, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                                         tangentSource);
}
template <SpriteOutput kOutput>
ORVEX_AVX_KERNEL void TransformSpriteAvx(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                         void* output, uint32_t color) {
  TransformSprite<kOutput, true>(inputStart, inputEnd, matrix, output, color);
}

// Two vertices per 256-bit register, vertices 0 and 2 in one, 1 and 3 in the other: the run's source
// coordinates are splatted once, into the halves of six registers, and each sprite costs four column
// broadcasts (the flips as sign bits on two of them) and two transforms of two vertices. The sums run in
// TransformPoint's order, so every lane rounds as the one-sprite kernel's does. Each column's fourth
// lane (the matrix's bottom row) only reaches the position's fourth lane, which the colour replaces
// before the store, as the one-sprite kernel's later 4-byte store overwrites it. A sprite's 96 bytes
// leave as three 32-byte stores: stores into lines not yet cached are what the loop waits on, and eight
// narrower ones a sprite took twice as long.
ORVEX_AVX_KERNEL void TransformSpriteQuadsAvx(const void* input, const Matrix4x4f* first, size_t matrixStride,
                                              uint32_t flips, uint32_t color, uint32_t count, void* output) {
  const unsigned char* in = static_cast<const unsigned char*>(input);
  // Lanes 0-3: coordinate k of vertex v, lanes 4-7: of vertex v + 2 (a lambda would not be compiled
  // for AVX).
  float coordinates[4][3];
  for (int v = 0; v < 4; ++v) std::memcpy(coordinates[v], in + v * 20, 12);
#define ORVEX_SPRITE_PAIR(v, k) \
  _mm256_setr_ps(coordinates[v][k], coordinates[v][k], coordinates[v][k], coordinates[v][k], \
                 coordinates[v + 2][k], coordinates[v + 2][k], coordinates[v + 2][k], coordinates[v + 2][k])
  const __m256 x02 = ORVEX_SPRITE_PAIR(0, 0), y02 = ORVEX_SPRITE_PAIR(0, 1), z02 = ORVEX_SPRITE_PAIR(0, 2);
  const __m256 x13 = ORVEX_SPRITE_PAIR(1, 0), y13 = ORVEX_SPRITE_PAIR(1, 1), z13 = ORVEX_SPRITE_PAIR(1, 2);
#undef ORVEX_SPRITE_PAIR
  // Texture coordinates in each lane's low 8 bytes: vertices 0 and 2, then 1 and 3.
  __m128i uv[4];
  for (int v = 0; v < 4; ++v) uv[v] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + v * 20 + 12));
  const __m256 uv02 = _mm256_castsi256_ps(_mm256_set_m128i(uv[2], uv[0]));
  const __m256 uv13 = _mm256_castsi256_ps(_mm256_set_m128i(uv[3], uv[1]));
  const __m256 signX = _mm256_castsi256_ps(_mm256_set1_epi32((flips & 1) != 0 ? INT32_MIN : 0));
  const __m256 signY = _mm256_castsi256_ps(_mm256_set1_epi32((flips & 2) != 0 ? INT32_MIN : 0));
  const __m256 packedColor = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(color)));
  const unsigned char* matrix = reinterpret_cast<const unsigned char*>(first);
  unsigned char* out = static_cast<unsigned char*>(output);
  for (uint32_t i = 0; i < count; ++i, out += 96, matrix += matrixStride) {
    const float* m = reinterpret_cast<const float*>(matrix);
    const __m256 c0 = _mm256_xor_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(m)), signX);
    const __m256 c1 = _mm256_xor_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(m + 4)), signY);
    const __m256 c2 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m + 8));
    const __m256 c3 = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(m + 12));
    __m256 p02 = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(c3, _mm256_mul_ps(c0, x02)), _mm256_mul_ps(c1, y02)),
                               _mm256_mul_ps(c2, z02));
    __m256 p13 = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(c3, _mm256_mul_ps(c0, x13)), _mm256_mul_ps(c1, y13)),
                               _mm256_mul_ps(c2, z13));
    p02 = _mm256_blend_ps(p02, packedColor, 0x88);
    p13 = _mm256_blend_ps(p13, packedColor, 0x88);
    // In 16-byte words the sprite is p0 | uv0 p1.xy | p1.zw uv1 | p2 | uv2 p3.xy | p3.zw uv3.
    const __m256 uvThenXY = _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(uv02), _mm256_castps_pd(p13)));
    const __m256 zwThenUv = _mm256_shuffle_ps(p13, uv13, _MM_SHUFFLE(1, 0, 3, 2));
    _mm256_storeu_ps(reinterpret_cast<float*>(out), _mm256_permute2f128_ps(p02, uvThenXY, 0x20));
    _mm256_storeu_ps(reinterpret_cast<float*>(out + 32), _mm256_permute2f128_ps(zwThenUv, p02, 0x30));
    _mm256_storeu_ps(reinterpret_cast<float*>(out + 64), _mm256_permute2f128_ps(uvThenXY, zwThenUv, 0x31));
  }
}

bool CpuHasAvx() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
}
bool CpuHasAvxFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
}
bool CpuHasAvx512Fma() {
  __builtin_cpu_init();
  return CpuHasAvxFma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}
#endif

template <bool kNormal, bool kTangent, int kCopiedBytes>
void TransformStreamEntry(const void* inputStart, const void* inputEnd, const void* copySource,
                          const Matrix4x4f& matrix, void* output, size_t stride, const void* tangentSource) {
#if ORVEX_HAS_AVX_KERNELS
  if (gUseAvx) {
    TransformStreamAvx<kNormal, kTangent, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                                        tangentSource);
    return;
  }
#endif
  TransformStream<false, kNormal, kTangent, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                                          tangentSource);
}
template <SpriteOutput kOutput>
void TransformSpriteEntry(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                          uint32_t color) {
#if ORVEX_HAS_AVX_KERNELS
  if (gUseAvx) {
    TransformSpriteAvx<kOutput>(inputStart, inputEnd, matrix, output, color);
    return;
  }
#endif
  TransformSprite<kOutput, false>(inputStart, inputEnd, matrix, output, color);
}

}  // namespace

namespace simd_kernels {
#if ORVEX_HAS_AVX_KERNELS
bool gUseAvx = CpuHasAvx();
bool gUseFma = CpuHasAvxFma();
bool gUseAvx512 = CpuHasAvx512Fma();
#else
bool gUseAvx = false;
bool gUseFma = false;
bool gUseAvx512 = false;
#endif
}  // namespace simd_kernels

SimdKernelSet GetSimdKernelSet() {
  return gUseAvx512 ? SimdKernelSet::kAvx512
         : gUseFma  ? SimdKernelSet::kAvxFma
         : gUseAvx  ? SimdKernelSet::kAvx
                    : SimdKernelSet::kSse2;
}

bool SetSimdKernelSet(SimdKernelSet set) {
  if (set != SimdKernelSet::kSse2) {
#if ORVEX_HAS_AVX_KERNELS
    const bool avx512 = set == SimdKernelSet::kAvx512;
    const bool fma = avx512 || set == SimdKernelSet::kAvxFma;
    if (avx512 ? !CpuHasAvx512Fma() : fma ? !CpuHasAvxFma() : !CpuHasAvx()) return false;
    gUseAvx = true;
    gUseFma = fma;
    gUseAvx512 = avx512;
    return true;
#else
    return false;
#endif
  }
  gUseAvx = false;
  gUseFma = false;
  gUseAvx512 = false;
  return true;
}

template <int kCopiedBytes>
void TransformVerticesPosition(const void* inputStart, const void* inputEnd, const void* copySource,
                               const Matrix4x4f& matrix, void* output, size_t stride, const void*) {
  TransformStreamEntry<false, false, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride, nullptr);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormal(const void* inputStart, const void* inputEnd, const void* copySource,
                                     const Matrix4x4f& matrix, void* output, size_t stride, const void*) {
  TransformStreamEntry<true, false, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride, nullptr);
}
template <int kCopiedBytes>
void TransformVerticesPositionNormalTangent(const void* inputStart, const void* inputEnd, const void* copySource,
                                            const Matrix4x4f& matrix, void* output, size_t stride,
                                            const void* tangentSource) {
  TransformStreamEntry<true, true, kCopiedBytes>(inputStart, inputEnd, copySource, matrix, output, stride,
                                                 tangentSource);
}

void TransformSpriteVertices(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                             uint32_t color) {
  TransformSpriteEntry<kSpritePlain>(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormal(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color) {
  TransformSpriteEntry<kSpriteNormal>(inputStart, inputEnd, matrix, output, color);
}
void TransformSpriteVerticesNormalTangent(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                          void* output, uint32_t color) {
  TransformSpriteEntry<kSpriteNormalTangent>(inputStart, inputEnd, matrix, output, color);
}

void TransformSpriteQuads(const void* input, const Matrix4x4f* first, size_t matrixStride, uint32_t flips,
                          uint32_t color, uint32_t count, void* output) {
#if ORVEX_HAS_AVX_KERNELS
  if (gUseAvx) {
    TransformSpriteQuadsAvx(input, first, matrixStride, flips, color, count, output);
    return;
  }
#endif
  const unsigned char* end = static_cast<const unsigned char*>(input) + 80;
  const unsigned char* matrix = reinterpret_cast<const unsigned char*>(first);
  for (uint32_t i = 0; i < count; ++i, matrix += matrixStride)
    TransformSprite<kSpritePlain, false>(input, end, MirrorSpriteColumns(*reinterpret_cast<const Matrix4x4f*>(matrix), flips),
                                         static_cast<unsigned char*>(output) + i * 96, color);
}

#else  // no SSE2: the scalar loops are the kernels

SimdKernelSet GetSimdKernelSet() { return SimdKernelSet::kSse2; }
bool SetSimdKernelSet(SimdKernelSet set) { return set == SimdKernelSet::kSse2; }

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
void TransformSpriteQuads(const void* input, const Matrix4x4f* first, size_t matrixStride, uint32_t flips,
                          uint32_t color, uint32_t count, void* output) {
  const unsigned char* end = static_cast<const unsigned char*>(input) + 80;
  const unsigned char* matrix = reinterpret_cast<const unsigned char*>(first);
  for (uint32_t i = 0; i < count; ++i, matrix += matrixStride)
    TransformSpriteVerticesScalar(input, end, MirrorSpriteColumns(*reinterpret_cast<const Matrix4x4f*>(matrix), flips),
                                  static_cast<unsigned char*>(output) + i * 96, color);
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
