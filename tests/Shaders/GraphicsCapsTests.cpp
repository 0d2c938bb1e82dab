// The capability record's defaults, the derived flags, and the check that refuses a graphics API that
// is too old.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

TEST(GraphicsCaps, DefaultsAreTheStaticInitialisationValues) {
  GraphicsCaps caps;
  // Changes a number, a string and a format flag first, so the checks show that the call
  // overwrites an existing record instead of relying on a fresh one. Format 30 lies outside the
  // default range of 0 to 21.
  caps.shaderLevel = 50;
  caps.rendererString = "a renderer whose name is longer than the inline form";
  caps.supportsTextureFormat[30] = true;
  InitGraphicsCapsDefaults(caps);
  EXPECT_TRUE(caps.rendererString.empty());
  EXPECT_EQ(caps.shaderLevel, 20);
  EXPECT_EQ(caps.alwaysNeededVertexChannels, 4u);
  EXPECT_EQ(caps.videoMemoryMB, 16.0f);
  EXPECT_EQ(caps.maxAnisotropy, 1);
  EXPECT_EQ(caps.maxTexUnits, 8);
  EXPECT_EQ(caps.maxTextureSize, 256);
  EXPECT_EQ(caps.maxCubeMapSize, 64);
  EXPECT_EQ(caps.maxRenderTextureSize, 128);
  EXPECT_EQ(caps.maxMRTs, 1);
  EXPECT_TRUE(caps.hasScissoredClear);
  EXPECT_TRUE(caps.supportsShadows);
  EXPECT_FALSE(caps.supportsRenderTextures);
  EXPECT_FALSE(caps.supportsComputeShaders);
  EXPECT_EQ(caps.npotSupport, 0);
  EXPECT_EQ(caps.glLevel, 0);
  EXPECT_EQ(caps.platformNameCount, 0);
  // The first 22 texture formats, 0 to 21, are on by default and the rest are off.
  for (int i = 0; i < kGraphicsCapsTextureFormatCount; ++i) EXPECT_EQ(caps.supportsTextureFormat[i], i <= 21) << i;
  // Only render texture formats 7 and 9 start as supported.
  for (int i = 0; i < kGraphicsCapsRenderTextureFormatCount; ++i)
    EXPECT_EQ(caps.supportsRenderTextureFormat[i], i == 7 || i == 9) << i;
  EXPECT_EQ(&GetGraphicsCaps(), &GetGraphicsCaps());
  EXPECT_EQ(GetGraphicsCaps().shaderLevel, 20) << "nothing in the tests fills the process-wide record";
}

// Meets each condition for legacy deferred, so a case that switches off a single flag shows that
// this flag alone is enough to refuse it.
GraphicsCaps DeferredCapable() {
  GraphicsCaps caps;
  caps.shaderLevel = 30;
  caps.supportsRenderTextures = true;
  caps.supportsRenderTextureFormat[1] = true;
  caps.supportsDepthCubemap = true;
  caps.hasDeferredBackEndSupport = true;
  return caps;
}

TEST(GraphicsCaps, LegacyDeferredNeedsEveryFlagAndEnoughMemoryDeferredShadingNever) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything; a change has
    // to work through its argument.
    void (*change)(GraphicsCaps&);
    int32_t memoryMB;
    bool expected;
  };
  // A memory size of 0 stands for unknown and does not block the feature. Otherwise the tests
  // place the limit above 400 and no higher than 450, which itself passes.
  const Case cases[] = {
      {"everything there", [](GraphicsCaps&) {}, 1024, true},
      {"memory unknown", [](GraphicsCaps&) {}, 0, true},
      {"exactly 450 MiB", [](GraphicsCaps&) {}, 450, true},
      {"400 MiB", [](GraphicsCaps&) {}, 400, false},
      {"shader level 20", [](GraphicsCaps& c) { c.shaderLevel = 20; }, 1024, false},
      {"no render textures", [](GraphicsCaps& c) { c.supportsRenderTextures = false; }, 1024, false},
      {"no depth format", [](GraphicsCaps& c) { c.supportsRenderTextureFormat[1] = false; }, 1024, false},
      {"no depth cube maps", [](GraphicsCaps& c) { c.supportsDepthCubemap = false; }, 1024, false},
      {"back end without it", [](GraphicsCaps& c) { c.hasDeferredBackEndSupport = false; }, 1024, false},
  };
  for (const Case& c : cases) {
    GraphicsCaps caps = DeferredCapable();
    c.change(caps);
    // Set beforehand so that the check below proves the call clears the flag, even when legacy
    // deferred is supported.
    caps.supportsDeferredShading = true;
    DeriveGraphicsCapsFlags(caps, c.memoryMB);
    EXPECT_EQ(caps.supportsLegacyDeferred, c.expected) << c.what;
    EXPECT_FALSE(caps.supportsDeferredShading) << c.what;
  }
}

TEST(GraphicsCaps, RequirementMessagesByRendererLevelAndVersion) {
  struct Case {
    int32_t renderer, level, major, minor;
    const char* message;
  };
  // An empty message means the API is accepted. On OpenGL ES 3x the level picks the version
  // needed: level 2 accepts 3.0, while level 4 with 3.0 is told that 3.1 is required. Version 0.0
  // gets a sentence of its own without a version number, and Metal and the null renderer are
  // accepted even at 0.0.
  const Case cases[] = {
      {kGfxRendererOpenGLES3x, 2, 3, 0, ""},
      {kGfxRendererOpenGLES3x, 2, 0, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
      {kGfxRendererOpenGLES3x, 2, 2, 0,
       "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.0"},
      {kGfxRendererOpenGLES3x, 3, 3, 1, ""},
      {kGfxRendererOpenGLES3x, 4, 3, 0,
       "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
      {kGfxRendererOpenGLES20, 1, 2, 0, ""},
      {kGfxRendererOpenGLES20, 1, 1, 9,
       "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
      {kGfxRendererOpenGLES20, 6, 1, 0, ""},
      {kGfxRendererOpenGLCore, 9, 3, 1, ""},
      {kGfxRendererOpenGLCore, 9, 3, 0,
       "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.0"},
      {kGfxRendererMetal, 0, 0, 0, ""},
      {kGfxRendererNull, 2, 0, 0, ""},
  };
  for (const Case& c : cases) {
    GraphicsCaps caps;
    // The messages quote this string in parentheses, so the expected texts depend on it.
    caps.rendererString = "Test GPU";
    caps.glLevel = c.level;
    caps.glMajorVersion = c.major;
    caps.glMinorVersion = c.minor;
    EXPECT_EQ(std::string(GetGpuRequirementMessage(caps, c.renderer).view()), c.message)
        << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
  }
}

}  // namespace
