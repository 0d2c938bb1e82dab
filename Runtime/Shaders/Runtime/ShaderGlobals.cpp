/*
 * Holds the process-wide maximum LOD and turns one time value into the built-in time vectors,
 * writing them with the colour-space constants straight into the device's value block. The stored
 * time source supplies the time only when the caller passes a negative one, but both deltas come
 * from it on every call, so it should be installed before the first update. Without a device the
 * update does nothing.
 */
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Language/ShaderParser.h"

namespace {

int32_t gGlobalMaximumLOD = kGlobalMaximumLODUnlimited;
bool gGlobalMaximumLODInitialized = false;
ShaderTimeSource gTimeSource;

// The lower bound keeps the reciprocals in the delta vector finite: a delta of 0 becomes 0.005 and
// its reciprocal 200, while a long frame is held to 0.2 and 5.
float ClampDelta(float delta) { return std::clamp(delta, 0.005f, 0.2f); }

}  // namespace

void InitGlobalMaximumLOD() {
  if (gGlobalMaximumLODInitialized) return;
  gGlobalMaximumLOD = kGlobalMaximumLODUnlimited;
  gGlobalMaximumLODInitialized = true;
}

int32_t GetGlobalMaximumLOD() { return gGlobalMaximumLOD; }
void SetGlobalMaximumLOD(int32_t lod) { gGlobalMaximumLOD = lod; }

// Clears only the flag, so GetGlobalMaximumLOD keeps returning the old value until
// InitGlobalMaximumLOD runs again.
void ResetShaderGlobals() {
  gGlobalMaximumLODInitialized = false;
  ReleaseCurrentShaderName();
}

void SetShaderTimeSource(const ShaderTimeSource& source) { gTimeSource = source; }

void SetShaderTimeValues(float t) {
  if (!HasGfxDevice()) return;
  if (t < 0) t = gTimeSource.timeSinceLevelLoad != nullptr ? static_cast<float>(gTimeSource.timeSinceLevelLoad()) : 0.0f;
  const float dt = ClampDelta(gTimeSource.deltaTime != nullptr ? gTimeSource.deltaTime() : 0.0f);
  const float sdt = ClampDelta(gTimeSource.smoothDeltaTime != nullptr ? gTimeSource.smoothDeltaTime() : 0.0f);
  Vector4f* v = GetGfxDevice().GetBuiltinParamValues().vectors;
  v[kBuiltinVectorTime] = Vector4f(t * 0.05f, t, 2 * t, 3 * t);
  v[kBuiltinVectorSinTime] = Vector4f(std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t));
  v[kBuiltinVectorCosTime] = Vector4f(std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t));
  const float pi = 3.1415927f;
  // Each multiple is wrapped on its own: t = 2 gives about 2, 0.858, 2.858 and 1.717.
  v[kBuiltinVectorPiTime] =
      Vector4f(std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi));
  v[kBuiltinVectorDeltaTime] = Vector4f(dt, 1 / dt, sdt, 1 / sdt);
  const bool linear = GetCachedActiveColorSpace() == 1;
  if (linear) {
    v[kBuiltinVectorColorSpaceGrey] = Vector4f(0.21404114f, 0.21404114f, 0.21404114f, 0.5f);
    v[kBuiltinVectorColorSpaceDouble] = Vector4f(4.594794f, 4.594794f, 4.594794f, 2.0f);
    v[kBuiltinVectorColorSpaceLuminance] = Vector4f(0.039681915f, 0.45802179f, 0.0060965396f, 1.0f);
  } else {
    v[kBuiltinVectorColorSpaceGrey] = Vector4f(0.5f, 0.5f, 0.5f, 0.5f);
    v[kBuiltinVectorColorSpaceDouble] = Vector4f(2.0f, 2.0f, 2.0f, 2.0f);
    v[kBuiltinVectorColorSpaceLuminance] = Vector4f(0.22f, 0.707f, 0.071f, 0.0f);
  }
  // The linear value is the gamma one converted, as single-precision floats give it.
  const float s = linear ? 0.039999984f : 0.2209163f;
  // The fourth component is what the first three leave of one: about 0.96 in linear space and
  // 0.779 otherwise.
  v[kBuiltinVectorColorSpaceDielectricSpec] = Vector4f(s, s, s, 1 - s);
}
