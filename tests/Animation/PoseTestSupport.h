#pragma once
// What the pose and motion tests share: unit rotations, four-float comparisons within a tolerance, and
// the rows of numbers a numpy model beside the tests prints.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"

#include "Runtime/Animation/Kinemo/Values.h"

namespace pose_test {

inline kinemo::float4 Unit(kinemo::float4 q) { return (1.0f / std::sqrt(kinemo::Dot(q, q))) * q; }

inline void ExpectNear(const kinemo::float4& a, const kinemo::float4& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
  EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

// Runs tests/Animation/<script> over input, with that folder on the module path so that a model can
// import the others; one row of numbers per printed line.
inline std::vector<std::vector<double>> ModelRows(const std::string& script, const std::string& input) {
  const std::string folder = std::string(build_paths::kTestsSourceDir) + "/Animation";
  std::ifstream file(folder + "/" + script);
  EXPECT_TRUE(file.good()) << script;
  const std::string source = "import sys\nsys.path.insert(0, '" + folder + "')\n" +
                             std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(source, input, &lines)) << script;
  std::vector<std::vector<double>> rows;
  for (const std::string& line : lines) {
    std::istringstream numbers(line);
    std::vector<double> row;
    for (double x; numbers >> x;) row.push_back(x);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace pose_test
