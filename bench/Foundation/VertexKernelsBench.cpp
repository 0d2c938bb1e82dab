// The SIMD vertex transform and skinning kernels, measured in the same run beside the scalar loops
// they replace and beside memcpy of the same output byte count (the bandwidth ceiling of a pass that
// writes that much), on a batch that stays in cache (1k vertices) and one that does not (1M). Where the
// kernels run their AVX build, the SSE2 build is measured beside it as well. At the end the program
// prints, per kernel and batch, the kernel's bandwidth as a fraction of memcpy's (the median and the
// range over the repetitions), its speed-up over the scalar loop and over the SSE2 build. Run it on an idle machine: the peers share the run, not the noise
// of other work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/SkinningKernels.h"
#include "Runtime/Foundation/Math/VertexTransformKernels.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kSmall = 1024;
constexpr int kLarge = 1 << 20;
constexpr int kBoneCount = 64;

// A common mesh vertex: position, normal, colour, uv, tangent.
constexpr size_t kStride = 52;
constexpr size_t kColorOffset = 24;  // colour and uv: the 12 bytes copied between normal and tangent
constexpr size_t kTangentOffset = 36;

std::vector<float> RandomFloats(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  std::vector<float> v(count);
  for (float& f : v) f = d(rng);
  return v;
}

Matrix4x4f RandomMatrix(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  Matrix4x4f m;
  for (int i = 0; i < 16; ++i) m[i] = d(rng);
  return m;
}

// Buffers shared by every benchmark, large enough for the large batch.
struct Data {
  std::vector<float> mesh = RandomFloats(size_t(kLarge) * kStride / 4, 1);
  std::vector<float> skin = RandomFloats(size_t(kLarge) * 10, 2);
  std::vector<unsigned char> out = std::vector<unsigned char>(size_t(kLarge) * kStride);
  std::vector<Matrix4x4f> bones = std::vector<Matrix4x4f>(kBoneCount);
  std::vector<BoneInfluence1> influences1 = std::vector<BoneInfluence1>(kLarge);
  std::vector<BoneInfluence2> influences2 = std::vector<BoneInfluence2>(kLarge);
  std::vector<BoneInfluence4> influences4 = std::vector<BoneInfluence4>(kLarge);
  Matrix4x4f matrix;
  Data() {
    std::mt19937 rng(3);
    matrix = RandomMatrix(rng);
    for (Matrix4x4f& m : bones) m = RandomMatrix(rng);
    std::uniform_real_distribution<float> w(0.0f, 1.0f);
    for (int v = 0; v < kLarge; ++v) {
      influences1[v].boneIndex = int32_t(rng() % kBoneCount);
      for (int b = 0; b < 2; ++b) {
        influences2[v].weight[b] = w(rng);
        influences2[v].boneIndex[b] = int32_t(rng() % kBoneCount);
      }
      for (int b = 0; b < 4; ++b) {
        influences4[v].weight[b] = w(rng);
        influences4[v].boneIndex[b] = int32_t(rng() % kBoneCount);
      }
    }
  }
};
Data& GetData() {
  static Data data;
  return data;
}

void Finish(benchmark::State& state, size_t outputBytesPerVertex) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0) * int64_t(outputBytesPerVertex));
}

// The memcpy peer: the same output bytes, read from the mesh.
void Memcpy(benchmark::State& state, size_t outputBytesPerVertex) {
  Data& d = GetData();
  const size_t bytes = size_t(state.range(0)) * outputBytesPerVertex;
  for (auto _ : state) {
    std::memcpy(d.out.data(), d.mesh.data(), bytes);
    benchmark::ClobberMemory();
  }
  Finish(state, outputBytesPerVertex);
}

struct TransformCase {
  const char* name;
  int entry;  // table index
  size_t stride;
  size_t outputBytes;
};
// Positions alone come both from a positions-only stream and from the full mesh vertex, where the
// kernel must read four times the bytes it writes.
const TransformCase kTransforms[] = {
    {"transform/position_packed", VertexTransformKernelTable::kPositionGroup, 12, 12},
    {"transform/position_of_mesh", VertexTransformKernelTable::kPositionGroup, kStride, 12},
    {"transform/position_normal_copy12", VertexTransformKernelTable::kPositionNormalGroup + 3, kStride, 36},
    {"transform/position_normal_copy12_tangent", VertexTransformKernelTable::kPositionNormalTangentGroup + 3,
     kStride, 52},
};

void Transform(benchmark::State& state, const VertexTransformKernelTable* table, const TransformCase* c) {
  Data& d = GetData();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(d.mesh.data());
  const unsigned char* end = in + size_t(state.range(0)) * c->stride;
  const TransformVerticesFunction kernel = table->kernels[c->entry];
  const bool copies = c->entry % VertexTransformKernelTable::kCopyVariants != 0;
  const bool tangent = c->entry >= VertexTransformKernelTable::kPositionNormalTangentGroup;
  for (auto _ : state) {
    kernel(in, end, copies ? in + kColorOffset : nullptr, d.matrix, d.out.data(), c->stride,
           tangent ? in + kTangentOffset : nullptr);
    benchmark::ClobberMemory();
  }
  Finish(state, c->outputBytes);
}

struct SpriteCase {
  const char* name;
  TransformSpriteVerticesFunction simd;
  TransformSpriteVerticesFunction scalar;
  size_t outputBytes;
};
const SpriteCase kSprites[] = {
    {"sprite/plain", TransformSpriteVertices, TransformSpriteVerticesScalar, 24},
    {"sprite/normal", TransformSpriteVerticesNormal, TransformSpriteVerticesNormalScalar, 36},
    {"sprite/normal_tangent", TransformSpriteVerticesNormalTangent, TransformSpriteVerticesNormalTangentScalar, 52},
};

// Sprite vertices are 20 bytes in: position and texture coordinate.
void Sprite(benchmark::State& state, TransformSpriteVerticesFunction kernel, size_t outputBytes) {
  Data& d = GetData();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(d.mesh.data());
  const unsigned char* end = in + size_t(state.range(0)) * 20;
  for (auto _ : state) {
    kernel(in, end, d.matrix, d.out.data(), 0xff8040c0u);
    benchmark::ClobberMemory();
  }
  Finish(state, outputBytes);
}

template <int kBones, int kChannels, bool kScalar>
void Skin(benchmark::State& state) {
  Data& d = GetData();
  constexpr size_t kVertexBytes = kChannels == 1 ? 12 : kChannels == 2 ? 24 : 40;
  const float* in = d.skin.data();
  const void* end = reinterpret_cast<const unsigned char*>(in) + size_t(state.range(0)) * kVertexBytes;
  for (auto _ : state) {
    if constexpr (kBones == 1) {
      (kScalar ? SkinVertices1BoneScalar<kChannels> : SkinVertices1Bone<kChannels>)(
          d.bones.data(), in, end, d.influences1.data(), d.out.data());
    } else if constexpr (kBones == 2) {
      (kScalar ? SkinVertices2BonesScalar<kChannels> : SkinVertices2Bones<kChannels>)(
          d.bones.data(), in, end, d.influences2.data(), d.out.data());
    } else {
      (kScalar ? SkinVertices4BonesScalar<kChannels> : SkinVertices4Bones<kChannels>)(
          d.bones.data(), in, end, d.influences4.data(), d.out.data());
    }
    benchmark::ClobberMemory();
  }
  Finish(state, kVertexBytes);
}

struct SkinCase {
  std::string name;
  size_t vertexBytes;
  void (*simd)(benchmark::State&);
  void (*scalar)(benchmark::State&);
};
#define SKIN_CASE(b, c) \
  {"skin/" #b "bone_" #c "ch", (c == 1 ? 12u : c == 2 ? 24u : 40u), Skin<b, c, false>, Skin<b, c, true>}
const SkinCase kSkins[] = {SKIN_CASE(1, 1), SKIN_CASE(1, 2), SKIN_CASE(1, 3), SKIN_CASE(2, 1), SKIN_CASE(2, 2),
                           SKIN_CASE(2, 3), SKIN_CASE(4, 1), SKIN_CASE(4, 2), SKIN_CASE(4, 3)};
#undef SKIN_CASE

void MatrixArray(benchmark::State& state, bool scalar) {
  Data& d = GetData();
  std::vector<Matrix4x4f> b(kBoneCount), out(kBoneCount);
  for (int i = 0; i < kBoneCount; ++i) b[i] = d.bones[(i * 7) % kBoneCount];
  for (auto _ : state) {
    (scalar ? MultiplyMatrixArrayWithBase4x4Scalar
            : MultiplyMatrixArrayWithBase4x4)(d.matrix, d.bones.data(), b.data(), out.data(), kBoneCount);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBoneCount);
}

template <class Fn>
void Register(const std::string& name, Fn fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
}

// The same benchmark with the kernels switched to their SSE2 build for its duration.
template <class Fn>
auto UnderSse2(Fn fn) {
  return [fn](benchmark::State& state) {
    const SimdKernelSet chosen = GetSimdKernelSet();
    SetSimdKernelSet(SimdKernelSet::kSse2);
    fn(state);
    SetSimdKernelSet(chosen);
  };
}

// Median and range of peer / ours over the repetitions, as "(a to b)", or nothing without repetitions.
std::string RatioRange(const RatioReporter& r, const std::string& ours, const std::string& peer,
                       const std::string& args) {
  const std::vector<double>& m = r.Repetitions(ours, args, 1);
  const std::vector<double>& p = r.Repetitions(peer, args, 1);
  std::vector<double> ratios;
  for (size_t k = 0; k < std::min(m.size(), p.size()); ++k)
    if (m[k] > 0) ratios.push_back(p[k] / m[k]);
  if (ratios.size() < 2) return "";
  std::sort(ratios.begin(), ratios.end());
  char text[64];
  std::snprintf(text, sizeof(text), " (%.2f to %.2f)", ratios.front(), ratios.back());
  return text;
}

void PrintLine(const RatioReporter& r, const std::string& name) {
  for (int n : {kSmall, kLarge}) {
    const std::string args = std::to_string(n);
    const double simd = r.NsPerItem(name + "/simd", args, 1);
    const double scalar = r.NsPerItem(name + "/scalar", args, 1);
    const double copy = r.NsPerItem(name + "/memcpy", args, 1);
    const double sse2 = r.NsPerItem(name + "/sse2", args, 1);
    if (simd <= 0) continue;
    std::printf("  %-44s %8d: %6.2f ns/vertex", name.c_str(), n, simd);
    if (copy > 0)
      std::printf(" | bandwidth vs memcpy %.2f%s", copy / simd, RatioRange(r, name + "/simd", name + "/memcpy", args).c_str());
    if (scalar > 0) std::printf(" | speed-up vs scalar %.2f", scalar / simd);
    if (sse2 > 0)
      std::printf(" | vs SSE2 build %.2f%s", sse2 / simd, RatioRange(r, name + "/simd", name + "/sse2", args).c_str());
    std::printf("\n");
  }
}

void PrintRatios(const RatioReporter& r) {
  std::printf(
      "\nSIMD kernels (%s build): output bandwidth as a fraction of memcpy of the same bytes (1 = memcpy speed; "
      "median, and range over the repetitions), speed-up over the scalar loop and over the SSE2 build\n",
      GetSimdKernelSet() == SimdKernelSet::kAvx512   ? "AVX-512 skinning, AVX with fused multiply-adds"
      : GetSimdKernelSet() == SimdKernelSet::kAvxFma ? "AVX with fused multiply-adds"
      : GetSimdKernelSet() == SimdKernelSet::kAvx    ? "AVX"
                                                     : "SSE2");
  for (const TransformCase& c : kTransforms) PrintLine(r, c.name);
  for (const SpriteCase& c : kSprites) PrintLine(r, c.name);
  for (const SkinCase& c : kSkins) PrintLine(r, c.name);
  const double simd = r.NsPerItem("matrix_array_with_base/simd", "", 1);
  const double scalar = r.NsPerItem("matrix_array_with_base/scalar", "", 1);
  if (simd > 0 && scalar > 0)
    std::printf("  %-44s %8d: %6.2f ns/matrix | speed-up vs scalar %.2f\n", "matrix_array_with_base", kBoneCount,
                simd, scalar / simd);
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  for (const TransformCase& c : kTransforms) {
    const std::string name = c.name;
    auto simd = [&c](benchmark::State& s) { Transform(s, &gVertexTransformKernels, &c); };
    Register(name + "/simd", simd);
    if (GetSimdKernelSet() != SimdKernelSet::kSse2) Register(name + "/sse2", UnderSse2(simd));
    Register(name + "/scalar", [&c](benchmark::State& s) { Transform(s, &gVertexTransformKernelsScalar, &c); });
    Register(name + "/memcpy", [&c](benchmark::State& s) { Memcpy(s, c.outputBytes); });
  }
  for (const SpriteCase& c : kSprites) {
    const std::string name = c.name;
    auto simd = [&c](benchmark::State& s) { Sprite(s, c.simd, c.outputBytes); };
    Register(name + "/simd", simd);
    if (GetSimdKernelSet() != SimdKernelSet::kSse2) Register(name + "/sse2", UnderSse2(simd));
    Register(name + "/scalar", [&c](benchmark::State& s) { Sprite(s, c.scalar, c.outputBytes); });
    Register(name + "/memcpy", [&c](benchmark::State& s) { Memcpy(s, c.outputBytes); });
  }
  for (const SkinCase& c : kSkins) {
    Register(c.name + "/simd", c.simd);
    if (GetSimdKernelSet() != SimdKernelSet::kSse2) Register(c.name + "/sse2", UnderSse2(c.simd));
    Register(c.name + "/scalar", c.scalar);
    Register(c.name + "/memcpy", [&c](benchmark::State& s) { Memcpy(s, c.vertexBytes); });
  }
  benchmark::RegisterBenchmark("matrix_array_with_base/simd", [](benchmark::State& s) { MatrixArray(s, false); });
  benchmark::RegisterBenchmark("matrix_array_with_base/scalar", [](benchmark::State& s) { MatrixArray(s, true); });
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
