// A camera's image-filter chain: which texture each filter reads and writes, where the chain switches to
// LDR, what goes back to the temporary pool, and the copy of an intermediate target when no filter runs.
#include "Runtime/Camera/ImageFilters.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

struct Call {
  RenderTexture* source;
  RenderTexture* destination;
};
std::vector<Call> gCalls;
void Record(Object*, RenderTexture* source, RenderTexture* destination) { gCalls.push_back({source, destination}); }

const RenderTextureCameraHooks kCamera = {
    [](RectInt& rect) {
      rect = {0, 0, 64, 64};
      return true;
    },
    [](RectInt& rect) {
      rect = {0, 0, 64, 64};
      return true;
    },
};

class ImageFiltersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    SetGfxDevice(&device);
    saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.npotRenderTextureSupport = 2;
    caps.maxRenderTextureSize = 1024;
    for (bool& f : caps.supportsRenderTextureFormat) f = true;
    SetRenderTextureCameraHooks(&kCamera);
    CreateTempRenderTexturePool();
    gCalls.clear();
    target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemBaseObject, CreationMode::Register));
    target->AfterLoad(4);
    target->SetWidth(64);
    target->SetHeight(64);
  }
  void TearDown() override {
    DestroySingleObject(target);
    GetTempRenderTexturePool()->Clear();
    DestroyTempRenderTexturePool();
    SetRenderTextureCameraHooks(nullptr);
    GetGraphicsCaps() = saved;
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  static ImageFilterEntry Filter(bool toLDR) {
    ImageFilterEntry entry;
    entry.callback = &Record;
    entry.transformsToLDR = toLDR;
    return entry;
  }

  RecordingGfxDevice device;
  GraphicsCaps saved;
  RenderTexture* target = nullptr;
};

TEST_F(ImageFiltersTest, AnLDRFilterInAnHDRChainSwitchesTheScratchAndReturnsTheHDRSource) {
  ImageFilterLists lists;
  for (bool toLDR : {false, true, false}) lists.finalFilters.push_back(Filter(toLDR));
  lists.PrepareTargets(true, true, 1);
  ASSERT_NE(lists.firstTemporary, nullptr);
  RenderTexture* first = lists.firstTemporary;
  const int hdr = device.GetDefaultHDRRTFormat(), ldr = device.GetDefaultRTFormat();
  EXPECT_EQ(first->GetColorFormat(), hdr);
  EXPECT_STREQ(first->GetName(), "ImageEffects Temp");

  lists.Run(target, true, false, false, true);
  ASSERT_EQ(gCalls.size(), 3u);
  // The first filter reads the camera's picture and writes an HDR scratch ...
  EXPECT_EQ(gCalls[0].source, first);
  ASSERT_NE(gCalls[0].destination, nullptr);
  EXPECT_EQ(gCalls[0].destination->GetColorFormat(), hdr);
  // ... the converting one reads it into a new LDR scratch ...
  EXPECT_EQ(gCalls[1].source, gCalls[0].destination);
  ASSERT_NE(gCalls[1].destination, nullptr);
  EXPECT_EQ(gCalls[1].destination->GetColorFormat(), ldr);
  EXPECT_NE(gCalls[1].destination, first);
  // ... and the last writes the camera's target.
  EXPECT_EQ(gCalls[2].source, gCalls[1].destination);
  EXPECT_EQ(gCalls[2].destination, target);
  EXPECT_EQ(lists.lastTarget, target);
  // Every temporary is back in the pool; the chain's references are cleared.
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
  EXPECT_EQ(lists.firstTemporary, nullptr);
  EXPECT_EQ(lists.secondTemporary, nullptr);
  EXPECT_FALSE(GetImageFilterState().insideFilter);
}

TEST_F(ImageFiltersTest, OpaqueFiltersWriteTheSecondTemporaryAndAnEmptyFinalListCopiesIt) {
  ImageFilterLists lists;
  lists.opaqueFilters.push_back(Filter(false));
  lists.PrepareTargets(true, false, 1);
  RenderTexture* first = lists.firstTemporary;
  RenderTexture* second = lists.secondTemporary;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  lists.Run(target, true, true, false, false);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].source, first);
  EXPECT_EQ(gCalls[0].destination, second);
  EXPECT_EQ(lists.lastTarget, second);
  EXPECT_EQ(lists.secondTemporary, second);  // kept for the final pass

  // No final filter: the intermediate picture is copied to the target through the blit-copy material,
  // which this process has no shader for.
  LogCapture log;
  lists.Run(target, true, false, false, false);
  EXPECT_EQ(gCalls.size(), 1u);
  EXPECT_TRUE(log.Contains("Unable to use Blit. Shader is not yet initialized!"));
  EXPECT_EQ(lists.lastTarget, target);
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
}

TEST_F(ImageFiltersTest, NothingIsTakenWithoutFiltersOrWithoutRenderTextures) {
  ImageFilterLists lists;
  lists.PrepareTargets(false, false, 1);
  EXPECT_EQ(lists.firstTemporary, nullptr);
  GetGraphicsCaps().supportsRenderTextures = false;
  lists.finalFilters.push_back(Filter(false));
  LogCapture log;
  lists.PrepareTargets(true, false, 1);
  lists.Run(target, true, false, false, false);
  EXPECT_EQ(lists.firstTemporary, nullptr);
  EXPECT_TRUE(gCalls.empty());
}

}  // namespace
