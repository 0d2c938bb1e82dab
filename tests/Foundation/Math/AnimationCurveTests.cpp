// AnimationCurve evaluation against scipy's cubic Hermite splines (each segment its own two-point
// spline, since a key's in and out slopes differ) and against wrap modes written from their plain
// definition with numpy; the cache, the key search, key editing and the serialized layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Math/TransferFakes.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Utilities/PythonReference.h"

namespace {

using transfer_fakes::ByteReader;
using transfer_fakes::ByteWriter;
using transfer_fakes::RecordingTransfer;

// Positive infinity has two jobs in these tests: as a cache time it marks an empty cache, and as a
// slope it makes a segment hold its left value.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The defaults give flat tangents on both sides, so a key written as Key(t, v) eases in and out of
// its value.
Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f) {
  Keyframe k(time, value);
  k.inSlope = inSlope;
  k.outSlope = outSlope;
  return k;
}

// Keys go straight into the key array and not through AddKey, so they stay exactly as listed.
// Duplicate times, non-finite numbers and unsorted keys therefore survive, which the duplicate and
// invalid-key tests need; the other tests must list their keys in time order.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int32_t pre = kCurveWrapClamp,
                         int32_t post = kCurveWrapClamp) {
  AnimationCurve curve;
  for (const Keyframe& k : keys) curve.GetKeys().push_back(k);
  curve.SetPreInfinity(pre);
  curve.SetPostInfinity(post);
  return curve;
}

// Draws two to seven keys. Two is the least the Python reference can handle, since it reads a key
// and its successor. Expected results are worked out from the keys actually drawn, so no test
// depends on which numbers a seed produces.
AnimationCurve RandomCurve(std::mt19937& rng, int32_t pre, int32_t post) {
  AnimationCurve curve;
  const int n = std::uniform_int_distribution<int>(2, 7)(rng);
  // The smallest gap of 0.2 keeps key times strictly increasing and far enough apart that no
  // segment comes close to zero length.
  std::uniform_real_distribution<float> gap(0.2f, 1.5f), value(-5.0f, 5.0f), slope(-3.0f, 3.0f);
  float t = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
  for (int i = 0; i < n; ++i) {
    curve.GetKeys().push_back(Key(t, value(rng), slope(rng), slope(rng)));
    t += gap(rng);
  }
  curve.SetPreInfinity(pre);
  curve.SetPostInfinity(post);
  return curve;
}

// A cached range starts at its time field, and no finite query time reaches a start of plus
// infinity, so this one field is enough to mark the cache as holding nothing.
bool IsEmpty(const AnimationCurve::Cache& cache) { return cache.time == kInf; }

// Input lines: n, then time value inSlope outSlope per key, pre mode, post mode, query time.
// Output: the curve's value at the query time.
const char* kCurveReference = R"PY(
import sys
import numpy as np
from scipy.interpolate import CubicHermiteSpline

def wrap(t, first, last, mode):
    if first <= t <= last:
        return t
    length = last - first
    if mode == 2:
        return first if t < first else last
    if mode == 0:
        m = np.mod(t - first, 2 * length)
        return first + (m if m <= length else 2 * length - m)
    return first + np.mod(t - first, length)

for line in sys.stdin:
    f = [float(x) for x in line.split()]
    n = int(f[0])
    keys = [f[1 + 4 * i: 5 + 4 * i] for i in range(n)]
    pre, post, t = int(f[1 + 4 * n]), int(f[2 + 4 * n]), f[3 + 4 * n]
    times = [k[0] for k in keys]
    first, last = times[0], times[-1]
    w = wrap(t, first, last, pre if t < first else post)
    i = int(np.searchsorted(times, w, side='right')) - 1
    i = min(max(i, 0), n - 2)
    p, q = keys[i], keys[i + 1]
    if p[3] == np.inf or q[2] == np.inf:
        value = p[1]
    else:
        value = float(CubicHermiteSpline([p[0], q[0]], [p[1], q[1]], [p[3], q[2]])(w))
    print('%.9g' % value)
)PY";

// Holds its own copy of the curve, so evaluating it fills a cache that no other query shares.
struct Query {
  AnimationCurve curve;
  float time;
};

// Sends all queries to Python in one run and returns one value per query in the same order, so
// element i answers queries[i]. A failed run can give a shorter vector, so callers must compare
// the sizes before they index it.
std::vector<double> RunCurveReference(const std::vector<Query>& queries) {
  std::ostringstream input;
  // Nine significant digits are enough to restore any float exactly, so both sides evaluate the
  // same keys and times.
  input.precision(9);
  for (const Query& q : queries) {
    const AnimationCurve& c = q.curve;
    input << c.GetKeyCount();
    for (int i = 0; i < c.GetKeyCount(); ++i) {
      const Keyframe& k = c.GetKey(i);
      input << ' ' << k.time << ' ' << k.value << ' ' << k.inSlope << ' ' << k.outSlope;
    }
    input << ' ' << c.GetPreInfinity() << ' ' << c.GetPostInfinity() << ' ' << q.time << '\n';
  }
  std::vector<std::string> lines;
  // ASSERT_TRUE cannot be used here because it returns without a value and this function returns a
  // vector. A failure is recorded and the callers stop at their size check.
  EXPECT_TRUE(python_reference::Run(kCurveReference, input.str(), &lines));
  std::vector<double> values;
  for (const std::string& line : lines) values.push_back(std::strtod(line.c_str(), nullptr));
  return values;
}

TEST(AnimationCurve, EmptyAndSingleKeyCurves) {
  AnimationCurve empty;
  EXPECT_EQ(empty.Evaluate(0.5f), 0.0f);
  EXPECT_EQ(empty.EvaluateWithoutCache(0.5f), 0.0f);
  for (int32_t mode : {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp}) {
    // The slopes are deliberately not zero: with a single key there is no segment, so neither they
    // nor the wrap mode may move the result away from the key's value.
    AnimationCurve one = MakeCurve({Key(2.0f, 7.5f, 3.0f, -3.0f)}, mode, mode);
    for (float t : {-100.0f, 1.0f, 2.0f, 3.0f, 1e6f}) {
      EXPECT_EQ(one.Evaluate(t), 7.5f) << mode << " " << t;
      EXPECT_EQ(one.EvaluateWithoutCache(t), 7.5f) << mode << " " << t;
    }
  }
}

TEST(AnimationCurve, ZeroSlopeSegmentEasesInAndOut) {
  AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f)});
  EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
  EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(0.5f), 0.5f);
  // With flat slopes from 0 to 1 the cubic is 3x^2 - 2x^3, which gives 0.1875 - 0.03125 = 0.15625
  // at x = 0.25. A straight line would give 0.25, while at 0.5 both give 0.5, so this point is the
  // one that shows the easing.
  EXPECT_NEAR(curve.Evaluate(0.25f), 3 * 0.0625 - 2 * 0.015625, 1e-6);
}

// Inside the keys, cached (in sweep order, so the cache and its search hints are reused, and in random
// order) and direct evaluation against scipy, segment by segment.
TEST(AnimationCurve, SegmentsMatchCubicHermiteSplines) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(1122);
  std::vector<Query> queries;
  std::vector<AnimationCurve> curves;  // one object per curve, evaluated query after query
  // For each query, the index in curves of the shared object that has to answer it.
  std::vector<size_t> owner;
  for (int c = 0; c < 40; ++c) {
    const AnimationCurve curve = RandomCurve(rng, kCurveWrapClamp, kCurveWrapClamp);
    curves.push_back(curve);
    const float first = curve.GetKey(0).time, last = curve.GetKey(curve.GetKeyCount() - 1).time;
    std::uniform_real_distribution<float> inside(first, last);
    std::vector<float> times;
    // Thirty even steps in rising order, from the first key up to 29/30 of the way. The last key's
    // own time comes from the loop over the keys below.
    for (int i = 0; i < 30; ++i) times.push_back(first + (last - first) * float(i) / 30.0f);
    for (int i = 0; i < 30; ++i) times.push_back(inside(rng));
    // Exact key times are where two segments meet. Either segment gives the key's value there, so
    // the result does not depend on which one is picked.
    for (int i = 0; i < curve.GetKeyCount(); ++i) times.push_back(curve.GetKey(i).time);
    for (float t : times) {
      queries.push_back({curve, t});
      owner.push_back(curves.size() - 1);
    }
  }
  const std::vector<double> expected = RunCurveReference(queries);
  ASSERT_EQ(expected.size(), queries.size());

  for (size_t i = 0; i < queries.size(); ++i) {
    // The shared object meets the cache and search hint of the previous query.
    AnimationCurve* shared = &curves[owner[i]];
    const float t = queries[i].time;
    // The allowance grows with the size of the value: 2e-4 around zero, but 1.2e-3 for an expected
    // value of 5.
    const double tolerance = 2e-4 * (1.0 + std::fabs(expected[i]));
    // The counterpart to the shared object: this copy starts with an empty cache, so its first
    // evaluation has to search and build the segment itself.
    AnimationCurve fresh = queries[i].curve;
    fresh.ClearCache();
    EXPECT_NEAR(shared->Evaluate(t), expected[i], tolerance) << "query " << i << " t=" << t;
    EXPECT_NEAR(fresh.Evaluate(t), expected[i], tolerance) << "query " << i << " t=" << t;
    EXPECT_NEAR(fresh.EvaluateWithoutCache(t), expected[i], tolerance) << "query " << i << " t=" << t;
  }
}

// Outside the keys, every pair of wrap modes (7 is not a mode and behaves as repeat).
TEST(AnimationCurve, WrapModesMatchTheirDefinition) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(9001);
  std::vector<Query> queries;
  const int32_t modes[] = {kCurveWrapPingPong, kCurveWrapRepeat, kCurveWrapClamp, 7};
  for (int32_t pre : modes) {
    for (int32_t post : modes) {
      for (int c = 0; c < 4; ++c) {
        AnimationCurve curve = RandomCurve(rng, pre, post);
        const float first = curve.GetKey(0).time, last = curve.GetKey(curve.GetKeyCount() - 1).time;
        const float length = last - first;
        // Reaches three and a half curve lengths beyond either end, so wrapping has to fold
        // several periods and ping-pong meets both forward and mirrored passes. Keys from 0 to 2
        // are queried from -7 to 9.
        std::uniform_real_distribution<float> around(first - 3.5f * length, last + 3.5f * length);
        for (int i = 0; i < 40; ++i) queries.push_back({curve, around(rng)});
      }
    }
  }
  const std::vector<double> expected = RunCurveReference(queries);
  ASSERT_EQ(expected.size(), queries.size());
  for (size_t i = 0; i < queries.size(); ++i) {
    const float t = queries[i].time;
    // Wider than the 2e-4 used inside the keys, because any rounding in the wrapped time is
    // multiplied by the steepness of the curve at that point.
    const double tolerance = 5e-4 * (1.0 + std::fabs(expected[i]));
    AnimationCurve& curve = queries[i].curve;
    // The order matters. The direct path runs first, then the first Evaluate meets a curve that
    // was never evaluated, and the second starts from whatever cache the first one left. The last
    // two must agree to the bit.
    const float direct = curve.EvaluateWithoutCache(t);
    const float cachedFresh = curve.Evaluate(t);
    const float cachedAgain = curve.Evaluate(t);
    EXPECT_NEAR(direct, expected[i], tolerance) << "query " << i << " t=" << t;
    EXPECT_NEAR(cachedFresh, expected[i], tolerance) << "query " << i << " t=" << t;
    EXPECT_EQ(cachedAgain, cachedFresh) << "query " << i << " t=" << t;
  }
}

// A time outside the keys and the time between them that must give the same value under the given
// wrap modes.
struct EquivalentTimes {
  int32_t pre, post;
  float time, equivalent;
};

class AnimationCurveWrapPairs : public ::testing::TestWithParam<EquivalentTimes> {};

TEST_P(AnimationCurveWrapPairs, WrappedTimeGivesTheValueInside) {
  const EquivalentTimes& c = GetParam();
  // The curve is not symmetric, so a wrongly mirrored time shows up in the value: it is 2.125 at
  // 0.5 but 4.0 at 1.5.
  AnimationCurve curve = MakeCurve({Key(0.0f, 1.0f, 0.0f, 2.0f), Key(2.0f, 4.0f, -1.0f, 0.0f)}, c.pre, c.post);
  const float inside = curve.EvaluateWithoutCache(c.equivalent);
  EXPECT_NEAR(curve.Evaluate(c.time), inside, 1e-5);
  EXPECT_NEAR(curve.EvaluateWithoutCache(c.time), inside, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnimationCurveWrapPairs,
                         ::testing::Values(EquivalentTimes{kCurveWrapClamp, kCurveWrapRepeat, 5.0f, 1.0f},
                                           EquivalentTimes{kCurveWrapRepeat, kCurveWrapClamp, -1.0f, 1.0f},
                                           EquivalentTimes{kCurveWrapClamp, kCurveWrapPingPong, 3.0f, 1.0f},
                                           EquivalentTimes{kCurveWrapClamp, kCurveWrapPingPong, 5.0f, 1.0f},
                                           EquivalentTimes{kCurveWrapPingPong, kCurveWrapClamp, -0.5f, 0.5f},
                                           EquivalentTimes{kCurveWrapPingPong, kCurveWrapClamp, -3.5f, 0.5f}));

// googletest builds a new fixture object for each test, so key edits and cache contents never
// carry over from one test to the next.
class AnimationCurveCacheTest : public ::testing::Test {
 protected:
  AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 1.0f, 0.5f, -0.5f), Key(2.0f, 0.0f)});
};

TEST_F(AnimationCurveCacheTest, ConsecutiveEvaluationsInOneSegmentUseTheCache) {
  // Taken before any key is edited, so it keeps the value of the old segment: 0.5 - 0.125 * 0.5 =
  // 0.4375.
  const float atHalf = curve.EvaluateWithoutCache(0.5f);
  curve.Evaluate(0.25f);
  EXPECT_EQ(curve.GetCache().index, 0);
  EXPECT_EQ(curve.GetCache().time, 0.0f);
  EXPECT_EQ(curve.GetCache().timeEnd, 1.0f);
  // Edited behind the cache's back: only a cache hit still answers with the old segment.
  curve.GetKeys()[1].value = 100.0f;
  EXPECT_NEAR(curve.Evaluate(0.5f), atHalf, 1e-6);
  curve.ClearCache();
  // With the cache gone the edited key is seen: the midpoint is now 50 - 0.0625 = 49.9375, far
  // above the old 0.4375.
  EXPECT_GT(curve.Evaluate(0.5f), 10.0f);
  // The next segment replaces the cache.
  curve.Evaluate(1.5f);
  EXPECT_EQ(curve.GetCache().index, 1);
  EXPECT_EQ(curve.GetCache().time, 1.0f);
  EXPECT_EQ(curve.GetCache().timeEnd, 2.0f);
}

TEST_F(AnimationCurveCacheTest, PostClampCachesTheLastValueUpToInfinity) {
  EXPECT_EQ(curve.Evaluate(5.0f), 0.0f);
  EXPECT_EQ(curve.GetCache().time, 2.0f);
  EXPECT_EQ(curve.GetCache().timeEnd, kInf);
  // Writing through GetKeys leaves the cache alone, so an answer of 0 below can come only from the
  // cached range and an answer of 42 would mean a rebuild.
  curve.GetKeys()[2].value = 42.0f;
  EXPECT_EQ(curve.Evaluate(1e30f), 0.0f) << "a later time must be answered by the cache";
  // The start of the cached range belongs to it: a query exactly on the last key is still a hit.
  EXPECT_EQ(curve.Evaluate(2.0f), 0.0f);
}

TEST_F(AnimationCurveCacheTest, PreClampCachesTheFirstValueAThousandBack) {
  curve.GetKeys()[0].value = 3.0f;
  EXPECT_EQ(curve.Evaluate(-3.0f), 3.0f);
  // The range starts 1000 before the query time, -3 - 1000 = -1003, and ends at the first key.
  EXPECT_EQ(curve.GetCache().time, -1003.0f);
  EXPECT_EQ(curve.GetCache().timeEnd, 0.0f);
  curve.GetKeys()[0].value = 9.0f;
  EXPECT_EQ(curve.Evaluate(-1002.5f), 3.0f) << "inside the cached range";
  // -1004 lies before -1003, so this query misses, reads the edited key, and caches a new range
  // from -1004 - 1000 = -2004.
  EXPECT_EQ(curve.Evaluate(-1004.0f), 9.0f) << "outside it the cache is rebuilt";
  EXPECT_EQ(curve.GetCache().time, -2004.0f);
}

TEST_F(AnimationCurveCacheTest, ClearCacheEmptiesBothCaches) {
  curve.Evaluate(0.5f);
  // Filled by hand, so that there is something to clear whether or not Evaluate touches the second
  // cache.
  curve.GetSecondCache().time = 0.0f;
  curve.GetSecondCache().timeEnd = 1.0f;
  curve.ClearCache();
  EXPECT_TRUE(IsEmpty(curve.GetCache()));
  EXPECT_TRUE(IsEmpty(curve.GetSecondCache()));
  EXPECT_EQ(curve.GetCache().index, 0);
}

TEST(AnimationCurveVariants, ClearCacheEmptiesBothCaches) {
  AnimationCurveVec3 vec3;
  AnimationCurveQuat quat;
  // Any finite time makes a cache count as filled; after ClearCache each of the four must be back
  // at infinity.
  vec3.GetCache().time = 1.0f;
  vec3.GetSecondCache().time = 1.0f;
  quat.GetCache().time = 1.0f;
  quat.GetSecondCache().time = 1.0f;
  vec3.ClearCache();
  quat.ClearCache();
  EXPECT_EQ(vec3.GetCache().time, kInf);
  EXPECT_EQ(vec3.GetSecondCache().time, kInf);
  EXPECT_EQ(quat.GetCache().time, kInf);
  EXPECT_EQ(quat.GetSecondCache().time, kInf);
  EXPECT_EQ(vec3.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(1, 2, 3))), 0);
  // AddKey returns the index at which the key landed. 0.5 sorts before 1.0, so it takes index 0
  // and moves the earlier key to index 1.
  EXPECT_EQ(vec3.AddKey(KeyframeTpl<Vector3f>(0.5f, Vector3f(1, 2, 3))), 0);
  EXPECT_EQ(vec3.GetKey(1).time, 1.0f);
}

// Whatever segment the cache points at, the search ends at the keys around the time: the left key is
// the last one at or before it.
TEST(AnimationCurveSearch, FindIndexFromAnyHintFindsTheEnclosingSegment) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 200; ++round) {
    AnimationCurve curve = RandomCurve(rng, kCurveWrapClamp, kCurveWrapClamp);
    const int n = curve.GetKeyCount();
    const float first = curve.GetKey(0).time, last = curve.GetKey(n - 1).time;
    // The hint may be -1 or the last key, neither of which starts a segment, so the search must
    // cope with hints that name no valid one.
    curve.GetCache().index = std::uniform_int_distribution<int>(-1, n - 1)(rng);
    for (int q = 0; q < 20; ++q) {
      const float t = std::uniform_real_distribution<float>(first, last)(rng);
      int atOrBefore = 0;
      // Counting makes an independent answer without any search. For keys at 0, 1 and 2 and t =
      // 1.5 the count is 2, so the left key is 1 and the right key 2.
      for (int i = 0; i < n; ++i) atOrBefore += curve.GetKey(i).time <= t ? 1 : 0;
      // No valid search result is -5, so an output that is left unwritten fails the checks.
      int lhs = -5, rhs = -5;
      curve.FindIndex(t, lhs, rhs);
      EXPECT_EQ(lhs, atOrBefore - 1) << "round " << round << " hint " << curve.GetCache().index;
      // At the last key's own time the count is n, and the right index is held at n - 1, the same
      // key as the left one.
      EXPECT_EQ(rhs, std::min(atOrBefore, n - 1)) << "round " << round;
    }
  }
}

TEST(AnimationCurveStepped, PositiveInfiniteSlopeHoldsTheLeftValue) {
  struct Case {
    float outSlope0, inSlope1;
    bool stepped;
  };
  // Only the two slopes that face the segment matter, the left key's outSlope and the right key's
  // inSlope. Plus infinity in either one is enough to make a step; minus infinity is not.
  for (const Case& c : {Case{kInf, 0.0f, true}, Case{0.0f, kInf, true}, Case{kInf, kInf, true},
                        Case{-kInf, 0.0f, false}, Case{0.0f, -kInf, false}}) {
    // The third key makes time 1 the start of another segment, so the value 6 checked there does
    // not come from clamping at the end of the curve.
    AnimationCurve curve = MakeCurve({Key(0.0f, 2.0f, 0.0f, c.outSlope0), Key(1.0f, 6.0f, c.inSlope1, 0.0f),
                                      Key(2.0f, 1.0f)});
    for (float t : {0.0f, 0.3f, 0.9999f}) {
      const float cached = curve.Evaluate(t), direct = curve.EvaluateWithoutCache(t);
      if (c.stepped) {
        EXPECT_EQ(cached, 2.0f) << t;
        EXPECT_EQ(direct, 2.0f) << t;
      } else if (t > 0.0f) {
        // A slope of minus infinity goes into the cubic, where the result may be infinite or NaN.
        // Both compare unequal to 2, so the check does not care which one appears.
        EXPECT_FALSE(cached == 2.0f) << t;
        EXPECT_FALSE(direct == 2.0f) << t;
      }
    }
    EXPECT_EQ(curve.Evaluate(1.0f), 6.0f) << "the next key ends the step";
  }
}

TEST(AnimationCurveDuplicates, KeysSharingATime) {
  AnimationCurve curve = MakeCurve({Key(0.0f, 0.0f), Key(1.0f, 5.0f, 0.0f, 2.0f), Key(1.0f, 10.0f, -1.0f, 0.0f),
                                    Key(2.0f, 0.0f)});
  // From the first of the pair the search stops on the zero-length segment between them.
  AnimationCurve::Cache cache;
  // Builds the segment between keys 1 and 2, both at time 1, in a local cache, so the curve's own
  // cache stays untouched for the checks further down.
  curve.CalculateCacheData(cache, 1, 2, 0.0f);
  EXPECT_EQ(cache.time, 1.0f);
  EXPECT_EQ(cache.timeEnd, 1.0f);
  // Evaluates the cached polynomial at x, the offset from cache.time. The coefficients run from
  // the cubic term down to the constant, so coeff[3] is the left key's value.
  auto cubic = [&](float x) {
    return cache.coeff[3] + x * (cache.coeff[2] + x * (cache.coeff[1] + x * cache.coeff[0]));
  };
  EXPECT_EQ(cubic(0.0f), 5.0f);
  EXPECT_NEAR(cubic(0.0001f), 10.0f, 1e-2) << "the cubic spans 0.0001";

  // At a shared time the answer depends on where the search begins. Only the hint is set and the
  // cache still holds no range, so Evaluate has to search from key 1 and stops there with 5; after
  // ClearCache it finds 10.
  curve.GetCache().index = 1;
  EXPECT_EQ(curve.EvaluateWithoutCache(1.0f), 5.0f) << "direct path: the left key";
  EXPECT_EQ(curve.Evaluate(1.0f), 5.0f);
  EXPECT_EQ(curve.GetCache().index, 1);
  curve.ClearCache();
  EXPECT_EQ(curve.Evaluate(1.0f), 10.0f) << "a fresh search starts at the last key of the pair";
}

// Every key at one time: wrapping has no length to work with, and the value must still be one of the
// keys' values rather than 0/0.
TEST(AnimationCurveDuplicates, AllKeysAtOneTimeStayFiniteInEveryMode) {
  // The explicit int32_t gives all four elements one type, which a braced list in a range-based
  // for needs.
  for (int32_t mode : {int32_t{kCurveWrapPingPong}, int32_t{kCurveWrapRepeat}, int32_t{kCurveWrapClamp}, int32_t{5}}) {
    AnimationCurve curve = MakeCurve({Key(1.0f, 3.0f, 1.0f, 1.0f), Key(1.0f, 7.0f, 1.0f, 1.0f)}, mode, mode);
    for (float t : {-4.0f, 0.5f, 1.0f, 1.5f, 9.0f}) {
      for (float v : {curve.Evaluate(t), curve.EvaluateWithoutCache(t)}) {
        // Exact comparison rejects a blend of the two values, and also NaN, which equals neither.
        EXPECT_TRUE(v == 3.0f || v == 7.0f) << "mode " << mode << " t " << t << " value " << v;
      }
    }
  }
}

TEST(AnimationCurveEditing, AddKeyKeepsTimeOrderAndRefusesDuplicates) {
  AnimationCurve curve;
  struct Step {
    float time;
    int expectedIndex;
  };
  // The first five steps build the curve: 1 goes first, 3 after it, 2 between them at index 1, -1
  // in front at 0, and 5 at the end at 4. The last three repeat a middle, first and last time, and
  // each must be refused with -1.
  for (const Step& s : {Step{1.0f, 0}, Step{3.0f, 1}, Step{2.0f, 1}, Step{-1.0f, 0}, Step{5.0f, 4}, Step{2.0f, -1},
                        Step{-1.0f, -1}, Step{5.0f, -1}}) {
    // Fills the cache before each AddKey, so that its clearing can be observed. This is asserted
    // only from two keys up, where there is a segment to cache.
    curve.Evaluate(2.5f);
    if (curve.GetKeyCount() > 1) {
      ASSERT_FALSE(IsEmpty(curve.GetCache()));
    }
    const std::vector<Keyframe> before(curve.GetKeys().begin(), curve.GetKeys().end());
    EXPECT_EQ(curve.AddKey(Key(s.time, s.time * 10.0f)), s.expectedIndex) << s.time;
    // The cache is expected to be empty after a refused key as well as after an accepted one.
    EXPECT_TRUE(IsEmpty(curve.GetCache())) << s.time;
    if (s.expectedIndex < 0) {
      ASSERT_EQ(curve.GetKeyCount(), int(before.size()));
      for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(curve.GetKey(int(i)).value, before[i].value);
    } else {
      EXPECT_EQ(curve.GetKey(s.expectedIndex).time, s.time);
      EXPECT_EQ(curve.GetKey(s.expectedIndex).inSlope, 0.0f);
    }
  }
  const float expectedTimes[] = {-1.0f, 1.0f, 2.0f, 3.0f, 5.0f};
  ASSERT_EQ(curve.GetKeyCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(curve.GetKey(i).time, expectedTimes[i]);
}

TEST(AnimationCurveEditing, InsertKeyframesGrowsToTwiceOrTheNewSize) {
  dynamic_array<Keyframe> keys;
  const Keyframe batch[5] = {Key(10, 0), Key(11, 1), Key(12, 2), Key(13, 3), Key(14, 4)};
  struct Step {
    size_t position, count, capacityAfter;
  };
  // Capacity becomes the larger of twice the old one and the new size, and only when the keys no
  // longer fit. It goes to 1, then 2, then 5 because five keys exceed 2 * 2, then 10 for the sixth
  // key; the last step makes eight keys, which fit, so it stays at 10.
  for (const Step& s : {Step{0, 1, 1}, Step{1, 1, 2}, Step{1, 3, 5}, Step{0, 1, 10}, Step{6, 2, 10}}) {
    const std::vector<Keyframe> before(keys.begin(), keys.end());
    Keyframe* inserted = InsertKeyframes(keys, keys.begin() + s.position, batch, batch + s.count);
    // begin() is read again after the call, because growing moves the keys to new storage. The
    // returned pointer must refer to that storage and not to the position passed in.
    EXPECT_EQ(inserted, keys.begin() + s.position);
    EXPECT_EQ(keys.capacity(), s.capacityAfter);
    ASSERT_EQ(keys.size(), before.size() + s.count);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Keys before the position stay, the batch fills the gap, and the keys behind it have moved
      // up by count.
      const Keyframe& expected = i < s.position                 ? before[i]
                                 : i < s.position + s.count ? batch[i - s.position]
                                                            : before[i - s.count];
      EXPECT_EQ(keys[i].time, expected.time) << i;
    }
  }
}

TEST(AnimationCurveEditing, RemoveKeysClearsTheCaches) {
  AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 2), Key(3, 3)});
  curve.Evaluate(1.5f);
  // The end of the range is exclusive, so keys 1 and 2 go and key 3 stays. The evaluation at 1.5
  // cached the very segment between the two removed keys, so leaving that cache in place would
  // bring them back.
  curve.RemoveKeys(curve.GetKeys().begin() + 1, curve.GetKeys().begin() + 3);
  EXPECT_TRUE(IsEmpty(curve.GetCache()));
  ASSERT_EQ(curve.GetKeyCount(), 2);
  EXPECT_EQ(curve.GetKey(0).time, 0.0f);
  EXPECT_EQ(curve.GetKey(1).time, 3.0f);
}

TEST(AnimationCurveEditing, RemoveInvalidKeysDropsNonFiniteTimesAndValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each bad key has exactly one non-finite number, in its time or in its value, so both fields
  // are tested with NaN and with both infinities in turn. The key at time 2 has only infinite
  // slopes and must stay.
  AnimationCurve curve = MakeCurve({Key(0, 0), Key(nan, 1), Key(1, kInf), Key(2, 2, kInf, -kInf), Key(-kInf, 3),
                                    Key(3, nan), Key(4, 4), Key(kInf, 5), Key(5, -kInf)});
  curve.Evaluate(4.5f);
  // A copy and not a reference, so that any change RemoveInvalidKeys made to the cache would show
  // in the comparison.
  const AnimationCurve::Cache cacheBefore = curve.GetCache();
  curve.RemoveInvalidKeys();
  ASSERT_EQ(curve.GetKeyCount(), 3);
  EXPECT_EQ(curve.GetKey(0).time, 0.0f);
  EXPECT_EQ(curve.GetKey(1).time, 2.0f) << "infinite slopes are valid";
  EXPECT_EQ(curve.GetKey(2).time, 4.0f);
  EXPECT_EQ(curve.GetCache().time, cacheBefore.time) << "clearing the cache is the caller's job";
}

TEST(AnimationCurveEditing, ScaleTimeStretchesTheCurve) {
  std::mt19937 rng(31);
  for (float factor : {2.5f, 0.25f}) {
    const AnimationCurve original = RandomCurve(rng, kCurveWrapPingPong, kCurveWrapRepeat);
    AnimationCurve scaled = original;
    scaled.Evaluate(original.GetKey(0).time);
    scaled.ScaleTime(factor);
    EXPECT_TRUE(IsEmpty(scaled.GetCache()));
    for (int i = 0; i < original.GetKeyCount(); ++i) {
      EXPECT_FLOAT_EQ(scaled.GetKey(i).time, original.GetKey(i).time * factor);
      EXPECT_EQ(scaled.GetKey(i).value, original.GetKey(i).value);
      // A slope is value per unit of time, so it shrinks as time stretches: a slope of 3 becomes
      // 1.2 at factor 2.5. Without this the curve would change shape and not only length.
      EXPECT_FLOAT_EQ(scaled.GetKey(i).inSlope, original.GetKey(i).inSlope / factor);
      EXPECT_FLOAT_EQ(scaled.GetKey(i).outSlope, original.GetKey(i).outSlope / factor);
    }
    AnimationCurve reference = original;
    // The first key lies between -2 and 2, so this range also reaches times outside the keys.
    // Wrapping must therefore stretch by the same factor, here with ping-pong before the keys and
    // repeat after them.
    std::uniform_real_distribution<float> anywhere(-10.0f, 10.0f);
    for (int q = 0; q < 50; ++q) {
      const float t = anywhere(rng);
      EXPECT_NEAR(scaled.Evaluate(t * factor), reference.Evaluate(t), 1e-3) << factor << " " << t;
    }
  }
}

TEST(AnimationCurveTransfer, VisitsTheFieldsInSerializedOrder) {
  AnimationCurve curve = MakeCurve({Key(0, 1)});
  RecordingTransfer recorder;
  recorder.Root(curve);
  // Each line holds nesting depth, field name and type. One key is enough to show the layout of an
  // array element, and the order listed is the order in which the fields are visited, so moving a
  // field changes the serialized form.
  const std::vector<std::string> expected = {
      "0 Base AnimationCurve v2", "1 m_Curve vector", "2 Array Array",   "3 size int",
      "3 data Keyframe",          "4 time float",     "4 value float",   "4 inSlope float",
      "4 outSlope float",         "1 m_PreInfinity int", "1 m_PostInfinity int", "1 m_RotationOrder int"};
  EXPECT_EQ(recorder.Lines(), expected);
}

TEST(AnimationCurveTransfer, RoundTripsAndReadingInvalidatesTheCache) {
  // One slope is infinite, so the round trip also covers the value that marks a stepped segment.
  AnimationCurve source = MakeCurve({Key(0, 1, 0.5f, -2), Key(1.5f, 4, 3, kInf), Key(3, -2, 1, 0)},
                                    kCurveWrapRepeat, kCurveWrapPingPong);
  source.SetRotationOrder(2);
  ByteWriter writer;
  source.Transfer(writer);
  // Four bytes of key count, three keys of four floats each, and three 32-bit integers: 4 + 48 +
  // 12 = 64 bytes, with no names or padding in between.
  ASSERT_EQ(writer.bytes.size(), 4u + 3 * 16 + 12);
  int32_t count;
  std::memcpy(&count, writer.bytes.data(), 4);
  EXPECT_EQ(count, 3);

  AnimationCurve target = MakeCurve({Key(0, 100), Key(10, 100)});
  // Leaves the target with a cached segment from 0 to 10 at the constant value 100. If reading did
  // not clear it, the final evaluation at 0.5 would still return 100.
  EXPECT_EQ(target.Evaluate(0.5f), 100.0f);
  ByteReader reader(writer.bytes);
  target.Transfer(reader);
  EXPECT_TRUE(IsEmpty(target.GetCache()));
  ASSERT_EQ(target.GetKeyCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(target.GetKey(i).time, source.GetKey(i).time);
    EXPECT_EQ(target.GetKey(i).value, source.GetKey(i).value);
    EXPECT_EQ(target.GetKey(i).inSlope, source.GetKey(i).inSlope);
    EXPECT_EQ(target.GetKey(i).outSlope, source.GetKey(i).outSlope);
  }
  EXPECT_EQ(target.GetPreInfinity(), kCurveWrapRepeat);
  EXPECT_EQ(target.GetPostInfinity(), kCurveWrapPingPong);
  EXPECT_EQ(target.GetRotationOrder(), 2);
  // The source is evaluated directly, so this compares a newly built cache in the target with the
  // uncached path on the original keys.
  EXPECT_NEAR(target.Evaluate(0.5f), source.EvaluateWithoutCache(0.5f), 1e-5);
}

}  // namespace
