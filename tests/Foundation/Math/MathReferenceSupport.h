#pragma once
// What the math tests share when they check results against numpy and scipy in a separate Python
// process: values written as text with enough digits to round-trip a float, answers parsed back into
// rows of doubles, and a fixture with seeded random vectors, rotations and matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Utilities/PythonReference.h"

namespace math_reference {

inline void Put(std::string& line, float v) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), " %.9g", v);
  line += buffer;
}
inline void Put(std::string& line, const Vector3f& v) {
  for (int i = 0; i < 3; ++i) Put(line, v[i]);
}
inline void Put(std::string& line, const Quaternionf& q) {
  for (int i = 0; i < 4; ++i) Put(line, q[i]);
}
inline void Put(std::string& line, const Matrix4x4f& m) {
  for (float v : m.m_Data) Put(line, v);
}

// One input line per value: the tag, then the value's floats.
template <class T>
std::string TaggedLines(const char* tag, const std::vector<T>& values) {
  std::string input;
  for (const T& value : values) {
    input += tag;
    Put(input, value);
    input += "\n";
  }
  return input;
}

inline std::vector<double> ParseNumbers(const std::string& text) {
  std::vector<double> row;
  const char* p = text.c_str();
  char* end = nullptr;
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
    row.push_back(v);
    p = end;
  }
  return row;
}

// Fails without the interpreter; draws every random input from one seeded generator so a failing case
// can be replayed.
class ReferenceTest : public ::testing::Test {
 protected:
  explicit ReferenceTest(uint32_t seed) : m_Random(seed) {}

  void SetUp() override { ORVEX_REQUIRE_PYTHON_REFERENCE(); }

  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_Random); }
  Vector3f RandomVector(float range) { return {Uniform(-range, range), Uniform(-range, range), Uniform(-range, range)}; }
  Quaternionf RandomRotation() {
    Quaternionf q;
    do q = Quaternionf(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
    while (Dot(q, q) < 0.01f);
    return Normalize(q);
  }
  Matrix4x4f RandomMatrix(float range) {
    Matrix4x4f m;
    for (float& v : m.m_Data) v = Uniform(-range, range);
    return m;
  }

  // Runs the script over the input and checks that it answered every line with the expected number of
  // values; a failed run yields NaN rows so that every comparison after it fails too.
  std::vector<std::vector<double>> Reference(const char* script, const std::string& input, size_t lines,
                                             size_t values) {
    std::vector<std::string> text;
    std::vector<std::vector<double>> rows;
    EXPECT_TRUE(python_reference::Run(script, input, &text)) << "the Python reference failed";
    for (const std::string& t : text) {
      std::vector<double> row = ParseNumbers(t);
      EXPECT_EQ(row.size(), values);
      row.resize(values, std::nan(""));
      rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), lines);
    rows.resize(lines, std::vector<double>(values, std::nan("")));
    return rows;
  }

  std::mt19937 m_Random;
};

}  // namespace math_reference
