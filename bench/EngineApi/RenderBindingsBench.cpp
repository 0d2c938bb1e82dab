// The rendering bindings against their peers, in the same run, on Mesa's llvmpipe through the host's
// surfaceless EGL context:
//   Material.SetFloat through its internal-call wrapper vs the native Material::SetFloat (aim: at most 2x);
//   1,000 quads drawn with GL.Begin(QUADS) / GL.Vertex3 / GL.End through their wrappers vs one DrawBuffers
//   of the same 4,000 vertices (the immediate-mode layout, with the shared quad indices) from a buffer
//   made once (aim: at most 3x). Each iteration is one frame, finished on the GPU;
//   Material.SetColor by name (the name's property ID, then the by-ID call) vs SetColor by ID (aim: at most
//   2.5x);
//   Camera.ScreenPointToRay through its value form and wrapper vs the native Camera::ScreenPointToRay
//   through the camera pointer (aim: at most 1.5x).
// Prints the ratios (median and spread over the repetitions) and records them for `make bench`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "OrvexEngine.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderBindings.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ImmediateModeGeometry.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

// Gives 4,000 vertices and 6,000 indices. The indices are 16-bit, so more than 16,384 quads would
// wrap them, and the grid built in main has exactly 40 x 25 = 1,000 cells.
constexpr int kQuads = 1000;

// What main prepares and the benchmarks use, kept in a global because a registered function
// receives only its State. main fills it before the run and destroys the objects and buffers after
// it.
struct Scene {
  Orvex::Material* material = nullptr;
  // The scripting wrapper of the material above, so the binding and the native call write to the
  // same object.
  OrvexEngine_Material_o* wrapper = nullptr;
  int32_t floatID = -1;
  std::vector<float> corners;  // x, y per vertex
  GfxBuffer* vertices = nullptr;
  GfxBuffer* indices = nullptr;
  VertexDeclaration* declaration = nullptr;
  // Borrowed from the immediate-mode pass state after SetPass; main does not free it.
  const ChannelAssigns* channels = nullptr;
  TravikString* colorName = nullptr;
  int32_t colorID = -1;
  Camera* camera = nullptr;
  OrvexEngine_Camera_o* cameraWrapper = nullptr;
};
Scene gScene;

// Reports a fixed screen size to the camera. The ray benchmarks keep x within 0 to 600 and y at
// 50, so their points stay inside 640 x 360.
class BenchScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 640; }
  int32_t GetHeight() const override { return 360; }
};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened raises no error
// here and comes back as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void SetFloatThroughBinding(benchmark::State& state) {
  float value = 0;
  for (auto _ : state) {
    OrvexEngine_Material_SetFloat(gScene.wrapper, gScene.floatID, value, nullptr);
    // Stepping the value keeps the calls from writing one constant. A float stops growing at
    // 16777216, where adding 1 rounds back; the native loop steps in the same way.
    value += 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}

void SetFloatNative(benchmark::State& state) {
  float value = 0;
  for (auto _ : state) {
    gScene.material->SetFloat(gScene.floatID, value);
    value += 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}

void SetColorByName(benchmark::State& state) {
  OrvexEngine_Color_t color{0, 0.5f, 1, 1};
  for (auto _ : state) {
    // Passes the managed string each time, so the name lookup is part of what is timed. colorID
    // was made from this same string, so both colour benchmarks write the same property.
    OrvexEngine_Material_SetColor_Name(gScene.wrapper, gScene.colorName, color, nullptr);
    color.r += 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}

void SetColorByID(benchmark::State& state) {
  OrvexEngine_Color_t color{0, 0.5f, 1, 1};
  for (auto _ : state) {
    OrvexEngine_Material_SetColor(gScene.wrapper, gScene.colorID, color, nullptr);
    color.r += 1.0f;
  }
  state.SetItemsProcessed(state.iterations());
}

void ScreenPointToRayManaged(benchmark::State& state) {
  OrvexEngine_Vector3_t point{100, 50, 0};
  for (auto _ : state) {
    const OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(gScene.cameraWrapper, point, nullptr);
    benchmark::DoNotOptimize(ray);
    // Sweeps x from 100 up to 600, then restarts at 0, so successive calls see different points.
    // The native loop follows the same sequence.
    point.x = point.x < 600 ? point.x + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void ScreenPointToRayNative(benchmark::State& state) {
  // The native call takes two coordinates; the managed one takes a Vector3, whose z stays 0.
  Vector2f point(100, 50);
  for (auto _ : state) {
    const Ray ray = gScene.camera->ScreenPointToRay(point);
    benchmark::DoNotOptimize(ray);
    point.x = point.x < 600 ? point.x + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// Relies on the material pass and the orthographic projection that main set up once; neither is
// set again per frame, so their cost is not in the figure.
void GLQuads(benchmark::State& state) {
  GfxDevice& device = GetGfxDevice();
  const float* corners = gScene.corners.data();
  for (auto _ : state) {
    device.BeginFrame();
    // Mode 7 is quads: each run of four vertices forms one.
    OrvexEngine_GL_Begin(nullptr, 7, nullptr);
    // corners holds two floats per vertex. Vertex 5 reads elements 10 and 11, the second corner of
    // quad 1, which is (0.025, 0.03).
    for (int v = 0; v < kQuads * 4; ++v) OrvexEngine_GL_Vertex3(nullptr, corners[2 * v], corners[2 * v + 1], 0, nullptr);
    OrvexEngine_GL_End(nullptr, nullptr);
    device.EndFrame();
    // Waits for the drawing itself. Without it an iteration could time just the submission and
    // leave its rendering to be paid for by a later one.
    device.FinishRendering();
  }
  // Counts quads, as OneDrawBuffers does, so the two times are per quad and can be divided.
  state.SetItemsProcessed(state.iterations() * kQuads);
}

void OneDrawBuffers(benchmark::State& state) {
  GfxDevice& device = GetGfxDevice();
  const VertexStream stream = {gScene.vertices, ImmediateModeGeometry::kVertexStride};
  // A single range covers everything: 6,000 indices, six for each quad's two triangles, over 4,000
  // vertices.
  const DrawBuffersRange range = {kPrimitiveTriangles, 0, kQuads * 6, 0, 0, kQuads * 4, 0};
  for (auto _ : state) {
    device.BeginFrame();
    // The buffers were uploaded in main, so no vertex data is built or copied by this loop, unlike
    // the immediate-mode path.
    device.DrawBuffers(gScene.indices, &stream, 1, &range, 1, gScene.declaration, *gScene.channels);
    device.EndFrame();
    device.FinishRendering();
  }
  state.SetItemsProcessed(state.iterations() * kQuads);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "Material.SetFloat binding vs native (aim <= 2)", "SetFloatThroughBinding", "SetFloatNative");
  PrintRatioSpreadLine(reporter, "1,000 GL quads vs one DrawBuffers (aim <= 3)", "GLQuads", "OneDrawBuffers");
  PrintRatioSpreadLine(reporter, "Material.SetColor by name vs by ID (aim <= 2.5)", "SetColorByName", "SetColorByID");
  PrintRatioSpreadLine(reporter, "Camera.ScreenPointToRay vs native (aim <= 1.5)", "ScreenPointToRayManaged",
                       "ScreenPointToRayNative");
  // The limits appear here as text a second time, so a changed aim has to be edited both in the
  // printed line and in the recorded one.
  RecordAim(reporter, "Material.SetFloat through its binding", "<= 2x", "SetFloatThroughBinding", "SetFloatNative",
            "Material::SetFloat");
  RecordAim(reporter, "1,000 GL quads", "<= 3x", "GLQuads", "OneDrawBuffers", "one DrawBuffers of the vertices");
  RecordAim(reporter, "Material.SetColor by name", "<= 2.5x", "SetColorByName", "SetColorByID", "SetColor by ID");
  RecordAim(reporter, "Camera.ScreenPointToRay", "<= 1.5x", "ScreenPointToRayManaged", "ScreenPointToRayNative",
            "Camera::ScreenPointToRay through the pointer");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  // The context and back-end hooks go in before InitializeGfxDevice, which needs them to create
  // the device.
  InstallHostGLESContextHooks(64, 64, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* device = InitializeGfxDevice(0);
  // Everything below needs a device, so the run stops here with the host context's error text if
  // there is none.
  if (device == nullptr) {
    std::fprintf(stderr, "no GL device: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  static const char* const args[] = {"render_bindings_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);
  // Skipped when the message table already exists, so it is not set up twice.
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
  auto* manager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  // The assembly name is added before AfterLoad, so the list is complete when that runs.
  manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  manager->AfterLoad(0);

  auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  shader->Reset();
  if (!shader->SetScript(EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/Internal-Clear.shader").c_str()))) {
    std::fprintf(stderr, "the clear shader does not load\n");
    return 1;
  }
  // One material serves the property benchmarks and the GL quads. It is built on the shader, so it
  // is destroyed before the shader at the end.
  gScene.material = Orvex::Material::CreateMaterial(shader, 0);
  gScene.wrapper = reinterpret_cast<OrvexEngine_Material_o*>(GetScriptingWrapperForObject(gScene.material));
  gScene.floatID = GetPropertyNameID("_BenchFloat");
  gScene.colorName = ScriptingStringNew("_BenchColor");
  gScene.colorID = OrvexEngine_Shader_PropertyToID(nullptr, gScene.colorName, nullptr);
  CreateCameraManager();
  SetScreenManager(new BenchScreen());
  // The null ends the list of component names.
  GameObject* eye = CreateGameObjectWithHideFlags("eye", true, 0, "Transform", "Camera", nullptr);
  gScene.camera = static_cast<Camera*>(eye->QueryComponentByExactClassID(kClassIDCamera));
  gScene.cameraWrapper = reinterpret_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(gScene.camera));
  // The wrappers resolve their natives on their first call, outside the measurement.
  OrvexEngine_Material_SetFloat(gScene.wrapper, gScene.floatID, 0, nullptr);
  // Setting by name goes on to the by-ID call, so this also warms the path that SetColorByID
  // times.
  OrvexEngine_Material_SetColor_Name(gScene.wrapper, gScene.colorName, OrvexEngine_Color_t{}, nullptr);
  OrvexEngine_Camera_ScreenPointToRay(gScene.cameraWrapper, OrvexEngine_Vector3_t{}, nullptr);
  // Has to come before the channels are read, since the pass state describes the pass set last. It
  // also leaves the material's pass active for the GL quads.
  OrvexEngine_Material_SetPass(gScene.wrapper, 1, nullptr);
  gScene.channels = static_cast<const ChannelAssigns*>(GetImmediateModePassState().channels);
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);

  // 1,000 quads of a 40 x 25 grid over the target, and the same vertices in the immediate-mode layout.
  std::vector<ImmediateModeGeometry::Vertex> vertices;
  std::vector<uint16_t> indices;
  for (int q = 0; q < kQuads; ++q) {
    // Integer division gives the row and the remainder the column. Quad 57 is column 17 of row 1,
    // from (0.425, 0.04) to (0.445, 0.07). Cells are 0.025 x 0.04 and quads 0.02 x 0.03, so quads
    // never overlap, and the furthest corner, (0.995, 0.99), stays within the unit square.
    const float x0 = (q % 40) / 40.0f, y0 = (q / 40) / 25.0f, x1 = x0 + 0.02f, y1 = y0 + 0.03f;
    // The corners go round the outline, as quad mode needs; the triangle indices below assume this
    // order too.
    const float quad[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    for (const auto& c : quad) {
      gScene.corners.push_back(c[0]);
      gScene.corners.push_back(c[1]);
      // The braces zero the fields that are not set here; colour is then set to 1 in every
      // channel.
      ImmediateModeGeometry::Vertex v{};
      v.position[0] = c[0], v.position[1] = c[1];
      for (float& channel : v.color) channel = 1.0f;
      vertices.push_back(v);
    }
    const uint16_t b = static_cast<uint16_t>(4 * q);
    // Two triangles sharing the diagonal from corner 0 to corner 2: quad 1 has b = 4 and gives 5,
    // 6, 4 and 6, 7, 4. The casts are needed because b + 1 is an int and the list must have one
    // type.
    for (uint16_t i : {uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3), b}) indices.push_back(i);
  }
  gScene.vertices = device->CreateVertexBuffer();
  device->UpdateBuffer(gScene.vertices, 0, 0, vertices.size() * sizeof(vertices[0]), vertices.data(), 0);
  gScene.indices = device->CreateIndexBuffer();
  // Two bytes per 16-bit index, 12,000 in all.
  device->UpdateBuffer(gScene.indices, 0, 0, indices.size() * 2, indices.data(), 0);
  VertexChannelsInfo format = ImmediateModeGeometry::GetVertexFormat();
  // Empties the channels that the pass does not take, judged by one bit each: a source map of
  // binary 1001 would keep channels 0 and 3. The declaration is made only after this, while the
  // stride stays that of the full vertex.
  for (int channel = 0; channel < kShaderChannelCountDevice; ++channel)
    if ((gScene.channels->GetSourceMap() & (1u << channel)) == 0) format.channels[channel] = ChannelInfo{};
  gScene.declaration = device->GetVertexDeclaration(format);

  for (auto* b : {benchmark::RegisterBenchmark("SetFloatThroughBinding", SetFloatThroughBinding),
                  benchmark::RegisterBenchmark("SetFloatNative", SetFloatNative),
                  benchmark::RegisterBenchmark("GLQuads", GLQuads), benchmark::RegisterBenchmark("OneDrawBuffers", OneDrawBuffers),
                  benchmark::RegisterBenchmark("SetColorByName", SetColorByName),
                  benchmark::RegisterBenchmark("SetColorByID", SetColorByID),
                  benchmark::RegisterBenchmark("ScreenPointToRayManaged", ScreenPointToRayManaged),
                  benchmark::RegisterBenchmark("ScreenPointToRayNative", ScreenPointToRayNative)})
    b->Repetitions(5);
  // The result is kept rather than returned at once, because the teardown below must wait until
  // the benchmarks have stopped using gScene.
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The camera's object goes before the screen and camera managers it was created under.
  DestroyObjectImmediate(eye, false);
  SetScreenManager(nullptr);
  DestroyCameraManager();
  // Buffers are deleted through the device, so this must precede DestroyGfxDevice, which comes
  // last.
  device->DeleteBuffer(gScene.vertices);
  device->DeleteBuffer(gScene.indices);
  DestroySingleObject(gScene.material);
  DestroySingleObject(shader);
  DestroySingleObject(manager);
  DestroyGfxDevice();
  return result;
}
