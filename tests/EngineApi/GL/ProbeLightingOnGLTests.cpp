// Light-probe lighting on llvmpipe: a quad between four probes draws with the constant term of their
// blend at its bounds centre, one with a lightmap index and one without probe usage with the ambient,
// each read back and compared with the colours numpy gives for the rectangles (render_check.py).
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

}  // namespace
}  // namespace render_on_gl
