#pragma once
// Shared by the tessellation tests: area and coverage of an indexed triangle list, whatever the
// tessellator's triangle order and orientation.
#include <cmath>
#include <cstddef>

namespace triangle_mesh {

inline double SignedArea2(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// xy: vertices as x, y pairs; indices: three per triangle.
template <class GetXY, class Index>
double TotalArea(GetXY xy, const Index* indices, size_t indexCount) {
  double total = 0.0;
  for (size_t t = 0; t + 2 < indexCount; t += 3) {
    double ax, ay, bx, by, cx, cy;
    xy(indices[t], ax, ay);
    xy(indices[t + 1], bx, by);
    xy(indices[t + 2], cx, cy);
    total += std::fabs(SignedArea2(ax, ay, bx, by, cx, cy)) * 0.5;
  }
  return total;
}

// Number of triangles holding the point (boundaries included).
template <class GetXY, class Index>
int CoverCount(GetXY xy, const Index* indices, size_t indexCount, double px, double py) {
  int count = 0;
  for (size_t t = 0; t + 2 < indexCount; t += 3) {
    double ax, ay, bx, by, cx, cy;
    xy(indices[t], ax, ay);
    xy(indices[t + 1], bx, by);
    xy(indices[t + 2], cx, cy);
    const double d0 = SignedArea2(ax, ay, bx, by, px, py);
    const double d1 = SignedArea2(bx, by, cx, cy, px, py);
    const double d2 = SignedArea2(cx, cy, ax, ay, px, py);
    const bool hasNegative = d0 < 0 || d1 < 0 || d2 < 0;
    const bool hasPositive = d0 > 0 || d1 > 0 || d2 > 0;
    if (!(hasNegative && hasPositive)) ++count;
  }
  return count;
}

}  // namespace triangle_mesh
