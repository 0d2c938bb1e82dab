#include "icalls/mscorlib/System/Math.h"

#include <cmath>
#include <cstring>

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

double Math::Acos(double x) { return std::acos(x); }
double Math::Asin(double x) { return std::asin(x); }
double Math::Atan(double x) { return std::atan(x); }
double Math::Atan2(double y, double x) { return std::atan2(y, x); }
double Math::Cos(double x) { return std::cos(x); }
double Math::Sin(double x) { return std::sin(x); }
double Math::Tan(double x) { return std::tan(x); }
double Math::Sqrt(double x) { return std::sqrt(x); }
double Math::Floor(double x) { return std::floor(x); }

double Math::Log(double x) {
  if (x == 0) return -HUGE_VAL;
  if (x < 0) {
    // The class library's own NaN pattern for the logarithm of a negative number.
    const uint64_t bits = 0x7FF4000000000000ull;
    double nan;
    memcpy(&nan, &bits, sizeof(nan));
    return nan;
  }
  return std::log(x);
}

double Math::Pow(double x, double y) {
  // A NaN result stays NaN: replacing it by 1.0 would turn pow(-8, 1/3) into a plausible wrong number.
  const double result = std::pow(x, y);
  if (result == 0) return 0.0;
  return result;
}

double Math::Round(double x) {
  const double f = std::floor(x);
  const double d = x - f;
  if (d == 0.5) return std::fmod(f, 2.0) == 0 ? f : f + 1;
  if (d > 0.5) return f + 1;
  return f;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
