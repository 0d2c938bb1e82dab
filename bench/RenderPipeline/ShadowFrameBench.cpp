// A shadowed frame: the lit scene's quad cloned 1,000 times as few-pixel casters over a ground quad, with
// the data builder's lit shader under flat ambient light and a directional light casting hard shadows,
// drawn by the engine (culling with its caster culling, the shadow map's set-up job, sorted caster keys
// drawn with the caster pass, the forward base pass sampling the map, batching and the OpenGL ES device)
// against the same picture drawn straight to GL in the same context: the map's clear and the casters'
// draws with the caster program into a depth texture of the engine's size, then the clear and every quad
// drawn with the base program sampling it. Both finish the frame on the GPU (llvmpipe on the calling
// thread).
//
// Before the runs the program checks that both sides draw the same picture (but for a few pixels on shadow
// edges) and that its shadows are there (the frame differs from the one drawn with shadows off), and fails
// when they do not.
#include <benchmark/benchmark.h>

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
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"
#include "bench/Common/HeadlessEngine.h"
#include "bench/Common/RatioReporter.h"

namespace {

constexpr int kScreen = 256;
constexpr int kQuads = 1000;
constexpr int kColumns = 40;
constexpr float kQuadScale = 0.01f;  // of the 4-unit quad: 5 pixels across

struct Program {
  GLuint program = 0;
  GLint mvp = -1, world = -1, worldInverse = -1, colour = -1, lightPosition = -1, lightColour = -1, ambient = -1;
  GLint mainTex = -1, mainTexST = -1, worldToShadow = -1, shadowData = -1, shadowMap = -1, bias = -1;
};

struct FrameScene {
  GfxDeviceGLES* device = nullptr;
  std::vector<Matrix4x4f> worlds;  // the casters', then the ground's last
  std::vector<Matrix4x4f> worldInverses;
  std::vector<Matrix4x4f> mvps;
  std::vector<Matrix4x4f> casterMvps;
  float colour[4] = {};
  float background[4] = {};
  float lightPosition[4] = {};
  float lightColour[4] = {};
  float ambient[4] = {};
  float shadowData[4] = {};
  float bias[4] = {};
  Matrix4x4f worldToShadow;
  int mapWidth = 0, mapHeight = 0;
  int depthBits = 24;
  Program base, caster;
  GLuint arrays = 0;
  GLuint buffers[2] = {};
  GLuint shadowMap = 0, shadowFramebuffer = 0, white = 0;
};
FrameScene* gScene = nullptr;

using headless_engine::FindGameObject;

void EngineFrames(benchmark::State& state) {
  FrameScene& scene = *gScene;
  frame_bench::RenderEngineFrame(*scene.device);
  for (auto _ : state) frame_bench::RenderEngineFrame(*scene.device);
  state.SetItemsProcessed(state.iterations() * kQuads);
}

void DirectFrame(FrameScene& scene) {
  const GLESEntryPoints& gl = scene.device->Api().gl;
  GLint target = 0;
  gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
  gl.BindVertexArray(scene.arrays);
  gl.Disable(GL_BLEND);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.DepthMask(GL_TRUE);
  // The map: cleared whole, the casters drawn inside its one-texel border with the device's bias.
  gl.BindFramebuffer(GL_FRAMEBUFFER, scene.shadowFramebuffer);
  gl.Viewport(0, 0, scene.mapWidth, scene.mapHeight);
  gl.ClearDepthf(1.0f);
  gl.Clear(GL_DEPTH_BUFFER_BIT);
  gl.Viewport(1, 1, scene.mapWidth - 2, scene.mapHeight - 2);
  gl.Enable(GL_POLYGON_OFFSET_FILL);
  gl.PolygonOffset(1.0f, 1.0f);
  gl.UseProgram(scene.caster.program);
  gl.Uniform4fv(scene.caster.bias, 1, scene.bias);
  for (int i = 0; i < kQuads; ++i) {
    gl.UniformMatrix4fv(scene.caster.mvp, 1, GL_FALSE, scene.casterMvps[static_cast<size_t>(i)].GetPtr());
    gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  }
  gl.Disable(GL_POLYGON_OFFSET_FILL);
  // The frame: every quad lit, sampling the map.
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
  gl.Viewport(0, 0, kScreen, kScreen);
  gl.ClearColor(scene.background[0], scene.background[1], scene.background[2], scene.background[3]);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.UseProgram(scene.base.program);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, scene.white);
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, scene.shadowMap);
  gl.Uniform1i(scene.base.mainTex, 0);
  gl.Uniform1i(scene.base.shadowMap, 1);
  const float st[4] = {1, 1, 0, 0};
  gl.Uniform4fv(scene.base.mainTexST, 1, st);
  gl.Uniform4fv(scene.base.colour, 1, scene.colour);
  gl.Uniform4fv(scene.base.lightPosition, 1, scene.lightPosition);
  gl.Uniform4fv(scene.base.lightColour, 1, scene.lightColour);
  gl.Uniform4fv(scene.base.ambient, 1, scene.ambient);
  gl.Uniform4fv(scene.base.shadowData, 1, scene.shadowData);
  gl.UniformMatrix4fv(scene.base.worldToShadow, 1, GL_FALSE, scene.worldToShadow.GetPtr());
  for (size_t i = 0; i < scene.worlds.size(); ++i) {
    gl.UniformMatrix4fv(scene.base.mvp, 1, GL_FALSE, scene.mvps[i].GetPtr());
    gl.UniformMatrix4fv(scene.base.world, 1, GL_FALSE, scene.worlds[i].GetPtr());
    gl.UniformMatrix4fv(scene.base.worldInverse, 1, GL_FALSE, scene.worldInverses[i].GetPtr());
    gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
  }
  gl.ActiveTexture(GL_TEXTURE0);
  gl.Finish();
}

void DirectFrames(benchmark::State& state) {
  FrameScene& scene = *gScene;
  const frame_bench::SavedGLState saved(scene.device->Api().gl);
  for (auto _ : state) DirectFrame(scene);
  state.SetItemsProcessed(state.iterations() * kQuads);
}

// The gles3 text of the named pass's sub-program with exactly these keywords ("" for none).
std::string ProgramText(const std::string& all, const std::string& passName, const std::string& keywords) {
  const size_t pass = all.find("Name \"" + passName + "\"");
  if (pass == std::string::npos) return "";
  const size_t passEnd = all.find("Program \"fp\"", pass);
  for (size_t at = all.find("SubProgram \"gles3 \" {", pass); at != std::string::npos && at < passEnd;
       at = all.find("SubProgram \"gles3 \" {", at + 1)) {
    const size_t text = all.find("\"#version 300 es", at);
    const std::string head = all.substr(at, text - at);
    const size_t open = head.find("Keywords {");
    std::string found;
    if (open != std::string::npos) found = head.substr(open + 11, head.find('}', open) - open - 12);
    if (found != keywords) continue;
    return all.substr(text + 1 + 16, all.find('"', text + 1) - text - 1 - 16);
  }
  return "";
}

bool MakeProgram(const GLESEntryPoints& gl, const std::string& body, Program& out) {
  if (body.empty()) return false;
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
      std::fprintf(stderr, "stage %d: %s\n", i, log);
      return false;
    }
    gl.AttachShader(out.program, stages[i]);
  }
  gl.BindAttribLocation(out.program, 0, "_glesVertex");
  gl.BindAttribLocation(out.program, 1, "_glesNormal");
  gl.BindAttribLocation(out.program, 2, "_glesMultiTexCoord0");
  gl.LinkProgram(out.program);
  GLint linked = 0;
  gl.GetProgramiv(out.program, GL_LINK_STATUS, &linked);
  for (GLuint stage : stages) gl.DeleteShader(stage);
  const auto at = [&](const char* name) { return gl.GetUniformLocation(out.program, name); };
  out.mvp = at("glstate_matrix_mvp");
  out.world = at("_Object2World");
  out.worldInverse = at("_World2Object");
  out.colour = at("_Color");
  out.lightPosition = at("_WorldSpaceLightPos0");
  out.lightColour = at("_LightColor0");
  out.ambient = at("glstate_lightmodel_ambient");
  out.mainTex = at("_MainTex");
  out.mainTexST = at("_MainTex_ST");
  out.worldToShadow = at("_World2Shadow");
  out.shadowData = at("_LightShadowData");
  out.shadowMap = at("_ShadowMapTexture");
  out.bias = at("orvex_LightShadowBias");
  return linked != 0 && out.mvp >= 0;
}

// The scene's quad as the data builder writes it: four corners facing the camera, their normals and
// texture coordinates.
void MakeGeometry(const GLESEntryPoints& gl, FrameScene& scene) {
  const float vertices[] = {-2, -2, 0, 0, 0, -1, 0, 0, -2, 2, 0, 0, 0, -1, 0, 1,
                            2,  2,  0, 0, 0, -1, 1, 1, 2,  -2, 0, 0, 0, -1, 1, 0};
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
  for (GLuint k = 0; k < 3; ++k) gl.EnableVertexAttribArray(k);
  gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, nullptr);
  gl.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
  gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
  gl.BindVertexArray(static_cast<GLuint>(arrays));
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

// The peer's map: a depth texture of the engine's size, compared on sampling, filtered as the engine's.
bool MakeShadowMap(const GLESEntryPoints& gl, FrameScene& scene) {
  GLint texture = 0, framebuffer = 0;
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  gl.GenTextures(1, &scene.shadowMap);
  gl.BindTexture(GL_TEXTURE_2D, scene.shadowMap);
  gl.TexImage2D(GL_TEXTURE_2D, 0, scene.depthBits == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, scene.mapWidth,
                scene.mapHeight, 0, GL_DEPTH_COMPONENT, scene.depthBits == 16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                nullptr);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  const uint8_t white[4] = {255, 255, 255, 255};
  gl.GenTextures(1, &scene.white);
  gl.BindTexture(GL_TEXTURE_2D, scene.white);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  gl.GenFramebuffers(1, &scene.shadowFramebuffer);
  gl.BindFramebuffer(GL_FRAMEBUFFER, scene.shadowFramebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, scene.shadowMap, 0);
  const GLenum none = GL_NONE;
  gl.DrawBuffers(1, &none);
  gl.ReadBuffer(GL_NONE);
  const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  return complete;
}

// The peer's copy of the values the engine's last frame left in the device's built-in parameters (its
// last base pass drew with them) and of the map's size; the casters' clip matrices undo the map's
// texture-space scale and offset.
bool CopyShadowValues(FrameScene& scene) {
  const BuiltinShaderParamValues& values = scene.device->GetBuiltinParamValues();
  frame_bench::CopyVector(values.vectors[kBuiltinVectorWorldSpaceLightPos0], scene.lightPosition);
  frame_bench::CopyVector(values.vectors[kBuiltinVectorMainLightColor], scene.lightColour);
  frame_bench::CopyVector(values.vectors[kBuiltinVectorLightModelAmbient], scene.ambient);
  frame_bench::CopyVector(values.vectors[kBuiltinVectorLightShadowData], scene.shadowData);
  frame_bench::CopyVector(values.vectors[kBuiltinVectorLightShadowBias], scene.bias);
  scene.worldToShadow = values.matrices[kBuiltinMatrixWorld2Shadow];
  dynamic_array<Object*> textures(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDRenderTexture, textures, true);
  for (Object* object : textures) {
    const auto* texture = static_cast<RenderTexture*>(object);
    if (std::strcmp(texture->GetName(), "Shadowmap") != 0) continue;
    scene.mapWidth = texture->GetWidth();
    scene.mapHeight = texture->GetHeight();
    // Depth format 1 is 16 bits, 2 is 24: the polygon offset's unit is the format's step.
    scene.depthBits = texture->GetDepthFormat() == 1 ? 16 : 24;
  }
  Matrix4x4f fromTexture;
  fromTexture.SetIdentity();
  fromTexture.Get(0, 0) = fromTexture.Get(1, 1) = fromTexture.Get(2, 2) = 2.0f;
  fromTexture.Get(0, 3) = fromTexture.Get(1, 3) = fromTexture.Get(2, 3) = -1.0f;
  Matrix4x4f lightClip;
  MatrixProduct4x4(fromTexture, scene.worldToShadow, lightClip);
  for (int i = 0; i < kQuads; ++i) {
    Matrix4x4f mvp;
    MatrixProduct4x4(lightClip, scene.worlds[static_cast<size_t>(i)], mvp);
    scene.casterMvps.push_back(mvp);
  }
  return scene.mapWidth > 0 && scene.mapHeight > 0;
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per caster, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "shadowed frame of 1,000 casters, vs the same draws straight to GL",
                       "engine/shadowed", "direct/shadowed", "");
  RecordAim(reporter, "shadowed frame of 1,000 casters (a directional light's hard shadows)", "<= 2.5",
            "engine/shadowed", "direct/shadowed", "the same draws straight to GL", AimKind::kTime, "");
}

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t differing = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    bool differs = false;
    for (int k = 0; k < 3; ++k) differs |= std::abs(int(a[i + k]) - int(b[i + k])) > 1;
    differing += differs ? 1 : 0;
  }
  return differing;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("LP_NUM_THREADS", "0", 0);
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
    GameObject* sun = FindGameObject("Sun");
    if (quad == nullptr || cameraObject == nullptr || sun == nullptr) {
      std::fprintf(stderr, "the lit scene has no quad, camera or sun\n");
      return 1;
    }
    for (const char* name : {"Red", "Blue"})
      if (GameObject* other = FindGameObject(name)) other->SetActive(false);
    FrameScene scene;
    scene.device = static_cast<GfxDeviceGLES*>(created);
    // The sun from above and to the left, with hard shadows over the whole view.
    sun->GetTransform()->SetLocalEulerAngles(Vector3f(25, 20, 0), kOrderXYZ);
    sun->QueryComponent<Light>()->SetShadowType(1);
    auto& quality = const_cast<QualitySetting&>(GetQualitySettingsPtr()->GetCurrent());
    quality.shadows = 1;
    quality.shadowCascades = 1;
    quality.shadowDistance = 10;
    quality.pixelLightCount = 1;
    if (GraphicsSettings* graphics = GetGraphicsSettingsPtr()) graphics->m_ShaderSettings.useScreenSpaceShadows = false;
    // The data builder's lit shader, white and tinted.
    std::ifstream file(std::string(build_paths::kBuiltinShaderDir) + "/Standard.shader");
    std::stringstream text;
    text << file.rdbuf();
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    shader->Reset();
    if (!shader->SetScript(EngineString(text.str().c_str())) || !shader->IsSupported()) {
      std::fprintf(stderr, "the lit shader did not load\n");
      return 1;
    }
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
    scene.colour[0] = 0.8f, scene.colour[1] = 0.9f, scene.colour[2] = 1.0f, scene.colour[3] = 1.0f;
    material->SetColor(GetPropertyNameID("_Color"), ColorRGBAf(0.8f, 0.9f, 1.0f, 1.0f));
    material->SetTexture(GetPropertyNameID("_MainTex"), GetBuiltinWhiteTexture());
    // The scene's quad carries positions only; the lit shader's passes also bind normals and texture
    // coordinates, so the quad is made again with them, the same four corners the peer draws.
    auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
    const Vector3f corners[4] = {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}};
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(corners, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    if (!mesh->SetIndices(indices, 6, 0, 0, 0)) {
      std::fprintf(stderr, "the quad mesh did not build\n");
      return 1;
    }
    mesh->RecalculateBounds();
    quad->QueryComponent<MeshFilter>()->SetSharedMesh(mesh);
    auto* quadRenderer = quad->QueryComponent<MeshRenderer>();
    quadRenderer->SetMaterial(material->GetInstanceID(), 0);
    quadRenderer->SetCastShadows(1);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    // A grid of 40 by 25 casters over the view, apart from one another, a little before the ground.
    for (int i = 0; i < kQuads; ++i) {
      auto* clone = static_cast<GameObject*>(CloneObject(quad));
      Transform* transform = clone->GetTransform();
      transform->SetLocalScale(Vector3f(kQuadScale, kQuadScale, 1));
      const float x = -1.0f + (static_cast<float>(i % kColumns) + 0.5f) * (2.0f / kColumns);
      const float y = -1.0f + (static_cast<float>(i / kColumns) + 0.5f) * (2.0f / (kQuads / kColumns));
      transform->SetPosition(Vector3f(x, y, 0));
      scene.worlds.push_back(transform->GetLocalToWorldMatrix());
    }
    // The ground fills the view behind them and casts nothing.
    quad->GetTransform()->SetLocalScale(Vector3f(0.5f, 0.5f, 1));
    quad->GetTransform()->SetPosition(Vector3f(0, 0, 0.05f));
    quadRenderer->SetCastShadows(0);
    scene.worlds.push_back(quad->GetTransform()->GetLocalToWorldMatrix());
    Matrix4x4f viewProjection = camera->GetProjectionMatrix();
    viewProjection.MultiplyInPlace(camera->GetWorldToCameraMatrix());
    for (const Matrix4x4f& world : scene.worlds) {
      Matrix4x4f mvp = viewProjection;
      mvp.MultiplyInPlace(world);
      scene.mvps.push_back(mvp);
      Matrix4x4f inverse;
      InvertMatrix4x4Full(world, inverse);
      scene.worldInverses.push_back(inverse);
    }
    const ColorRGBAf background = camera->GetBackgroundColor();
    scene.background[0] = background.r, scene.background[1] = background.g;
    scene.background[2] = background.b, scene.background[3] = background.a;
    // Without shadows first: the shadowed frame must differ from it.
    quality.shadows = 0;
    for (int i = 0; i < 3; ++i) frame_bench::RenderEngineFrame(*scene.device);
    const std::vector<uint8_t> unshadowed = frame_bench::ReadScreen(*scene.device, kScreen);
    quality.shadows = 1;
    for (int i = 0; i < 3; ++i) frame_bench::RenderEngineFrame(*scene.device);
    const GLESEntryPoints& gl = scene.device->Api().gl;
    if (!CopyShadowValues(scene) || !MakeShadowMap(gl, scene) ||
        !MakeProgram(gl, ProgramText(text.str(), "FORWARD", "\"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\""), scene.base) ||
        !MakeProgram(gl, ProgramText(text.str(), "SHADOWCASTER", ""), scene.caster)) {
      std::fprintf(stderr, "the peer's programs or map did not build (map %d x %d)\n", scene.mapWidth, scene.mapHeight);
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
    const size_t differing = Differing(engine, direct);
    const size_t shadowed = Differing(engine, unshadowed);
    std::printf("shadow map %d x %d; pixels the shadows darken: %zu; pixels where the frames differ by more "
                "than 1: %zu\n", scene.mapWidth, scene.mapHeight, shadowed, differing);
    // The peer's caster matrices come from the sampling matrix, not from the light's view and projection:
    // a rounding apart, a pixel on a shadow's edge may fall the other way.
    if (engine.empty() || direct.empty() || differing > 16 || shadowed < 2000) result = 1;
    for (int repetition = 0; repetition < 5; ++repetition) {
      benchmark::RegisterBenchmark("engine/shadowed", EngineFrames)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark("direct/shadowed", DirectFrames)->Unit(benchmark::kMicrosecond);
    }
    if (result == 0) result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    gScene = nullptr;
    gl.DeleteBuffers(2, scene.buffers);
    gl.DeleteVertexArrays(1, &scene.arrays);
    gl.DeleteFramebuffers(1, &scene.shadowFramebuffer);
    gl.DeleteTextures(1, &scene.shadowMap);
    gl.DeleteTextures(1, &scene.white);
    gl.DeleteProgram(scene.base.program);
    gl.DeleteProgram(scene.caster.program);
    PlayerCleanup(true);
    DestroyGfxDevice();
  }
  RuntimeCleanup();
  return result;
}
