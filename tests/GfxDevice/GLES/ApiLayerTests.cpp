// The API layer on a real context: the levels it starts at, the entry points it resolves from the
// image, and the cache rules, seen through a table whose slots count the calls that reach GL.
#include <dlfcn.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// Wraps a few slots of a layer's table with counters that forward to GL.
struct CallCounts {
  int useProgram = 0, bindTexture = 0, bindFramebuffer = 0, clear = 0, clearColor = 0, enable = 0, drawArrays = 0,
      drawElements = 0, drawElementsBaseVertex = 0;
  // Set by DrawArrays and DrawElements; the base-vertex counter leaves it alone.
  GLenum lastDrawMode = 0;
  GLenum lastFramebufferTarget = 0;
};
// The table's slots are plain function pointers that carry no context of their own, so the
// counters and the real entry points have to live at file scope.
CallCounts s_Counts;
// The table as it was before the counters went in; the wrappers forward through it.
GLESEntryPoints s_Real;

void CountUseProgram(GLuint program) { ++s_Counts.useProgram, s_Real.UseProgram(program); }
void CountBindTexture(GLenum target, GLuint texture) { ++s_Counts.bindTexture, s_Real.BindTexture(target, texture); }
void CountBindFramebuffer(GLenum target, GLuint framebuffer) {
  ++s_Counts.bindFramebuffer, s_Counts.lastFramebufferTarget = target, s_Real.BindFramebuffer(target, framebuffer);
}
void CountClear(GLbitfield mask) { ++s_Counts.clear, s_Real.Clear(mask); }
void CountClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { ++s_Counts.clearColor, s_Real.ClearColor(r, g, b, a); }
void CountEnable(GLenum cap) { ++s_Counts.enable, s_Real.Enable(cap); }
void CountDrawArrays(GLenum mode, GLint first, GLsizei count) {
  ++s_Counts.drawArrays, s_Counts.lastDrawMode = mode, s_Real.DrawArrays(mode, first, count);
}
void CountDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ++s_Counts.drawElements, s_Counts.lastDrawMode = mode, s_Real.DrawElements(mode, count, type, indices);
}
void CountDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices, GLint base) {
  ++s_Counts.drawElementsBaseVertex;
  // The slot may be null on a context without base-vertex draws. The call is counted all the same,
  // which is what the test looks at.
  if (s_Real.DrawElementsBaseVertex) s_Real.DrawElementsBaseVertex(mode, count, type, indices, base);
}

// Restarts the counts and saves the real table before replacing its slots. Use it on a table that
// is not wrapped yet: on a wrapped one, s_Real would hold the counters themselves and each call
// would recurse without end.
void InstallCounters(ApiLayerGLES& api) {
  s_Counts = CallCounts();
  s_Real = api.gl;
  api.gl.UseProgram = CountUseProgram;
  api.gl.BindTexture = CountBindTexture;
  api.gl.BindFramebuffer = CountBindFramebuffer;
  api.gl.Clear = CountClear;
  api.gl.ClearColor = CountClearColor;
  api.gl.Enable = CountEnable;
  api.gl.DrawArrays = CountDrawArrays;
  api.gl.DrawElements = CountDrawElements;
  api.gl.DrawElementsBaseVertex = CountDrawElementsBaseVertex;
}

class ApiLayerLevels : public ::testing::TestWithParam<int> {};

// The parameter is the level asked for. Levels up to 4 must report GLES and levels from 6 a core
// desktop context, and the cache must be valid as soon as the fixture has set up the layer.
TEST_P(ApiLayerLevels, InitialisesAndResetsWithoutAGLError) {
  GLESContextFixture gl(GetParam());
  ORVEX_REQUIRE_GL(gl);
  const GraphicsCaps& caps = GetGraphicsCaps();
  EXPECT_EQ(gl.level, GetParam()) << "llvmpipe offers ES 3.2 and desktop 4.5, so no level is lowered";
  EXPECT_EQ(caps.gles.level, gl.level);
  EXPECT_TRUE(gl.api->IsCacheValid());
  EXPECT_EQ(GetApiLayerGLES(), gl.api.get());
  EXPECT_NE(caps.rendererString.find("llvmpipe"), std::string::npos) << caps.rendererString.c_str();
  EXPECT_EQ(caps.isGLES, GetParam() <= 4);
  EXPECT_EQ(caps.isCoreLevel, GetParam() >= 6);
  EXPECT_NE(gl.api->gl.BindTexture, nullptr);
  EXPECT_EQ(gl.api->gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The reset bound the display's framebuffer for drawing.
  GLint draw = -1;
  // Asks GL itself as well as the cache below, so a cache that disagrees with the context is
  // noticed.
  gl.api->gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  EXPECT_EQ(static_cast<uint32_t>(draw), GetHostGLContext().DisplayFramebuffer());
  EXPECT_EQ(gl.api->GetFramebufferBinding(0), GetHostGLContext().DisplayFramebuffer());
  if (GetParam() >= 6) {
    EXPECT_NE(gl.api->gl.PolygonMode, nullptr) << "desktop names resolve through libOpenGL";
  }
}

// 13 is the one desktop level here, so it alone reaches the checks for levels from 6 up.
INSTANTIATE_TEST_SUITE_P(Levels, ApiLayerLevels, ::testing::Values(1, 2, 3, 4, 13));

TEST(ApiLayerEntryPoints, CoreNamesResolveFromTheRunningImageOnly) {
  // GLESv2 stays linked although nothing references it; the resolver answers from the image.
  void* image = dlopen(nullptr, RTLD_LAZY);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(dlsym(image, "glBindTexture"), nullptr) << "libGLESv2 was dropped from the link";
  EXPECT_EQ(ResolveGLEntryPoint("glBindTexture"), dlsym(image, "glBindTexture"));
  // An unknown name has to give null and not a stub, since callers test a slot against null to
  // learn whether a function exists.
  EXPECT_EQ(ResolveGLEntryPoint("glNoSuchFunctionOrvex"), nullptr);
  EXPECT_EQ(ResolveGLEntryPoint(nullptr), nullptr);
  dlclose(image);
}

// A setter may skip GL only when the cache is known to match the context. The fresh layer has had
// no reset, so both of its calls go through; the fixture's layer was reset and knows that program
// 0 is current.
TEST(ApiLayerCache, RepeatedValuesSendNothingOnceTheCacheIsValid) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES fresh;  // a layer before its first reset, on the same entry points
  fresh.gl = gl.api->gl;
  InstallCounters(fresh);
  fresh.UseProgram(0);
  fresh.UseProgram(0);
  EXPECT_EQ(s_Counts.useProgram, 2) << "before the reset every setter calls GL";

  ApiLayerGLES& api = *gl.api;
  // Wraps the second table, which is still untouched because fresh received a copy, and sets the
  // counts back to zero.
  InstallCounters(api);
  api.UseProgram(0);
  api.UseProgram(0);
  EXPECT_EQ(s_Counts.useProgram, 0) << "the reset left program 0 current";
  GLuint texture = api.GenTexture();
  api.BindTexture(texture, kGLTexture2D);
  api.BindTexture(texture, kGLTexture2D);
  EXPECT_EQ(s_Counts.bindTexture, 1);
  // Unit 3 has its own cached binding, so the same texture is sent once more for it. The repeat is
  // skipped, which makes the total 2.
  api.BindTextureOnUnit(3, texture, kGLTexture2D);
  api.BindTextureOnUnit(3, texture, kGLTexture2D);
  EXPECT_EQ(s_Counts.bindTexture, 2);
  api.Enable(kGLCapBlend);
  api.Enable(kGLCapBlend);
  EXPECT_EQ(s_Counts.enable, 1);
  EXPECT_TRUE(api.IsEnabled(kGLCapBlend));
  uint32_t name = texture;
  // DeleteTexture takes the name by reference and overwrites it with kGLNoName, so the caller is
  // not left with the name of a deleted texture.
  api.DeleteTexture(name);
  EXPECT_EQ(name, kGLNoName);
}

// The clear colour is state that only a clear uses, so with no flags it must not be sent either.
// Asking for the colour buffer sends one colour and one clear.
TEST(ApiLayerCache, AClearWithNoFlagsSendsNothing) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  InstallCounters(*gl.api);
  const float color[4] = {1, 0, 0, 1};
  gl.api->Clear(0, color, 1.0f, 0);
  EXPECT_EQ(s_Counts.clear + s_Counts.clearColor, 0);
  gl.api->Clear(GL_COLOR_BUFFER_BIT, color, 1.0f, 0);
  EXPECT_EQ(s_Counts.clear, 1);
  EXPECT_EQ(s_Counts.clearColor, 1);
}

// Index 0 is the draw binding and index 1 the read binding. ES 2.0 has a single target, so binding
// through index 1 changes both cache entries. The later bind through index 0 then finds its value
// in place and sends nothing, leaving the count at 1.
TEST(ApiLayerCache, BindFramebufferOnThePlainTargetMovesBothBindings) {
  GLESContextFixture gl(1);  // ES 2.0: no separate read and draw targets
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  ASSERT_EQ(api.Tables().FramebufferTarget(1), static_cast<uint32_t>(GL_FRAMEBUFFER));
  InstallCounters(api);
  uint32_t framebuffer = api.GenFramebuffer();
  api.BindFramebuffer(1, framebuffer);
  EXPECT_EQ(api.GetFramebufferBinding(0), framebuffer);
  EXPECT_EQ(api.GetFramebufferBinding(1), framebuffer);
  api.BindFramebuffer(0, framebuffer);
  EXPECT_EQ(s_Counts.bindFramebuffer, 1) << "the draw binding was already that framebuffer";
  api.DeleteFramebuffer(framebuffer, framebuffer);
  EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
  EXPECT_EQ(api.GetFramebufferBinding(1), 0u);
  EXPECT_EQ(framebuffer, kGLNoName);
}

// GL turns a binding back to 0 when the bound framebuffer is deleted. The cache has to follow on
// both targets, or a later bind of 0 or of a reused name could be skipped wrongly.
TEST(ApiLayerCache, DeletingAFramebufferBoundForBothBindsZeroForBoth) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  uint32_t framebuffer = api.GenFramebuffer();
  api.BindFramebuffer(0, framebuffer);
  api.BindFramebuffer(1, framebuffer);
  api.DeleteFramebuffer(framebuffer, framebuffer);
  // Starting at -1 means that a query which writes nothing cannot pass for a binding of 0.
  GLint draw = -1, read = -1;
  api.gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  api.gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  EXPECT_EQ(draw, 0);
  EXPECT_EQ(read, 0);
  EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
  EXPECT_EQ(api.GetFramebufferBinding(1), 0u);
}

// The second argument of UseProgram says whether the program tessellates. Program 0 is current
// throughout, so the flag has to be taken over even when the program itself does not change.
TEST(ApiLayerDraws, ATessellationProgramDrawsPatchesWhateverTheTopology) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  InstallCounters(api);
  api.UseProgram(0, true);
  api.DrawArrays(kPrimitiveLines, 0, 0, 1);
  EXPECT_EQ(s_Counts.lastDrawMode, static_cast<GLenum>(GL_PATCHES));
  api.UseProgram(0, false);
  api.DrawArrays(kPrimitiveLines, 0, 0, 1);
  EXPECT_EQ(s_Counts.lastDrawMode, static_cast<GLenum>(GL_LINES));
}

// The capability is read at each draw, so switching it takes effect at once. Without it the base
// vertex 5 is dropped and the plain call is made; with it the draw goes to the base-vertex slot.
TEST(ApiLayerDraws, ABaseVertexWithoutSupportIsDropped) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  InstallCounters(api);
  GetGraphicsCaps().gles.hasBaseVertex = false;
  api.DrawElements(kPrimitiveTriangles, 0, 0, 5, 1);
  EXPECT_EQ(s_Counts.drawElements, 1);
  EXPECT_EQ(s_Counts.drawElementsBaseVertex, 0);
  GetGraphicsCaps().gles.hasBaseVertex = true;
  api.DrawElements(kPrimitiveTriangles, 0, 0, 5, 1);
  EXPECT_EQ(s_Counts.drawElementsBaseVertex, 1);
}

TEST(ApiLayerExtensions, WholeNamesOnlyAndNothingUnderNoExtensions) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  EXPECT_TRUE(gl.api->HasExtension("GL_EXT_texture_filter_anisotropic"));
  // This is the beginning of a name that is present, so a plain substring search would find it and
  // answer wrongly.
  EXPECT_FALSE(gl.api->HasExtension("GL_EXT_texture"));
  // The switch is looked up at each query: the same layer that found the extension above denies it
  // while this object lives.
  gles_test::ScopedCommandLine flags({"-no-extensions"});
  EXPECT_FALSE(gl.api->HasExtension("GL_EXT_texture_filter_anisotropic"));
}

}  // namespace
