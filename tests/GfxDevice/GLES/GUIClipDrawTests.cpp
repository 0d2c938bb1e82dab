// The immediate-mode GUI's clipped quads on llvmpipe: style quads through the clip shader, text through
// the clip-text shader (its colour from "_Color", its coverage from the texture's alpha, placed by the
// world matrix as style text is) and unblended quads through the blit shader, each cut to the GUI clip
// rectangle by the clip texture. The read-back must be numpy's picture of the same quads cut to the same
// rectangles (textured_quads_check.py). No pixel centre falls on a texel edge.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Common/BuildPaths.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"
#include "tests/GfxDevice/GLES/TexturedQuadsCheck.h"

namespace {

using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;
using gles_test::ReadBuiltinShaderText;
using gles_test::RunTexturedQuadsCheck;

constexpr int kS = kDeviceDisplaySize;

// GUI pixels to clip space: y grows downwards from the top of the target.
Matrix4x4f GUIProjection() {
  Matrix4x4f m = Matrix4x4f::identity;
  m.Get(0, 0) = 2.0f / kS, m.Get(0, 3) = -1;
  m.Get(1, 1) = -2.0f / kS, m.Get(1, 3) = 1;
  return m;
}

TEST(GLESGUIClip, ClipShadersCutQuadsTextAndBlitsToTheGUIClipRectangle) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  LogCapture log;
  std::vector<Object*> objects;
  auto material = [&](const char* file) {
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(shader);
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(EngineString(ReadBuiltinShaderText(file).c_str()))) << file;
    EXPECT_TRUE(shader->IsSupported()) << file << "\n" << log.All();
    Orvex::Material* made = Orvex::Material::CreateMaterial(shader, 0);
    objects.push_back(made);
    return made;
  };
  auto texture = [&](int format, const std::vector<uint8_t>& texels, int size) {
    auto* made = static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(made);
    made->Reset();
    EXPECT_TRUE(made->InitTexture(size, size, format, 0, 1, 1, nullptr));
    made->UnshareData();
    std::memcpy(made->GetTexData()->GetData().data(), texels.data(), texels.size());
    made->SetFilterMode(0);
    made->Apply(false, false);
    return made;
  };
  Orvex::Material* clip = material("Internal-GUITextureClip.shader");
  Orvex::Material* clipText = material("Internal-GUITextureClipText.shader");
  Orvex::Material* blit = material("Internal-GUITextureBlit.shader");

  Texture2D* mask = EnsureGUIClipTexture();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(EnsureGUIClipTexture(), mask);  // made once
  EXPECT_STREQ(mask->GetName(), "OrvexGUIClip");
  EXPECT_EQ((std::vector<int>{mask->GetDataWidth(), mask->GetDataHeight(), mask->GetTextureFormat(), mask->GetHideFlags()}),
            (std::vector<int>{16, 16, kTexFormatAlpha8, 61}));

  // Colour texels, a few transparent, and alpha-only coverage texels of a diagonal pattern, as a font's are.
  constexpr int kT = 8;
  std::vector<uint8_t> colours(kT * kT * 4), coverage(kT * kT), coverageRGBA(kT * kT * 4);
  for (int i = 0; i < kT * kT; ++i) {
    const int x = i % kT, y = i / kT;
    colours[i * 4 + 0] = static_cast<uint8_t>(x * 36);
    colours[i * 4 + 1] = static_cast<uint8_t>(y * 36);
    colours[i * 4 + 2] = static_cast<uint8_t>(200 - x * 20);
    colours[i * 4 + 3] = (x * 3 + y) % 7 == 0 ? 0 : 255;
    coverage[i] = (x + y) % 3 == 0 ? 0 : 255;
    // The model's texture of it: white, so the colour comes from "_Color" alone.
    const uint8_t rgba[4] = {255, 255, 255, coverage[i]};
    std::memcpy(&coverageRGBA[i * 4], rgba, 4);
  }
  std::vector<uint8_t> opaque = colours;
  for (int i = 0; i < kT * kT; ++i) opaque[i * 4 + 3] = 255;
  Texture2D* colourTexture = texture(kTexFormatRGBA32, colours, kT);
  Texture2D* coverageTexture = texture(kTexFormatAlpha8, coverage, kT);
  Texture2D* opaqueTexture = texture(kTexFormatRGBA32, opaque, kT);

  device.BeginFrame();
  device.SetViewport({0, 0, kS, kS});
  device.SetViewMatrix(Matrix4x4f::identity);
  device.SetWorldMatrix(Matrix4x4f::identity);
  device.SetProjectionMatrix(GUIProjection());
  device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 64 / 255.0f, 1), 1.0f, 0);
  // A nine-sliced quad (GUI x 8 to 38, y 10 to 30) cut to GUI x 12 to 42, y 14 to 26.
  SetGUIClipRect(Rectf(12, 14, 30, 12));
  DrawGUITexture(Rectf(8.3f, 10.2f, 30, 20), colourTexture, Rectf(0, 0, 1, 1), 2, 1, 1, 2, ColorRGBA32(255, 255, 255, 255), clip);
  // Part of the texture, tinted, cut on its right by a rectangle that holds its left edge.
  SetGUIClipRect(Rectf(40, 36, 16, 20));
  DrawGUITexture(Rectf(44, 40, 16, 16), colourTexture, Rectf(0.5f, 0, 0.5f, 0.5f), 0, 0, 0, 0, ColorRGBA32(255, 255, 0, 255), clip);
  // Text: local quad moved by the world matrix to GUI x 4 to 20, y 52 to 60, cut to x 0 to 10, y 54 on.
  FastPropertyName colour;
  colour.Init("_Color");
  clipText->SetColor(colour.index, ColorRGBAf(1, 0.2f, 0, 1));
  Matrix4x4f moved;
  moved.SetTranslate(Vector3f(4, 2, 0));
  device.SetWorldMatrix(moved);
  SetGUIClipRect(Rectf(0, 54, 10, 64));
  DrawGUITexture(Rectf(0, 50, 16, 8), coverageTexture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(0, 0, 255, 255), clipText);
  device.SetWorldMatrix(Matrix4x4f::identity);
  // An unblended quad (GUI x 50 to 66, y 0 to 16) cut to x 52 on, y 2 to 10.
  SetGUIClipRect(Rectf(52, 2, 20, 8));
  DrawGUITexture(Rectf(50, 0, 16, 16), opaqueTexture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, ColorRGBA32(255, 128, 255, 255), blit);
  // An empty clip rectangle hides everything.
  SetGUIClipRect(Rectf(0, 0, 0, 0));
  DrawGUITexture(Rectf(0, 0, 64, 64), opaqueTexture, ColorRGBA32(255, 255, 255, 255), clip);

  std::vector<uint8_t> pixels(kS * kS * 4, 0);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kS, kS, pixels.data()));
  device.EndFrame();
  device.PresentFrame();

  // The same in read-back coordinates (rows bottom-up: GUI y g is row 64 - g).
  const std::string base = testing::TempDir() + "gles_gui_clip_" + std::to_string(getpid());
  auto write = [&](const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write(base + ".colours", colours);
  write(base + ".coverage", coverageRGBA);
  write(base + ".opaque", opaque);
  write(base + ".rgba", pixels);
  std::ostringstream scene;
  scene << "clear 0 0 64 255\ntexture c 8 8 " << base << ".colours\ntexture g 8 8 " << base << ".coverage\n"
        << "texture o 8 8 " << base << ".opaque\n";
  scene << "clip 12 38 42 50\n";
  const float xs[4] = {8, 10, 37, 38}, ys[4] = {34, 36, 53, 54};
  const float us[4] = {0, 0.25f, 0.875f, 1}, vs[4] = {0, 0.25f, 0.875f, 1};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      scene << "quad c " << xs[column] << " " << ys[row] << " " << xs[column + 1] << " " << ys[row + 1] << " " << us[column]
            << " " << vs[row] << " " << us[column + 1] << " " << vs[row + 1] << " 255 255 255 255\n";
  scene << "clip 40 8 56 28\nquad c 44 8 60 24 0.5 0 1 0.5 255 255 0 255\n";
  scene << "clip 0 0 10 10\nquad g 4 4 20 12 0 0 1 1 255 51 0 255\n";
  scene << "clip 52 54 72 62\nquad o 50 48 66 64 0 0 1 1 255 128 255 255\n";
  const std::string sceneText = scene.str();
  write(base + ".scene", std::vector<uint8_t>(sceneText.begin(), sceneText.end()));
  EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base;
  EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(log.All(), "");

  objects.push_back(mask);
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
}

// A repaint's groups set the device matrices themselves: a quad in a scrolled group's coordinates lands
// at the group's place on screen, cut to the group, and one drawn under a GUI matrix lands where the
// matrix puts it.
TEST(GLESGUIClip, ARepaintGroupDrawsItsCoordinatesWhereTheGroupAndTheGUIMatrixPutThem) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  camera_test::ScopedScreen screen(kS, kS);
  LogCapture log;
  std::vector<Object*> objects;
  auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  objects.push_back(shader);
  shader->Reset();
  ASSERT_TRUE(shader->SetScript(EngineString(ReadBuiltinShaderText("Internal-GUITextureClip.shader").c_str())));
  Orvex::Material* clip = Orvex::Material::CreateMaterial(shader, 0);
  objects.push_back(clip);
  constexpr int kT = 8;
  std::vector<uint8_t> texels(kT * kT * 4);
  for (int i = 0; i < kT * kT; ++i) {
    const int x = i % kT, y = i / kT;
    const uint8_t texel[4] = {static_cast<uint8_t>(x * 36), static_cast<uint8_t>(y * 36), static_cast<uint8_t>(200 - x * 20),
                              static_cast<uint8_t>((x * 3 + y) % 7 == 0 ? 0 : 255)};
    std::memcpy(&texels[i * 4], texel, 4);
  }
  auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  objects.push_back(texture);
  texture->Reset();
  ASSERT_TRUE(texture->InitTexture(kT, kT, kTexFormatRGBA32, 0, 1, 1, nullptr));
  texture->UnshareData();
  std::memcpy(texture->GetTexData()->GetData().data(), texels.data(), texels.size());
  texture->SetFilterMode(0);
  texture->Apply(false, false);
  Texture2D* mask = EnsureGUIClipTexture();
  ASSERT_NE(mask, nullptr);
  objects.push_back(mask);

  device.BeginFrame();
  // Whatever a camera left behind.
  device.SetViewport({0, 0, 16, 16});
  Matrix4x4f cameraView;
  cameraView.SetTranslate(Vector3f(7, -3, 2));
  device.SetViewMatrix(cameraView);
  device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 64 / 255.0f, 1), 1.0f, 0);
  {
    InputEvent event(0);
    event.type = kInputEventRepaint;
    GUIClipState state;
    state.BeginOnScreen(event);
    // Screen x 10 to 40, y 20 to 40, scrolled by (3, 2): local (-8, -6) is screen (5, 16).
    state.Push(event, Rectf(10, 20, 30, 20), Vector2f(3, 2), Vector2f(0, 0), false);
    EXPECT_EQ(state.GetVisibleRect(), Rectf(-3, -2, 30, 20));
    DrawGUITexture(Rectf(-8, -6, 40, 32), texture, ColorRGBA32(255, 255, 255, 255), clip);
    state.Pop(event);
    // Twice the size: local (25, 22, 8, 4) is screen (50, 44, 16, 8).
    Matrix4x4f twice;
    twice.SetScale(Vector3f(2, 2, 1));
    state.SetMatrix(event, twice);
    DrawGUITexture(Rectf(25, 22, 8, 4), texture, ColorRGBA32(255, 255, 0, 255), clip);
    state.End(event);
  }
  std::vector<uint8_t> pixels(kS * kS * 4, 0);
  ASSERT_TRUE(device.CaptureScreenshot(0, 0, kS, kS, pixels.data()));
  device.EndFrame();
  device.PresentFrame();

  const std::string base = testing::TempDir() + "gles_gui_group_" + std::to_string(getpid());
  std::ofstream(base + ".texture", std::ios::binary).write(reinterpret_cast<const char*>(texels.data()), static_cast<std::streamsize>(texels.size()));
  std::ofstream(base + ".rgba", std::ios::binary).write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  // Read-back coordinates: GUI y g is row 64 - g.
  std::ofstream(base + ".scene") << "clear 0 0 64 255\ntexture t 8 8 " << base << ".texture\n"
                                 << "clip 10 24 40 44\nquad t 5 16 45 48 0 0 1 1 255 255 255 255\n"
                                 << "clip none\nquad t 50 12 66 20 0 0 1 1 255 255 0 255\n";
  EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base;
  EXPECT_EQ(log.All(), "");
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
}

}  // namespace
