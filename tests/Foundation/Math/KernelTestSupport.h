#pragma once
// What the vertex-kernel tests share: random matrices, the sentinel bytes laid after every output to
// catch a store past its end, the vertex counts where a software-pipelined loop goes wrong first, and
// running a check under each SIMD build this machine has.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/VertexTransformKernels.h"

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

inline bool CpuHasAvx() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx");
#else
  return false;
#endif
}
inline bool CpuHasAvxFma() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}
inline bool CpuHasAvx512Fma() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
  __builtin_cpu_init();
  return CpuHasAvxFma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
#else
  return false;
#endif
}
// The build start-up picks on this CPU.
inline SimdKernelSet BestKernelSet() {
  return CpuHasAvx512Fma() ? SimdKernelSet::kAvx512
         : CpuHasAvxFma()  ? SimdKernelSet::kAvxFma
         : CpuHasAvx()     ? SimdKernelSet::kAvx
                           : SimdKernelSet::kSse2;
}

// SSE2 always; AVX, AVX with fused multiply-adds and AVX-512 too where the CPU has them, and there their
// selection must succeed.
inline std::vector<SimdKernelSet> RunnableKernelSets() {
  std::vector<SimdKernelSet> sets{SimdKernelSet::kSse2};
  if (CpuHasAvx()) sets.push_back(SimdKernelSet::kAvx);
  if (CpuHasAvxFma()) sets.push_back(SimdKernelSet::kAvxFma);
  if (CpuHasAvx512Fma()) sets.push_back(SimdKernelSet::kAvx512);
  return sets;
}

// Runs `body` once under each runnable build, then restores the build chosen at start-up.
template <class Body>
void ForEachKernelSet(Body body) {
  const SimdKernelSet chosen = GetSimdKernelSet();
  for (SimdKernelSet set : RunnableKernelSets()) {
    ASSERT_TRUE(SetSimdKernelSet(set));
    SCOPED_TRACE(set == SimdKernelSet::kAvx512   ? "AVX-512 build"
                 : set == SimdKernelSet::kAvxFma ? "AVX build with fused multiply-adds"
                 : set == SimdKernelSet::kAvx  ? "AVX build"
                                               : "SSE2 build");
    body();
    if (::testing::Test::HasFatalFailure()) break;
  }
  SetSimdKernelSet(chosen);
}

}  // namespace kernel_test
