#include "Runtime/Meshes/TriangleStrips.h"

namespace {
bool IsDegenerate(uint16_t a, uint16_t b, uint16_t c) { return a == b || b == c || a == c; }
}  // namespace

int CountStripTriangles(const uint16_t* indices, int count) {
  int triangles = 0;
  for (int k = 0; k + 2 < count; ++k) {
    if (!IsDegenerate(indices[k], indices[k + 1], indices[k + 2])) ++triangles;
  }
  return triangles;
}

void ConvertStripToTriangles(const uint16_t* indices, int count, uint16_t* out) {
  for (int k = 0; k + 2 < count; ++k) {
    const uint16_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
    if (IsDegenerate(a, b, c)) continue;
    // Every other window of a strip runs the other way round. The parity is the window's place in the
    // strip, so degenerate joins do not flip the winding of what follows.
    if ((k & 1) == 0) {
      *out++ = a;
      *out++ = b;
    } else {
      *out++ = b;
      *out++ = a;
    }
    *out++ = c;
  }
}
