// The object wrappers on a real context: storage levels kept, deletes that unbind first, the
// framebuffer check's report.
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

TEST(TextureStorage, LevelsBelowTheFormatsSmallestSizeAreNotKept) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  struct Case {
    const char* what;
    int row, size, mips, kept;
  };
  // The kept count follows from the mip count, not from the size. The ETC2 rows fit two levels
  // fewer with a minimum of one: 9 gives 7 (256 down to 4), and 2 gives 1 although 128 would still
  // be large enough. The PVRTC rows fit three fewer, so 5 gives 2. RGBA8 keeps all its levels.
  const Case cases[] = {
      {"ETC2 256 square, 9 mips", 51, 256, 9, 7}, {"ETC2 256 square, 2 mips", 51, 256, 2, 1},
      {"RGBA8 256 square, 9 mips", 3, 256, 9, 9}, {"PVRTC 2 bpp, 3 mips", 39, 64, 3, 1},
      {"PVRTC 4 bpp 2D, 5 mips", 41, 64, 5, 2},   {"one mip", 51, 256, 1, 1},
  };
  for (const Case& c : cases) {
    // Each row needs a fresh name, because a texture that already has immutable storage is not
    // allocated again.
    uint32_t texture = api.GenTexture();
    EXPECT_EQ(api.AllocateTextureStorage(texture, kGLTexture2D, c.row, c.mips, c.size, c.size, 1), c.kept) << c.what;
    api.DeleteTexture(texture);
  }
  // GL may hold more than one error flag and returns one per call, so the loop runs until none is
  // left. Otherwise an error from the rows above would fail the check at the end of the test.
  while (api.gl.GetError() != GL_NO_ERROR) {
  }  // PVRTC is not a format of llvmpipe; only the count matters above

  uint32_t texture = api.CreateTexture(kGLTexture2D, 51, 9, 256, 256, 1);
  // The parameter queries read whatever texture is bound on the active unit, so it has to be bound
  // first.
  api.BindTexture(texture, kGLTexture2D);
  GLint maxLevel = -1, immutable = 0, levels = 0;
  api.gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
  api.gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
  api.gl.GetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &levels);
  // Levels count from 0, so seven kept levels end at 6.
  EXPECT_EQ(maxLevel, 6);
  EXPECT_EQ(immutable, 1);
  EXPECT_EQ(levels, 9) << "with texture max level the full count is allocated";
  // Another glTexStorage call on an immutable texture would raise GL_INVALID_OPERATION, so the
  // error check below also shows that none was made.
  EXPECT_EQ(api.AllocateTextureStorage(texture, kGLTexture2D, 51, 9, 256, 256, 1), 7)
      << "immutable storage is left as it is";
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  api.DeleteTexture(texture);
}

TEST(TextureDelete, UnbindsEveryUnitAndKeepsTheActiveUnit) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  uint32_t texture = api.CreateTexture(kGLTexture2D, 3, 1, 4, 4, 1);
  api.BindTextureOnUnit(0, texture, kGLTexture2D);
  api.BindTextureOnUnit(5, texture, kGLTexture2D);
  // Unit 2 does not hold the texture, so the delete has to clear units 0 and 5 and still end with
  // 2 active.
  api.ActiveTexture(2);
  api.DeleteTexture(texture);
  // The name is passed by reference and reset, which is what lets the repeated delete at the end
  // do nothing.
  EXPECT_EQ(texture, kGLNoName);
  EXPECT_EQ(api.BoundTexture(0), 0u);
  EXPECT_EQ(api.BoundTexture(5), 0u);
  EXPECT_EQ(api.ActiveUnit(), 2);
  for (int unit : {0, 5}) {
    // Goes past the layer to ask GL itself, so the layer's record of the active unit is out of
    // step until GL_TEXTURE2 is selected again below.
    api.gl.ActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = -1;
    api.gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0) << "unit " << unit;
  }
  api.gl.ActiveTexture(GL_TEXTURE2);
  api.DeleteTexture(texture);  // a second delete is ignored
}

TEST(Framebuffers, AnIncompleteFramebufferIsReportedWithItsAttachments) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  uint32_t framebuffer = api.GenFramebuffer();
  uint32_t texture = api.CreateTexture(kGLTexture2D, 3, 1, 16, 16, 1);
  uint32_t depth = api.CreateRenderbuffer(1, 30, 8, 8);  // a size mismatch is fine in ES 3; a missing colour is not
  const uint32_t before = api.GetFramebufferBinding(0);
  EXPECT_FALSE(api.CheckFramebuffer(framebuffer, false));
  {
    LogCapture capture;
    EXPECT_FALSE(api.CheckFramebuffer(framebuffer, true));
    EXPECT_TRUE(capture.Contains("OPENGL ERROR, framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed description:\n"))
        << capture.All();
  }
  api.BindFramebuffer(0, framebuffer);
  api.gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  api.gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  // Putting the earlier binding back first gives the later binding check its meaning: the
  // framebuffer being checked is not the bound one.
  api.BindFramebuffer(0, before);
  EXPECT_TRUE(api.CheckFramebuffer(framebuffer, true));
  EXPECT_EQ(api.GetFramebufferBinding(0), before) << "the check restores the draw binding";
  api.DeleteFramebuffer(framebuffer, 0);
  api.DeleteRenderbuffer(depth);
  api.DeleteTexture(texture);
  EXPECT_EQ(depth, kGLNoName);
}

TEST(Buffers, DeleteUnbindsWhereTheCacheHasItBound) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  const uint8_t bytes[16] = {};
  uint32_t buffer = api.CreateBuffer(kGLBufferElementArray, sizeof(bytes), bytes, GL_STATIC_DRAW);
  api.BindUniformBufferBase(3, buffer);
  uint32_t dirty = 0;
  // The layer keeps this address and sets bits through it when the delete unbinds the buffer.
  api.SetDeviceDirtyBits(&dirty);
  api.DeleteBuffer(buffer);
  EXPECT_EQ(buffer, kGLNoName);
  EXPECT_EQ(api.BoundBuffer(kGLBufferElementArray), 0u);
  EXPECT_EQ(dirty, 7u);
  GLint bound = -1;
  // Asks GL for indexed slot 3 directly, as BoundBuffer above covers only the element array
  // binding.
  api.gl.GetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
  EXPECT_EQ(bound, 0);
  // The registered address is that of a local which is destroyed before the fixture, so it must be
  // withdrawn here.
  api.SetDeviceDirtyBits(nullptr);
}

}  // namespace
