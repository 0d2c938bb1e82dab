// Shader variant warm-up on the null device: nothing is drawn and no dynamic-buffer chunk is taken, but
// the collection counts as warmed up, and the frame it began is ended. (The draws themselves are
// checked on llvmpipe.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/ShaderVariantWarmup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace {

TEST(ShaderVariantWarmupNullDevice, NothingIsDrawnButTheCollectionCountsAsWarmedUp) {
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  device.Reset();
  SetGfxDevice(&device);
  ASSERT_EQ(device.GetRenderer(), 4);
  const bool wasInsideFrame = device.IsInsideFrame();
  if (wasInsideFrame) device.EndFrame();
  ShaderVariantCollection collection;
  collection.shaders[12345].push_back(ShaderVariant{ShaderKeywordSet(), 4});
  device.ClearCalls();
  ShaderVariantWarmup(collection);
  EXPECT_TRUE(collection.warmedUp);
  const std::vector<std::string> calls = device.GetCallNames();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginFrame"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "EndFrame"), 1);
  EXPECT_TRUE(device.Refusable().askedVertices.empty()) << "no chunk on the null device";
  EXPECT_TRUE(device.chunkDraws.empty());
  EXPECT_FALSE(device.IsInsideFrame());
  // An empty collection is warmed up at once, without a frame.
  ShaderVariantCollection empty;
  device.ClearCalls();
  ShaderVariantWarmup(empty);
  EXPECT_TRUE(empty.warmedUp);
  EXPECT_TRUE(device.GetCallNames().empty());
  if (wasInsideFrame) device.BeginFrame();
  SetGfxDevice(previous);
}

}  // namespace
