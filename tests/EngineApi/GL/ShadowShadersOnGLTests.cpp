// The data builder's depth-normals, shadow-collection and lit shaders on llvmpipe: every variant of their
// programs compiles and links on the real driver, so a pass set-up under each shadow keyword set gives a
// program the device can run; a frame drawn with the depth-normals shader holds, per pixel, the view
// normal and the linear depth numpy expects (depth_normals_check.py); and a camera's depth and
// depth-normals textures hold numpy's depths (depth_check.py).
#include "RenderOnGLSupport.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

using namespace render_on_gl;

namespace {

class ShadowShadersOnGLTest : public CameraFrameOnGLTest {
 protected:
  Shader* Load(const char* file) {
    auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file).c_str())))
        << file;
    return shader;
  }
};

TEST_F(ShadowShadersOnGLTest, EveryVariantCompilesOnTheDriver) {
  LogCapture log;
  struct Case {
    const char* file;
    std::vector<int> keywords;
    int pass = 0;
  };
  const bool native = GetGraphicsCaps().hasNativeShadowMap;
  std::vector<Case> cases = {
      {"Camera-DepthNormalTexture.shader", {}},
      {"Internal-PrePassCollectShadows.shader", {kShaderKeywordShadowsDepth}},
      {"Internal-PrePassCollectShadows.shader", {kShaderKeywordShadowsDepth, kShaderKeywordShadowsSplitSpheres}},
  };
  if (native) {
    cases.push_back({"Internal-PrePassCollectShadows.shader", {kShaderKeywordShadowsDepth, kShaderKeywordShadowsNative}});
    cases.push_back({"Internal-PrePassCollectShadows.shader",
                     {kShaderKeywordShadowsDepth, kShaderKeywordShadowsNative, kShaderKeywordShadowsSplitSpheres}});
  }
  // The lit shaders' passes: forward base, forward additive per light type, shadow caster.
  for (const char* file : {"Standard.shader", "Normal-Diffuse.shader"}) {
    const std::vector<Case> lit = {
        {file, {kShaderKeywordDirectional}, 0},
        {file, {kShaderKeywordDirectional, kShaderKeywordShadowsDepth}, 0},
        {file, {kShaderKeywordDirectional, kShaderKeywordShadowsScreen}, 0},
        {file, {kShaderKeywordDirectional, kShaderKeywordShadowsScreen}, 1},
        {file, {kShaderKeywordDirectionalCookie, kShaderKeywordShadowsDepth}, 1},
        {file, {kShaderKeywordSpot}, 1},
        {file, {kShaderKeywordSpot, kShaderKeywordShadowsDepth}, 1},
        {file, {kShaderKeywordPoint}, 1},
        {file, {kShaderKeywordPoint, kShaderKeywordShadowsCube}, 1},
        {file, {kShaderKeywordPointCookie, kShaderKeywordShadowsCube}, 1},
        {file, {}, 2},
        {file, {kShaderKeywordShadowsCube}, 2},
    };
    cases.insert(cases.end(), lit.begin(), lit.end());
    if (native) {
      cases.push_back({file, {kShaderKeywordDirectional, kShaderKeywordShadowsDepth, kShaderKeywordShadowsNative}, 0});
      cases.push_back({file, {kShaderKeywordSpot, kShaderKeywordShadowsDepth, kShaderKeywordShadowsNative}, 1});
    }
  }
  for (const Case& c : cases) {
    Shader* shader = Load(c.file);
    ASSERT_TRUE(shader->IsSupported()) << c.file << "\n" << log.All();
    Material* material = Made(Material::CreateMaterial(shader, 0));
    ShaderPassContext context;
    CopyShaderPassContext(context, GetDefaultPassContext());
    for (int k : c.keywords) context.keywords.Enable(k);
    EngineString names;
    ShaderKeywordSetToString(context.keywords, names);
    EXPECT_NE(material->SetPass(c.pass, context, 0), nullptr)
        << c.file << " pass " << c.pass << " [" << names.c_str() << "]\n" << log.All();
  }
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
  EXPECT_EQ(log.All().find("fail"), std::string::npos) << log.All();
}

TEST_F(ShadowShadersOnGLTest, TheDepthNormalsShaderWritesNumpysDepthsAndFacingNormals) {
  LogCapture log;
  Shader* depthNormals = Load("Camera-DepthNormalTexture.shader");
  camera->SetFar(10);
  const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  plainMesh->SetNormals(normals, 4);
  glassMesh->SetNormals(normals, 4);
  otherMesh->SetNormals(normals, 4);
  AddQuad(plainMesh, Tinted("Opaque", ColorRGBAf(1, 0, 0, 1)), 5);
  AddQuad(glassMesh, Tinted("Opaque", ColorRGBAf(1, 1, 0, 1)), 6.5f);
  // A transparent quad has no subshader of its tag in the depth-normals shader: it is left out.
  AddQuad(otherMesh, Tinted("Transparent", ColorRGBAf(1, 0, 1, 1)), 4);
  auto* self = reinterpret_cast<OrvexEngine_Camera_o*>(W(camera));
  OrvexEngine_Camera_RenderWithShader(self, reinterpret_cast<OrvexEngine_Shader_o*>(W(depthNormals)),
                                      ScriptingStringNew("RenderType"), nullptr);
  EXPECT_EQ(CheckWith(build_paths::kDepthNormalsCheck, "depth_normals", ReadBack(kSize, kSize), kSize, kSize,
                      "clear 0 0 64 255 quad -0.75 -0.5 -0.25 0.5 0.5 quad 0 -0.75 0.5 0 0.65"),
            0);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// A camera asking for both textures draws them before the scene with the data builder's shaders (the
// depth pass with the objects' caster passes, the depth-normals pass by replacement). Read back through a
// blit that packs the depth into 8-bit channels (ours), they hold numpy's window depths, orthographic and
// in perspective; the depth-normals texture holds the linear depth over the far plane.
TEST_F(ShadowShadersOnGLTest, TheCamerasDepthTexturesHoldNumpysDepths) {
  LogCapture log;
  Shader* depthNormals = Load("Camera-DepthNormalTexture.shader");
  m_Mapper->AddShader(depthNormals, EngineString(depthNormals->GetName()));
  Shader* lit = Load("Standard.shader");
  std::string pack;
  for (const char* family : {"gles3 ", "glcore "}) {
    const bool core = std::strcmp(family, "glcore ") == 0;
    pack += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0 \"" +
            (core ? "#version 150\n" : "#version 300 es\n") +
            "#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
            "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 vUV;\n"
            "void main() { vUV = _glesMultiTexCoord0.xy; gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
            "#ifdef FRAGMENT\nuniform highp sampler2D _MainTex;\nin highp vec2 vUV;\nout highp vec4 fragColor;\n"
            "void main() {\n  highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * "
            "min(texture(_MainTex, vUV).r, 0.999999));\n"
            "  fragColor = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n}\n#endif\n\" } ";
  }
  Shader* packShader = ShaderOf("Shader \"Test/PackDepth\" { Properties { _MainTex (\"Depth\", 2D) = \"white\" {} } "
                                "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
                                "Program \"vp\" { " + pack + "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } "
                                "SubProgram \"glcore \" { \"\" } } } } }");
  ASSERT_TRUE(packShader->IsSupported()) << log.All();
  Material* packing = Made(Material::CreateMaterial(packShader, 0));
  camera->SetNear(0.3f);
  camera->SetFar(10);
  // A narrow view: in perspective the quads still cover much of it.
  camera->SetFov(15);
  camera->SetDepthTextureMode(3);
  const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  plainMesh->SetNormals(normals, 4);
  glassMesh->SetNormals(normals, 4);
  AddQuad(plainMesh, Made(Material::CreateMaterial(lit, 0)), 5);
  AddQuad(glassMesh, Made(Material::CreateMaterial(lit, 0)), 6.5f);
  for (bool perspective : {false, true}) {
    SCOPED_TRACE(perspective ? "perspective" : "orthographic");
    camera->SetOrthographic(!perspective);
    CameraCullingResult results;
    camera->CullDefault(results);
    camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
    ASSERT_NE(results.depthTexture, nullptr);
    ASSERT_NE(results.depthNormalsTexture, nullptr);
    const std::string kind = perspective ? "perspective" : "orthographic";
    BlitWithMaterial(results.depthTexture, nullptr, packing, 0, true, -1, Vector2f(1, 1), Vector2f(0, 0));
    char scene[256];
    std::snprintf(scene, sizeof scene, "%snear 0.3 far 10 quad -0.75 -0.5 -0.25 0.5 5 quad 0 -0.75 0.5 0 6.5",
                  perspective ? "fov 15 " : "");
    EXPECT_EQ(CheckWith(build_paths::kDepthCheck, "camera_depth_" + kind, ReadBack(kSize, kSize), kSize, kSize, scene),
              0);
    if (!perspective) {
      BlitTexture(results.depthNormalsTexture, nullptr);
      EXPECT_EQ(CheckWith(build_paths::kDepthNormalsCheck, "camera_depth_normals", ReadBack(kSize, kSize), kSize,
                          kSize, "clear 128 128 255 255 quad -0.75 -0.5 -0.25 0.5 0.5 quad 0 -0.75 0.5 0 0.65"),
                0);
    }
  }
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

}  // namespace
