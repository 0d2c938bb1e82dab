// Mathf: float math in single precision, the trigonometry through the double-precision C library, and
// the float-to-int conversions saturating whatever the processor's conversion gives.
#include <atomic>
#include <cmath>
#include <limits>

#include "OrvexEngine.h"
#include "ValueHelpers.h"
#include "vm/Exception.h"
#include "vm/Array.h"
#include "vm/Runtime.h"
#include "TravikApi.h"
#include "TravikInvoke.h"

using namespace orvex_engine;

namespace {

constexpr float kRelativeTolerance = 9.99999997e-07f;  // 1e-6
constexpr float kSmoothTimeFloor = 9.99999975e-05f;    // 0.0001

// Each double-precision result passes through here once, at the end, so an operation such as Log
// does its whole division in double and rounds to float a single time.
float Narrow(double v) { return static_cast<float>(v); }

float Clamp01(float value) {
  if (value < 0.0f) return 0.0f;
  return value > 1.0f ? 1.0f : value;  // NaN passes through
}

// The floor, not a truncation, makes negative input wrap upward: t = -30 with length 360 gives
// floor(-0.083) = -1, so -30 + 360 = 330. A length of zero gives NaN, since the quotient is
// infinite or NaN before it is multiplied by zero.
float Repeat(float t, float length) { return t - std::floor(t / length) * length; }

// Gives the signed shortest turn in degrees, above -180 and up to 180. From 350 to 10 the
// difference -340 wraps to 20; from 10 to 350 it wraps to 340, which becomes -20. Exactly 180 is
// not folded and stays positive.
float DeltaAngle(float current, float target) {
  const float d = Repeat(target - current, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

// Halves go to the even neighbour; the rest to the nearest integer. NaN stays NaN; a zero of either sign
// gives +0. This is the processor's rounding in its default mode, which the engine never changes; the GUI
// layout rounds every position and size through it.
double RoundHalfEven(float f) {
  // nearbyint would keep the sign of a negative zero, so zeros are answered here. Only the input
  // is tested: -0.3 still rounds to -0.0.
  if (f == 0.0f) return 0.0;
  // Halves by example: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and 3.5 gives 4. Widening a float to
  // double is exact, so it cannot create or destroy a half.
  return std::nearbyint(static_cast<double>(f));
}

// A read-only static, fixed by the class's static constructor: read once, as compiled code hoists it out
// of the comparisons that run many times a frame. A constructor that raised is tried again next time.
float Epsilon() {
  // C++ guards the initialisation of a local static: threads arriving together wait for one of
  // them to finish, and an exception leaves it uninitialised.
  static const float epsilon = [] {
    OrvexEngine_Mathf_Approximately_ResolveUsages();
    // Must come before the read below, because the field holds its value only once the class's
    // static constructor has stored it.
    travik::vm::Runtime::RunStaticConstructor(OrvexEngine_Mathf_Approximately_use_mathfClass);
    return static_cast<OrvexEngine_Mathf_StaticFields*>(OrvexEngine_Mathf_Approximately_use_mathfClass->staticFields)->Epsilon;
  }();
  return epsilon;
}

}  // namespace

// The runtime runs a static constructor with its own method record, whose class holds the statics.
void OrvexEngine_MathfInternal_cctor(TravikObject*, const MethodInfo* method) {
  auto* limits = static_cast<OrvexEngine_MathfInternal_StaticFields*>(method->klass->staticFields);
  // Each store is sequentially consistent, a full barrier, so no thread sees the flag before the limits.
  std::atomic_ref<float>(limits->FloatMinNormal).store(1.17549435e-38f, std::memory_order_seq_cst);
  // The smallest positive float, about 1.4e-45. It is subnormal, so hardware that flushes
  // subnormals to zero would treat it as 0.
  std::atomic_ref<float>(limits->FloatMinDenormal).store(std::numeric_limits<float>::denorm_min(), std::memory_order_seq_cst);
  // Stored last on purpose: the flag decides which of the two limits is picked, so both must
  // already be in place when it becomes visible.
  std::atomic_ref<bool>(limits->IsFlushToZeroEnabled).store(true, std::memory_order_seq_cst);
}

void OrvexEngine_Mathf_cctor(TravikObject*, const MethodInfo* method) {
  // MathfInternal's limits are set first.
  OrvexEngine_Mathf_cctor_ResolveUsages();
  // Without this call the flag and the limits read below could still be unset, and Epsilon would
  // be taken from them for good.
  travik::vm::Runtime::RunStaticConstructor(OrvexEngine_Mathf_cctor_use_internalClass);
  const auto* limits = static_cast<const OrvexEngine_MathfInternal_StaticFields*>(OrvexEngine_Mathf_cctor_use_internalClass->staticFields);
  // MathfInternal's constructor above stores true in the flag, so this picks the smallest normal
  // float, 1.17549435e-38, which survives flushing to zero where the subnormal one would not.
  static_cast<OrvexEngine_Mathf_StaticFields*>(method->klass->staticFields)->Epsilon =
      limits->IsFlushToZeroEnabled ? limits->FloatMinNormal : limits->FloatMinDenormal;
}

float OrvexEngine_Mathf_Sin(TravikObject*, float f, const MethodInfo*) { return Narrow(std::sin(static_cast<double>(f))); }
float OrvexEngine_Mathf_Cos(TravikObject*, float f, const MethodInfo*) { return Narrow(std::cos(static_cast<double>(f))); }
float OrvexEngine_Mathf_Tan(TravikObject*, float f, const MethodInfo*) { return Narrow(std::tan(static_cast<double>(f))); }
float OrvexEngine_Mathf_Asin(TravikObject*, float f, const MethodInfo*) { return Narrow(std::asin(static_cast<double>(f))); }
float OrvexEngine_Mathf_Acos(TravikObject*, float f, const MethodInfo*) { return Narrow(std::acos(static_cast<double>(f))); }
float OrvexEngine_Mathf_Atan(TravikObject*, float f, const MethodInfo*) { return Narrow(std::atan(static_cast<double>(f))); }
float OrvexEngine_Mathf_Atan2(TravikObject*, float y, float x, const MethodInfo*) {
  return Narrow(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
float OrvexEngine_Mathf_Sqrt(TravikObject*, float f, const MethodInfo*) { return std::sqrt(f); }
float OrvexEngine_Mathf_Abs(TravikObject*, float f, const MethodInfo*) { return std::fabs(f); }
// The negation is done in unsigned arithmetic because overflow of a signed int is undefined in
// C++. For -2147483648 the subtraction 0 - 0x80000000 wraps to 0x80000000, the same bits.
int32_t OrvexEngine_Mathf_Abs_Int32(TravikObject*, int32_t value, const MethodInfo*) {
  // The most negative int stays itself, as the managed wrap-around negation leaves it.
  return value < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : value;
}
// A comparison with NaN is false, so b is returned whenever either side is NaN: Min(NaN, 1) is 1,
// but Min(1, NaN) is NaN. Swapping the operands changes the result.
float OrvexEngine_Mathf_Min(TravikObject*, float a, float b, const MethodInfo*) { return a < b ? a : b; }
float OrvexEngine_Mathf_Min_Array(TravikObject*, TravikArray* values, const MethodInfo*) {
  if (values == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // An empty array answers 0 rather than raising, which also keeps the read of v[0] below within
  // bounds.
  if (values->length == 0) return 0.0f;
  const float* v = static_cast<const float*>(TravikArrayElements(values));
  float result = v[0];
  // NaN behaves by position: in the first slot it stays the result, because no element compares
  // less than it; in a later slot it is skipped.
  for (uint32_t i = 1; i < values->length; ++i)
    if (v[i] < result) result = v[i];
  return result;
}
int32_t OrvexEngine_Mathf_Min_Int32(TravikObject*, int32_t a, int32_t b, const MethodInfo*) { return a < b ? a : b; }
// Same NaN rule as Min: b is the answer when either operand is NaN.
float OrvexEngine_Mathf_Max(TravikObject*, float a, float b, const MethodInfo*) { return a > b ? a : b; }
float OrvexEngine_Mathf_Max_Array(TravikObject*, TravikArray* values, const MethodInfo*) {
  if (values == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (values->length == 0) return 0.0f;
  const float* v = static_cast<const float*>(TravikArrayElements(values));
  float result = v[0];
  // As in the array form of Min, a leading NaN sticks and a later one is passed over.
  for (uint32_t i = 1; i < values->length; ++i)
    if (v[i] > result) result = v[i];
  return result;
}
int32_t OrvexEngine_Mathf_Max_Int32(TravikObject*, int32_t a, int32_t b, const MethodInfo*) { return a > b ? a : b; }
float OrvexEngine_Mathf_Pow(TravikObject*, float f, float p, const MethodInfo*) {
  return Narrow(std::pow(static_cast<double>(f), static_cast<double>(p)));
}
float OrvexEngine_Mathf_Log(TravikObject*, float f, float p, const MethodInfo*) {
  double q = std::log(static_cast<double>(f)) / std::log(static_cast<double>(p));
  // Negative zero compares equal to zero, so this assignment drops the sign. With f = 1 and p =
  // 0.5 the quotient is 0 / -0.693 = -0.0, and the caller gets +0.
  if (q == 0.0) q = 0.0;  // a zero quotient is positive zero
  return Narrow(q);
}
float OrvexEngine_Mathf_Ceil(TravikObject*, float f, const MethodInfo*) { return std::ceil(f); }
float OrvexEngine_Mathf_Floor(TravikObject*, float f, const MethodInfo*) { return std::floor(f); }
float OrvexEngine_Mathf_Round(TravikObject*, float f, const MethodInfo*) { return Narrow(RoundHalfEven(f)); }
// Rounding comes first and the range limit second: -1.2 becomes -1, while 3e9, beyond the int
// range, ends at 2147483647.
int32_t OrvexEngine_Mathf_CeilToInt(TravikObject*, float f, const MethodInfo*) { return SaturatingToInt32(std::ceil(f)); }
// Rounds toward negative infinity, unlike a plain cast, which truncates: -1.2 becomes -2, not -1.
int32_t OrvexEngine_Mathf_FloorToInt(TravikObject*, float f, const MethodInfo*) { return SaturatingToInt32(std::floor(f)); }
int32_t OrvexEngine_Mathf_RoundToInt(TravikObject*, float f, const MethodInfo*) { return SaturatingToInt32(RoundHalfEven(f)); }
// Zero of either sign counts as positive and gives 1, so the result is never 0. NaN fails the
// comparison and gives -1.
float OrvexEngine_Mathf_Sign(TravikObject*, float f, const MethodInfo*) { return f >= 0.0f ? 1.0f : -1.0f; }
// The lower bound is tested first, which matters when min exceeds max: with min 10 and max 0, a
// value of 5 returns 10, while 15 returns 0. A NaN value fails both tests and is returned
// unchanged.
float OrvexEngine_Mathf_Clamp(TravikObject*, float value, float min, float max, const MethodInfo*) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
int32_t OrvexEngine_Mathf_Clamp_Int32(TravikObject*, int32_t value, int32_t min, int32_t max, const MethodInfo*) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}
float OrvexEngine_Mathf_Clamp01(TravikObject*, float value, const MethodInfo*) { return Clamp01(value); }
float OrvexEngine_Mathf_Lerp(TravikObject*, float a, float b, float t, const MethodInfo*) { return a + (b - a) * Clamp01(t); }
// The tolerance grows with the larger magnitude: near 1000000 it is about 1, so 1000000 and
// 1000000.5 count as equal, while near 1 it is about 0.000001. A NaN on either side gives false.
bool OrvexEngine_Mathf_Approximately(TravikObject*, float a, float b, const MethodInfo*) {
  const float absA = std::fabs(a), absB = std::fabs(b);
  const float relative = kRelativeTolerance * (absA > absB ? absA : absB);
  // An absolute minimum for values near zero, about 9.4e-38. The comparison below is strict, so
  // with a tolerance of zero even 0 and 0 would be unequal.
  const float floor = Epsilon() * 8.0f;
  return std::fabs(b - a) < (relative > floor ? relative : floor);
}
// Moves current toward target like a critically damped spring. The caller keeps currentVelocity
// between calls, since each step reads it and writes it back. From 0 to 10 with velocity 0,
// smoothTime 1, no speed limit and deltaTime 0.5: omega 2, x 1, e about 0.368, change -10, temp
// -10, so the output is about 2.63 and the new velocity about 7.37.
float OrvexEngine_Mathf_SmoothDamp(TravikObject*, float current, float target, float* currentVelocity, float smoothTime, float maxSpeed,
                                   float deltaTime, const MethodInfo*) {
  if (currentVelocity == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Keeps the division below away from zero and raises negative times to the floor as well.
  smoothTime = kSmoothTimeFloor > smoothTime ? kSmoothTimeFloor : smoothTime;
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A rational approximation of exp(-x): at x = 1 it gives 0.3683, where the exact value is
  // 0.3679.
  const float e = 1.0f / (1.0f + x + 0.479999989f * x * x + 0.234999999f * x * x * x);
  float change = current - target;
  // Saved before target is overwritten below; the overshoot test needs the real destination, not
  // the speed-limited one.
  const float goal = target;
  // The speed limit works as a limit on distance. With maxSpeed 10 and smoothTime 1, going from 0
  // to 100 cuts change from -100 to -10, and the step then aims at 10. An infinite maxSpeed leaves
  // change as it is.
  const float maxChange = maxSpeed * smoothTime;
  if (change > maxChange) change = maxChange;
  else if (change < -maxChange) change = -maxChange;
  target = current - change;
  const float temp = (*currentVelocity + omega * change) * deltaTime;
  float output = target + (change + temp) * e;
  // True when the step has passed the goal: rising and now above it, or otherwise at or below it.
  // Going from 10 to 0 with an output of -0.2, both sides are false, so the output snaps to 0.
  if ((goal - current > 0.0f) == (output > goal)) {
    output = goal;
    *currentVelocity = (output - goal) / deltaTime;
  } else {
    *currentVelocity = (*currentVelocity - omega * temp) * e;
  }
  return output;
}
float OrvexEngine_Mathf_SmoothDampAngle(TravikObject*, float current, float target, float* currentVelocity, float smoothTime,
                                        float maxSpeed, float deltaTime, const MethodInfo*) {
  // Replaces the target by the equivalent angle nearest to current: from 350 to 10 it becomes 370,
  // so the motion goes forward by 20. The result is not wrapped back and may pass 360.
  target = current + DeltaAngle(current, target);
  return OrvexEngine_Mathf_SmoothDamp(nullptr, current, target, currentVelocity, smoothTime, maxSpeed, deltaTime, nullptr);
}
// The short forms step by this frame's delta with no speed limit.
float OrvexEngine_Mathf_SmoothDamp_FrameDelta(TravikObject*, float current, float target, float* currentVelocity, float smoothTime,
                                              const MethodInfo*) {
  const float deltaTime = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  return OrvexEngine_Mathf_SmoothDamp(nullptr, current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                                      deltaTime, nullptr);
}
float OrvexEngine_Mathf_SmoothDampAngle_FrameDelta(TravikObject*, float current, float target, float* currentVelocity, float smoothTime,
                                                   const MethodInfo*) {
  const float deltaTime = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  return OrvexEngine_Mathf_SmoothDampAngle(nullptr, current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                                           deltaTime, nullptr);
}
float OrvexEngine_Mathf_Repeat(TravikObject*, float t, float length, const MethodInfo*) { return Repeat(t, length); }
float OrvexEngine_Mathf_InverseLerp(TravikObject*, float a, float b, float value, const MethodInfo*) {
  // Equal ends would divide by zero, so they answer 0 whatever the value is.
  if (a == b) return 0.0f;
  // Works for a reversed range too: a = 20, b = 10 and value = 15 give -5 / -10 = 0.5. Values
  // outside the range end at 0 or 1.
  return Clamp01((value - a) / (b - a));
}
float OrvexEngine_Mathf_DeltaAngle(TravikObject*, float current, float target, const MethodInfo*) { return DeltaAngle(current, target); }

// Eight bytes from the generator, read little-endian, the sign bit cleared.
int64_t OrvexEngine_Mathf_RandomToLong(TravikObject*, System_Random_o* r, const MethodInfo*) {
  OrvexEngine_Mathf_RandomToLong_ResolveUsages();
  if (r == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikArray* bytes = travik::vm::Array::New(OrvexEngine_Mathf_RandomToLong_use_byteClass, 8);
  // Looked up on the object's own class, so a generator that overrides the method supplies its own
  // bytes.
  const MethodInfo* nextBytes = travik_object_get_virtual_method(r, OrvexEngine_Mathf_RandomToLong_use_nextBytes);
  travik::CallMethodBody(nextBytes, r, bytes);
  const auto* data = static_cast<const uint8_t*>(TravikArrayElements(bytes));
  uint64_t value = 0;
  // Starts from the last byte so that data[0] ends lowest: bytes 01 02 followed by zeros give
  // 0x0201, which is 513.
  for (int i = 7; i >= 0; --i) value = (value << 8) | data[i];
  // Clearing bit 63 keeps the result from being negative; eight bytes of 0xFF give
  // 9223372036854775807.
  return static_cast<int64_t>(value & 0x7FFFFFFFFFFFFFFFull);
}

// Random.Range's integer form: the generator's own integer draw.
int32_t OrvexEngine_Random_Range_Int(TravikObject*, int32_t min, int32_t max, const MethodInfo*) {
  return OrvexEngine_Random_RandomRangeInt(nullptr, min, max, nullptr);
}
