// The analytics events' clock: local now, and a date-time as milliseconds since 1970-01-01 UTC.
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Runtime.h"

namespace {
constexpr int32_t kDateTimeKindUtc = 1;
}  // namespace

void OrvexEngine_UnixClock_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_UnixClock_cctor_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_UnixClock_StaticFields*>(OrvexEngine_UnixClock_cctor_use_clockClass->staticFields);
  System_DateTime_ctor_Parts(&statics->s_Epoch, 1970, 1, 1, 0, 0, 0, kDateTimeKindUtc, nullptr);
}

System_DateTime_t OrvexEngine_UnixClock_get_now(TravikObject*, const MethodInfo*) { return System_DateTime_get_Now(nullptr, nullptr); }

// To UTC by the local zone's rules, less the epoch; the milliseconds round to the nearest, ties to even.
int64_t OrvexEngine_UnixClock_ToUnixTimeMilliseconds(TravikObject*, System_DateTime_t dateTime, const MethodInfo*) {
  OrvexEngine_UnixClock_ToUnixTimeMilliseconds_ResolveUsages();
  TravikClass* clockClass = OrvexEngine_UnixClock_ToUnixTimeMilliseconds_use_clockClass;
  travik::vm::Runtime::RunStaticConstructor(clockClass);
  const auto* statics = static_cast<const OrvexEngine_UnixClock_StaticFields*>(clockClass->staticFields);
  System_DateTime_t utc = System_DateTime_ToUniversalTime(&dateTime, nullptr);
  System_TimeSpan_t span = System_DateTime_op_Subtraction(nullptr, utc, statics->s_Epoch, nullptr);
  return System_Convert_ToInt64(nullptr, System_TimeSpan_get_TotalMilliseconds(&span, nullptr), nullptr);
}
