// The separable blur image effect against its peer, in the same run, on Mesa's llvmpipe through the
// host's surfaceless EGL context: one OnRenderImage of FastBlurEffect (its support check, material
// lookup, parameter vectors by name, temporaries and blits through the engine assembly) on a 1136 x 640
// source vs the same engine blits, temporaries and parameter writes issued straight from C++ (aim: at most
// 1.3x). Each iteration is one frame, finished on the GPU. Before measuring, it checks that warm frames
// of the effect take no managed heap (the collector's byte count stays where it was).
// Prints the ratio (median and spread over the repetitions) and records it for `make bench`.
#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "EventCalls.h"
#include "ImageEffects.h"
#include "OrvexEngine.h"
#include "Platform/Host/HostGLContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/GfxDevice/GLES/GLESContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

// The effect halves both sides with its default down-sample of 1, so the blur passes work on 568 x
// 320 temporaries.
constexpr int kWidth = 1136;
constexpr int kHeight = 640;

// What the two sides share. The effect is handed the managed wrappers and the peer the native
// objects, but both refer to the same two render textures. main fills the fields before the first
// frame and destroys the native textures and the peer's material at the end.
struct Scene {
  OrvexEngine_ImageEffects_FastBlurEffect_o* effect = nullptr;
  RenderTexture* source = nullptr;
  RenderTexture* destination = nullptr;
  OrvexEngine_RenderTexture_o* sourceWrapper = nullptr;
  OrvexEngine_RenderTexture_o* destinationWrapper = nullptr;
  Orvex::Material* peerMaterial = nullptr;
  int32_t parameterID = -1;
};
Scene gScene;

// Reads the file in binary, so the shader text arrives byte for byte. A file that does not open
// gives an empty string; the callers judge the outcome by what SetScript returns.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The size and depth format are set before Create, which makes the texture from them. The caller
// owns the result, and main destroys both targets by hand.
RenderTexture* NewTarget() {
  auto* target = static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemTexture, CreationMode::Register));
  target->SetWidth(kWidth);
  target->SetHeight(kHeight);
  target->SetDepthFormat(0);
  target->Create();
  return target;
}

// Ends the frame and then waits for the GPU, so an iteration's time includes the drawing it
// issued.
void FinishFrame(GfxDevice& device) {
  device.EndFrame();
  device.FinishRendering();
}

// Opens no device frame itself. The timed loop puts it between BeginFrame and FinishFrame, while
// the heap check in main calls it bare.
void EffectFrame() {
  OrvexEngine_ImageEffects_FastBlurEffect_OnRenderImage(gScene.effect, gScene.sourceWrapper, gScene.destinationWrapper, nullptr);
}

// The caller must give the texture back with ReleaseTempBuffer. The filter mode is set on each
// request, because a pooled texture may come back with the state its last user left.
RenderTexture* PeerTemporary(TempRenderTexturePool& pool, int w, int h, int format) {
  RenderTexture* texture = pool.GetTempBuffer(w, h, 0, format, kTempBufferLazyCreation, 0, 1);
  texture->SetFilterMode(1);
  return texture;
}

// The effect's frame with its default settings (down-sample 1, size 3, two iterations, variant 0).
void PeerFrame() {
  TempRenderTexturePool& pool = *GetTempRenderTexturePool();
  Orvex::Material* material = gScene.peerMaterial;
  RenderTexture* source = gScene.source;
  // widthMod is 1 / 2 for a down-sample of 1, so the starting offset is 3 * 0.5 = 1.5.
  const float widthMod = 0.5f, size = 3.0f;
  // Must be set before the first blit, which draws with this material: pass 0 sees (1.5, -1.5, 0,
  // 0).
  material->SetColor(gScene.parameterID, ColorRGBAf(size * widthMod, -size * widthMod, 0, 0));
  source->SetFilterMode(1);
  const int w = source->GetWidth() >> 1, h = source->GetHeight() >> 1, format = source->GetColorFormat();
  RenderTexture* rt = PeerTemporary(pool, w, h, format);
  // Pass 0 draws the full-size source into the half-size temporary. The loop then alternates
  // passes 1 and 2 between two temporaries.
  BlitWithMaterial(source, rt, material, 0, true, -1, Vector2f(1, 1), Vector2f(0, 0));
  for (int i = 0; i < 2; ++i) {
    // The offset widens by one per iteration: 1.5 and -1.5 in the first, 2.5 and -2.5 in the
    // second.
    material->SetColor(gScene.parameterID, ColorRGBAf(size * widthMod + i, -size * widthMod - i, 0, 0));
    RenderTexture* rt2 = PeerTemporary(pool, w, h, format);
    BlitWithMaterial(rt, rt2, material, 1, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    // The blit above has read rt, so it can go back before the next request, which the pool may
    // serve with the same texture. At most two temporaries are held at a time.
    pool.ReleaseTempBuffer(rt);
    rt = PeerTemporary(pool, w, h, format);
    BlitWithMaterial(rt2, rt, material, 2, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    // rt now holds this iteration's result; it feeds the next iteration or, after the last one,
    // the copy to the destination.
    pool.ReleaseTempBuffer(rt2);
  }
  // A plain copy without the blur material. It relies on the blit shader that main registers with
  // the script mapper.
  BlitTexture(rt, gScene.destination);
  pool.ReleaseTempBuffer(rt);
}

// The frame bracket is the same as in SameBlitsStraight, so the two loops differ only in who
// issues the blits.
void FastBlurEffectFrame(benchmark::State& state) {
  GfxDevice& device = GetGfxDevice();
  for (auto _ : state) {
    device.BeginFrame();
    EffectFrame();
    FinishFrame(device);
  }
  state.SetItemsProcessed(state.iterations());
}

void SameBlitsStraight(benchmark::State& state) {
  GfxDevice& device = GetGfxDevice();
  for (auto _ : state) {
    device.BeginFrame();
    PeerFrame();
    FinishFrame(device);
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // The names must match those registered in main; the effect comes first because it is the
  // numerator of the ratio.
  PrintRatioSpreadLine(reporter, "FastBlurEffect 1136x640 vs the same blits straight (aim <= 1.3)", "FastBlurEffectFrame",
                       "SameBlitsStraight");
  RecordAim(reporter, "FastBlurEffect at 1136 x 640", "<= 1.3x", "FastBlurEffectFrame", "SameBlitsStraight",
            "the same engine blits and temporaries issued from C++");
}

}  // namespace

// The order of the set-up matters: the device first, then the scripting runtime and its
// assemblies, then the managers and shaders that blits use, and last the objects of the scene. The
// teardown at the end releases what uses something before the thing it uses.
int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  InstallHostGLESContextHooks(64, 64, false);
  InstallGLESBackEndHooks();
  SetPlatformRenderingSelection(3);
  GfxDevice* device = InitializeGfxDevice(0);
  if (device == nullptr) {
    std::fprintf(stderr, "no GL device: %s\n", GetHostGLContext().Error().c_str());
    return 1;
  }
  static const char* const args[] = {"fast_blur_bench"};
  InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, args);
  // The table may already exist, so the identifiers are set up only when it does not.
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
  auto* manager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  // The assembly name has to be in the list before AfterLoad runs, since the manager has no stored
  // data here to take it from.
  manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  manager->AfterLoad(0);
  CreateCameraManager();
  CreateTempRenderTexturePool();

  // The plain copies draw through the built-in blit shader, which the script mapper hands out.
  auto* mapper = static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  auto* blitCopy = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  blitCopy->Reset();
  if (!blitCopy->SetScript(EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/BlitCopy.shader").c_str()))) {
    std::fprintf(stderr, "the blit shader does not load\n");
    return 1;
  }
  // The shader is registered under its own name, which comes from the script, so this has to
  // follow a successful SetScript.
  mapper->AddShader(blitCopy, EngineString(blitCopy->GetName()));
  SetManagerInContext(kManagerSlotScriptMapper, mapper);

  auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  shader->Reset();
  if (!shader->SetScript(EngineString(ReadText(std::string(build_paths::kImageEffectShaderDir) + "/FastBlur.shader").c_str()))) {
    std::fprintf(stderr, "the blur shader does not load\n");
    return 1;
  }
  // The peer's own material, made from the same shader the effect receives below, so both sides
  // draw with the same passes.
  gScene.peerMaterial = Orvex::Material::CreateMaterial(shader, 0);
  // Looked up once here, so the peer writes its parameter by number while the effect goes by name;
  // that difference is part of what the ratio measures.
  gScene.parameterID = GetPropertyNameID("_Parameter");
  gScene.source = NewTarget();
  gScene.destination = NewTarget();
  gScene.sourceWrapper = reinterpret_cast<OrvexEngine_RenderTexture_o*>(GetScriptingWrapperForObject(gScene.source));
  gScene.destinationWrapper = reinterpret_cast<OrvexEngine_RenderTexture_o*>(GetScriptingWrapperForObject(gScene.destination));
  // Makes the source the active target so that the clear below fills it and the blur starts from
  // defined pixels.
  RenderTexture::SetActive(gScene.source, 0, -1, 0);
  OrvexEngine_Color_t fill{0.5f, 0.25f, 1, 1};
  OrvexEngine_GL_INTERNAL_CALL_Internal_Clear(nullptr, true, true, &fill, 1.0f, nullptr);

  // The null ends the list of component names. The camera is on the object before the effect is
  // added to it.
  GameObject* eye = CreateGameObjectWithHideFlags("eye", true, 0, "Transform", "Camera", nullptr);
  auto* eyeWrapper = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(eye));
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), "ImageEffects");
  // A missing assembly also leaves klass null, so the single check below covers both failures.
  TravikClass* klass =
      assembly != nullptr ? ScriptingClassFromName(travik_assembly_get_image(assembly), "OrvexEngine.ImageEffects", "FastBlurEffect") : nullptr;
  if (klass == nullptr) {
    std::fprintf(stderr, "no FastBlurEffect class\n");
    return 1;
  }
  gScene.effect = reinterpret_cast<OrvexEngine_ImageEffects_FastBlurEffect_o*>(
      OrvexEngine_GameObject_AddComponent(eyeWrapper, orvex_engine::TypeOf(klass), nullptr));
  // The component is added from code, so no stored scene fills this field; it must be set before
  // the first EffectFrame.
  gScene.effect->blurShader = reinterpret_cast<OrvexEngine_Shader_o*>(GetScriptingWrapperForObject(shader));

  // Warm frames of the effect take no managed heap.
  for (int i = 0; i < 3; ++i) EffectFrame();
  // Read after the three warm-up frames, so what the effect creates on first use is not counted.
  // The collector's total does not go down when it frees memory, so a collection during the 20
  // frames cannot hide an allocation.
  const size_t before = GC_get_total_bytes();
  for (int i = 0; i < 20; ++i) EffectFrame();
  const size_t after = GC_get_total_bytes();
  // Waits for the frames of the check, so their drawing does not run on into the first measured
  // iteration.
  device->FinishRendering();
  if (after != before) {
    std::fprintf(stderr, "warm FastBlurEffect frames took %zu bytes of managed heap\n", after - before);
    return 1;
  }

  for (auto* b : {benchmark::RegisterBenchmark("FastBlurEffectFrame", FastBlurEffectFrame),
                  benchmark::RegisterBenchmark("SameBlitsStraight", SameBlitsStraight)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The source must stop being the active target before it is destroyed below.
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  DestroyObjectImmediate(eye, false);
  // The pool is emptied before it is destroyed, and after the object carrying the effect has gone.
  GetTempRenderTexturePool()->Clear();
  DestroyTempRenderTexturePool();
  DestroyCameraManager();
  DestroySingleObject(gScene.source);
  DestroySingleObject(gScene.destination);
  DestroySingleObject(gScene.peerMaterial);
  DestroySingleObject(shader);
  // Comes before the mapper and the blit shader are destroyed, because the plain-copy material is
  // built on that shader.
  CleanupBlitCopyMaterial();
  // Empties the slot first, so that the manager context does not point at a destroyed mapper.
  SetManagerInContext(kManagerSlotScriptMapper, nullptr);
  DestroySingleObject(mapper);
  DestroySingleObject(blitCopy);
  return result;
}
