// The built-in shaders of the baked scene data folder, as graphics start-up finds them: the error shader
// becomes every unusable shader's default, the clear shader has its eight passes, and the script mapper of
// "globalgamemanagers" names them, the blit copy and the default shader of materials, whose first pass applies on an
// OpenGL ES 3 recording device with the GLSL of its text.
#include <gtest/gtest.h>

#include "Foundation/LogCapture.h"
#include "Player/SceneTestSupport.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"

namespace {

BuiltinResourceTable* gTable = nullptr;
Object* FromTable(int32_t classID, const char* name) { return gTable->GetResource(classID, name); }

class BuiltinShaderDataTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    const EngineString file = EngineString(m_DataFolder.c_str()) + "/orvex default resources";
    GetPersistentManager().SetPathRemap("library/orvex default resources", file.c_str());
    table.RegisterBuiltinResources();
    gTable = &table;
    SetShaderResourceHooks({&FromTable});
    InstallShaderLookupServices();
  }
  void TearDown() override {
    table.UnloadAllResources();
    scene_test::SceneTest::TearDown();
    CleanupShaders();
    Material::CleanupClass();
    Shadeform::SetShaderLookupServices({});
    SetShaderResourceHooks({});
    gTable = nullptr;
  }
  runtime_shader_tests::Gles3Scope gles;
  BuiltinResourceTable table;
};

TEST_F(BuiltinShaderDataTest, TheErrorShaderBecomesTheDefaultAndTheMapperNamesEveryBuiltin) {
  LogCapture log;
  Shader::LoadErrorShader();
  Shader* error = Shader::GetErrorShader();
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->GetName(), "Hidden/InternalErrorShader");
  // The error shader's own runtime shader is the default (so it counts as unsupported by definition).
  ASSERT_NE(error->GetRuntimeShader(), nullptr) << log.All();
  EXPECT_EQ(Shader::GetDefaultRuntimeShader(), error->GetRuntimeShader());

  Shader* clear = Shader::GetClearShader();
  ASSERT_NE(clear, nullptr);
  clear->ParseIfNeeded();
  ASSERT_TRUE(clear->IsSupported());
  const Shadeform::RuntimeShader& clearRuntime = *clear->GetRuntimeShader();
  EXPECT_EQ(clearRuntime.subShaders[static_cast<size_t>(clearRuntime.activeSubShader)]->passes.size(), 8u);

  ScriptMapper* mapper = GetScriptMapper();
  ASSERT_NE(mapper, nullptr);
  EXPECT_EQ(mapper->FindShader("Hidden/InternalErrorShader"), error);
  EXPECT_EQ(mapper->FindShader("Hidden/InternalClear"), clear);
  Shader* standard = mapper->FindShader("Standard");
  ASSERT_NE(standard, nullptr);
  EXPECT_TRUE(standard->IsSupported());
  EXPECT_STREQ(standard->GetName(), "Standard");
  // The texture copy of blits, with its one pass.
  Shader* blitCopy = mapper->FindShader("Hidden/BlitCopy");
  ASSERT_NE(blitCopy, nullptr);
  blitCopy->ParseIfNeeded();
  ASSERT_TRUE(blitCopy->IsSupported());
  const Shadeform::RuntimeShader& blitRuntime = *blitCopy->GetRuntimeShader();
  EXPECT_EQ(blitRuntime.subShaders[static_cast<size_t>(blitRuntime.activeSubShader)]->passes.size(), 1u);
  // The cube-map utilities' blend, copy and blur, each one pass.
  for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"}) {
    Shader* cube = mapper->FindShader(name);
    ASSERT_NE(cube, nullptr) << name;
    cube->ParseIfNeeded();
    ASSERT_TRUE(cube->IsSupported()) << name;
    EXPECT_STREQ(cube->GetName(), name);
    const Shadeform::RuntimeShader& runtime = *cube->GetRuntimeShader();
    EXPECT_EQ(runtime.subShaders[static_cast<size_t>(runtime.activeSubShader)]->passes.size(), 1u) << name;
  }
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// The shadow and depth passes' shaders: the depth-normals one draws only what its "RenderType" tag matches,
// and the collection of screen-space shadows has one pass, whose programs come in a variant per keyword set
// that picks the comparison (native or not) and the cascade choice (split spheres or depth slices).
TEST_F(BuiltinShaderDataTest, TheShadowAndDepthPassShadersParseWithTheirTagsAndVariants) {
  LogCapture log;
  // OpenGL ES 3 compares depth in the sampler; the scope restores the capabilities.
  GetGraphicsCaps().hasNativeShadowMap = true;
  Shader::LoadErrorShader();
  ScriptMapper* mapper = GetScriptMapper();
  ASSERT_NE(mapper, nullptr);
  struct Expected {
    const char* name;
    const char* resourceName;
    const char* renderType;  // the subshader's "RenderType" tag, or null for none
  };
  const Expected shaders[] = {
      {"Hidden/Camera-DepthNormalTexture", "Camera-DepthNormalTexture.shader", "Opaque"},
      {"Hidden/Internal-PrePassCollectShadows", "Internal-PrePassCollectShadows.shader", nullptr},
  };
  const int32_t renderType = GetShaderTagID("RenderType");
  for (const Expected& expected : shaders) {
    Shader* shader = mapper->FindShader(expected.name);
    ASSERT_NE(shader, nullptr) << expected.name << "\n" << log.All();
    EXPECT_EQ(table.GetResource(kClassIDShader, expected.resourceName), shader) << expected.resourceName;
    shader->ParseIfNeeded();
    ASSERT_TRUE(shader->IsSupported()) << expected.name << "\n" << log.All();
    EXPECT_STREQ(shader->GetName(), expected.name);
    const Shadeform::RuntimeShader& runtime = *shader->GetRuntimeShader();
    ASSERT_EQ(runtime.subShaders.size(), 1u) << expected.name;
    const Shadeform::SubShader& sub = *runtime.subShaders[0];
    EXPECT_EQ(sub.passes.size(), 1u) << expected.name;
    const int32_t tag = sub.GetTag(renderType);
    if (expected.renderType == nullptr) {
      EXPECT_EQ(tag, -1) << expected.name;
    } else {
      EXPECT_EQ(tag, GetShaderTagID(expected.renderType)) << expected.name;
    }
  }

  // Each keyword set the collection runs with picks the variant written for it, on a device with programs.
  Material* collect = Material::CreateMaterial(mapper->FindShader("Hidden/Internal-PrePassCollectShadows"), 0);
  ASSERT_NE(collect, nullptr);
  const int shadowKeywords[][2] = {{-1, -1},
                                   {kShaderKeywordShadowsNative, -1},
                                   {kShaderKeywordShadowsSplitSpheres, -1},
                                   {kShaderKeywordShadowsNative, kShaderKeywordShadowsSplitSpheres}};
  for (const auto& set : shadowKeywords) {
    ShaderPassContext context;
    CopyShaderPassContext(context, GetDefaultPassContext());
    context.keywords.Enable(kShaderKeywordShadowsDepth);
    for (int k : set)
      if (k >= 0) context.keywords.Enable(k);
    gles.device.TakeNotes();
    ASSERT_NE(collect->SetPass(0, context, 0), nullptr) << log.All();
    std::string programs;
    for (const std::string& note : gles.device.TakeNotes())
      if (note.rfind("program ", 0) == 0) programs += note.substr(0, note.find(" params=")) + ";";
    for (int k : {kShaderKeywordShadowsNative, kShaderKeywordShadowsSplitSpheres}) {
      const bool wanted = k == set[0] || k == set[1];
      const std::string name = k == kShaderKeywordShadowsNative ? "SHADOWS_NATIVE" : "SHADOWS_SPLIT_SPHERES";
      EXPECT_EQ(programs.find(name) != std::string::npos, wanted) << name << " in " << programs;
    }
  }
  DestroySingleObject(collect);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// The names the table answers before it is filled, the GUI's clip shaders, and the extra built-in file where
// the player's start-up maps it: each loads as its class, and each shader parses into a runtime shader this device can run.
TEST_F(BuiltinShaderDataTest, TheEssentialBuiltinsLoadAndTheirShadersRun) {
  LogCapture log;
  Shader::LoadErrorShader();
  auto* soft = dynamic_cast<Texture2D*>(table.GetResource(kClassIDTexture2D, "Soft.psd"));
  ASSERT_NE(soft, nullptr) << log.All();
  EXPECT_EQ(soft->GetDataWidth(), 32);
  // As the player's start-up maps it: relative, so found in the data folder.
  GetPersistentManager().SetPathRemap("resources/orvex_builtin_extra", "Resources/orvex_builtin_extra");
  struct Expected {
    const char* file;
    int64_t localID;
    const char* resourceName;
    const char* shaderName;
  };
  const Expected shaders[] = {
      {"library/orvex default resources", 105, "Internal-Halo.shader", "Hidden/Internal-Halo"},
      {"library/orvex default resources", 9000, "Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip"},
      {"library/orvex default resources", 9001, "Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText"},
      {"library/orvex default resources", 9002, "Internal-GUITexture.shader", "Hidden/Internal-GUITexture"},
      {"library/orvex default resources", 9003, "Internal-GUITextureBlit.shader", "Hidden/Internal-GUITextureBlit"},
      {"library/orvex default resources", 10800, "UI/UI-Default.shader", "UI/Default"},
      {"library/orvex default resources", 10801, "UI/UI-DefaultFont.shader", "UI/Default Font"},
      {"library/orvex default resources", 10802, "Normal-Diffuse.shader", "Diffuse"},
      {"resources/orvex_builtin_extra", 10800, "UI/UI-Default.shader", "UI/Default"},
      {"resources/orvex_builtin_extra", 10801, "UI/UI-DefaultFont.shader", "UI/Default Font"},
      {"resources/orvex_builtin_extra", 10802, "Normal-Diffuse.shader", "Diffuse"},
  };
  for (const Expected& expected : shaders) {
    const int32_t id = GetPersistentManager().InstanceIDFromPathAndLocalID(expected.file, expected.localID);
    auto* shader = dynamic_cast<Shader*>(PPtr<Object>(id).Resolve());
    ASSERT_NE(shader, nullptr) << expected.file << " " << expected.localID << "\n" << log.All();
    if (table.GetInstanceID(kClassIDShader, expected.resourceName) != 0) {
      EXPECT_EQ(table.GetResource(kClassIDShader, expected.resourceName), shader) << expected.resourceName;
    }
    shader->ParseIfNeeded();
    EXPECT_STREQ(shader->GetName(), expected.shaderName);
    EXPECT_TRUE(shader->IsSupported()) << expected.resourceName << "\n" << log.All();
  }
  GetPersistentManager().SetPathRemap("resources/orvex_builtin_extra", nullptr);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

TEST_F(BuiltinShaderDataTest, TheDefaultMaterialsFirstPassRecordsItsProgramAndStates) {
  Shader::LoadErrorShader();
  Material* material = Material::GetDefaultStandardMaterial();
  ASSERT_NE(material, nullptr);
  ASSERT_STREQ(material->GetShader()->GetName(), "Standard");
  // The forward base, forward additive, shadow-caster and meta passes.
  EXPECT_EQ(material->GetPassCount(), 4);
  gles.device.TakeNotes();
  gles.device.ClearCalls();
  ShaderPassContext& context = GetDefaultPassContext();
  const ChannelAssigns* channels = material->SetPass(0, context, 0);
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->GetSourceForTarget(0), kShaderChannelVertex);
  std::string programs;
  for (const std::string& note : gles.device.TakeNotes())
    if (note.rfind("program ", 0) == 0) programs += note.substr(0, note.find(" keywords")) + ";";
  EXPECT_EQ(programs, "program 1 type=4;program 2 type=4;") << "GLSL ES 3 text in both slots";
  const std::vector<std::string> names = gles.device.GetCallNames();
  for (const char* call : {"SetShadersMainThread", "SetBlendState", "SetDepthState", "SetRasterState"})
    EXPECT_NE(std::find(names.begin(), names.end(), call), names.end()) << call;
}

TEST_F(BuiltinShaderDataTest, TheFirstScenesQuadDrawsWithItsUnlitShader) {
  Shader::LoadErrorShader();
  ASSERT_NE(Scenes().LoadScene(NamesOf(0), kLoadSceneFirst), nullptr);
  GameObject* quad = FindGameObject("Quad");
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetTransform()->GetParent(), FindGameObject("Player")->GetTransform());
  auto* renderer = static_cast<MeshRenderer*>(quad->QueryComponentByExactClassID(kClassIDMeshRenderer));
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->GetMaterialCount(), 1);
  Material* material = PPtr<Material>(renderer->GetMaterial(0)).Get();
  ASSERT_NE(material, nullptr);
  ASSERT_NE(material->GetShader(), nullptr);
  EXPECT_STREQ(material->GetShader()->GetName(), "Orvex/Unlit");
  const ColorRGBAf color = material->GetColor(GetPropertyNameID("_Color"));
  EXPECT_FLOAT_EQ(color.g, 0.6f);

  gles.device.ClearCalls();
  const ChannelAssigns* channels = material->SetPass(0, GetDefaultPassContext(), 0);
  ASSERT_NE(channels, nullptr);
  renderer->Render(0, channels);
  std::vector<std::string> draws;
  for (const std::string& call : gles.device.GetCalls())
    if (call.rfind("DrawBuffers(", 0) == 0) draws.push_back(call);
  ASSERT_EQ(draws.size(), 1u) << "one submesh, one draw";
}

}  // namespace
