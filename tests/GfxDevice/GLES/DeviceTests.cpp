// The OpenGL ES device on llvmpipe, made by the start-up's InitializeGfxDevice: its creation and
// events, a frame drawn into the display checked against an independent numpy model, the calls a
// repeated frame makes, render surfaces (framebuffers per key, a 4x multisampled resolve, destroying
// the active target) and the blit helper through the device.
#include <EGL/egl.h>

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "tests/Common/BuildPaths.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::ColorProgram;
using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;
using gles_test::BarrierLog;
using gles_test::PositionMesh;

// Counts every call through the API layer's entry-point table while in scope; its thunks are numbered
// by this unit's counter.
class CallCounter {
  static constexpr int kBase = __COUNTER__ + 1;

 public:
  explicit CallCounter(ApiLayerGLES& api) : m_Api(api) {
    s_Counts.fill(0);
#define ORVEX_GL(slot, type, name) Wrap<__COUNTER__>(api.gl.slot, #slot);
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.inc"
#undef ORVEX_GL
    m_Saved = m_Originals;
  }
  ~CallCounter() {
#define ORVEX_GL(slot, type, name) Restore(m_Api.gl.slot);
#include "Runtime/GfxDevice/GLES/GLESEntryPoints.inc"
#undef ORVEX_GL
  }
  void Reset() { s_Counts.fill(0); }
  // Every function called at least once, by slot name, with its count.
  std::map<std::string, int> Calls() const {
    std::map<std::string, int> calls;
    for (size_t i = 0; i < s_Names.size(); ++i)
      if (s_Counts[i] != 0) calls[s_Names[i]] = s_Counts[i];
    return calls;
  }

 private:
  static constexpr size_t kSlots = 512;
  template <int Index, class Result, class... Args>
  struct Thunk {
    static inline Result (*real)(Args...) = nullptr;
    static Result Call(Args... args) {
      ++s_Counts[Index - kBase];
      return real(args...);
    }
  };
  template <int Index, class Result, class... Args>
  void Wrap(Result (*&slot)(Args...), const char* name) {
    static_assert(Index - kBase < static_cast<int>(kSlots));
    m_Originals.push_back(reinterpret_cast<void*>(slot));
    if (static_cast<size_t>(Index - kBase) >= s_Names.size()) s_Names.resize(Index - kBase + 1);
    s_Names[Index - kBase] = name;
    if (slot == nullptr) return;
    Thunk<Index, Result, Args...>::real = slot;
    slot = &Thunk<Index, Result, Args...>::Call;
  }
  template <class Function>
  void Restore(Function& slot) {
    slot = reinterpret_cast<Function>(m_Saved[m_Restored++]);
  }

  static inline std::array<int, kSlots> s_Counts{};
  static inline std::vector<std::string> s_Names;
  ApiLayerGLES& m_Api;
  std::vector<void*> m_Originals;
  std::vector<void*> m_Saved;
  size_t m_Restored = 0;
};

std::vector<std::pair<int, int>> gEvents;
void RecordEvent(int eventType, int renderer) { gEvents.emplace_back(eventType, renderer); }

TEST(GLESDeviceCreation, TheRendererAndTheSelectionGiveTheLevel) {
  struct Case {
    int renderer, selection, level;
  };
  const Case cases[] = {{11, 3, 2}, {11, 6, 4}, {11, 2, 1}, {11, 4, 3}, {11, 5, 4}, {11, 0, 4},
                        {17, 3, 13}, {8, 3, 1},  {16, 3, 0}, {4, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(GLESLevelForRenderer(c.renderer, c.selection), c.level) << c.renderer << " " << c.selection;
}

TEST(GLESDeviceCreation, SelectionsThreeAndSixMakeLevelsTwoAndFourWithTheirEvents) {
  for (const auto& [selection, level] : {std::pair{3, 2}, std::pair{6, 4}}) {
    gEvents.clear();
    GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Register(&RecordEvent);
    {
      LogCapture capture;
      // The start-up's renderer switch knows selections 2 to 4; the level rule reads the selection itself.
      DeviceFixture fixture(selection, kDeviceDisplaySize, selection != 3);
      ORVEX_REQUIRE_DEVICE(fixture);
      EXPECT_TRUE(HasGfxDevice());
      EXPECT_EQ(&GetGfxDevice(), fixture.device);
      EXPECT_EQ(fixture.device->GetDeviceLevel(), level);
      EXPECT_EQ(fixture.device->GetRenderer(), 11);
      EXPECT_TRUE(fixture.device->IsThreadable());
      EXPECT_EQ(gEvents, (std::vector<std::pair<int, int>>{{0, 11}}));
      EXPECT_TRUE(capture.Contains("OPENGL LOG: Creating OpenGL ES 3.")) << capture.All();
      EXPECT_NE(fixture.device->GetBackBufferColorSurface(), nullptr);
      EXPECT_EQ(fixture.device->GetActiveRenderColorSurface(0), fixture.device->GetBackBufferColorSurface());
      EXPECT_EQ(fixture.device->GetCurrentTargetWidth(), kDeviceDisplaySize);
    }
    EXPECT_EQ(gEvents, (std::vector<std::pair<int, int>>{{0, 11}, {1, 11}}));
    GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Unregister(&RecordEvent);
  }
}

// A platform that gives no GL context gives no device (and no device event), rather than a device that
// calls through null entry points.
TEST(GLESDeviceCreation, WithoutAContextThereIsNoDevice) {
  GetGraphicsCaps().InitDefaults();
  SetGLESContextHooks(GLESContextHooks());
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  gEvents.clear();
  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Register(&RecordEvent);
  EXPECT_EQ(InitializeGfxDevice(0), nullptr);
  EXPECT_FALSE(HasGfxDevice());
  EXPECT_TRUE(gEvents.empty());
  GetGlobalCallbacks().GraphicsDeviceEventCallbacks.Unregister(&RecordEvent);
  SetPlatformRenderingSelection(0);
  SetGfxBackEndHooks(GfxBackEndHooks());
  GetGraphicsCaps().InitDefaults();
}

// Pixels to clip space on the 64x64 display.
float ClipX(float px) { return px / (kDeviceDisplaySize / 2.0f) - 1.0f; }
std::vector<float> ClipTriangle(const float (&pixels)[6]) {
  std::vector<float> out;
  for (int v = 0; v < 3; ++v) out.insert(out.end(), {ClipX(pixels[v * 2]), ClipX(pixels[v * 2 + 1]), 0.5f});
  return out;
}

// The frame the checks draw: a clear, an opaque triangle, then a quad of two triangles added on top.
// Colours are exact in 8 bits (n/255), and no pixel centre lies on an edge (the model checks).
// Every vertex sits a quarter pixel past a whole pixel and no edge's (dx - dy) is a multiple of 4, so
// each edge misses every pixel centre by a quarter in the edge function, exactly in GL's fixed point.
constexpr float kTriangle[6] = {5.25f, 7.25f, 58.25f, 13.25f, 30.25f, 55.25f};
constexpr float kQuad[4] = {20.25f, 18.25f, 45.25f, 40.25f};  // left, bottom, right, top
const float kClear[4] = {51 / 255.0f, 102 / 255.0f, 153 / 255.0f, 1.0f};
const float kTriangleColor[4] = {255 / 255.0f, 128 / 255.0f, 0.0f, 1.0f};
const float kQuadColor[4] = {0.0f, 64 / 255.0f, 32 / 255.0f, 0.0f};

struct FrameScene {
  explicit FrameScene(GfxDeviceGLES& device) : device(device), mesh(device, Vertices(), {3, 4, 5, 3, 5, 6}) {
    BlendStateDesc add;
    add.srcBlend = add.dstBlend = add.srcBlendAlpha = add.dstBlendAlpha = kBlendOne;
    additive = device.CreateBlendState(add);
    opaque = device.CreateBlendState(BlendStateDesc());
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    raster = device.CreateRasterState(noCull);
    // Depth written and always passing: the clear's own depth state is the same record.
    DepthStateDesc always;
    always.depthWrite = 1;
    always.depthFunc = kFuncAlways;
    depth = device.CreateDepthState(always);
  }
  static std::vector<float> Vertices() {
    std::vector<float> v = ClipTriangle(kTriangle);
    const float corners[8] = {kQuad[0], kQuad[1], kQuad[2], kQuad[1], kQuad[2], kQuad[3], kQuad[0], kQuad[3]};
    for (int c = 0; c < 4; ++c) v.insert(v.end(), {ClipX(corners[c * 2]), ClipX(corners[c * 2 + 1]), 0.5f});
    return v;
  }
  // blended: the quad is added on top; otherwise it is drawn opaque in the triangle's colour.
  void Draw(bool blended) {
    device.BeginFrame();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetRasterState(raster);
    device.SetDepthState(depth);
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(kClear[0], kClear[1], kClear[2], kClear[3]), 1.0f, 0);
    device.SetBlendState(opaque);
    program.Apply(device, kTriangleColor);
    device.SetWorldMatrix(Matrix4x4f::identity);
    mesh.Draw(program.program.GetChannels(), {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0}, false);
    if (blended) {
      device.SetBlendState(additive);
      program.Apply(device, kQuadColor);
    }
    device.SetWorldMatrix(Matrix4x4f::identity);
    mesh.Draw(program.program.GetChannels(), {kPrimitiveTriangles, 0, 6, 0, 0, 7, 0}, true);
    device.EndFrame();
    device.PresentFrame();
  }

  GfxDeviceGLES& device;
  ColorProgram program;
  PositionMesh mesh;
  DeviceBlendState* additive;
  DeviceBlendState* opaque;
  DeviceRasterState* raster;
  DeviceDepthState* depth;
};

std::string RunPython(const std::string& script, const std::string& arguments) {
  const std::string command =
      std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir + "/GfxDevice/GLES/" + script + " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "could not run python";
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) output += line;
  const int status = pclose(pipe);
  return status == 0 ? std::string() : "python failed (" + std::to_string(status) + "): " + output;
}

void WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

TEST(GLESDeviceFrame, ATriangleAndAnAddedQuadMatchTheNumpyModel) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  FrameScene scene(device);
  ASSERT_TRUE(scene.program.program.IsSupported());
  scene.Draw(true);
  std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
  // The screenshot reads what the display framebuffer holds.
  std::vector<uint8_t> display;
  ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&display));
  EXPECT_EQ(display, pixels);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, 2);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.primitives, 3);

  const std::string base = testing::TempDir() + "gles_device_frame";
  WriteFile(base + ".pixels", pixels.data(), pixels.size());
  std::ostringstream scene_text;
  scene_text << kClear[0] << " " << kClear[1] << " " << kClear[2] << " " << kClear[3] << "\n";
  auto triangle = [&](const char* mode, const float* color, float x0, float y0, float x1, float y1, float x2, float y2) {
    scene_text << "triangle " << mode;
    for (int i = 0; i < 4; ++i) scene_text << " " << color[i];
    scene_text << " " << x0 << " " << y0 << " " << x1 << " " << y1 << " " << x2 << " " << y2 << "\n";
  };
  scene_text.precision(9);
  triangle("replace", kTriangleColor, kTriangle[0], kTriangle[1], kTriangle[2], kTriangle[3], kTriangle[4], kTriangle[5]);
  triangle("add", kQuadColor, kQuad[0], kQuad[1], kQuad[2], kQuad[1], kQuad[2], kQuad[3]);
  triangle("add", kQuadColor, kQuad[0], kQuad[1], kQuad[2], kQuad[3], kQuad[0], kQuad[3]);
  std::ofstream(base + ".scene") << scene_text.str();
  EXPECT_EQ(RunPython("device_frame_check.py", base + " " + std::to_string(kDeviceDisplaySize)), "") << base;
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The second of two identical frames sends only what a frame must: the clear, each draw with its
// matrix, the end-of-frame invalidate of depth and stencil and the buffer pool's fence poll.
TEST(GLESDeviceFrame, ASecondIdenticalFrameMakesOnlyThePerFrameCalls) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  FrameScene scene(device);
  CallCounter counter(device.Api());
  scene.Draw(false);
  counter.Reset();
  scene.Draw(false);
  std::map<std::string, int> expected = {
      {"ClearColor", 1}, {"ClearDepthf", 1},    {"Clear", 1},     {"UniformMatrix4fv", 2}, {"DrawArrays", 1},
      {"DrawElements", 1}, {"InvalidateFramebuffer", 1}, {"FenceSync", 1}, {"ClientWaitSync", 1}};
  std::map<std::string, int> calls = counter.Calls();
  // The fence of the frame before is deleted once the poll finds it done, which it may not yet be.
  if (calls.count("DeleteSync") != 0) expected["DeleteSync"] = 1;
  EXPECT_EQ(calls, expected);
}

TEST(GLESDeviceFrame, DrawStatisticsCountQuadsAsTwoTrianglesAndShortStripsAsNone) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  FrameScene scene(device);
  scene.program.Apply(device, kTriangleColor);
  device.ResetFrameStats();
  scene.mesh.Draw(scene.program.program.GetChannels(), {kPrimitiveQuads, 0, 6, 0, 0, 7, 0}, true);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.primitives, 2);
  scene.mesh.Draw(scene.program.program.GetChannels(), {kPrimitiveTriangleStrip, 0, 0, 0, 0, 2, 0}, false);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.primitives, 2);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, 2);
}

// A draw sends the built-in matrices only when one changed since the draw before (or the program did); a
// query of the world-view product in between must not make the next draw skip the new world matrix.
TEST(GLESDeviceFrame, MatricesReachGLOnlyAfterTheyChange) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  FrameScene scene(device);
  device.BeginFrame();
  device.SetRasterState(scene.raster);
  device.SetDepthState(scene.depth);
  device.SetBlendState(scene.opaque);
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(Matrix4x4f::identity);
  scene.program.Apply(device, kTriangleColor);
  CallCounter counter(device.Api());
  const DrawBuffersRange triangle = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0};
  Matrix4x4f offScreen = Matrix4x4f::identity;
  offScreen.SetTranslate(Vector3f(4.0f, 0.0f, 0.0f));
  struct Step {
    const char* what;
    std::function<void()> change;
    int uploads;
  };
  const Step steps[] = {
      {"the first draw of the program", [] {}, 1},
      {"nothing changed", [] {}, 0},
      {"the projection set again", [&] { device.SetProjectionMatrix(Matrix4x4f::identity); }, 1},
      {"nothing changed after the projection", [] {}, 0},
      {"the world moved, then the world-view product was asked for",
       [&] {
         device.SetWorldMatrix(offScreen);
         (void)device.GetWorldViewMatrix();
       },
       1},
  };
  for (const Step& step : steps) {
    step.change();
    counter.Reset();
    scene.mesh.Draw(scene.program.program.GetChannels(), triangle, false);
    const std::map<std::string, int> calls = counter.Calls();
    EXPECT_EQ(calls.count("UniformMatrix4fv") != 0 ? calls.at("UniformMatrix4fv") : 0, step.uploads) << step.what;
    EXPECT_EQ(device.DirtyMatrixBits(), 0u) << step.what;
  }
  // The last draw went off the display: the triangle's middle keeps the clear colour drawn first.
  device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
  scene.mesh.Draw(scene.program.program.GetChannels(), triangle, false);
  std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
  EXPECT_EQ(pixels[(25 * kDeviceDisplaySize + 31) * 4], 0);
  device.SetWorldMatrix(Matrix4x4f::identity);
  scene.mesh.Draw(scene.program.program.GetChannels(), triangle, false);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
  EXPECT_EQ(pixels[(25 * kDeviceDisplaySize + 31) * 4], 255);
  device.EndFrame();
}

RenderSurfaceBase* ColorSurface(GfxDevice& device, TextureID texture, int size, int samples, int dimension = 2) {
  return device.CreateRenderColorSurface(texture, size, size, samples, 1, dimension, 0, 0);
}

RenderTargetSetup TargetSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr, int face = -1) {
  RenderTargetSetup setup;
  std::memset(&setup, 0, sizeof(setup));
  setup.color[0] = color;
  setup.depth = depth;
  setup.colorCount = 1;
  setup.cubemapFace = face;
  return setup;
}

TEST(GLESRenderSurfaces, FramebuffersAreMadeOncePerKeyTwoCubeFacesMakingTwo) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  RenderSurfaceBase* cube = ColorSurface(device, device.CreateTextureID(), 16, 1, 4);
  const size_t before = device.Framebuffers().FramebufferCount();
  const int changes = device.GetFrameStats().GetCounters().renderTargetChanges;
  device.SetRenderTargets(TargetSetup(cube, nullptr, 0));
  device.SetRenderTargets(TargetSetup(cube, nullptr, 1));
  EXPECT_EQ(device.Framebuffers().FramebufferCount(), before + 2);
  EXPECT_EQ(device.GetFrameStats().GetCounters().renderTargetChanges, changes + 2);
  // Asking for the pending target again costs nothing, unless the force bit asks for it.
  device.SetRenderTargets(TargetSetup(cube, nullptr, 1));
  EXPECT_EQ(device.GetFrameStats().GetCounters().renderTargetChanges, changes + 2);
  RenderTargetSetup forced = TargetSetup(cube, nullptr, 1);
  forced.flags = 4;
  device.SetRenderTargets(forced);
  EXPECT_EQ(device.GetFrameStats().GetCounters().renderTargetChanges, changes + 3);
  device.SetRenderTargets(TargetSetup(cube, nullptr, 0));
  EXPECT_EQ(device.Framebuffers().FramebufferCount(), before + 2);
  device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
  GLint status = 0;
  status = static_cast<GLint>(device.Api().gl.CheckFramebufferStatus(GL_FRAMEBUFFER));
  EXPECT_EQ(status, GL_FRAMEBUFFER_COMPLETE);
  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  device.DestroyRenderSurface(cube);
  EXPECT_EQ(device.Framebuffers().FramebufferCount(), before);
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A framebuffer takes the debug label its attachments share, read back from the GL objects, and none
// when they disagree, when one is unnamed or while labels are off; a label is read up to 128 characters.
// The entry-point loader finds only what the process exports, which leaves Mesa's label extension out, so
// the test hands the API layer Mesa's own label functions: the labels live in the driver.
TEST(GLESRenderSurfaces, AFramebufferTakesTheLabelItsAttachmentsShare) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  GLESEntryPoints& gl = device.Api().gl;
  GraphicsCapsGLES& caps = GetGraphicsCaps().gles;
  struct Restore {
    GLESEntryPoints& gl;
    GraphicsCapsGLES& caps;
    const GLESEntryPoints savedGL = gl;
    const GraphicsCapsGLES savedCaps = caps;
    ~Restore() { gl = savedGL, caps = savedCaps; }
  } restore{gl, caps};
  gl.LabelObject = reinterpret_cast<decltype(gl.LabelObject)>(eglGetProcAddress("glLabelObjectEXT"));
  gl.GetObjectLabelEXT = reinterpret_cast<decltype(gl.GetObjectLabelEXT)>(eglGetProcAddress("glGetObjectLabelEXT"));
  ASSERT_NE(gl.LabelObject, nullptr);
  ASSERT_NE(gl.GetObjectLabelEXT, nullptr);
  caps.hasKHRDebug = false;

  const std::string longName(200, 'n');
  struct Case {
    const char* what;
    bool colorRenderbuffer;
    std::string colorName;
    bool depth;
    std::string depthName;
    bool labelsOn;  // while the framebuffer is made
    std::string expected;
  };
  const Case cases[] = {
      {"texture and renderbuffer named alike", false, "Shadow", true, "Shadow", true, "Shadow"},
      {"names differ", false, "Shadow", true, "Other", true, ""},
      {"depth unnamed", false, "Shadow", true, "", true, ""},
      {"a renderbuffer alone", true, "Scratch", false, "", true, "Scratch"},
      {"a name longer than a label is read", false, longName, true, longName, true, std::string(128, 'n')},
      {"labels off", false, "Shadow", true, "Shadow", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caps.hasDebugLabel = true;
    RenderSurfaceBase* color =
        ColorSurface(device, c.colorRenderbuffer ? TextureID(0) : device.CreateTextureID(), 8, 1);
    RenderSurfaceBase* depth = c.depth ? device.CreateRenderDepthSurface(0, 8, 8, 1, 2, 2, 0) : nullptr;
    ASSERT_NE(color, nullptr);
    if (!c.colorName.empty()) device.SetRenderSurfaceName(color, c.colorName.c_str());
    if (depth != nullptr && !c.depthName.empty()) device.SetRenderSurfaceName(depth, c.depthName.c_str());
    caps.hasDebugLabel = c.labelsOn;
    const RenderTargetSetup setup = TargetSetup(color, depth);
    device.SetRenderTargets(setup);
    const GLuint framebuffer = device.Framebuffers().GetFramebuffer(setup);
    ASSERT_NE(framebuffer, 0u);
    char label[256] = {};
    GLsizei length = -1;
    gl.GetObjectLabelEXT(GL_FRAMEBUFFER, framebuffer, sizeof(label), &length, label);
    EXPECT_EQ(std::string(label, std::max(length, 0)), c.expected);
    device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.DestroyRenderSurface(color);
    if (depth != nullptr) device.DestroyRenderSurface(depth);
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// After a lost context the device asks the layers above to upload every texture again and then to
// release every render texture, and reports that shaders cannot be reloaded.
std::vector<std::string> gReloadSteps;

TEST(GLESDeviceLostContext, ReloadingResourcesReloadsTexturesThenReleasesRenderTextures) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  const GfxDevicePlayerHooks saved = GetGfxDevicePlayerHooks();
  GfxDevicePlayerHooks hooks = saved;
  hooks.reloadAllTextures = [] { gReloadSteps.push_back("textures"); };
  hooks.releaseAllRenderTextures = [] { gReloadSteps.push_back("render textures"); };
  SetGfxDevicePlayerHooks(hooks);
  gReloadSteps.clear();
  // A module's own buffer, given back from the graphics callbacks: it must reach the pools before their
  // names are forgotten, or the dead context's name would be handed out again.
  static GfxBuffer* moduleBuffer = nullptr;
  moduleBuffer = device.CreateVertexBuffer();
  const uint8_t bytes[64] = {};
  device.UpdateBuffer(moduleBuffer, 1, 0, sizeof(bytes), bytes, 0);
  static GfxDevice* releasing = nullptr;
  releasing = &device;
  const GraphicsCallbackArray::Function release = [] {
    gReloadSteps.push_back("modules");
    releasing->DeleteBuffer(moduleBuffer);
  };
  GetGraphicsCallbackArray().Register(release);
  {
    LogCapture log;
    device.ReloadResources();
    EXPECT_TRUE(log.Contains("Cannot reload shaders on this platform"));
  }
  GetGraphicsCallbackArray().Unregister(release);
  SetGfxDevicePlayerHooks(saved);
  EXPECT_EQ(gReloadSteps, (std::vector<std::string>{"modules", "textures", "render textures"}));
  // A buffer of the same size made afterwards takes a name of the live context and can be written.
  GfxBuffer* again = device.CreateVertexBuffer();
  device.UpdateBuffer(again, 1, 0, sizeof(bytes), bytes, 0);
  void* mapped = device.BeginBufferWrite(again, 0, sizeof(bytes));
  EXPECT_NE(mapped, nullptr);
  device.EndBufferWrite(again, mapped != nullptr ? sizeof(bytes) : 0);
  device.DeleteBuffer(again);
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLESRenderSurfaces, DestroyingTheActiveTargetWarnsOnceAndFallsBackToTheBackBuffer) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  RenderSurfaceBase* color = ColorSurface(device, device.CreateTextureID(), 8, 1);
  RenderSurfaceBase* other = ColorSurface(device, device.CreateTextureID(), 8, 1);
  device.SetRenderTargets(TargetSetup(color));
  LogCapture capture;
  device.DestroyRenderSurface(other);
  EXPECT_FALSE(capture.Contains("Destroying active render texture")) << capture.All();
  device.DestroyRenderSurface(color);
  const std::string all = capture.All();
  const std::string message = "RenderTexture warning: Destroying active render texture. Switching to main context.";
  const size_t first = all.find(message);
  ASSERT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find(message, first + 1), std::string::npos) << all;
  EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
  // The next clear and draw go to the display.
  device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
  std::vector<uint8_t> display;
  ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&display));
  EXPECT_EQ(display[0], 0);
  EXPECT_EQ(display[1], 255);
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A 4x multisampled surface with the triangle drawn into it, resolved into a texture: pixels wholly
// inside or outside are the two colours, and edge pixels are mixtures, which only samples make.
TEST(GLESRenderSurfaces, AFourTimesMultisampledSurfaceResolvesIntoATexture) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  ASSERT_GE(GetGraphicsCaps().gles.maxSamples, 4);
  FrameScene scene(device);
  RenderSurfaceBase* msaa = ColorSurface(device, 0, kDeviceDisplaySize, 4);
  ASSERT_NE(static_cast<RenderSurfaceGLES*>(msaa)->renderbuffer, 0u);
  EXPECT_EQ(msaa->samples, 4);
  RenderSurfaceBase* resolved = ColorSurface(device, device.CreateTextureID(), kDeviceDisplaySize, 1);
  device.SetRenderTargets(TargetSetup(msaa));
  device.SetRasterState(scene.raster);
  device.SetDepthState(scene.depth);
  device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1, 0);
  device.SetBlendState(scene.opaque);
  const float white[4] = {1, 1, 1, 1};
  scene.program.Apply(device, white);
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(Matrix4x4f::identity);
  scene.mesh.Draw(scene.program.program.GetChannels(), {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0}, false);
  // Reading the multisampled target back resolves it on the way.
  Image direct(kDeviceDisplaySize, kDeviceDisplaySize, kTexFormatRGBA32);
  ASSERT_TRUE(device.ReadbackImage(direct, 0, 0, kDeviceDisplaySize, kDeviceDisplaySize, 0, 0));
  device.ResolveColorSurface(msaa, resolved);
  device.SetRenderTargets(TargetSetup(resolved));
  Image image(kDeviceDisplaySize, kDeviceDisplaySize, kTexFormatRGBA32);
  ASSERT_TRUE(device.ReadbackImage(image, 0, 0, kDeviceDisplaySize, kDeviceDisplaySize, 0, 0));
  const size_t bytes = static_cast<size_t>(kDeviceDisplaySize) * kDeviceDisplaySize * 4;
  EXPECT_EQ(std::memcmp(direct.GetImageData(), image.GetImageData(), bytes), 0);
  int white_pixels = 0, black_pixels = 0, mixed = 0;
  for (int y = 0; y < kDeviceDisplaySize; ++y)
    for (int x = 0; x < kDeviceDisplaySize; ++x) {
      const uint8_t r = image.GetRowPtr(y)[x * 4];
      if (r == 255) ++white_pixels;
      else if (r == 0) ++black_pixels;
      else ++mixed;
    }
  EXPECT_GT(white_pixels, 600);
  EXPECT_GT(black_pixels, 1500);
  EXPECT_GT(mixed, 40) << "no partly covered pixels: the surface was not multisampled";
  EXPECT_EQ(image.GetRowPtr(30)[30 * 4], 255);
  EXPECT_EQ(image.GetRowPtr(2)[2 * 4], 0);
  // A resolve of a depth surface or of nothing is refused with its warning.
  LogCapture capture;
  RenderSurfaceBase* depth = device.CreateRenderDepthSurface(0, 8, 8, 1, 2, 2, 0);
  device.ResolveColorSurface(depth, resolved);
  EXPECT_TRUE(capture.Contains("RenderTexture: Resolving non-color surfaces.")) << capture.All();
  device.ResolveColorSurface(resolved, msaa);
  EXPECT_TRUE(capture.Contains("RenderTexture: Resolving NULL buffers.")) << capture.All();
  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  device.DestroyRenderSurface(depth);
  device.DestroyRenderSurface(resolved);
  device.DestroyRenderSurface(msaa);
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A 4x4 texture uploaded through the device and copied by the blit helper into a 4x4 render texture
// comes back byte for byte.
TEST(GLESRenderSurfaces, TheBlitHelperCopiesAFourByFourTextureExactly) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  std::vector<uint8_t> texels(4 * 4 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 53 + 7) & 0xFF);
  const TextureID source = device.CreateTextureID();
  ASSERT_TRUE(device.UploadTexture2D(source, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0));
  RenderSurfaceBase* target = ColorSurface(device, device.CreateTextureID(), 4, 1);
  device.SetRenderTargets(TargetSetup(target));
  BlitHelperGLES& blit = GetBlitHelperGLES(device);
  ASSERT_TRUE(blit.IsCreated());
  device.Framebuffers().ApplyPending();
  // The helper keeps the texel's alpha only in its alpha variant; the plain one writes opaque texels.
  BlitHelperGLES keepAlpha;
  ASSERT_TRUE(keepAlpha.Create(device, 1, 0));
  keepAlpha.DrawFull(device, source);
  Image image(4, 4, kTexFormatRGBA32);
  ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 4, 4, 0, 0));
  EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + texels.size()), texels);
  keepAlpha.Destroy();
  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  device.DestroyRenderSurface(target);
  device.DeleteTexture(source);
  EXPECT_EQ(GetDeviceTextureMap().Find(source), nullptr);
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The helper's draw binds a target asked for since the last draw itself, as every other draw does: the
// copy lands in the render texture and the display keeps its clear colour.
TEST(GLESRenderSurfaces, TheBlitHelperDrawsIntoATargetSetJustBefore) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  device.BeginFrame();
  device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1, 0);
  std::vector<uint8_t> texels(4 * 4 * 4, 0);
  for (size_t i = 0; i < texels.size(); i += 4) texels[i] = 200, texels[i + 3] = 255;
  const TextureID source = device.CreateTextureID();
  ASSERT_TRUE(device.UploadTexture2D(source, 2, texels.data(), texels.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0));
  RenderSurfaceBase* target = ColorSurface(device, device.CreateTextureID(), 4, 1);
  device.SetRenderTargets(TargetSetup(target));
  GetBlitHelperGLES(device).DrawFull(device, source);
  Image image(4, 4, kTexFormatRGBA32);
  ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 4, 4, 0, 0));
  EXPECT_EQ(std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + texels.size()), texels);
  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  std::vector<uint8_t> display(kDeviceDisplaySize * kDeviceDisplaySize * 4);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, display.data()));
  EXPECT_EQ(display[0], 0);
  EXPECT_EQ(display[2], 255);
  device.DestroyRenderSurface(target);
  device.DeleteTexture(source);
  device.EndFrame();
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace

namespace {

GLint Integer(GfxDeviceGLES& device, GLenum name) {
  GLint value = 0;
  device.Api().gl.GetIntegerv(name, &value);
  return value;
}

bool Enabled(GfxDeviceGLES& device, GLenum capability) { return device.Api().gl.IsEnabled(capability) == GL_TRUE; }

TEST(GLESDeviceState, FrontFaceFollowsTheTwoBackFaceFlags) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  struct Case {
    bool user, negative;
    GLint face;
  };
  for (const Case& c : {Case{false, false, GL_CW}, Case{true, false, GL_CCW}, Case{true, true, GL_CW},
                        Case{false, true, GL_CCW}}) {
    device.SetUserBackfaceMode(c.user);
    device.SetNegativeScaleBackface(c.negative);
    EXPECT_EQ(Integer(device, GL_FRONT_FACE), c.face) << c.user << " " << c.negative;
  }
}

// A forced cull mode and the global depth bias re-derive the raster state already set.
TEST(GLESDeviceState, ForcedCullAndGlobalBiasReapplyTheCurrentRasterState) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
  EXPECT_TRUE(Enabled(device, GL_CULL_FACE));
  device.SetForcedCullMode(kCullOff);
  EXPECT_FALSE(Enabled(device, GL_CULL_FACE));
  device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
  EXPECT_FALSE(Enabled(device, GL_CULL_FACE)) << "every raster state is applied with the forced mode";
  device.SetForcedCullMode(kCullUnknown);
  EXPECT_TRUE(Enabled(device, GL_CULL_FACE));
  EXPECT_FALSE(Enabled(device, GL_POLYGON_OFFSET_FILL));
  device.SetGlobalDepthBias(2.5f, 1.0f);
  EXPECT_TRUE(Enabled(device, GL_POLYGON_OFFSET_FILL));
  GLfloat units = 0;
  reinterpret_cast<decltype(&::glGetFloatv)>(ResolveGLEntryPoint("glGetFloatv"))(GL_POLYGON_OFFSET_UNITS, &units);
  EXPECT_EQ(units, 2.0f) << "the bias's integer part";
  device.SetGlobalDepthBias(0, 0);
  EXPECT_FALSE(Enabled(device, GL_POLYGON_OFFSET_FILL));
}

TEST(GLESDeviceState, ScissorAndTheNoColourBlend) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  device.BeginFrame();
  device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1, 0);
  EXPECT_FALSE(Enabled(device, GL_SCISSOR_TEST));
  device.SetScissorRect({3, 4, 5, 6});
  EXPECT_TRUE(device.IsScissorEnabled());
  EXPECT_TRUE(Enabled(device, GL_SCISSOR_TEST));
  GLint box[4] = {};
  device.Api().gl.GetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{3, 4, 5, 6}));
  device.DisableScissor();
  EXPECT_FALSE(Enabled(device, GL_SCISSOR_TEST));
  BlendStateDesc nothing;
  nothing.renderTargetWriteMask = 0;
  nothing.srcBlend = kBlendSrcAlpha;
  nothing.dstBlend = kBlendOneMinusSrcAlpha;
  device.SetBlendState(device.CreateBlendState(nothing));
  GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  reinterpret_cast<decltype(&::glGetBooleanv)>(ResolveGLEntryPoint("glGetBooleanv"))(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], GL_FALSE);
  EXPECT_FALSE(Enabled(device, GL_BLEND)) << "the no-colour blend blends nothing";
  device.EndFrame();
}

// A read-back narrower than its image lands in the image's own rows at the destination, whether it goes
// straight into them (the preferred read pair is the image's) or through a staging image; the pack row
// length is left as it was found. Rows read with the read width as their length would have stacked the
// rectangle's rows together at the top.
TEST(GLESRenderSurfaces, ReadBackLandsInTheImageRowsAtTheDestination) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  device.BeginFrame();
  device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
  device.SetScissorRect({8, 8, 8, 8});
  device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
  device.DisableScissor();
  struct Case {
    int format, pixelBytes, greenByte, destX, destY;
  };
  for (const Case& c : {Case{kTexFormatRGBA32, 4, 1, 0, 3}, Case{kTexFormatRGBA32, 4, 1, 2, 3},
                        Case{kTexFormatARGB32, 4, 2, 5, 1}, Case{kTexFormatRGB24, 3, 1, 0, 0}}) {
    Image image(16, 16, c.format);
    std::memset(image.GetImageData(), 7, static_cast<size_t>(image.GetRowBytes()) * 16);
    ASSERT_TRUE(device.ReadbackImage(image, 4, 4, 8, 8, c.destX, c.destY)) << c.format;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* p = image.GetRowPtr(y) + x * c.pixelBytes;
        const bool inside = x >= c.destX && x < c.destX + 8 && y >= c.destY && y < c.destY + 8;
        const bool green = inside && x - c.destX >= 4 && y - c.destY >= 4;
        ASSERT_EQ(p[c.greenByte], inside ? (green ? 255 : 0) : 7)
            << "format " << c.format << " at " << x << "," << y << (inside ? "" : ": outside the rectangle");
      }
  }
  GLint rowLength = -1;
  device.Api().gl.GetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  EXPECT_EQ(rowLength, 0);
  device.EndFrame();
}

// The display holds red with a green 8x8 square at (8, 8); a grab of (4, 4, 8, 8) into a render texture
// and a read-back of the display into an RGB24 image at an offset both see that square's corner.
TEST(GLESRenderSurfaces, GrabAndReadBackCopyTheRectangleAsked) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  device.BeginFrame();
  device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
  device.SetScissorRect({8, 8, 8, 8});
  device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
  device.DisableScissor();
  RenderSurfaceBase* target = ColorSurface(device, device.CreateTextureID(), 8, 1);
  device.GrabIntoRenderTexture(target, nullptr, 4, 4, 8, 8);
  auto expectedGreen = [](int x, int y) { return x >= 4 && y >= 4; };  // in the 8x8 grab
  Image rgb(16, 16, kTexFormatRGB24);
  std::memset(rgb.GetImageData(), 7, static_cast<size_t>(rgb.GetRowBytes()) * 16);
  ASSERT_TRUE(device.ReadbackImage(rgb, 4, 4, 8, 8, 2, 3));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = rgb.GetRowPtr(y) + x * 3;
      const bool inside = x >= 2 && x < 10 && y >= 3 && y < 11;
      if (!inside) {
        ASSERT_EQ(p[0], 7) << x << "," << y << ": outside the destination rectangle";
        continue;
      }
      const bool green = expectedGreen(x - 2, y - 3);
      ASSERT_EQ(p[0], green ? 0 : 255) << x << "," << y;
      ASSERT_EQ(p[1], green ? 255 : 0) << x << "," << y;
    }
  Image unsupported(4, 4, kTexFormatRGB565);
  EXPECT_FALSE(device.ReadbackImage(unsupported, 0, 0, 4, 4, 0, 0));
  device.SetRenderTargets(TargetSetup(target));
  Image grabbed(8, 8, kTexFormatRGBA32);
  ASSERT_TRUE(device.ReadbackImage(grabbed, 0, 0, 8, 8, 0, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t* p = grabbed.GetRowPtr(y) + x * 4;
      ASSERT_EQ(p[1], expectedGreen(x, y) ? 255 : 0) << x << "," << y;
    }
  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  device.DestroyRenderSurface(target);
  device.EndFrame();
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Each way a grab copies, chosen by the source and the two formats. The source holds red with a green
// 8x8 square at (8, 8); the grabbed rectangle must land at the destination's origin by every path, and
// the GL calls show which path was taken.
TEST(GLESRenderSurfaces, GrabsTakeTheCopyPathTheirFormatsAllow) {
  enum Source { kDisplay, kMultisampled, kTexture };
  struct Case {
    const char* what;
    Source source;
    int sourceFormat;      // render-texture format of a surface source
    bool rgbDisplay;       // the display reports a surface without alpha
    int destinationFormat;
    bool framebufferBlit;
    RectInt grab;
    std::map<std::string, int> calls;  // of BlitFramebuffer, CopyTexSubImage2D, ReadPixels, DrawElements
    const char* error;
  };
  const Case cases[] = {
      {"multisampled whole, same format: resolved straight in", kMultisampled, 0, false, 0, true, {0, 0, 16, 16},
       {{"BlitFramebuffer", 1}}, nullptr},
      {"multisampled part: resolved, then drawn", kMultisampled, 0, false, 0, true, {4, 4, 8, 8},
       {{"BlitFramebuffer", 1}, {"DrawElements", 1}}, nullptr},
      {"multisampled RG whole into RGB: two channels are too few to resolve straight in", kMultisampled, 12, false, 4,
       true, {0, 0, 16, 16}, {{"BlitFramebuffer", 1}, {"DrawElements", 1}}, nullptr},
      {"display into its own format: copied", kDisplay, 0, false, 0, true, {4, 4, 8, 8}, {{"CopyTexSubImage2D", 1}},
       nullptr},
      {"display into RGB565: copied, the source covering every channel", kDisplay, 0, false, 4, true, {4, 4, 8, 8},
       {{"CopyTexSubImage2D", 1}}, nullptr},
      {"display into half floats: a framebuffer blit", kDisplay, 0, false, 2, true, {4, 4, 8, 8},
       {{"BlitFramebuffer", 1}}, nullptr},
      {"display without alpha into RGBA8, no framebuffer blits: read and uploaded", kDisplay, 0, true, 0, false,
       {4, 4, 8, 8}, {{"ReadPixels", 1}}, nullptr},
      {"display into half floats, no framebuffer blits: refused", kDisplay, 0, false, 2, false, {4, 4, 8, 8}, {},
       "Unsupported render texture format :21"},
      {"texture into another format: drawn", kTexture, 0, false, 4, true, {4, 4, 8, 8}, {{"DrawElements", 1}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture fixture;
    ORVEX_REQUIRE_DEVICE(fixture);
    GfxDeviceGLES& device = *fixture.device;
    device.BeginFrame();
    RenderSurfaceBase* source = nullptr;
    if (c.source == kDisplay) {
      if (c.rgbDisplay) {
        RenderSurfaceGLES display = *static_cast<RenderSurfaceGLES*>(device.GetBackBufferColorSurface());
        display.format = device.Api().Tables().GetRenderTextureFormat(4, false);
        device.SetBackBufferColorDepthSurface(&display, nullptr);
      }
    } else {
      source = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, c.source == kMultisampled ? 4 : 1, 1,
                                               2, c.sourceFormat, 0);
      device.SetRenderTargets(TargetSetup(source));
    }
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
    device.SetScissorRect({8, 8, 8, 8});
    device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
    device.DisableScissor();
    RenderSurfaceBase* destination = device.CreateRenderColorSurface(device.CreateTextureID(), c.grab.width,
                                                                     c.grab.height, 1, 1, 2, c.destinationFormat, 0);
    GetGraphicsCaps().gles.hasFramebufferBlit = c.framebufferBlit;
    LogCapture capture;
    std::map<std::string, int> calls;
    {
      CallCounter counter(device.Api());
      device.GrabIntoRenderTexture(destination, nullptr, c.grab.x, c.grab.y, c.grab.width, c.grab.height);
      for (const auto& [name, count] : counter.Calls())
        if (name == "BlitFramebuffer" || name == "CopyTexSubImage2D" || name == "ReadPixels" || name == "DrawElements")
          calls[name] = count;
    }
    GetGraphicsCaps().gles.hasFramebufferBlit = true;
    EXPECT_EQ(calls, c.calls);
    if (c.error != nullptr) {
      EXPECT_TRUE(capture.Contains(c.error)) << capture.All();
    } else {
      EXPECT_EQ(capture.All(), "");
      device.SetRenderTargets(TargetSetup(destination));
      const bool half = c.destinationFormat == 2;
      Image image(c.grab.width, c.grab.height, half ? kTexFormatRGBAHalf : kTexFormatRGBA32);
      ASSERT_TRUE(device.ReadbackImage(image, 0, 0, c.grab.width, c.grab.height, 0, 0));
      for (int y = 0; y < c.grab.height; ++y)
        for (int x = 0; x < c.grab.width; ++x) {
          const int sx = x + c.grab.x, sy = y + c.grab.y;
          const bool green = sx >= 8 && sx < 16 && sy >= 8 && sy < 16;
          int red = 0, greenValue = 0;
          if (half) {
            const auto* p = reinterpret_cast<const uint16_t*>(image.GetRowPtr(y)) + x * 4;
            red = p[0] == 0x3C00 ? 255 : p[0];
            greenValue = p[1] == 0x3C00 ? 255 : p[1];
          } else {
            red = image.GetRowPtr(y)[x * 4];
            greenValue = image.GetRowPtr(y)[x * 4 + 1];
          }
          ASSERT_EQ(red, green ? 0 : 255) << x << "," << y;
          ASSERT_EQ(greenValue, green ? 255 : 0) << x << "," << y;
        }
    }
    device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.DestroyRenderSurface(destination);
    if (source != nullptr) device.DestroyRenderSurface(source);
    device.EndFrame();
    EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// A texture a shader wrote is ordered behind that write before a grab copies into it: a resolve into it
// after a framebuffer barrier, any copy after a texture-update barrier, the read-back fallback after a
// pixel-buffer barrier as well. A texture no shader wrote gets no barrier at all.
TEST(GLESRenderSurfaces, GrabsIntoATextureAShaderWroteComeAfterItsBarriers) {
  enum Source { kDisplay, kMultisampled };
  struct Case {
    const char* what;
    Source source;
    bool rgbDisplay;
    bool framebufferBlit;
    bool written;
    RectInt grab;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"display copy", kDisplay, false, true, true, {4, 4, 8, 8}, {"texture-update barrier", "copy"}},
      {"display copy, never written", kDisplay, false, true, false, {4, 4, 8, 8}, {"copy"}},
      {"multisampled whole: resolved straight in", kMultisampled, false, true, true, {0, 0, 16, 16},
       {"framebuffer barrier", "blit"}},
      {"multisampled part: resolved, then drawn", kMultisampled, false, true, true, {4, 4, 8, 8},
       {"framebuffer barrier", "blit", "texture-update barrier"}},
      {"read and uploaded", kDisplay, true, false, true, {4, 4, 8, 8},
       {"texture-update barrier", "pixel-buffer barrier", "read"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceFixture fixture;
    ORVEX_REQUIRE_DEVICE(fixture);
    GfxDeviceGLES& device = *fixture.device;
    if (device.Api().gl.MemoryBarrier == nullptr) GTEST_FAIL() << "the context has no glMemoryBarrier";
    device.BeginFrame();
    RenderSurfaceBase* source = nullptr;
    if (c.source == kDisplay) {
      if (c.rgbDisplay) {
        RenderSurfaceGLES display = *static_cast<RenderSurfaceGLES*>(device.GetBackBufferColorSurface());
        display.format = device.Api().Tables().GetRenderTextureFormat(4, false);
        device.SetBackBufferColorDepthSurface(&display, nullptr);
      }
    } else {
      source = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 4, 1, 2, 0, 0);
      device.SetRenderTargets(TargetSetup(source));
    }
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1, 0);
    RenderSurfaceBase* destination =
        device.CreateRenderColorSurface(device.CreateTextureID(), c.grab.width, c.grab.height, 1, 1, 2, 0, 0);
    if (c.written) device.NoteTextureWrittenByShader(destination->textureID);
    GetGraphicsCaps().gles.hasFramebufferBlit = c.framebufferBlit;
    {
      BarrierLog log(device.Api());
      device.GrabIntoRenderTexture(destination, nullptr, c.grab.x, c.grab.y, c.grab.width, c.grab.height);
      EXPECT_EQ(BarrierLog::Events(), c.events);
    }
    GetGraphicsCaps().gles.hasFramebufferBlit = true;
    device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
    device.DestroyRenderSurface(destination);
    if (source != nullptr) device.DestroyRenderSurface(source);
    device.EndFrame();
    EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

// A resolve into a texture a shader wrote comes after a framebuffer barrier; sampling such a texture
// makes the texture-fetch barrier pending, issued once by the next draw and not again by the one after.
TEST(GLESRenderSurfaces, ResolvesAndSamplingOfATextureAShaderWroteWaitForItsBarrier) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  if (device.Api().gl.MemoryBarrier == nullptr) GTEST_FAIL() << "the context has no glMemoryBarrier";
  device.BeginFrame();
  RenderSurfaceBase* msaa = ColorSurface(device, 0, 16, 4);
  RenderSurfaceBase* resolved = ColorSurface(device, device.CreateTextureID(), 16, 1);
  device.SetRenderTargets(TargetSetup(msaa));
  device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1, 0);
  device.NoteTextureWrittenByShader(resolved->textureID);
  {
    BarrierLog log(device.Api());
    device.ResolveColorSurface(msaa, resolved);
    EXPECT_EQ(BarrierLog::Events(), (std::vector<std::string>{"framebuffer barrier", "blit"}));
  }
  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  device.NoteTextureWrittenByShader(resolved->textureID);
  const GfxTextureParam sampled{0, 0, resolved->textureID};
  {
    BarrierLog log(device.Api());
    device.SetTextures(kShaderFragment, 1, &sampled);
    EXPECT_TRUE(BarrierLog::Events().empty()) << "a pending barrier waits for the draw";
    device.BeforeDrawCall();
    EXPECT_EQ(BarrierLog::Events(), (std::vector<std::string>{"texture-fetch barrier"}));
    device.BeforeDrawCall();
    EXPECT_EQ(BarrierLog::Events(), (std::vector<std::string>{"texture-fetch barrier"}));
  }
  device.DestroyRenderSurface(resolved);
  device.DestroyRenderSurface(msaa);
  device.EndFrame();
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Surfaces over GL objects made outside the device: a texture whose format is looked up from its
// internal format, drawn into through a framebuffer the outside also made; a renderbuffer with a sample
// count past the caps; a surface without storage.
TEST(GLESRenderSurfaces, ExternalSurfacesStandOverGLObjectsMadeElsewhere) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  auto& gl = device.Api().gl;
  GLuint texture = 0, framebuffer = 0, renderbuffer = 0;
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl.GenFramebuffers(1, &framebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  gl.GenRenderbuffers(1, &renderbuffer);
  gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, 4, 4);
  device.InvalidateState();

  GfxDeviceGLES::ExternalSurfaceGLES description;
  description.width = description.height = 8;
  description.internalFormat = GL_RGBA8;
  RenderSurfaceBase* color = device.CreateExternalSurface(nullptr, description);
  device.RegisterExternalTexture(color, texture);
  auto* gles = static_cast<RenderSurfaceGLES*>(color);
  EXPECT_NE(color->textureID, 0u);
  EXPECT_EQ(gles->format, device.Api().Tables().GetRenderTextureFormat(0, false));
  ASSERT_NE(device.FindTexture(color->textureID), nullptr);
  EXPECT_EQ(device.FindTexture(color->textureID)->name, texture);
  device.RegisterFramebuffer(color, nullptr, framebuffer);
  const size_t framebuffers = device.Framebuffers().FramebufferCount();
  device.SetRenderTargets(TargetSetup(color));
  device.Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
  EXPECT_EQ(device.Framebuffers().BoundFramebuffer(), framebuffer);
  EXPECT_EQ(device.Framebuffers().FramebufferCount(), framebuffers);
  Image image(8, 8, kTexFormatRGBA32);
  ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 8, 8, 0, 0));
  EXPECT_EQ(image.GetRowPtr(5)[5 * 4 + 1], 255);
  EXPECT_EQ(image.GetRowPtr(5)[5 * 4 + 0], 0);

  GfxDeviceGLES::ExternalSurfaceGLES stored;
  stored.renderbuffer = renderbuffer;
  stored.width = stored.height = 4;
  stored.samples = 1000;
  stored.formatRow = 15;
  RenderSurfaceBase* held = device.CreateExternalSurface(nullptr, stored);
  EXPECT_EQ(held->samples, std::max(GetGraphicsCaps().gles.maxSamples, 1));
  EXPECT_EQ(static_cast<RenderSurfaceGLES*>(held)->renderbuffer, renderbuffer);
  EXPECT_EQ(static_cast<RenderSurfaceGLES*>(held)->format, 15);
  EXPECT_EQ(held->textureID, 0u);

  GfxDeviceGLES::ExternalSurfaceGLES dummy;
  dummy.color = false;
  dummy.width = 32;
  dummy.height = 16;
  dummy.flags = kSurfaceCreateNoStorage;
  dummy.backBuffer = true;
  dummy.renderbuffer = renderbuffer;  // a surface without storage keeps none of it
  RenderSurfaceBase* empty = device.CreateExternalSurface(nullptr, dummy);
  EXPECT_EQ(empty->flags, kSurfaceCreateNoStorage);
  EXPECT_EQ(empty->samples, 1);
  EXPECT_EQ(empty->width, 32);
  EXPECT_EQ(empty->height, 16);
  EXPECT_EQ(empty->backBuffer, 1);
  EXPECT_EQ(empty->colorSurface, 0);
  EXPECT_EQ(static_cast<RenderSurfaceGLES*>(empty)->renderbuffer, 0u);

  device.SetRenderTargets(TargetSetup(device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface()));
  device.DeallocRenderSurface(empty);
  device.DeallocRenderSurface(held);
  device.UnregisterNativeTexture(color->textureID);
  device.DeallocRenderSurface(color);
  gl.DeleteFramebuffers(1, &framebuffer);
  gl.DeleteRenderbuffers(1, &renderbuffer);
  gl.DeleteTextures(1, &texture);
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The stand-in dynamic vertex buffer: a chunk of one quad, filled in memory, released and drawn as two
// triangles over the display's middle.
TEST(GLESDeviceFrame, TheDynamicVertexBufferDrawsAQuadChunkAsTwoTriangles) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  FrameScene scene(device);
  device.BeginFrame();
  device.SetRasterState(scene.raster);
  device.SetDepthState(scene.depth);
  device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1, 0);
  device.SetBlendState(scene.opaque);
  scene.program.Apply(device, kTriangleColor);
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(Matrix4x4f::identity);
  device.ResetFrameStats();
  DynamicVBO& vbo = device.GetDynamicVBO();
  DynamicVBOChunk chunk;
  ASSERT_TRUE(vbo.GetChunk(12, 4, 0, kPrimitiveQuads, &chunk));
  const float quad[12] = {-0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
  std::memcpy(chunk.vertices, quad, sizeof(quad));
  vbo.ReleaseChunk(chunk, 4, 0);
  vbo.DrawChunk(chunk, scene.program.program.GetChannels(), 1, scene.mesh.declaration, nullptr, 0);
  EXPECT_EQ(device.GetFrameStats().GetCounters().draws.primitives, 2);
  std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
  auto at = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * kDeviceDisplaySize + x) * 4 + 1]; };
  EXPECT_EQ(at(32, 32), 128);
  EXPECT_EQ(at(20, 44), 128);
  EXPECT_EQ(at(5, 5), 0);
  EXPECT_EQ(at(60, 60), 0);
  device.EndFrame();
}

}  // namespace
