#pragma once
// The natives behind the managed Time and Random, registered by TimeBindings.inc. Time values come
// from the time manager (all zero while none is loaded); the random functions read and advance the
// engine's one process-wide generator. Main thread only.
#include <cstdint>

struct GlobalRandomState;
struct Vector3f;

float Time_Get_Custom_PropTime();
float Time_Get_Custom_PropTimeSinceLevelLoad();
float Time_Get_Custom_PropDeltaTime();
float Time_Get_Custom_PropUnscaledTime();
float Time_Get_Custom_PropUnscaledDeltaTime();
float Time_Get_Custom_PropTimeScale();
// 0 to 100 inclusive is stored; anything else (NaN too) logs the range error and keeps the old scale.
void Time_Set_Custom_PropTimeScale(float scale);
int32_t Time_Get_Custom_PropFrameCount();
float Time_Get_Custom_PropRealtimeSinceStartup();

// One step of the xorshift generator: the new last word.
uint32_t RandomStep(GlobalRandomState& state);
// The low 23 bits of a step times the float just above 2^-23: [0, 1] with both ends reachable.
float RandomFloatDraw(GlobalRandomState& state);
// [min, max) for min < max, (max, min] for min > max, min itself (no step) for min == max.
int32_t RandomRangeInt(GlobalRandomState& state, int32_t min, int32_t max);

float Random_Get_Custom_PropValue();
// f x min + (1 - f) x max for one draw f: the bounds may come in either order.
float Random_CUSTOM_Range(float min, float max);
int32_t Random_CUSTOM_RandomRangeInt(int32_t min, int32_t max);
void Random_CUSTOM_INTERNAL_get_insideUnitSphere(Vector3f* out);
