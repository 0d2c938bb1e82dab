// The engine assembly's hot paths against their peers, in the same run:
//   an internal-call wrapper after its first call vs a direct call of its native (aim: at most 1.5x: the
//   wrapper adds one load of its slot and an indirect call);
//   Vector3 and Quaternion arithmetic in managed code vs the engine's native math on the same data (aim:
//   at most 1.2x).
// Prints the ratios (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BuildPaths.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/Bindings/MathBindings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

// The loops below pair element i with i + 1, so a pass over 1024 elements does 1023 operations.
constexpr int kCount = 1024;
// Filled once in main before the benchmarks run and only read afterwards. The managed and native
// loops walk this same storage, so both sides work on identical numbers.
std::vector<Vector3f> gPoints;
std::vector<Quaternionf> gRotations;

void WrapperCall(benchmark::State& state) {
  int32_t value = 5;
  for (auto _ : state) {
    // Makes the compiler assume that value may have changed, so it cannot fold the call for a
    // constant 5 or hoist it out of the loop.
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(OrvexEngine_Mathf_NextPowerOfTwo(nullptr, value, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}

// The loop matches WrapperCall except for the function called, so the ratio isolates the cost of
// the wrapper. Keep the two in step.
void DirectNativeCall(benchmark::State& state) {
  int32_t value = 5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(Mathf_CUSTOM_NextPowerOfTwo(value));
  }
  state.SetItemsProcessed(state.iterations());
}

void WrapperCallByAddress(benchmark::State& state) {
  // The input is not of unit length (1 + 4 + 9 + 16 = 30). The direct loop starts from the same
  // four numbers, so both calls invert the same quaternion.
  OrvexEngine_Quaternion_t q{1, 2, 3, 4}, out{};
  for (auto _ : state) {
    OrvexEngine_Quaternion_INTERNAL_CALL_Inverse(nullptr, &q, &out, nullptr);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void DirectNativeCallByAddress(benchmark::State& state) {
  Quaternionf q(1, 2, 3, 4), out;
  for (auto _ : state) {
    Quaternion_CUSTOM_INTERNAL_CALL_Inverse(&q, &out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// Per point: a + b * 0.5, normalised, its dot product with b, and the distance of a to b.
void ManagedVector3(benchmark::State& state) {
  // The cast holds only while OrvexEngine_Vector3_t and Vector3f have the same size and field
  // order. If either layout changed, this would still compile but read the wrong floats.
  const auto* points = reinterpret_cast<const OrvexEngine_Vector3_t*>(gPoints.data());
  for (auto _ : state) {
    // Every result feeds this one sum, so a single DoNotOptimize per pass keeps all the arithmetic
    // alive without forcing a store for each point.
    float sum = 0;
    for (int i = 0; i + 1 < kCount; ++i) {
      const OrvexEngine_Vector3_t a = points[i], b = points[i + 1];
      const OrvexEngine_Vector3_t c = OrvexEngine_Vector3_op_Addition(nullptr, a, OrvexEngine_Vector3_op_Multiply(nullptr, b, 0.5f, nullptr), nullptr);
      const OrvexEngine_Vector3_t n = OrvexEngine_Vector3_Normalize_Static(nullptr, c, nullptr);
      sum += OrvexEngine_Vector3_Dot(nullptr, n, b, nullptr) + OrvexEngine_Vector3_Distance(nullptr, a, b, nullptr);
    }
    benchmark::DoNotOptimize(sum);
  }
  // Counts points rather than passes. The last point has no successor, hence kCount - 1.
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

// Repeats the arithmetic of ManagedVector3 step by step with the engine's own operators; a change
// to one loop has to be made in the other, or the ratio compares different work.
void NativeVector3(benchmark::State& state) {
  const Vector3f* points = gPoints.data();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i + 1 < kCount; ++i) {
      const Vector3f a = points[i], b = points[i + 1];
      const Vector3f c = a + b * 0.5f;
      const float length = Magnitude(c);
      // A very short vector becomes zero instead of being divided by almost nothing. For c = (3,
      // 0, 4) the length is 5 and n is (0.6, 0, 0.8); at a length of 1e-6, n is zero and only the
      // distance adds to the sum.
      const Vector3f n = length > 1e-5f ? c / length : Vector3f::zero;
      sum += Dot(n, b) + Magnitude(a - b);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

// Per rotation: the product with the next one, and a point rotated by it.
void ManagedQuaternion(benchmark::State& state) {
  // Depends on matching layouts in the same way as the Vector3 cast, here for four floats per
  // element.
  const auto* rotations = reinterpret_cast<const OrvexEngine_Quaternion_t*>(gRotations.data());
  const auto* points = reinterpret_cast<const OrvexEngine_Vector3_t*>(gPoints.data());
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i + 1 < kCount; ++i) {
      // The inputs were normalised in main, so the product is of unit length up to rounding and
      // turns the point without scaling it.
      const OrvexEngine_Quaternion_t q = OrvexEngine_Quaternion_op_Multiply(nullptr, rotations[i], rotations[i + 1], nullptr);
      const OrvexEngine_Vector3_t p = OrvexEngine_Quaternion_op_Multiply_Point(nullptr, q, points[i], nullptr);
      // Uses all three coordinates of the rotated point, so no part of the rotation can be dropped
      // as unused.
      sum += p.x + p.y + p.z + q.w;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

void NativeQuaternion(benchmark::State& state) {
  const Quaternionf* rotations = gRotations.data();
  const Vector3f* points = gPoints.data();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i + 1 < kCount; ++i) {
      const Quaternionf q = rotations[i] * rotations[i + 1];
      const Vector3f p = RotateVectorByQuat(q, points[i]);
      sum += p.x + p.y + p.z + q.w;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * (kCount - 1));
}

// The last two strings of each line are the names registered in main, ours first and the peer
// second. Renaming a benchmark means changing both places.
void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "wrapper vs direct native, by value (aim <= 1.5)", "WrapperCall", "DirectNativeCall");
  PrintRatioSpreadLine(reporter, "wrapper vs direct native, by address (aim <= 1.5)", "WrapperCallByAddress",
                       "DirectNativeCallByAddress");
  PrintRatioSpreadLine(reporter, "managed Vector3 vs native (aim <= 1.2)", "ManagedVector3", "NativeVector3");
  PrintRatioSpreadLine(reporter, "managed Quaternion vs native (aim <= 1.2)", "ManagedQuaternion", "NativeQuaternion");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"engine_api_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);
  // A fixed seed gives the same sequence of draws on each run, so runs can be compared.
  uint32_t state = 7u;
  auto next = [&] {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    state = state * 1664525u + 1013904223u;
    // Keeps the upper 24 bits, which a float holds exactly, and maps them to [-1, 1). The first
    // draw has state 1025555898, which shifts to 4006077, divides to about 0.239 and ends as about
    // -0.522.
    return static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
  };
  for (int i = 0; i < kCount; ++i) {
    gPoints.emplace_back(next() * 10, next() * 10, next() * 10);
    gRotations.push_back(NormalizeSafe(Quaternionf(next(), next(), next(), next())));
  }
  // The wrappers resolve their natives on this first call, outside the measurement.
  OrvexEngine_Mathf_NextPowerOfTwo(nullptr, 5, nullptr);
  // This wrapper has a slot of its own, so the call above does not resolve it.
  OrvexEngine_Quaternion_t q{0, 0, 0, 1}, out{};
  OrvexEngine_Quaternion_INTERNAL_CALL_Inverse(nullptr, &q, &out, nullptr);
  // Five repetitions of each benchmark supply the median and spread that PrintRatios shows.
  for (auto* b : {benchmark::RegisterBenchmark("WrapperCall", WrapperCall), benchmark::RegisterBenchmark("DirectNativeCall", DirectNativeCall),
                  benchmark::RegisterBenchmark("WrapperCallByAddress", WrapperCallByAddress),
                  benchmark::RegisterBenchmark("DirectNativeCallByAddress", DirectNativeCallByAddress),
                  benchmark::RegisterBenchmark("ManagedVector3", ManagedVector3), benchmark::RegisterBenchmark("NativeVector3", NativeVector3),
                  benchmark::RegisterBenchmark("ManagedQuaternion", ManagedQuaternion),
                  benchmark::RegisterBenchmark("NativeQuaternion", NativeQuaternion)})
    b->Repetitions(5);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
