// Compressed rotation curves: the packed quaternion's bit layout and quantisation, key times in
// hundredths, which slopes are stored, and decoders facing inconsistent records.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Math/CompressedAnimationCurve.h"

namespace {

// Packs unit rotations and short rotation curves, then checks both the stored form and what
// decoding gives back. The first three tests exercise one packed quaternion at a time; the rest
// run a whole curve through compression and decompression, looking at the stored items in between.
// Curves start with identity values and equal in and out slopes, so a test that needs separate out
// slopes edits a key before compressing.
QuaternionCurve CurveOf(std::initializer_list<float> times) {
  QuaternionCurve curve;
  curve.path = "Hips/Spine";
  for (float time : times) {
    KeyframeTpl<Quaternionf> key;
    key.time = time;
    key.value = Quaternionf(0, 0, 0, 1);
    key.inSlope = Quaternionf(0.5f, -0.5f, 0, 1);
    key.outSlope = key.inSlope;
    curve.curve.GetKeys().push_back(key);
  }
  curve.curve.SetPreInfinity(1);
  curve.curve.SetPostInfinity(2);
  return curve;
}

TEST(PackedQuat, TheIdentityPacksItsThreeSmallComponentsAtTheirMiddleCodes) {
  const uint32_t bits = PackedQuatVector::PackQuat(Quaternionf(0, 0, 0, 1));
  EXPECT_EQ(bits & 7, 3u);
  EXPECT_EQ(bits >> 3 & 511, 255u);    // x, the component after w, in 9 bits
  EXPECT_EQ(bits >> 12 & 1023, 511u);  // y
  EXPECT_EQ(bits >> 22 & 1023, 511u);  // z
  const Quaternionf q = PackedQuatVector::UnpackQuat(bits);
  EXPECT_NEAR(q.w, 1.0f, 1e-5);
  // Zero falls between two codes: 255 of 511 over the range -1 to 1 decodes to -1/511, so x comes
  // back slightly off, within one step of 2/511.
  EXPECT_NEAR(q.x, 0.0f, 2.0 / 511);
}

TEST(PackedQuat, TheLargestMagnitudeIsDroppedAndTiesKeepTheEarlierComponent) {
  struct Case {
    Quaternionf q;
    uint32_t header;
  };
  const float h = std::sqrt(0.5f);
  const float u = 1.0f / std::sqrt(0.95f);  // (0.1, 0.2, -0.9, 0.3) made unit
  // The low two header bits give the dropped component's index and bit 4 its negative sign. In the
  // first case x and w tie, so x is dropped and the header is 0; in the last, -0.9 at index 2
  // gives 2 | 4 = 6.
  const Case cases[] = {
      {Quaternionf(h, 0, 0, h), 0},
      {Quaternionf(0, -h, h, 0), 1 | 4},
      {Quaternionf(0, 0, 0, -1), 3 | 4},
      {Quaternionf(0.1f * u, 0.2f * u, -0.9f * u, 0.3f * u), 2 | 4},
  };
  for (const Case& c : cases) {
    const uint32_t bits = PackedQuatVector::PackQuat(c.q);
    EXPECT_EQ(bits & 7, c.header) << c.q.x << " " << c.q.y << " " << c.q.z << " " << c.q.w;
    const Quaternionf back = PackedQuatVector::UnpackQuat(bits);
    // The dropped component is rebuilt from the other three and inherits their errors, hence a
    // tolerance of two 9-bit steps. Its sign must survive too: the negated quaternion would fail
    // here.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], c.q[i], 4.0 / 511) << i;
  }
}

TEST(PackedQuat, ComponentsSquaringPastOneDecodeTheDroppedOneAsZero) {
  // Header 3 with all three stored components at their top codes: 1 + 1 + 1 > 1.
  const uint32_t bits = 3u | 511u << 3 | 1023u << 12 | 1023u << 22;
  const Quaternionf q = PackedQuatVector::UnpackQuat(bits);
  // The square root of 1 - 3 = -2 would be NaN, so the expected result is exactly zero.
  EXPECT_EQ(q.w, 0.0f);
  EXPECT_FALSE(std::isnan(q.w));
}

TEST(CompressedCurve, KeyTimesAreHundredthsAndRoundTrip) {
  struct Case {
    std::initializer_list<float> times;
    std::initializer_list<uint32_t> differences;
    std::initializer_list<float> decoded;
  };
  // The first entry is the first time itself and the others are gaps, so 0.333 becomes 33. A
  // negative first time is stored as 0 while the gaps stay, which moves the whole curve: -0.5, 0,
  // 0.5 decodes as 0, 0.5, 1.
  const Case cases[] = {
      {{0, 0.5f, 1.0f}, {0, 50, 50}, {0, 0.5f, 1.0f}},
      {{0.333f}, {33}, {0.33f}},
      {{-0.5f, 0, 0.5f}, {0, 50, 50}, {0, 0.5f, 1.0f}},
  };
  for (const Case& c : cases) {
    CompressedAnimationCurve compressed;
    compressed.CompressQuatCurve(CurveOf(c.times));
    ASSERT_EQ(compressed.m_Times.m_NumItems, c.differences.size());
    size_t i = 0;
    for (uint32_t d : c.differences) EXPECT_EQ(compressed.m_Times.GetItem(i++), d);
    QuaternionCurve out;
    compressed.DecompressQuatCurve(out);
    ASSERT_EQ(out.curve.GetKeyCount(), static_cast<int>(c.decoded.size()));
    i = 0;
    for (float t : c.decoded) EXPECT_EQ(out.curve.GetKey(static_cast<int>(i++)).time, t);
    EXPECT_EQ(out.path, "Hips/Spine");
    EXPECT_EQ(out.curve.GetPreInfinity(), 1);
    EXPECT_EQ(out.curve.GetPostInfinity(), 2);
  }
}

TEST(CompressedCurve, OutSlopesAreStoredOnlyWhenTheyDiffer) {
  QuaternionCurve curve = CurveOf({0, 1});
  CompressedAnimationCurve same;
  same.CompressQuatCurve(curve);
  EXPECT_EQ(same.m_Slopes.m_NumItems, 8u);
  curve.curve.GetKeys()[1].outSlope.z = 0.75f;
  CompressedAnimationCurve differing;
  differing.CompressQuatCurve(curve);
  // One differing component in one key is enough to store out slopes for both keys: 2 keys x 4
  // components x 2 sides = 16.
  EXPECT_EQ(differing.m_Slopes.m_NumItems, 16u);
  QuaternionCurve out;
  differing.DecompressQuatCurve(out);
  EXPECT_NEAR(out.curve.GetKey(1).outSlope.z, 0.75f, 2.0f / 63);
  EXPECT_NEAR(out.curve.GetKey(1).inSlope.z, 0.0f, 2.0f / 63);
  QuaternionCurve equal;
  same.DecompressQuatCurve(equal);
  // With only 8 slopes stored, the decoder has to fill each out slope from the in slope, so the
  // two match exactly.
  EXPECT_EQ(equal.curve.GetKey(0).outSlope.x, equal.curve.GetKey(0).inSlope.x);
}

TEST(CompressedCurve, ValuesAndSlopesMissingFromTheRecordAreNotRead) {
  CompressedAnimationCurve compressed;
  compressed.CompressQuatCurve(CurveOf({0, 1, 2}));
  compressed.m_Values.m_Data.resize_uninitialized(4);  // one quaternion's bytes for three
  // Four items cover only key 0's slope, while the times still describe three keys. Key 2
  // therefore gets a zero slope instead of the 0.5 that was compressed.
  compressed.m_Slopes.m_NumItems = 4;
  QuaternionCurve out;
  compressed.DecompressQuatCurve(out);
  ASSERT_EQ(out.curve.GetKeyCount(), 3);
  EXPECT_EQ(out.curve.GetKey(2).value.w, 1.0f);
  EXPECT_EQ(out.curve.GetKey(2).inSlope.x, 0.0f);
}

}  // namespace
