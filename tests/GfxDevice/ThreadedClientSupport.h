#pragma once
#include <atomic>
// The threaded client over a recording back end: the back-end hooks make a recording device for
// renderer 11 (one refusing colour surfaces wider than 4096, so that a failed creation can be seen), and
// one scripted run of operations that exercises every way a command travels (plain fields, proxies,
// inline and streamed bulk data, names, waits for the worker).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace threaded_test {

class RecordingBackEnd : public RecordingGfxDevice {
 public:
  RecordingBackEnd() { SetRenderer(11); }
  bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, GfxRenderTextureFormat format) override {
    RecordingGfxDevice::CreateColorRenderSurfacePlatform(surface, format);
    return surface->width <= 4096;
  }
  // A device that cannot draw now (a lost context), as the render thread sees it.
  bool IsValidState() const override { return usable.load(std::memory_order_acquire); }
  std::atomic<bool> usable{true};
};

inline GfxDevice* MakeRecordingBackEnd(int) {
  return NewObjectWithLabel<RecordingBackEnd>(kMemGfxDevice, __FILE__, __LINE__);
}

class BackEndScope {
 public:
  explicit BackEndScope(GfxDevice* (*make)(int) = &MakeRecordingBackEnd) {
    GfxBackEndHooks hooks;
    hooks.createGLESDevice = make;
    SetGfxBackEndHooks(hooks);
  }
  ~BackEndScope() { SetGfxBackEndHooks({}); }
};

// A back end that takes prepared shader values, as the OpenGL ES device does, and leaves every other
// operation to a recording device inside it: the value bytes of each pass it is given (the first
// keptValueBytes of the vertex stage's) are kept in order, for tests of what a display-list call patches.
class ThreadableRecordingBackEnd : public GfxThreadableDevice {
 public:
  ThreadableRecordingBackEnd() {
    SetRenderer(11);
    MarkThreadable();
  }
  // What the base made through the inner device goes before the inner device does.
  ~ThreadableRecordingBackEnd() override {
    ReleaseImmediateAndDefaultBuffers();
    ReleaseDynamicVBO();
  }
#define ORVEX_GFX_PURE(result, name, parameters, arguments) \
  result name parameters override { return m_Inner.name arguments; }
#define ORVEX_GFX_PURE_CONST(result, name, parameters, arguments) \
  result name parameters const override { return m_Inner.name arguments; }
// The threadable base refuses it already.
#define ORVEX_GFX_PURE_MAIN_THREAD_ONLY(result, name, parameters, arguments)
#include "Runtime/GfxDevice/GfxDeviceOperations.inc"
#undef ORVEX_GFX_PURE
#undef ORVEX_GFX_PURE_CONST
#undef ORVEX_GFX_PURE_MAIN_THREAD_ONLY
  void SetRunningOnRenderThread(bool) override {}
  void SetShadersThreadable(const GpuProgram* const*, const GpuProgramParameters* const*,
                            const uint8_t* const* parameterBuffers) override {
    const uint8_t* values = parameterBuffers[kShaderVertex];
    passes.emplace_back(values, values + keptValueBytes);
  }
  RecordingGfxDevice& Inner() { return m_Inner; }

  size_t keptValueBytes = 0;
  std::vector<std::vector<uint8_t>> passes;  // written by the render thread, read once it finished

 private:
  RecordingGfxDevice m_Inner;
};

inline GfxDevice* MakeThreadableBackEnd(int) {
  return NewObjectWithLabel<ThreadableRecordingBackEnd>(kMemGfxDevice, __FILE__, __LINE__);
}

// The operations the client serves from its own base state: the real device never hears of them, while
// a device driven directly logs them (and what they call inside). Also the two questions the client
// asks the real device itself to keep its mirror (the device projection, the probe key).
inline bool IsServedByTheClient(const std::string& call) {
  static const char* const kNames[] = {
      "CreateTextureID",          "FreeTextureID",          "CreateComputeBufferID",     "FreeComputeBufferID",
      "CreateRenderColorSurface", "CreateRenderDepthSurface", "DestroyRenderSurface",    "GetRenderSurfaceRecordSize",
      "GetBackBufferColorSurface", "GetBackBufferDepthSurface", "AcquireThreadOwnership", "ReleaseThreadOwnership",
      "CalculateDeviceProjectionMatrix", "GetProbeCacheKey"};
  for (const char* name : kNames)
    if (call.compare(0, std::strlen(name) + 1, std::string(name) + "(") == 0) return true;
  return false;
}

inline std::vector<std::string> RealDeviceCalls(const RecordingGfxDevice& device) {
  std::vector<std::string> calls;
  for (const std::string& call : device.GetCalls())
    if (!IsServedByTheClient(call)) calls.push_back(call);
  return calls;
}

// Where two call logs part, for the failure message.
inline std::string FirstDifference(const std::vector<std::string>& got, const std::vector<std::string>& expected) {
  for (size_t i = 0; i < got.size() || i < expected.size(); ++i) {
    const std::string a = i < got.size() ? got[i] : "(end)";
    const std::string b = i < expected.size() ? expected[i] : "(end)";
    if (a != b) return "call " + std::to_string(i) + ": got " + a + ", expected " + b;
  }
  return "";
}

// What the script read back, to compare between the ways of driving a device.
struct ScriptResults {
  std::vector<uint8_t> computeBytes;
  bool screenshot = true;
  int32_t hugeSurfaceFlags = 0;
};

// One frame touching every kind of command. The big upload is 5 MiB: more than half the ring, so it
// passes in pieces.
inline ScriptResults DriveDevice(GfxDevice& device, int frame = 0) {
  ScriptResults results;
  device.BeginFrame();
  device.InvalidateState();
  device.SetDeviceParam(3 + frame);
  BlendStateDesc blend;
  blend.srcBlend = kBlendSrcAlpha;
  blend.dstBlend = kBlendOneMinusSrcAlpha;
  device.SetBlendState(device.CreateBlendState(blend));
  StencilStateDesc stencil;
  stencil.stencilEnable = 1;
  device.SetStencilState(device.CreateStencilState(stencil), 3);
  RasterStateDesc raster;
  raster.depthBias = 2;
  device.SetRasterState(device.CreateRasterState(raster));
  device.SetSRGBWrite(true);
  device.SetUserBackfaceMode(true);
  device.SetForcedCullMode(kCullFront);
  device.SetWireframe(false);
  device.SetInvertProjectionMatrix(frame % 2 == 0);
  Matrix4x4f matrix = Matrix4x4f::identity;
  matrix[12] = 2.0f + static_cast<float>(frame);
  device.SetWorldMatrix(matrix);
  device.SetViewMatrix(matrix);
  device.SetProjectionMatrix(matrix);
  device.SetLODFadeValue(0.5f);
  device.SetNegativeScaleBackface(true);
  device.SetViewport({1, 2, 30, 40});
  device.SetScissorRect({0, 0, 8, 8});
  device.DisableScissor();
  device.Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);

  // Fixed IDs: the process-wide counters would give every run other numbers in the log.
  const TextureID small = 100001;
  std::vector<uint8_t> pixels(4 * 4 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + frame);
  device.UploadTexture2D(small, 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 3, 0, 0);
  const TextureID big = 100002;
  std::vector<uint8_t> bigPixels(1024 * 1280 * 4, static_cast<uint8_t>(frame));
  device.UploadTexture2D(big, 2, bigPixels.data(), bigPixels.size(), 1024, 1280, 4, 1, 3, 0, 0);
  device.UploadTextureSubData2D(small, pixels.data(), 16, 0, 1, 1, 2, 2, 4, 0);
  const GfxTextureParam textures[2] = {{0, 0, small}, {1, 1, big}};
  device.SetTextures(kShaderFragment, 2, textures);
  device.SetTextureParams(small, 2, 1, 0, 1, 0.5f, false, 0, -1);

  GfxBuffer* vertices = device.CreateVertexBuffer();
  const float positions[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
  device.UpdateBuffer(vertices, 0, 0, sizeof(positions), positions, 0);
  void* mapped = device.BeginBufferWrite(vertices, 0, sizeof(positions));
  if (mapped != nullptr) std::memcpy(mapped, positions, sizeof(positions));
  device.EndBufferWrite(vertices, sizeof(positions));
  GfxBuffer* indices = device.CreateIndexBuffer();
  const uint16_t triangle[3] = {0, 1, 2};
  device.UpdateBuffer(indices, 0, 0, sizeof(triangle), triangle, 0);
  VertexChannelsInfo layout{};
  layout.channels[0] = {0, 0, kChannelFormatFloat, 3};
  VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
  const VertexStream streams[1] = {{vertices, 12}};
  const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 4, 0};
  ChannelAssigns channels;
  channels.Bind(kShaderChannelVertex, 0);
  device.DrawBuffers(indices, streams, 1, &range, 1, declaration, channels);
  device.AddDrawCallStats(1, 3, 1);
  device.AddSetPassCallStats();

  RenderSurfaceBase* color = device.CreateRenderColorSurface(100003, 16, 16, 1, 1, 2, 0, 0);
  RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, 16, 16, 1, 2, 2, 0);
  RenderSurfaceBase* huge = device.CreateRenderColorSurface(100004, 8192, 4, 1, 1, 2, 0, 0);
  RenderTargetSetup setup;
  std::memset(&setup, 0, sizeof(setup));
  setup.color[0] = color;
  setup.depth = depth;
  setup.colorCount = 1;
  setup.cubemapFace = -1;
  device.SetRenderTargets(setup);
  device.ImmediateBegin(kPrimitiveTriangles, nullptr);
  device.ImmediateColor(1, 1, 1, 1);
  device.ImmediateVertex(0, 0, 0);
  device.ImmediateVertex(1, 0, 0);
  device.ImmediateVertex(0, 1, 0);
  device.ImmediateEnd();
  std::vector<uint8_t> shot(16 * 16 * 4);
  results.screenshot = device.CaptureScreenshot(0, 0, 16, 16, shot.data());
  device.GrabIntoRenderTexture(color, nullptr, 0, 0, 8, 8);
  device.DiscardContents(color);
  device.SetTextureName(small, "small");
  device.SetBufferName(vertices, "quad vertices");
  device.SetRenderSurfaceName(color, "colour");

  const ComputeBufferID compute = 100005;
  device.CreateComputeBuffer(compute, 4, 4, 0);
  const uint32_t words[4] = {11, 22, 33, static_cast<uint32_t>(frame)};
  device.SetComputeBufferData(compute, words, sizeof(words));
  results.computeBytes.resize(sizeof(words));
  device.GetComputeBufferData(compute, results.computeBytes.data(), results.computeBytes.size());
  device.SetRandomWriteTargetBuffer(1, compute);
  device.ClearRandomWriteTargets();
  device.DestroyComputeBuffer(compute);
  device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
  device.IssuePluginEvent(7);
  device.SetGlobalDepthBias(1.0f, 2.0f);
  device.BeginDisplay(0);

  std::memset(&setup, 0, sizeof(setup));
  setup.colorCount = 1;
  setup.cubemapFace = -1;
  device.SetRenderTargets(setup);
  device.DestroyRenderSurface(color);
  device.DestroyRenderSurface(depth);
  results.hugeSurfaceFlags = huge->flags;
  device.DestroyRenderSurface(huge);
  device.DeleteBuffer(vertices);
  device.DeleteBuffer(indices);
  device.DeleteTexture(small);
  device.DeleteTexture(big);
  device.ResetFrameStats();
  device.BeginFrameStats();
  device.EndFrameStats();
  device.EndFrame();
  device.PresentFrame();
  device.FinishRendering();
  return results;
}

}  // namespace threaded_test
