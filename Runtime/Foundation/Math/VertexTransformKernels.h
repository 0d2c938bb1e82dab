#pragma once
// Loops that transform a run of interleaved vertices by one matrix into a tightly packed destination,
// so that the common vertex layouts never go through a per-channel loop. They trust their arguments:
// no checks beyond a once-per-call assert that the run is not empty.
//
// Stream kernels read vertices with a byte stride: the position is the first 3 floats of a vertex, the
// normal the 3 floats after it, the tangent (4 floats, the fourth the handedness sign) is read through
// its own pointer and the copied bytes through a further one, both advancing by the same stride. The
// output vertex is packed without gaps in the order position (12 bytes), normal (12, when
// transformed), copied bytes (4k), tangent (16, when transformed). Positions take the translation;
// normals and tangent directions take the upper 3x3 only, without inverse-transpose or
// renormalisation; the tangent sign is copied bit for bit.
//
// Nothing is written past N x (output bytes per vertex), and nothing is read from a vertex beyond the
// bytes the kernel uses, so exactly sized buffers are fine. Pointers need no particular alignment.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// One signature for all eighteen entries, so that a caller indexes the table without caring about the
// group: the tangent source is only read by the tangent group and ignored by the other two (pass
// null). The copy source may be null when no bytes are copied. inputEnd = inputStart + count x stride,
// count >= 1.
using TransformVerticesFunction = void (*)(const void* inputStart, const void* inputEnd, const void* copySource,
                                           const Matrix4x4f& matrix, void* output, size_t stride,
                                           const void* tangentSource);

// Entry (group x 6 + k) copies 4k bytes (k = 0 ... 5):
//   0 - 5   position                     output 12 + 4k bytes per vertex
//   6 - 11  position, normal             output 24 + 4k
//   12 - 17 position, normal, tangent    output 40 + 4k (tangent last)
struct VertexTransformKernelTable {
  static constexpr int kCopyVariants = 6;
  static constexpr int kPositionGroup = 0;
  static constexpr int kPositionNormalGroup = 6;
  static constexpr int kPositionNormalTangentGroup = 12;
  TransformVerticesFunction kernels[18];
};

// The SIMD kernels on SSE2 builds, the scalar ones elsewhere.
extern const VertexTransformKernelTable gVertexTransformKernels;

// The instruction set the SIMD vertex and skinning kernels run with. Chosen once at start-up: AVX with
// fused multiply-adds where the CPU has both, plain AVX where it has only AVX, SSE2 otherwise (the scalar
// loops where even SSE2 is missing). SSE2 and plain AVX produce the same bits. With fused multiply-adds
// only the skinning kernels change (each multiply-add rounds once, so their results differ from the other
// builds in the last bits, well within what the scalar loop is matched to); the vertex transforms run
// their plain AVX build there, and the skin-matrix products with base run fused too. Where the CPU also has AVX-512 the skinning kernels run a build of their
// own on top of that (fused too, in the same order, so within the same tolerance).
enum class SimdKernelSet { kSse2, kAvx, kAvxFma, kAvx512 };
SimdKernelSet GetSimdKernelSet();
// Switches every kernel to `set`, so that each build can be checked against the other on one machine.
// Returns false, changing nothing, when this CPU or build cannot run it. Not for use while kernels run
// on other threads.
bool SetSimdKernelSet(SimdKernelSet set);
// The plain per-vertex loops: the reference the SIMD kernels are checked and measured against.
extern const VertexTransformKernelTable gVertexTransformKernelsScalar;

// kCopiedBytes is 0, 4, ..., 20 (explicitly instantiated for those).
template <int kCopiedBytes>
void TransformVerticesPosition(const void* inputStart, const void* inputEnd, const void* copySource,
                               const Matrix4x4f& matrix, void* output, size_t stride, const void* tangentSource);
template <int kCopiedBytes>
void TransformVerticesPositionNormal(const void* inputStart, const void* inputEnd, const void* copySource,
                                     const Matrix4x4f& matrix, void* output, size_t stride,
                                     const void* tangentSource);
template <int kCopiedBytes>
void TransformVerticesPositionNormalTangent(const void* inputStart, const void* inputEnd, const void* copySource,
                                            const Matrix4x4f& matrix, void* output, size_t stride,
                                            const void* tangentSource);

template <int kCopiedBytes>
void TransformVerticesPositionScalar(const void* inputStart, const void* inputEnd, const void* copySource,
                                     const Matrix4x4f& matrix, void* output, size_t stride,
                                     const void* tangentSource);
template <int kCopiedBytes>
void TransformVerticesPositionNormalScalar(const void* inputStart, const void* inputEnd, const void* copySource,
                                           const Matrix4x4f& matrix, void* output, size_t stride,
                                           const void* tangentSource);
template <int kCopiedBytes>
void TransformVerticesPositionNormalTangentScalar(const void* inputStart, const void* inputEnd,
                                                  const void* copySource, const Matrix4x4f& matrix, void* output,
                                                  size_t stride, const void* tangentSource);

// Sprite vertices: 20 bytes in (position, 2 floats of texture coordinate), packed out with a constant
// 32-bit colour:
//   TransformSpriteVertices               position, colour, uv                   24 bytes
//   TransformSpriteVerticesNormal         position, normal -c2, colour, uv       36 bytes
//   TransformSpriteVerticesNormalTangent  ... then tangent (c0.xyz, -1)          52 bytes
// where c0 and c2 are the matrix's first and third columns. inputEnd = inputStart + count x 20,
// count >= 1.
using TransformSpriteVerticesFunction = void (*)(const void* inputStart, const void* inputEnd,
                                                 const Matrix4x4f& matrix, void* output, uint32_t color);

void TransformSpriteVertices(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix, void* output,
                             uint32_t color);
void TransformSpriteVerticesNormal(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color);
void TransformSpriteVerticesNormalTangent(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                          void* output, uint32_t color);

// A run of one four-vertex sprite under `count` matrices `matrixStride` bytes apart (the matrices of a
// batch's instances, read in place), all mirrored by `flips` (bit 0 negates the first column, bit 1 the
// second) and tinted with one colour: sprite i is written as TransformSpriteVertices writes it under
// matrix i so mirrored, 96 bytes each, the same bytes. `input` holds the 4 x 20 source bytes; count >= 1.
void TransformSpriteQuads(const void* input, const Matrix4x4f* first, size_t matrixStride, uint32_t flips,
                          uint32_t color, uint32_t count, void* output);
// The columns negated as TransformSpriteQuads' flips negate them.
inline Matrix4x4f MirrorSpriteColumns(Matrix4x4f matrix, uint32_t flips) {
  for (int row = 0; row < 4; ++row) {
    if ((flips & 1) != 0) matrix.Get(row, 0) = -matrix.Get(row, 0);
    if ((flips & 2) != 0) matrix.Get(row, 1) = -matrix.Get(row, 1);
  }
  return matrix;
}

void TransformSpriteVerticesScalar(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                   void* output, uint32_t color);
void TransformSpriteVerticesNormalScalar(const void* inputStart, const void* inputEnd, const Matrix4x4f& matrix,
                                         void* output, uint32_t color);
void TransformSpriteVerticesNormalTangentScalar(const void* inputStart, const void* inputEnd,
                                                const Matrix4x4f& matrix, void* output, uint32_t color);
