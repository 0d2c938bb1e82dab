// Shadows cast on llvmpipe: a test shader of our own GLSL with a shadow-caster pass and a forward-base
// pass that samples the directional light's map under the shadow keywords, and the data builder's lit
// shaders with directional, spot and point lights; a box between the light and a plane darkens the plane
// where numpy's ray test puts the box's shadow (shadow_check.py).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "RenderOnGLSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/RenderPipeline/ForwardShadows.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace render_on_gl {
namespace {

// The caster writes depth only; the base pass colours by _Color times the light's shadow attenuation.
// Variants: no shadow keyword (lit), SHADOWS_DEPTH comparing by hand, SHADOWS_DEPTH SHADOWS_NATIVE
// comparing in the sampler and SHADOWS_SCREEN reading the collected attenuation at the pixel.
std::string ShadowTestShader() {
  const auto programs = [](bool caster) {
    std::string text;
    for (const char* family : {"gles3 ", "glcore "}) {
      const bool core = std::strcmp(family, "glcore ") == 0;
      const char* version = core ? "#version 150\n" : "#version 300 es\n";
      const std::vector<std::pair<const char*, const char*>> variants =
          caster ? std::vector<std::pair<const char*, const char*>>{{"", ""}}
                 : std::vector<std::pair<const char*, const char*>>{
                       {"", ""},
                       {"Keywords { \"SHADOWS_DEPTH\" } ", "#define SHADOWED 1\n"},
                       {"Keywords { \"SHADOWS_DEPTH\" \"SHADOWS_NATIVE\" } ", "#define SHADOWED 1\n#define NATIVE 1\n"},
                       {"Keywords { \"SHADOWS_SCREEN\" } ", "#define SCREEN 1\n"}};
      for (const auto& [keywords, defines] : variants) {
        text += std::string("SubProgram \"") + family + "\" { " + keywords + "Bind \"vertex\" Vertex \"" + version +
                defines;
        if (caster) {
          text +=
              "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
              "#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(0.0); }\n#endif\n\" } ";
          continue;
        }
        text +=
            "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
            "uniform highp mat4 _Object2World;\nout highp vec4 vWorld;\n"
            "void main() { vWorld = _Object2World * _glesVertex; gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
            "#endif\n#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nin highp vec4 vWorld;\nout lowp vec4 fragColor;\n"
            "#ifdef SHADOWED\nuniform highp mat4 _World2Shadow;\nuniform highp vec4 _LightShadowData;\n"
            "#ifdef NATIVE\nuniform highp sampler2DShadow _ShadowMapTexture;\n#else\n"
            "uniform highp sampler2D _ShadowMapTexture;\n#endif\n#endif\n"
            "#ifdef SCREEN\nuniform highp sampler2D _ShadowMapTexture;\nuniform highp vec4 _ScreenParams;\n#endif\n"
            "void main() {\n  highp float attenuation = 1.0;\n#ifdef SHADOWED\n"
            "  highp vec4 coord = _World2Shadow * vWorld;\n#ifdef NATIVE\n"
            "  highp float lit = texture(_ShadowMapTexture, coord.xyz);\n#else\n"
            "  highp float lit = texture(_ShadowMapTexture, coord.xy).r < coord.z ? 0.0 : 1.0;\n#endif\n"
            "  attenuation = mix(_LightShadowData.x, 1.0, lit);\n#endif\n"
            "#ifdef SCREEN\n  attenuation = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;\n#endif\n"
            "  fragColor = vec4(_Color.rgb * attenuation, 1.0);\n}\n#endif\n\" } ";
      }
    }
    std::string empty;
    for (const char* family : {"gles3 ", "glcore "}) empty += std::string("SubProgram \"") + family + "\" { \"\" } ";
    return "Program \"vp\" { " + text + "} Program \"fp\" { " + empty + "} ";
  };
  return "Shader \"Test/ShadowedDiffuse\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { "
         "Pass { Tags { \"LightMode\" = \"ForwardBase\" } Cull Off " + programs(false) + "} "
         "Pass { Tags { \"LightMode\" = \"ShadowCaster\" } Cull Off " + programs(true) + "} } }";
}

class ShadowCastingOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    CameraFrameOnGLTest::SetUp();
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsRenderSettings = true;
    }
    m_Quality = std::make_unique<QualitySettings>(kMemBaseObject, CreationMode::Register);
    m_Quality->Reset();
    m_SavedQuality = ManagerPtrByIndex(kManagerSlotQualitySettings);
    SetManagerInContext(kManagerSlotQualitySettings, m_Quality.get());
    camera->SetFar(10);
    m_Graphics = std::make_unique<GraphicsSettings>(kMemBaseObject, CreationMode::Register);
    m_Graphics->Reset();
    m_SavedGraphics = ManagerPtrByIndex(kManagerSlotGraphicsSettings);
    SetManagerInContext(kManagerSlotGraphicsSettings, m_Graphics.get());
    auto* collect = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    collect->Reset();
    ASSERT_TRUE(collect->SetScript(EngineString(
        ReadText(std::string(build_paths::kBuiltinShaderDir) + "/Internal-PrePassCollectShadows.shader").c_str())));
    m_Mapper->AddShader(collect, EngineString(collect->GetName()));
  }
  void TearDown() override {
    CleanupScreenSpaceShadowMaterial();
    if (m_AmbientChanged) {
      GetRenderSettings().m_AmbientSkyColor = m_SavedAmbient;
      GetRenderSettings().m_AmbientMode = m_SavedAmbientMode;
    }
    CameraFrameOnGLTest::TearDown();
    // The render settings' class clean-up takes them with it.
    if (m_MadeBuiltinTextures && !m_OwnsRenderSettings) CleanupBuiltinTextures();
    SetManagerInContext(kManagerSlotGraphicsSettings, m_SavedGraphics);
    m_Graphics.reset();
    SetManagerInContext(kManagerSlotQualitySettings, m_SavedQuality);
    m_Quality.reset();
    if (m_OwnsRenderSettings) CleanupRenderSettingsClass();
  }
  QualitySetting& Quality() { return const_cast<QualitySetting&>(m_Quality->GetCurrent()); }

  Orvex::Material* Coloured(Shader* shader, const ColorRGBAf& colour) {
    Orvex::Material* material = Made(Orvex::Material::CreateMaterial(shader, 0));
    FastPropertyName color;
    color.Init("_Color");
    material->SetColor(color.index, colour);
    return material;
  }
  Mesh* Box(const Vector3f& lo, const Vector3f& hi) {
    auto* mesh = Made(static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register)));
    Vector3f corners[8];
    for (int k = 0; k < 8; ++k)
      corners[k] = Vector3f((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    mesh->SetVertices(corners, 8);
    const uint32_t indices[36] = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                  2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5};
    EXPECT_TRUE(mesh->SetIndices(indices, 36, 0, 0, 0));
    mesh->RecalculateBounds();
    return mesh;
  }
  // A renderer of the mesh at the origin; whether it casts is set before it joins the scene.
  void Place(Mesh* mesh, Orvex::Material* material, uint8_t castShadows, float z) {
    GameObject* object = CreateGameObjectWithHideFlags("shape", false, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_GameObjects.push_back(object);
    object->GetTransform()->SetPosition(Vector3f(0, 0, z));
    static_cast<MeshFilter*>(object->QueryComponentByExactClassID(kClassIDMeshFilter))->SetSharedMesh(mesh);
    auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentByExactClassID(kClassIDMeshRenderer));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    renderer->SetCastShadows(castShadows);
    object->Activate();
  }
  // A light of the type at the position, turned by the angles; its shadows are hard.
  Light& AddLight(LightType type, const Vector3f& position, const Vector3f& eulerDegrees) {
    GameObject* object = CreateGameObjectWithHideFlags("lamp", false, 0, "Transform", "Light", nullptr);
    m_GameObjects.push_back(object);
    object->GetTransform()->SetPosition(position);
    object->GetTransform()->SetLocalEulerAngles(eulerDegrees, kOrderXYZ);
    auto* light = static_cast<Light*>(object->QueryComponentByExactClassID(kClassIDLight));
    light->SetType(type);
    light->SetRange(20);
    light->SetSpotAngle(60);
    light->SetShadowType(1);
    object->Activate();
    return *light;
  }
  Light& AddDirectionalLight(const Vector3f& eulerDegrees) {
    GameObject* object = CreateGameObjectWithHideFlags("sun", false, 0, "Transform", "Light", nullptr);
    m_GameObjects.push_back(object);
    object->GetTransform()->SetLocalEulerAngles(eulerDegrees, kOrderXYZ);
    auto* light = static_cast<Light*>(object->QueryComponentByExactClassID(kClassIDLight));
    light->SetType(kLightDirectional);
    light->SetShadowType(1);
    object->Activate();
    return *light;
  }

  // A data-builder shader, loaded as the player would.
  Shader* BuiltinShader(const char* file) {
    Shader* shader = ShaderOf(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file));
    EXPECT_TRUE(shader->IsSupported()) << file;
    return shader;
  }
  // A material of a data-builder shader, white, albedo texture included (the default texture of a
  // property is black on this device).
  Orvex::Material* Lit(Shader* shader) {
    Orvex::Material* material = Coloured(shader, ColorRGBAf(1, 1, 1, 1));
    if (GetBuiltinWhiteTexture() == nullptr) {
      InitializeBuiltinTextures();
      m_MadeBuiltinTextures = true;
    }
    EXPECT_NE(GetBuiltinWhiteTexture(), nullptr);
    material->SetTexture(GetPropertyNameID("_MainTex"), GetBuiltinWhiteTexture());
    return material;
  }
  // A box the lit shaders draw as a solid: four corners and the outward normal per face, each triangle
  // wound as the plane's is towards its viewer (the cross product of its first two edges points out).
  Mesh* SolidBox(const Vector3f& lo, const Vector3f& hi) {
    auto* mesh = Made(static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register)));
    std::vector<Vector3f> corners, normals;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis) {
      for (int side = 0; side < 2; ++side) {
        Vector3f n(0, 0, 0);
        n[axis] = side ? 1.0f : -1.0f;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const uint32_t first = static_cast<uint32_t>(corners.size());
        for (int k = 0; k < 4; ++k) {
          Vector3f c = side ? hi : lo;
          c[u] = (k == 1 || k == 2) ? hi[u] : lo[u];
          c[v] = (k >= 2) ? hi[v] : lo[v];
          corners.push_back(c);
          normals.push_back(n);
        }
        const Vector3f e1 = corners[first + 1] - corners[first], e2 = corners[first + 2] - corners[first];
        const bool outward = Dot(Cross(e1, e2), n) > 0;
        const uint32_t kept[6] = {0, 1, 2, 0, 2, 3}, turned[6] = {0, 2, 1, 0, 3, 2};
        for (uint32_t k : outward ? kept : turned) indices.push_back(first + k);
      }
    }
    mesh->SetVertices(corners.data(), static_cast<uint32_t>(corners.size()));
    mesh->SetNormals(normals.data(), static_cast<uint32_t>(normals.size()));
    EXPECT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, 0, 0));
    mesh->RecalculateBounds();
    return mesh;
  }
  // A lit receiver needs normals: the plane faces the camera.
  Mesh* FacingQuad(float x0, float y0, float x1, float y1) {
    Mesh* mesh = Quad(x0, y0, x1, y1);
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->SetNormals(normals, 4);
    return mesh;
  }
  // What a frame keeps of the first shadow map it drew.
  struct Frame {
    std::vector<uint8_t> pixels;
    size_t maps = 0;
    int32_t mapWidth = 0;
    int32_t cascadeCount = 0;
    bool screenSpace = false;
    bool cube = false;
    float widestSplitRadius = 0;
  };
  Frame Draw() {
    CameraCullingResult results;
    camera->CullDefault(results);
    camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
    Frame frame;
    frame.pixels = ReadBack(kSize, kSize);
    if (results.shadowCull != nullptr && !results.shadowCull->shadowMaps.empty()) {
      const CachedShadowMap& map = results.shadowCull->shadowMaps[0];
      frame.maps = results.shadowCull->shadowMaps.size();
      frame.mapWidth = map.texture->GetWidth();
      frame.cascadeCount = map.cascadeCount;
      frame.screenSpace = map.screenSpace;
      frame.cube = map.texture->GetDimension() == kTexDimCube;
      for (int k = 0; k < map.cascadeCount; ++k)
        frame.widestSplitRadius = std::max(frame.widestSplitRadius, std::sqrt(map.splitSpheres[k].w));
    }
    return frame;
  }
  // The scene without shadows, then with them; the first is the lit colour the second is judged by.
  Frame DrawWithReference(const std::string& name, std::string& referencePath) {
    Quality().shadows = 0;
    const Frame plain = Draw();
    EXPECT_EQ(plain.maps, 0u);
    referencePath = testing::TempDir() + name + "_reference.rgba";
    WriteBytes(referencePath, plain.pixels.data(), plain.pixels.size());
    Quality().shadows = 1;
    return Draw();
  }
  // The lit shaders add the ambient colour: none, so that shadowed plane pixels are black.
  void NoAmbient() {
    m_SavedAmbient = GetRenderSettings().m_AmbientSkyColor;
    m_SavedAmbientMode = GetRenderSettings().m_AmbientMode;
    m_AmbientChanged = true;
    GetRenderSettings().m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 1);
    GetRenderSettings().m_AmbientMode = kAmbientFlat;
  }
  // The widest texel of a cascaded map collected on screen: the widest cascade's sphere grown by the
  // ten-texel pad of a cascaded fit, over its tile.
  float CascadeTexel(const Frame& frame) {
    ShadowMapSizeInput size;
    size.cameraPixelWidth = size.cameraPixelHeight = kSize;
    size.resolutionShift = 3 - GetLightShadowResolution(-1);
    size.videoMemoryMB = static_cast<int32_t>(GetGraphicsCaps().videoMemoryMB);
    size.maxTextureSize = GetGraphicsCaps().maxTextureSize;
    size.maxCubeMapSize = GetGraphicsCaps().maxCubeMapSize;
    size.cascadeCount = frame.cascadeCount;
    int32_t width = 0, height = 0;
    CalculateShadowMapSize(size, width, height);
    EXPECT_GT(width, 0);
    const int tile = frame.cascadeCount == 1 ? width : width / 2;
    return 2.0f * frame.widestSplitRadius * (1.0f + 10.0f / static_cast<float>(tile)) / static_cast<float>(tile);
  }

  bool m_MadeBuiltinTextures = false;
  ColorRGBAf m_SavedAmbient;
  int32_t m_SavedAmbientMode = 0;
  bool m_AmbientChanged = false;
  std::unique_ptr<QualitySettings> m_Quality;
  std::unique_ptr<GraphicsSettings> m_Graphics;
  Object* m_SavedGraphics = nullptr;
  Object* m_SavedQuality = nullptr;
  bool m_OwnsRenderSettings = false;
};

TEST_F(ShadowCastingOnGLTest, ABoxCastsItsShadowWhereTheRayTestPutsIt) {
  LogCapture log;
  Shader* shader = ShaderOf(ShadowTestShader());
  ASSERT_TRUE(shader->IsSupported()) << log.All();
  Quality().shadows = 1;
  Quality().pixelLightCount = 1;
  Quality().shadowCascades = 1;
  Quality().shadowDistance = 10;
  const Vector3f lo(-0.5f, -0.3f, 4.4f), hi(0.0f, 0.3f, 4.6f);
  const float planeZ = 5;
  Place(Box(lo, hi), Coloured(shader, ColorRGBAf(1, 0.5f, 0, 1)), 1, 0);
  Place(Quad(-1.5f, -1.5f, 1.5f, 1.5f), Coloured(shader, ColorRGBAf(1, 1, 1, 1)), 0, planeZ);
  AddDirectionalLight(Vector3f(-20, 35, 0));
  const Vector3f d = m_GameObjects.back()->GetTransform()->TransformDirection(Vector3f(0, 0, 1));

  CameraCullingResult results;
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  // One texel of the map on the light's plane: the stable fit spans the sphere's diameter.
  ASSERT_NE(results.shadowCull, nullptr);
  ASSERT_EQ(results.shadowCull->shadowMaps.size(), 1u);
  const CachedShadowMap& map = results.shadowCull->shadowMaps[0];
  ASSERT_GT(map.texture->GetWidth(), 0);
  const float texel = 2.0f * std::sqrt(map.splitSpheres[0].w) / static_cast<float>(map.texture->GetWidth());
  char scene[512];
  std::snprintf(scene, sizeof scene,
                "light %g %g %g box %g %g %g %g %g %g plane %g margin %g lit 255 255 255 shadowed 0 0 0 "
                "boxcolour 255 128 0",
                d.x, d.y, d.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, planeZ, texel);
  EXPECT_EQ(CheckWith(build_paths::kShadowCheck, "box_shadow_one_cascade", ReadBack(kSize, kSize), kSize, kSize, scene), 0);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// Cascades come with screen-space shadows and a perspective camera: the map is collected into a
// screen-sized attenuation the base pass reads at its pixel. Of four cascades over a shadow distance of 4
// (splits at 0.27, 0.8 and 1.87) the box lies in the third, the plane behind it in the third and fourth.
TEST_F(ShadowCastingOnGLTest, CascadedShadowsCollectedOnScreenFallWhereTheRayTestPutsThem) {
  LogCapture log;
  Shader* shader = ShaderOf(ShadowTestShader());
  ASSERT_TRUE(shader->IsSupported()) << log.All();
  m_Graphics->m_ShaderSettings.useScreenSpaceShadows = true;
  camera->SetOrthographic(false);
  camera->SetFov(60);
  Quality().shadows = 1;
  Quality().pixelLightCount = 1;
  Quality().shadowDistance = 4;
  const Vector3f lo(-0.6f, -0.4f, 1.5f), hi(0.0f, 0.4f, 1.8f);
  const float planeZ = 2.2f;
  Place(Box(lo, hi), Coloured(shader, ColorRGBAf(1, 0.5f, 0, 1)), 1, 0);
  Place(Quad(-3, -3, 3, 3), Coloured(shader, ColorRGBAf(1, 1, 1, 1)), 0, planeZ);
  AddDirectionalLight(Vector3f(-20, 35, 0));
  const Vector3f d = m_GameObjects.back()->GetTransform()->TransformDirection(Vector3f(0, 0, 1));
  for (int cascades : {2, 4}) {
    SCOPED_TRACE(cascades);
    Quality().shadowCascades = cascades;
    CameraCullingResult results;
    camera->CullDefault(results);
    camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
    ASSERT_NE(results.shadowCull, nullptr);
    ASSERT_EQ(results.shadowCull->shadowMaps.size(), 1u);
    const CachedShadowMap& map = results.shadowCull->shadowMaps[0];
    EXPECT_TRUE(map.screenSpace);
    EXPECT_EQ(map.cascadeCount, cascades);
    // The collected texture stands in for the map in the cache: the map's tile comes from its size rule.
    ShadowMapSizeInput size;
    size.cameraPixelWidth = size.cameraPixelHeight = kSize;
    size.resolutionShift = 3 - GetLightShadowResolution(-1);
    size.videoMemoryMB = static_cast<int32_t>(GetGraphicsCaps().videoMemoryMB);
    size.maxTextureSize = GetGraphicsCaps().maxTextureSize;
    size.maxCubeMapSize = GetGraphicsCaps().maxCubeMapSize;
    size.cascadeCount = cascades;
    int32_t width = 0, height = 0;
    CalculateShadowMapSize(size, width, height);
    ASSERT_GT(width, 0);
    float radius = 0;
    for (int k = 0; k < cascades; ++k) radius = std::max(radius, std::sqrt(map.splitSpheres[k].w));
    // The widest cascade's texel, grown by the ten-texel pad of a cascaded fit.
    const int tile = width / 2;
    const float texel = 2.0f * radius * (1.0f + 10.0f / static_cast<float>(tile)) / static_cast<float>(tile);
    char scene[512];
    std::snprintf(scene, sizeof scene,
                  "fov 60 light %g %g %g box %g %g %g %g %g %g plane %g margin %g lit 255 255 255 shadowed 0 0 0 "
                  "boxcolour 255 128 0",
                  d.x, d.y, d.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, planeZ, texel);
    EXPECT_EQ(CheckWith(build_paths::kShadowCheck, "box_shadow_cascades_" + std::to_string(cascades),
                        ReadBack(kSize, kSize), kSize, kSize, scene),
              0);
  }
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// The data builder's lit shaders, caster and receiver alike, with the main directional light: its map
// sampled in the base pass (one cascade, orthographic camera) or collected on screen (two and four
// cascades, perspective camera). Numpy's ray test places the shadow; the frame drawn without shadows
// gives the lit colour, the ambient-free shadow is black.
TEST_F(ShadowCastingOnGLTest, TheBuiltinLitShadersShadowWithTheMainLightWhereTheRayTestPutsIt) {
  LogCapture log;
  NoAmbient();
  Quality().pixelLightCount = 1;
  struct Case {
    const char* file;
    int cascades;
  };
  const Case cases[] = {{"Standard.shader", 1}, {"Normal-Diffuse.shader", 1}, {"Standard.shader", 2},
                        {"Standard.shader", 4}, {"Normal-Diffuse.shader", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.cascades));
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
      if (*it != camera->GetGameObjectPtr()) DestroyObjectImmediate(*it, false);
    m_GameObjects.assign(1, camera->GetGameObjectPtr());
    Shader* shader = BuiltinShader(c.file);
    const bool cascaded = c.cascades > 1;
    m_Graphics->m_ShaderSettings.useScreenSpaceShadows = cascaded;
    camera->SetOrthographic(!cascaded);
    camera->SetFov(60);
    Quality().shadowCascades = c.cascades;
    Quality().shadowDistance = cascaded ? 4 : 10;
    const Vector3f lo = cascaded ? Vector3f(-0.6f, -0.4f, 1.5f) : Vector3f(-0.5f, -0.3f, 4.4f);
    const Vector3f hi = cascaded ? Vector3f(0.0f, 0.4f, 1.8f) : Vector3f(0.0f, 0.3f, 4.6f);
    const float planeZ = cascaded ? 2.2f : 5.0f;
    Place(SolidBox(lo, hi), Lit(shader), 1, 0);
    Place(FacingQuad(-3, -3, 3, 3), Lit(shader), 0, planeZ);
    AddDirectionalLight(Vector3f(-20, 35, 0));
    const Vector3f d = m_GameObjects.back()->GetTransform()->TransformDirection(Vector3f(0, 0, 1));
    const std::string name = std::string("builtin_") + (c.file[0] == 'S' ? "standard_" : "diffuse_") +
                             std::to_string(c.cascades);
    std::string reference;
    const Frame frame = DrawWithReference(name, reference);
    ASSERT_EQ(frame.maps, 1u);
    EXPECT_EQ(frame.screenSpace, cascaded);
    EXPECT_EQ(frame.cascadeCount, c.cascades);
    // One cascade: the stable fit spans the sphere's diameter over the whole map.
    const float texel = cascaded ? CascadeTexel(frame)
                                 : 2.0f * frame.widestSplitRadius / static_cast<float>(frame.mapWidth);
    char scene[512];
    std::snprintf(scene, sizeof scene, "%slight %g %g %g box %g %g %g %g %g %g plane %g margin %g shadowed 0 0 0",
                  cascaded ? "fov 60 " : "", d.x, d.y, d.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, planeZ, texel);
    EXPECT_EQ(CheckWith(build_paths::kShadowCheck, name, frame.pixels, kSize, kSize,
                        std::string(scene) + " reference " + reference),
              0);
  }
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// A spot and a point light are additive pixel lights: their own maps (the spot's perspective view, the
// point light's cube of distances) shade the plane in the additive pass of the data builder's shader.
TEST_F(ShadowCastingOnGLTest, SpotAndPointLightsShadowThePlaneWhereTheRayTestPutsIt) {
  LogCapture log;
  NoAmbient();
  Shader* shader = BuiltinShader("Standard.shader");
  Quality().pixelLightCount = 1;
  Quality().shadowCascades = 1;
  Quality().shadowDistance = 10;
  const Vector3f lo(-0.4f, -0.3f, 3.6f), hi(0.1f, 0.2f, 3.9f);
  const float planeZ = 5;
  Place(SolidBox(lo, hi), Lit(shader), 1, 0);
  Place(FacingQuad(-3, -3, 3, 3), Lit(shader), 0, planeZ);
  struct Case {
    const char* name;
    LightType type;
    Vector3f position;
    Vector3f euler;
  };
  const Case cases[] = {{"spot", kLightSpot, Vector3f(0.5f, 0.4f, 2.0f), Vector3f(10, -12, 0)},
                        {"point", kLightPoint, Vector3f(0.4f, 0.3f, 2.4f), Vector3f(0, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Light& light = AddLight(c.type, c.position, c.euler);
    GameObject* lamp = m_GameObjects.back();
    std::string reference;
    const Frame frame = DrawWithReference(std::string("local_") + c.name, reference);
    ASSERT_EQ(frame.maps, 1u);
    EXPECT_EQ(frame.cube, c.type == kLightPoint);
    ASSERT_GT(frame.mapWidth, 0);
    // One texel at the box's far side: a spot's view is the cone's square, a cube face spans 90 degrees.
    float reach = 0;
    for (int k = 0; k < 8; ++k) {
      const Vector3f corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
      reach = std::max(reach, Magnitude(corner - c.position));
    }
    const float halfWidth = c.type == kLightSpot ? std::tan(light.GetSpotAngle() * 0.5f * 3.14159265f / 180.0f) : 1.0f;
    const float texel = 2.0f * reach * halfWidth / static_cast<float>(frame.mapWidth);
    char scene[512];
    std::snprintf(scene, sizeof scene, "lightpos %g %g %g box %g %g %g %g %g %g plane %g margin %g shadowed 0 0 0",
                  c.position.x, c.position.y, c.position.z, lo.x, lo.y, lo.z, hi.x, hi.y, hi.z, planeZ, texel);
    EXPECT_EQ(CheckWith(build_paths::kShadowCheck, std::string("local_") + c.name, frame.pixels, kSize, kSize,
                        std::string(scene) + " reference " + reference),
              0);
    DestroyObjectImmediate(lamp, false);
    m_GameObjects.pop_back();
  }
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

}  // namespace
}  // namespace render_on_gl
