// The data builder's depth-normals and shadow-collection shaders on llvmpipe: every variant of their
// programs compiles and links on the real driver, so a pass set-up under each shadow keyword set gives a
// program the device can run; and a frame drawn with the depth-normals shader holds, per pixel, the view
// normal and the linear depth numpy expects (depth_normals_check.py).
#include "RenderOnGLSupport.h"
#include "Runtime/Shaders/Properties/GraphicsCaps.h"
#include "Runtime/Shaders/Properties/ShaderKeywords.h"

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
  for (const Case& c : cases) {
    Shader* shader = Load(c.file);
    ASSERT_TRUE(shader->IsSupported()) << c.file << "\n" << log.All();
    Material* material = Made(Material::CreateMaterial(shader, 0));
    ShaderPassContext context;
    CopyShaderPassContext(context, GetDefaultPassContext());
    for (int k : c.keywords) context.keywords.Enable(k);
    EngineString names;
    ShaderKeywordSetToString(context.keywords, names);
    EXPECT_NE(material->SetPass(0, context, 0), nullptr) << c.file << " [" << names.c_str() << "]\n" << log.All();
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

}  // namespace
