#pragma once
#include <cstdint>

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

class Math {
 public:
  static double Acos(double x);
  static double Asin(double x);
  static double Atan(double x);
  static double Atan2(double y, double x);
  static double Cos(double x);
  static double Sin(double x);
  static double Tan(double x);
  static double Sqrt(double x);
  static double Floor(double x);
  // 0 gives negative infinity; a negative argument NaN with the bits 0x7FF4000000000000.
  static double Log(double x);
  // The C library's power; a zero result of either sign is +0.0.
  static double Pow(double x, double y);
  // Half to even.
  static double Round(double x);
};

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
