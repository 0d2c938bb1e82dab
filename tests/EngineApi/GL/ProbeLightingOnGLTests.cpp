// Baked lighting on llvmpipe, read back and compared with numpy (render_check.py): a quad between four
// probes draws with the constant term of their blend at its bounds centre, one with a lightmap index
// and one without probe usage with the ambient; a lightmapped quad shows the part of its lightmap its
// scale-offset picks.
#include "RenderOnGLSupport.h"

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"

namespace render_on_gl {
namespace {

// Where the fixture's plain, glass and other quads land, as fractions of the target.
constexpr const char* kPlainRect = "0.125 0.25 0.375 0.75";
constexpr const char* kGlassRect = "0.5 0.125 0.75 0.5";
constexpr const char* kOtherRect = "0.625 0.625 0.875 0.875";

// The stored lightmap scale-offset, which only loading sets.
struct LightmapSTAccess : BaseRenderer {
  static constexpr Vector4f BaseRenderer::*kStatic = &LightmapSTAccess::m_LightmapTilingOffset;
};

class ProbeLightingOnGLTest : public CameraFrameOnGLTest {
 protected:
  // A forward-base pass whose colour is the constant SH term of each channel (SHA.w = c0 - c6).
  Orvex::Material* ProbeLit() {
    std::string text;
    for (const char* family : {"gles3 ", "glcore "}) {
      const bool core = std::strcmp(family, "glcore ") == 0;
      text += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex \"" +
              (core ? "#version 150\n" : "#version 300 es\n") +
              "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
              "#ifdef FRAGMENT\nuniform mediump vec4 orvex_SHAr;\nuniform mediump vec4 orvex_SHAg;\n"
              "uniform mediump vec4 orvex_SHAb;\nout lowp vec4 fragColor;\n"
              "void main() { fragColor = vec4(orvex_SHAr.w, orvex_SHAg.w, orvex_SHAb.w, 1.0); }\n#endif\n\" } ";
    }
    Shader* shader = ShaderOf("Shader \"Test/ProbeLit\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } "
                              "Cull Off Program \"vp\" { " + text +
                              "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } SubProgram \"glcore \" { \"\" } } } } }");
    return Made(Orvex::Material::CreateMaterial(shader, 0));
  }
  // The renderer of the index-th quad added after first (the game objects before it are not quads).
  MeshRenderer& RendererOf(size_t first, size_t index) {
    return *static_cast<MeshRenderer*>(m_GameObjects.at(first + index)->QueryComponentByExactClassID(kClassIDMeshRenderer));
  }
};

TEST_F(ProbeLightingOnGLTest, AQuadBetweenProbesDrawsWithTheirBlendAndOthersWithTheAmbient) {
  LogCapture log;
  // Probes at c + 2 e_x, c + 2 e_y, c + 2 e_z and c, c = (-1, -0.5, 4.5): the cell's matrix is half the
  // identity, and the plain quad's centre (-0.5, 0, 5) weighs each probe 0.25.
  auto* probes = Made(static_cast<LightProbes*>(ProduceObject(kClassIDLightProbes, 0, kMemBaseObject, CreationMode::Register)));
  const Vector3f c(-1.0f, -0.5f, 4.5f);
  const Vector3f corners[] = {c + Vector3f(2, 0, 0), c + Vector3f(0, 2, 0), c + Vector3f(0, 0, 2), c};
  // Red 0.3, 0.5, 0.7, 0.9 (blend 0.6, 153), green 1, 0, 0, 0 (0.25, 64), blue 1 everywhere.
  const float red[] = {0.3f, 0.5f, 0.7f, 0.9f}, green[] = {1, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    probes->m_Data.m_Positions.push_back(corners[k]);
    probes->m_Data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 0));
    StoredProbeCoefficients stored;
    for (float& v : stored.value.sh) v = 0.0f;
    stored.value.sh[0] = red[k];
    stored.value.sh[9] = green[k];
    stored.value.sh[18] = 1.0f;
    probes->m_BakedCoefficients.push_back(stored);
  }
  Tetrahedron cell;
  for (int i = 0; i < 4; ++i) cell.indices[i] = i;
  for (int i = 0; i < 3; ++i) cell.matrix.m[i * 3 + i] = 0.5f;
  probes->m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
  auto* settings = Made(static_cast<LightmapSettings*>(
      ProduceObject(kClassIDLightmapSettings, 0, kMemBaseObject, CreationMode::Register)));
  settings->m_LightProbes.SetInstanceID(probes->GetInstanceID());
  Object* savedSettings = ManagerPtrByIndex(kManagerSlotLightmapSettings);
  SetManagerInContext(kManagerSlotLightmapSettings, settings);
  RenderSettings& renderSettings = GetRenderSettings();
  const SphericalHarmonicsL2 savedAmbient = renderSettings.m_AmbientProbeInUse;
  renderSettings.m_AmbientProbeInUse.Clear();
  renderSettings.m_AmbientProbeInUse.sh[9] = 0.4f;  // green 0.4, 102

  Orvex::Material* lit = ProbeLit();
  const size_t first = m_GameObjects.size();
  AddQuad(plainMesh, lit, 5);
  AddQuad(glassMesh, lit, 5);
  AddQuad(otherMesh, lit, 5);
  RendererOf(first, 0).SetLightProbeUsage(1);
  RendererOf(first, 1).SetLightProbeUsage(1);
  RendererOf(first, 1).SetLightmapIndex(0);  // a lightmap wins over the probes
  RendererOf(first, 2).SetLightProbeUsage(0);

  CameraCullingResult results;
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  const int status = Check("probe_lit_quads", ReadBack(kSize, kSize), kSize, kSize,
                           std::string("clear 0 0 64 255 rect ") + kPlainRect + " 153 64 255 255 rect " + kGlassRect +
                               " 0 102 0 255 rect " + kOtherRect + " 0 102 0 255");

  renderSettings.m_AmbientProbeInUse = savedAmbient;
  SetManagerInContext(kManagerSlotLightmapSettings, savedSettings);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(RendererOf(first, 0).GetLightProbeIndex(), 0) << "the blended quad keeps its cell as the next hint";
}

// The lightmap is a 4 x 4 texture read by nearest texel; the quad's lightmap UVs span 0..1 and its
// scale-offset (0.5, 0.75, 0.25, 0.125) keeps the part inside the texture, with no pixel centre on a
// texel edge.
TEST_F(ProbeLightingOnGLTest, ALightmappedQuadShowsThePartOfItsLightmapItsScaleOffsetPicks) {
  LogCapture log;
  std::string programs;
  for (const char* family : {"gles3 ", "glcore "}) {
    const bool core = std::strcmp(family, "glcore ") == 0;
    programs += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex Bind \"texcoord1\" TexCoord1 \"" +
                (core ? "#version 150\n" : "#version 300 es\n") +
                "#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord1;\n"
                "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 orvex_LightmapST;\nout highp vec2 vUV;\n"
                "void main() { vUV = _glesMultiTexCoord1.xy * orvex_LightmapST.xy + orvex_LightmapST.zw; "
                "gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                "#ifdef FRAGMENT\nuniform sampler2D orvex_Lightmap;\nin highp vec2 vUV;\n"
                "out lowp vec4 fragColor;\nvoid main() { fragColor = texture(orvex_Lightmap, vUV); }\n#endif\n\" } ";
  }
  Shader* shader = ShaderOf("Shader \"Test/Lightmapped\" { SubShader { Pass { Cull Off Program \"vp\" { " + programs +
                            "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } SubProgram \"glcore \" { \"\" } } } } }");
  Orvex::Material* material = Made(Orvex::Material::CreateMaterial(shader, 0));

  constexpr int kTexture = 4;
  auto* lightmap = Made(static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  lightmap->Reset();
  ASSERT_TRUE(lightmap->InitTexture(kTexture, kTexture, kTexFormatRGBA32, 0, 1, 1, nullptr));
  std::vector<uint8_t> texels(kTexture * kTexture * 4);
  for (int i = 0; i < kTexture * kTexture; ++i) {
    texels[i * 4 + 0] = static_cast<uint8_t>(30 + (i % kTexture) * 65);
    texels[i * 4 + 1] = static_cast<uint8_t>(220 - i * 11);
    texels[i * 4 + 2] = static_cast<uint8_t>(20 + (i / kTexture) * 75);
    texels[i * 4 + 3] = 255;
  }
  lightmap->UnshareData();
  std::memcpy(lightmap->GetTexData()->GetData().data(), texels.data(), texels.size());
  lightmap->SetFilterMode(0);
  lightmap->Apply(false, false);

  auto* settings = Made(static_cast<LightmapSettings*>(
      ProduceObject(kClassIDLightmapSettings, 0, kMemBaseObject, CreationMode::Register)));
  LightmapData data;
  data.m_Lightmap.SetInstanceID(lightmap->GetInstanceID());
  settings->GetLightmaps().push_back(data);
  settings->RebuildLightmapTextureIDs();
  Object* savedSettings = ManagerPtrByIndex(kManagerSlotLightmapSettings);
  SetManagerInContext(kManagerSlotLightmapSettings, settings);

  const float uvs[8] = {0, 0, 0, 1, 1, 1, 1, 0};
  plainMesh->SetUVs(1, uvs, 2, 4);
  const size_t first = m_GameObjects.size();
  AddQuad(plainMesh, material, 5);
  MeshRenderer& renderer = RendererOf(first, 0);
  renderer.SetLightmapIndex(0);
  static_cast<BaseRenderer&>(renderer).*LightmapSTAccess::kStatic = Vector4f(0.5f, 0.75f, 0.25f, 0.125f);

  CameraCullingResult results;
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  const std::string texturePath = testing::TempDir() + "lightmapped_quad.texture";
  WriteBytes(texturePath, texels.data(), texels.size());
  const int status = Check("lightmapped_quad", ReadBack(kSize, kSize), kSize, kSize,
                           std::string("tiled 0 0 64 255 ") + texturePath + " 4 4 " + kPlainRect +
                               " 0.5 0.75 0.25 0.125 255 255 255 255");
  SetManagerInContext(kManagerSlotLightmapSettings, savedSettings);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace render_on_gl
