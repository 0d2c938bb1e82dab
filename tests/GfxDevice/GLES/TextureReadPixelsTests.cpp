// Texture2D's read-back of a frame drawn on llvmpipe: the texture's pixels equal numpy's model of the
// frame (the device frame's checker), whole and through a rectangle clipped at the frame's left side.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Runtime/Textures/Texture2D.h"
#include "tests/Common/BuildPaths.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::ColorProgram;
using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;
using gles_test::PositionMesh;

// Display pixels to clip space: at the display's 64 pixels, 0 gives -1, 32 gives 0 and 6.25 gives
// about -0.805. The display is square, so the test uses it for y as well.
float ClipX(float px) { return px / (kDeviceDisplaySize / 2.0f) - 1.0f; }

// Vertices a quarter pixel past whole pixels, so no pixel centre lies on an edge.
constexpr float kTriangle[6] = {6.25f, 5.25f, 60.25f, 20.25f, 22.25f, 57.25f};
// Whole 255ths: eight-bit storage gives back 17, 34, 68 and 255, so the comparison does not hang
// on how a value between two steps is rounded.
const float kClear[4] = {17 / 255.0f, 34 / 255.0f, 68 / 255.0f, 1.0f};
const float kColor[4] = {240 / 255.0f, 200 / 255.0f, 10 / 255.0f, 1.0f};

// Empty on success, else a message with what the checker printed, so that EXPECT_EQ against ""
// shows the report in the test log.
std::string RunChecker(const std::string& base) {
  const std::string command = std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir +
                              "/GfxDevice/GLES/device_frame_check.py " + base + " " + std::to_string(kDeviceDisplaySize);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "could not run python";
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) output += line;
  // The output is read to its end first, so the child cannot block on a full pipe while pclose
  // waits for it. The status is a wait status, not the bare exit code: an exit with 1 shows as
  // 256.
  const int status = pclose(pipe);
  return status == 0 ? std::string() : "python failed (" + std::to_string(status) + "): " + output;
}

// The texture's ARGB32 store as RGBA rows bottom-up, the checker's layout.
std::vector<uint8_t> RGBAOf(Texture2D& texture) {
  std::vector<ColorRGBA32> pixels(kDeviceDisplaySize * kDeviceDisplaySize);
  EXPECT_TRUE(texture.GetPixels32(0, pixels.data(), static_cast<int>(pixels.size())));
  std::vector<uint8_t> bytes;
  // Taken by member name, so the bytes come out r, g, b, a whatever order the pixel type stores
  // them in.
  for (const ColorRGBA32& c : pixels) bytes.insert(bytes.end(), {c.r, c.g, c.b, c.a});
  return bytes;
}

TEST(GLESTextureReadPixels, AReadBackFrameEqualsTheNumpyPicture) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  Texture::InitializeClass();
  auto* whole = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  auto* shifted = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  ASSERT_TRUE(whole->InitTexture(kDeviceDisplaySize, kDeviceDisplaySize, kTexFormatARGB32, 0, 1, -1, nullptr));
  ASSERT_TRUE(shifted->InitTexture(kDeviceDisplaySize, kDeviceDisplaySize, kTexFormatARGB32, 0, 1, -1, nullptr));
  {
    // The program and mesh live in this scope and are gone before the fixture, declared earlier,
    // takes the device down.
    ColorProgram program;
    ASSERT_TRUE(program.program.IsSupported());
    std::vector<float> vertices;
    for (int v = 0; v < 3; ++v) vertices.insert(vertices.end(), {ClipX(kTriangle[v * 2]), ClipX(kTriangle[v * 2 + 1]), 0.5f});
    PositionMesh mesh(device, vertices);
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    device.BeginFrame();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    device.SetRasterState(device.CreateRasterState(noCull));
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(kClear[0], kClear[1], kClear[2], kClear[3]), 1.0f, 0);
    program.Apply(device, kColor);
    device.SetWorldMatrix(Matrix4x4f::identity);
    mesh.Draw(program.program.GetChannels(), {kPrimitiveTriangles, 0, 0, 0, 0, 3, 0}, false);
    // Both reads happen inside the frame, before PresentFrame gives the picture away.
    whole->ReadPixels(0, 0, 0, kDeviceDisplaySize, kDeviceDisplaySize, 0, 0, 0);
    // From x -10 with the full width: the frame's first 54 columns land at 0, the rest keep the 0xCD fill.
    shifted->ReadPixels(0, -10, 0, kDeviceDisplaySize, kDeviceDisplaySize, 0, 0, 0);
    device.EndFrame();
    device.PresentFrame();
  }
  const std::vector<uint8_t> pixels = RGBAOf(*whole);
  const std::string base = testing::TempDir() + "gles_texture_read_pixels";
  // The stream is a temporary: it closes at the end of the statement, so the file is complete
  // before the checker opens it. The scene file below relies on the same.
  std::ofstream(base + ".pixels", std::ios::binary)
      .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  std::ostringstream scene;
  // Nine significant digits carry a float through text unchanged; the default six would turn
  // 17/255 into 0.0666667, another float.
  scene.precision(9);
  scene << kClear[0] << " " << kClear[1] << " " << kClear[2] << " " << kClear[3] << "\n";
  scene << "triangle replace";
  for (float c : kColor) scene << " " << c;
  for (float v : kTriangle) scene << " " << v;
  scene << "\n";
  std::ofstream(base + ".scene") << scene.str();
  EXPECT_EQ(RunChecker(base), "") << base;

  const std::vector<uint8_t> clipped = RGBAOf(*shifted);
  const int width = kDeviceDisplaySize - 10;
  for (int y = 0; y < kDeviceDisplaySize; ++y)
    for (int x = 0; x < kDeviceDisplaySize; ++x) {
      const uint8_t* got = &clipped[(y * kDeviceDisplaySize + x) * 4];
      if (x < width) {
        ASSERT_EQ(0, std::memcmp(got, &pixels[(y * kDeviceDisplaySize + x) * 4], 4)) << x << "," << y;
      } else {
        // One byte is enough: the frame's reds are 17 and 240, so a pixel copied here by mistake
        // could not pass for 0xCD (205).
        ASSERT_EQ(got[0], 0xCD) << x << "," << y;
      }
    }
  DestroySingleObject(whole);
  DestroySingleObject(shifted);
  Texture::CleanupClass();
}

}  // namespace
