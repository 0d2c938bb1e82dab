// A lit frame: the lit scene's quad cloned 1,000 times as few-pixel quads under flat ambient light, a
// directional light and two point lights, drawn by the engine (culling with its light jobs, per-object
// light lists and set-up, the forward base pass and one scissored additive pass per extra pixel light,
// pass set-up, batching and the OpenGL ES device) against the same picture drawn straight to GL in the
// same context: the clear, the base program once with the ambient and directional values and per quad its
// two matrices and draw, then per point light the additive program with that light's values and a draw of
// each quad the light's sphere reaches. Both finish the frame on the GPU (llvmpipe on the calling thread).
//
// Before the runs the program checks that both sides draw the same picture and fails when they do not.
//
// The process's heap keeps its top mapped for both sides: llvmpipe, standing in for the GPU, takes each
// frame's bins from the process's main heap and frees them at the next clear, and whether glibc then gives
// that top back to the kernel hangs on what else lies above the bins (the driver's own reallocations of
// the streamed batch buffers, likely), not on the draws. The engine's frames had it given back and faulted
// in again every frame (some 800 page faults a frame) while the peer's did not, so the row measured the
// stand-in GPU's page faults, which a device with memory of its own does not take from the process heap.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "FrameBenchSupport.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/HeadlessScreenManager.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/ScreenManager.h"
#include "bench/Common/HeadlessEngine.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kScreen = 256;
constexpr int kQuads = 1000;
constexpr int kColumns = 40;
constexpr float kQuadScale = 0.01f;  // of the 4-unit quad: 5 pixels across

struct Program {
  GLuint program = 0;
  GLint mvp = -1, world = -1, colour = -1, lightPosition = -1, lightColour = -1;
  GLint shr = -1, shg = -1, shb = -1, lightMatrix = -1;
};

struct PointLight {
  float position[4];
  float colour[4];
  Matrix4x4f matrix;
  std::vector<int> quads;  // the quads its sphere reaches
};

struct FrameScene {
  GfxDeviceGLES* device = nullptr;
  std::vector<Matrix4x4f> worlds;
  std::vector<Matrix4x4f> mvps;
  float colour[4] = {};
  float background[4] = {};
  float sunPosition[4] = {};
  float sunColour[4] = {};
  float sh[3][4] = {};
  std::vector<PointLight> points;
  Program base, add;
  GLuint arrays = 0;
  GLuint buffers[2] = {};
};
FrameScene* gScene = nullptr;

using headless_engine::FindGameObject;

void EngineFrames(benchmark::State& state) {
  FrameScene& scene = *gScene;
  frame_bench::RenderEngineFrame(*scene.device);
  for (auto _ : state) frame_bench::RenderEngineFrame(*scene.device);
  state.SetItemsProcessed(state.iterations() * kQuads);
}

void DrawQuad(const GLESEntryPoints& gl, const FrameScene& scene, const Program& program, int i) {
  gl.UniformMatrix4fv(program.mvp, 1, GL_FALSE, scene.mvps[static_cast<size_t>(i)].GetPtr());
  gl.UniformMatrix4fv(program.world, 1, GL_FALSE, scene.worlds[static_cast<size_t>(i)].GetPtr());
  gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
}

void DirectFrame(FrameScene& scene) {
  const GLESEntryPoints& gl = scene.device->Api().gl;
  gl.DepthMask(GL_TRUE);
  gl.ClearColor(scene.background[0], scene.background[1], scene.background[2], scene.background[3]);
  gl.ClearDepthf(1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.Disable(GL_BLEND);
  gl.BindVertexArray(scene.arrays);
  gl.UseProgram(scene.base.program);
  gl.Uniform4fv(scene.base.colour, 1, scene.colour);
  gl.Uniform4fv(scene.base.lightPosition, 1, scene.sunPosition);
  gl.Uniform4fv(scene.base.lightColour, 1, scene.sunColour);
  gl.Uniform4fv(scene.base.shr, 1, scene.sh[0]);
  gl.Uniform4fv(scene.base.shg, 1, scene.sh[1]);
  gl.Uniform4fv(scene.base.shb, 1, scene.sh[2]);
  for (int i = 0; i < kQuads; ++i) DrawQuad(gl, scene, scene.base, i);
  gl.UseProgram(scene.add.program);
  gl.Enable(GL_BLEND);
  gl.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
  gl.DepthMask(GL_FALSE);
  gl.Uniform4fv(scene.add.colour, 1, scene.colour);
  for (const PointLight& light : scene.points) {
    gl.Uniform4fv(scene.add.lightPosition, 1, light.position);
    gl.Uniform4fv(scene.add.lightColour, 1, light.colour);
    gl.UniformMatrix4fv(scene.add.lightMatrix, 1, GL_FALSE, light.matrix.GetPtr());
    for (int i : light.quads) DrawQuad(gl, scene, scene.add, i);
  }
  gl.Finish();
}

void DirectFrames(benchmark::State& state) {
  FrameScene& scene = *gScene;
  const frame_bench::SavedGLState saved(scene.device->Api().gl);
  for (auto _ : state) DirectFrame(scene);
  state.SetItemsProcessed(state.iterations() * kQuads);
}

// The gles3 text of the shader's pass `pass` (0 base, 1 additive), split as the device splits it.
bool MakeProgram(const GLESEntryPoints& gl, const std::string& all, int pass, Program& out) {
  size_t begin = std::string::npos;
  for (int k = 0, from = 0; k <= pass; ++k) {
    begin = all.find("\"#version 300 es", static_cast<size_t>(from));
    if (begin == std::string::npos) return false;
    from = static_cast<int>(begin + 1);
  }
  const size_t end = all.find('"', begin + 1);
  const std::string body = all.substr(begin + 1 + 16, end - begin - 1 - 16);
  GLuint stages[2] = {};
  const GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
  const char* defines[2] = {"#version 300 es\n#define VERTEX\n", "#version 300 es\n#define FRAGMENT\n"};
  out.program = gl.CreateProgram();
  for (int i = 0; i < 2; ++i) {
    stages[i] = gl.CreateShader(kinds[i]);
    const char* sources[2] = {defines[i], body.c_str()};
    gl.ShaderSource(stages[i], 2, sources, nullptr);
    gl.CompileShader(stages[i]);
    GLint ok = 0;
    gl.GetShaderiv(stages[i], GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.GetShaderInfoLog(stages[i], sizeof(log), nullptr, log);
      std::fprintf(stderr, "pass %d stage %d: %s\n", pass, i, log);
      return false;
    }
    gl.AttachShader(out.program, stages[i]);
  }
  gl.BindAttribLocation(out.program, 0, "_glesVertex");
  gl.LinkProgram(out.program);
  GLint linked = 0;
  gl.GetProgramiv(out.program, GL_LINK_STATUS, &linked);
  for (GLuint stage : stages) gl.DeleteShader(stage);
  out.mvp = gl.GetUniformLocation(out.program, "glstate_matrix_mvp");
  out.world = gl.GetUniformLocation(out.program, "_Object2World");
  out.colour = gl.GetUniformLocation(out.program, "_Color");
  out.lightPosition = gl.GetUniformLocation(out.program, "_WorldSpaceLightPos0");
  out.lightColour = gl.GetUniformLocation(out.program, "_LightColor0");
  out.shr = gl.GetUniformLocation(out.program, "orvex_SHAr");
  out.shg = gl.GetUniformLocation(out.program, "orvex_SHAg");
  out.shb = gl.GetUniformLocation(out.program, "orvex_SHAb");
  out.lightMatrix = gl.GetUniformLocation(out.program, "_LightMatrix0");
  // The base pass never reads the world position, so its world matrix may be compiled away.
  return linked != 0 && out.mvp >= 0 && (pass == 0 || out.world >= 0) && out.colour >= 0 && out.lightColour >= 0;
}

void MakeGeometry(const GLESEntryPoints& gl, FrameScene& scene) {
  const float vertices[] = {-2, -2, 0, -2, 2, 0, 2, 2, 0, 2, -2, 0};
  const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  GLint arrays = 0;
  gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &arrays);
  gl.GenVertexArrays(1, &scene.arrays);
  gl.BindVertexArray(scene.arrays);
  gl.GenBuffers(2, scene.buffers);
  gl.BindBuffer(GL_ARRAY_BUFFER, scene.buffers[0]);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, scene.buffers[1]);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
  gl.EnableVertexAttribArray(0);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
  gl.BindVertexArray(static_cast<GLuint>(arrays));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// The peer's copy of the lights' values, as the engine's light set-up makes them from the same records.
void CopyLights(FrameScene& scene) {
  dynamic_array<Object*> lights(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDLight, lights, true);
  for (Object* object : lights) {
    const SharedLightData& light = static_cast<Light*>(object)->GetLightData();
    const LightRenderData& r = light.m_RenderData;
    if (light.m_Type == kLightDirectional) {
      frame_bench::CopyVector(Vector4f(-r.positionOrDirection.x, -r.positionOrDirection.y, -r.positionOrDirection.z, 0), scene.sunPosition);
      frame_bench::CopyVector(r.color, scene.sunColour);
      continue;
    }
    PointLight point;
    frame_bench::CopyVector(Vector4f(r.positionOrDirection.x, r.positionOrDirection.y, r.positionOrDirection.z, 1), point.position);
    frame_bench::CopyVector(r.color, point.colour);
    const float s = 1.0f / light.m_Range;
    point.matrix.SetScale(Vector3f(s, s, s));
    point.matrix.MultiplyInPlace(light.m_WorldToLocal);
    // The quads whose bounds the light's sphere reaches.
    const Vector3f centre(r.positionOrDirection.x, r.positionOrDirection.y, r.positionOrDirection.z);
    const float half = 2.0f * kQuadScale;
    for (int i = 0; i < kQuads; ++i) {
      const Vector3f p = scene.worlds[static_cast<size_t>(i)].GetPosition();
      float d2 = 0;
      for (int k = 0; k < 3; ++k) {
        const float lo = p[k] - (k < 2 ? half : 0.0f), hi = p[k] + (k < 2 ? half : 0.0f);
        const float c = centre[k];
        const float e = c < lo ? lo - c : (c > hi ? c - hi : 0.0f);
        d2 += e * e;
      }
      if (d2 <= light.m_Range * light.m_Range) point.quads.push_back(i);
    }
    scene.points.push_back(point);
  }
  // The flat ambient probe's constant terms, as the ambient vectors carry them.
  const float* c = GetRenderSettings().m_AmbientProbeInUse.sh;
  for (int k = 0; k < 3; ++k) {
    const int b = 9 * k;
    scene.sh[k][0] = c[b + 3], scene.sh[k][1] = c[b + 1], scene.sh[k][2] = c[b + 2], scene.sh[k][3] = c[b] - c[b + 6];
  }
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per quad, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "lit frame of 1,000 mesh renderers, vs the same draws straight to GL", "engine/lit",
                       "direct/lit", "");
  RecordAim(reporter, "lit frame of 1,000 mesh renderers (a directional and two point lights)", "<= 2.5",
            "engine/lit", "direct/lit", "the same draws straight to GL", AimKind::kTime, "");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "0", 0);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  InitializeMainThreadMemory();
  RuntimeInitialize();
  int result = 0;
  {
    HostConfig config;
    config.screenWidth = config.screenHeight = kScreen;
    HeadlessHost host(config);
    GfxDevice* created = headless_engine::Start(build_paths::kLitDataDir, kScreen, "Quad");
    if (created == nullptr) return 1;
    GameObject* quad = FindGameObject("Quad");
    GameObject* cameraObject = FindGameObject("Camera");
    if (quad == nullptr || cameraObject == nullptr) {
      std::fprintf(stderr, "the lit scene has no quad or camera\n");
      return 1;
    }
    FrameScene scene;
    scene.device = static_cast<GfxDeviceGLES*>(created);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    // A grid of 40 by 25 quads over the view, apart from one another.
    for (int i = 0; i < kQuads; ++i) {
      auto* clone = static_cast<GameObject*>(CloneObject(quad));
      Transform* transform = clone->GetTransform();
      transform->SetLocalScale(Vector3f(kQuadScale, kQuadScale, 1));
      const float x = -1.0f + (static_cast<float>(i % kColumns) + 0.5f) * (2.0f / kColumns);
      const float y = -1.0f + (static_cast<float>(i / kColumns) + 0.5f) * (2.0f / (kQuads / kColumns));
      transform->SetPosition(Vector3f(x, y, 0));
      scene.worlds.push_back(transform->GetLocalToWorldMatrix());
    }
    quad->SetActive(false);
    Matrix4x4f viewProjection = camera->GetProjectionMatrix();
    viewProjection.MultiplyInPlace(camera->GetWorldToCameraMatrix());
    for (const Matrix4x4f& world : scene.worlds) {
      Matrix4x4f mvp = viewProjection;
      mvp.MultiplyInPlace(world);
      scene.mvps.push_back(mvp);
    }
    const ColorRGBAf background = camera->GetBackgroundColor();
    scene.background[0] = background.r, scene.background[1] = background.g;
    scene.background[2] = background.b, scene.background[3] = background.a;
    // Content/LitData/level0.desc's material colour.
    scene.colour[0] = 0.8f, scene.colour[1] = 0.9f, scene.colour[2] = 1.0f, scene.colour[3] = 1.0f;
    for (int i = 0; i < 3; ++i) frame_bench::RenderEngineFrame(*scene.device);
    CopyLights(scene);
    std::ifstream file(std::string(build_paths::kLitShaderDir) + "/LitQuad.shader");
    std::stringstream text;
    text << file.rdbuf();
    const GLESEntryPoints& gl = scene.device->Api().gl;
    if (scene.points.size() != 2 || !MakeProgram(gl, text.str(), 0, scene.base) ||
        !MakeProgram(gl, text.str(), 1, scene.add)) {
      std::fprintf(stderr, "the peer's programs or lights did not build (%zu point lights)\n", scene.points.size());
      return 1;
    }
    MakeGeometry(gl, scene);
    gScene = &scene;
    // Both sides must draw the same picture, or the ratio compares different work.
    frame_bench::RenderEngineFrame(*scene.device);
    const std::vector<uint8_t> engine = frame_bench::ReadScreen(*scene.device, kScreen);
    {
      const frame_bench::SavedGLState saved(gl);
      DirectFrame(scene);
    }
    const std::vector<uint8_t> direct = frame_bench::ReadScreen(*scene.device, kScreen);
    size_t differing = 0;
    int most[3] = {0, 0, 0};
    for (size_t i = 0; i < engine.size(); i += 4) {
      bool differs = false;
      for (int k = 0; k < 3; ++k) differs |= std::abs(int(engine[i + k]) - int(direct[i + k])) > 1;
      differing += differs ? 1 : 0;
      for (int k = 0; k < 3; ++k) most[k] = std::max(most[k], int(engine[i + k]));
    }
    size_t additive = 0;
    for (const PointLight& light : scene.points) additive += light.quads.size();
    // Near each point light the quads' red or blue rises well above the ambient and directional base
    // (68, 80, 95).
    std::printf("additive draws per frame: %zu; brightest red, green, blue: %d %d %d; pixels where the frames "
                "differ by more than 1: %zu\n", additive, most[0], most[1], most[2], differing);
    if (engine.empty() || direct.empty() || differing != 0 || most[0] < 68 + 25 || most[2] < 95 + 25 || additive == 0)
      result = 1;
    for (int repetition = 0; repetition < 5; ++repetition) {
      benchmark::RegisterBenchmark("engine/lit", EngineFrames)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("direct/lit", DirectFrames)->Unit(benchmark::kMicrosecond);
    }
    if (result == 0) result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    gScene = nullptr;
    gl.DeleteBuffers(2, scene.buffers);
    gl.DeleteVertexArrays(1, &scene.arrays);
    gl.DeleteProgram(scene.base.program);
    gl.DeleteProgram(scene.add.program);
    PlayerCleanup(true);
    DestroyGfxDevice();
  }
  RuntimeCleanup();
  return result;
}
