// Lights' halos on llvmpipe: the halo manager draws every visible halo of the camera in one strip with the
// built-in halo shader, after the camera's opaque objects (queue 3000); with a white fall-off texture each
// is the square of its size added to the background, against numpy (halo_check.py). A halo on a layer the
// camera does not see, and one closer than its size, are not drawn.
#include <memory>
#include <sstream>

#include "RenderOnGLSupport.h"
#include "Runtime/Camera/Halos.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace render_on_gl {
namespace {

class HalosOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    CameraFrameOnGLTest::SetUp();
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsRenderSettings = true;
    }
    if (GetBuiltinWhiteTexture() == nullptr) {
      InitializeBuiltinTextures();
      m_MadeBuiltinTextures = true;
    }
    auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(
        EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/Internal-Halo.shader").c_str())));
    m_Mapper->AddShader(shader, EngineString(shader->GetName()));
    ASSERT_NE(HaloManager::Instance(), nullptr);
  }
  void TearDown() override {
    CameraFrameOnGLTest::TearDown();
    if (m_MadeBuiltinTextures && !m_OwnsRenderSettings) CleanupBuiltinTextures();
    if (m_OwnsRenderSettings) CleanupRenderSettingsClass();
  }
  Light& AddHaloLight(const Vector3f& position, float range, const ColorRGBAf& colour, int layer) {
    GameObject* object = CreateGameObjectWithHideFlags("lamp", false, 0, "Transform", "Light", nullptr);
    m_GameObjects.push_back(object);
    object->GetTransform()->SetPosition(position);
    object->SetLayer(layer);
    auto* light = static_cast<Light*>(object->QueryComponentByExactClassID(kClassIDLight));
    light->SetType(kLightPoint);
    light->SetRange(range);
    light->SetColor(colour);
    light->SetIntensity(1);
    light->SetDrawHalo(true);
    object->Activate();
    return *light;
  }
  bool m_OwnsRenderSettings = false;
  bool m_MadeBuiltinTextures = false;
};

TEST_F(HalosOnGLTest, VisibleHalosAreSquaresOfTheirSizeAddedToTheBackground) {
  GetRenderSettings().m_HaloStrength = 0.5f;
  // Each halo's size is the strength times the light's range; its colour the light's times the strength
  // made gamma, in bytes.
  const float k = LinearToGammaSpace(0.5f);
  std::ostringstream scene;
  scene << "background 0 0 64";
  const struct {
    float x, y, range;
    ColorRGBAf colour;
  } halos[] = {{-0.4f, 0.3f, 0.6f, {0.8f, 0.2f, 0.1f, 1}}, {0.35f, -0.3f, 0.8f, {0.1f, 0.6f, 0.3f, 1}}};
  for (const auto& h : halos) {
    AddHaloLight(Vector3f(h.x, h.y, 5), h.range, h.colour, 0);
    const ColorRGBAf c(h.colour.r * k, h.colour.g * k, h.colour.b * k, 1);
    const uint32_t packed = ConvertColorToRGBA32(c);
    scene << " halo " << h.x << ' ' << h.y << ' ' << 0.5f * h.range << ' ' << (packed & 0xFF) << ' '
          << ((packed >> 8) & 0xFF) << ' ' << ((packed >> 16) & 0xFF);
  }
  // Not drawn: a layer outside the camera's culling mask, and a halo nearer than its size.
  AddHaloLight(Vector3f(0.5f, 0.6f, 5), 0.5f, ColorRGBAf(1, 1, 1, 1), 3);
  camera->SetCullingMask(~(1u << 3));
  AddHaloLight(Vector3f(-0.5f, -0.6f, 0.2f), 0.5f, ColorRGBAf(1, 1, 1, 1), 0);
  ASSERT_EQ(HaloManager::Instance()->GetEntries().size(), 4u);
  // The fall-off texture white: the halo's colour all over its square.
  GetDefaultPassContext().properties->SetTextureID(GetPropertyNameID("_HaloFalloff"),
                                                   static_cast<int32_t>(GetBuiltinWhiteTexture()->GetTextureID()), 2);
  camera->SetFar(20);
  CameraCullingResult results;
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  EXPECT_EQ(CheckWith(build_paths::kHaloCheck, "halos", ReadBack(kSize, kSize), kSize, kSize, scene.str()), 0);
}

}  // namespace
}  // namespace render_on_gl
