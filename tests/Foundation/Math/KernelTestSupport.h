#pragma once
// What the vertex-kernel tests share: random matrices, the sentinel bytes laid after every output to
// catch a store past its end, and the vertex counts where a software-pipelined loop goes wrong first.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace kernel_test {

constexpr unsigned char kSentinel = 0xA5;
constexpr size_t kSentinelBytes = 64;

inline Matrix4x4f RandomMatrix(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-2.0f, 2.0f);
  Matrix4x4f m;
  for (int i = 0; i < 16; ++i) m[i] = d(rng);
  return m;
}

inline void ExpectSentinelIntact(const std::vector<unsigned char>& buffer, size_t written) {
  for (size_t i = written; i < buffer.size(); ++i)
    ASSERT_EQ(kSentinel, buffer[i]) << "byte " << i - written << " past the output was written";
}

// Every run up to 9, where a pipelined loop unrolled by four goes wrong first, and longer ones.
inline std::vector<size_t> Counts(std::mt19937& rng) { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 1 + rng() % 400}; }

}  // namespace kernel_test
