// The vertex transform kernels against the scalar loops on random layouts, against plain byte
// gathering under identity-like matrices, and the scalar loops themselves against numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/VertexTransformKernels.h"
#include "Math/KernelTestSupport.h"
#include "Utilities/PythonReference.h"

namespace {

using kernel_test::Counts;
using kernel_test::BestKernelSet;
using kernel_test::CpuHasAvx;
using kernel_test::CpuHasAvxFma;
using kernel_test::CpuHasAvx512Fma;
using kernel_test::ExpectSentinelIntact;
using kernel_test::ForEachKernelSet;
using kernel_test::kSentinel;
using kernel_test::kSentinelBytes;
using kernel_test::RandomMatrix;

// Goes through memcpy because the random layouts put floats at odd offsets, where a plain float
// load through a cast pointer would be undefined.
float ReadFloat(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteFloat(unsigned char* p, float v) { std::memcpy(p, &v, 4); }

// The elements with index 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, hence the test for
// multiples of 5.
Matrix4x4f Identity() {
  Matrix4x4f m;
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  return m;
}

// Where a stream kernel reads one vertex: the position at 0 and the normal at 12 are fixed; the copied
// bytes and the tangent sit at their own offsets, in either order, with odd gaps.
struct StreamLayout {
  // Selects the block of the kernel table, and through Normal() and Tangent() also every size and
  // pointer below.
  int group;  // 0 position, 1 position and normal, 2 position, normal and tangent
  // A multiple of 4, since Kernel() divides it by 4 to find the table entry; the tests use 0 to
  // 20.
  int copiedBytes;
  // Set even when copiedBytes is 0; UsedBytes() and RunStream then ignore it.
  size_t copyOffset;
  size_t tangentOffset;
  size_t stride;

  bool Normal() const { return group >= 1; }
  bool Tangent() const { return group == 2; }
  // Size of one packed output vertex: the gaps of the input are dropped. Group 2 with 8 copied
  // bytes gives 12 + 12 + 8 + 16 = 48.
  size_t OutputBytes() const {
    return 12 + (Normal() ? 12 : 0) + size_t(copiedBytes) + (Tangent() ? 16 : 0);
  }
  // The end of the last byte a vertex is read for.
  size_t UsedBytes() const {
    // A maximum rather than a sum, because the copied bytes and the tangent come in either order
    // and have gaps before them. The gap at the end of the stride is not counted, which is what
    // lets a test cut the last vertex short.
    size_t used = Normal() ? 24 : 12;
    if (copiedBytes > 0) used = std::max(used, copyOffset + size_t(copiedBytes));
    if (Tangent()) used = std::max(used, tangentOffset + 16);
    return used;
  }
  // The table is ordered by group first and by copied 4-byte words second: group 1 with 8 copied
  // bytes is entry kCopyVariants + 2. The entry is read from the table at each call, so the result
  // follows whatever the table holds at that moment.
  TransformVerticesFunction Kernel(const VertexTransformKernelTable& table) const {
    return table.kernels[group * VertexTransformKernelTable::kCopyVariants + copiedBytes / 4];
  }
};

// Lays the items out one after another with gaps of 0 to 5 bytes, so they never overlap but are
// often unaligned. For group 2 with 8 copied bytes, tangent first and gaps 3, 1 and 2: tangent at
// 27, copied bytes at 44, and a stride of 54.
StreamLayout RandomLayout(std::mt19937& rng, int group, int copiedBytes) {
  StreamLayout layout{group, copiedBytes, 0, 0, 0};
  size_t at = layout.Normal() ? 24 : 12;
  auto gap = [&] { return size_t(rng() % 6); };
  // Drawn for groups without a tangent as well, where it has no effect on the layout.
  const bool tangentFirst = rng() % 2 == 0;
  if (layout.Tangent() && tangentFirst) {
    at += gap();
    layout.tangentOffset = at;
    at += 16;
  }
  at += gap();
  layout.copyOffset = at;
  at += size_t(copiedBytes);
  if (layout.Tangent() && !tangentFirst) {
    at += gap();
    layout.tangentOffset = at;
    at += 16;
  }
  layout.stride = at + gap();
  return layout;
}

// Random bytes everywhere (the copied bytes may hold any pattern), then finite floats for what is
// transformed; tangent signs are ±1.
std::vector<unsigned char> RandomStream(std::mt19937& rng, const StreamLayout& layout, size_t count) {
  std::vector<unsigned char> data(count * layout.stride);
  // Fills gaps too, so a kernel that takes a value from a wrong offset gets noise instead of
  // convenient zeros.
  for (unsigned char& b : data) b = static_cast<unsigned char>(rng());
  std::uniform_real_distribution<float> d(-10.0f, 10.0f);
  for (size_t v = 0; v < count; ++v) {
    unsigned char* vertex = data.data() + v * layout.stride;
    // Must come after the random fill: arbitrary bytes could form NaN or infinity, which would
    // spoil the comparisons of transformed values. Six floats cover position and normal; without a
    // normal only the first three are written.
    for (int i = 0; i < (layout.Normal() ? 6 : 3); ++i) WriteFloat(vertex + 4 * i, d(rng));
    if (layout.Tangent()) {
      for (int i = 0; i < 3; ++i) WriteFloat(vertex + layout.tangentOffset + 4 * i, d(rng));
      WriteFloat(vertex + layout.tangentOffset + 12, rng() % 2 ? 1.0f : -1.0f);
    }
  }
  return data;
}

// Takes the vertex count explicitly so that the input may be shorter than count whole strides. The
// end address is computed on integers because pointer arithmetic beyond the buffer would be
// undefined.
void RunStream(TransformVerticesFunction kernel, const StreamLayout& layout, const unsigned char* in, size_t count,
               const Matrix4x4f& matrix, unsigned char* output) {
  // The end is only compared against, never read: with a cut input it lies past the buffer.
  const void* end = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(in) + count * layout.stride);
  // An item the layout lacks is passed as a null pointer. The offsets are turned into pointers to
  // the item in the first vertex, and one stride serves all the inputs.
  kernel(in, end, layout.copiedBytes ? in + layout.copyOffset : nullptr, matrix, output, layout.stride,
         layout.Tangent() ? in + layout.tangentOffset : nullptr);
}
// For inputs made of whole vertices: the division rounds down, so a buffer with a shortened last
// vertex could lose that vertex here and needs the overload with a count.
void RunStream(TransformVerticesFunction kernel, const StreamLayout& layout, const std::vector<unsigned char>& input,
         const Matrix4x4f& matrix, unsigned char* output) {
  RunStream(kernel, layout, input.data(), input.size() / layout.stride, matrix, output);
}

// One output vertex as spans: runs of floats compared with a tolerance, runs of bytes compared exactly.
struct Span {
  // Counted from the start of the output vertex, not of the whole buffer.
  size_t offset;
  // For a float span this must be a multiple of 4, as the comparison steps through it float by
  // float. A byte span may be empty.
  size_t bytes;
  bool floats;
};

// Walks every vertex span by span and reports the vertex and byte of the first mismatch. The
// ASSERT macros return from this helper only, so the caller carries on with its own checks after a
// failure here.
void ExpectOutputsMatch(const unsigned char* actual, const unsigned char* expected, size_t count,
                        size_t vertexBytes, const std::vector<Span>& spans) {
  for (size_t v = 0; v < count; ++v) {
    for (const Span& span : spans) {
      const size_t at = v * vertexBytes + span.offset;
      if (span.floats) {
        for (size_t i = 0; i < span.bytes; i += 4) {
          const float e = ReadFloat(expected + at + i);
          // The tolerance grows with the expected value but never falls below 1e-5, so results
          // near zero are not held to an impossibly small error. An expected value of 99 allows a
          // difference of 0.001.
          ASSERT_NEAR(ReadFloat(actual + at + i), e, 1e-5f * (1.0f + std::fabs(e)))
              << "vertex " << v << " byte " << span.offset + i;
        }
      } else {
        ASSERT_EQ(0, std::memcmp(actual + at, expected + at, span.bytes)) << "vertex " << v << " byte " << span.offset;
      }
    }
  }
}

// Describes the output order, which is fixed as position, normal, copied bytes, tangent, whichever
// order the input layout has. The lengths add up to OutputBytes(), so no output byte goes
// unchecked.
std::vector<Span> StreamSpans(const StreamLayout& layout) {
  std::vector<Span> spans{{0, 12, true}};
  size_t at = 12;
  if (layout.Normal()) {
    spans.push_back({at, 12, true});
    at += 12;
  }
  // Compared as bytes because the copied data is random and may hold NaN patterns, which never
  // compare equal as floats. With nothing to copy the span has length 0 and matches trivially.
  spans.push_back({at, size_t(layout.copiedBytes), false});
  at += size_t(layout.copiedBytes);
  if (layout.Tangent()) {
    spans.push_back({at, 12, true});
    // The fourth tangent component is passed through, not transformed, so it has to match exactly.
    spans.push_back({at + 12, 4, false});
  }
  return spans;
}

TEST(VertexTransformKernels, StartUpPicksAvxWhereTheCpuHasIt) {
  // Must come before the first SetSimdKernelSet call below, since it checks the choice made
  // without any request from this test.
  EXPECT_EQ(BestKernelSet(), GetSimdKernelSet());
  // Asking for a set is expected to succeed exactly when the CPU supports it, and the set in use
  // is then checked only in the supported case.
  EXPECT_EQ(CpuHasAvx(), SetSimdKernelSet(SimdKernelSet::kAvx));
  if (CpuHasAvx()) {
    EXPECT_EQ(SimdKernelSet::kAvx, GetSimdKernelSet());
  }
  EXPECT_EQ(CpuHasAvxFma(), SetSimdKernelSet(SimdKernelSet::kAvxFma));
  if (CpuHasAvxFma()) {
    EXPECT_EQ(SimdKernelSet::kAvxFma, GetSimdKernelSet());
  }
  EXPECT_EQ(CpuHasAvx512Fma(), SetSimdKernelSet(SimdKernelSet::kAvx512));
  if (CpuHasAvx512Fma()) {
    EXPECT_EQ(SimdKernelSet::kAvx512, GetSimdKernelSet());
  }
  // Unlike the sets above, this one is expected to be available on every machine the test runs on.
  EXPECT_TRUE(SetSimdKernelSet(SimdKernelSet::kSse2));
  EXPECT_EQ(SimdKernelSet::kSse2, GetSimdKernelSet());
  // Puts the best set back for the tests that run later in the same process. The checks above are
  // EXPECTs, which do not return, so this line is reached even when one fails.
  SetSimdKernelSet(BestKernelSet());
}

TEST(VertexTransformKernels, EveryTableEntryMatchesTheScalarLoop) {
  ForEachKernelSet([] {
    // Seeded inside the lambda, so every run of the body draws the same layouts, inputs and
    // matrices.
    std::mt19937 rng(1124);
    for (int entry = 0; entry < 18; ++entry) {
      // Each count has to be at least 1: the size of the cut input below uses count - 1 on an
      // unsigned value, which would wrap around for 0.
      for (size_t count : Counts(rng)) {
        SCOPED_TRACE("entry " + std::to_string(entry) + ", " + std::to_string(count) + " vertices");
        // Splits the entry number the way Kernel() puts it together: entry 14 is group 2 with 4 *
        // 2 = 8 copied bytes.
        const StreamLayout layout = RandomLayout(rng, entry / 6, 4 * (entry % 6));
        const std::vector<unsigned char> input = RandomStream(rng, layout, count);
        const Matrix4x4f matrix = RandomMatrix(rng);
        const size_t bytes = count * layout.OutputBytes();

        std::vector<unsigned char> expected(bytes);
        RunStream(layout.Kernel(gVertexTransformKernelsScalar), layout, input, matrix, expected.data());

        // Exactly sized: under the address sanitizer a store past the end stops the test.
        std::vector<unsigned char> exact(bytes);
        RunStream(layout.Kernel(gVertexTransformKernels), layout, input, matrix, exact.data());
        // Looser than the whole-buffer comparison that follows, but it names the vertex and byte
        // that differ, which a bare memcmp result cannot.
        ExpectOutputsMatch(exact.data(), expected.data(), count, layout.OutputBytes(), StreamSpans(layout));
        // Both sum in the same order without fused multiply-adds, so the floats agree to the bit.
        ASSERT_EQ(0, std::memcmp(exact.data(), expected.data(), bytes));

        // Repeats the run with sentinel bytes behind the output, so that a store past the end is
        // also noticed in builds without the address sanitizer.
        std::vector<unsigned char> guarded(bytes + kSentinelBytes, kSentinel);
        RunStream(layout.Kernel(gVertexTransformKernels), layout, input, matrix, guarded.data());
        ExpectSentinelIntact(guarded, bytes);
        ASSERT_EQ(0, std::memcmp(guarded.data(), exact.data(), bytes));

        // The input cut right after the last byte the kernel uses: under the address sanitizer a read
        // beyond it stops the test.
        const std::vector<unsigned char> cut(input.begin(),
                                             input.begin() + ptrdiff_t((count - 1) * layout.stride + layout.UsedBytes()));
        std::vector<unsigned char> fromCut(bytes);
        // The count is passed explicitly because the cut buffer no longer holds whole strides.
        // With 3 vertices, a stride of 54 and 52 used bytes it has 2 * 54 + 52 = 160 bytes, and
        // 160 / 54 would give only 2 vertices.
        RunStream(layout.Kernel(gVertexTransformKernels), layout, cut.data(), count, matrix, fromCut.data());
        ASSERT_EQ(0, std::memcmp(fromCut.data(), exact.data(), bytes));
      }
    }
  });
}

// Covers the scalar table by itself: the comparison test above runs it only into exactly sized
// buffers, where an overrun would need the address sanitizer to show. Only the bytes behind the
// output are checked here, not the values.
TEST(VertexTransformKernels, ScalarLoopWritesOnlyItsOutput) {
  std::mt19937 rng(7);
  for (int entry = 0; entry < 18; ++entry) {
    const StreamLayout layout = RandomLayout(rng, entry / 6, 4 * (entry % 6));
    const std::vector<unsigned char> input = RandomStream(rng, layout, 3);
    std::vector<unsigned char> guarded(3 * layout.OutputBytes() + kSentinelBytes, kSentinel);
    RunStream(layout.Kernel(gVertexTransformKernelsScalar), layout, input, RandomMatrix(rng), guarded.data());
    ExpectSentinelIntact(guarded, 3 * layout.OutputBytes());
  }
}

// The output expected under a matrix that leaves every item alone, gathered byte by byte from the input.
std::vector<unsigned char> Gather(const StreamLayout& layout, const std::vector<unsigned char>& input, size_t count) {
  std::vector<unsigned char> out;
  for (size_t v = 0; v < count; ++v) {
    const unsigned char* vertex = input.data() + v * layout.stride;
    out.insert(out.end(), vertex, vertex + (layout.Normal() ? 24 : 12));
    // Taken from wherever the layout has them, but always appended before the tangent, to match
    // the kernels' output order. The range is empty when nothing is copied.
    out.insert(out.end(), vertex + layout.copyOffset, vertex + layout.copyOffset + layout.copiedBytes);
    if (layout.Tangent()) out.insert(out.end(), vertex + layout.tangentOffset, vertex + layout.tangentOffset + 16);
  }
  return out;
}

struct TableUnderTest {
  const char* name;
  const VertexTransformKernelTable* table;
};
// Holds the addresses of the tables, not copies, so each test run looks up the entries as they are
// at that time.
const TableUnderTest kTables[] = {{"simd", &gVertexTransformKernels}, {"scalar", &gVertexTransformKernelsScalar}};

TEST(VertexTransformKernels, IdentityReproducesEveryItem) {
  ForEachKernelSet([&] {
    std::mt19937 rng(11);
    for (const TableUnderTest& t : kTables) {
      for (int entry = 0; entry < 18; ++entry) {
        SCOPED_TRACE(std::string(t.name) + " entry " + std::to_string(entry));
        const StreamLayout layout = RandomLayout(rng, entry / 6, 4 * (entry % 6));
        const std::vector<unsigned char> input = RandomStream(rng, layout, 9);
        std::vector<unsigned char> out(9 * layout.OutputBytes());
        RunStream(layout.Kernel(*t.table), layout, input, Identity(), out.data());
        // Exact equality is possible because multiplying by 1 and adding products with 0 leaves
        // these finite values unchanged. Comparing whole vectors also checks the order of the
        // items and that vertices are packed without padding.
        EXPECT_EQ(Gather(layout, input, 9), out);
      }
    }
  });
}

// Translation moves positions only; a scale scales positions, normals and tangent directions alike
// (no renormalisation) and leaves the tangent sign alone.
TEST(VertexTransformKernels, TranslationAndScaleAffectTheRightItems) {
  ForEachKernelSet([&] {
    struct Case {
      const char* name;
      float scale[3];
      float translation[3];
    };
    // The scale mirrors one axis: its factors multiply to 2 * -3 * 0.5 = -3. The tangent sign must
    // still come through unflipped, which is checked below.
    const Case cases[] = {{"translation", {1, 1, 1}, {3.5f, -2.0f, 0.25f}}, {"scale", {2, -3, 0.5f}, {0, 0, 0}}};
    std::mt19937 rng(12);
    for (const TableUnderTest& t : kTables) {
      for (const Case& c : cases) {
        Matrix4x4f m = Identity();
        for (int i = 0; i < 3; ++i) {
          m.Get(i, i) = c.scale[i];
          // Column 3 holds the translation; Get takes the row first.
          m.Get(i, 3) = c.translation[i];
        }
        SCOPED_TRACE(std::string(t.name) + " " + c.name);
        const StreamLayout layout = RandomLayout(rng, 2, 8);
        const std::vector<unsigned char> input = RandomStream(rng, layout, 4);
        std::vector<unsigned char> out(4 * layout.OutputBytes());
        RunStream(layout.Kernel(*t.table), layout, input, m, out.data());
        // Packs the untransformed input into the same 48-byte form as the output, so the same
        // offsets address an item in both: normal at 12, copied bytes at 24, tangent at 32 and its
        // sign at 44.
        const std::vector<unsigned char> source = Gather(layout, input, 4);
        for (size_t v = 0; v < 4; ++v) {
          const unsigned char* o = out.data() + v * 48;
          const unsigned char* s = source.data() + v * 48;
          for (int i = 0; i < 3; ++i) {
            // One formula serves both cases, as the translation case has scale 1 and the scale
            // case has translation 0. The normal and tangent lines leave out the translation, so a
            // kernel that added it to directions would fail.
            EXPECT_FLOAT_EQ(ReadFloat(s + 4 * i) * c.scale[i] + c.translation[i], ReadFloat(o + 4 * i));
            EXPECT_FLOAT_EQ(ReadFloat(s + 12 + 4 * i) * c.scale[i], ReadFloat(o + 12 + 4 * i));
            EXPECT_FLOAT_EQ(ReadFloat(s + 32 + 4 * i) * c.scale[i], ReadFloat(o + 32 + 4 * i));
          }
          EXPECT_EQ(0, std::memcmp(o + 24, s + 24, 8)) << "copied bytes";
          EXPECT_EQ(0, std::memcmp(o + 44, s + 44, 4)) << "tangent sign";
          EXPECT_EQ(1.0f, std::fabs(ReadFloat(o + 44)));
        }
      }
    }
  });
}

struct SpriteKernel {
  const char* name;
  TransformSpriteVerticesFunction simd;
  TransformSpriteVerticesFunction scalar;
  bool normal;
  bool tangent;
  // The base of 24 bytes is position (12), colour (4) and texture coordinate (8). With normal and
  // tangent a vertex takes 52 bytes.
  size_t OutputBytes() const { return 24 + (normal ? 12 : 0) + (tangent ? 16 : 0); }
  std::vector<Span> Spans() const {
    // position, [normal], colour and uv, [tangent]
    std::vector<Span> spans{{0, 12, true}};
    // Colour and texture coordinate follow the normal when there is one, so they start at 24
    // instead of 12. They are compared as one exact run because neither is transformed.
    const size_t at = normal ? 24 : 12;
    if (normal) spans.push_back({12, 12, true});
    spans.push_back({at, 12, false});
    if (tangent) spans.push_back({at + 12, 16, true});
    return spans;
  }
};
// The two flags have to agree with what the kernels in the row write: output buffers and spans are
// sized from them.
const SpriteKernel kSpriteKernels[] = {
    {"plain", TransformSpriteVertices, TransformSpriteVerticesScalar, false, false},
    {"normal", TransformSpriteVerticesNormal, TransformSpriteVerticesNormalScalar, true, false},
    {"normal+tangent", TransformSpriteVerticesNormalTangent, TransformSpriteVerticesNormalTangentScalar, true, true},
};

std::vector<unsigned char> RandomSprite(std::mt19937& rng, size_t count) {
  std::uniform_real_distribution<float> d(-10.0f, 10.0f);
  // An input sprite vertex is five floats, 20 bytes: three for the position and two for the
  // texture coordinate.
  std::vector<unsigned char> data(count * 20);
  for (size_t i = 0; i < count * 5; ++i) WriteFloat(data.data() + 4 * i, d(rng));
  return data;
}

TEST(SpriteVertexKernels, MatchTheScalarLoopAndWriteOnlyTheirOutput) {
  ForEachKernelSet([&] {
    std::mt19937 rng(20);
    for (const SpriteKernel& k : kSpriteKernels) {
      for (size_t count : Counts(rng)) {
        SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(count) + " vertices");
        const std::vector<unsigned char> input = RandomSprite(rng, count);
        const Matrix4x4f matrix = RandomMatrix(rng);
        const uint32_t color = rng();
        const size_t bytes = count * k.OutputBytes();
        const unsigned char* in = input.data();

        std::vector<unsigned char> expected(bytes);
        // No count is passed; the kernel gets it from the begin and end pointers, so the input has
        // to be a whole number of 20-byte vertices.
        k.scalar(in, in + input.size(), matrix, expected.data(), color);
        std::vector<unsigned char> exact(bytes);
        k.simd(in, in + input.size(), matrix, exact.data(), color);
        ExpectOutputsMatch(exact.data(), expected.data(), count, k.OutputBytes(), k.Spans());
        ASSERT_EQ(0, std::memcmp(exact.data(), expected.data(), bytes)) << "the same sums in the same order";

        // The scalar kernel is guarded as well, since it supplies the expected values and nothing
        // else here would notice it writing too far.
        for (auto fn : {k.simd, k.scalar}) {
          std::vector<unsigned char> guarded(bytes + kSentinelBytes, kSentinel);
          fn(in, in + input.size(), matrix, guarded.data(), color);
          ExpectSentinelIntact(guarded, bytes);
        }
      }
    }
  });
}

// A run of one quad under many matrices read in place (an 88-byte record apart, as a batch's instances
// lie) writes what the one-sprite kernel writes sprite by sprite under each matrix mirrored by the flips,
// and nothing past the run (a negative-zero matrix entry among them: the flips are sign bits).
TEST(SpriteVertexKernels, QuadRunsMatchTheOneSpriteKernel) {
  struct Placed {
    Matrix4x4f matrix;
    // Stands for the other data of an instance and brings the distance between matrices to 64 + 24
    // = 88 bytes.
    unsigned char rest[24];
  };
  static_assert(sizeof(Placed) == 88);
  ForEachKernelSet([&] {
    std::mt19937 rng(97);
    for (uint32_t count : {1u, 2u, 7u, 64u}) {
      for (uint32_t flips : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(std::to_string(count) + " quads, flips " + std::to_string(flips));
        // A single quad of four vertices, shared by all the matrices of the run.
        const std::vector<unsigned char> input = RandomSprite(rng, 4);
        const uint32_t color = rng();
        std::vector<Placed> placed(count);
        for (uint32_t i = 0; i < count; ++i) {
          placed[i].matrix = RandomMatrix(rng);
          if (i % 3 == 1) placed[i].matrix[0] = -0.0f;
          if (i % 3 == 2) placed[i].matrix[5] = -0.0f;
          // As floats these bytes are NaN, so a kernel that stepped by the wrong distance and took
          // them for matrix entries would produce visibly wrong output.
          std::memset(placed[i].rest, 0xFF, sizeof(placed[i].rest));
        }
        // Each quad writes 4 vertices of 24 bytes, which is 96 bytes.
        std::vector<unsigned char> expected(size_t{count} * 96);
        for (uint32_t i = 0; i < count; ++i) {
          Matrix4x4f mirrored = placed[i].matrix;
          // Negating column 0 has the same effect as negating the sprite's x, and column 1 its y,
          // so flips of 3 mirrors both. The translation in column 3 is untouched: the quad is
          // mirrored about its own origin and stays in place.
          for (int row = 0; row < 4; ++row) {
            if ((flips & 1) != 0) mirrored.Get(row, 0) = -mirrored.Get(row, 0);
            if ((flips & 2) != 0) mirrored.Get(row, 1) = -mirrored.Get(row, 1);
          }
          TransformSpriteVerticesScalar(input.data(), input.data() + 80, mirrored, expected.data() + i * 96, color);
        }
        std::vector<unsigned char> guarded(size_t{count} * 96 + kSentinelBytes, kSentinel);
        // Receives the address of the first matrix and the record size as the step to the next, so
        // the matrices are not gathered into an array first.
        TransformSpriteQuads(input.data(), &placed[0].matrix, sizeof(Placed), flips, color, count, guarded.data());
        ASSERT_EQ(0, std::memcmp(guarded.data(), expected.data(), expected.size()));
        ExpectSentinelIntact(guarded, expected.size());
      }
    }
  });
}

TEST(SpriteVertexKernels, IdentityWritesTheFixedNormalAndTangent) {
  ForEachKernelSet([&] {
    std::mt19937 rng(21);
    // Four different bytes, so a colour written in another byte order would not match.
    const uint32_t color = 0x80402010u;
    for (const SpriteKernel& k : kSpriteKernels) {
      for (auto fn : {k.simd, k.scalar}) {
        SCOPED_TRACE(k.name);
        const std::vector<unsigned char> input = RandomSprite(rng, 3);
        std::vector<unsigned char> out(3 * k.OutputBytes());
        fn(input.data(), input.data() + input.size(), Identity(), out.data(), color);
        for (size_t v = 0; v < 3; ++v) {
          const unsigned char* o = out.data() + v * k.OutputBytes();
          const unsigned char* s = input.data() + v * 20;
          EXPECT_EQ(0, std::memcmp(o, s, 12)) << "position";
          size_t at = 12;
          if (k.normal) {
            // The normal is a negated matrix column, so these components may be -0.0. A float
            // comparison accepts that, while comparing bytes would not.
            EXPECT_EQ(0.0f, ReadFloat(o + 12));
            EXPECT_EQ(0.0f, ReadFloat(o + 16));
            EXPECT_EQ(-1.0f, ReadFloat(o + 20));
            at = 24;
          }
          uint32_t written;
          std::memcpy(&written, o + at, 4);
          EXPECT_EQ(color, written);
          EXPECT_EQ(0, std::memcmp(o + at + 4, s + 12, 8)) << "texture coordinate";
          if (k.tangent) {
            // The first three values are the first column of the identity matrix; the fourth is a
            // constant -1.
            const float expected[4] = {1, 0, 0, -1};
            for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], ReadFloat(o + at + 12 + 4 * i));
          }
        }
      }
    }
  });
}

// The sprite constants follow the matrix: the normal is its third column negated, the tangent its first.
TEST(SpriteVertexKernels, NormalAndTangentComeFromTheMatrixColumns) {
  ForEachKernelSet([&] {
    std::mt19937 rng(22);
    const Matrix4x4f m = RandomMatrix(rng);
    const std::vector<unsigned char> input = RandomSprite(rng, 2);
    for (auto fn : {TransformSpriteVerticesNormalTangent, TransformSpriteVerticesNormalTangentScalar}) {
      std::vector<unsigned char> out(2 * 52);
      fn(input.data(), input.data() + input.size(), m, out.data(), 0);
      for (size_t v = 0; v < 2; ++v) {
        for (int i = 0; i < 3; ++i) {
          // Compared without a tolerance, since the column is only negated or copied, not
          // normalised. In the 52-byte vertex the normal is at 12, colour at 24, texture
          // coordinate at 28, tangent at 36 and its sign at 48.
          EXPECT_EQ(-m.Get(i, 2), ReadFloat(out.data() + v * 52 + 12 + 4 * i));
          EXPECT_EQ(m.Get(i, 0), ReadFloat(out.data() + v * 52 + 36 + 4 * i));
        }
        EXPECT_EQ(-1.0f, ReadFloat(out.data() + v * 52 + 48));
      }
    }
  });
}

// The first input line holds the 16 matrix elements in storage order; reshaping and transposing
// puts element i in row i % 4, column i / 4. Every further line is one vertex of ten floats and
// yields one line of ten. Normals and tangents go through the upper 3x3 part as it is, without an
// inverse transpose, and the tangent sign is passed through.
const char kTransformScript[] = R"(
import sys
import numpy as np
lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
m = np.array([float(t) for t in lines[0]], dtype=np.float64).reshape(4, 4).T
for fields in lines[1:]:
    v = np.array([float(t) for t in fields], dtype=np.float64)
    p = m @ np.array([v[0], v[1], v[2], 1.0])
    n = m[:3, :3] @ v[3:6]
    t = m[:3, :3] @ v[6:9]
    print(' '.join('%.9g' % x for x in list(p[:3]) + list(n) + list(t) + [v[9]]))
)";

// The reference the kernels are held to is itself held to numpy, which computes in double precision.
TEST(VertexTransformKernels, ScalarLoopMatchesNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(1);
  const Matrix4x4f m = RandomMatrix(rng);
  // With nothing copied and no gaps, input and output vertices are both 40 bytes with the same
  // offsets, so float i of a vertex has the same place in either.
  const StreamLayout layout{2, 0, 0, 24, 40};  // position, normal, tangent
  constexpr size_t kCount = 64;
  const std::vector<unsigned char> input = RandomStream(rng, layout, kCount);
  std::vector<unsigned char> out(kCount * 40);
  RunStream(layout.Kernel(gVertexTransformKernelsScalar), layout, input, m, out.data());

  std::string text;
  char buffer[64];
  for (int i = 0; i < 16; ++i) {
    // Nine significant digits are enough to carry any float through text and back unchanged, so
    // the script starts from exactly the kernel's inputs.
    std::snprintf(buffer, sizeof(buffer), "%.9g ", m[i]);
    text += buffer;
  }
  text += "\n";
  for (size_t v = 0; v < kCount; ++v) {
    for (int i = 0; i < 10; ++i) {
      std::snprintf(buffer, sizeof(buffer), "%.9g ", ReadFloat(input.data() + v * 40 + 4 * i));
      text += buffer;
    }
    text += "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kTransformScript, text, &lines));
  // Has to hold before the loop indexes lines by vertex.
  ASSERT_EQ(kCount, lines.size());
  for (size_t v = 0; v < kCount; ++v) {
    float expected[10];
    // Stops at a line that does not parse into ten numbers, before any element of expected that
    // was left unset is read.
    ASSERT_EQ(10, std::sscanf(lines[v].c_str(), "%g %g %g %g %g %g %g %g %g %g", &expected[0], &expected[1],
                              &expected[2], &expected[3], &expected[4], &expected[5], &expected[6], &expected[7],
                              &expected[8], &expected[9]));
    for (int i = 0; i < 10; ++i)
      EXPECT_NEAR(expected[i], ReadFloat(out.data() + v * 40 + 4 * i), 1e-4f) << "vertex " << v << " float " << i;
  }
}

}  // namespace
