// The fused four-wide matrix product against the member product that computes the same arithmetic one
// element at a time (aim: at most 0.6 of its time).
#include <benchmark/benchmark.h>

#include "Runtime/Foundation/Math/Matrix4x4.h"

namespace {

Matrix4x4f Sample(float seed) {
  Matrix4x4f m;
  for (int i = 0; i < 16; ++i) m.m_Data[i] = seed + static_cast<float>(i) * 0.125f;
  return m;
}

void BM_MatrixProduct4x4(benchmark::State& state) {
  Matrix4x4f a = Sample(0.5f), b = Sample(-1.0f), out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    MatrixProduct4x4(a, b, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MatrixProduct4x4);

void BM_MultiplyInPlace(benchmark::State& state) {
  const Matrix4x4f a = Sample(0.5f), b = Sample(-1.0f);
  for (auto _ : state) {
    Matrix4x4f out = a;
    benchmark::DoNotOptimize(out);
    out.MultiplyInPlace(b);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MultiplyInPlace);

}  // namespace

BENCHMARK_MAIN();
