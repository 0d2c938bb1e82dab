/*
 * Answers the managed Time and Random calls. Each time getter fetches the manager anew, so it
 * follows the manager being loaded or removed. The random calls all advance one shared four-word
 * state through RandomStep, so the number and order of draws in any of them decide what later
 * calls return.
 */
#include "Runtime/Mono/Bindings/TimeBindings.h"

#include <bit>
#include <cmath>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Settings/TimeManager.h"

float Time_Get_Custom_PropTime() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_Get_Custom_PropTimeSinceLevelLoad() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
}

float Time_Get_Custom_PropDeltaTime() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_Get_Custom_PropUnscaledTime() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? static_cast<float>(time->GetRealtimeAtFrame()) : 0.0f;
}

float Time_Get_Custom_PropUnscaledDeltaTime() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
}

float Time_Get_Custom_PropTimeScale() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetTimeScale() : 0.0f;
}

// Without a manager the new scale is dropped.
void Time_Set_Custom_PropTimeScale(float scale) {
  // The manager checks the range (NaN fails both comparisons) and logs the error itself.
  if (TimeManager* time = GetTimeManagerPtr()) time->SetTimeScale(scale);
}

int32_t Time_Get_Custom_PropFrameCount() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_Get_Custom_PropRealtimeSinceStartup() {
  const TimeManager* time = GetTimeManagerPtr();
  return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStart()) : 0.0f;
}

// The words shift down by one and the new one is mixed from the old x and w, so w must be read
// before it is overwritten. From x = 1 and the rest 0, t goes 2049, then 2057, and 2057 is
// returned. An all-zero state would yield 0 forever.
uint32_t RandomStep(GlobalRandomState& state) {
  uint32_t t = state.x ^ (state.x << 11);
  t ^= t >> 8;
  state.x = state.y;
  state.y = state.z;
  state.z = state.w;
  state.w = state.w ^ (state.w >> 19) ^ t;
  return state.w;
}

float RandomFloatDraw(GlobalRandomState& state) {
  // With exactly 2^-23 the largest draw, 8388607, would give just under 1; this next float up
  // makes the product round to 1.0.
  constexpr float kScale = std::bit_cast<float>(0x34000001u);
  return static_cast<float>(RandomStep(state) & 0x7FFFFFu) * kScale;
}

int32_t RandomRangeInt(GlobalRandomState& state, int32_t min, int32_t max) {
  if (min < max) {
    // Unsigned arithmetic keeps the widest span, 4294967295, from overflowing. For 3 to 7 the span
    // is 4, so a step of 10 gives 3 + 2 = 5.
    const uint32_t span = static_cast<uint32_t>(max) - static_cast<uint32_t>(min);
    return static_cast<int32_t>(static_cast<uint32_t>(min) + RandomStep(state) % span);
  }
  // Also keeps the modulo below from dividing by zero.
  if (min == max) return min;
  const uint32_t span = static_cast<uint32_t>(min) - static_cast<uint32_t>(max);
  return static_cast<int32_t>(static_cast<uint32_t>(min) - RandomStep(state) % span);
}

float Random_Get_Custom_PropValue() { return RandomFloatDraw(GetGlobalRandomState()); }

float Random_CUSTOM_Range(float min, float max) {
  // Drawn even when both bounds are equal, unlike the integer range. For 0 to 10, a draw of 0.25
  // gives 7.5.
  const float f = RandomFloatDraw(GetGlobalRandomState());
  return f * min + (1.0f - f) * max;
}

int32_t Random_CUSTOM_RandomRangeInt(int32_t min, int32_t max) {
  return RandomRangeInt(GetGlobalRandomState(), min, max);
}

void Random_CUSTOM_INTERNAL_get_insideUnitSphere(Vector3f* out) {
  GlobalRandomState& state = GetGlobalRandomState();
  const float f1 = RandomFloatDraw(state);
  // Height on the unit sphere, from 1 down to -1 as the draw rises.
  const float z = (1.0f - f1) - f1;
  const float f2 = RandomFloatDraw(state);
  const float angle = f2 * 0.0f + (1.0f - f2) * 6.2831855f;
  // Radius of the sphere's horizontal circle at that height: z = 0.6 gives 0.8.
  const float s = std::sqrt(1.0f - z * z);
  const float f3 = RandomFloatDraw(state);
  // The cube root spreads points evenly by volume: a draw of 0.125 gives radius 0.5, and that
  // inner ball holds an eighth of the volume.
  const float r = std::pow(f3, 0.33333334f);
  *out = Vector3f(s * std::cos(angle) * r, s * std::sin(angle) * r, z * r);
}

namespace {

const InternalCallEntry kTimeCalls[] = {
#include "Runtime/Mono/Bindings/TimeBindings.inc"
};
const InternalCallRegistrationUnit gTimeCalls(kTimeCalls);

}  // namespace
