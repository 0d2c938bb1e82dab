// The skinning kernels and matrix-array products against the scalar loops on random data, against
// hand-worked cases, and the scalar loops themselves against numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/SkinningKernels.h"
#include "Math/KernelTestSupport.h"
#include "Utilities/PythonReference.h"

namespace {

using kernel_test::Counts;
using kernel_test::CpuHasAvx;
using kernel_test::ExpectSentinelIntact;
using kernel_test::ForEachKernelSet;
using kernel_test::kSentinel;
using kernel_test::kSentinelBytes;
using kernel_test::RandomMatrix;

// Each kernel is held to its scalar counterpart on random data, to a few cases worked by hand, and
// the scalar loops in turn to Python scripts. Skinning functions of different influence types are
// reached through one table of type-erased pointers, and the generators and tests take all sizes
// from the table row in hand. Data passes between them as raw float streams and byte records, so
// the record layout written here must match the influence structs. The generators are seeded with
// constants, and the order of draws decides the data. Random influences pick their bones from an
// array of this length.
constexpr int kBoneCount = 7;

// Multiples of 5 in 0..15 are 0, 5, 10 and 15, the diagonal of a 4x4 matrix whether it is stored
// by rows or by columns.
Matrix4x4f Identity() {
  Matrix4x4f m;
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return m;
}
Matrix4x4f Translation(float x, float y, float z) {
  Matrix4x4f m = Identity();
  // Elements 12 to 14 are the top of the fourth column, because storage is column by column; the
  // Python scripts read matrices the same way, with a reshape followed by a transpose.
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

// The nine kernels behind one signature: influences as raw records, so a table can hold them all.
using SkinFunction = void (*)(const Matrix4x4f*, const void*, const void*, const void*, void*);

// The influence pointer arrives untyped and is cast to the record type that kBones implies, so the
// caller must pass records of exactly that layout.
template <int kBones, int kChannels, bool kScalar>
void CallSkin(const Matrix4x4f* bones, const void* start, const void* end, const void* influences, void* out) {
  // The discarded branches are not instantiated, so each instantiation names only the functions of
  // its own bone count. Every value other than 1 and 2 lands in the four-bone branch.
  if constexpr (kBones == 1) {
    (kScalar ? SkinVertices1BoneScalar<kChannels> : SkinVertices1Bone<kChannels>)(
        bones, start, end, static_cast<const BoneInfluence1*>(influences), out);
  } else if constexpr (kBones == 2) {
    (kScalar ? SkinVertices2BonesScalar<kChannels> : SkinVertices2Bones<kChannels>)(
        bones, start, end, static_cast<const BoneInfluence2*>(influences), out);
  } else {
    (kScalar ? SkinVertices4BonesScalar<kChannels> : SkinVertices4Bones<kChannels>)(
        bones, start, end, static_cast<const BoneInfluence4*>(influences), out);
  }
}

// A table row pairs the kernel under test with the scalar loop for the same bone and channel
// counts, so a test can swap one for the other without other changes.
struct SkinKernel {
  int bones;
  int channels;
  SkinFunction simd;
  SkinFunction scalar;
  // Channels add up in order: position is 3 floats, a normal makes 6, and a tangent with its sign
  // makes 10, hence 12, 24 and 40 bytes.
  size_t VertexBytes() const { return channels == 1 ? 12 : channels == 2 ? 24 : 40; }
  // One bone needs just a 32-bit index. Otherwise a record holds all weights and then all indices,
  // 4 bytes each: 2 bones take 8 + 8 = 16 bytes.
  size_t InfluenceBytes() const { return bones == 1 ? 4 : bones == 2 ? 16 : 32; }
  std::string Name() const { return std::to_string(bones) + " bones, " + std::to_string(channels) + " channels"; }
};

#define SKIN_KERNEL(b, c) {b, c, CallSkin<b, c, false>, CallSkin<b, c, true>}
// The order matters: ScalarFourBoneLoopMatchesNumpy takes its kernel by position, entry 8, so a
// row added before the last one would change what that test runs.
const SkinKernel kSkinKernels[] = {
    SKIN_KERNEL(1, 1), SKIN_KERNEL(1, 2), SKIN_KERNEL(1, 3), SKIN_KERNEL(2, 1), SKIN_KERNEL(2, 2),
    SKIN_KERNEL(2, 3), SKIN_KERNEL(4, 1), SKIN_KERNEL(4, 2), SKIN_KERNEL(4, 3),
};
#undef SKIN_KERNEL

std::vector<float> RandomStream(std::mt19937& rng, const SkinKernel& k, size_t count) {
  std::uniform_real_distribution<float> d(-10.0f, 10.0f);
  std::vector<float> data(count * k.VertexBytes() / 4);
  for (float& f : data) f = d(rng);
  // With three channels a vertex is 10 floats and the last is the tangent's sign, so the random
  // value there is replaced by 1 or -1.
  if (k.channels == 3)
    for (size_t v = 0; v < count; ++v) data[v * 10 + 9] = rng() % 2 ? 1.0f : -1.0f;
  return data;
}

// Weights as a skinned mesh may hold them, and as it may not: zeros, repeats of one bone, sums off 1.
std::vector<unsigned char> RandomInfluences(std::mt19937& rng, const SkinKernel& k, size_t count) {
  std::vector<unsigned char> data(count * k.InfluenceBytes());
  std::uniform_real_distribution<float> d(-0.5f, 1.5f);
  for (size_t v = 0; v < count; ++v) {
    unsigned char* record = data.data() + v * k.InfluenceBytes();
    for (int b = 0; b < k.bones; ++b) {
      // The modulo keeps the index in 0..6, inside the bone array the tests allocate. Nothing
      // stops two slots of one record from naming the same bone.
      const int32_t index = int32_t(rng() % kBoneCount);
      // About one weight in five is exactly zero; the others may be negative or above 1. For
      // one-bone kernels the weight is drawn but not stored.
      const float weight = rng() % 5 == 0 ? 0.0f : d(rng);
      if (k.bones == 1) {
        std::memcpy(record, &index, 4);
      } else {
        // Weights come first and indices follow. With 2 bones, slot 1 puts its weight at byte 4
        // and its index at 8 + 4 = 12. The copies avoid writing floats and integers through a byte
        // pointer.
        std::memcpy(record + 4 * b, &weight, 4);
        std::memcpy(record + 4 * k.bones + 4 * b, &index, 4);
      }
    }
  }
  return data;
}

// The bound grows with the expected value and never falls below 1e-5: an expected 99 allows 1e-3.
// A failed assertion leaves only this helper, and the calling test carries on.
void ExpectNearFloats(const float* actual, const float* expected, size_t n) {
  for (size_t i = 0; i < n; ++i)
    ASSERT_NEAR(actual[i], expected[i], 1e-5f * (1.0f + std::fabs(expected[i]))) << "float " << i;
}

TEST(SkinningKernels, EveryKernelMatchesTheScalarLoop) {
  ForEachKernelSet([&] {
    // Seeding inside the callback gives every kernel set the same sequence of random numbers from
    // the start.
    std::mt19937 rng(1125);
    // Exactly sized bone array: a read of a bone past the array stops the test under the sanitizer.
    std::vector<Matrix4x4f> bones(kBoneCount);
    for (Matrix4x4f& m : bones) m = RandomMatrix(rng);
    for (const SkinKernel& k : kSkinKernels) {
      for (size_t count : Counts(rng)) {
        SCOPED_TRACE(k.Name() + ", " + std::to_string(count) + " vertices");
        const std::vector<float> input = RandomStream(rng, k, count);
        const std::vector<unsigned char> influences = RandomInfluences(rng, k, count);
        const size_t bytes = count * k.VertexBytes();
        const float* in = input.data();
        // The kernels take no vertex count; they get the range from its two ends. Three vertices
        // of 40 bytes put the end 120 bytes after the start.
        const void* inEnd = reinterpret_cast<const unsigned char*>(in) + bytes;

        std::vector<float> expected(bytes / 4);
        k.scalar(bones.data(), in, inEnd, influences.data(), expected.data());
        // Exactly sized output and influence records: overruns of either stop the test under the sanitizer.
        std::vector<float> exact(bytes / 4);
        k.simd(bones.data(), in, inEnd, influences.data(), exact.data());
        ExpectNearFloats(exact.data(), expected.data(), bytes / 4);
        // The sign must come through unchanged whatever the weights add up to, so it is compared
        // exactly with the input and not with a tolerance.
        if (k.channels == 3) {
          for (size_t v = 0; v < count; ++v) ASSERT_EQ(input[v * 10 + 9], exact[v * 10 + 9]) << "tangent sign";
        }

        // A second run into a buffer with marker bytes behind the output catches writes past the
        // end without a sanitizer too, for the scalar loop as well.
        for (SkinFunction fn : {k.simd, k.scalar}) {
          std::vector<unsigned char> guarded(bytes + kSentinelBytes, kSentinel);
          fn(bones.data(), in, inEnd, influences.data(), guarded.data());
          ExpectSentinelIntact(guarded, bytes);
        }
      }
    }
  });
}

// The plain AVX build must reproduce the SSE2 build bit for bit: the same multiplies and adds in the
// same order, only read differently. (The build with fused multiply-adds rounds differently and is held
// to the scalar loop's tolerance above.)
TEST(SkinningKernels, AvxBuildMatchesTheSse2BuildToTheBit) {
  if (!CpuHasAvx()) GTEST_SKIP() << "this CPU has no AVX";
  // The kernel set chosen in the loop stays in force between calls, so the current one is
  // remembered here and put back after the loop.
  const SimdKernelSet chosen = GetSimdKernelSet();
  std::mt19937 rng(11250);
  std::vector<Matrix4x4f> bones(kBoneCount);
  for (Matrix4x4f& m : bones) m = RandomMatrix(rng);
  for (const SkinKernel& k : kSkinKernels) {
    for (size_t count : Counts(rng)) {
      SCOPED_TRACE(k.Name() + ", " + std::to_string(count) + " vertices");
      const std::vector<float> input = RandomStream(rng, k, count);
      const std::vector<unsigned char> influences = RandomInfluences(rng, k, count);
      const void* inEnd = input.data() + input.size();
      std::vector<float> sse2(input.size()), avx(input.size());
      // Both runs go through the same function pointer, and only the set selected beforehand
      // differs, so each selection has to come before its call.
      ASSERT_TRUE(SetSimdKernelSet(SimdKernelSet::kSse2));
      k.simd(bones.data(), input.data(), inEnd, influences.data(), sse2.data());
      ASSERT_TRUE(SetSimdKernelSet(SimdKernelSet::kAvx));
      k.simd(bones.data(), input.data(), inEnd, influences.data(), avx.data());
      // Comparing bytes is stricter than comparing floats: 0 and -0 are equal as floats but differ
      // here.
      ASSERT_EQ(0, std::memcmp(sse2.data(), avx.data(), input.size() * sizeof(float)));
    }
  }
  SetSimdKernelSet(chosen);
}

// Hand-worked cases, each run through every bone count it applies to, SIMD and scalar alike.
struct BoneSetup {
  // Labels the failure trace, and in WeightsSummingToTwoAreNotRenormalised it also decides which
  // bone count the setup is run with.
  const char* name;
  Matrix4x4f bones[4];
  float weights[4];  // used by the 2- and 4-bone kernels
};

// Builds one influence record in which slot b uses bones[b] with weights[b], then skins a single
// vertex. The caller's vertex and output need room for k.VertexBytes().
void SkinOne(const SkinKernel& k, SkinFunction fn, const BoneSetup& setup, const float* vertex, float* out) {
  // 32 bytes is the largest record, four weights and four indices; smaller kernels use only the
  // front of it.
  unsigned char record[32];
  const int32_t indices[4] = {0, 1, 2, 3};
  // A one-bone record has no weight, so setup.weights is ignored and the vertex follows bones[0]
  // alone.
  if (k.bones == 1) {
    std::memcpy(record, indices, 4);
  } else {
    std::memcpy(record, setup.weights, 4 * k.bones);
    std::memcpy(record + 4 * k.bones, indices, 4 * k.bones);
  }
  // The end lies one vertex after the start, so a ten-float vertex can serve all channel counts: a
  // one-channel kernel is given only its first 12 bytes.
  fn(setup.bones, vertex, reinterpret_cast<const unsigned char*>(vertex) + k.VertexBytes(), record, out);
}

TEST(SkinningKernels, IdentityBoneCopiesTheStream) {
  ForEachKernelSet([&] {
    std::mt19937 rng(2);
    const Matrix4x4f bones[1] = {Identity()};
    for (const SkinKernel& k : kSkinKernels) {
      // Only one-bone kernels apply no weight, so only they can be expected to reproduce their
      // input.
      if (k.bones != 1) continue;
      for (SkinFunction fn : {k.simd, k.scalar}) {
        SCOPED_TRACE(k.Name());
        const std::vector<float> input = RandomStream(rng, k, 6);
        // Six records of 4 zero bytes each, so every vertex refers to bone 0, the only one in the
        // array.
        const std::vector<unsigned char> influences(6 * 4, 0);
        std::vector<float> out(input.size());
        fn(bones, input.data(), input.data() + input.size(), influences.data(), out.data());
        // Exact equality holds because multiplying by 1 and adding zeros does not round.
        EXPECT_EQ(input, out);
      }
    }
  });
}

TEST(SkinningKernels, HalfAndHalfOfTwoTranslationsMeetsInTheMiddle) {
  ForEachKernelSet([&] {
    // The blend is 0.5 * (2, 0, 0) + 0.5 * (0, 2, 0) = (1, 1, 0), while the 3x3 part stays the
    // identity. The last two bones only fill the array.
    BoneSetup setup{"", {Translation(2, 0, 0), Translation(0, 2, 0), Identity(), Identity()}, {0.5f, 0.5f, 0, 0}};
    const float vertex[10] = {0, 0, 0, 0, 0, 1, 1, 0, 0, -1};
    for (const SkinKernel& k : kSkinKernels) {
      if (k.bones != 2) continue;
      for (SkinFunction fn : {k.simd, k.scalar}) {
        SCOPED_TRACE(k.Name());
        float out[10] = {};
        SkinOne(k, fn, setup, vertex, out);
        // The origin moves to (1, 1, 0). The normal (0, 0, 1) and tangent (1, 0, 0) are
        // directions, so the translation leaves them alone.
        const float expected[10] = {1, 1, 0, 0, 0, 1, 1, 0, 0, -1};
        for (size_t i = 0; i < k.VertexBytes() / 4; ++i) EXPECT_EQ(expected[i], out[i]) << i;
      }
    }
  });
}

// Weights are used as stored: summing to 2 doubles everything, translation included.
TEST(SkinningKernels, WeightsSummingToTwoAreNotRenormalised) {
  ForEachKernelSet([&] {
    const Matrix4x4f t = Translation(1, -2, 3);
    const BoneSetup setups[] = {
        {"two bones", {t, t, Identity(), Identity()}, {1, 1, 0, 0}},
        {"four bones", {t, t, t, t}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    const float vertex[10] = {1, 2, 3, 0.5f, -1, 2, 0, 1, 0, -1};
    for (const BoneSetup& setup : setups) {
      for (const SkinKernel& k : kSkinKernels) {
        // The two-bone setup has zeros in its last two weights and the other spreads its sum of 2
        // over four slots, so each goes only to kernels of its own bone count.
        if (k.bones != (std::string(setup.name) == "two bones" ? 2 : 4)) continue;
        for (SkinFunction fn : {k.simd, k.scalar}) {
          SCOPED_TRACE(std::string(setup.name) + ", " + k.Name());
          float out[10] = {};
          SkinOne(k, fn, setup, vertex, out);
          // The position (1, 2, 3) plus (1, -2, 3) is (2, 0, 6), doubled to (4, 0, 12). The normal
          // and tangent double without the translation, and the sign stays -1.
          const float expected[10] = {4, 0, 12, 1, -2, 4, 0, 2, 0, -1};
          for (size_t i = 0; i < k.VertexBytes() / 4; ++i) EXPECT_EQ(expected[i], out[i]) << i;
        }
      }
    }
  });
}

struct MatrixArrays {
  Matrix4x4f base;
  std::vector<Matrix4x4f> a, b;
  // The base is drawn first, then a[i] and b[i] in turn, so changing this order changes the
  // matrices a given seed produces.
  MatrixArrays(std::mt19937& rng, size_t count) : base(RandomMatrix(rng)), a(count), b(count) {
    for (size_t i = 0; i < count; ++i) {
      a[i] = RandomMatrix(rng);
      b[i] = RandomMatrix(rng);
    }
  }
};

void ExpectMatricesNear(const Matrix4x4f* actual, const Matrix4x4f* expected, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("matrix " + std::to_string(i));
    ExpectNearFloats(actual[i].GetPtr(), expected[i].GetPtr(), 16);
  }
}

TEST(MatrixArrayKernels, MatchTheScalarLoopAndWriteOnlyTheirOutput) {
  // The skin matrices are built by whichever build the CPU runs.
  ForEachKernelSet([&] {
    std::mt19937 rng(3);
    for (size_t count : Counts(rng)) {
      SCOPED_TRACE(std::to_string(count) + " matrices");
      const MatrixArrays m(rng, count);
      std::vector<Matrix4x4f> expected(count), exact(count);
      MultiplyMatrixArray4x4Scalar(m.a.data(), m.b.data(), expected.data(), count);
      MultiplyMatrixArray4x4(m.a.data(), m.b.data(), exact.data(), count);
      ExpectMatricesNear(exact.data(), expected.data(), count);

      MultiplyMatrixArrayWithBase4x4Scalar(m.base, m.a.data(), m.b.data(), expected.data(), count);
      MultiplyMatrixArrayWithBase4x4(m.base, m.a.data(), m.b.data(), exact.data(), count);
      ExpectMatricesNear(exact.data(), expected.data(), count);

      const size_t bytes = count * sizeof(Matrix4x4f);
      // The unary plus turns each captureless lambda into a plain function pointer. Without it the
      // two would have different types and the braced list could not be deduced.
      for (auto run : {+[](const MatrixArrays& m, void* out, size_t n) {
                         MultiplyMatrixArray4x4(m.a.data(), m.b.data(), static_cast<Matrix4x4f*>(out), n);
                       },
                       +[](const MatrixArrays& m, void* out, size_t n) {
                         MultiplyMatrixArrayWithBase4x4(m.base, m.a.data(), m.b.data(), static_cast<Matrix4x4f*>(out),
                                                        n);
                       }}) {
        // A byte buffer lets the markers start directly after the last matrix, which an array of
        // whole matrices could not do for an arbitrary marker length.
        std::vector<unsigned char> guarded(bytes + kSentinelBytes, kSentinel);
        run(m, guarded.data(), count);
        ExpectSentinelIntact(guarded, bytes);
      }
    }
  });
}

TEST(MatrixArrayKernels, WithBaseInPlaceEqualsOutOfPlace) {
  // The skin matrices are built by whichever build the CPU runs.
  ForEachKernelSet([&] {
    std::mt19937 rng(4);
    for (size_t count : {size_t(1), size_t(2), size_t(33)}) {
      const MatrixArrays m(rng, count);
      std::vector<Matrix4x4f> separate(count);
      MultiplyMatrixArrayWithBase4x4(m.base, m.a.data(), m.b.data(), separate.data(), count);
      // Working on a copy leaves m.a intact for the scalar run below, which needs the same input.
      std::vector<Matrix4x4f> inPlace = m.a;
      // The output is also the first input array, so each matrix of a must be read before its slot
      // is overwritten; b stays separate.
      MultiplyMatrixArrayWithBase4x4(m.base, inPlace.data(), m.b.data(), inPlace.data(), count);
      EXPECT_EQ(0, std::memcmp(separate.data(), inPlace.data(), count * sizeof(Matrix4x4f))) << count;

      std::vector<Matrix4x4f> scalarInPlace = m.a;
      MultiplyMatrixArrayWithBase4x4Scalar(m.base, scalarInPlace.data(), m.b.data(), scalarInPlace.data(), count);
      ExpectMatricesNear(scalarInPlace.data(), separate.data(), count);
    }
  });
}

std::string Floats(const float* f, size_t n) {
  std::string text;
  char buffer[32];
  for (size_t i = 0; i < n; ++i) {
    // Nine significant digits are enough to restore a 32-bit float exactly, so Python starts from
    // the same values. The trailing space lets several calls be joined on one line.
    std::snprintf(buffer, sizeof(buffer), "%.9g ", f[i]);
    text += buffer;
  }
  return text;
}

std::vector<float> ParseFloats(const std::string& line) {
  std::vector<float> values;
  const char* p = line.c_str();
  char* next = nullptr;
  // strtof leaves next equal to p when it finds no number, which ends the loop at the end of the
  // line or at the first text that is not a number.
  for (float v = std::strtof(p, &next); next != p; v = std::strtof(p, &next)) {
    values.push_back(v);
    p = next;
  }
  return values;
}

// Each line carries 48 numbers: base, a and b, stored by columns. The reply has 32, a * b and then
// base * a * b, flattened by columns so that they line up with the engine's element order.
const char kProductScript[] = R"(
import sys
import numpy as np
def mat(fields):
    return np.array([float(t) for t in fields], dtype=np.float64).reshape(4, 4).T
for line in sys.stdin.read().splitlines():
    f = line.split()
    if not f:
        continue
    base, a, b = mat(f[0:16]), mat(f[16:32]), mat(f[32:48])
    out = list((a @ b).flatten(order='F')) + list((base @ a @ b).flatten(order='F'))
    print(' '.join('%.9g' % x for x in out))
)";

TEST(MatrixArrayKernels, ScalarLoopsMatchNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(5);
  constexpr size_t kCount = 40;
  const MatrixArrays m(rng, kCount);
  std::vector<Matrix4x4f> products(kCount), withBase(kCount);
  MultiplyMatrixArray4x4Scalar(m.a.data(), m.b.data(), products.data(), kCount);
  MultiplyMatrixArrayWithBase4x4Scalar(m.base, m.a.data(), m.b.data(), withBase.data(), kCount);
  std::string text;
  for (size_t i = 0; i < kCount; ++i)
    text += Floats(m.base.GetPtr(), 16) + Floats(m.a[i].GetPtr(), 16) + Floats(m.b[i].GetPtr(), 16) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kProductScript, text, &lines));
  ASSERT_EQ(kCount, lines.size());
  for (size_t i = 0; i < kCount; ++i) {
    const std::vector<float> expected = ParseFloats(lines[i]);
    ASSERT_EQ(32u, expected.size());
    for (int e = 0; e < 16; ++e) {
      EXPECT_NEAR(expected[e], products[i][e], 1e-4f) << "matrix " << i << " element " << e;
      // These elements have gone through a second matrix product, and their bound is ten times
      // wider than the one above.
      EXPECT_NEAR(expected[16 + e], withBase[i][e], 1e-3f) << "matrix " << i << " element " << e;
    }
  }
}

// The matrices are blended by weight first and the vertex is transformed once by the result.
// Position takes part with w = 1, normal and tangent use the upper 3x3 without normalisation, and
// the sign is copied.
const char kSkinScript[] = R"(
import sys
import numpy as np
lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
count = int(lines[0][0])
bones = [np.array([float(t) for t in lines[1 + i]], dtype=np.float64).reshape(4, 4).T for i in range(count)]
for f in lines[1 + count:]:
    w = [float(t) for t in f[0:4]]
    idx = [int(t) for t in f[4:8]]
    v = np.array([float(t) for t in f[8:18]], dtype=np.float64)
    m = sum(w[i] * bones[idx[i]] for i in range(4))
    p = m @ np.array([v[0], v[1], v[2], 1.0])
    n = m[:3, :3] @ v[3:6]
    t = m[:3, :3] @ v[6:9]
    print(' '.join('%.9g' % x for x in list(p[:3]) + list(n) + list(t) + [v[9]]))
)";

TEST(SkinningKernels, ScalarFourBoneLoopMatchesNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(6);
  const SkinKernel& k = kSkinKernels[8];  // 4 bones, 3 channels
  constexpr size_t kCount = 64;
  std::vector<Matrix4x4f> bones(kBoneCount);
  for (Matrix4x4f& m : bones) m = RandomMatrix(rng);
  const std::vector<float> input = RandomStream(rng, k, kCount);
  const std::vector<unsigned char> influences = RandomInfluences(rng, k, kCount);
  std::vector<float> out(input.size());
  k.scalar(bones.data(), input.data(), input.data() + input.size(), influences.data(), out.data());

  // The bone count goes first because the script uses it to tell the matrix lines from the vertex
  // lines after them.
  std::string text = std::to_string(kBoneCount) + "\n";
  for (const Matrix4x4f& m : bones) text += Floats(m.GetPtr(), 16) + "\n";
  for (size_t v = 0; v < kCount; ++v) {
    BoneInfluence4 record;
    // The bytes are read back through the real struct, so its weights must come first and its
    // indices second, in 32 bytes, as RandomInfluences wrote them.
    std::memcpy(&record, influences.data() + 32 * v, 32);
    text += Floats(record.weight, 4);
    for (int32_t index : record.boneIndex) text += std::to_string(index) + " ";
    text += Floats(input.data() + 10 * v, 10) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kSkinScript, text, &lines));
  ASSERT_EQ(kCount, lines.size());
  for (size_t v = 0; v < kCount; ++v) {
    const std::vector<float> expected = ParseFloats(lines[v]);
    ASSERT_EQ(10u, expected.size());
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(expected[i], out[10 * v + i], 2e-4f) << "vertex " << v << " float " << i;
  }
}

}  // namespace
