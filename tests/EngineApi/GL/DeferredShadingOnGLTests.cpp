// The deferred shading path on llvmpipe: the data builder's diffuse shader writes the G-buffer through
// four targets at once and its lighting shader adds one directional, eight point and four spot lights
// (one of them baked) from their volume meshes and screen quads; the frame is within three steps of
// numpy's shading of the read-back albedo target, and so is the forward path's frame of the same scene
// (deferred_check.py).
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "RenderOnGLSupport.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/RenderPipeline/DeferredShading.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace render_on_gl {
namespace {

struct Triangles {
  std::vector<Vector3f> vertices;
  std::vector<uint32_t> indices;
};

// Each triangle wound so that the cross product of its first two edges points away from `inside`.
void WindOutwards(Triangles& shape, const Vector3f& inside) {
  for (size_t t = 0; t + 2 < shape.indices.size(); t += 3) {
    const Vector3f& a = shape.vertices[shape.indices[t]];
    const Vector3f& b = shape.vertices[shape.indices[t + 1]];
    const Vector3f& c = shape.vertices[shape.indices[t + 2]];
    if (Dot(Cross(b - a, c - a), (a + b + c) / 3.0f - inside) < 0) std::swap(shape.indices[t + 1], shape.indices[t + 2]);
  }
}

// An icosahedron split `levels` times, pushed out so that its faces enclose the unit sphere.
Triangles Sphere(int levels) {
  const float g = (1.0f + std::sqrt(5.0f)) / 2.0f;
  Triangles s;
  s.vertices = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                {0, -1, -g}, {0, 1, -g}, {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  s.indices = {0, 11, 5, 0, 5, 1, 0, 1, 7, 0, 7, 10, 0, 10, 11, 1, 5, 9, 5, 11, 4, 11, 10, 2, 10, 7, 6, 7, 1, 8,
               3, 9, 4, 3, 4, 2, 3, 2, 6, 3, 6, 8, 3, 8, 9, 4, 9, 5, 2, 4, 11, 6, 2, 10, 8, 6, 7, 9, 8, 1};
  for (Vector3f& v : s.vertices) v = Normalize(v);
  for (int level = 0; level < levels; ++level) {
    std::vector<uint32_t> next;
    for (size_t t = 0; t < s.indices.size(); t += 3) {
      uint32_t corner[3] = {s.indices[t], s.indices[t + 1], s.indices[t + 2]}, middle[3];
      for (int k = 0; k < 3; ++k) {
        s.vertices.push_back(Normalize(s.vertices[corner[k]] + s.vertices[corner[(k + 1) % 3]]));
        middle[k] = static_cast<uint32_t>(s.vertices.size() - 1);
      }
      next.insert(next.end(), {corner[0], middle[0], middle[2], corner[1], middle[1], middle[0], corner[2], middle[2],
                               middle[1], middle[0], middle[1], middle[2]});
    }
    s.indices = next;
  }
  // The nearest point of a face lies at least this far in: the inradius over the circumradius.
  float inner = 1.0f;
  for (size_t t = 0; t < s.indices.size(); t += 3) {
    const Vector3f& a = s.vertices[s.indices[t]];
    const Vector3f n = Normalize(Cross(s.vertices[s.indices[t + 1]] - a, s.vertices[s.indices[t + 2]] - a));
    inner = std::min(inner, std::fabs(Dot(n, a)));
  }
  for (Vector3f& v : s.vertices) v = v / inner;
  WindOutwards(s, Vector3f(0, 0, 0));
  return s;
}

// Apex at the origin, a square base at z = 1 from -1 to 1.
Triangles Pyramid() {
  Triangles p;
  p.vertices = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
  p.indices = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 1, 2, 3, 1, 3, 4};
  WindOutwards(p, Vector3f(0, 0, 0.6f));
  return p;
}

class DeferredShadingOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    m_SavedDeferredCap = GetGraphicsCaps().supportsDeferredShading;
    // The deferred passes are kept only where the device can draw them: known before the shaders load.
    GetGraphicsCaps().supportsDeferredShading = true;
    CameraFrameOnGLTest::SetUp();
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      m_OwnsRenderSettings = true;
    }
    if (GetBuiltinWhiteTexture() == nullptr) {
      InitializeBuiltinTextures();
      m_MadeBuiltinTextures = true;
    }
    m_Quality = std::make_unique<QualitySettings>(kMemBaseObject, CreationMode::Register);
    m_Quality->Reset();
    m_SavedQuality = ManagerPtrByIndex(kManagerSlotQualitySettings);
    SetManagerInContext(kManagerSlotQualitySettings, m_Quality.get());
    const_cast<QualitySetting&>(m_Quality->GetCurrent()).shadows = 0;
    // Every light a pixel light on the forward path, as each is one on the deferred path.
    const_cast<QualitySetting&>(m_Quality->GetCurrent()).pixelLightCount = 16;
    m_Graphics = std::make_unique<GraphicsSettings>(kMemBaseObject, CreationMode::Register);
    m_Graphics->Reset();
    m_SavedGraphics = ManagerPtrByIndex(kManagerSlotGraphicsSettings);
    SetManagerInContext(kManagerSlotGraphicsSettings, m_Graphics.get());
    lighting = BuiltinShader("Internal-DeferredShading.shader");
    diffuse = BuiltinShader("Normal-Diffuse.shader");
    m_Graphics->m_Deferred.m_Shader = ShaderRef(lighting->GetInstanceID());
    m_SavedAmbient = GetRenderSettings().m_AmbientSkyColor;
    m_SavedAmbientMode = GetRenderSettings().m_AmbientMode;
    GetRenderSettings().m_AmbientSkyColor = ColorRGBAf(0, 0, 0, 1);
    GetRenderSettings().m_AmbientMode = kAmbientFlat;
    MakeVolumeMeshes();
    camera->SetOrthographic(false);
    camera->SetFov(60);
    camera->SetNear(0.3f);
    camera->SetFar(40);
    target = NewRenderTexture(kSize, kTexDim2D, false);
    camera->SetTargetTexture(target);
  }
  void TearDown() override {
    CleanupDeferredMaterials();
    GetRenderSettings().m_AmbientSkyColor = m_SavedAmbient;
    GetRenderSettings().m_AmbientMode = m_SavedAmbientMode;
    CameraFrameOnGLTest::TearDown();
    if (m_OwnsTable) {
      GetBuiltinResourceTable().UnloadAllResources();
      GetBuiltinResourceTable() = BuiltinResourceTable();
    }
    if (m_OwnsPersistentManager) CleanupPersistentManager();
    if (m_MadeBuiltinTextures && !m_OwnsRenderSettings) CleanupBuiltinTextures();
    SetManagerInContext(kManagerSlotGraphicsSettings, m_SavedGraphics);
    m_Graphics.reset();
    SetManagerInContext(kManagerSlotQualitySettings, m_SavedQuality);
    m_Quality.reset();
    if (m_OwnsRenderSettings) CleanupRenderSettingsClass();
    GetGraphicsCaps().supportsDeferredShading = m_SavedDeferredCap;
  }

  Shader* BuiltinShader(const char* file) {
    Shader* shader = ShaderOf(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file));
    EXPECT_TRUE(shader->IsSupported()) << file;
    return shader;
  }
  // The built-in light volumes, made in memory under the built-in file's IDs.
  void MakeVolumeMeshes() {
    BuiltinResourceTable& table = GetBuiltinResourceTable();
    if (!table.IsStrict()) {
      if (!HasPersistentManager()) {
        InitPersistentManager();
        m_OwnsPersistentManager = true;
      }
      InitializeBuiltinResources();
      m_OwnsTable = true;
    }
    const std::pair<const char*, Triangles> shapes[] = {
        {"icosahedron.fbx", Sphere(1)}, {"icosphere.fbx", Sphere(2)}, {"pyramid.fbx", Pyramid()}};
    for (const auto& [name, shape] : shapes) {
      const int32_t id = table.GetInstanceID(kClassIDMesh, name);
      ASSERT_NE(id, 0) << name;
      auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, id, kMemBaseObject, CreationMode::Register));
      ASSERT_NE(mesh, nullptr) << name;
      mesh->SetVertices(shape.vertices.data(), static_cast<uint32_t>(shape.vertices.size()));
      ASSERT_TRUE(mesh->SetIndices(shape.indices.data(), static_cast<uint32_t>(shape.indices.size()), 0, 0, 0));
      mesh->RecalculateBounds();
    }
  }
  Orvex::Material* Diffuse(const ColorRGBAf& colour) {
    Orvex::Material* material = Made(Orvex::Material::CreateMaterial(diffuse, 0));
    material->SetColor(GetPropertyNameID("_Color"), colour);
    material->SetTexture(GetPropertyNameID("_MainTex"), GetBuiltinWhiteTexture());
    return material;
  }
  // A quad at z facing the camera (normal -z) over x0..x1, y0..y1.
  void PlaceWall(float x0, float x1, float y0, float y1, float z, Orvex::Material* material) {
    Mesh* mesh = Quad(x0, y0, x1, y1);
    const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->SetNormals(normals, 4);
    AddQuad(mesh, material, z);
  }
  Light& AddLight(int32_t type, const Vector3f& position, const Vector3f& euler, float range, float angle,
                  const ColorRGBAf& colour) {
    GameObject* object = CreateGameObjectWithHideFlags("lamp", false, 0, "Transform", "Light", nullptr);
    m_GameObjects.push_back(object);
    object->GetTransform()->SetPosition(position);
    object->GetTransform()->SetLocalEulerAngles(euler, kOrderXYZ);
    auto* light = static_cast<Light*>(object->QueryComponentByExactClassID(kClassIDLight));
    light->SetType(type);
    light->SetRange(range);
    light->SetSpotAngle(angle);
    light->SetColor(colour);
    light->SetIntensity(1);
    light->SetShadowType(0);
    object->Activate();
    return *light;
  }
  std::vector<uint8_t> Draw(int32_t path) {
    camera->SetRenderingPath(path);
    CameraCullingResult results;
    camera->CullDefault(results);
    EXPECT_EQ(results.renderingPath, path);
    camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
    RenderTexture::SetActive(target, 0, -1, 0);
    return ReadBack(kSize, kSize);
  }
  // The albedo target the last deferred frame drew: the pool's "Deferred GBuffer" of 8-bit RGBA whose
  // texture the lights read as _CameraGBufferTexture0.
  std::vector<uint8_t> ReadAlbedo() {
    const int32_t name = GetPropertyNameID("_CameraGBufferTexture0");
    const ShaderPropertySheet& sheet = *GetDefaultPassContext().properties;
    const int32_t offset = sheet.FindTexture(name);
    EXPECT_GE(offset, 0);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDRenderTexture, textures, false);
    for (Object* object : textures) {
      auto* texture = static_cast<RenderTexture*>(object);
      if (texture->GetName() != std::string("Deferred GBuffer") ||
          static_cast<int32_t>(texture->GetTextureID()) != sheet.GetTextureEntry(offset)->textureID)
        continue;
      RenderTexture::SetActive(texture, 0, -1, 0);
      return ReadBack(kSize, kSize);
    }
    ADD_FAILURE() << "no albedo target";
    return {};
  }

  Shader* lighting = nullptr;
  Shader* diffuse = nullptr;
  RenderTexture* target = nullptr;
  std::unique_ptr<QualitySettings> m_Quality;
  std::unique_ptr<GraphicsSettings> m_Graphics;
  Object* m_SavedQuality = nullptr;
  Object* m_SavedGraphics = nullptr;
  ColorRGBAf m_SavedAmbient;
  int32_t m_SavedAmbientMode = 0;
  bool m_SavedDeferredCap = false;
  bool m_OwnsRenderSettings = false;
  bool m_MadeBuiltinTextures = false;
  bool m_OwnsTable = false;
  bool m_OwnsPersistentManager = false;
};

TEST_F(DeferredShadingOnGLTest, ThirteenLightsShadeTheGBufferAsNumpyAndAsTheForwardPathDo) {
  std::ostringstream scene;
  // Two walls of their own albedo at z = 6; right of x = 2.5 lies the background.
  PlaceWall(-8, 0, -8, 8, 6, Diffuse(ColorRGBAf(0.8f, 0.8f, 0.8f, 1)));
  PlaceWall(0, 2.5f, -8, 8, 6, Diffuse(ColorRGBAf(0.4f, 0.8f, 0.6f, 1)));
  scene << "fov 60\nplane 6\nplanex -8 2.5\nbackground 0 0 64\nmargin 0.03\ntolerance 3\n";
  bool baking = false;
  const auto add = [&](int32_t type, const Vector3f& p, const Vector3f& euler, float range, float angle,
                       const ColorRGBAf& dim) -> Light& {
    // Bright enough that the sum reaches most of the 8-bit range.
    const ColorRGBAf c(dim.r * 3, dim.g * 3, dim.b * 3, 1);
    Light& light = AddLight(type, p, euler, range, angle, c);
    const Vector3f f = light.GetLightData().GetForward();
    if (type == kLightDirectional)
      scene << "light directional " << f.x << ' ' << f.y << ' ' << f.z;
    else if (type == kLightPoint)
      scene << (baking ? "light point-baked " : "light point ") << p.x << ' ' << p.y << ' ' << p.z << ' ' << range;
    else
      scene << "light spot " << p.x << ' ' << p.y << ' ' << p.z << ' ' << f.x << ' ' << f.y << ' ' << f.z << ' '
            << range << ' ' << angle;
    scene << ' ' << c.r << ' ' << c.g << ' ' << c.b << '\n';
    return light;
  };
  add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(20, -30, 0), 10, 30, ColorRGBAf(0.2f, 0.15f, 0.1f, 1));
  // Eight points: six wholly between the planes (their volumes marked), one around the camera (its
  // sphere's back faces drawn) and one baked (lit on the unbaked walls by its first draw only).
  const float px[6] = {-3, -1.5f, 0, 1.5f, -2.5f, 1};
  const float py[6] = {-2, 1.5f, -0.5f, 2, 2.5f, -2.5f};
  for (int i = 0; i < 6; ++i)
    add(kLightPoint, Vector3f(px[i], py[i], 4.5f + 0.2f * i), Vector3f(0, 0, 0), 2.5f + 0.3f * i, 30,
        ColorRGBAf(0.1f * (i % 3 + 1), 0.3f - 0.04f * i, 0.08f * (i % 2 + 1), 1));
  add(kLightPoint, Vector3f(0, 0.5f, 0.5f), Vector3f(0, 0, 0), 8, 30, ColorRGBAf(0.1f, 0.1f, 0.2f, 1));
  baking = true;
  Light& baked = add(kLightPoint, Vector3f(-2, -3, 5), Vector3f(0, 0, 0), 3, 30, ColorRGBAf(0.3f, 0.2f, 0.1f, 1));
  baked.SetLightmapping(kLightmappingBakedAndRealtime);
  baked.SetActuallyLightmapped(true);
  baking = false;
  // Four spots towards the walls.
  for (int i = 0; i < 4; ++i)
    add(kLightSpot, Vector3f(-2.0f + 1.3f * i, 1.5f - i, 2.5f), Vector3f(-5.0f + 4 * i, 8.0f - 5 * i, 0), 8, 30 + 8 * i,
        ColorRGBAf(0.25f, 0.1f + 0.05f * i, 0.2f, 1));
  const std::vector<uint8_t> deferred = Draw(Camera::kPathDeferredShading);
  const std::vector<uint8_t> albedo = ReadAlbedo();
  ASSERT_FALSE(albedo.empty());
  const std::vector<uint8_t> forward = Draw(Camera::kPathForward);
  const std::string prefix = testing::TempDir() + "deferred_thirteen_lights";
  WriteBytes(prefix + "-albedo.rgba", albedo.data(), albedo.size());
  WriteBytes(prefix + "-forward.rgba", forward.data(), forward.size());
  scene << "albedo " << prefix << "-albedo.rgba\nforward " << prefix << "-forward.rgba\n";
  std::ofstream(prefix + ".scene") << scene.str();
  EXPECT_EQ(CheckWith(build_paths::kDeferredCheck, "deferred_thirteen_lights", deferred, kSize, kSize, prefix + ".scene"), 0);
}

}  // namespace
}  // namespace render_on_gl
