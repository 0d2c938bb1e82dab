#pragma once
// The OpenGL ES back end's part of the capabilities record: filled once when the GL API layer starts
// (level, limits, vendor workarounds, feature flags), read by every later decision of that back end.
// Plain data; no GL header is needed to read it.
#include <cstdint>

inline constexpr int kGraphicsCapsGLESMaxShaderKeywords = 10;

struct GraphicsCapsGLES {
  int32_t level;  // 1 ES 2.0; 2 ES 3.0; 3 ES 3.1; 4 ES 3.1 with the extension pack; 6-13 desktop core
  bool forceClamped;
  int32_t maxVertexAttributes;
  int32_t maxSamples;
  int32_t hasVertexTextures;
  int32_t maxUniformBufferBindings;
  int32_t transformFeedbackBufferCount;
  int32_t maxShaderStorageBindings;
  int32_t maxAtomicCounterBindings;
  int32_t maxUniformBlockSize;
  int32_t maxVertexUniformComponents;
  int32_t esMajorVersion;
  int32_t backbufferRenderTextureFormat;
  int32_t bufferCopyMode;  // buffer-target index updates go through: 2 copy-write, 1 array
  bool isPowerVR, isMali, isAdreno, isTegra, isIntel, isAMD, isVivante, isNVIDIA;
  bool adrenoWorkarounds, powerVROrMaliWorkarounds;
  bool hasSRGB, hasSRGBDecode, hasSRGBS3TC, hasPVRTCSRGB;
  bool hasGeometryShaders, hasTessellationShaders, hasUniformBuffers, hasBufferStorage;
  bool useUniformBuffersForSkinning;
  bool hasDebugOutput, hasKHRDebug, hasDebugLabel;
  bool hasFramebufferBlit, hasMultisampleBlit;
  uint32_t readFramebufferTarget;
  bool hasSRGBWriteControl, hasMultisampleBlitScaled, hasInvalidateFramebuffer, hasDrawBuffers;
  bool needsCoreProfileWorkaround;
  bool hasDepth24;
  int32_t swizzleSupport;  // 0 none, 1 BGRA formats only, 2 full texture swizzle
  bool hasTextureStorage;
  bool isNotCore;
  bool hasHalfFloatLinear, hasFloatLinear;
  bool isNotES;
  bool hasMultisampleTextures;
  bool isNotES2;
  bool isDesktopContext;
  bool hasES2TextureStorage;
  bool hasSamplerObjects, hasMapBuffer, hasMapBufferRange, hasQueryBufferObject, hasCopyBuffer,
      hasIndirectParameters, hasClearBufferObject;
  bool hasVertexArrayObjects;
  bool hasDrawIndirect, hasMultiDrawIndirect, hasBaseVertex, hasPackedDepthStencil, hasStencilTexturing,
      hasSyncObjects;
  bool enableProgramPointSize;
  bool amdBlitWorkaround;
  bool hasFragmentHighPrecision;
  bool hasShaderTextureLod;
  bool vivanteWorkarounds;
  bool wrapBindBuffer;
  bool hasTextureMaxLevel;
  bool maliWorkarounds;
  bool hasPolygonMode, hasES2Compatibility, hasDisjointTimerQuery;
  bool hasES3Compatibility, hasES31Compatibility;
  bool canQueryReadFormat;
  bool hasInternalFormatQuery2, hasDirectStateAccess, hasNVDepthNonlinear, hasNVCoverageSample;
  bool supportsMipRendering;
  bool unbindBuffersAfterUpdate;
  bool requestRetrievableBinary;
  int32_t glMajorVersion, glMinorVersion;
};

// Every field zero or false.
void ResetGraphicsCapsGLES(GraphicsCapsGLES& caps);
