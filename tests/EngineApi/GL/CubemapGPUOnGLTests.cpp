// The cube-map utilities on llvmpipe with the data builder's hidden cube shaders: the blend of two solid
// cubes into every level and face of a third is numpy's mix (cube_blend_check.py) with the value
// clamped, the convolution of a solid cube keeps its colour at every level and answers by face mask, and
// missing shaders or textures give false or -1.
#include "RenderOnGLSupport.h"
#include "Runtime/Camera/CubemapGPUUtility.h"

using namespace render_on_gl;

namespace {

constexpr int kCube = 8;

class CubemapGPUOnGLTest : public RenderOnGLTest {
 protected:
  void SetUp() override {
    RenderOnGLTest::SetUp();
    for (const char* file : {"CubeBlend.shader", "CubeCopy.shader", "CubeBlur.shader"}) {
      auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
      shader->Reset();
      ASSERT_TRUE(shader->SetScript(EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file).c_str())))
          << file;
      m_Mapper->AddShader(shader, EngineString(shader->GetName()));
    }
  }
  void TearDown() override {
    CleanupCubemapGPUMaterials();
    RenderOnGLTest::TearDown();
  }

  RenderTexture* SolidCube(int size, bool mips, const uint8_t colour[4]) {
    RenderTexture* cube = NewRenderTexture(size, kTexDimCube, mips);
    for (int level = 0; (size >> level) >= 1 && (mips || level == 0); ++level)
      for (int face = 0; face < 6; ++face) {
        RenderTexture::SetActive(cube, level, face, 0);
        fixture.device->Clear(kGfxClearColor,
                              ColorRGBAf(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f),
                              1.0f, 0);
      }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    return cube;
  }
  // Every face of every level, one after another.
  std::vector<uint8_t> ReadCube(RenderTexture* cube) {
    std::vector<uint8_t> texels;
    for (int level = 0; (cube->GetWidth() >> level) >= 1; ++level)
      for (int face = 0; face < 6; ++face) {
        RenderTexture::SetActive(cube, level, face, 0);
        const int side = cube->GetWidth() >> level;
        const std::vector<uint8_t> pixels = ReadBack(side, side);
        texels.insert(texels.end(), pixels.begin(), pixels.end());
      }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    return texels;
  }
  static int CheckBlend(const std::string& name, const std::vector<uint8_t>& texels, float t, const uint8_t a[4],
                        const uint8_t b[4]) {
    const std::string path = testing::TempDir() + name + ".rgba";
    WriteBytes(path, texels.data(), texels.size());
    std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kCubeBlendCheck + " " + path + " " +
                          std::to_string(texels.size() / 4) + " " + std::to_string(t);
    for (const uint8_t* colour : {a, b})
      for (int i = 0; i < 4; ++i) command += " " + std::to_string(colour[i]);
    return std::system(command.c_str());
  }
};

const uint8_t kOrange[4] = {255, 128, 0, 255};
const uint8_t kTeal[4] = {0, 100, 200, 60};

TEST_F(CubemapGPUOnGLTest, ABlendOfTwoSolidCubesIsTheirMixAtEveryLevelAndFaceWithTheValueClamped) {
  LogCapture log;
  RenderTexture* a = SolidCube(kCube, false, kOrange);
  RenderTexture* b = SolidCube(kCube, false, kTeal);
  for (const float t : {0.25f, -0.5f, 7.0f, 1.0f}) {
    RenderTexture* target = NewRenderTexture(kCube, kTexDimCube, true);
    ASSERT_TRUE(CubemapGPUBlend(a, b, target, t)) << t;
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    const std::vector<uint8_t> texels = ReadCube(target);
    // 8, 4, 2 and 1 texels a side, six faces each.
    ASSERT_EQ(texels.size(), 6u * (64 + 16 + 4 + 1) * 4);
    EXPECT_EQ(CheckBlend("cube_blend_" + std::to_string(static_cast<int>(t * 100)), texels, t, kOrange, kTeal), 0) << t;
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(CubemapGPUOnGLTest, TheConvolutionOfASolidCubeKeepsItsColourAndAnswersByTheFaceMask) {
  LogCapture log;
  const struct {
    int size;
    int faceMask;
    int result;
    int filterAfter;
  } cases[] = {
      {kCube, 0x20, 1, kTexFilterTrilinear},
      {kCube, 0x3F, 1, kTexFilterTrilinear},
      {kCube, 0x1F, 0, kTexFilterPoint},
      // One texel a side: no level to blur, nothing copied back.
      {1, 0x3F, 0, kTexFilterPoint},
  };
  for (const auto& c : cases) {
    RenderTexture* a = SolidCube(c.size, true, kTeal);
    RenderTexture* b = NewRenderTexture(c.size, kTexDimCube, true);
    EXPECT_EQ(CubemapGPUConvolution(a, b, 0, c.faceMask, 1, 16, true), c.result) << c.size << " " << c.faceMask;
    EXPECT_EQ(a->GetSettings().m_FilterMode, c.filterAfter) << c.faceMask;
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    if (c.faceMask == 0x3F) {
      EXPECT_EQ(CheckBlend("cube_convolution_" + std::to_string(c.size), ReadCube(a), 0, kTeal, kTeal), 0) << c.size;
    }
  }
  // The final pass left out: the odd levels made in B come back into A; the last of them (level 3, one
  // texel) completes face 5's chain.
  RenderTexture* a = SolidCube(kCube, true, kOrange);
  RenderTexture* b = NewRenderTexture(kCube, kTexDimCube, true);
  EXPECT_EQ(CubemapGPUConvolution(a, b, 0, 0x3F, 1, 16, false), 1);
  EXPECT_EQ(CheckBlend("cube_convolution_partial", ReadCube(a), 0, kOrange, kOrange), 0);
  EXPECT_EQ(log.All(), "");
}

// A stand-in for the copy and blur shaders that shows which draw of the call drew a texel: its red byte
// is n for the draw at depth 0.99998474 - n / 65536.
std::string DrawIndexShader(const char* name) {
  return std::string("Shader \"") + name +
         "\" { SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram \"gles3 \" { "
         "Bind \"vertex\" Vertex \"#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
         "uniform highp mat4 glstate_matrix_mvp;\nout highp float vDepth;\n"
         "void main() { vDepth = _glesVertex.z; gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
         "#ifdef FRAGMENT\nin highp float vDepth;\nout lowp vec4 fragColor;\n"
         "void main() { highp float n = floor((0.99998474 - vDepth) * 65536.0 + 0.5); "
         "fragColor = vec4(n / 255.0, 0.0, 0.0, 1.0); }\n#endif\n\" } } "
         "Program \"fp\" { SubProgram \"gles3 \" { \"\" } } } } }";
}

TEST_F(CubemapGPUOnGLTest, EachConvolutionDrawIsOneStepNearerAndTheLevelsAreDrawnInTheChainsOrder) {
  LogCapture log;
  auto* mapper = Made(static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  for (const char* name : {"Hidden/CubeCopy", "Hidden/CubeBlur"}) {
    auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(EngineString(DrawIndexShader(name).c_str()))) << name;
    mapper->AddShader(shader, EngineString(shader->GetName()));
  }
  SetManagerInContext(kManagerSlotScriptMapper, mapper);
  CleanupCubemapGPUMaterials();
  RenderTexture* a = NewRenderTexture(kCube, kTexDimCube, true);
  RenderTexture* b = NewRenderTexture(kCube, kTexDimCube, true);
  ASSERT_EQ(CubemapGPUConvolution(a, b, 0, 0x3F, 1, 16, true), 1);
  // Blur chain: B level 1 (draws 0-5), A level 2 (6-11), B level 3 (12-17). Gathered into B: level 0
  // (18-23), level 2 (24-29). Glossy levels into A: 1 (30-35), 2 (36-41), 3 (42-47). Each level's faces
  // are drawn 0 to 5 in turn; A's level 0 is not drawn at all.
  const int firstDraws[2][4] = {{-1, 30, 36, 42}, {18, 0, 24, 12}};
  const RenderTexture* cubes[2] = {a, b};
  for (int cube = 0; cube < 2; ++cube)
    for (int level = 0; level < 4; ++level)
      for (int face = 0; face < 6 && firstDraws[cube][level] >= 0; ++face) {
        RenderTexture::SetActive(const_cast<RenderTexture*>(cubes[cube]), level, face, 0);
        const int side = kCube >> level;
        const std::vector<uint8_t> texels = ReadBack(side, side);
        const int expected = firstDraws[cube][level] + face;
        for (size_t t = 0; t < texels.size(); t += 4)
          ASSERT_EQ(texels[t], expected) << "cube " << cube << " level " << level << " face " << face;
      }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  CleanupCubemapGPUMaterials();
  SetManagerInContext(kManagerSlotScriptMapper, m_Mapper);
  EXPECT_EQ(log.All(), "");
}

TEST_F(CubemapGPUOnGLTest, MissingShadersOrTexturesGiveFalseOrMinusOneAndALaterCallLooksAgain) {
  LogCapture log;
  RenderTexture* a = SolidCube(kCube, true, kOrange);
  RenderTexture* b = NewRenderTexture(kCube, kTexDimCube, true);
  EXPECT_EQ(CubemapGPUConvolution(nullptr, b, 0, 0x3F, 1, 16, true), -1);
  EXPECT_EQ(CubemapGPUConvolution(a, nullptr, 0, 0x3F, 1, 16, true), -1);
  // A mapper without the cube shaders.
  auto* empty = Made(static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  SetManagerInContext(kManagerSlotScriptMapper, empty);
  EXPECT_FALSE(CubemapGPUBlend(a, a, b, 0.5f));
  EXPECT_EQ(CubemapGPUConvolution(a, b, 0, 0x3F, 1, 16, true), -1);
  SetManagerInContext(kManagerSlotScriptMapper, m_Mapper);
  EXPECT_TRUE(CubemapGPUBlend(a, a, b, 0.5f));
  EXPECT_EQ(CubemapGPUConvolution(a, b, 0, 0x3F, 1, 16, true), 1);
  EXPECT_EQ(log.All(), "");
}

}  // namespace
