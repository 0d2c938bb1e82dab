// A volume texture made and uploaded the way scripts make one, sampled by a shader on llvmpipe: each
// quarter of the display samples one slice (point filtered) and shows that slice's texels.
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/Texture3D.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;

// Fills a 4 by 4 by 4 volume from Texel, uploads it with Apply, then draws with direct GL calls on
// the texture name found in the device's texture map. Four draws, each in its own horizontal band,
// differ only in u_Slice. The presented display is read back and every pixel is compared with the
// same Texel function that filled the volume.
constexpr const char* kFragment = R"(#version 300 es
precision highp float;
precision highp sampler3D;
uniform sampler3D u_Volume;
uniform int u_Slice;
in vec2 v_UV;
out vec4 color;
void main() { color = texture(u_Volume, vec3(v_UV, (float(u_Slice) + 0.5) / 4.0)); }
)";

// Coordinates run from 0 to 3, so the largest channel is 3 * 60 + 15 = 195 and nothing wraps.
// Every texel gets a different colour, and blue alone tells the slice.
ColorRGBA32 Texel(int x, int y, int z) {
  return ColorRGBA32{static_cast<uint8_t>(x * 60), static_cast<uint8_t>(y * 60), static_cast<uint8_t>(z * 60 + 15), 255};
}

TEST(GLESTexture3DSample, EachSliceSampledInAShaderShowsItsTexels) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  Texture::InitializeClass();
  Texture3D* volume = Texture3D::CreateForScript(4, 4, 4, kTexFormatARGB32, false);
  ASSERT_NE(volume, nullptr);
  std::vector<ColorRGBAf> colors;
  // x changes fastest, then y, then z: texel (1, 2, 3) is entry (3 * 4 + 2) * 4 + 1 = 57.
  for (int z = 0; z < 4; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const ColorRGBA32 c = Texel(x, y, z);
        colors.emplace_back(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
      }
  // Point filtering keeps neighbouring texels and slices from blending, which the exact comparison
  // below depends on.
  volume->SetFilterMode(kTexFilterPoint);
  volume->SetWrapMode(kTexWrapClamp);
  ASSERT_TRUE(volume->SetPixels(static_cast<int>(colors.size()), colors.data(), 0));
  volume->Apply(false);
  const auto* record = static_cast<const TextureGLES*>(GetDeviceTextureMap().Find(volume->GetTextureID()));
  ASSERT_NE(record, nullptr);

  GLESEntryPoints& gl = device.Api().gl;
  const GLuint program = gles_test::MakeFullViewportProgram(gl, kFragment);
  ASSERT_NE(program, 0u);

  device.BeginFrame();
  device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
  // Uniform1i writes to the program in use, so this comes before the uniforms are set.
  gl.UseProgram(program);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_3D, record->name);
  gl.Uniform1i(gl.GetUniformLocation(program, "u_Volume"), 0);
  gl.Disable(GL_CULL_FACE);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_BLEND);
  const int band = kDeviceDisplaySize / 4;
  for (int slice = 0; slice < 4; ++slice) {
    gl.Viewport(0, slice * band, kDeviceDisplaySize, band);
    // The shader samples the middle of the slice: slice 1 gives (1 + 0.5) / 4 = 0.375.
    gl.Uniform1i(gl.GetUniformLocation(program, "u_Slice"), slice);
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
  }
  // The calls above changed GL state without going through the device, so it is reset before the
  // device carries on.
  device.Api().ResetState();
  device.EndFrame();
  device.PresentFrame();
  std::vector<uint8_t> display;
  ASSERT_TRUE(GetHostGLContext().ReadDisplayPixels(&display));
  ASSERT_EQ(display.size(), static_cast<size_t>(kDeviceDisplaySize * kDeviceDisplaySize * 4));
  // Left for a look (rows bottom-up as GL reads them).
  SaveImageAsPNG(ImageReference(kDeviceDisplaySize, kDeviceDisplaySize, kDeviceDisplaySize * 4, kTexFormatRGBA32, display.data()),
                 (testing::TempDir() + "gles_texture3d_slices.png").c_str());

  // Pixel (px, py) of band z samples texel (px / 16, (py mod 16) / 4) of slice z.
  int wrong = 0;
  for (int py = 0; py < kDeviceDisplaySize; ++py)
    for (int px = 0; px < kDeviceDisplaySize; ++px) {
      // With bands 16 pixels high, pixel (40, 25) expects texel (2, 2) of slice 1, which is 120,
      // 120, 75, 255.
      const ColorRGBA32 want = Texel(px / 16, (py % band) / 4, py / band);
      const uint8_t* got = &display[(py * kDeviceDisplaySize + px) * 4];
      if (got[0] != want.r || got[1] != want.g || got[2] != want.b || got[3] != want.a) {
        // Only the first mismatch is printed; the rest are just counted.
        if (wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel (" << px << ", " << py << "): " << int(got[0]) << " " << int(got[1]) << " "
                        << int(got[2]) << " " << int(got[3]);
      }
    }
  EXPECT_EQ(wrong, 0);
  gl.DeleteProgram(program);
  DestroySingleObject(volume);
  Texture::CleanupClass();
}

}  // namespace
