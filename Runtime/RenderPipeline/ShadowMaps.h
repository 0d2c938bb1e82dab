#pragma once
// How big a shadowed light's map is and where a directional light's cascades split: the split distances
// and fractions, the map size for the light's screen size and the device's memory, the render-texture
// format the device can draw shadows into, and the shrinking that keeps the map within the memory budget.
// Pure functions of their arguments; the shadow-map set-up job and its tests call them.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

inline constexpr int kShadowSplitCount = 5;

// Split distances d[0..4] and fractions f[0..4] for cascadeCount (1, 2 or 4) cascades between near and
// far. Entries past the count grow by 1 % per step so that they lie just beyond the last split.
void CalculateShadowSplits(int cascadeCount, float nearDistance, float farDistance, float cascade2Split,
                           const Vector3f& cascade4Split, float outDistances[kShadowSplitCount],
                           float outFractions[kShadowSplitCount]);

// The cascade count a light gets: the quality level's count only for a directional light seen by a
// perspective camera while screen-space shadows are on; 1 otherwise.
int GetShadowCascadeCount(int32_t lightType, bool orthographicCamera, bool screenSpaceShadows,
                          int32_t qualityCascades);

struct ShadowMapSizeInput {
  int32_t lightType = 1;
  // Point and spot lights: the light's screen rectangle, in viewport fractions.
  float screenRectWidth = 0.0f;
  float screenRectHeight = 0.0f;
  float cameraPixelWidth = 0.0f;
  float cameraPixelHeight = 0.0f;
  int32_t resolutionShift = 0;  // 3 minus the light's shadow resolution
  int32_t videoMemoryMB = 0;
  int32_t maxTextureSize = 0;
  int32_t maxCubeMapSize = 0;
  int32_t cascadeCount = 1;
};
// The map's width and height before the memory budget.
void CalculateShadowMapSize(const ShadowMapSizeInput& input, int32_t& outWidth, int32_t& outHeight);

// What the format choice reads of the device.
struct ShadowFormatCaps {
  bool pointLightShadows = false;
  bool openGLESLevel = false;
  bool nativeShadowMaps = false;
  // Whether the device renders into render-texture format i.
  bool (*supportsFormat)(int32_t format) = nullptr;
};
// The render-texture format of the map, or -1 for no map; cube is set for a point light.
int32_t ChooseShadowMapFormat(int32_t lightType, const ShadowFormatCaps& caps, bool& outCube);

// Halves the map until its estimated size fits 30 % of the free video memory. False when it would have to
// shrink below 5 x 5 texels. estimateBytes gives a map's bytes for (width, height).
bool FitShadowMapToMemoryBudget(int32_t videoMemoryMB, int64_t memoryInUseBytes,
                                int64_t (*estimateBytes)(int32_t width, int32_t height, void* user), void* user,
                                int32_t& width, int32_t& height);

// The smallest power of two not below x (x of 0 gives 0).
int32_t NextPowerOfTwoAtLeast(int32_t x);
