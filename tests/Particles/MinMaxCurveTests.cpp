// MinMaxCurve and MinMaxGradient: every mode and key count evaluated, and their ranges, against a numpy
// model (tests/Particles/curve_model.py) written apart from the engine; the documented corner values; the
// gradient's single-key and blend cases; Lerp8's ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Particles/ParticleTestSupport.h"
#include "Runtime/Particles/Modules/MinMaxCurve.h"

namespace {

using Key = KeyframeTpl<float>;

// Slopes left out are 0, so K(t, v) makes a key that is flat on both sides, and a segment between
// two such keys eases in and out instead of running straight.
Key K(float time, float value, float in = 0.0f, float out = 0.0f) {
  Key key(time, value);
  key.inSlope = in;
  key.outSlope = out;
  return key;
}

// Replaces whatever keys the curve had and pushes the new ones in the order given. Nothing here
// sorts them, so callers list keys by rising time. The cache is cleared last, so that no
// evaluation can reuse a segment looked up among the old keys.
void SetCurveKeys(AnimationCurve& curve, const std::vector<Key>& keys) {
  curve.GetKeys().clear();
  for (const Key& key : keys) curve.GetKeys().push_back(key);
  curve.ClearCache();
}

// Refresh comes after the mode, the scalar and both key lists are set, because the derived state,
// such as usePolynomials, is worked out there and not when the fields change.
MinMaxCurve MakeCurve(int16_t mode, float scalar, const std::vector<Key>& maxKeys, const std::vector<Key>& minKeys) {
  MinMaxCurve curve;
  curve.minMaxState = mode;
  curve.scalar = scalar;
  SetCurveKeys(curve.maxCurve, maxKeys);
  SetCurveKeys(curve.minCurve, minKeys);
  curve.Refresh();
  return curve;
}

// Key lists chosen for their layouts: none, one, keys that span 0 to 1, keys that start late or
// end early, and an infinite out slope, which makes a step. The model test pairs them by index.
std::vector<std::vector<Key>> KeySets() {
  return {
      {},
      {K(0.0f, 0.7f)},
      {K(0.0f, 0.0f, 0.0f, 2.0f), K(1.0f, 1.0f, -1.0f, 0.0f)},
      {K(0.0f, 1.0f), K(0.3f, 2.5f, 1.0f, -3.0f), K(1.0f, -0.5f, 2.0f, 0.0f)},
      {K(0.0f, 0.0f), K(0.25f, 1.0f, 4.0f, 4.0f), K(0.6f, -1.0f), K(1.0f, 0.5f, 1.0f, 1.0f)},
      {K(0.2f, 1.0f), K(0.8f, 3.0f, 1.0f, -2.0f)},
      {K(0.1f, 2.0f, 0.0f, 5.0f), K(0.4f, -1.0f), K(0.5f, 0.0f, 3.0f, 3.0f), K(0.9f, 1.0f), K(1.0f, 0.0f)},
      {K(0.0f, 1.0f, 0.0f, std::numeric_limits<float>::infinity()), K(1.0f, 2.0f)},
  };
}

// JSON has no literal for infinity or NaN, so those go out as quoted strings, which the reader has
// to turn back into numbers.
void AppendCurveFloat(std::string& out, float value) {
  if (std::isinf(value) || std::isnan(value)) {
    out += std::isnan(value) ? "\"nan\"" : value > 0 ? "\"inf\"" : "\"-inf\"";
    return;
  }
  char text[32];
  // Nine significant digits are enough for a 32-bit float to read back as the same value, so the
  // text adds no error to the comparison.
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  out += text;
}

void AppendCurveKeys(std::string& out, const AnimationCurve& curve) {
  out += "[";
  for (int i = 0; i < curve.GetKeyCount(); ++i) {
    const Key& k = curve.GetKey(i);
    if (i) out += ",";
    out += "[";
    for (float v : {k.time, k.value, k.inSlope, k.outSlope}) {
      AppendCurveFloat(out, v);
      out += ",";
    }
    // Each of the four values leaves a comma behind it, and this drops the last one. A curve with
    // no keys skips the loop and gives [].
    out.pop_back();
    out += "]";
  }
  out += "]";
}

// Writes one JSON entry for each of 4 modes x 8 key sets x 3 scalars, 96 curves with 33
// evaluations each, then hands the file to the model in a single run, which does the comparing.
TEST(MinMaxCurveModel, EveryModeAndKeyCountMatchesTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::vector<Key>> sets = KeySets();
  // Times fall on keys, between them, before a late first key (0.05 against 0.1 or 0.2), after an
  // early last key (0.9 against 0.8), and just past a key (0.30001 against 0.3).
  const float times[] = {0.0f, 0.05f, 0.2f, 0.25f, 0.3f, 0.30001f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f};
  const float randoms[] = {0.0f, 0.37f, 1.0f};
  std::string json = "[";
  bool first = true;
  for (int16_t mode : {0, 1, 2, 3}) {
    for (size_t a = 0; a < sets.size(); ++a) {
      // An offset of 3 around 8 sets gives each curve a different set for its minimum and uses
      // each set once there: set 0 pairs with 3, and set 5 wraps to the empty set 0.
      const size_t b = (a + 3) % sets.size();
      for (float scalar : {1.0f, -0.5f, 2.0f}) {
        const MinMaxCurve curve = MakeCurve(mode, scalar, sets[a], sets[b]);
        if (!first) json += ",";
        first = false;
        char head[96];
        std::snprintf(head, sizeof(head), "{\"mode\":%d,\"usePolynomials\":%d,\"scalar\":", mode, curve.usePolynomials);
        json += head;
        AppendCurveFloat(json, scalar);
        json += ",\"max\":";
        AppendCurveKeys(json, curve.maxCurve);
        json += ",\"min\":";
        AppendCurveKeys(json, curve.minCurve);
        json += ",\"values\":[";
        bool firstValue = true;
        for (float t : times) {
          for (float r : randoms) {
            if (!firstValue) json += ",";
            firstValue = false;
            json += "[";
            AppendCurveFloat(json, t);
            json += ",";
            AppendCurveFloat(json, r);
            json += ",";
            AppendCurveFloat(json, curve.Evaluate(t, r));
            json += "]";
          }
        }
        json += "],\"range\":[";
        const auto range = curve.GetRange();
        AppendCurveFloat(json, range.first);
        json += ",";
        AppendCurveFloat(json, range.second);
        json += "]";
        // The integrated ranges are asked for only when the curve has one of the polynomial forms.
        // Other entries lack both fields, so the model must treat them as optional.
        if (curve.usePolynomials || curve.CanUseMultiSegmentPair()) {
          const auto once = curve.GetIntegratedRange();
          const auto twice = curve.GetDoubleIntegratedRange();
          json += ",\"integrated\":[";
          AppendCurveFloat(json, once.first);
          json += ",";
          AppendCurveFloat(json, once.second);
          json += "],\"doubleIntegrated\":[";
          AppendCurveFloat(json, twice.first);
          json += ",";
          AppendCurveFloat(json, twice.second);
          json += "]";
        }
        json += "}";
      }
    }
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("curve_model.py", path, &output);
  // Removed before the result is checked, so a mismatch leaves no temporary file behind.
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

TEST(MinMaxCurve, DocumentedCornerValues) {
  MinMaxCurve plain;
  EXPECT_FALSE(plain.usePolynomials);
  plain.Refresh();
  EXPECT_TRUE(plain.usePolynomials);
  for (float t : {0.0f, 0.4f, 1.0f}) EXPECT_EQ(plain.Evaluate(t, 0.3f), 1.0f);

  // Each bound is a curve's first key times the scalar, 2 x 0.5 = 1 and 6 x 0.5 = 3. The later
  // keys differ so that following the curves to time 0.5 would give 2.75 and 1.5 instead.
  MinMaxCurve between = MakeCurve(kMinMaxCurveRandomBetweenScalars, 0.5f, {K(0, 6), K(1, 0)}, {K(0, 2), K(1, 9)});
  EXPECT_FLOAT_EQ(between.Evaluate(0.5f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(between.Evaluate(0.5f, 1.0f), 3.0f);

  // A mode-0 curve keeps maxCurve's keys in its range; a negative scalar leaves min above max.
  MinMaxCurve constant = MakeCurve(kMinMaxCurveScalar, -2.0f, {K(0, 1), K(1, 3)}, {});
  const auto range = constant.GetRange();
  EXPECT_GT(range.first, range.second);

  MinMaxCurve two = MakeCurve(kMinMaxCurveScalar, 2.0f, {K(0, 1), K(1, 1)}, {K(0, 0), K(1, 0)});
  // A constant 2 integrated from 0 grows to 2 at time 1, so the range starts at 0, not at the
  // curve's own value.
  EXPECT_EQ(two.GetIntegratedRange(), std::make_pair(0.0f, 2.0f));
  const auto twice = two.GetDoubleIntegratedRange();
  EXPECT_EQ(twice.first, 0.0f);
  // Integrating 2 twice gives t squared, which is 1 at time 1. The comparison allows a few units
  // in the last place for rounding.
  EXPECT_FLOAT_EQ(twice.second, 1.0000002f);

  // The scale is 1 / (10 - 2) = 0.125 and the offset -2 x 0.125 = -0.25, so 2 maps to 0 and 10 to
  // 1.
  const auto scaleOffset = RangeToScaleOffset(2.0f, 10.0f);
  EXPECT_EQ(scaleOffset.first, 0.125f);
  EXPECT_EQ(scaleOffset.second, -0.25f);
}

TEST(MinMaxCurve, PolynomialFormsFollowTheKeyLayout) {
  struct Case {
    std::vector<Key> keys;
    bool twoSegments;
    int multiSegments;  // 0: not allowed
  };
  // Segments are the spans between keys, plus one before a first key later than 0 and one after a
  // last key earlier than 1. Keys at 0.2 and 0.8 thus need 1 + 1 + 1 = 3.
  const std::vector<Case> cases = {
      {{K(0, 1), K(0.3f, 2), K(1, 0)}, true, 2},
      {{K(0, 0), K(0.25f, 1), K(0.5f, 0), K(1, 1)}, false, 3},
      {{K(0.1f, 0), K(1, 1)}, false, 2},
      {{K(0.2f, 0), K(0.8f, 1)}, false, 3},
      {{K(0.0f, 0), K(0.1f, 1), K(0.2f, 0), K(0.3f, 1), K(0.4f, 0), K(0.5f, 1), K(0.6f, 0), K(0.7f, 1), K(0.8f, 0)}, false,
       0},
  };
  for (const Case& c : cases) {
    AnimationCurve curve;
    SetCurveKeys(curve, c.keys);
    EXPECT_EQ(CanUseTwoSegments(curve), c.twoSegments) << c.keys.size();
    EXPECT_EQ(CanUseMultiSegment(curve), c.multiSegments != 0) << c.keys.size();
    if (c.multiSegments == 0) continue;
    MultiSegmentPolynomial poly;
    BuildMultiSegment(poly, curve, 1.0f);
    EXPECT_EQ(poly.count, c.multiSegments);
    // The last end lies past 1, so a time of exactly 1 still falls inside the last segment.
    EXPECT_EQ(poly.ends[poly.count - 1], 1.01f);
  }
  // Three keys at 0, 0.3 and 1: the first segment holds up to and including 0.3.
  MinMaxCurve curve = MakeCurve(kMinMaxCurveCurve, 1.0f, {K(0, 0, 0, 1), K(0.3f, 1, 5, -5), K(1, 0)}, {});
  ASSERT_TRUE(curve.usePolynomials);
  EXPECT_EQ(curve.polynomials[0].splitTime, 0.3f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0.3f, 0.0f), curve.polynomials[0].segments[0].Evaluate(0.3f));
  // The second segment takes time measured from the split, so 0.31 is evaluated at about 0.01.
  EXPECT_FLOAT_EQ(curve.Evaluate(0.31f, 0.0f), curve.polynomials[0].segments[1].Evaluate(0.31f - 0.3f));
}

TEST(MinMaxGradient, ModesAndTheGradientRules) {
  MinMaxGradient gradient;
  gradient.minColor = ColorRGBA32(0, 0, 0, 0);
  gradient.maxColor = ColorRGBA32(200, 100, 50, 255);
  EXPECT_EQ(gradient.Evaluate(0.5f, 0), gradient.maxColor.GetPacked());  // mode 0 never minColor
  gradient.minMaxState = kMinMaxGradientRandomBetweenColors;
  EXPECT_EQ(gradient.Evaluate(0.5f, 0), 0u);
  // A random of 128 is half of the 256 weight: 200 becomes 100, and alpha 255 becomes 127.5, cut
  // to 127.
  EXPECT_EQ(gradient.Evaluate(0.5f, 128), ColorRGBA32(100, 50, 25, 127).GetPacked());
  // The weight runs to 256, not 255, and both ends must return their colour bit for bit.
  EXPECT_EQ(LerpPackedColors(0x10203040u, 0xF0E0D0C0u, 256), 0xF0E0D0C0u);
  EXPECT_EQ(LerpPackedColors(0x10203040u, 0xF0E0D0C0u, 0), 0x10203040u);
  // One colour key: white, while the alpha still follows two alpha keys.
  Gradient single;
  single.m_NumColorKeys = 1;
  single.m_Keys[0] = ColorRGBA32(10, 20, 30, 0);
  single.m_Keys[1] = ColorRGBA32(0, 0, 0, 255);
  // The top byte is alpha and the low three are colour. The key's 10, 20, 30 must not show, while
  // alpha halfway from 0 to 255 is cut to 127.
  const uint32_t half = EvaluateGradientPacked(single, 0.5f);
  EXPECT_EQ(half & 0x00FFFFFFu, 0x00FFFFFFu);
  EXPECT_EQ(half >> 24, 127u);
}

}  // namespace
