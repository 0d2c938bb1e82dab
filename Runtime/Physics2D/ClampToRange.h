#pragma once
// The clamp of the 2D components' and settings' stored values.
#include <algorithm>

// Clamps value to [low, high]; NaN is taken as the lower bound rather than kept.
inline float ClampToRange(float value, float low, float high) {
  if (!(value >= low)) return low;
  return std::min(value, high);
}
