// The texture a pixel light binds as "_LightTexture0", and the keyword its cookie selects: a point light
// takes its cube-map cookie (2D cookies are dropped by the light's consistency check) or else the
// generated fall-off texture, a directional light only a cookie of its own; the render settings apply the
// fall-off texture as "_LightTextureB0" and the generated halo as "_HaloFalloff".
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/RenderPipeline/ForwardLights.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// Gives each test a newly built recording device, a cube map and a 2D texture to use as cookies.
// GoogleTest builds a new fixture object per test, so the ownership flag starts out false each
// time.
class LightTextureTest : public ::testing::Test {
 protected:
  // The texture class and the device are set up before the first texture is made, and the built-in
  // textures exist before a test asks for the fall-off or halo. TearDown undoes this with the
  // device still installed while the textures go away.
  void SetUp() override {
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
    // An existing light manager means the class state was set up elsewhere. The flag records that
    // this fixture did the initialization, so TearDown leaves state it did not create alone.
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsClassState = true;
    }
    InitializeBuiltinTextures();
    m_Cube = static_cast<Cubemap*>(ProduceObject(kClassIDCubemap, 0, kMemTexture, CreationMode::Register));
    m_Cube->Reset();
    ASSERT_TRUE(m_Cube->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, -1, nullptr));
    m_Flat = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    m_Flat->Reset();
    ASSERT_TRUE(m_Flat->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, nullptr));
  }
  void TearDown() override {
    DestroySingleObject(m_Cube);
    DestroySingleObject(m_Flat);
    CleanupBuiltinTextures();
    if (m_OwnsClassState) CleanupRenderSettingsClass();
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  // The texture entry of a property in the sheet, or null.
  static const TexturePropertyEntry* Entry(const ShaderPropertySheet& sheet, const char* name) {
    // Offset 0 is a valid entry; a negative offset means the sheet has no such texture.
    const int32_t offset = sheet.FindTexture(GetPropertyNameID(name));
    return offset >= 0 ? sheet.GetTextureEntry(offset) : nullptr;
  }

  RecordingGfxDevice m_Device;
  Cubemap* m_Cube = nullptr;
  Texture2D* m_Flat = nullptr;
  bool m_OwnsClassState = false;
};

TEST_F(LightTextureTest, PixelLightsBindTheirCookieOrTheFallOffTexture) {
  Texture2D* attenuation = GetBuiltinAttenuationTexture();
  ASSERT_NE(attenuation, nullptr);
  struct Case {
    const char* label;
    int32_t type;
    Texture* cookie;
    Texture* bound;  // null: no "_LightTexture0"
    int dimension;
    bool hasCookie;
  };
  // The two mismatched cookies end differently: a point light given the 2D texture falls back to
  // the fall-off texture, while a directional light given the cube map binds nothing at all.
  const Case cases[] = {
      {"point without cookie", kLightPoint, nullptr, attenuation, kTexDim2D, false},
      {"point with a cube cookie", kLightPoint, m_Cube, m_Cube, kTexDimCube, true},
      {"point with a 2D cookie", kLightPoint, m_Flat, attenuation, kTexDim2D, false},
      {"directional without cookie", kLightDirectional, nullptr, nullptr, 0, false},
      {"directional with a 2D cookie", kLightDirectional, m_Flat, m_Flat, kTexDim2D, true},
      {"directional with a cube cookie", kLightDirectional, m_Cube, nullptr, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SharedLightData* data = NewObjectWithLabel<SharedLightData>(kMemDefault, __FILE__, __LINE__, kMemDefault);
    data->m_Type = c.type;
    // The light refers to its cookie by instance ID, and a default-constructed reference stands
    // for no cookie.
    data->m_Cookie = c.cookie != nullptr ? decltype(data->m_Cookie)(c.cookie->GetInstanceID()) : decltype(data->m_Cookie)();
    // Has to run before m_HasCookie is copied into the record below, so that the record describes
    // the cookie left after the check rather than the one assigned above.
    data->CheckConsistency();
    data->Precalc();
    CulledLight record;
    record.light = data;
    record.type = c.type;
    record.hasCookie = data->m_HasCookie;
    record.cullingMask = 0xFFFFFFFFu;
    record.visible = true;
    EXPECT_EQ(record.hasCookie, c.hasCookie);

    // A new pass context per case, so a texture or keyword from the previous light cannot satisfy
    // the checks.
    ShaderPassContext state;
    SetupForwardAddLight(m_Device, record, state, 1.0f);
    const TexturePropertyEntry* entry = Entry(*state.properties, "_LightTexture0");
    if (c.bound == nullptr) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->textureID, static_cast<int32_t>(c.bound->GetTextureID()));
      EXPECT_EQ(entry->dimension, c.dimension);
    }
    // The cookie variants of the light-type keywords (bit 2 DIRECTIONAL_COOKIE, bit 4 POINT_COOKIE) follow
    // the cookie the light kept.
    const int plain = c.type == kLightPoint ? 3 : 1, cookie = plain + 1;
    // For a point light plain is 3 and cookie is 4; for a directional light they are 1 and 2.
    // Checking both shows that one keyword of the pair is on and the other off.
    EXPECT_EQ(state.keywords.IsEnabled(cookie), c.hasCookie);
    EXPECT_EQ(state.keywords.IsEnabled(plain), !c.hasCookie);
    // The record lives until the end of the iteration, so its pointer is cleared before the light
    // data is released under the label it was allocated with.
    record.light = nullptr;
    ThreadSharedObject::Release(data, kMemDefault);
  }
}

TEST_F(LightTextureTest, RenderSettingsApplyTheGeneratedFallOffAndHaloTextures) {
  // Takes no pass context: the textures land in the default context's sheet, which is read only
  // after this call.
  GetRenderSettings().ApplyRenderSettings();
  const ShaderPropertySheet& sheet = *GetDefaultPassContext().properties;
  const TexturePropertyEntry* falloff = Entry(sheet, "_LightTextureB0");
  ASSERT_NE(falloff, nullptr);
  EXPECT_EQ(falloff->textureID, static_cast<int32_t>(GetBuiltinAttenuationTexture()->GetTextureID()));
  const TexturePropertyEntry* halo = Entry(sheet, "_HaloFalloff");
  ASSERT_NE(halo, nullptr);
  EXPECT_EQ(halo->textureID, static_cast<int32_t>(GetBuiltinHaloTexture()->GetTextureID()));
}

}  // namespace
