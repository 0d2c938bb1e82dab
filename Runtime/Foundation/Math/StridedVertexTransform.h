#pragma once
// The batch transform of one run of vertices into a packed layout: position through the matrix, normal
// through the normal matrix, the inner bytes (colour and texture coordinates) copied, tangent direction
// through the matrix's 3x3 with its sign copied; channels the layout needs but the source lacks are
// written as constants. The common layouts go to the vectorised kernels.
#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"

enum StridedTransformFlags : uint32_t {
  kStridedFillNormal = 1,     // the source lacks a normal: write the transformed (0, 0, 1)
  kStridedFillColor = 2,      // write the colour FF FF FF FF
  kStridedFillTexCoord0 = 4,  // write two zero floats
  kStridedFillTangent = 8,    // the source lacks a tangent: write the transformed (1, 0, 0) and w = 1
  kStridedInverseTranspose = 16,  // normals through the inverse transpose (non-uniform scale)
};

// Writes count vertices at destination and returns the byte after the last one. The source position is
// three floats at offset 0 of each vertex; a negative normal or tangent offset means the source has none.
// The inner bytes (a multiple of 4) are read from inner, advancing by innerStride; inner may be null
// when innerSize is 0.
uint8_t* TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t count, const uint8_t* source,
                                  int32_t normalOffset, int32_t tangentOffset, uint32_t stride, const uint8_t* inner,
                                  uint32_t innerSize, uint32_t innerStride, uint32_t flags);
