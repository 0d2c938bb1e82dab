// Shader variant warm-up on llvmpipe: each listed variant draws the zero-filled triangle once with the
// pass its pass type finds first in the subshaders within the LOD limit; a pass type found nowhere, or
// first found as a grab pass, draws nothing; a collection warms up once; the global keywords and the
// device matrices come back as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Camera/ShaderVariantWarmup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"
#include "tests/GfxDevice/GLES/TexturedQuadsCheck.h"

namespace {

using gles_test::DeviceFixture;

// The unlit shader's GL ES 3 program, from "SubProgram" to its closing brace.
std::string UnlitGles3Program() {
  const std::string text = gles_test::ReadBuiltinShaderText("Unlit.shader");
  const size_t begin = text.find("SubProgram \"gles3 \"");
  const size_t end = text.find("\"\n        }", begin);
  return begin == std::string::npos || end == std::string::npos ? std::string() : text.substr(begin, end + 11 - begin);
}

std::string WarmupPass(const char* lightMode) {
  return std::string("Pass { Tags { \"LightMode\" = \"") + lightMode + "\" } Program \"vp\" { " + UnlitGles3Program() +
         " } Program \"fp\" { SubProgram \"gles3 \" { \"\" } } }";
}

TEST(GLESShaderVariantWarmup, EachVariantDrawsWithTheFirstPassOfItsTypeWithinTheLODLimit) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  ASSERT_FALSE(UnlitGles3Program().empty());
  auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  shader->Reset();
  // After the shader exists: making the first one sets the limit up.
  const int32_t previousLOD = Shader::GetGlobalMaximumLOD();
  Shader::SetGlobalMaximumLOD(300);
  // Above the limit: the shadow caster; then a grab pass (light mode Always) before a forward pass; then
  // an Always and a Vertex pass.
  const std::string text = std::string("Shader \"Warmup\" { SubShader { LOD 500 ") + WarmupPass("ShadowCaster") +
                           " } SubShader { LOD 200 GrabPass { } " + WarmupPass("ForwardBase") + " } SubShader { LOD 100 " +
                           WarmupPass("Always") + " " + WarmupPass("Vertex") + " } }";
  ASSERT_TRUE(shader->SetScript(EngineString(text.c_str())));
  ASSERT_NE(shader->GetRuntimeShader(), nullptr);
  ASSERT_EQ(shader->GetRuntimeShader()->subShaders.size(), 3u) << "every subshader runs here";

  // A built-in keyword, stored by its name.
  const EngineString fogged(GetShaderKeywordName(3));
  ASSERT_FALSE(fogged.empty());
  struct Case {
    const char* what;
    int32_t passType;
    int32_t draws;
  };
  const Case cases[] = {
      {"forward base in the second subshader", 4, 1},
      {"vertex in the third", 1, 1},
      {"shadow caster only above the LOD limit", 8, 0},
      {"always: first found as the grab pass, though the third subshader has a normal one", 0, 0},
      {"not a pass type", 12, 0},
  };
  ShaderPassContext& context = GetDefaultPassContext();
  const ShaderKeywordSet keywordsBefore = context.keywords;
  for (const Case& c : cases) {
    ShaderVariantCollection collection(kMemBaseObject, CreationMode::Register);
    collection.shaders[PPtr<Shader>(shader)].push_back(ShaderVariant{fogged, c.passType});
    device.BeginFrame();
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.ResetFrameStats();
    ShaderVariantWarmup(collection);
    EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, c.draws) << c.what;
    EXPECT_TRUE(collection.warmedUp) << c.what;
    EXPECT_TRUE(device.IsInsideFrame()) << "a frame it did not begin stays open";
    const Matrix4x4f projection = device.GetProjectionMatrix();
    EXPECT_EQ(std::memcmp(projection.GetPtr(), Matrix4x4f::identity.GetPtr(), 64), 0) << "the projection comes back";
    EXPECT_TRUE(context.keywords == keywordsBefore) << c.what;
    device.EndFrame();
  }

  // Two variants warm up in one go, outside a frame, and only the first time.
  ShaderVariantCollection collection(kMemBaseObject, CreationMode::Register);
  collection.shaders[PPtr<Shader>(shader)] = {ShaderVariant{fogged, 4}, ShaderVariant{"", 1}};
  collection.shaders[PPtr<Shader>()].push_back(ShaderVariant{fogged, 4});  // no shader: skipped
  for (int round = 0; round < 2; ++round) {
    device.ResetFrameStats();
    ShaderVariantWarmup(collection);
    EXPECT_FALSE(device.IsInsideFrame()) << "the frame it began is ended";
    EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, round == 0 ? 2 : 0) << "round " << round;
  }
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  DestroySingleObject(shader);
  Shader::SetGlobalMaximumLOD(previousLOD);
}

}  // namespace
