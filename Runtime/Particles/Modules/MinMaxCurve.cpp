/*
 * Turns keyframe curves into cubic segments so that a value between a minimum and a maximum curve
 * can be evaluated, integrated once or twice over time, and bounded. Short curves that span 0 to 1
 * fit a two-segment form kept in MinMaxCurve; others are built on demand into a multi-segment
 * form. The integrating methods overwrite the coefficients, so a polynomial is integrated once, by
 * one of them, and then read with the matching evaluator; the range functions do this on copies.
 * The scalar is baked into the polynomials, so a change to it or to the keys needs
 * RebuildPolynomials before they are read again.
 */
#include "Runtime/Particles/Modules/MinMaxCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Key = KeyframeTpl<float>;

void Widen(std::pair<float, float>& range, float value) {
  range.first = std::min(range.first, value);
  range.second = std::max(range.second, value);
}

// Extremes of one keyframe curve: its first value, every stationary point inside a segment and every
// segment's end value as its cubic gives it.
void WidenWithCurveExtremes(std::pair<float, float>& range, const AnimationCurve& curve) {
  const int n = curve.GetKeyCount();
  // An empty curve leaves the range as it was.
  if (n == 0) return;
  Widen(range, curve.GetKey(0).value);
  for (int i = 0; i + 1 < n; ++i) {
    const Key& k0 = curve.GetKey(i);
    const Key& k1 = curve.GetKey(i + 1);
    const CubicSegment s = HermiteSegment(k0, k1);
    const float length = k1.time - k0.time;
    // Coefficients of the slope, 3ax² + 2bx + c, whose roots are the stationary points. For keys
    // (0, 0) and (1, 0) with slopes 4 and -4, a = 0, b = -4 and c = 4, so the root is 0.5 and the
    // peak there is 1.
    const float qa = 3.0f * s.a, qb = 2.0f * s.b, qc = s.c;
    float roots[2];
    int count = 0;
    if (std::fabs(qa) < 1e-5f) {
      // With both leading terms near zero the slope is constant, so the segment's ends already
      // bound it.
      if (std::fabs(qb) > 1e-5f) roots[count++] = -qc / qb;
    } else {
      const float discriminant = qb * qb - 4.0f * qa * qc;
      if (discriminant >= 0.0f) {
        const float root = std::sqrt(discriminant);
        roots[count++] = (-qb + root) / (2.0f * qa);
        roots[count++] = (-qb - root) / (2.0f * qa);
      }
    }
    for (int r = 0; r < count; ++r)
      if (roots[r] >= 0.0f && k0.time + roots[r] < k1.time) Widen(range, s.Evaluate(roots[r]));
    Widen(range, s.Evaluate(length));
  }
}

// The integral of the cubic is x times this result, so four coefficients still suffice and the
// caller supplies the factor x. A constant 2 keeps d = 2, and at x = 3 gives 3 · 2 = 6.
CubicSegment IntegratedOnce(const CubicSegment& s) { return {s.a / 4.0f, s.b / 3.0f, s.c / 2.0f, s.d}; }
// Here the factor left to the caller is x². A constant 2 becomes d = 1, and at x = 3 gives 9 · 1 =
// 9.
CubicSegment IntegratedTwice(const CubicSegment& s) { return {s.a / 20.0f, s.b / 12.0f, s.c / 6.0f, s.d / 2.0f}; }
// The once-integrated value of a segment over a length, from its unintegrated coefficients.
float SegmentIntegral(const CubicSegment& s, float length) {
  return length * (s.d + length * (s.c / 2.0f + length * (s.b / 3.0f + length * s.a / 4.0f)));
}

// The range of a once-integrated piecewise function: its value at every stationary point inside a
// segment and at every segment end. evaluate(t) is the whole function; segment i covers [start, end)
// and its integrated coefficients are (a, b, c, d) in x = t − start.
template <class Evaluate>
void WidenWithIntegratedSegment(std::pair<float, float>& range, const CubicSegment& s, float start, float end,
                                Evaluate evaluate) {
  float roots[3];
  // Multiplying by 4, 3 and 2 undoes IntegratedOnce and gives back the original cubic. That cubic
  // is the slope of the integral, so its roots are where the integral can turn.
  const int count = CubicRoots(4.0 * s.a, 3.0 * s.b, 2.0 * s.c, s.d, roots);
  for (int r = 0; r < count; ++r) {
    const float t = start + roots[r];
    if (start <= t && t < end) Widen(range, evaluate(t));
  }
  // The start isn't sampled: it is the previous segment's end, or time 0, where the integral is
  // the 0 that the caller's range begins with.
  Widen(range, evaluate(end));
}

template <class Polynomial>
void WidenWithDoubleSamples(std::pair<float, float>& range, const Polynomial& p) {
  // Samples twenty points from 0.05 to about 1 instead of solving for extremes, so the range is
  // approximate and a narrow peak between samples can be missed. Time 0 is covered by the caller's
  // starting range of zero.
  float t = 0.0f;
  for (int i = 0; i < 20; ++i) {
    t += 0.05f;
    Widen(range, p.EvaluateDoubleIntegrated(t));
  }
}

}  // namespace

// Builds the cubic through two keys in x = time since k0, with the keys' slopes in value per unit
// of time. Keys (0, 0) and (2, 4) with flat slopes give a = -1, b = 3, c = d = 0, which is 2 at x
// = 1 and 4 at x = 2.
CubicSegment HermiteSegment(const Key& k0, const Key& k1) {
  const float m0 = k0.outSlope;
  const float m1 = k1.inSlope;
  // An infinite slope marks a step: the first key's value is held, and infinities stay out of the
  // coefficients.
  if (std::isinf(m0) || std::isinf(m1)) return {0.0f, 0.0f, 0.0f, k0.value};
  // Keys at the same time would divide by zero below, so the span has a floor.
  const float delta = std::max(k1.time - k0.time, 1e-4f);
  const float dy = k1.value - k0.value;
  CubicSegment s;
  s.a = (m0 * delta + m1 * delta - 2.0f * dy) / (delta * delta * delta);
  s.b = (3.0f * dy - 2.0f * m0 * delta - m1 * delta) / (delta * delta);
  s.c = m0;
  s.d = k0.value;
  return s;
}

// Overwrites the coefficients in place. Evaluating as a plain curve afterwards, or integrating
// again, would give wrong values.
void TwoSegmentPolynomial::Integrate() {
  for (CubicSegment& s : segments) s = IntegratedOnce(s);
}

void TwoSegmentPolynomial::IntegrateTwice() {
  // Must come before the loop, since SegmentIntegral needs the unintegrated coefficients.
  integralAtSplit = SegmentIntegral(segments[0], splitTime);
  for (CubicSegment& s : segments) s = IntegratedTwice(s);
}

// Splits t into the time spent in each segment. Before the split w is 0 and the second term
// vanishes; after it u stays at splitTime and the first term is that segment's whole integral.
float TwoSegmentPolynomial::EvaluateIntegrated(float t) const {
  const float u = std::min(t, splitTime);
  const float w = std::max(t - splitTime, 0.0f);
  return u * segments[0].Evaluate(u) + w * segments[1].Evaluate(w);
}

float TwoSegmentPolynomial::EvaluateDoubleIntegrated(float t) const {
  const float u = std::min(t, splitTime);
  const float w = std::max(t - splitTime, 0.0f);
  // The integral reached at the split keeps adding up for the time w after it, hence the first
  // term. For a constant 2 split at 0.5 and t = 1: 0.5 · 1 + 0.25 · 1 + 0.25 · 1 = 1, which is 2 ·
  // t² / 2.
  return w * integralAtSplit + u * u * segments[0].Evaluate(u) + w * w * segments[1].Evaluate(w);
}

void MultiSegmentPolynomial::Integrate() {
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    // Stores the integral of the segments before this one, so an evaluation adds a single segment
    // to it. The sums use raw coefficients, so the conversion has to follow in its own loop.
    offsets[i] = sum;
    sum += SegmentIntegral(segments[i], ends[i] - SegmentStart(i));
  }
  for (int i = 0; i < count; ++i) segments[i] = IntegratedOnce(segments[i]);
}

void MultiSegmentPolynomial::IntegrateTwice() {
  float sum = 0.0f;
  for (int i = 0; i < count; ++i) {
    offsets[i] = sum;
    sum += SegmentIntegral(segments[i], ends[i] - SegmentStart(i));
  }
  for (int i = 0; i < count; ++i) segments[i] = IntegratedTwice(segments[i]);
  // Runs after the conversion because it uses the twice-integrated coefficients. Each segment adds
  // its length times the integral it started with, plus its own double integral: length 0.5,
  // offset 1 and a constant 2 add 0.5 + 0.25 = 0.75.
  float doubleSum = 0.0f;
  for (int i = 0; i < count; ++i) {
    doubleOffsets[i] = doubleSum;
    const float length = std::max(ends[i] - SegmentStart(i), 0.0f);
    doubleSum += length * offsets[i] + length * length * segments[i].Evaluate(length);
  }
}

// Takes the first segment whose end isn't before t, so a time exactly on an end belongs to the
// earlier segment. Times past the last end, which BuildMultiSegment sets to 1.01, return the
// constant 1.
float MultiSegmentPolynomial::EvaluateIntegrated(float t) const {
  for (int i = 0; i < count; ++i) {
    if (t <= ends[i]) {
      const float x = t - SegmentStart(i);
      return offsets[i] + x * segments[i].Evaluate(x);
    }
  }
  return 1.0f;
}

float MultiSegmentPolynomial::EvaluateDoubleIntegrated(float t) const {
  for (int i = 0; i < count; ++i) {
    if (t <= ends[i]) {
      const float x = t - SegmentStart(i);
      return doubleOffsets[i] + x * offsets[i] + x * x * segments[i].Evaluate(x);
    }
  }
  return 1.0f;
}

// Two cubics leave no room for a held value before the first key or after the last, so a curve of
// two or three keys must start at 0 and end at 1 within a small tolerance. An empty curve or a
// single key fits as a constant.
bool CanUseTwoSegments(const AnimationCurve& curve) {
  const int n = curve.GetKeyCount();
  if (n <= 1) return true;
  if (n > 3) return false;
  return std::fabs(curve.GetKey(0).time) <= 1e-4f && std::fabs(curve.GetKey(n - 1).time - 1.0f) <= 1e-4f;
}

bool BuildTwoSegments(TwoSegmentPolynomial& out, const AnimationCurve& curve, float factor) {
  // On false, out is left untouched.
  if (!CanUseTwoSegments(curve)) return false;
  out = TwoSegmentPolynomial();
  const int n = curve.GetKeyCount();
  if (n == 0) return true;
  if (n == 1) {
    out.segments[0].d = out.segments[1].d = curve.GetKey(0).value * factor;
    return true;
  }
  out.segments[0] = HermiteSegment(curve.GetKey(0), curve.GetKey(1));
  // With two keys the split lies at 1, so times from 0 to 1 stay in the first segment and the
  // second is just a copy.
  out.segments[1] = n == 3 ? HermiteSegment(curve.GetKey(1), curve.GetKey(2)) : out.segments[0];
  out.splitTime = n == 3 ? curve.GetKey(1).time : 1.0f;
  // Scaling all four coefficients scales the curve and its later integrals by the same factor.
  for (CubicSegment& s : out.segments) {
    s.a *= factor;
    s.b *= factor;
    s.c *= factor;
    s.d *= factor;
  }
  return true;
}

bool CanUseMultiSegment(const AnimationCurve& curve) {
  const int n = curve.GetKeyCount();
  if (n == 0) return true;
  // Counts n - 1 cubics, plus a held segment before a first key not at 0 and another after a last
  // key not at 1. Keys at 0.2, 0.5 and 0.8 need 3 - 0 + 1 = 4.
  const int needed = n - (curve.GetKey(0).time == 0.0f ? 1 : 0) + (curve.GetKey(n - 1).time != 1.0f ? 1 : 0);
  return needed <= MultiSegmentPolynomial::kMaxSegments;
}

// Makes segments that cover 0 to just past 1, with held values where the keys don't reach. A curve
// needing more than kMaxSegments is cut short, so CanUseMultiSegment should be asked first.
void BuildMultiSegment(MultiSegmentPolynomial& out, const AnimationCurve& curve, float factor) {
  out = MultiSegmentPolynomial();
  // One zero segment over the whole time is the result for an empty curve and the base for a
  // single key.
  out.ends[0] = 1.01f;
  out.count = 1;
  const int n = curve.GetKeyCount();
  if (n == 0) return;
  if (n == 1) {
    out.segments[0].d = curve.GetKey(0).value * factor;
    return;
  }
  int count = 0;
  if (curve.GetKey(0).time != 0.0f) {
    out.segments[count] = {0.0f, 0.0f, 0.0f, curve.GetKey(0).value};
    out.ends[count++] = curve.GetKey(0).time;
  }
  for (int i = 0; i + 1 < n && count < MultiSegmentPolynomial::kMaxSegments; ++i) {
    out.segments[count] = HermiteSegment(curve.GetKey(i), curve.GetKey(i + 1));
    out.ends[count++] = curve.GetKey(i + 1).time;
  }
  if (curve.GetKey(n - 1).time != 1.0f && count < MultiSegmentPolynomial::kMaxSegments) {
    out.segments[count] = {0.0f, 0.0f, 0.0f, curve.GetKey(n - 1).value};
    out.ends[count++] = 1.0f;
  }
  // The last end is moved past 1 so that a time of 1, or one slightly above it from rounding,
  // still finds a segment. The count is at least 1 here because two or more keys give at least one
  // cubic.
  out.ends[count - 1] = 1.01f;
  out.count = count;
  for (int i = 0; i < count; ++i) {
    out.segments[i].a *= factor;
    out.segments[i].b *= factor;
    out.segments[i].c *= factor;
    out.segments[i].d *= factor;
  }
}

// Writes the real roots of ax³ + bx² + cx + d and returns their count, unsorted and possibly
// repeated; callers filter them by segment. A cubic gets one root in closed form and the rest from
// the quadratic left over. For x³ - 6x² + 11x - 6 the first root is 3, leaving x² - 3x + 2 with
// roots 2 and 1.
int CubicRoots(double a, double b, double c, double d, float roots[3]) {
  int count = 0;
  if (std::fabs(a) >= 1e-4) {
    // Substituting x = y - f removes the squared term and leaves y³ + 3gy + 2q = 0, and the sign
    // of g³ + q² then selects the formula.
    const double f = b / (3.0 * a);
    const double g = c / (3.0 * a) - f * f;
    const double h = g * g * g;
    const double q = d / (2.0 * a) + f * f * f - c * f / (2.0 * a);
    double root;
    if (h + q * q >= 0.0) {
      const double s = std::sqrt(h + q * q) - q;
      const double l = std::cbrt(s);
      root = l != 0.0 ? l - f - g / l : -f;
    } else {
      // Three distinct real roots: the cosine form avoids complex cube roots. Here h is negative,
      // so g is too, and m can't be zero.
      const double m = std::cbrt(std::sqrt(-h));
      root = (m - g / m) * std::cos(std::acos(-q / std::sqrt(-h)) / 3.0) - f;
    }
    roots[count++] = static_cast<float>(root);
    const float r = static_cast<float>(root);
    const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
    // Divides the cubic by (x - r), leaving fa·x² + qb·x + qc.
    const float qb = r * fa + fb;
    const float qc = r * fb + fc + r * r * fa;
    if (std::fabs(fa) < 1e-5f) {
      if (std::fabs(qb) > 1e-5f) roots[count++] = -qc / qb;
    } else {
      const float discriminant = qb * qb - 4.0f * fa * qc;
      if (discriminant >= 0.0f) {
        const float sq = std::sqrt(discriminant);
        roots[count++] = (-qb + sq) / (2.0f * fa);
        roots[count++] = (-qb - sq) / (2.0f * fa);
      }
    }
    return count;
  }
  const float fb = static_cast<float>(b), fc = static_cast<float>(c), fd = static_cast<float>(d);
  // With the cubic and squared terms negligible this is a line, and with a flat line there is no
  // root to report.
  if (std::fabs(fb) < 1e-5f) {
    if (std::fabs(fc) > 1e-5f) roots[count++] = -fd / fc;
    return count;
  }
  const float discriminant = fc * fc - 4.0f * fb * fd;
  if (discriminant < 0.0f) return 0;
  const float sq = std::sqrt(discriminant);
  roots[count++] = (sq - fc) / (2.0f * fb);
  roots[count++] = (-sq - fc) / (2.0f * fb);
  return count;
}

// Replaces the keys with one value at times 0 and 1, a shape that BuildTwoSegments accepts, so its
// result needs no check. The cache is cleared after the keys change because it may describe the
// old ones.
void SetFlatCurve(AnimationCurve& curve, TwoSegmentPolynomial& polynomial, float value) {
  AnimationCurve::Keys& keys = curve.GetKeys();
  keys.clear();
  keys.push_back(KeyframeTpl<float>(0.0f, value));
  keys.push_back(KeyframeTpl<float>(1.0f, value));
  curve.RemoveInvalidKeys();
  curve.ClearCache();
  BuildTwoSegments(polynomial, curve, 1.0f);
}

MinMaxCurve::MinMaxCurve() {
  SetFlatCurve(maxCurve, polynomials[0], 1.0f);
  SetFlatCurve(minCurve, polynomials[1], 0.0f);
}

// Index 0 holds the maximum curve and index 1 the minimum. Modes with one curve put the maximum in
// both, so blending the pair gives the same value for any r. On false, the first polynomial may
// already be rebuilt while the second is still the old one.
bool MinMaxCurve::RebuildPolynomials() {
  if (!BuildTwoSegments(polynomials[0], maxCurve, scalar)) return false;
  const bool twoCurves = minMaxState == kMinMaxCurveRandomBetweenCurves || minMaxState == kMinMaxCurveRandomBetweenScalars;
  return BuildTwoSegments(polynomials[1], twoCurves ? minCurve : maxCurve, scalar);
}

// The weight r runs from the minimum curve at 0 to the maximum at 1.
float MinMaxCurve::Evaluate(float t, float r) const {
  switch (minMaxState) {
    case kMinMaxCurveScalar:
      return scalar;
    case kMinMaxCurveRandomBetweenScalars: {
      // In this mode the two constants are the values of the curves' first keys, before scaling.
      // With 0.5 and 1, scalar 4 and r = 0.25 the result is 1.5 + 1 = 2.5.
      const float lo = minCurve.GetKeyCount() > 0 ? minCurve.GetKey(0).value : 0.0f;
      const float hi = maxCurve.GetKeyCount() > 0 ? maxCurve.GetKey(0).value : 0.0f;
      return (1.0f - r) * lo * scalar + r * hi * scalar;
    }
    case kMinMaxCurveRandomBetweenCurves:
      // The polynomials already contain the scalar, so it is multiplied in only on the keyframe
      // path.
      if (usePolynomials) return (1.0f - r) * polynomials[1].Evaluate(t) + r * polynomials[0].Evaluate(t);
      return (1.0f - r) * minCurve.EvaluateWithoutCache(t) * scalar + r * maxCurve.EvaluateWithoutCache(t) * scalar;
    default:
      if (usePolynomials) return (1.0f - r) * polynomials[1].Evaluate(t) + r * polynomials[0].Evaluate(t);
      return maxCurve.EvaluateWithoutCache(t) * scalar;
  }
}

std::pair<float, float> MinMaxCurve::GetRange() const {
  // Starts inverted, so the first value widened in becomes both ends.
  std::pair<float, float> range{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  WidenWithCurveExtremes(range, maxCurve);
  if (minMaxState == kMinMaxCurveRandomBetweenCurves || minMaxState == kMinMaxCurveRandomBetweenScalars)
    WidenWithCurveExtremes(range, minCurve);
  return {range.first * scalar, range.second * scalar};
}

std::pair<float, float> MinMaxCurve::GetIntegratedRange() const {
  // Starts at zero because an integral from time 0 is zero there.
  std::pair<float, float> range{0.0f, 0.0f};
  if (usePolynomials) {
    for (const TwoSegmentPolynomial& source : polynomials) {
      // Integrates a copy, since the stored polynomial must keep its plain coefficients for
      // Evaluate.
      TwoSegmentPolynomial p = source;
      p.Integrate();
      auto value = [&p](float t) { return p.EvaluateIntegrated(t); };
      WidenWithIntegratedSegment(range, p.segments[0], 0.0f, p.splitTime, value);
      // The second segment runs in x = t − T from T.
      float roots[3];
      const CubicSegment& s = p.segments[1];
      const int count = CubicRoots(4.0 * s.a, 3.0 * s.b, 2.0 * s.c, s.d, roots);
      for (int r = 0; r < count; ++r) {
        const float t = p.splitTime + roots[r];
        if (p.splitTime <= t && t < 1.0f) Widen(range, value(t));
      }
      Widen(range, value(1.0f));
    }
    return range;
  }
  MultiSegmentPolynomial pair[2];
  BuildMultiSegmentPair(pair);
  for (MultiSegmentPolynomial& p : pair) {
    p.Integrate();
    auto value = [&p](float t) { return p.EvaluateIntegrated(t); };
    // The last segment ends at 1.01, so this range reaches slightly past time 1.
    for (int i = 0; i < p.count; ++i) WidenWithIntegratedSegment(range, p.segments[i], p.SegmentStart(i), p.ends[i], value);
  }
  return range;
}

std::pair<float, float> MinMaxCurve::GetDoubleIntegratedRange() const {
  std::pair<float, float> range{0.0f, 0.0f};
  if (usePolynomials) {
    for (const TwoSegmentPolynomial& source : polynomials) {
      TwoSegmentPolynomial p = source;
      p.IntegrateTwice();
      WidenWithDoubleSamples(range, p);
    }
    return range;
  }
  MultiSegmentPolynomial pair[2];
  BuildMultiSegmentPair(pair);
  for (MultiSegmentPolynomial& p : pair) {
    // Must precede the sampling, which reads the split integrals or offsets set up here.
    p.IntegrateTwice();
    WidenWithDoubleSamples(range, p);
  }
  return range;
}

// The minimum curve matters only in the two modes that read it. BuildMultiSegmentPair doesn't
// check the fit itself, so this answer is needed before relying on its result.
bool MinMaxCurve::CanUseMultiSegmentPair() const {
  if (!CanUseMultiSegment(maxCurve)) return false;
  const bool twoCurves = minMaxState == kMinMaxCurveRandomBetweenCurves || minMaxState == kMinMaxCurveRandomBetweenScalars;
  return !twoCurves || CanUseMultiSegment(minCurve);
}

void MinMaxCurve::BuildMultiSegmentPair(MultiSegmentPolynomial out[2]) const {
  const bool twoCurves = minMaxState == kMinMaxCurveRandomBetweenCurves || minMaxState == kMinMaxCurveRandomBetweenScalars;
  BuildMultiSegment(out[0], maxCurve, scalar);
  BuildMultiSegment(out[1], twoCurves ? minCurve : maxCurve, scalar);
}

// The blend factor k matters only in the two random modes; the colour modes ignore t. The last
// case evaluates both gradients at t first and then blends the two packed results.
uint32_t MinMaxGradient::Evaluate(float t, uint32_t k) const {
  switch (minMaxState) {
    case kMinMaxGradientColor:
      return maxColor.GetPacked();
    case kMinMaxGradientGradient:
      return EvaluateGradientPacked(maxGradient, t);
    case kMinMaxGradientRandomBetweenColors:
      return LerpPackedColors(minColor.GetPacked(), maxColor.GetPacked(), k);
    default:
      return LerpPackedColors(EvaluateGradientPacked(minGradient, t), EvaluateGradientPacked(maxGradient, t), k);
  }
}
