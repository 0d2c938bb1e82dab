// Shader variant warm-up on the null device: nothing is drawn and no dynamic-buffer chunk is taken, but
// the collection counts as warmed up, and the frame it began is ended. (The draws themselves are
// checked on llvmpipe.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ShaderVariantWarmup.h"
#include "Runtime/Objects/ClassRegistry.h"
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
  ShaderVariantCollection collection(kMemBaseObject, CreationMode::Register);
  collection.shaders[PPtr<Shader>(12345)].push_back(ShaderVariant{"", 4});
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
  ShaderVariantCollection empty(kMemBaseObject, CreationMode::Register);
  device.ClearCalls();
  ShaderVariantWarmup(empty);
  EXPECT_TRUE(empty.warmedUp);
  EXPECT_TRUE(device.GetCallNames().empty());
  if (wasInsideFrame) device.BeginFrame();
  SetGfxDevice(previous);
}

// The settings warm up the collections they name that resolve, in order, each once per load; an entry
// naming nothing, a gone object or an object of another class is passed over.
TEST(ShaderVariantWarmupNullDevice, PreloadedCollectionsWarmUpInOrderOncePerLoad) {
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  device.Reset();
  SetGfxDevice(&device);
  const bool wasInsideFrame = device.IsInsideFrame();
  if (wasInsideFrame) device.EndFrame();
  auto make = [](int32_t shader) {
    auto* collection = static_cast<ShaderVariantCollection*>(
        ProduceObject(kClassIDShaderVariantCollection, 0, kMemBaseObject, CreationMode::Register));
    if (shader != 0) collection->shaders[PPtr<Shader>(shader)].push_back(ShaderVariant{"", 4});
    return collection;
  };
  ShaderVariantCollection* first = make(101);
  ShaderVariantCollection* second = make(102);
  ShaderVariantCollection* gone = make(103);
  const int32_t goneID = gone->GetInstanceID();
  DestroySingleObject(gone);
  auto* settings = static_cast<GraphicsSettings*>(
      ProduceObject(kClassIDGraphicsSettings, 0, kMemBaseObject, CreationMode::Register));
  for (int32_t id : {0, first->GetInstanceID(), goneID, settings->GetInstanceID(), second->GetInstanceID()})
    settings->m_PreloadedShaders.push_back(ShaderVariantCollectionRef(id));
  device.ClearCalls();
  settings->WarmUpPreloadedShaders();
  EXPECT_TRUE(first->warmedUp);
  EXPECT_TRUE(second->warmedUp);
  std::vector<std::string> calls = device.GetCallNames();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginFrame"), 2) << "one frame per collection";
  device.ClearCalls();
  settings->WarmUpPreloadedShaders();
  EXPECT_TRUE(device.GetCallNames().empty()) << "warmed up once";
  second->AfterLoad(0);
  settings->WarmUpPreloadedShaders();
  calls = device.GetCallNames();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BeginFrame"), 1) << "the reloaded one again";
  DestroySingleObject(settings);
  DestroySingleObject(first);
  DestroySingleObject(second);
  if (wasInsideFrame) device.BeginFrame();
  SetGfxDevice(previous);
}

}  // namespace
