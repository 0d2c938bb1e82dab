// A cube map from the independent Python writer ("cubemaps": six 4x4 RGBA32 faces), loaded through the
// persistent manager while the OpenGL ES device exists (so its load uploads it as one cube texture) and
// sampled by a shader on llvmpipe, one face per frame: each pixel casts the direction that GL's face
// selection maps to that face at the pixel's coordinates, and must show the writer's texel there.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageCoding.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;

constexpr const char* kFragment = R"(#version 300 es
precision highp float;
uniform samplerCube u_Cube;
uniform int u_Face;
in vec2 v_UV;
out vec4 color;
void main() {
  float sc = v_UV.x * 2.0 - 1.0, tc = v_UV.y * 2.0 - 1.0;
  vec3 d;
  if (u_Face == 0) d = vec3(1.0, -tc, -sc);
  else if (u_Face == 1) d = vec3(-1.0, -tc, sc);
  else if (u_Face == 2) d = vec3(sc, 1.0, tc);
  else if (u_Face == 3) d = vec3(sc, -1.0, -tc);
  else if (u_Face == 4) d = vec3(sc, -tc, 1.0);
  else d = vec3(-sc, -tc, -1.0);
  color = texture(u_Cube, d);
}
)";

TEST(GLESCubemapSample, EachFaceOfAFileCubeMapSamplesAsItsStoredTexels) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  Texture::InitializeClass();
  CreateAsyncReadManager();
  InitPersistentManager();
  {
    TemporaryFolder folder;
    ASSERT_TRUE(folder.IsValid());
    const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter +
                                " '" + folder.Path() + "' cubemaps le";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string path = folder.Path() + "/cubemaps.assets";
    Cubemap* cube = PPtr<Cubemap>(GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), 1)).Get();
    ASSERT_NE(cube, nullptr);
    ASSERT_TRUE(cube->IsUploaded());
    cube->SetFilterMode(kTexFilterPoint);
    const auto* record = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(cube->GetTextureID()));
    ASSERT_NE(record, nullptr);

    GLESEntryPoints& gl = device.Api().gl;
    const GLuint program = gles_test::MakeFullViewportProgram(gl, kFragment);
    ASSERT_NE(program, 0u);

    const int n = kDeviceDisplaySize;
    std::vector<uint8_t> strip(static_cast<size_t>(6 * n * n * 4));
    for (int face = 0; face < 6; ++face) {
      SCOPED_TRACE(face);
      device.BeginFrame();
      device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
      gl.UseProgram(program);
      gl.ActiveTexture(GL_TEXTURE0);
      gl.BindTexture(GL_TEXTURE_CUBE_MAP, record->name);
      gl.Uniform1i(gl.GetUniformLocation(program, "u_Cube"), 0);
      gl.Uniform1i(gl.GetUniformLocation(program, "u_Face"), face);
      gl.Disable(GL_CULL_FACE);
      gl.Disable(GL_DEPTH_TEST);
      gl.Disable(GL_BLEND);
      gl.Viewport(0, 0, n, n);
      gl.DrawArrays(GL_TRIANGLES, 0, 3);
      device.Api().ResetState();
      device.EndFrame();
      device.PresentFrame();
      std::vector<uint8_t> display;
      ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&display));
      ASSERT_EQ(display.size(), static_cast<size_t>(n * n * 4));
      for (int row = 0; row < n; ++row)
        std::copy_n(display.begin() + row * n * 4, n * 4, strip.begin() + (static_cast<size_t>(row) * 6 * n + face * n) * 4);
      // Pixel (px, py) samples s = (px + 0.5) / n, t = (py + 0.5) / n: texel (4s, 4t) of the face, whose
      // bytes the writer made (40f + 20, 16 + 16x, 16 + 16y, 255).
      int wrong = 0;
      for (int py = 0; py < n; ++py)
        for (int px = 0; px < n; ++px) {
          const int x = px * 4 / n, y = py * 4 / n;
          const uint8_t want[4] = {static_cast<uint8_t>(40 * face + 20), static_cast<uint8_t>(16 + 16 * x),
                                   static_cast<uint8_t>(16 + 16 * y), 255};
          const uint8_t* got = &display[(py * n + px) * 4];
          if (!std::equal(want, want + 4, got) && wrong++ == 0)
            ADD_FAILURE() << "first wrong pixel (" << px << ", " << py << "): " << int(got[0]) << " " << int(got[1])
                          << " " << int(got[2]) << " " << int(got[3]);
        }
      EXPECT_EQ(wrong, 0);
    }
    // Left for a look: the six faces side by side, rows bottom-up as GL reads them.
    SaveImageAsPNG(ImageReference(6 * n, n, 6 * n * 4, kTexFormatRGBA32, strip.data()),
                   (testing::TempDir() + "gles_cubemap_faces.png").c_str());
    gl.DeleteProgram(program);
    files_test::DestroyFileObjects();
  }
  CleanupPersistentManager();
  Texture::CleanupClass();
}

}  // namespace
