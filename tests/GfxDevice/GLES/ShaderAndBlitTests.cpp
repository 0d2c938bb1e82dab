// Shader and program checks with their failure texts, the blit helper's sources per level, and a real
// blit whose pixels an independent numpy model checks.
#include <cstdio>
#include <fstream>

#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "tests/Common/BuildPaths.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// CheckShader takes the shader name by reference. A failed check sets the caller's variable to
// kGLNoName, so there is nothing left to delete here, while a shader that passed keeps its name
// until DeleteShader clears it.
TEST(ShaderChecks, ACompileFailurePrintsTheSourceAndTheStage) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  const char* source = "#version 300 es\nvoid main() { this is not glsl; }\n";
  uint32_t shader = api.CreateShader(kGLStageFragment, source);
  // The capture opens after CreateShader because the report is expected from CheckShader, the step
  // that asks for the compile result.
  LogCapture capture;
  EXPECT_FALSE(api.CheckShader(shader));
  EXPECT_EQ(shader, kGLNoName);
  const std::string all = capture.All();
  const size_t header = all.find("-------- Shader compilation failed\n");
  const size_t body = all.find("void main() { this is not glsl; }\n");
  const size_t footer = all.find("-------- failed compiling:\n");
  const size_t stage = all.find("fragment shader\n");
  // A text that is not found gives npos, the largest size_t. The header needs its own check
  // because the comparisons below only look at order; a missing body would then fail the body <
  // footer line.
  ASSERT_NE(header, std::string::npos) << all;
  EXPECT_LT(header, body);
  EXPECT_LT(body, footer);
  EXPECT_LT(footer, stage);
  uint32_t good = api.CreateShader(kGLStageVertex, "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n");
  EXPECT_TRUE(api.CheckShader(good));
  api.DeleteShader(good);
  EXPECT_EQ(good, kGLNoName);
}

TEST(ShaderChecks, AFailedLinkOfTheCurrentProgramLeavesProgramZero) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  // A fragment stage alone, reading a varying no vertex stage writes: ES refuses to link it.
  uint32_t fragment = api.CreateShader(
      kGLStageFragment, "#version 300 es\nprecision mediump float;\nin vec2 uv;\nout vec4 c;\nvoid main() { c = vec4(uv, 0.0, 1.0); }\n");
  // The shader compiles on its own, since an input without a writer is no compile error. The
  // mismatch can only show when the program is linked.
  ASSERT_TRUE(api.CheckShader(fragment));
  uint32_t program = api.CreateProgram(0, 0, 0, 0, fragment);
  api.LinkProgram(program);
  api.UseProgram(program);
  // This is the layer's own record of the program in use. GL itself refuses to use a program that
  // failed to link, so record and driver may differ until CheckProgram puts the record back to 0.
  EXPECT_EQ(api.CurrentProgram(), program);
  LogCapture capture;
  EXPECT_FALSE(api.CheckProgram(program));
  EXPECT_EQ(program, kGLNoName);
  EXPECT_EQ(api.CurrentProgram(), 0u);
  // Starting at -1 means that a query which writes nothing cannot pass for program zero.
  GLint current = -1;
  api.gl.GetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  // The info log belongs to the driver and may be empty, so either form of the message is
  // accepted.
  EXPECT_TRUE(capture.Contains("-------- GLSL link error: ") || capture.Contains("-------- GLSL link failed, no info log provided."))
      << capture.All();
  // The failed check clears the program's name only; the fragment shader still belongs to the
  // test.
  api.DeleteShader(fragment);
}

TEST(BlitSources, VersionLineAndDefinesPerLevel) {
  struct Case {
    int level;
    const char* begins;
    const char* contains;
  };
  const Case cases[] = {
      {1, "\n#define ATTRIBUTE_IN attribute\n", "#define FRAG_COLOR gl_FragColor\n"},
      {2, "#version 300 es\n#define ATTRIBUTE_IN in\n", "#define DECLARE_FRAG_COLOR out vec4 fragColor\n"},
      {4, "#version 300 es\n", "FRAG_COLOR = vec4(c.rgb, 1.0);"},
      {13, "#version 150\n", "#define SAMPLE_TEXTURE_2D texture\n"},
  };
  // The same opening text is expected of the fragment and the vertex source of a level. rfind with
  // position 0 can match only at the very start, which makes it a "starts with" test; that matters
  // because GLSL wants the version line before anything else.
  for (const Case& c : cases) {
    const EngineString fragment = BlitHelperGLES::FragmentSource(c.level, 0, 0);
    EXPECT_EQ(std::string(fragment.c_str()).rfind(c.begins, 0), 0u) << c.level << ":\n" << fragment.c_str();
    EXPECT_NE(std::string(fragment.c_str()).find(c.contains), std::string::npos) << c.level;
    EXPECT_EQ(std::string(BlitHelperGLES::VertexSource(c.level).c_str()).rfind(c.begins, 0), 0u) << c.level;
  }
  // The last two arguments choose the final colour line. With 0, 0 the alpha is forced to 1.0, as
  // in the level 4 case above; with 1, 0 the sample is written unchanged; with 1, 1 its rgb goes
  // through LinearToSRGB and its alpha is kept.
  const std::string srgb = BlitHelperGLES::FragmentSource(2, 1, 1).c_str();
  EXPECT_NE(srgb.find("vec3 LinearToSRGB(vec3 c)\n"), std::string::npos);
  EXPECT_NE(srgb.find("FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);"), std::string::npos);
  EXPECT_NE(std::string(BlitHelperGLES::FragmentSource(2, 1, 0).c_str()).find("FRAG_COLOR = c;"), std::string::npos);
}

// The parameter is the GL level handed to the context fixture.
class BlitLevels : public ::testing::TestWithParam<int> {};

// A 4x4 texture of distinct texels blitted over the 64x64 display with point sampling: each texel covers
// a 16x16 block. The read-back goes to numpy, which builds the expected image itself.
TEST_P(BlitLevels, BlitsATextureOverTheViewport) {
  GLESContextFixture gl(GetParam());
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  NullGfxDevice device;
  BlitHelperGLES helper;
  ASSERT_TRUE(helper.Create(device, 1, 0));
  std::vector<uint8_t> texels(4 * 4 * 4);
  // The factor 37 is odd, so the 64 byte values are all different modulo 256: 11, 48, 85 and so
  // on, with byte 7 wrapping from 270 to 14. A swapped channel, row or texel therefore changes the
  // picture.
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
  uint32_t texture = api.CreateTexture(kGLTexture2D, 3, 1, 4, 4, 1);
  api.UploadTextureLevel(texture, kGLTexture2D, -1, 3, 0, 4, 4, 1, texels.size(), texels.data());
  api.BindTexture(texture, kGLTexture2D);
  api.SetTextureSampling(kGLTexture2D, 0, 1, 0, false, 0, -1, -1);
  TextureGLES record{texture, kGLTexture2D};
  const TextureID id = 0x7000;
  // DrawFull is given an engine texture ID, not a GL name, so the texture has to be entered in the
  // map first. The map receives the address of a local record, which is why the entry is erased
  // before the function ends.
  GetDeviceTextureMap().Set(id, &record);
  api.gl.Viewport(0, 0, gles_test::kDisplaySize, gles_test::kDisplaySize);
  // The helper's raster state (no culling) is the device's to apply; the null device applies nothing.
  api.SetCullMode(kCullOff);
  helper.DrawFull(device, id);
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&pixels));
  GetDeviceTextureMap().Erase(id);
  helper.Destroy();
  api.DeleteTexture(texture);

  // The level is part of the file name, so the runs for different levels do not overwrite each
  // other's files.
  const std::string base = std::string(testing::TempDir()) + "gles_blit_level" + std::to_string(GetParam());
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the Python process opens it.
  std::ofstream(base + ".texels", std::ios::binary).write(reinterpret_cast<const char*>(texels.data()), texels.size());
  std::ofstream(base + ".pixels", std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  const std::string command = std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir + "/GfxDevice/GLES/blit_check.py " +
                              base + " " + std::to_string(gles_test::kDisplaySize);
  // The result is 0 only if the shell could start the script and the script itself exited with 0.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

INSTANTIATE_TEST_SUITE_P(Levels, BlitLevels, ::testing::Values(1, 2, 13));

// The null device with its viewport applied to GL, as the real device does.
class ViewportDevice : public NullGfxDevice {
 public:
  // The base call keeps the rectangle for GetViewport, and the GL call makes it take effect. Both
  // are needed: the test below compares the recorded viewport and also looks at the pixels drawn
  // through it.
  void SetViewport(const RectInt& rect) override {
    NullGfxDevice::SetViewport(rect);
    GetApiLayerGLES()->gl.Viewport(rect.x, rect.y, rect.width, rect.height);
  }
};

TEST(BlitHelper, DrawRegionCopiesTexelsIntoTheRectangleAndRestoresViewportAndScissor) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  ViewportDevice device;
  const RectInt viewport{0, 0, gles_test::kDisplaySize, gles_test::kDisplaySize};
  // Four different numbers, so that a scissor which comes back with swapped or default fields is
  // noticed.
  const RectInt scissor{3, 4, 5, 6};
  device.SetViewport(viewport);
  device.SetScissorRect(scissor);
  ASSERT_TRUE(device.IsScissorEnabled());
  BlitHelperGLES helper;
  ASSERT_TRUE(helper.Create(device, 1, 0));
  std::vector<uint8_t> texels(4 * 4 * 4);
  for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>((i * 53 + 7) & 0xFF);
  uint32_t texture = api.CreateTexture(kGLTexture2D, 3, 1, 4, 4, 1);
  api.UploadTextureLevel(texture, kGLTexture2D, -1, 3, 0, 4, 4, 1, texels.size(), texels.data());
  api.BindTexture(texture, kGLTexture2D);
  api.SetTextureSampling(kGLTexture2D, 0, 1, 0, false, 0, -1, -1);
  TextureGLES record{texture, kGLTexture2D};
  const TextureID id = 0x7001;
  GetDeviceTextureMap().Set(id, &record);
  const float black[4] = {0, 0, 0, 0};
  // Everything is cleared to zero first, so the pixels outside the destination have a known value
  // for the check.
  api.Clear(GL_COLOR_BUFFER_BIT, black, 1.0f, 0);
  api.SetCullMode(kCullOff);
  const RectInt destination{16, 8, 32, 48};
  // Of the 4x4 texture, the 2x2 texels starting at (1, 2) go to a rectangle of 32x48 pixels at
  // (16, 8), so each texel covers 16x24 pixels. The same eight numbers are passed to the script
  // below and must be changed together with these.
  helper.DrawRegion(device, 4, 4, id, 1, 2, 2, 2, destination);
  EXPECT_EQ(device.GetViewport(), viewport);
  EXPECT_TRUE(device.IsScissorEnabled());
  EXPECT_EQ(device.GetScissorRect(), scissor);
  std::vector<uint8_t> pixels;
  ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&pixels));
  GetDeviceTextureMap().Erase(id);
  helper.Destroy();
  api.DeleteTexture(texture);

  const std::string base = std::string(testing::TempDir()) + "gles_blit_region";
  std::ofstream(base + ".texels", std::ios::binary).write(reinterpret_cast<const char*>(texels.data()), texels.size());
  std::ofstream(base + ".pixels", std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), pixels.size());
  const std::string command = std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir +
                              "/GfxDevice/GLES/blit_check.py " + base + " " + std::to_string(gles_test::kDisplaySize) +
                              " 1 2 2 2 16 8 32 48";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// Forces the link status to 0 whatever the driver says.
decltype(GLESEntryPoints::GetProgramiv) s_RealGetProgramiv = nullptr;
// The real query runs first, so every other property, such as the info log length, keeps the
// driver's answer. The real function sits in a file-level variable because the entry-point table
// holds plain function pointers, which cannot capture state.
void FailLinkStatus(GLuint program, GLenum name, GLint* value) {
  s_RealGetProgramiv(program, name, value);
  if (name == GL_LINK_STATUS) *value = 0;
}
int s_Draws = 0;
// Stands in for glDrawElements and only counts, so a draw that should not happen is seen without
// reaching the driver.
void CountDraw(GLenum, GLsizei, GLenum, const void*) { ++s_Draws; }

TEST(BlitHelper, AProgramThatDidNotLinkLeavesTheHelperEmptyAndDrawsNothing) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  // The real pointer must be saved before the table entry is replaced, since FailLinkStatus calls
  // through it.
  s_RealGetProgramiv = api.gl.GetProgramiv;
  api.gl.GetProgramiv = FailLinkStatus;
  api.gl.DrawElements = CountDraw;
  s_Draws = 0;
  NullGfxDevice device;
  BlitHelperGLES helper;
  LogCapture capture;
  EXPECT_FALSE(helper.Create(device, 0, 0));
  EXPECT_FALSE(helper.IsCreated());
  EXPECT_EQ(helper.Program(), 0u);
  // With no program the helper has to return before the draw call; the counter staying at 0 shows
  // it.
  helper.DrawFull(device, 1);
  EXPECT_EQ(s_Draws, 0);
  EXPECT_TRUE(capture.Contains("-------- GLSL link")) << capture.All();
  // The real query goes back in before the second Create, which must find nothing left over from
  // the failed one.
  api.gl.GetProgramiv = s_RealGetProgramiv;
  EXPECT_TRUE(helper.Create(device, 0, 0)) << "a later try may still succeed";
  helper.Destroy();
}

}  // namespace
