#pragma once
// The two parameter types of every particle module. MinMaxCurve: a constant, a keyframe curve over
// normalised time, or a random pick between two constants or two curves; short curves are also held as a
// two-segment cubic that evaluates without a key search, and curves of up to eight segments can be held in
// a form with closed-form integrals. MinMaxGradient: a colour, a gradient, or a random pick between two of
// either. Evaluation, ranges and integration are pure and run on job threads; building the polynomials
// and loading run on the main thread while no job uses the system.
#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Gradient.h"

enum MinMaxCurveMode : int16_t {
  kMinMaxCurveScalar = 0,
  kMinMaxCurveCurve = 1,
  kMinMaxCurveRandomBetweenCurves = 2,
  kMinMaxCurveRandomBetweenScalars = 3,
};

enum MinMaxGradientMode : int16_t {
  kMinMaxGradientColor = 0,
  kMinMaxGradientGradient = 1,
  kMinMaxGradientRandomBetweenColors = 2,
  kMinMaxGradientRandomBetweenGradients = 3,
};

// One cubic ((a·x + b)·x + c)·x + d.
struct CubicSegment {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
  float Evaluate(float x) const { return ((a * x + b) * x + c) * x + d; }
};

// The cubic between two keys in x = time − the first key's time; a stepped key (an infinite slope) holds
// the first value.
CubicSegment HermiteSegment(const KeyframeTpl<float>& k0, const KeyframeTpl<float>& k1);

struct TwoSegmentPolynomial {
  CubicSegment segments[2];
  float splitTime = 1.0f;
  float integralAtSplit = 0.0f;  // filled by IntegrateTwice only

  float Evaluate(float t) const {
    return t <= splitTime ? segments[0].Evaluate(t) : segments[1].Evaluate(t - splitTime);
  }
  void Integrate();
  void IntegrateTwice();
  float EvaluateIntegrated(float t) const;
  float EvaluateDoubleIntegrated(float t) const;
};

struct MultiSegmentPolynomial {
  static constexpr int kMaxSegments = 8;
  CubicSegment segments[kMaxSegments];
  float ends[kMaxSegments] = {};
  float offsets[kMaxSegments] = {};
  float doubleOffsets[kMaxSegments] = {};
  int32_t count = 0;

  void Integrate();
  void IntegrateTwice();
  float EvaluateIntegrated(float t) const;
  float EvaluateDoubleIntegrated(float t) const;
  float SegmentStart(int i) const { return i == 0 ? 0.0f : ends[i - 1]; }
};

bool CanUseTwoSegments(const AnimationCurve& curve);
// False (out untouched) for a curve that does not take the form.
bool BuildTwoSegments(TwoSegmentPolynomial& out, const AnimationCurve& curve, float factor);
bool CanUseMultiSegment(const AnimationCurve& curve);
// Only for curves that pass CanUseMultiSegment.
void BuildMultiSegment(MultiSegmentPolynomial& out, const AnimationCurve& curve, float factor);

// Real roots of a·x³ + b·x² + c·x + d (the cubic's path for |a| ≥ 1e-4, else the quadratic's); at most 3.
int CubicRoots(double a, double b, double c, double d, float roots[3]);

class MinMaxCurve {
 public:
  MinMaxCurve();

  static const char* GetTypeString() { return "MinMaxCurve"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // polynomials[0] from maxCurve × scalar, then [1] from minCurve (modes 2 and 3) or maxCurve; true only
  // when both convert. A failed conversion leaves its polynomial as it was.
  bool RebuildPolynomials();
  // Rebuilds and stores the result in usePolynomials.
  void Refresh() { usePolynomials = RebuildPolynomials(); }

  float Evaluate(float t, float r) const;
  // Mode 0 only: the constant without evaluating anything.
  bool IsConstant() const { return minMaxState == kMinMaxCurveScalar; }

  // (min, max) over the curves' extremes times scalar (not reordered for a negative scalar).
  std::pair<float, float> GetRange() const;
  std::pair<float, float> GetIntegratedRange() const;
  std::pair<float, float> GetDoubleIntegratedRange() const;

  bool CanUseMultiSegmentPair() const;
  void BuildMultiSegmentPair(MultiSegmentPolynomial out[2]) const;

  TwoSegmentPolynomial polynomials[2];
  float scalar = 1.0f;
  int16_t minMaxState = kMinMaxCurveScalar;
  bool usePolynomials = false;
  AnimationCurve maxCurve;
  AnimationCurve minCurve;
};

// Replaces the curve's keys by (0, value) and (1, value) and builds its polynomial with factor 1.
void SetFlatCurve(AnimationCurve& curve, TwoSegmentPolynomial& polynomial, float value);

// Maps the speeds min..max onto curve time 0..1: t = speed × scale + offset.
inline std::pair<float, float> RangeToScaleOffset(float min, float max) {
  const float scale = 1.0f / (max - min);
  return {scale, -min * scale};
}

class MinMaxGradient {
 public:
  MinMaxGradient() = default;

  static const char* GetTypeString() { return "MinMaxGradient"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // k: a random byte 0..255. The packed colour, red in the lowest byte.
  uint32_t Evaluate(float t, uint32_t k) const;

  Gradient maxGradient;
  Gradient minGradient;
  ColorRGBA32 minColor{255, 255, 255, 255};
  ColorRGBA32 maxColor{255, 255, 255, 255};
  int16_t minMaxState = kMinMaxGradientColor;
};

template <class TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer) {
  transfer.Transfer(scalar, "scalar");
  transfer.Transfer(maxCurve, "maxCurve");
  transfer.Transfer(minCurve, "minCurve");
  transfer.Transfer(minMaxState, "minMaxState");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) Refresh();
}

template <class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer) {
  transfer.Transfer(maxGradient, "maxGradient");
  transfer.Transfer(minGradient, "minGradient");
  transfer.Transfer(minColor, "minColor");
  transfer.Transfer(maxColor, "maxColor");
  transfer.Transfer(minMaxState, "minMaxState");
  transfer.Align();
}
