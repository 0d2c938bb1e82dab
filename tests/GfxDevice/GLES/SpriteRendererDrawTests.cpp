// Two sprite renderers drawn through the render loops' draw batcher on llvmpipe with the default sprite
// shader: one scaled up, one a sub-rectangle of the texture at another pixel size, mirrored and tinted,
// overlapping the first. The frame drawn one renderer at a time and the frame drawn as one batch of
// geometry jobs must both be numpy's picture (textured_quads_check.py), the batch in one draw call.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Camera/CameraTestSupport.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Common/BuildPaths.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"
#include "tests/GfxDevice/GLES/TexturedQuadsCheck.h"

namespace {

using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;
using gles_test::PixelToClipProjection;
using gles_test::ReadBuiltinShaderText;
using gles_test::RunTexturedQuadsCheck;

// Each test builds its shader, material, texture, sprites and renderers in memory and feeds the
// renderers straight to a DrawCallBatcher, with no camera in between. The same scene is written
// out as text beside the raw texture and the captured frame, under one base path, and
// RunTexturedQuadsCheck compares them. A frame has to run in order: begin, matrices, clear,
// counter reset, SetPass, batch, flush, capture, end, present. Objects made by hand are collected
// in a list and destroyed newest first, once the World holding the renderers has gone out of
// scope.
constexpr int kTexture = 8;

TEST(GLESSpriteRenderer, TwoSpritesDrawNumpysPictureSinglyAndAsOneBatch) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  // The fixture is the first local, so the device outlives the world and every object made below.
  GfxDeviceGLES& device = *fixture.device;
  camera_test::BuildRenderingMessageTable();
  SpriteRenderer::InitializeClass();
  std::vector<Object*> objects;
  {
    camera_test::World world;
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(shader);
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(
        EngineString(ReadBuiltinShaderText("Sprites-Default.shader").c_str())));
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
    objects.push_back(material);

    // Texels of every colour step, some of them transparent so the sprite below shows through.
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(kTexture, kTexture, kTexFormatRGBA32, 0, 1, 1, nullptr));
    std::vector<uint8_t> texels(kTexture * kTexture * 4);
    for (int y = 0; y < kTexture; ++y)
      for (int x = 0; x < kTexture; ++x) {
        // Four bytes a texel with rows following each other: texel (3, 1) starts at byte (1 * 8 +
        // 3) * 4 = 44.
        uint8_t* t = &texels[(y * kTexture + x) * 4];
        // With x and y from 0 to 7, red runs from 16 to 240 and green from 8 to 232, so both fit a
        // byte and every texel has a colour of its own.
        t[0] = static_cast<uint8_t>(x * 32 + 16), t[1] = static_cast<uint8_t>(y * 32 + 8), t[2] = 160;
        // Alpha is 0 where x + 2y divides by 5, which is x = 0 and 5 in row 0, x = 3 in row 1 and
        // x = 1 and 6 in row 2. The holes move from row to row, so a shifted or unmirrored sprite
        // would not match.
        t[3] = (x + 2 * y) % 5 == 0 ? 0 : 255;
      }
    // The raw write below goes past the texture's setters, so the data is unshared first and Apply
    // follows only once the bytes are in place.
    texture->UnshareData();
    std::memcpy(texture->GetTexData()->GetData().data(), texels.data(), texels.size());
    texture->SetFilterMode(0);
    texture->Apply(false, false);

    auto makeSprite = [&](const Rectf& rect, const Vector2f& pivot, float pixelsToUnits) {
      auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
      objects.push_back(sprite);
      sprite->Initialize(texture, rect, pivot, 0, 0, Vector4f(0, 0, 0, 0), false, pixelsToUnits);
      // The sprite is made in memory and not read from a file, so the after-load step is called by
      // hand, once Initialize has set its data.
      sprite->AfterLoad(0);
      return sprite;
    };
    auto makeRenderer = [&](Sprite* sprite, const Vector3f& position, float scale, const ColorRGBAf& color, bool flipX) -> SpriteRenderer& {
      GameObject& gameObject = world.Make("sprite");
      gameObject.GetTransform()->SetPosition(position);
      gameObject.GetTransform()->SetLocalScale(Vector3f(scale, scale, 1));
      SpriteRenderer& renderer = world.Add<SpriteRenderer>(gameObject);
      // The slot has to exist before a material can be put at index 0.
      renderer.SetMaterialCount(1);
      renderer.SetMaterial(material->GetInstanceID(), 0);
      renderer.SetSprite(sprite->GetInstanceID());
      // Tint and flip are set on the renderer while both renderers keep the same material, so
      // differing sprites can still end in one draw call.
      renderer.SetColor(color);
      renderer.SetFlipX(flipX);
      return renderer;
    };
    // A: the whole texture, 2 pixels a texel, centred at (12, 12): x and y 4 to 20.
    SpriteRenderer& a = makeRenderer(makeSprite(Rectf(0, 0, 8, 8), Vector2f(0.5f, 0.5f), 1.0f), Vector3f(12, 12, 0), 2.0f,
                                     ColorRGBAf(1, 1, 1, 1), false);
    // B: texel columns 2 to 5 with the pivot at their lower left, half a unit a texel, mirrored about
    // its pivot at (22, 10) and without green: x 14 to 22, y 10 to 26, over A.
    SpriteRenderer& b = makeRenderer(makeSprite(Rectf(2, 0, 4, 8), Vector2f(0, 0), 0.5f), Vector3f(22, 10, 0), 1.0f,
                                     ColorRGBAf(1, 0, 1, 1), true);
    // B's 4 by 8 texels at 0.5 pixels a unit make 8 by 16 units. The flip turns them to the left
    // of the pivot, so x is 22 - 8 = 14 to 22 and y is 10 to 26: centre (18, 18), half sizes 4 and
    // 8.
    AABB bounds;
    b.GetWorldAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(18, 18, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(4, 8, 0.1f));

    const std::string base = testing::TempDir() + "gles_sprites_" + std::to_string(getpid());
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the checker opens it.
    std::ofstream(base + ".texture", std::ios::binary)
        .write(reinterpret_cast<const char*>(texels.data()), static_cast<std::streamsize>(texels.size()));
    // A quad line gives two corners, their texture coordinates and the tint. B's mirroring is
    // written by starting at x = 22 and ending at 14, while u still goes from 2/8 = 0.25 to 6/8 =
    // 0.75. The lines stand in the order the renderers are drawn, since B covers A.
    std::ofstream(base + ".scene") << "clear 0 0 64 255\n"
                                   << "texture t 8 8 " << base << ".texture\n"
                                   << "quad t 4 4 20 20 0 0 1 1 255 255 255 255\n"
                                   << "quad t 22 10 14 26 0.25 0 0.75 1 255 0 255 255\n";

    // Draws A and B once under the given pass flags and leaves the captured RGBA bytes in pixels.
    // The ASSERT macros return from the function they stand in, so this lambda must return void,
    // and a failure inside ends only the lambda.
    auto drawFrame = [&](uint32_t passFlags, std::vector<uint8_t>& pixels) {
      device.BeginFrame();
      // With an identity view and this projection, one world unit is one display pixel, so
      // positions can be read as the pixel corners in the scene file.
      device.SetViewMatrix(Matrix4x4f::identity);
      device.SetProjectionMatrix(PixelToClipProjection());
      // Must stay equal to the scene's "clear 0 0 64 255", or every pixel no sprite covers would
      // differ.
      device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 64 / 255.0f, 1), 1.0f, 0);
      // The counters start again for each frame, so the second frame's count does not include the
      // first's.
      device.ResetFrameStats();
      const ChannelAssigns* channels = material->SetPass(0, GetDefaultPassContext(), 0);
      ASSERT_NE(channels, nullptr);
      {
        DrawCallBatcher batcher(nullptr);
        for (SpriteRenderer* renderer : {&a, &b}) {
          AABB unused;
          renderer->GetWorldAABB(unused);
          batcher.Add(*renderer, renderer->GetTransformInfo(), 0, channels, passFlags);
        }
        // Draws what the batcher still holds. It has to come before the capture and before the
        // counters are read.
        batcher.Flush();
      }
      pixels.assign(kDeviceDisplaySize * kDeviceDisplaySize * 4, 0);
      ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
      device.EndFrame();
      device.PresentFrame();
    };
    std::vector<uint8_t> single, batched;
    drawFrame(0, single);
    // Copied out now because the next drawFrame resets the counters.
    const int32_t singleCalls = device.GetFrameStats().GetCounters().draws.calls;
    drawFrame(kPassAllowsBatching, batched);
    const int32_t batchedCalls = device.GetFrameStats().GetCounters().draws.calls;
    EXPECT_EQ(singleCalls, 2);
    EXPECT_EQ(batchedCalls, 1);
    EXPECT_TRUE(single == batched) << "the batched frame differs from the frame drawn one by one";

    // Both checks share one scene and texture file. Only the .rgba file is replaced between them,
    // so the second check must follow the second write.
    std::ofstream(base + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(batched.data()), static_cast<std::streamsize>(batched.size()));
    EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base;
    std::ofstream(base + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(single.data()), static_cast<std::streamsize>(single.size()));
    EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base << " (drawn singly)";
    EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Every reference a draw or a job took was given back.
    for (SpriteRenderer* renderer : {&a, &b}) EXPECT_EQ(renderer->ResolveSprite()->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
  }
  // Runs after the renderers' scope has closed. Newest first means the sprites go before the
  // texture they were cut from, and the material before its shader.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
  SpriteRenderer::CleanupClass();
}

// A thousand tinted sprites of two by two pixels on a grid, one batch of geometry jobs: one draw call,
// and numpy's picture of a thousand quads.
TEST(GLESSpriteRenderer, AThousandBatchedSpritesDrawNumpysPictureInOneDrawCall) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  camera_test::BuildRenderingMessageTable();
  SpriteRenderer::InitializeClass();
  std::vector<Object*> objects;
  {
    camera_test::World world;
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(shader);
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(EngineString(ReadBuiltinShaderText("Sprites-Default.shader").c_str())));
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
    objects.push_back(material);
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1, nullptr));
    // Texel channels of 0 or 255: the tint passes exactly or not at all, with no rounding to disagree on.
    const uint8_t texels[16] = {255, 255, 255, 255, 0, 255, 255, 255, 255, 0, 255, 255, 255, 255, 0, 255};
    texture->UnshareData();
    std::memcpy(texture->GetTexData()->GetData().data(), texels, sizeof(texels));
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(sprite);
    sprite->Initialize(texture, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 1.0f);
    sprite->AfterLoad(0);

    const std::string base = testing::TempDir() + "gles_thousand_sprites_" + std::to_string(getpid());
    std::ofstream(base + ".texture", std::ios::binary).write(reinterpret_cast<const char*>(texels), sizeof(texels));
    // A named stream that the loop below keeps adding to, one quad line a sprite, so it needs the
    // explicit close before the checker runs.
    std::ofstream scene(base + ".scene");
    scene << "clear 0 0 64 255\n"
          << "texture t 2 2 " << base << ".texture\n";
    constexpr int kSprites = 1000;
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < kSprites; ++i) {
      // 32 sprites to a row, two pixels apart: sprite 33 lands at (2, 2). The last, 999, is in row
      // 31 at (14, 62), and no two sprites overlap.
      const int x = (i % 32) * 2, y = (i / 32) * 2;
      // No two sprites share a tint: red repeats only after 256 sprites and blue after 200, so
      // both together only after 6400. Sprite 33 gets 197, 107, 222. A sprite drawn with another's
      // colour therefore shows up in the check.
      const int r = (i * 37) % 256, g = (i * 11) % 256, b = 255 - i % 200;
      GameObject& gameObject = world.Make("sprite");
      // The pivot is the sprite's centre, so adding 1 makes the two-pixel quad cover x to x + 2,
      // as the scene line says.
      gameObject.GetTransform()->SetPosition(Vector3f(x + 1.0f, y + 1.0f, 0));
      SpriteRenderer& renderer = world.Add<SpriteRenderer>(gameObject);
      renderer.SetMaterialCount(1);
      renderer.SetMaterial(material->GetInstanceID(), 0);
      renderer.SetSprite(sprite->GetInstanceID());
      renderer.SetColor(ColorRGBAf(r / 255.0f, g / 255.0f, b / 255.0f, 1));
      renderers.push_back(&renderer);
      scene << "quad t " << x << " " << y << " " << x + 2 << " " << y + 2 << " 0 0 1 1 " << r << " " << g << " " << b
            << " 255\n";
    }
    scene.close();

    device.BeginFrame();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(PixelToClipProjection());
    device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 64 / 255.0f, 1), 1.0f, 0);
    device.ResetFrameStats();
    const ChannelAssigns* channels = material->SetPass(0, GetDefaultPassContext(), 0);
    ASSERT_NE(channels, nullptr);
    {
      DrawCallBatcher batcher(nullptr);
      for (SpriteRenderer* renderer : renderers) {
        AABB unused;
        renderer->GetWorldAABB(unused);
        batcher.Add(*renderer, renderer->GetTransformInfo(), 0, channels, kPassAllowsBatching);
      }
      batcher.Flush();
    }
    EXPECT_EQ(device.GetFrameStats().GetCounters().draws.calls, 1);
    std::vector<uint8_t> pixels(kDeviceDisplaySize * kDeviceDisplaySize * 4, 0);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
    device.EndFrame();
    device.PresentFrame();
    std::ofstream(base + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base;
    EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    // One sprite serves all the renderers, so a single reference kept by any of the thousand draws
    // would raise this count above 1.
    EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1) << "every job gave its reference back";
  }
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
  SpriteRenderer::CleanupClass();
}

}  // namespace
