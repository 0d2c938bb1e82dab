// The easing functions, in single precision: each takes a start, an end and a progress and returns the
// eased value; only Linear and Spring clamp the progress. Also the punch curve and the angle
// interpolation along the shorter way.
#include <algorithm>
#include <cmath>

#include "TweenSupport.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPeriod = 0.3f;
// A quarter of kPeriod, so the sine in the elastic curves starts a quarter wave back, at -1. In
// ElasticOut that cancels the full distance at t = 0 and the curve leaves from the start.
constexpr float kPhase = 0.075f;

float Pow2(float x) { return std::exp2(x); }

float Linear(float s, float e, float t) { return s + (e - s) * std::clamp(t, 0.0f, 1.0f); }
// The damped sine makes the value overshoot and settle: at u = 0.5, k is about 1.05. At u = 1 the
// power term is zero and k is exactly 1. The clamp also keeps the base of std::pow from going
// negative, which would give NaN with the exponent 2.2.
float Spring(float s, float e, float t) {
  const float u = std::clamp(t, 0.0f, 1.0f);
  const float k = (std::sin(u * kPi * (0.2f + 2.5f * u * u * u)) * std::pow(1.0f - u, 2.2f) + u) * (1.0f + 1.2f * (1.0f - u));
  return s + (e - s) * k;
}
float QuadIn(float s, float e, float t) { return (e - s) * t * t + s; }
float QuadOut(float s, float e, float t) { return s - (e - s) * t * (t - 2.0f); }
float QuadInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  if (u < 1.0f) return c / 2.0f * u * u + s;
  // The second half restarts u at 0, where the bracket is -1 and gives half the distance, so the
  // halves meet. For t = 0.75, u is 0.5 and the result is s + 0.875 * c.
  u -= 1.0f;
  return s - c / 2.0f * (u * (u - 2.0f) - 1.0f);
}
float CubicIn(float s, float e, float t) { return (e - s) * t * t * t + s; }
float CubicOut(float s, float e, float t) {
  const float w = t - 1.0f;
  return (e - s) * (w * w * w + 1.0f) + s;
}
float CubicInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  if (u < 1.0f) return c / 2.0f * u * u * u + s;
  // Shifting by 2 makes u run from -1 to 0, so the cube climbs to zero and the curve lands on the
  // end. For t = 0.75, u is -0.5 and the result is s + 0.9375 * c.
  u -= 2.0f;
  return c / 2.0f * (u * u * u + 2.0f) + s;
}
float QuartIn(float s, float e, float t) { return (e - s) * t * t * t * t + s; }
float QuartOut(float s, float e, float t) {
  const float w = t - 1.0f;
  // An even power loses the sign of w, so the term is subtracted here, where the cubic and quintic
  // forms add it.
  return s - (e - s) * (w * w * w * w - 1.0f);
}
float QuartInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  if (u < 1.0f) return c / 2.0f * u * u * u * u + s;
  u -= 2.0f;
  return s - c / 2.0f * (u * u * u * u - 2.0f);
}
float QuintIn(float s, float e, float t) { return (e - s) * t * t * t * t * t + s; }
float QuintOut(float s, float e, float t) {
  const float w = t - 1.0f;
  return (e - s) * (w * w * w * w * w + 1.0f) + s;
}
float QuintInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  if (u < 1.0f) return c / 2.0f * u * u * u * u * u + s;
  u -= 2.0f;
  return c / 2.0f * (u * u * u * u * u + 2.0f) + s;
}
float SineIn(float s, float e, float t) {
  const float c = e - s;
  return c - c * std::cos(t * kHalfPi) + s;
}
float SineOut(float s, float e, float t) { return (e - s) * std::sin(t * kHalfPi) + s; }
float SineInOut(float s, float e, float t) { return -(e - s) / 2.0f * (std::cos(kPi * t) - 1.0f) + s; }
// The power never reaches zero: at t = 0 it is 1/1024, so the curve begins about a thousandth of
// the distance past s. ExpoOut stops short of e by the same amount at t = 1.
float ExpoIn(float s, float e, float t) { return (e - s) * Pow2(10.0f * (t - 1.0f)) + s; }
float ExpoOut(float s, float e, float t) { return (e - s) * (1.0f - Pow2(-10.0f * t)) + s; }
float ExpoInOut(float s, float e, float t) {
  const float c = e - s;
  const float u = 2.0f * t;
  if (u < 1.0f) return c / 2.0f * Pow2(10.0f * (u - 1.0f)) + s;
  return c / 2.0f * (2.0f - Pow2(-10.0f * (u - 1.0f))) + s;
}
// Needs t between -1 and 1, as the root of a negative number is NaN. At t = 0.6 the root is 0.8,
// which gives a fifth of the distance.
float CircIn(float s, float e, float t) { return s - (e - s) * (std::sqrt(1.0f - t * t) - 1.0f); }
float CircOut(float s, float e, float t) {
  const float w = t - 1.0f;
  return (e - s) * std::sqrt(1.0f - w * w) + s;
}
float CircInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  if (u < 1.0f) return s - c / 2.0f * (std::sqrt(1.0f - u * u) - 1.0f);
  u -= 2.0f;
  return c / 2.0f * (std::sqrt(1.0f - u * u) + 1.0f) + s;
}
// Four parabolas with the factor 2.75 squared. Each later arc is centred on its own low point, and
// its added constant brings it back to 1 at both edges, so the arcs join at the end value. The
// second, for example, bottoms out at 0.75.
float BounceOut(float s, float e, float t) {
  const float c = e - s;
  float k;
  if (t < 1.0f / 2.75f) {
    k = 7.5625f * t * t;
  } else if (t < 2.0f / 2.75f) {
    const float w = t - 1.5f / 2.75f;
    k = 7.5625f * w * w + 0.75f;
  } else if (static_cast<double>(t) < 2.5 / 2.75) {
    const float w = t - 2.25f / 2.75f;
    k = 7.5625f * w * w + 0.9375f;
  } else {
    const float w = t - 2.625f / 2.75f;
    k = 7.5625f * w * w + 0.984375f;
  }
  return c * k + s;
}
// BounceOut run backwards and flipped. Passing 0 as the start makes it return a plain offset, so s
// is added only once.
float BounceIn(float s, float e, float t) {
  const float c = e - s;
  return c - BounceOut(0.0f, c, 1.0f - t) + s;
}
float BounceInOut(float s, float e, float t) {
  const float c = e - s;
  if (t < 0.5f) return BounceIn(0.0f, c, 2.0f * t) * 0.5f + s;
  return BounceOut(0.0f, c, 2.0f * t - 1.0f) * 0.5f + c * 0.5f + s;
}
// The bracket is negative until t is about 0.63, so the value first backs away from the end, by
// about a tenth of the distance at t = 0.42.
float BackIn(float s, float e, float t) { return (e - s) * t * t * (2.70158f * t - 1.70158f) + s; }
float BackOut(float s, float e, float t) {
  const float w = t - 1.0f;
  return (e - s) * (w * w * (2.70158f * w + 1.70158f) + 1.0f) + s;
}
float BackInOut(float s, float e, float t) {
  const float c = e - s;
  float u = 2.0f * t;
  // The larger constants make up for the halving, so the pull-back here is also about a tenth of
  // the whole distance.
  if (u < 1.0f) return c / 2.0f * (u * u * (3.5949094f * u - 2.5949094f)) + s;
  u -= 2.0f;
  return c / 2.0f * (u * u * (3.5949094f * u + 2.5949094f) + 2.0f) + s;
}
float ElasticIn(float s, float e, float t) {
  const float c = e - s;
  if (t == 0.0f) return s;
  if (t == 1.0f) return c + s;
  const float w = t - 1.0f;
  return s + c * Pow2(10.0f * w) * std::sin((w - kPhase) * -kTwoPi / kPeriod);
}
float ElasticOut(float s, float e, float t) {
  const float c = e - s;
  if (t == 0.0f) return s;
  // Without this exit the decayed sine would still leave about 0.0005 * c at t = 1, so the exact
  // end is returned.
  if (t == 1.0f) return c + s;
  return c * Pow2(-10.0f * t) * std::sin((t - kPhase) * kTwoPi / kPeriod) + c + s;
}
float ElasticInOut(float s, float e, float t) {
  const float c = e - s;
  if (t == 0.0f) return s;
  const float u = 2.0f * t;
  if (u == 2.0f) return c + s;
  // Centres the swing on the midpoint: w is 0 at t = 0.5, where both branches give half the
  // distance.
  const float w = u - 1.0f;
  if (u < 1.0f) return s + 0.5f * c * Pow2(10.0f * w) * std::sin((w - kPhase) * -kTwoPi / kPeriod);
  return 0.5f * c * Pow2(-10.0f * w) * std::sin((w - kPhase) * kTwoPi / kPeriod) + c + s;
}

// In the order of the EasingCurve members.
constexpr tweening::CurveFn kCurves[32] = {
    Linear,     Spring,    QuadIn,     QuadOut,   QuadInOut, CubicIn,    CubicOut,    CubicInOut,
    QuartIn,    QuartOut,  QuartInOut, QuintIn,   QuintOut,  QuintInOut, SineIn,      SineOut,
    SineInOut,  ExpoIn,    ExpoOut,    ExpoInOut, CircIn,    CircOut,    CircInOut,   BounceIn,
    BounceOut,  BounceInOut, BackIn,   BackOut,   BackInOut, ElasticIn,  ElasticOut,  ElasticInOut};

}  // namespace

namespace tweening {

// The member number is the index into kCurves, so the table order must match the enum. Anything
// outside 0 to 31 gives nullptr, which callers have to test for.
CurveFn CurveOf(int32_t member) { return member >= 0 && member < 32 ? kCurves[member] : nullptr; }

float Ease(TweenObj* self, float s, float e, float t) {
  const CurveFn curve = CurveOf(self->curveFunction);
  // An unbound curve (the punches' member, or an invalid number) leaves the start.
  return curve != nullptr ? curve(s, e, t) : s;
}

}  // namespace tweening

// Each wrapper forwards to the curve of the same name in the unnamed namespace and ignores the
// object and the method info.
#define TWEENING_EASING(name) \
  float Tweening_Tween_##name(TravikObject*, float s, float e, float t, const MethodInfo*) { return name(s, e, t); }
TWEENING_EASING(Linear)
TWEENING_EASING(Spring)
TWEENING_EASING(QuadIn)
TWEENING_EASING(QuadOut)
TWEENING_EASING(QuadInOut)
TWEENING_EASING(CubicIn)
TWEENING_EASING(CubicOut)
TWEENING_EASING(CubicInOut)
TWEENING_EASING(QuartIn)
TWEENING_EASING(QuartOut)
TWEENING_EASING(QuartInOut)
TWEENING_EASING(QuintIn)
TWEENING_EASING(QuintOut)
TWEENING_EASING(QuintInOut)
TWEENING_EASING(SineIn)
TWEENING_EASING(SineOut)
TWEENING_EASING(SineInOut)
TWEENING_EASING(ExpoIn)
TWEENING_EASING(ExpoOut)
TWEENING_EASING(ExpoInOut)
TWEENING_EASING(CircIn)
TWEENING_EASING(CircOut)
TWEENING_EASING(CircInOut)
TWEENING_EASING(BounceIn)
TWEENING_EASING(BounceOut)
TWEENING_EASING(BounceInOut)
TWEENING_EASING(BackIn)
TWEENING_EASING(BackOut)
TWEENING_EASING(BackInOut)
TWEENING_EASING(ElasticIn)
TWEENING_EASING(ElasticOut)
TWEENING_EASING(ElasticInOut)
#undef TWEENING_EASING

float Tweening_Tween_PunchOffset(TravikObject*, float amplitude, float t, const MethodInfo*) {
  // The sine is zero at t = 0, but at t = 1 a trace of the swing would remain, so both ends return
  // exactly no offset. In between, the first peak is about 0.59 * amplitude, near t = 0.075.
  if (t == 0.0f || t == 1.0f) return 0.0f;
  return Pow2(-10.0f * t) * amplitude * std::sin(t * kTwoPi / kPeriod);
}

// Takes off at most one turn, so start and end should lie less than 360 degrees apart. From 350 to
// 10, d is -340 and the path is 20 degrees upwards, giving 360 at t = 0.5. The result is not
// wrapped back into 0 to 360; a difference of exactly 180 goes directly.
float Tweening_Tween_WrapLerpDegrees(TravikObject*, float start, float end, float t, const MethodInfo*) {
  const float d = end - start;
  if (d < -180.0f) return start + ((360.0f - start) + end) * t;
  if (d > 180.0f) return start - ((360.0f - end) + start) * t;
  return start + d * t;
}
