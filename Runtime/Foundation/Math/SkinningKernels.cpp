// SSE2 skinning kernels and matrix-array products. The blended matrix is built column by column (one
// multiply and up to three multiply-adds per column) and applied like the vertex transforms. As there,
// the loop is software-pipelined: the next vertex's influence record, its first bone matrix and its
// stream values are loaded before the current vertex is stored, the loop end is the only branch, and
// the last vertex is stored after the loop with exact-size stores. Where the CPU has AVX the skinning
// loops run in their broadcast form (see SimdKernelHelpers.h): weights and the coordinates of positions
// and normals are read with broadcast loads instead of being splatted by shuffles, and the bones are
// blended two columns per 256-bit operation. Where the CPU also has fused multiply-adds the same
// broadcast form is compiled a third time with each multiply and add fused: the loop is bound by the
// instructions it issues per vertex, and fusing drops about a third of them (its results then differ from
// the other builds in the last bits). Where the CPU has AVX-512 a fourth build, written apart with
// intrinsics, blends a whole matrix per 512-bit register (see SimdKernelHelpers.h). The matrix products
// have only one build: their splats are of values in registers.
#include "Runtime/Foundation/Math/SkinningKernels.h"

#include <cassert>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>

#include "Runtime/Foundation/Math/SimdKernelHelpers.h"

namespace {

using namespace simd_kernels;

struct Columns {
  __m128 c0, c1, c2, c3;
  void Load(const float* m) {
    c0 = Load16(m);
    c1 = Load16(m + 4);
    c2 = Load16(m + 8);
    c3 = Load16(m + 12);
  }
  void Store(float* m) const {
    _mm_storeu_ps(m, c0);
    _mm_storeu_ps(m + 4, c1);
    _mm_storeu_ps(m + 8, c2);
    _mm_storeu_ps(m + 12, c3);
  }
};

// One column of l · r: l's columns weighted by the four elements of r's column.
inline __m128 MultiplyColumn(const Columns& l, __m128 r) {
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(l.c0, Splat<0>(r)), _mm_mul_ps(l.c1, Splat<1>(r))),
                               _mm_mul_ps(l.c2, Splat<2>(r))),
                    _mm_mul_ps(l.c3, Splat<3>(r)));
}
inline Columns Multiply(const Columns& l, const Columns& r) {
  return {MultiplyColumn(l, r.c0), MultiplyColumn(l, r.c1), MultiplyColumn(l, r.c2), MultiplyColumn(l, r.c3)};
}

// Eight floats in generic vector form: two matrix columns. Written with the compiler's vector extension
// rather than intrinsics so the templates shared with the SSE2 build compile there too; only the AVX
// entries, compiled for AVX, instantiate the code that uses it, and there it is one 256-bit register.
// The helpers pass it by value; they are only ever inlined into the AVX entries, so no call with it
// crosses the non-AVX calling convention the compiler warns about.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef float Wide __attribute__((vector_size(32)));
typedef float Narrow __attribute__((vector_size(16)));
inline Wide LoadWide(const float* p) {
  Wide v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
// A weight splatted across all eight lanes by one broadcast load, spelled as the instruction for the
// reason LoadBroadcast gives; left to itself the compiler broadcasts into 128 bits and then inserts the
// upper half, one more instruction per weight.
inline Wide LoadBroadcastWide(const float* p) {
#if !ORVEX_WRITTEN_OUT_LOADS
  const float w = *p;
  return Wide{w, w, w, w, w, w, w, w};
#else
  Wide v;
  __asm__("vbroadcastss %1, %0" : "=x"(v) : "m"(*p));
  return v;
#endif
}
// Lanes x, y, z of xyz and lane w of the 16 bytes at p, in one blend that reads its second operand from
// memory (bitwise, so the sign of a tangent is kept bit for bit). The broadcast form only.
inline __m128 WithWFrom(__m128 xyz, const unsigned char* p) {
#if !ORVEX_WRITTEN_OUT_LOADS
  return WithW(xyz, Load16(p));
#else
  __m128 v;
  __asm__("vblendps $8, %2, %1, %0" : "=x"(v) : "x"(xyz), "m"(*reinterpret_cast<const Narrow*>(p)));
  return v;
#endif
}
inline __m128 LowHalf(Wide v) { return __m128(Narrow(__builtin_shufflevector(v, v, 0, 1, 2, 3))); }
inline __m128 HighHalf(Wide v) { return __m128(Narrow(__builtin_shufflevector(v, v, 4, 5, 6, 7))); }

// kBroadcast: the broadcast form; the weights are then broadcast from the record when blended.
template <bool kBroadcast, int kBones, int kChannels>
struct SkinVertex {
  using Influence = typename InfluenceOf<kBones>::Type;
  static constexpr bool kSplatNormalOnLoad = kBroadcast || kChannels == 1;
  Columns first;                // the first bone's matrix, loaded with the record
  Wide firstLow, firstHigh;     // the same, as the broadcast form's two halves (columns 0-1 and 2-3)
  const float* others[kBones];  // every bone of the record (unused with one bone); [0] only feeds `first`
  __m128 weights;               // SSE2 form
  const float* weightSource;    // broadcast form
  __m128 px, py, pz;            // splatted as loaded: one channel, or the broadcast form
  __m128 nx, ny, nz;            // the broadcast form's normal
  __m128 positionNormal[2];     // SSE2 with two or three channels: splatted when used
  __m128 tangent;               // SSE2 form: splatted by shuffles (see the vertex transforms)
  __m128 tx, ty, tz;            // broadcast form: splatted as loaded, w blended in from memory when stored
  const unsigned char* tangentSource;  // broadcast form

  void Load(const Matrix4x4f* bones, const Influence* influence, const unsigned char* in) {
    if constexpr (kBones == 1) {
      first.Load(bones[influence->boneIndex].GetPtr());
    } else {
      // Spelled out rather than looped: a loop here would be a branch per vertex.
      others[0] = bones[influence->boneIndex[0]].GetPtr();
      others[1] = bones[influence->boneIndex[1]].GetPtr();
      if constexpr (kBones == 4) {
        others[2] = bones[influence->boneIndex[2]].GetPtr();
        others[3] = bones[influence->boneIndex[3]].GetPtr();
      }
      if constexpr (kBroadcast) {
        weightSource = influence->weight;
      } else if constexpr (kBones == 2) {
        weights = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(influence->weight)));
      } else {
        weights = Load16(influence->weight);
      }
      if constexpr (kBroadcast) {
        firstLow = LoadWide(others[0]);
        firstHigh = LoadWide(others[0] + 8);
      } else {
        first.Load(others[0]);
      }
    }
    if constexpr (kSplatNormalOnLoad) {
      px = LoadSplatAs<kBroadcast>(in);
      py = LoadSplatAs<kBroadcast>(in + 4);
      pz = LoadSplatAs<kBroadcast>(in + 8);
      if constexpr (kChannels >= 2) {
        nx = LoadSplatAs<kBroadcast>(in + 12);
        ny = LoadSplatAs<kBroadcast>(in + 16);
        nz = LoadSplatAs<kBroadcast>(in + 20);
      }
    } else {
      // Two overlapping loads cover exactly the 24 bytes of position and normal; kept unsplatted, the
      // vertex loaded ahead holds two registers instead of six.
      positionNormal[0] = Load16(in);      // x, y, z, normal x
      positionNormal[1] = Load16(in + 8);  // z, normal x, y, z
    }
    if constexpr (kChannels == 3) {
      if constexpr (kBroadcast) {
        tx = LoadBroadcast(in + 24);
        ty = LoadBroadcast(in + 28);
        tz = LoadBroadcast(in + 32);
        tangentSource = in + 24;
      } else {
        tangent = Load16(in + 24);
      }
    }
  }

  template <int kBone>
  __m128 Weight() const {
    if constexpr (kBroadcast) {
      return LoadSplatAs<true>(reinterpret_cast<const unsigned char*>(weightSource + kBone));
    } else {
      return Splat<kBone>(weights);
    }
  }

  Columns Blend() const {
    if constexpr (kBones == 1) {
      return first;
    } else if constexpr (kBroadcast) {
      // Two columns per operation: each lane sees the same multiplies and adds in the same order as the
      // SSE2 form below, so the bits agree, with half the loads and arithmetic instructions.
      auto weight = [this](int bone) { return LoadBroadcastWide(weightSource + bone); };
      const Wide w0 = weight(0), w1 = weight(1);
      Wide low = firstLow * w0, high = firstHigh * w0;
      low = low + LoadWide(others[1]) * w1;
      high = high + LoadWide(others[1] + 8) * w1;
      if constexpr (kBones == 4) {
        const Wide w2 = weight(2), w3 = weight(3);
        low = low + LoadWide(others[2]) * w2;
        high = high + LoadWide(others[2] + 8) * w2;
        low = low + LoadWide(others[3]) * w3;
        high = high + LoadWide(others[3] + 8) * w3;
      }
      return {LowHalf(low), HighHalf(low), LowHalf(high), HighHalf(high)};
    } else {
      const __m128 w0 = Weight<0>(), w1 = Weight<1>();
      Columns m = {_mm_mul_ps(first.c0, w0), _mm_mul_ps(first.c1, w0), _mm_mul_ps(first.c2, w0),
                   _mm_mul_ps(first.c3, w0)};
      auto add = [&m](const float* bone, __m128 w) {
        m.c0 = _mm_add_ps(m.c0, _mm_mul_ps(Load16(bone), w));
        m.c1 = _mm_add_ps(m.c1, _mm_mul_ps(Load16(bone + 4), w));
        m.c2 = _mm_add_ps(m.c2, _mm_mul_ps(Load16(bone + 8), w));
        m.c3 = _mm_add_ps(m.c3, _mm_mul_ps(Load16(bone + 12), w));
      };
      add(others[1], w1);
      if constexpr (kBones == 4) {
        add(others[2], Weight<2>());
        add(others[3], Weight<3>());
      }
      return m;
    }
  }
};

template <int kChannels>
struct SkinResult {
  __m128 position, normal, tangent;

  template <bool kLast>
  void Store(unsigned char* out) const {
    if constexpr (kLast) {
      Store12(out, position);
      if constexpr (kChannels >= 2) Store12(out + 12, normal);
    } else {
      Store16(out, position);
      if constexpr (kChannels >= 2) Store16(out + 12, normal);
    }
    if constexpr (kChannels == 3) Store16(out + 24, tangent);
  }
};

template <bool kBroadcast, int kBones, int kChannels>
inline void Skin(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
          const typename InfluenceOf<kBones>::Type* influences, void* output) {
  static_assert(kChannels >= 1 && kChannels <= 3, "position; position, normal; position, normal, tangent");
  assert(inputStart < inputEnd);
  constexpr size_t kVertexBytes = kChannels == 1 ? 12 : kChannels == 2 ? 24 : 40;
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const unsigned char* const end = static_cast<const unsigned char*>(inputEnd);
  unsigned char* out = static_cast<unsigned char*>(output);

  using Vertex = SkinVertex<kBroadcast, kBones, kChannels>;
  Vertex v;
  SkinResult<kChannels> r;
  v.Load(bones, influences, in);
  for (;;) {
    const Columns m = v.Blend();
    if constexpr (Vertex::kSplatNormalOnLoad) {
      r.position = TransformPoint(m.c0, m.c1, m.c2, m.c3, v.px, v.py, v.pz);
      if constexpr (kChannels >= 2) r.normal = TransformDirection(m.c0, m.c1, m.c2, v.nx, v.ny, v.nz);
    } else {
      const __m128 a = v.positionNormal[0], b = v.positionNormal[1];
      r.position = TransformPoint(m.c0, m.c1, m.c2, m.c3, Splat<0>(a), Splat<1>(a), Splat<2>(a));
      r.normal = TransformDirection(m.c0, m.c1, m.c2, Splat<3>(a), Splat<2>(b), Splat<3>(b));
    }
    if constexpr (kChannels == 3) {
      if constexpr (kBroadcast) {
        r.tangent = WithWFrom(TransformDirection(m.c0, m.c1, m.c2, v.tx, v.ty, v.tz), v.tangentSource);
      } else {
        r.tangent = TransformTangent(m.c0, m.c1, m.c2, v.tangent);
      }
    }
    in += kVertexBytes;
    if (in == end) break;
    ++influences;
    v.Load(bones, influences, in);
    r.template Store<false>(out);
    out += kVertexBytes;
  }
  r.template Store<true>(out);
}

#if ORVEX_HAS_AVX_KERNELS
template <int kBones, int kChannels>
ORVEX_AVX_KERNEL void SkinAvx(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                              const typename InfluenceOf<kBones>::Type* influences, void* output) {
  Skin<true, kBones, kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kBones, int kChannels>
ORVEX_AVX_FMA_KERNEL void SkinAvxFma(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                                     const typename InfluenceOf<kBones>::Type* influences, void* output) {
  Skin<true, kBones, kChannels>(bones, inputStart, inputEnd, influences, output);
}

// The AVX-512 build (see SimdKernelHelpers.h). Every element of the blended matrix is the fused chain
// w0·B0 (+ w1·B1 (+ w2·B2 + w3·B3)), each transform the fused chain c3 + c0·x + c1·y + c2·z (a direction
// without c3), the tangent's sign copied bitwise.

// The blended matrix of one influence record, a whole matrix a register. A matrix is 64 bytes: an index
// becomes its offset by a shift (indices are never negative: they name bones of the array).
template <int kBones>
ORVEX_AVX512_KERNEL inline __m512 BlendBones512(const unsigned char* bones,
                                                const typename InfluenceOf<kBones>::Type* influence) {
  auto bone = [bones](int32_t index) ORVEX_AVX512_KERNEL {
    return _mm512_loadu_ps(bones + (static_cast<uint64_t>(static_cast<uint32_t>(index)) << 6));
  };
  if constexpr (kBones == 1) {
    return bone(influence->boneIndex);
  } else {
    const float* w = influence->weight;
    const int32_t* index = influence->boneIndex;
    __m512 m = _mm512_mul_ps(bone(index[0]), _mm512_set1_ps(w[0]));
    m = _mm512_fmadd_ps(bone(index[1]), _mm512_set1_ps(w[1]), m);
    if constexpr (kBones == 4) {
      m = _mm512_fmadd_ps(bone(index[2]), _mm512_set1_ps(w[2]), m);
      m = _mm512_fmadd_ps(bone(index[3]), _mm512_set1_ps(w[3]), m);
    }
    return m;
  }
}

// One vertex at a time, count >= 1: the columns of the blended matrix taken apart into 128-bit registers
// and each coordinate's broadcast folded into the multiply-add that reads it. Vertices but the last store
// 16 bytes per position and normal (the surplus lands where the next field or vertex is stored
// afterwards); the last stores exactly its bytes.
template <int kBones, int kChannels>
ORVEX_AVX512_KERNEL void SkinAvx512EachVertex(const unsigned char* base, const unsigned char* in, size_t count,
                                              const typename InfluenceOf<kBones>::Type* influences, float* out) {
  constexpr size_t kVertexFloats = kChannels == 1 ? 3 : kChannels == 2 ? 6 : 10;
  // The stream is read through memcpy and unaligned loads only, as in the other builds: its address need
  // not be float-aligned. The broadcasts still fold into the multiply-adds.
  const unsigned char* const last = in + 4 * kVertexFloats * (count - 1);
  auto at = [&in](int i) {
    float v;
    std::memcpy(&v, in + 4 * i, sizeof(v));
    return v;
  };
  for (;; in += 4 * kVertexFloats, out += kVertexFloats, ++influences) {
    const __m512 m = BlendBones512<kBones>(base, influences);
    // The columns taken apart as generic vectors: the extracting and casting intrinsics leave lanes
    // undefined, which trips the compiler's uninitialised-value warning.
    const __m128 c0 = __m128(Narrow(__builtin_shufflevector(m, m, 0, 1, 2, 3)));
    const __m128 c1 = __m128(Narrow(__builtin_shufflevector(m, m, 4, 5, 6, 7)));
    const __m128 c2 = __m128(Narrow(__builtin_shufflevector(m, m, 8, 9, 10, 11)));
    const __m128 c3 = __m128(Narrow(__builtin_shufflevector(m, m, 12, 13, 14, 15)));
    const __m128 position = _mm_fmadd_ps(
        c2, _mm_set1_ps(at(2)), _mm_fmadd_ps(c1, _mm_set1_ps(at(1)), _mm_fmadd_ps(c0, _mm_set1_ps(at(0)), c3)));
    __m128 normal = position, tangent = position;
    if constexpr (kChannels >= 2)
      normal = _mm_fmadd_ps(c2, _mm_set1_ps(at(5)),
                            _mm_fmadd_ps(c1, _mm_set1_ps(at(4)), _mm_mul_ps(c0, _mm_set1_ps(at(3)))));
    if constexpr (kChannels == 3)
      tangent = _mm_blend_ps(_mm_fmadd_ps(c2, _mm_set1_ps(at(8)),
                                          _mm_fmadd_ps(c1, _mm_set1_ps(at(7)), _mm_mul_ps(c0, _mm_set1_ps(at(6))))),
                             _mm_loadu_ps(reinterpret_cast<const float*>(in + 24)), 8);
    if (in == last) {
      auto store12 = [](float* p, __m128 v) ORVEX_AVX512_KERNEL {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
        _mm_store_ss(p + 2, _mm_movehl_ps(v, v));
      };
      store12(out, position);
      if constexpr (kChannels >= 2) store12(out + 3, normal);
      if constexpr (kChannels == 3) _mm_storeu_ps(out + 6, tangent);
      return;
    }
    _mm_storeu_ps(out, position);
    if constexpr (kChannels >= 2) _mm_storeu_ps(out + 3, normal);
    if constexpr (kChannels == 3) _mm_storeu_ps(out + 6, tangent);
  }
}

// Lane groups (128 bits) of x and y as the selector picks them, and the lanes of x as the indices pick
// them. Through the masked forms with every lane selected: the plain intrinsics start from an undefined
// register, which trips the compiler's uninitialised-value warning.
template <int kSelector>
ORVEX_AVX512_KERNEL inline __m512 ShuffleGroups(__m512 x, __m512 y) {
  return _mm512_mask_shuffle_f32x4(x, 0xFFFF, x, y, kSelector);
}
ORVEX_AVX512_KERNEL inline __m512 PermuteLanes(__m512i indices, __m512 x) {
  return _mm512_mask_permutexvar_ps(x, 0xFFFF, indices, x);
}

// Position, normal and tangent four vertices at a time (160 bytes in and out). One vertex at a time the
// loop is bound by its multiply-adds: nine 128-bit ones a vertex, a quarter of their lanes idle, on top of
// the blend. Here three 512-bit registers hold the twelve outputs of the four vertices A-D, one a 128-bit
// lane group: (position A, normal A, position B, normal B), the same for C and D, and the four tangents.
// Each takes three multiply-adds: a column of the blended matrices placed in every group of its vertex
// (one shuffle of two matrices), times the coordinate of that group's output placed across the group
// (one permute of the stream's floats). The tangent's sign rides in the lanes its last multiply-add
// leaves alone, and three permutes pack the registers back into the stream's layout. The next four
// matrices are blended before these four are transformed, so the bone loads run ahead of the shuffles.
//
// GCC is asked to schedule this loop before allocating registers: left in source order, each quad's
// blends issue as one run of loads and multiply-adds and its transforms as one run of shuffles, so one
// port idles while the other queues (about 6 % slower in the skinning bench).
#if defined(__GNUC__) && !defined(__clang__)
#define ORVEX_SCHEDULED __attribute__((optimize("schedule-insns", "sched-pressure")))
#else
#define ORVEX_SCHEDULED
#endif
template <int kBones>
ORVEX_SCHEDULED ORVEX_AVX512_KERNEL void SkinAvx512FourVertices(const unsigned char* base, const unsigned char* in,
                                                                size_t quads,
                                                                const typename InfluenceOf<kBones>::Type* influences,
                                                                float* out) {
  // Lane group g of a register from four 32-bit indices, a for group 0 to d for group 3.
  auto groups = [](int a, int b, int c, int d) ORVEX_AVX512_KERNEL {
    return _mm512_set_epi32(d, d, d, d, c, c, c, c, b, b, b, b, a, a, a, a);
  };
  // The stream's floats of a quad: A 0-9, B 10-19, C 20-29, D 30-39, each position 0-2, normal 3-5,
  // tangent 6-9. Positions and normals of A and B come from floats 0-15 and of C and D from floats 20-35,
  // at the same places; the tangents from floats 6-21 (indices 0-15) and 24-39 (indices 16-31).
  const __m512i xs = groups(0, 3, 10, 13), ys = groups(1, 4, 11, 14), zs = groups(2, 5, 12, 15);
  const __m512i tangentXs = groups(0, 10, 18, 28), tangentYs = groups(1, 11, 19, 29);
  // The z coordinates, and in each group's last lane the tangent's sign.
  const __m512i tangentZs = _mm512_set_epi32(31, 30, 30, 30, 21, 20, 20, 20, 13, 12, 12, 12, 3, 2, 2, 2);
  // Floats 0-15, 16-31 and 32-39 of the quad from the registers (indices 0-15) and the tangents (16-31).
  const __m512i packed0 = _mm512_set_epi32(14, 13, 12, 10, 9, 8, 19, 18, 17, 16, 6, 5, 4, 2, 1, 0);
  const __m512i packed1 = _mm512_set_epi32(9, 8, 27, 26, 25, 24, 6, 5, 4, 2, 1, 0, 23, 22, 21, 20);
  const __m512i packed2 = _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 31, 30, 29, 28, 14, 13, 12, 10);
  auto transform = [&](__m512 a, __m512 b, __m512 c, __m512 d) ORVEX_AVX512_KERNEL {
    const float* f = reinterpret_cast<const float*>(in);
    __m512 ab = _mm512_loadu_ps(f), cd = _mm512_loadu_ps(f + 20), t0 = _mm512_loadu_ps(f + 6),
           t1 = _mm512_loadu_ps(f + 24);
    // Each of these overlapping loads feeds three permutes; left to itself the compiler reads each three
    // times, as a memory operand of every permute.
    __asm__("" : "+v"(ab), "+v"(cd), "+v"(t0), "+v"(t1));
    const __m512 ab0 = ShuffleGroups<0x00>(a, b), ab1 = ShuffleGroups<0x55>(a, b),
                 ab2 = ShuffleGroups<0xAA>(a, b);
    const __m512 cd0 = ShuffleGroups<0x00>(c, d), cd1 = ShuffleGroups<0x55>(c, d),
                 cd2 = ShuffleGroups<0xAA>(c, d);
    // The translation in the position groups, zero in the normal groups.
    __m512 abOut = _mm512_maskz_shuffle_f32x4(0x0F0F, a, b, 0xFF);
    __m512 cdOut = _mm512_maskz_shuffle_f32x4(0x0F0F, c, d, 0xFF);
    abOut = _mm512_fmadd_ps(ab0, PermuteLanes(xs, ab), abOut);
    cdOut = _mm512_fmadd_ps(cd0, PermuteLanes(xs, cd), cdOut);
    abOut = _mm512_fmadd_ps(ab1, PermuteLanes(ys, ab), abOut);
    cdOut = _mm512_fmadd_ps(cd1, PermuteLanes(ys, cd), cdOut);
    abOut = _mm512_fmadd_ps(ab2, PermuteLanes(zs, ab), abOut);
    cdOut = _mm512_fmadd_ps(cd2, PermuteLanes(zs, cd), cdOut);
    // Groups 0 and 2 of the column pairs: the column of A, B, C and D.
    __m512 tangents =
        _mm512_mul_ps(ShuffleGroups<0x88>(ab0, cd0), _mm512_permutex2var_ps(t0, tangentXs, t1));
    tangents =
        _mm512_fmadd_ps(ShuffleGroups<0x88>(ab1, cd1), _mm512_permutex2var_ps(t0, tangentYs, t1), tangents);
    tangents = _mm512_mask_fmadd_ps(_mm512_permutex2var_ps(t0, tangentZs, t1), 0x7777,
                                    ShuffleGroups<0x88>(ab2, cd2), tangents);
    _mm512_storeu_ps(out, _mm512_permutex2var_ps(abOut, packed0, tangents));
    _mm512_storeu_ps(out + 16, _mm512_permutex2var_ps(cdOut, packed1, tangents));
    const __m512 last = _mm512_permutex2var_ps(cdOut, packed2, tangents);
    _mm256_storeu_ps(out + 32, __m256(Wide(__builtin_shufflevector(last, last, 0, 1, 2, 3, 4, 5, 6, 7))));
  };
  __m512 a = BlendBones512<kBones>(base, influences), b = BlendBones512<kBones>(base, influences + 1),
         c = BlendBones512<kBones>(base, influences + 2), d = BlendBones512<kBones>(base, influences + 3);
  for (; quads > 1; --quads, in += 160, out += 40) {
    influences += 4;
    const __m512 nextA = BlendBones512<kBones>(base, influences), nextB = BlendBones512<kBones>(base, influences + 1),
                 nextC = BlendBones512<kBones>(base, influences + 2),
                 nextD = BlendBones512<kBones>(base, influences + 3);
    transform(a, b, c, d);
    a = nextA;
    b = nextB;
    c = nextC;
    d = nextD;
  }
  transform(a, b, c, d);
}

template <int kBones, int kChannels>
ORVEX_AVX512_KERNEL void SkinAvx512(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                                    const typename InfluenceOf<kBones>::Type* influences, void* output) {
  static_assert(kChannels >= 1 && kChannels <= 3, "position; position, normal; position, normal, tangent");
  assert(inputStart < inputEnd);
  constexpr size_t kVertexBytes = kChannels == 1 ? 12 : kChannels == 2 ? 24 : 40;
  const unsigned char* in = static_cast<const unsigned char*>(inputStart);
  const size_t count = static_cast<size_t>(static_cast<const unsigned char*>(inputEnd) - in) / kVertexBytes;
  const unsigned char* const base = reinterpret_cast<const unsigned char*>(bones);
  float* out = static_cast<float*>(output);
  size_t done = 0;
  if constexpr (kChannels == 3) {
    if (count >= 4) {
      SkinAvx512FourVertices<kBones>(base, in, count / 4, influences, out);
      done = count & ~static_cast<size_t>(3);
    }
  }
  if (done < count)
    SkinAvx512EachVertex<kBones, kChannels>(base, in + kVertexBytes * done, count - done, influences + done,
                                            out + kVertexBytes / 4 * done);
}
#endif

template <int kBones, int kChannels>
void SkinEntry(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
               const typename InfluenceOf<kBones>::Type* influences, void* output) {
#if ORVEX_HAS_AVX_KERNELS
  if (gUseAvx512) {
    SkinAvx512<kBones, kChannels>(bones, inputStart, inputEnd, influences, output);
    return;
  }
  if (gUseFma) {
    SkinAvxFma<kBones, kChannels>(bones, inputStart, inputEnd, influences, output);
    return;
  }
  if (gUseAvx) {
    SkinAvx<kBones, kChannels>(bones, inputStart, inputEnd, influences, output);
    return;
  }
#endif
  Skin<false, kBones, kChannels>(bones, inputStart, inputEnd, influences, output);
}

}  // namespace

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count) {
  assert(count > 0);
  Columns l, r;
  l.Load(a[0].GetPtr());
  r.Load(b[0].GetPtr());
  for (size_t i = 0;;) {
    const Columns product = Multiply(l, r);
    if (++i == count) {
      product.Store(out[i - 1].GetPtr());
      return;
    }
    l.Load(a[i].GetPtr());
    r.Load(b[i].GetPtr());
    product.Store(out[i - 1].GetPtr());
  }
}

#if ORVEX_HAS_AVX_KERNELS
namespace {

// One column of l · r with fused multiply-adds, r's column read element by element from memory: each
// element's broadcast folds into the multiply-add that uses it, so no shuffle is issued.
ORVEX_AVX_FMA_KERNEL inline __m128 MultiplyColumnFma(__m128 l0, __m128 l1, __m128 l2, __m128 l3, const float* r) {
  auto splat = [](const float* p) ORVEX_AVX_FMA_KERNEL {
    float v;
    std::memcpy(&v, p, sizeof(v));
    return _mm_set1_ps(v);
  };
  return _mm_fmadd_ps(l3, splat(r + 3), _mm_fmadd_ps(l2, splat(r + 2), _mm_fmadd_ps(l1, splat(r + 1), _mm_mul_ps(l0, splat(r)))));
}

// The skin matrices of a frame: base · a[i] · b[i] as 32 multiply-adds a matrix whose operands come from
// memory, where the plain build spends 32 shuffles on splatting them. a[i] is read whole before out[i]
// is written, so out may be a.
ORVEX_AVX_FMA_KERNEL void MultiplyMatrixArrayWithBaseFma(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                                         Matrix4x4f* out, size_t count) {
  const float* k = base.GetPtr();
  const __m128 k0 = _mm_loadu_ps(k), k1 = _mm_loadu_ps(k + 4), k2 = _mm_loadu_ps(k + 8), k3 = _mm_loadu_ps(k + 12);
  for (size_t i = 0; i < count; ++i) {
    const float* l = a[i].GetPtr();
    const __m128 x0 = MultiplyColumnFma(k0, k1, k2, k3, l), x1 = MultiplyColumnFma(k0, k1, k2, k3, l + 4),
                 x2 = MultiplyColumnFma(k0, k1, k2, k3, l + 8), x3 = MultiplyColumnFma(k0, k1, k2, k3, l + 12);
    const float* r = b[i].GetPtr();
    const __m128 o0 = MultiplyColumnFma(x0, x1, x2, x3, r), o1 = MultiplyColumnFma(x0, x1, x2, x3, r + 4),
                 o2 = MultiplyColumnFma(x0, x1, x2, x3, r + 8), o3 = MultiplyColumnFma(x0, x1, x2, x3, r + 12);
    float* to = out[i].GetPtr();
    _mm_storeu_ps(to, o0);
    _mm_storeu_ps(to + 4, o1);
    _mm_storeu_ps(to + 8, o2);
    _mm_storeu_ps(to + 12, o3);
  }
}

}  // namespace
#endif

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count) {
  assert(count > 0);
#if ORVEX_HAS_AVX_KERNELS
  if (gUseFma) {
    MultiplyMatrixArrayWithBaseFma(base, a, b, out, count);
    return;
  }
#endif
  Columns baseColumns, l, r;
  baseColumns.Load(base.GetPtr());
  l.Load(a[0].GetPtr());
  r.Load(b[0].GetPtr());
  for (size_t i = 0;;) {
    const Columns product = Multiply(Multiply(baseColumns, l), r);
    if (++i == count) {
      product.Store(out[i - 1].GetPtr());
      return;
    }
    // a[i] is in registers before out[i - 1] is written: with out == a the next bone is read intact.
    l.Load(a[i].GetPtr());
    r.Load(b[i].GetPtr());
    product.Store(out[i - 1].GetPtr());
  }
}

template <int kChannels>
void SkinVertices1Bone(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                       const BoneInfluence1* influences, void* output) {
  SkinEntry<1, kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kChannels>
void SkinVertices2Bones(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                        const BoneInfluence2* influences, void* output) {
  SkinEntry<2, kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kChannels>
void SkinVertices4Bones(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                        const BoneInfluence4* influences, void* output) {
  SkinEntry<4, kChannels>(bones, inputStart, inputEnd, influences, output);
}

#else  // no SSE2: the scalar loops are the kernels

void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* out, size_t count) {
  MultiplyMatrixArray4x4Scalar(a, b, out, count);
}
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                    Matrix4x4f* out, size_t count) {
  MultiplyMatrixArrayWithBase4x4Scalar(base, a, b, out, count);
}
template <int kChannels>
void SkinVertices1Bone(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                       const BoneInfluence1* influences, void* output) {
  SkinVertices1BoneScalar<kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kChannels>
void SkinVertices2Bones(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                        const BoneInfluence2* influences, void* output) {
  SkinVertices2BonesScalar<kChannels>(bones, inputStart, inputEnd, influences, output);
}
template <int kChannels>
void SkinVertices4Bones(const Matrix4x4f* bones, const void* inputStart, const void* inputEnd,
                        const BoneInfluence4* influences, void* output) {
  SkinVertices4BonesScalar<kChannels>(bones, inputStart, inputEnd, influences, output);
}

#endif

#define ORVEX_INSTANTIATE_SKINNING(channels)                                                                     \
  template void SkinVertices1Bone<channels>(const Matrix4x4f*, const void*, const void*, const BoneInfluence1*,  \
                                            void*);                                                              \
  template void SkinVertices2Bones<channels>(const Matrix4x4f*, const void*, const void*, const BoneInfluence2*, \
                                             void*);                                                             \
  template void SkinVertices4Bones<channels>(const Matrix4x4f*, const void*, const void*, const BoneInfluence4*, \
                                             void*);
ORVEX_INSTANTIATE_SKINNING(kSkinPosition)
ORVEX_INSTANTIATE_SKINNING(kSkinPositionNormal)
ORVEX_INSTANTIATE_SKINNING(kSkinPositionNormalTangent)
#undef ORVEX_INSTANTIATE_SKINNING
