#pragma once
// Process-wide values of the shader system that are not tied to one shader: the global maximum LOD
// every runtime shader honours unless it has its own, and the built-in time and colour-space vectors
// every shader can read, written into the graphics device's built-in value block. Main thread only.
#include <cstdint>

inline constexpr int32_t kGlobalMaximumLODUnlimited = 2147483647;

// The first call after load or after ResetShaderGlobals sets the global maximum LOD to unlimited; later
// calls do nothing. Called when a shader object is created and when graphics initialise.
void InitGlobalMaximumLOD();
int32_t GetGlobalMaximumLOD();
// Stores the value only; the shader assets re-run their post-load step when it changes.
void SetGlobalMaximumLOD(int32_t lod);
// Shader clean-up: the next InitGlobalMaximumLOD starts over, and the current shader name's storage is
// released.
void ResetShaderGlobals();

// Where the time values come from when SetShaderTimeValues is given a negative time: the player installs
// its time manager's readings at graphics start-up and removes them at clean-up. Without a source the
// time is 0 and both deltas are 0 (and so clamped to their minimum).
struct ShaderTimeSource {
  double (*timeSinceLevelLoad)() = nullptr;
  float (*deltaTime)() = nullptr;
  float (*smoothDeltaTime)() = nullptr;
};
void SetShaderTimeSource(const ShaderTimeSource& source);

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime", "orvex_DeltaTime" and the four colour-space
// vectors into the graphics device's built-in values. A negative time asks the time source.
void SetShaderTimeValues(float time);
