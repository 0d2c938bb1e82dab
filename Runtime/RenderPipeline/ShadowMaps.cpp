#include "Runtime/RenderPipeline/ShadowMaps.h"

#include <algorithm>

#include "Runtime/Camera/Light.h"


void CalculateShadowSplits(int cascadeCount, float nearDistance, float farDistance, float cascade2Split,
                           const Vector3f& cascade4Split, float outDistances[kShadowSplitCount],
                           float outFractions[kShadowSplitCount]) {
  const int n = std::clamp(cascadeCount, 1, kShadowSplitCount - 1);
  outDistances[0] = nearDistance;
  outDistances[n] = farDistance;
  outFractions[0] = 0.0f;
  outFractions[n] = 1.0f;
  if (n == 4) {
    outFractions[1] = cascade4Split.x;
    outFractions[2] = cascade4Split.y;
    outFractions[3] = cascade4Split.z;
  } else if (n == 2) {
    outFractions[1] = cascade2Split;
  } else if (n == 3) {
    // Not a count the quality levels offer: even thirds keep the splits ordered.
    outFractions[1] = 1.0f / 3.0f;
    outFractions[2] = 2.0f / 3.0f;
  }
  for (int k = 1; k < n; ++k) outDistances[k] = nearDistance + (farDistance - nearDistance) * outFractions[k];
  for (int k = n + 1; k < kShadowSplitCount; ++k) {
    outDistances[k] = outDistances[k - 1] * 1.01f;
    outFractions[k] = outFractions[k - 1] * 1.01f;
  }
}

int GetShadowCascadeCount(int32_t lightType, bool orthographicCamera, bool screenSpaceShadows,
                          int32_t qualityCascades) {
  if (lightType != kLightDirectional || orthographicCamera || !screenSpaceShadows) return 1;
  return qualityCascades == 2 || qualityCascades == 4 ? qualityCascades : 1;
}

int32_t NextPowerOfTwoAtLeast(int32_t x) {
  uint32_t v = static_cast<uint32_t>(x) - 1u;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int32_t>(v + 1u);
}

void CalculateShadowMapSize(const ShadowMapSizeInput& input, int32_t& outWidth, int32_t& outHeight) {
  const bool big = input.videoMemoryMB >= 480;
  const int32_t shift = std::max(input.resolutionShift, 0);
  int32_t size = 128;
  const float extent = std::max(input.screenRectWidth * input.cameraPixelWidth,
                                input.screenRectHeight * input.cameraPixelHeight);
  if (input.lightType == kLightSpot) {
    size = NextPowerOfTwoAtLeast(static_cast<int32_t>(extent * 2.0f)) >> shift;
    size = size < 16 ? 16 : std::min({size, big ? 2048 : 1024, input.maxTextureSize});
  } else if (input.lightType == kLightDirectional) {
    const int32_t m = static_cast<int32_t>(std::max(input.cameraPixelWidth, input.cameraPixelHeight));
    size = NextPowerOfTwoAtLeast(static_cast<int32_t>(static_cast<float>(m) * 3.8f)) >> shift;
    size = size < 32 ? 32 : std::min({size, big ? 4096 : 2048, input.maxTextureSize});
  } else if (input.lightType == kLightPoint) {
    size = NextPowerOfTwoAtLeast(static_cast<int32_t>(extent)) >> shift;
    size = size < 16 ? 16 : std::min({size, big ? 1024 : 512, input.maxCubeMapSize});
  }
  outWidth = size;
  outHeight = input.lightType == kLightDirectional && input.cascadeCount == 2 ? size / 2 : size;
}

int32_t ChooseShadowMapFormat(int32_t lightType, const ShadowFormatCaps& caps, bool& outCube) {
  outCube = false;
  const auto supported = [&caps](int32_t format) { return caps.supportsFormat != nullptr && caps.supportsFormat(format); };
  if (lightType == kLightPoint) {
    if (!caps.pointLightShadows) return -1;
    outCube = true;
    if (caps.openGLESLevel) return supported(0) ? 0 : -1;
    for (const int32_t format : {14, 12, 15})
      if (supported(format)) return format;
    outCube = false;
    return -1;
  }
  return caps.nativeShadowMaps ? 3 : 1;
}

bool FitShadowMapToMemoryBudget(int32_t videoMemoryMB, int64_t memoryInUseBytes,
                                int64_t (*estimateBytes)(int32_t width, int32_t height, void* user), void* user,
                                int32_t& width, int32_t& height) {
  const double budgetKB =
      static_cast<double>(static_cast<int64_t>(videoMemoryMB) * 1024 - memoryInUseBytes / 1024) * 0.3;
  while (static_cast<double>(estimateBytes(width, height, user) / 1024) >= budgetKB) {
    const bool last = height < 10 || width <= 9;
    width /= 2;
    height /= 2;
    if (last) break;
  }
  return !(width < 5 || height <= 4);
}
