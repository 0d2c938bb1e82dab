// The OpenGL ES device behind the threaded client: the worker takes the context, a pass's programs reach
// it with values the client prepared, and the frame it draws is the frame the device draws when called
// directly, pixel for pixel.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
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

// A lit program: the light's place and colour and the light matrix are the device's built-in values,
// the colour, a colour matrix and an intensity the material's; the model-view-projection matrix is the
// device's own.
constexpr const char* kLitProgram = R"(#version 300 es
#ifdef VERTEX
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _LightMatrix0;
in highp vec4 in_POSITION0;
out highp vec3 v_Light;
void main() {
  gl_Position = glstate_matrix_mvp * in_POSITION0;
  v_Light = (_LightMatrix0 * in_POSITION0).xyz;
}
#endif
#ifdef FRAGMENT
uniform highp vec4 _Color;
uniform highp mat4 _ColorMatrix;
uniform highp float _Intensity;
uniform highp vec4 _LightColor0;
uniform highp vec4 _WorldSpaceLightPos0;
in highp vec3 v_Light;
out highp vec4 fragColor;
void main() {
  highp vec3 toLight = _WorldSpaceLightPos0.xyz - v_Light;
  highp float attenuation = 1.0 / (1.0 + dot(toLight, toLight));
  fragColor = _ColorMatrix * (_Color * _LightColor0 * (attenuation * _Intensity));
}
#endif
)";

struct LitProgram {
  LitProgram() : program(EngineString(kLitProgram), parameters, "Test/Lit") {}
  GpuProgramParameters parameters;
  GlslGpuProgramGLES program;
};

// What one lit draw reads: where the quad is, the light, and the material.
struct LitMoment {
  float offsetX;
  float lightColor[4];
  float lightPosition[3];
  float lightScale;
  float color[4];
  float intensity;
  bool colorMatrix;  // else the sheet has none: the identity stands in
};

constexpr LitMoment kRecorded = {0.9f, {0.1f, 0.9f, 0.1f, 1}, {3, 3, 3}, 0.2f, {0.2f, 0.2f, 0.9f, 1}, 0.3f, true};
constexpr LitMoment kMoments[2] = {
    {-0.45f, {1, 0.8f, 0.6f, 1}, {0.2f, 0.1f, -0.5f}, 1.0f, {0.9f, 0.7f, 0.5f, 1}, 1.2f, true},
    {0.45f, {0.5f, 1, 0.75f, 1}, {-0.3f, 0.4f, 0.5f}, 1.5f, {0.6f, 0.9f, 1, 1}, 0.9f, false}};

Matrix4x4f ColorMatrix() {
  Matrix4x4f matrix = Matrix4x4f::identity;
  matrix[1] = 0.25f;  // green takes a quarter of red
  matrix[8] = 0.125f;  // red an eighth of blue
  return matrix;
}

// Sets the moment's built-in values and material values in the sheet (a fresh sheet: a value the moment
// lacks is not there at all), and, unless a list is being recorded, its world matrix.
void ApplyMoment(GfxDevice& device, const LitMoment& moment, ShaderPropertySheet& sheet, bool world = true) {
  BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
  builtins.vectors[kBuiltinVectorMainLightColor] =
      Vector4f(moment.lightColor[0], moment.lightColor[1], moment.lightColor[2], moment.lightColor[3]);
  builtins.vectors[kBuiltinVectorWorldSpaceLightPos0] =
      Vector4f(moment.lightPosition[0], moment.lightPosition[1], moment.lightPosition[2], 1);
  Matrix4x4f light = Matrix4x4f::identity;
  light[0] = light[5] = light[10] = moment.lightScale;
  builtins.matrices[kBuiltinMatrixLightMatrix0] = light;
  if (world) {
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix[12] = moment.offsetX;
    device.SetWorldMatrix(matrix);
  }
  sheet.Clear(true);
  sheet.SetVector(PropertyID("_Color"), Vector4f(moment.color[0], moment.color[1], moment.color[2], moment.color[3]),
                  false);
  sheet.SetFloat(PropertyID("_Intensity"), false, moment.intensity);
  if (moment.colorMatrix) sheet.SetMatrix(PropertyID("_ColorMatrix"), ColorMatrix());
}

// A quad of 0.8 x 1.2 around the origin, moved by the world matrix.
std::vector<float> QuadVertices() {
  return {-0.4f, -0.6f, 0.5f, 0.4f, -0.6f, 0.5f, 0.4f, 0.6f, 0.5f,
          -0.4f, -0.6f, 0.5f, 0.4f, 0.6f,  0.5f, -0.4f, 0.6f, 0.5f};
}

// Clears, draws through draw(moment) for both moments and reads the frame back.
template <typename DrawMoment>
std::vector<uint8_t> DrawLitFrame(GfxDevice& device, DrawMoment draw) {
  RasterStateDesc noCull;
  noCull.cullMode = kCullOff;
  DeviceRasterState* raster = device.CreateRasterState(noCull);
  device.BeginFrame();
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(Matrix4x4f::identity);
  device.SetRasterState(raster);
  device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(kClear[0], kClear[1], kClear[2], kClear[3]), 1.0f, 0);
  for (int moment = 0; moment < 2; ++moment) draw(moment);
  device.EndFrame();
  std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4);
  const bool captured = device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data());
  device.PresentFrame();
  return captured ? pixels : std::vector<uint8_t>();
}

LitProgram* gLit = nullptr;

// The lit frame drawn by the device itself, each draw with values prepared for its moment.
std::vector<uint8_t> DrawLitFrameDirectly() {
  DeviceFixture fixture;
  if (!fixture.ok) return {};
  GfxDeviceGLES& device = *fixture.device;
  LitProgram lit;
  if (!lit.program.IsSupported()) return {};
  PositionMesh mesh(device, QuadVertices());
  ShaderPropertySheet sheet(kMemTempAlloc);
  dynamic_array<uint8_t> values(kMemTempAlloc);
  return DrawLitFrame(device, [&](int moment) {
    const LitMoment& m = kMoments[moment];
    ApplyMoment(device, m, sheet);
    // The reference states the identity colour matrix where the call's sheet has none.
    if (!m.colorMatrix) sheet.SetMatrix(PropertyID("_ColorMatrix"), Matrix4x4f::identity);
    lit.parameters.PrepareValues(&sheet, nullptr, values, &device.GetBuiltinParamValues());
    const GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    const uint8_t* buffers[kShaderTypeCount] = {};
    programs[kShaderVertex] = &lit.program;
    parameters[kShaderVertex] = &lit.parameters;
    buffers[kShaderVertex] = values.data();
    device.SetShadersThreadable(programs, parameters, buffers);
    mesh.Draw(lit.program.GetChannels(), {kPrimitiveTriangles, 0, 0, 0, 0, 6, 0}, false);
  });
}

// The same frame through the client: the pass and (threaded) the draw are recorded once with other
// values, and the list is called at each moment with that moment's sheet and built-in values.
std::vector<uint8_t> DrawLitFrameThroughADisplayList(bool threaded) {
  const GfxSubProgramHooks saved = GetGfxSubProgramHooks();
  SetGfxSubProgramHooks({.gpuProgram = [](SubProgram*) -> GpuProgram* { return &gLit->program; },
                         .parameters = [](SubProgram*) { return &gLit->parameters; }});
  GetGraphicsCaps().InitDefaults();
  InstallHostGLESContextHooks(kDeviceDisplaySize, kDeviceDisplaySize, false);
  GetHostGLContext().Destroy();
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  auto* client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, threaded ? kGfxCreateThreaded : 0));
  std::vector<uint8_t> pixels;
  if (client != nullptr) {
    SetGfxDevice(client);
    PrepareGfxDevice(*client);
    client->AcquireThreadOwnership();
    gLit = new LitProgram();
    client->ReleaseThreadOwnership();
    {
      PositionMesh mesh(*client, QuadVertices());
      ShaderPropertySheet sheet(kMemTempAlloc);
      SubProgram* programs[kShaderTypeCount] = {};
      programs[kShaderVertex] = reinterpret_cast<SubProgram*>(&gLit);
      const DrawBuffersRange range{kPrimitiveTriangles, 0, 0, 0, 0, 6, 0};
      ThreadedDisplayList* list = nullptr;
      pixels = DrawLitFrame(*client, [&](int moment) {
        if (moment == 0) {
          // Recorded with values no draw of the frame uses; ending the recording calls the list once.
          // The world matrix is set outside: inside, it would be recorded too.
          ApplyMoment(*client, kMoments[0], sheet);
          ApplyMoment(*client, kRecorded, sheet, false);
          ASSERT_TRUE(client->BeginRecording());
          client->SetShadersMainThread(programs, sheet, nullptr);
          // Unthreaded, a draw runs at once rather than being recorded: it follows the call instead.
          if (threaded) mesh.Draw(gLit->program.GetChannels(), range, false);
          ApplyMoment(*client, kMoments[0], sheet, false);
          ASSERT_TRUE(client->EndRecording(&list, &sheet));
          ASSERT_NE(list, nullptr);
        } else {
          ApplyMoment(*client, kMoments[moment], sheet);
          list->Call(&sheet);
        }
        if (!threaded) mesh.Draw(gLit->program.GetChannels(), range, false);
      });
      client->FinishRendering();
      EXPECT_EQ(client->GetWorker()->GetDisplayListDepth(), 0);
      if (list != nullptr) ThreadSharedObject::Release(list, kMemGfxDevice);
    }
    client->AcquireThreadOwnership();
    delete gLit;
    gLit = nullptr;
    client->ReleaseThreadOwnership();
  }
  DestroyGfxDevice();
  SetPlatformRenderingSelection(0);
  SetGfxBackEndHooks(GfxBackEndHooks());
  GetHostGLContext().Destroy();
  SetGLESContextHooks(GLESContextHooks());
  GetGraphicsCaps().InitDefaults();
  SetGfxSubProgramHooks(saved);
  return pixels;
}

TEST(GLESThreadedClient, ADisplayListOfALitDrawReplaysWithTheValuesOfEachCall) {
  const std::vector<uint8_t> direct = DrawLitFrameDirectly();
  ASSERT_FALSE(direct.empty()) << "no GL device or the lit program did not build";
  // Both quads are lit, in colours of their own, apart from the clear.
  auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * kDeviceDisplaySize + static_cast<size_t>(x)) * 4;
    return std::vector<uint8_t>(direct.begin() + static_cast<std::ptrdiff_t>(at),
                                direct.begin() + static_cast<std::ptrdiff_t>(at) + 4);
  };
  const std::vector<uint8_t> clear = pixel(2, 2), left = pixel(18, 32), right = pixel(46, 32);
  EXPECT_NE(left, clear);
  EXPECT_NE(right, clear);
  EXPECT_NE(left, right);
  for (bool threaded : {true, false}) {
    SCOPED_TRACE(threaded ? "threaded" : "unthreaded");
    const std::vector<uint8_t> listed = DrawLitFrameThroughADisplayList(threaded);
    ASSERT_EQ(listed.size(), direct.size());
    size_t differing = 0;
    for (size_t at = 0; at < direct.size(); ++at) differing += direct[at] != listed[at];
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
