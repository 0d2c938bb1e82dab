/*
 * Keeps the graphics capability record: sets it to a modest baseline, works out flags that depend
 * on several stored values, and words the refusal when a GPU's API version is too low. The
 * record's constructor runs the baseline, so GetGraphicsCaps hands out a filled record even before
 * a device exists. DeriveGraphicsCapsFlags and GetGpuRequirementMessage only look at what is
 * already stored, so the back end must have written its values before either gives a meaningful
 * answer.
 */
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

#include "Runtime/Foundation/Base/FormatString.h"

namespace {
// Below this the legacy deferred path's buffers do not fit beside the game.
constexpr int32_t kLegacyDeferredMinMemoryMB = 450;
}  // namespace

// The constructor calls this after the in-class initialisers, so where the two differ the value
// here wins: the MSAA masks are zero in the struct but 0x116 afterwards. A field added to the
// struct needs a line here too, or a second call would leave its old value in place.
void GraphicsCaps::InitDefaults() {

  rendererString.clear();
  vendorString.clear();
  versionString.clear();
  fullVersionString.clear();
  driverVersionString.clear();
  graphicsDeviceID = 0;
  shaderLevel = 20;
  alwaysNeededVertexChannels = 4;
  videoMemoryMB = 16;
  noRenderTargetFlip = needsHalfTexelOffset = false;
  maxAnisotropy = 1;
  maxTexUnits = 8;
  maxTextureSize = 256;
  maxCubeMapSize = 64;
  maxRenderTextureSize = 128;
  maxMRTs = 1;
  hasAnisoFilter = hasMultiSample = hasMultiSampleAutoResolve = disableMultiSample = false;
  hasBlendFactorsColor = hasSeparateAlphaBlend = hasBlendSubtract = hasBlendMinMax = false;
  hasBlendLogicOps = hasBlendAdvanced = hasStencil = false;
  for (int i = 0; i < kGraphicsCapsTextureFormatCount; ++i) supportsTextureFormat[i] = i <= 21;
  // Format 1 starts unsupported, which by itself keeps supportsLegacyDeferred false until a back
  // end reports that format.
  for (int i = 0; i < kGraphicsCapsRenderTextureFormatCount; ++i) supportsRenderTextureFormat[i] = i == 7 || i == 9;
  hasNativeQuad = supports3DTextures = false;
  npotSupport = npotRenderTextureSupport = 0;
  supportsComputeShaders = hasInstancing = false;
  hasScissoredClear = true;
  supportsRenderTextures = supportsRenderToCubemap = supportsRenderTo3D = false;
  supportsShadows = true;
  supportsDepthCubemap = hasNativeDepthTexture = hasStencilInDepthTexture = hasNativeShadowMap = false;
  hasDeferredBackEndSupport = false;
  hasGPUSkinning = supportsFloat16VertexComponents = supportsByteVertexComponents = false;
  vertexColorOrderSwapped = usesVertexAttributeSlots = isGLES2 = false;
  supportsLegacyDeferred = supportsDeferredShading = false;
  glLevel = 0;
  platformNameCount = 0;
  // The loop variable is a reference to the pointer, so the array slots themselves are cleared and
  // not a copy.
  for (const char*& name : platformNames) name = nullptr;
  preferLargeDynamicBuffers = hasShaderTextureLod = false;
  glMajorVersion = glMinorVersion = 0;
  runsGlslType5BeyondLevel = runsGlslType4BeyondLevel = runsGlslTypes2And3BeyondLevel = false;
  beyondES2 = hasMipLevelBias = hasMipMaxLevel = hasStereo = hasBlendAdvancedCoherent = hasS3TC = false;
  hasTimerQuery = countsMipMemory = isGLES = hasSRGBReadWrite = supports3DRandomWrite = false;
  hasShadowSamplers = hasTwoSidedStencil = isCoreLevel = false;
  for (bool& format : supportsRandomWriteFormat) format = false;
  hasSparseTextures = 0;
  // The bits are 1, 2, 4 and 8: 2 + 4 + 16 + 256 = 278 = 0x116.
  for (uint16_t& mask : msaaSampleCountMask) mask = 0x116;  // 1, 2, 4 and 8 samples
  hasDepthStencilShadows = depthStencilShadowsUnusable = false;
  noMipmappedCubeRenderTextures = noMipmappedVolumeRenderTextures = false;
  ResetGraphicsCapsGLES(gles);
}

// The empty braces zero the whole aggregate, which has no initialisers of its own.
void ResetGraphicsCapsGLES(GraphicsCapsGLES& caps) { caps = GraphicsCapsGLES{}; }

GraphicsCaps& GetGraphicsCaps() {
  // Built on first use, so a static initialiser elsewhere may read it; kept to process exit.
  static GraphicsCaps caps;
  return caps;
}

void InitGraphicsCapsDefaults(GraphicsCaps& caps) { caps.InitDefaults(); }

void DeriveGraphicsCapsFlags(GraphicsCaps& caps, int32_t physicalMemoryMB) {
  // An unknown size of 0 counts as enough; otherwise 449 fails and 450 passes.
  const bool enoughMemory = physicalMemoryMB == 0 || physicalMemoryMB >= kLegacyDeferredMinMemoryMB;
  caps.supportsLegacyDeferred = caps.shaderLevel >= 30 && caps.supportsRenderTextures &&
                                caps.supportsRenderTextureFormat[1] && caps.supportsDepthCubemap &&
                                caps.hasDeferredBackEndSupport && enoughMemory;
  // Assigned on each call, so a value stored earlier does not survive.
  caps.supportsDeferredShading = false;
}

EngineString GetGpuRequirementMessage(const GraphicsCaps& caps, int32_t rendererCode) {
  // Folds the version into one number, so 3.1 becomes 31; the comparisons below rely on a minor
  // version under 10.
  const int32_t version = caps.glMajorVersion * 10 + caps.glMinorVersion;
  const char* gpu = caps.rendererString.c_str();
  const int32_t major = caps.glMajorVersion, minor = caps.glMinorVersion;
  if (rendererCode == kGfxRendererOpenGLES20 || rendererCode == kGfxRendererOpenGLES3x) {
    switch (caps.glLevel) {
      case 3:
      case 4:
        // Version 3.1 gives 31 and passes, while 3.0 gives 30 and gets the message.
        if (version > 30) return {};
        return FormatString("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                            gpu, major, minor);
      case 1:
        if (version > 19) return {};
        return FormatString("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                            gpu, major, minor);
      case 2:
        // Zero means no version was stored, so this text leaves out the number instead of printing
        // 0.0.
        if (version == 0) return FormatString("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
        if (version > 29) return {};
        return FormatString("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i",
                            gpu, major, minor);
      // A level outside 1 to 4, including the default 0, sets no minimum here.
      default: return {};
    }
  }
  if (rendererCode == kGfxRendererOpenGLCore) {
    if (version > 30) return {};
    return FormatString("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                        major, minor);
  }
  // Other renderers, such as Metal and the null device, have no version check.
  return {};
}
