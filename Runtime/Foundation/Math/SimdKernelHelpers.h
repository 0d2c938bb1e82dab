#pragma once
// Shared pieces of the SSE2 vertex and skinning kernels. Every access goes through unaligned-safe
// intrinsics or memcpy: vertex streams have arbitrary strides and matrices are only 4-byte aligned.
// Internal to the Math kernels; not part of their interface.
//
// Each kernel is built twice from the same source: once as plain SSE2 and once with the AVX encoding
// (still separate multiplies and adds in the same order per lane, so both produce the same bits; only
// the skinning blend widens to 256-bit registers, two matrix columns per operation). The AVX
// build is the same template instantiated with `kBroadcast` set and wrapped in an entry point marked
// ORVEX_AVX_KERNEL, which compiles that entry and everything inlined into it for AVX: there a splat
// read from memory is a single broadcast load instead of a load and a shuffle. The loops are bound by
// the number of instructions the core issues per vertex, so one fewer per coordinate shows directly.
// Nothing outside those entries is compiled for AVX, so no
// AVX instruction can leak into code shared with the SSE2 path. The entry points pick the build per
// call from a flag set once at start-up (it reads false before that, which selects SSE2: safe
// everywhere).
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ORVEX_HAS_AVX_KERNELS 1
// No "fma": fused multiply-adds would round differently from the SSE2 build, so the compiler must not
// contract the multiplies and adds of the AVX build either.
#define ORVEX_AVX_KERNEL __attribute__((target("avx"), flatten))
// The skinning loops' third build: the same source with each multiply followed by an add contracted into
// one fused multiply-add. Half the arithmetic instructions of the blend and the transforms, and shorter
// chains from the bone loads to the stores; the results round once per multiply-add instead of twice.
#define ORVEX_AVX_FMA_KERNEL __attribute__((target("avx,fma"), optimize("fp-contract=fast"), flatten))
// The skinning loops' fourth build, where the CPU also has AVX-512 (foundation and vector-length forms).
// Written with intrinsics rather than shared with the templates below: the blend of four bones takes
// four 512-bit multiply-adds (a whole matrix a register). One vertex at a time each coordinate's
// broadcast folds into the multiply-add that reads it; a stream with normals and tangents goes four
// vertices at a time, each output a 128-bit lane group of three 512-bit registers. The 4-bone, 3-channel
// loop then issues about 29 instructions and 13 loads a vertex, against 57 and 26 in the third build.
// Its multiply-adds are fused as in the third build, though not always paired the same way, so it is
// held to the same tolerance of the scalar loop rather than to the third build's bits.
#define ORVEX_AVX512_KERNEL __attribute__((target("avx,avx2,fma,avx512f,avx512vl")))
#else
#define ORVEX_HAS_AVX_KERNELS 0
#endif

// The loads written out as instructions below: only where GCC compiles them (clang refuses a 256-bit
// operand in a function not built for AVX, which the shared templates are) and no address sanitizer must
// see their reads; elsewhere the plain forms give the same bits.
#if defined(__SANITIZE_ADDRESS__) || defined(__clang__)
#define ORVEX_WRITTEN_OUT_LOADS 0
#else
#define ORVEX_WRITTEN_OUT_LOADS 1
#endif

namespace simd_kernels {

// Whether the entry points run their AVX build, and whether the skinning entries run their build with
// fused multiply-adds (only ever set together with gUseAvx): set once by a static initializer from the
// CPU's features, changed afterwards only by SetSimdKernelSet.
extern bool gUseAvx;
extern bool gUseFma;
// Whether the skinning entries run their AVX-512 build (only ever set together with gUseFma).
extern bool gUseAvx512;

// A load and a shuffle (compiled for AVX it may become one broadcast load; LoadBroadcast makes sure).
inline __m128 LoadSplat(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, sizeof(v));
  return _mm_set1_ps(v);
}
#if ORVEX_HAS_AVX_KERNELS
// The broadcast form's splat load, spelled as the instruction: left to itself the compiler often picks
// a scalar load and a shuffle for LoadSplat, the very shuffle the AVX build exists to drop. Written as
// an instruction rather than the intrinsic because the intrinsic may only be inlined into functions
// compiled for AVX, and the templates that reach it are shared with the SSE2 build (which never
// instantiates this branch). Only the AVX entries run it. Under the address sanitizer the plain splat stands in (same bits): the sanitizer cannot see inside an
// instruction written out, and the tests rely on it to catch a read past the input.
inline __m128 LoadBroadcast(const unsigned char* p) {
#if !ORVEX_WRITTEN_OUT_LOADS
  return LoadSplat(p);
#else
  __m128 v;
  __asm__("vbroadcastss %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const float*>(p)));
  return v;
#endif
}
#endif
template <bool kBroadcast>
inline __m128 LoadSplatAs(const unsigned char* p) {
#if ORVEX_HAS_AVX_KERNELS
  if constexpr (kBroadcast) return LoadBroadcast(p);
#endif
  return LoadSplat(p);
}
inline __m128 Load16(const void* p) { return _mm_loadu_ps(static_cast<const float*>(p)); }
// The integer shuffle takes a separate source and destination, so splatting several lanes of one
// register costs no register copies.
template <int kLane>
inline __m128 Splat(__m128 v) {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
}

// A 12-byte item stored with 16 bytes: the surplus lane lands on the start of the next item, which is
// stored afterwards and overwrites it.
inline void Store16(unsigned char* p, __m128 v) { _mm_storeu_ps(reinterpret_cast<float*>(p), v); }
// The exact form for the last item of the output, whose next bytes belong to someone else.
inline void Store12(unsigned char* p, __m128 v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
  _mm_storeu_si32(p + 8, _mm_castps_si128(_mm_movehl_ps(v, v)));
}

// c3 + c0·x + c1·y + c2·z, summed in that order (the scalar reference sums the same way).
inline __m128 TransformPoint(__m128 c0, __m128 c1, __m128 c2, __m128 c3, __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(c3, _mm_mul_ps(c0, x)), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
}
inline __m128 TransformDirection(__m128 c0, __m128 c1, __m128 c2, __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
}
// Lanes x, y, z of xyz and lane w of w, selected bitwise rather than computed so the sign of a tangent
// is kept bit for bit (adding it to a zero lane would turn -0 into +0). Masks rather than shuffles: the
// kernels already keep the single shuffle port busy with their splats, while the logic operations
// issue on any vector port.
inline __m128 WithW(__m128 xyz, __m128 w) {
  const __m128 wLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
  return _mm_or_ps(_mm_andnot_ps(wLane, xyz), _mm_and_ps(wLane, w));
}
// The direction part of a tangent transformed, its sign copied.
inline __m128 TransformTangent(__m128 c0, __m128 c1, __m128 c2, __m128 t) {
  return WithW(TransformDirection(c0, c1, c2, Splat<0>(t), Splat<1>(t), Splat<2>(t)), t);
}

// 0 to 20 bytes (a multiple of 4) carried through registers with loads and stores of exactly that
// size, so neither the source's nor the output's neighbours are touched.
template <int kBytes>
struct CopiedBytes {
  static_assert(kBytes >= 0 && kBytes <= 20 && kBytes % 4 == 0, "0 to 20 bytes in steps of 4");
  static constexpr int kHead = kBytes >= 16 ? 16 : kBytes >= 8 ? 8 : kBytes;
  static constexpr int kTail = kBytes - kHead;  // 0 or 4
  __m128i head, tail;

  void Load(const unsigned char* p) {
    if constexpr (kHead == 16) head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (kHead == 8) head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if constexpr (kHead == 4) head = _mm_loadu_si32(p);
    if constexpr (kTail == 4) tail = _mm_loadu_si32(p + kHead);
  }
  void Store(unsigned char* p) const {
    if constexpr (kHead == 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), head);
    if constexpr (kHead == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), head);
    if constexpr (kHead == 4) _mm_storeu_si32(p, head);
    if constexpr (kTail == 4) _mm_storeu_si32(p + kHead, tail);
  }
};

}  // namespace simd_kernels

#endif
