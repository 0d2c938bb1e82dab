// System.Math: the transcendental functions are native, the small ones written here.
#include <cmath>

#include "icalls/mscorlib/System/Math.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using travik::icalls::mscorlib::System::Math;

double System_Math_Acos(TravikObject*, double d, const MethodInfo*) { return Math::Acos(d); }
double System_Math_Asin(TravikObject*, double d, const MethodInfo*) { return Math::Asin(d); }
double System_Math_Atan(TravikObject*, double d, const MethodInfo*) { return Math::Atan(d); }
double System_Math_Atan2(TravikObject*, double y, double x, const MethodInfo*) { return Math::Atan2(y, x); }
double System_Math_Cos(TravikObject*, double d, const MethodInfo*) { return Math::Cos(d); }
double System_Math_Sin(TravikObject*, double a, const MethodInfo*) { return Math::Sin(a); }
double System_Math_Tan(TravikObject*, double a, const MethodInfo*) { return Math::Tan(a); }
double System_Math_Sqrt(TravikObject*, double d, const MethodInfo*) { return Math::Sqrt(d); }
double System_Math_Floor(TravikObject*, double d, const MethodInfo*) { return Math::Floor(d); }
double System_Math_Log(TravikObject*, double d, const MethodInfo*) { return Math::Log(d); }
double System_Math_Pow(TravikObject*, double x, double y, const MethodInfo*) { return Math::Pow(x, y); }
double System_Math_Round(TravikObject*, double a, const MethodInfo*) { return Math::Round(a); }

double System_Math_Abs_Double(TravikObject*, double value, const MethodInfo*) { return std::fabs(value); }

int32_t System_Math_Abs(TravikObject*, int32_t value, const MethodInfo*) {
  if (value == INT32_MIN)
    travik::vm::Exception::RaiseOverflowException("Negating the minimum value of a twos complement number is invalid.");
  return value < 0 ? -value : value;
}

int32_t System_Math_Max(TravikObject*, int32_t val1, int32_t val2, const MethodInfo*) { return val1 > val2 ? val1 : val2; }
int32_t System_Math_Min(TravikObject*, int32_t val1, int32_t val2, const MethodInfo*) { return val1 < val2 ? val1 : val2; }
