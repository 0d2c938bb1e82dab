#pragma once
// What the graphics device can do: one process-wide record, filled with defaults at static
// initialisation, by the graphics back end when the device is created, then by DeriveGraphicsCapsFlags;
// read-only afterwards and read from any thread without a lock. Nothing below the device writes it.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCapsGLES.h"

inline constexpr int kGraphicsCapsTextureFormatCount = 62;
inline constexpr int kGraphicsCapsRenderTextureFormatCount = 22;
inline constexpr int kGraphicsCapsMaxPlatformNames = 10;
inline constexpr int kGraphicsCapsSampleMaskCount = 47;

// Renderer codes of the device (which back end draws).
enum GfxRendererCode : int32_t {
  kGfxRendererNull = 4,
  kGfxRendererOpenGLES20 = 8,
  kGfxRendererOpenGLES3x = 11,
  kGfxRendererMetal = 16,
  kGfxRendererOpenGLCore = 17,
};

struct GraphicsCaps {
  EngineString rendererString;
  EngineString vendorString;
  EngineString versionString;
  EngineString fullVersionString;
  EngineString driverVersionString;
  int32_t graphicsDeviceID = 0;
  int32_t shaderLevel = 20;
  uint32_t alwaysNeededVertexChannels = 4;  // channel mask; bit 2 is colour
  float videoMemoryMB = 16;
  bool noRenderTargetFlip = false;
  bool needsHalfTexelOffset = false;
  int32_t maxAnisotropy = 1;
  int32_t maxTexUnits = 8;
  int32_t maxTextureSize = 256;
  int32_t maxCubeMapSize = 64;
  int32_t maxRenderTextureSize = 128;
  int32_t maxMRTs = 1;
  bool hasAnisoFilter = false;
  bool hasMultiSample = false;
  bool hasMultiSampleAutoResolve = false;
  bool disableMultiSample = false;
  bool hasBlendFactorsColor = false;
  bool hasSeparateAlphaBlend = false;
  bool hasBlendSubtract = false;
  bool hasBlendMinMax = false;
  bool hasBlendLogicOps = false;
  bool hasBlendAdvanced = false;
  bool hasStencil = false;
  bool supportsTextureFormat[kGraphicsCapsTextureFormatCount] = {};           // codes 0-21 true by default
  bool supportsRenderTextureFormat[kGraphicsCapsRenderTextureFormatCount] = {};  // 7 and 9 true by default
  bool hasNativeQuad = false;
  bool supports3DTextures = false;
  int32_t npotSupport = 0;  // 0 none, 1 restricted, 2 full
  int32_t npotRenderTextureSupport = 0;
  bool supportsComputeShaders = false;
  bool hasInstancing = false;
  bool hasScissoredClear = true;
  bool supportsRenderTextures = false;
  bool supportsRenderToCubemap = false;
  bool supportsRenderTo3D = false;
  bool supportsShadows = true;
  bool supportsDepthCubemap = false;
  bool hasNativeDepthTexture = false;
  bool hasStencilInDepthTexture = false;
  bool hasNativeShadowMap = false;
  // Set by both back ends when the device starts; the legacy deferred path requires it.
  bool hasDeferredBackEndSupport = false;
  bool hasGPUSkinning = false;
  bool supportsFloat16VertexComponents = false;
  bool supportsByteVertexComponents = false;
  bool vertexColorOrderSwapped = false;
  bool usesVertexAttributeSlots = false;
  bool isGLES2 = false;
  bool supportsLegacyDeferred = false;  // derived
  bool supportsDeferredShading = false;  // derived: always false
  int32_t glLevel = 0;  // 1 ES 2.0; 2 ES 3.0; 3, 4 ES 3.1 family; 6 to 13 desktop levels
  int32_t platformNameCount = 0;
  const char* platformNames[kGraphicsCapsMaxPlatformNames] = {};  // each with its trailing space, "gles "
  bool preferLargeDynamicBuffers = false;
  bool hasShaderTextureLod = false;
  int32_t glMajorVersion = 0;
  int32_t glMinorVersion = 0;
  // GLSL program types a device runs beyond what its OpenGL ES level admits: type 5, type 4, types 2
  // and 3. No back end of this platform sets them.
  bool runsGlslType5BeyondLevel = false;
  bool runsGlslType4BeyondLevel = false;
  bool runsGlslTypes2And3BeyondLevel = false;
  // Written by the OpenGL ES capability step (and the Metal device); their readers come with the
  // render paths above the device.
  bool beyondES2 = false;
  bool hasMipLevelBias = false;
  bool hasMipMaxLevel = false;
  bool hasStereo = false;
  bool hasBlendAdvancedCoherent = false;
  bool hasS3TC = false;  // DXT textures sample natively
  bool hasTimerQuery = false;
  bool countsMipMemory = false;
  bool supportsRandomWriteFormat[kGraphicsCapsRenderTextureFormatCount] = {};
  bool isGLES = false;
  bool hasSRGBReadWrite = false;
  bool supports3DRandomWrite = false;
  bool hasShadowSamplers = false;
  bool hasTwoSidedStencil = false;
  bool isCoreLevel = false;
  int32_t hasSparseTextures = 0;
  // Render-texture creation: per format the sample counts a surface takes (bit n: n samples), entries
  // 0-21 per colour format for linear surfaces, 22-43 for sRGB ones, 44-46 per depth format; whether
  // depth buffers can be sampled (and are not flagged unusable); mip chains refused on cube and volume
  // render textures.
  uint16_t msaaSampleCountMask[kGraphicsCapsSampleMaskCount] = {};
  bool hasDepthStencilShadows = false;
  bool depthStencilShadowsUnusable = false;
  bool noMipmappedCubeRenderTextures = false;
  bool noMipmappedVolumeRenderTextures = false;
  GraphicsCapsGLES gles = {};

  GraphicsCaps() { InitDefaults(); }
  // Every field back to its static-initialisation value (the strings emptied).
  void InitDefaults();
};

GraphicsCaps& GetGraphicsCaps();
void InitGraphicsCapsDefaults(GraphicsCaps& caps);

// The flags that follow from what the back end stored. The physical memory (MiB, 0 when unknown) comes
// from the platform, above this library, so the device initialisation passes it in.
void DeriveGraphicsCapsFlags(GraphicsCaps& caps, int32_t physicalMemoryMB);

// Empty when the device is acceptable; otherwise why it is not, naming the GPU and its API version.
// The renderer code is the device's, which the start-up passes in.
EngineString GetGpuRequirementMessage(const GraphicsCaps& caps, int32_t rendererCode);
