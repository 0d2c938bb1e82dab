// The sprite renderer's natives through the engine assembly's wrappers, the way compiled scripts call
// them: a sprite change refreshes the texture properties only when the sprite differs, and the colour
// is stored as given without touching anything else.
#include <gtest/gtest.h>

#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Textures/Sprite.h"

using namespace engine_api_test;

namespace {

// Each test gets one active game object carrying a SpriteRenderer, with the class, the camera
// manager and the recording device set up before it. The tests change the renderer through the
// script wrappers and read the result back both through wrappers and from the native object.
class SpriteRendererBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SpriteRenderer::InitializeClass();
    CreateCameraManager();
    SetGfxDevice(&m_Device);
    GameObject* object = CreateGameObjectWithHideFlags("Sprite", false, 0, "Transform", "SpriteRenderer", nullptr);
    m_Made.push_back(object);
    object->Activate();
    m_Renderer = static_cast<SpriteRenderer*>(object->QueryComponentByExactClassID(kClassIDSpriteRenderer));
  }
  // Objects go before the sprites their renderers refer to, and both go while the device and the
  // camera manager are still in place. The global device pointer must be cleared here, because it
  // points at a member that dies with the fixture.
  void TearDown() override {
    for (GameObject* object : m_Made) DestroyObjectImmediate(object, false);
    for (Sprite* sprite : m_Sprites) DestroySingleObject(sprite);
    SetGfxDevice(nullptr);
    DestroyCameraManager();
    SpriteRenderer::CleanupClass();
  }
  // A sprite belongs to no game object, so its native pointer is kept in m_Sprites for TearDown to
  // destroy. Two calls give two different sprites.
  OrvexEngine_Sprite_o* NewSprite() {
    auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    sprite->Initialize(nullptr, Rectf(0, 0, 4, 4), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
    m_Sprites.push_back(sprite);
    return reinterpret_cast<OrvexEngine_Sprite_o*>(GetScriptingWrapperForObject(sprite));
  }
  OrvexEngine_SpriteRenderer_o* W() {
    return reinterpret_cast<OrvexEngine_SpriteRenderer_o*>(GetScriptingWrapperForObject(m_Renderer));
  }

  // Declared first, so it is built before the other members and destroyed after them.
  ScopedScriptingManager m_Scripting;
  RecordingGfxDevice m_Device;
  std::vector<GameObject*> m_Made;
  std::vector<Sprite*> m_Sprites;
  // Not owned: it goes with its game object in m_Made.
  SpriteRenderer* m_Renderer = nullptr;
};

TEST_F(SpriteRendererBindingTest, ASpriteChangeRefreshesThePropertiesOnlyWhenTheSpriteDiffers) {
  ASSERT_NE(m_Renderer, nullptr);
  EXPECT_EQ(OrvexEngine_SpriteRenderer_get_sprite(W(), nullptr), nullptr);
  OrvexEngine_Sprite_o* first = NewSprite();
  OrvexEngine_SpriteRenderer_set_sprite(W(), first, nullptr);
  EXPECT_EQ(OrvexEngine_SpriteRenderer_get_sprite(W(), nullptr), first);
  // The renderer stores the sprite as an instance ID, not a pointer; 0 stands for no sprite, as
  // the end of this test shows.
  EXPECT_EQ(m_Renderer->GetSprite(), ScriptingObjectGetInstanceID(reinterpret_cast<ScriptingObjectPtr>(first)));
  const ShaderPropertySheet* sheet = m_Renderer->GetCustomProperties();
  ASSERT_NE(sheet, nullptr);

  // A render job holds the sheet: a refresh would have to copy it, so an unchanged pointer shows that
  // setting the same sprite again refreshed nothing.
  const_cast<ShaderPropertySheet*>(sheet)->Retain();
  OrvexEngine_SpriteRenderer_set_sprite(W(), first, nullptr);
  EXPECT_EQ(m_Renderer->GetCustomProperties(), sheet);
  // The extra reference also keeps the old sheet alive, so a new sheet cannot reuse its address
  // and the unequal pointers prove a refresh.
  OrvexEngine_SpriteRenderer_set_sprite(W(), NewSprite(), nullptr);
  EXPECT_NE(m_Renderer->GetCustomProperties(), sheet);
  // Gives back the reference taken above, only after the last comparison with the sheet.
  ThreadSharedObject::Release(const_cast<ShaderPropertySheet*>(sheet), kMemShader);

  OrvexEngine_SpriteRenderer_set_sprite(W(), nullptr, nullptr);
  EXPECT_EQ(m_Renderer->GetSprite(), 0);
  EXPECT_EQ(OrvexEngine_SpriteRenderer_get_sprite(W(), nullptr), nullptr);
}

TEST_F(SpriteRendererBindingTest, TheColourIsStoredAsGivenAndNothingElseChanges) {
  ASSERT_NE(m_Renderer, nullptr);
  OrvexEngine_SpriteRenderer_set_sprite(W(), NewSprite(), nullptr);
  const ShaderPropertySheet* sheet = m_Renderer->GetCustomProperties();
  // No extra reference is held here, so a refresh could rewrite the sheet in place under the same
  // pointer. The hash is compared as well to catch that.
  const int32_t hash = sheet->GetHash();
  // Values outside 0..1 are kept: they are clamped only when written into vertices.
  OrvexEngine_SpriteRenderer_set_color(W(), OrvexEngine_Color_t{2.0f, -0.5f, 0.25f, 0.75f}, nullptr);
  const OrvexEngine_Color_t got = OrvexEngine_SpriteRenderer_get_color(W(), nullptr);
  EXPECT_EQ(got.r, 2.0f);
  EXPECT_EQ(got.g, -0.5f);
  EXPECT_EQ(got.b, 0.25f);
  EXPECT_EQ(got.a, 0.75f);
  EXPECT_EQ(m_Renderer->GetCustomProperties(), sheet);
  EXPECT_EQ(sheet->GetHash(), hash);
}

}  // namespace
