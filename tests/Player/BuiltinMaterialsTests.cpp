// The materials the engine draws with when nobody gave one, taken from the baked built-in resource file
// through the process's built-in table as graphics start-up fills it: the default sprite material,
// found when graphics come up and put into a new sprite renderer's one slot, and the GUI texture
// material, made on first use by a GUI quad drawn without a material and drawn with on an OpenGL ES 3
// recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Player/SceneTestSupport.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"
#include "Shaders/ShaderTestSupport.h"

namespace {

Object* BuiltinFromProcessTable(int32_t classID, const char* name) {
  return GetBuiltinResourceTable().GetResource(classID, name);
}

class BuiltinMaterialsTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    scene_test::SceneTest::SetUp();
    const EngineString file = EngineString(m_DataFolder.c_str()) + "/orvex default resources";
    GetPersistentManager().SetPathRemap("library/orvex default resources", file.c_str());
    InitializeBuiltinResources();
    SetShaderResourceHooks({&BuiltinFromProcessTable});
    InstallShaderLookupServices();
    SpriteRenderer::InitializeClass();
  }
  void TearDown() override {
    SpriteRenderer::CleanupClass();
    GetBuiltinResourceTable().UnloadAllResources();
    scene_test::SceneTest::TearDown();
    CleanupShaders();
    Material::CleanupClass();
    Shadeform::SetShaderLookupServices({});
    SetShaderResourceHooks({});
    // Back to the table of a process whose graphics never came up.
    GetBuiltinResourceTable() = BuiltinResourceTable();
  }

  static Material* MaterialOfSlot(const SpriteRenderer& renderer) {
    return dynamic_cast<Material*>(PPtr<Object>(renderer.GetMaterial(0)).Resolve());
  }

  // A GUI quad without a material makes the GUI texture material once and draws with it.
  void DrawGUIQuadsWithoutMaterial() {
    LogCapture log;
    Shader::LoadErrorShader();
    auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemBaseObject, CreationMode::Register));
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 1, nullptr));
    SystemMemoryDynamicVBO& vbo = *gles.device.GetSystemMemoryDynamicVBO();
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");

    const int materialsBefore = CountObjectsOfClass(kClassIDMaterial);
    const int chunksBefore = vbo.GetChunksDrawn();
    gles.device.TakeNotes();
    DrawGUITexture(Rectf(8.3f, 10.2f, 30, 20), texture, ColorRGBA32(255, 128, 0, 255), nullptr);
    EXPECT_EQ(CountObjectsOfClass(kClassIDMaterial), materialsBefore + 1) << log.All();
    Orvex::Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr) << log.All();
    EXPECT_EQ(material->GetHideFlags(), 61);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_STREQ(material->GetShader()->GetName(), "Hidden/Internal-GUITexture");
    EXPECT_EQ(material->GetTexture(mainTex.index), texture);
    // Every pass drew the snapped quad with its colour.
    const int passes = material->GetPassCount();
    ASSERT_GE(passes, 1);
    EXPECT_EQ(vbo.GetChunksDrawn(), chunksBefore + passes);
    const std::vector<uint8_t> bytes = vbo.GetLastDrawnVertices();
    ASSERT_EQ(bytes.size(), 4u * sizeof(gui_drawing::GUIVertex));
    gui_drawing::GUIVertex corner;
    std::memcpy(&corner, bytes.data(), sizeof(corner));
    EXPECT_EQ(corner.x, 8);
    EXPECT_EQ(corner.y, 30);
    EXPECT_EQ(corner.color, ColorRGBA32(255, 128, 0, 255));
    int programs = 0;
    for (const std::string& note : gles.device.TakeNotes()) programs += note.rfind("program ", 0) == 0;
    EXPECT_GT(programs, 0) << "the pass set its programs";

    // Later draws, and callers asking for it, get the same material.
    DrawGUITexture(Rectf(0, 0, 4, 4), texture, 1, 1, 1, 1, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_EQ(vbo.GetChunksDrawn(), chunksBefore + 2 * passes);
    EXPECT_EQ(vbo.GetLastDrawnVertices().size(), 16u * sizeof(gui_drawing::GUIVertex));
    EXPECT_EQ(GetGUITextureMaterial(), material);
    EXPECT_EQ(CountObjectsOfClass(kClassIDMaterial), materialsBefore + 1);
    EXPECT_EQ(log.All(), "");
  }

  // The clip, clip-text and blit materials come from their baked shaders, each made once; asking for any
  // of them makes the one clip texture, 16 x 16 alpha with a transparent border, and binds it globally.
  void AskForTheGUIClipMaterials() {
    LogCapture log;
    Shader::LoadErrorShader();
    FastPropertyName clipTexture;
    clipTexture.Init("_GUIClipTexture");
    const struct {
      Orvex::Material* (*get)();
      const char* shader;
    } cases[] = {{&GetGUIClipMaterial, "Hidden/Internal-GUITextureClip"},
                 {&GetGUIClipTextMaterial, "Hidden/Internal-GUITextureClipText"},
                 {&GetGUIBlitMaterial, "Hidden/Internal-GUITextureBlit"}};
    Texture2D* mask = nullptr;
    for (const auto& c : cases) {
      Orvex::Material* material = c.get();
      ASSERT_NE(material, nullptr) << c.shader << "\n" << log.All();
      EXPECT_EQ(c.get(), material) << c.shader;
      EXPECT_EQ(material->GetHideFlags(), 61);
      ASSERT_NE(material->GetShader(), nullptr);
      EXPECT_STREQ(material->GetShader()->GetName(), c.shader);
      Texture2D* made = EnsureGUIClipTexture();
      if (mask == nullptr) mask = made;
      EXPECT_EQ(made, mask) << c.shader;
    }
    ASSERT_NE(mask, nullptr);
    EXPECT_STREQ(mask->GetName(), "OrvexGUIClip");
    EXPECT_EQ(mask->GetHideFlags(), 61);
    EXPECT_EQ(mask->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(mask->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(mask->GetSettings().m_WrapMode, 1);
    std::vector<uint8_t> expected(16 * 16, 0);
    for (int y = 1; y < 15; ++y)
      for (int x = 1; x < 15; ++x) expected[y * 16 + x] = 255;
    const uint8_t* texels = mask->GetTexData()->GetData().data();
    EXPECT_EQ(std::vector<uint8_t>(texels, texels + 256), expected);
    const ShaderPropertySheet& globals = *GetDefaultPassContext().properties;
    const int32_t offset = globals.FindTexture(clipTexture.index);
    ASSERT_GE(offset, 0);
    EXPECT_EQ(globals.GetTextureEntry(offset)->textureID, static_cast<int32_t>(mask->GetTextureID()));
    EXPECT_EQ(log.All(), "");
  }

  // The scene and the shader system shut down and start again in this process, as a second start-up of
  // the player does, with other names registered first: every ID in `taken` now names something else.
  void RestartWithTheNamesNumberedAnew(std::initializer_list<int32_t> taken) {
    TearDown();
    shader_tests::ShutDownShaderSystem();
    shader_tests::StartShaderSystem();
    int32_t highest = 0;
    for (int32_t id : taken) highest = std::max(highest, id);
    for (int32_t i = 0; i <= highest; ++i) GetPropertyNameID(("_RegisteredFirst" + std::to_string(i)).c_str());
    SetUp();
  }

  runtime_shader_tests::Gles3Scope gles;
};

TEST_F(BuiltinMaterialsTest, ANewSpriteRendererTakesTheBuiltinSpriteMaterialFoundWhenGraphicsCameUp) {
  LogCapture log;
  // The table is filled, but the material is looked for only when graphics come up.
  GameObject* early = CreateGameObjectWithHideFlags("Early", false, 0, "Transform", "SpriteRenderer", nullptr);
  ASSERT_NE(early, nullptr);
  auto* earlyRenderer = static_cast<SpriteRenderer*>(early->QueryComponentByExactClassID(kClassIDSpriteRenderer));
  ASSERT_NE(earlyRenderer, nullptr);
  EXPECT_EQ(earlyRenderer->GetMaterialCount(), 1);
  EXPECT_EQ(earlyRenderer->GetMaterial(0), 0);

  GetGlobalCallbacks().EngineGraphicsInitializedCallbacks.Invoke();
  GameObject* late = CreateGameObjectWithHideFlags("Late", false, 0, "Transform", "SpriteRenderer", nullptr);
  auto* renderer = static_cast<SpriteRenderer*>(late->QueryComponentByExactClassID(kClassIDSpriteRenderer));
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->GetMaterialCount(), 1);
  EXPECT_NE(renderer->GetMaterial(0), 0);
  EXPECT_EQ(renderer->GetMaterial(0), SpriteRenderer::GetDefaultSpriteMaterial());
  Material* material = MaterialOfSlot(*renderer);
  ASSERT_NE(material, nullptr) << log.All();
  EXPECT_STREQ(material->GetName(), "Sprites-Default.mat");
  Shader* shader = material->GetShader();
  ASSERT_NE(shader, nullptr);
  EXPECT_STREQ(shader->GetName(), "Sprites/Default");
  shader->ParseIfNeeded();
  EXPECT_TRUE(shader->IsSupported());
  // Its one pass reads the sprite's position, colour and texture coordinate and blends over the
  // background.
  ASSERT_EQ(material->GetPassCount(), 1);
  gles.device.TakeNotes();
  const ChannelAssigns* channels = material->SetPass(0, GetDefaultPassContext(), 0);
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(channels->GetSourceMap(),
            (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
  bool blended = false;
  for (const std::string& note : gles.device.TakeNotes())
    blended = blended || (note.rfind("blend ", 0) == 0 && note.find(" src=5 dst=10 ") != std::string::npos);
  EXPECT_TRUE(blended) << "source alpha over one minus source alpha";

  // Class clean-up forgets it: a renderer made after that has an empty slot again.
  SpriteRenderer::CleanupClass();
  EXPECT_EQ(SpriteRenderer::GetDefaultSpriteMaterial(), 0);
  SpriteRenderer::InitializeClass();
  GameObject* after = CreateGameObjectWithHideFlags("After", false, 0, "Transform", "SpriteRenderer", nullptr);
  auto* afterRenderer = static_cast<SpriteRenderer*>(after->QueryComponentByExactClassID(kClassIDSpriteRenderer));
  EXPECT_EQ(afterRenderer->GetMaterial(0), 0);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
  for (GameObject* gameObject : {early, late, after}) DestroyObjectImmediate(gameObject, false);
}

TEST_F(BuiltinMaterialsTest, AGUIQuadWithoutMaterialMakesTheGUITextureMaterialOnceAndDrawsWithIt) {
  DrawGUIQuadsWithoutMaterial();
}

TEST_F(BuiltinMaterialsTest, TheGUIClipMaterialsMakeTheClipTextureOnceAndBindItGlobally) { AskForTheGUIClipMaterials(); }

// The GUI keeps the IDs of the names it sets for as long as the process lives: after a restart that
// numbers the names anew it still sets the texture and the clip texture under their own names.
TEST_F(BuiltinMaterialsTest, TheGUIMaterialsSetTheirPropertiesUnderTheirNamesAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(DrawGUIQuadsWithoutMaterial());
  ASSERT_NO_FATAL_FAILURE(AskForTheGUIClipMaterials());
  RestartWithTheNamesNumberedAnew({GetPropertyNameID("_MainTex"), GetPropertyNameID("_GUIClipTexture")});
  ASSERT_NO_FATAL_FAILURE(DrawGUIQuadsWithoutMaterial());
  ASSERT_NO_FATAL_FAILURE(AskForTheGUIClipMaterials());
}

}  // namespace
