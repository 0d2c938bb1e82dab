// The OpenGL ES device behind the threaded client: the worker takes the context, a pass's programs reach
// it with values the client prepared, and the frame it draws is the frame the device draws when called
// directly, pixel for pixel.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ClientGfxDevice.h"
#include "Runtime/Shaders/Properties/ShaderPropertySheet.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::ColorProgram;
using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;
using gles_test::PositionMesh;
using gles_test::PropertyID;

constexpr float kClear[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f};
constexpr float kFirstColor[4] = {255 / 255.0f, 128 / 255.0f, 0.0f, 1.0f};
constexpr float kSecondColor[4] = {0.0f, 64 / 255.0f, 32 / 255.0f, 1.0f};

// Two triangles over a clear, each in its own colour (the second over part of the first).
std::vector<float> Vertices() {
  return {-0.8f, -0.7f, 0.5f, 0.9f, -0.6f, 0.5f, 0.1f, 0.8f, 0.5f,
          -0.3f, -0.9f, 0.5f, 0.6f, 0.2f,  0.5f, -0.9f, 0.4f, 0.5f};
}

// Draws the frame on a device; colour(c) makes the program current with colour c.
template <typename ApplyColor>
std::vector<uint8_t> DrawFrame(GfxDevice& device, const ChannelAssigns& channels, ApplyColor colour) {
  PositionMesh mesh(device, Vertices());
  RasterStateDesc noCull;
  noCull.cullMode = kCullOff;
  DeviceRasterState* raster = device.CreateRasterState(noCull);
  device.BeginFrame();
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(Matrix4x4f::identity);
  device.SetWorldMatrix(Matrix4x4f::identity);
  device.SetRasterState(raster);
  device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(kClear[0], kClear[1], kClear[2], kClear[3]), 1.0f, 0);
  colour(kFirstColor);
  mesh.Draw(channels, {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0}, false);
  colour(kSecondColor);
  mesh.Draw(channels, {kPrimitiveTriangles, 0, 0, 0, 3, 3, 0}, false);
  device.EndFrame();
  std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4);
  const bool captured = device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data());
  device.PresentFrame();
  return captured ? pixels : std::vector<uint8_t>();
}

// The program the sub-program seam hands out for the one stand-in sub-program of the test.
ColorProgram* gProgram = nullptr;
SubProgram* StandIn() { return reinterpret_cast<SubProgram*>(&gProgram); }

TEST(GLESThreadedClient, AFrameDrawnThroughTheWorkerMatchesTheDirectOne) {
  std::vector<uint8_t> direct;
  {
    DeviceFixture fixture;
    ORVEX_REQUIRE_DEVICE(fixture);
    ColorProgram program;
    ASSERT_TRUE(program.program.IsSupported());
    direct = DrawFrame(*fixture.device, program.program.GetChannels(),
                       [&](const float* colour) { program.Apply(*fixture.device, colour); });
  }
  ASSERT_FALSE(direct.empty());
  // Not a flat clear: both colours are in the frame.
  auto has = [&](const float* colour) {
    for (size_t at = 0; at < direct.size(); at += 4)
      if (direct[at] == static_cast<uint8_t>(colour[0] * 255 + 0.5f) &&
          direct[at + 1] == static_cast<uint8_t>(colour[1] * 255 + 0.5f))
        return true;
    return false;
  };
  ASSERT_TRUE(has(kFirstColor) && has(kSecondColor));

  const GfxSubProgramHooks saved = GetGfxSubProgramHooks();
  SetGfxSubProgramHooks({.gpuProgram = [](SubProgram*) -> GpuProgram* { return &gProgram->program; },
                         .parameters = [](SubProgram*) { return &gProgram->parameters; }});
  GetGraphicsCaps().InitDefaults();
  InstallHostGLESContextHooks(kDeviceDisplaySize, kDeviceDisplaySize, false);
  GetHostGLContext().Destroy();
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* client = CreateClientGfxDevice(11, kGfxCreateThreaded);
  std::vector<uint8_t> threaded;
  if (client != nullptr) {
    SetGfxDevice(client);
    PrepareGfxDevice(*client);
    EXPECT_FALSE(client->IsThreadable());
    // The program is made and destroyed where the context is, as a loading shader does.
    client->AcquireThreadOwnership();
    gProgram = new ColorProgram();
    client->ReleaseThreadOwnership();
    ShaderPropertySheet properties(kMemTempAlloc);
    SubProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = StandIn();
    threaded = DrawFrame(*client, gProgram->program.GetChannels(), [&](const float* colour) {
      properties.SetVector(PropertyID("_Color"), Vector4f(colour[0], colour[1], colour[2], colour[3]), false);
      client->SetShadersMainThread(programs, properties, nullptr);
    });
    client->AcquireThreadOwnership();
    delete gProgram;
    gProgram = nullptr;
    client->ReleaseThreadOwnership();
  }
  DestroyGfxDevice();
  SetPlatformRenderingSelection(0);
  SetGfxBackEndHooks(GfxBackEndHooks());
  GetHostGLContext().Destroy();
  SetGLESContextHooks(GLESContextHooks());
  GetGraphicsCaps().InitDefaults();
  SetGfxSubProgramHooks(saved);

  ASSERT_NE(client, nullptr);
  ASSERT_EQ(threaded.size(), direct.size());
  size_t differing = 0;
  for (size_t at = 0; at < direct.size(); ++at) differing += direct[at] != threaded[at];
  EXPECT_EQ(differing, 0u);
}

}  // namespace
