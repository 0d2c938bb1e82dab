// The capabilities on llvmpipe, the level clamp, and the string rules behind the device strings.
#include "Runtime/GfxDevice/GLES/CapsGLES.h"

#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// Formats are raw indices into the caps table. A format in neither list goes unchecked, and
// because the expectations are non-fatal, one run reports every mismatch with its number.
void ExpectFormats(const GraphicsCaps& caps, std::initializer_list<int> on, std::initializer_list<int> off,
                   const char* what) {
  for (int f : on) EXPECT_TRUE(caps.supportsTextureFormat[f]) << what << ": format " << f;
  for (int f : off) EXPECT_FALSE(caps.supportsTextureFormat[f]) << what << ": format " << f;
}

TEST(CapsGLES, Level2OnLlvmpipe) {
  // Built before the context, because the renderer and level lines expected below are logged while
  // the context comes up.
  LogCapture capture;
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  const GraphicsCaps& caps = GetGraphicsCaps();
  const char* renderer = reinterpret_cast<const char*>(gl.api->gl.GetString(GL_RENDERER));
  EXPECT_TRUE(capture.Contains(std::string("Renderer: ") + renderer + "\n")) << capture.All();
  EXPECT_TRUE(capture.Contains("GLES:     3\n"));
  ExpectFormats(caps, {1, 3, 4, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 34, 41, 42, 43, 44, 45, 46, 47, 48, 59},
                {2, 5, 6, 8, 30, 31, 32, 33, 35, 36}, "level 2");
  // The list above names only 48 and 59 of this run; the loop covers the ten formats in between as
  // well.
  for (int f = 48; f <= 59; ++f) EXPECT_TRUE(caps.supportsTextureFormat[f]) << f;
  EXPECT_EQ(caps.shaderLevel, 40);
  EXPECT_TRUE(caps.gles.isPowerVR) << "every device takes the PowerVR paths";
  EXPECT_EQ(caps.gles.esMajorVersion, 3);
  EXPECT_STREQ(caps.platformNames[0], "gles3 ");
  EXPECT_EQ(caps.gles.swizzleSupport, 2);
  EXPECT_TRUE(caps.gles.hasTextureStorage);
  EXPECT_EQ(caps.gles.bufferCopyMode, 2);
  EXPECT_GE(caps.maxTexUnits, 16);
  // OpenGL ES 3.0 guarantees at least 16 vertex attributes, so a figure of 11 or less cannot be
  // the driver's own: the caps must cut it down.
  EXPECT_LE(caps.gles.maxVertexAttributes, 11);
  // Render formats come from real 16x16 probes: the ones llvmpipe renders.
  for (int f : {0, 2, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
    EXPECT_TRUE(caps.supportsRenderTextureFormat[f]) << "render format " << f;
  EXPECT_FALSE(caps.supportsRenderTextureFormat[10]);
  EXPECT_FALSE(ProbeRenderTextureFormat(*gl.api, 21)) << "no row, nothing to probe";
}

TEST(CapsGLES, NoExtensionsKeepsOnlyTheLevelsGuarantees) {
  // Has to precede the fixture, so that the flag is in force when the context is made and its caps
  // are filled.
  gles_test::ScopedCommandLine flags({"-no-extensions"});
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  const GraphicsCaps& caps = GetGraphicsCaps();
  // Formats 9 to 12 and 48 to 59 are on in the plain level 2 test and off here, so they hang on
  // extensions; 34 and 41 to 47 are on in both.
  ExpectFormats(caps, {34, 41, 42, 43, 44, 45, 46, 47, 1, 3, 4, 7},
                {9, 10, 11, 12, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59}, "no-extensions");
  EXPECT_FALSE(caps.hasAnisoFilter);
  EXPECT_TRUE(caps.hasInstancing) << "ES 3 guarantees instancing";
}

TEST(CapsGLES, Level13IsADesktopCoreContext) {
  GLESContextFixture gl(13);
  ORVEX_REQUIRE_GL(gl);
  const GraphicsCaps& caps = GetGraphicsCaps();
  EXPECT_EQ(gl.level, 13);
  EXPECT_TRUE(caps.isCoreLevel);
  EXPECT_TRUE(caps.gles.hasPolygonMode);
  EXPECT_TRUE(caps.gles.isDesktopContext);
  EXPECT_STREQ(caps.platformNames[0], "glcore ");
  EXPECT_EQ(caps.shaderLevel, 50);
  // Expected off at level 2, so this format tells the two levels' tables apart.
  EXPECT_TRUE(caps.supportsTextureFormat[8]);
}

TEST(CapsGLES, LevelClamp) {
  struct Case {
    int requested, major, minor, expected;
  };
  // The version can lower a request but not raise it: 13 becomes 6 on 3.2, 7 on 3.3 and 9 on 4.1,
  // while 4 on 3.2 stays 4. Versions past the known ones (5.0) and below them (2.1) leave 13 as it
  // is.
  for (const Case& c : {Case{13, 4, 1, 9}, Case{13, 3, 2, 6}, Case{13, 3, 3, 7}, Case{13, 4, 5, 13}, Case{9, 4, 5, 9},
                        Case{13, 5, 0, 13}, Case{13, 2, 1, 13}, Case{2, 3, 0, 2}, Case{4, 3, 2, 4}})
    EXPECT_EQ(ClampGLLevel(c.requested, c.major, c.minor), c.expected) << c.requested << " on " << c.major << "." << c.minor;
}

TEST(CapsGLES, VersionStringRules) {
  struct Case {
    const char* version;
    int esMajor;
    const char* driver;
    const char* device;
  };
  // The ES major version counts only after the words OpenGL ES, so "3.0 Mesa" gives 0 and its
  // device string gains the "OpenGL " prefix. Extra spaces are skipped when parsing but kept in
  // the device string.
  const Case cases[] = {
      {"OpenGL ES 3.0 Vendor  build 12.4", 3, "Vendor  build 12.4", "OpenGL ES 3.0 Vendor  build 12.4"},
      {"3.0 Mesa", 0, "n/a", "OpenGL 3.0 Mesa"},
      {"OpenGL ES 2.0", 2, "n/a", "OpenGL ES 2.0"},
      {"  OpenGL   ES   3.2 Mesa 22.3.6", 3, "Mesa 22.3.6", "  OpenGL   ES   3.2 Mesa 22.3.6"},
      {"OpenGL ES", 0, "n/a", "OpenGL ES"},
      {"", 0, "n/a", "OpenGL "},
  };
  for (const Case& c : cases) {
    const GLVersionInfo info = ParseGLVersionString(c.version);
    EXPECT_EQ(info.esMajorVersion, c.esMajor) << c.version;
    EXPECT_STREQ(info.driverVersion.c_str(), c.driver) << c.version;
    EXPECT_STREQ(info.deviceVersion.c_str(), c.device) << c.version;
  }
  // glGetString returns null on an error, so null has to parse as no version.
  EXPECT_EQ(ParseGLVersionString(nullptr).esMajorVersion, 0);
  // The fourth word takes the whole remainder with its inner spaces, just as the driver string
  // "Vendor  build 12.4" keeps its double space above.
  const GLVersionWords words = SplitGLVersionString("a  b c d e  f");
  ASSERT_EQ(words.count, 4);
  EXPECT_EQ(words.words[3], "d e  f");
}

TEST(CapsGLES, ExtensionSearchTakesWholeWords) {
  struct Case {
    const char* list;
    const char* name;
    bool found;
  };
  // A match needs a space or an end of the list on both sides. In the second case the search must
  // go on past the hit inside GL_EXT_texture_rg. A null list, an empty name and a name containing
  // spaces find nothing.
  const Case cases[] = {
      {"GL_EXT_texture_rg GL_OES_depth24", "GL_EXT_texture", false},
      {"GL_EXT_texture_rg GL_EXT_texture", "GL_EXT_texture", true},
      {"GL_EXT_texture", "GL_EXT_texture", true},
      {"XGL_EXT_texture GL_A", "GL_EXT_texture", false},
      {"GL_A GL_OES_depth24 ", "GL_OES_depth24", true},
      {"", "GL_A", false},
      {nullptr, "GL_A", false},
      {"GL_A", "", false},
      {"GL_A  GL_B", "  ", false},
      {"GL_A GL_B GL_C", "GL_B GL_C", false},
  };
  // Streaming a null char pointer is undefined behaviour, hence the substitute text for the null
  // list.
  for (const Case& c : cases)
    EXPECT_EQ(ExtensionListHasWord(c.list, c.name), c.found) << (c.list ? c.list : "(null)") << " / " << c.name;
}

}  // namespace
