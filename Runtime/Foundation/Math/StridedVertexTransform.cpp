/*
 * Transforms a run of vertices by one of two routes and returns the byte after the output.
 * TransformVerticesStrided first tests whether a kernel from gVertexTransformKernels can read and
 * write the requested layout; if not, it builds a normal matrix and picks one of four
 * instantiations of TransformGeneral, a vertex-by-vertex loop. Both routes pack each vertex in the
 * same order (position, normal, copied bytes, tangent), and the loop can also insert constant
 * channels. The byte count computed for the kernel route must therefore agree with what the
 * kernels store.
 */
#include "Runtime/Foundation/Math/StridedVertexTransform.h"

#include <cstring>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/VertexTransformKernels.h"

namespace {

constexpr uint32_t kFillFlags = kStridedFillNormal | kStridedFillColor | kStridedFillTexCoord0 | kStridedFillTangent;

// Copying through memcpy lets vertex data sit at any byte alignment, which a cast to a float
// pointer would not allow.
Vector3f ReadVector3(const uint8_t* p) {
  float v[3];
  std::memcpy(v, p, sizeof(v));
  return Vector3f(v[0], v[1], v[2]);
}

uint8_t* WriteVector3(uint8_t* out, const Vector3f& v) {
  const float f[3] = {v.x, v.y, v.z};
  std::memcpy(out, f, sizeof(f));
  return out + sizeof(f);
}

// One loop for every member of the general path; the compiler drops what a member does not write.
template <bool kNormal, bool kTangent>
uint8_t* TransformGeneral(uint8_t* out, const Matrix4x4f& matrix, const Matrix3x3f& normalMatrix, uint32_t count,
                          const uint8_t* source, int32_t normalOffset, int32_t tangentOffset, uint32_t stride,
                          const uint8_t* inner, uint32_t innerSize, uint32_t innerStride, uint32_t flags) {
  // Tangents use the plain 3x3 part of the matrix, while normalMatrix may already be its inverse
  // transpose, so the two cannot share one matrix.
  Matrix3x3f direction;
  direction.SetFromMatrix4x4(matrix);
  // A matrix times (0, 0, 1) is its third column, so the fill is constant for the run and is read
  // once, before the loop. The tangent fill is the first column for the same reason. Neither is
  // rescaled to unit length.
  const Vector3f normalFill(normalMatrix.Get(0, 2), normalMatrix.Get(1, 2), normalMatrix.Get(2, 2));
  const float tangentFill[4] = {direction.Get(0, 0), direction.Get(1, 0), direction.Get(2, 0), 1.0f};
  const uint32_t white = 0xFFFFFFFFu;
  const float zeros[2] = {0.0f, 0.0f};
  for (uint32_t v = 0; v < count; ++v) {
    // Widening before the multiply keeps large runs from wrapping: 100,000,000 vertices of 48
    // bytes need an offset of 4.8e9, beyond 32 bits.
    const uint8_t* in = source + static_cast<size_t>(v) * stride;
    out = WriteVector3(out, matrix.MultiplyPoint3(ReadVector3(in)));
    // A normal in the source takes precedence, and the fill flag is then ignored; tangents below
    // follow the same rule.
    if constexpr (kNormal) {
      out = WriteVector3(out, normalMatrix.MultiplyVector3(ReadVector3(in + normalOffset)));
    } else if (flags & kStridedFillNormal) {
      out = WriteVector3(out, normalFill);
    }
    if (flags & kStridedFillColor) {
      std::memcpy(out, &white, 4);
      out += 4;
    }
    if (flags & kStridedFillTexCoord0) {
      std::memcpy(out, zeros, 8);
      out += 8;
    }
    if (innerSize != 0) {
      std::memcpy(out, inner + static_cast<size_t>(v) * innerStride, innerSize);
      out += innerSize;
    }
    if constexpr (kTangent) {
      out = WriteVector3(out, direction.MultiplyVector3(ReadVector3(in + tangentOffset)));
      // The fourth float follows the three direction floats and is copied bit for bit, never
      // transformed.
      std::memcpy(out, in + tangentOffset + 12, 4);
      out += 4;
    } else if (flags & kStridedFillTangent) {
      std::memcpy(out, tangentFill, sizeof(tangentFill));
      out += sizeof(tangentFill);
    }
  }
  return out;
}

}  // namespace

uint8_t* TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                                  int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* inner,
                                  uint32_t innerSize, uint32_t innerStride, uint32_t flags) {
  // The kernels require at least one vertex: they transform one before testing for the end, so an
  // empty run must stop here.
  if (count == 0) return destination;
  const bool hasNormal = normalOffset >= 0;
  const bool hasTangent = tangentOffset >= 0;
  // Without a source for the inner bytes the output has no room for them either; the vertex gets
  // shorter rather than padded.
  if (inner == nullptr) innerSize = 0;
  // Any flag rules the kernels out, including the inverse transpose, because they put normals
  // through the same matrix as positions. They also advance all sources by one stride, copy at
  // most 20 bytes in steps of 4, and have no form with a tangent but no normal.
  if (flags == 0 && innerSize < 24 && innerSize % 4 == 0 && (innerSize == 0 || innerStride == stride) &&
      (!hasTangent || hasNormal) && (!hasNormal || normalOffset == 12)) {
    // The kernels read the normal straight after the position.
    const int group = hasTangent   ? VertexTransformKernelTable::kPositionNormalTangentGroup
                      : hasNormal ? VertexTransformKernelTable::kPositionNormalGroup
                                  : VertexTransformKernelTable::kPositionGroup;
    // Each group holds six entries, for 0 to 20 copied bytes, so an innerSize of 12 selects the
    // fourth entry of its group.
    const TransformVerticesFunction kernel = gVertexTransformKernels.kernels[group + innerSize / 4];
    kernel(source, source + static_cast<size_t>(count) * stride, innerSize != 0 ? inner : nullptr, matrix,
           destination, stride, hasTangent ? source + tangentOffset : nullptr);
    // With a normal, 12 inner bytes and a tangent this gives 12 + 12 + 12 + 16 = 52 bytes a
    // vertex.
    const uint32_t written = 12 + (hasNormal ? 12 : 0) + innerSize + (hasTangent ? 16 : 0);
    return destination + static_cast<size_t>(count) * written;
  }
  Matrix3x3f normalMatrix;
  normalMatrix.SetFromMatrix4x4(matrix);
  if (flags & kStridedInverseTranspose) normalMatrix.InvertTranspose();
  flags &= kFillFlags | kStridedInverseTranspose;
  if (hasNormal && hasTangent)
    return TransformGeneral<true, true>(destination, matrix, normalMatrix, count, source, normalOffset, tangentOffset,
                                        stride, inner, innerSize, innerStride, flags);
  if (hasNormal)
    return TransformGeneral<true, false>(destination, matrix, normalMatrix, count, source, normalOffset, tangentOffset,
                                         stride, inner, innerSize, innerStride, flags);
  if (hasTangent)
    return TransformGeneral<false, true>(destination, matrix, normalMatrix, count, source, normalOffset,
                                         tangentOffset, stride, inner, innerSize, innerStride, flags);
  return TransformGeneral<false, false>(destination, matrix, normalMatrix, count, source, normalOffset, tangentOffset,
                                        stride, inner, innerSize, innerStride, flags);
}
