#pragma once
// Shared by the geometry tests: float formatting that survives a round trip through text, parsing of
// the reference script's number lines, and random inputs from a fixed seed.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace geometry_test {

inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline std::string F(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
  return text;
}

inline std::string F(const Vector3f& v) { return F(v.x) + " " + F(v.y) + " " + F(v.z); }

// Row-major text of a column-major matrix, the order numpy reads with reshape(4, 4).
inline std::string F(const Matrix4x4f& m) {
  std::string s;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) s += (s.empty() ? "" : " ") + F(m.Get(r, c));
  return s;
}

inline std::vector<double> Numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  std::string field;
  while (in >> field) values.push_back(std::strtod(field.c_str(), nullptr));
  return values;
}

inline Matrix4x4f MatrixFromRowMajor(const double* v) {
  Matrix4x4f m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.Get(r, c) = static_cast<float>(v[r * 4 + c]);
  return m;
}

struct Random {
  std::mt19937 engine;
  explicit Random(unsigned seed) : engine(seed) {}
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
  Vector3f Vector(float lo, float hi) { return Vector3f(Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)); }
};

}  // namespace geometry_test
