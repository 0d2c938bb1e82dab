#pragma once
// What the pose and motion tests share: unit rotations and four-float comparisons within a tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Kinemo/Values.h"

namespace pose_test {

inline kinemo::float4 Unit(kinemo::float4 q) { return (1.0f / std::sqrt(kinemo::Dot(q, q))) * q; }

inline void ExpectNear(const kinemo::float4& a, const kinemo::float4& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
  EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

}  // namespace pose_test
