// The SystemInfo members over the graphics capabilities, called through the engine assembly's wrappers:
// a render-texture format outside the enumeration raises, one inside answers its flag only while render
// textures are supported, and image effects need render textures of any size.
#include <gtest/gtest.h>

#include <string>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Jobs/ProcessorCount.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

using namespace engine_api_test;

namespace {

// The capabilities are one process-wide record that the tests overwrite through a reference. A
// full copy is taken before each test, once start-up has run, and written back afterwards, so no
// test sees another's values.
class SystemInfoBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    m_Saved = GetGraphicsCaps();
  }
  void TearDown() override { GetGraphicsCaps() = m_Saved; }
  GraphicsCaps m_Saved;
};

TEST_F(SystemInfoBindingTest, AFormatOutsideTheEnumerationRaises) {
  GraphicsCaps& caps = GetGraphicsCaps();
  caps.supportsRenderTextures = true;
  // With every flag on, a refusal below can come only from the range check, not from an
  // unsupported format.
  for (bool& flag : caps.supportsRenderTextureFormat) flag = true;
  const std::string refused =
      "System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat";
  // Valid formats run from 0 to 21, so 22 is the first one past the end. The negative values would
  // slip through a check of the upper bound alone.
  for (int32_t format : {22, 23, -1, INT32_MIN, INT32_MAX})
    EXPECT_EQ(refused, Raised([&] { OrvexEngine_SystemInfo_SupportsRenderTextureFormat(nullptr, format, nullptr); }))
        << format;
  // Raised gives an empty string when nothing was thrown; these are the two ends of the valid
  // range.
  for (int32_t format : {0, 21})
    EXPECT_EQ("", Raised([&] { OrvexEngine_SystemInfo_SupportsRenderTextureFormat(nullptr, format, nullptr); }))
        << format;
  // Refused even without render textures: the format is checked first.
  caps.supportsRenderTextures = false;
  EXPECT_EQ(refused, Raised([&] { OrvexEngine_SystemInfo_SupportsRenderTextureFormat(nullptr, 22, nullptr); }));
}

TEST_F(SystemInfoBindingTest, AFormatAnswersItsFlagOnlyWithRenderTextures) {
  struct Case {
    bool renderTextures;
    int32_t format;
    bool flag;
    bool want;
  };
  // The rows with render textures off have their flag on, so a true answer there would mean the
  // general switch was ignored.
  const Case cases[] = {{true, 0, true, true},    {true, 0, false, false}, {false, 0, true, false},
                        {true, 21, true, true},   {true, 7, false, false}, {false, 21, true, false}};
  GraphicsCaps& caps = GetGraphicsCaps();
  for (const Case& c : cases) {
    caps.supportsRenderTextures = c.renderTextures;
    // Every other format gets the opposite flag, so reading a neighbouring entry gives the wrong
    // answer: for format 7 with its flag off, entries 6 and 8 are on.
    for (bool& flag : caps.supportsRenderTextureFormat) flag = !c.flag;
    caps.supportsRenderTextureFormat[c.format] = c.flag;
    EXPECT_EQ(OrvexEngine_SystemInfo_SupportsRenderTextureFormat(nullptr, c.format, nullptr), c.want)
        << c.renderTextures << " " << c.format << " " << c.flag;
  }
}

TEST_F(SystemInfoBindingTest, TheCapabilitiesAnswerAsTheDeviceHasThem) {
  GraphicsCaps& caps = GetGraphicsCaps();
  struct Case {
    bool renderTextures;
    int32_t npotRenderTextures;
    bool imageEffects;
  };
  // Image effects need both conditions: the second case fails on a support level of 0, the third
  // on missing render textures although its level is 2.
  for (const Case& c : {Case{true, 1, true}, Case{true, 0, false}, Case{false, 2, false}}) {
    caps.supportsRenderTextures = c.renderTextures;
    caps.npotRenderTextureSupport = c.npotRenderTextures;
    EXPECT_EQ(OrvexEngine_SystemInfo_get_supportsImageEffects(nullptr, nullptr), c.imageEffects);
    EXPECT_EQ(OrvexEngine_SystemInfo_get_supportsRenderTextures(nullptr, nullptr), c.renderTextures);
  }
  caps.graphicsDeviceID = 0x1234;
  caps.shaderLevel = 35;
  caps.npotSupport = 2;
  caps.supports3DTextures = true;
  caps.supportsComputeShaders = false;
  EXPECT_EQ(OrvexEngine_SystemInfo_get_graphicsDeviceID(nullptr, nullptr), 0x1234);
  EXPECT_EQ(OrvexEngine_SystemInfo_get_graphicsShaderLevel(nullptr, nullptr), 35);
  EXPECT_EQ(OrvexEngine_SystemInfo_get_npotSupport(nullptr, nullptr), 2);
  EXPECT_TRUE(OrvexEngine_SystemInfo_get_supports3DTextures(nullptr, nullptr));
  EXPECT_FALSE(OrvexEngine_SystemInfo_get_supportsComputeShaders(nullptr, nullptr));
  // This answer is a constant here: no capability set above feeds it.
  EXPECT_EQ(OrvexEngine_SystemInfo_get_deviceType(nullptr, nullptr), 1);
  // The count depends on the machine, so it is compared with the native function instead of a
  // number.
  EXPECT_EQ(OrvexEngine_SystemInfo_get_processorCount(nullptr, nullptr), GetProcessorCount());
}

}  // namespace
