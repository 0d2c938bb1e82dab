#pragma once
// How a transform chain scales, returned with every world matrix. Bit set: a transform may be both
// scaled and mirrored. Functions that take a transform type use it to pick a cheaper exact path.
#include <cstdint>

enum TransformScaleBits : uint8_t {
  kNoScaleTransform = 0,
  kUniformScaleTransform = 1,
  kNonUniformScaleTransform = 2,
  kOddNegativeScaleTransform = 4,
};
