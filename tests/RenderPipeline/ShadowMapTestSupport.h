/*
 * Builds a small scene on a recording device, runs the shadow-map path from culling to drawing,
 * and reports which casters were drawn how often. The fixture swaps global state (graphics caps,
 * manager slots, the temporary texture pool) in before each test and puts it back after. A test
 * adds casters and a light, adjusts the quality level if needed, and then calls DrawMap. The
 * casters issue no geometry; they append to two global lists, which DrawMap empties before drawing
 * and turns into counts afterwards.
 */
#pragma once
// A camera, a quality level, shader-caster materials and the recording device for the shadow-map draw
// tests: culls, prepares and draws the first shadowed light's map and counts the draws per caster.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/RenderPipeline/ForwardShadows.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"


namespace shadow_map_test {

using render_pipeline_test::ShaderScope;

// Both lists grow together in CasterRenderer::Render, so the same index in each describes the same
// draw. They are global because a renderer has no link to the fixture.
inline std::vector<std::string> gCasterDraws;
inline std::vector<RectInt> gCasterViewports;

// Stands in for real geometry: a draw leaves only its name and the viewport the device had at that
// moment, which shows the part of the map it went to.
class CasterRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  void Render(int32_t, const ChannelAssigns*) override {
    gCasterDraws.push_back(name);
    gCasterViewports.push_back(GetGfxDevice().GetViewport());
  }
  std::string name;
};

// Everything a test needs is rebuilt in SetUp, so edits to the quality level or the scene do not
// carry over to the next test.
class ShadowMapDrawFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<ShaderScope>();
    camera_test::BuildRenderingMessageTable([] { Light::InitializeClass(); });
    // The class state may already exist from elsewhere in the process; the flag makes TearDown
    // clean up only what was set up here.
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      ownsClassState = true;
    }
    InstallCameraRendering(true);
    gCasterDraws.clear();
    // The copy must be taken before the writes below, since caps is a reference to the global
    // object.
    savedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.supportsRenderToCubemap = true;
    caps.hasNativeShadowMap = true;
    caps.videoMemoryMB = 512;
    caps.maxTextureSize = 8192;
    caps.maxCubeMapSize = 4096;
    caps.maxRenderTextureSize = 8192;
    caps.isGLES = false;
    for (bool& s : caps.supportsRenderTextureFormat) s = true;
    caps.npotRenderTextureSupport = 2;
    CreateTempRenderTexturePool();
    SetRenderTextureCameraHooks(&CameraRenderTextureHookTable());
    quality = std::make_unique<QualitySettings>(kMemBaseObject, CreationMode::Register);
    quality->Reset();
    // The slot's previous occupant is remembered before being replaced, so TearDown can put it
    // back.
    savedQuality = ManagerPtrByIndex(kManagerSlotQualitySettings);
    SetManagerInContext(kManagerSlotQualitySettings, quality.get());
    // An existing settings object is left in place; graphics stays null then, and TearDown uses
    // that to leave the slot alone.
    if (GetGraphicsSettingsPtr() == nullptr) {
      graphics = std::make_unique<GraphicsSettings>(kMemBaseObject, CreationMode::Register);
      graphics->Reset();
      SetManagerInContext(kManagerSlotGraphicsSettings, graphics.get());
    }
    world = std::make_unique<camera_test::World>();
    camera = &world->MakeCamera("camera", 0);
    camera->SetFar(100);
    casterMaterial = shaders->NewMaterialFor(
        shaders->NewShader("Shader \"Test/Caster\" { SubShader { " + ShaderScope::PassText("ShadowCaster") + "} }"), -1);
    // This shader has no ShadowCaster pass, so a test can set it against casterMaterial on
    // otherwise equal renderers.
    plainMaterial = shaders->NewMaterialFor(
        shaders->NewShader("Shader \"Test/NoCaster\" { SubShader { " + ShaderScope::PassText("Always") + "} }"), -1);
  }
  // The scene goes first, while the managers, the pool and the shaders it was built with still
  // exist. Each manager slot is changed before its object is destroyed, so it never points at
  // freed memory.
  void TearDown() override {
    CleanupScreenSpaceShadowMaterial();
    world.reset();
    SetManagerInContext(kManagerSlotQualitySettings, savedQuality);
    quality.reset();
    if (graphics != nullptr) {
      SetManagerInContext(kManagerSlotGraphicsSettings, nullptr);
      graphics.reset();
    }
    if (ownsClassState) CleanupRenderSettingsClass();
    SetRenderTextureCameraHooks(nullptr);
    GetTempRenderTexturePool()->Clear();
    DestroyTempRenderTexturePool();
    shaders.reset();
    GetGraphicsCaps() = savedCaps;
  }

  // The const is cast away so a test can edit the current level in place. The reference is valid
  // only until TearDown destroys the settings.
  QualitySetting& Quality() { return const_cast<QualitySetting&>(quality->GetCurrent()); }

  // The name becomes the key in DrawMap's result, so two casters with the same name are counted
  // together.
  CasterRenderer& AddCaster(const char* name, const Vector3f& position, Orvex::Material* material) {
    GameObject& gameObject = world->Make(name);
    gameObject.GetTransform()->SetPosition(position);
    CasterRenderer& renderer = world->Add<CasterRenderer>(gameObject);
    renderer.name = name;
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    renderer.SetCastShadows(1);
    return renderer;
  }

  Light& AddLight(int32_t type, const Vector3f& position, const Vector3f& eulerDegrees) {
    GameObject& gameObject = world->Make("light");
    gameObject.GetTransform()->SetPosition(position);
    gameObject.GetTransform()->SetLocalEulerAngles(eulerDegrees, kOrderXYZ);
    Light& light = world->Add<Light>(gameObject);
    // Reset runs before the type and shadow type are set, so it cannot overwrite them.
    light.Reset();
    light.SetType(type);
    light.SetShadowType(1);
    return light;
  }

  // Culls, prepares and draws the shadow map of the first shadowed light; the draws per caster.
  std::map<std::string, int> DrawMap(const MinMaxAABB& receivers, ShadowMapJobHeader** keep = nullptr) {
    // The header made below refers to this local result, which ends with the function.
    CameraCullingResult result;
    camera->CullDefault(result);
    std::map<std::string, int> counts;
    CulledLight* shadowed = nullptr;
    for (CulledLight& light : result.activeLights.lights)
      if (light.shadowCullEntry != nullptr) shadowed = &light;
    EXPECT_NE(shadowed, nullptr) << "the light casts shadows";
    // EXPECT_NE records a failure but does not stop, so this return prevents the null dereference
    // below. The caller then gets an empty map, and keep is not written.
    if (shadowed == nullptr) return counts;
    ShadowMapJobHeader* header = BeginShadowMapSetup(result, *shadowed, receivers);
    EXPECT_NE(header, nullptr);
    if (header == nullptr) return counts;
    // Clearing after the setup limits the recorded calls and draws to those made by the map
    // itself.
    shaders->Device().ClearCalls();
    gCasterDraws.clear();
    gCasterViewports.clear();
    RenderTexture* texture = DrawLightShadowMap(*header, GetDefaultPassContext());
    EXPECT_NE(texture, nullptr);
    // The calls are copied before the render target is reset, so that reset does not appear among
    // them.
    calls = shaders->Device().GetCalls();
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    // Draws of a, a and b give a = 2 and b = 1. A caster that was not drawn has no entry at all.
    for (const std::string& name : gCasterDraws) ++counts[name];
    // The size is copied out now because the header may be released below.
    mapWidth = header->width;
    mapHeight = header->height;
    if (texture != nullptr) GetTempRenderTexturePool()->ReleaseTempBuffer(texture);
    // With keep, the header passes to the caller, who has to release it. Its culling pointer is
    // cleared first, as it would otherwise dangle once the local result is gone.
    if (keep != nullptr) {
      header->culling = nullptr;
      *keep = header;
    } else {
      ReleaseShadowMapJobHeader(header);
    }
    return counts;
  }

  // Being the first member, the screen size is set before SetUp runs and undone after the other
  // members are destroyed.
  camera_test::ScopedScreen screen{256, 128};
  std::unique_ptr<ShaderScope> shaders;
  std::unique_ptr<QualitySettings> quality;
  // Not owned: it only holds the slot's earlier value until TearDown.
  Object* savedQuality = nullptr;
  std::unique_ptr<GraphicsSettings> graphics;
  bool ownsClassState = false;
  std::unique_ptr<camera_test::World> world;
  Camera* camera = nullptr;
  Orvex::Material* casterMaterial = nullptr;
  Orvex::Material* plainMaterial = nullptr;
  GraphicsCaps savedCaps;
  std::vector<std::string> calls;
  std::vector<std::string> names;
  int32_t mapWidth = 0, mapHeight = 0;
};

// A slab 120 wide and 1 thick with its top at y = 0; it ends at z = 100, the far distance SetUp
// gives the camera.
inline const MinMaxAABB kGround(Vector3f(-60, -1, 0), Vector3f(60, 0, 100));

}  // namespace shadow_map_test
