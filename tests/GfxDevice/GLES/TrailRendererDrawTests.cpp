// Two scripted trails drawn on llvmpipe with the default sprite shader over a white texture: one
// recorded moving along x, one along y and half transparent, crossing it. Drawn one trail at a time and
// as one batch from their shared chunk, the frame must be numpy's picture (textured_quads_check.py): each
// trail a band of its width from its head to its second-oldest point, the oldest segment left out.
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Camera/CameraTestSupport.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/Transform/Transform.h"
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
using gles_test::PixelToClipProjection;
using gles_test::ReadBuiltinShaderText;
using gles_test::RunTexturedQuadsCheck;

// The two quads in the scene file follow from the paths. Trail a has its head at x 56 and its
// second-oldest point at x 24, and width 8 around y 32 gives 28 to 36. Trail b runs from y 60 back
// to y 18, and width 6 around x 40 gives 37 to 43. A changed path, width or colour has to be
// carried over to those quads by hand.
TEST(GLESTrailRenderer, TwoScriptedTrailsDrawNumpysPictureSinglyAndAsOneBatch) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  camera_test::BuildRenderingMessageTable([] { TrailRenderer::InitializeClass(); });
  std::vector<Object*> objects;
  {
    // The world belongs to this inner block, so it ends before the shader, material and texture
    // its trails use are destroyed below.
    camera_test::World world;
    auto* shader = static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(shader);
    shader->Reset();
    ASSERT_TRUE(shader->SetScript(
        EngineString(ReadBuiltinShaderText("Sprites-Default.shader").c_str())));
    Orvex::Material* material = Orvex::Material::CreateMaterial(shader, 0);
    objects.push_back(material);
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
    objects.push_back(texture);
    texture->Reset();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1, nullptr));
    // The texels are written in place, so the data is unshared first; 2 by 2 texels of four bytes
    // are the 16 bytes filled with 255.
    texture->UnshareData();
    std::memset(texture->GetTexData()->GetData().data(), 255, 16);
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");

    Camera& camera = world.MakeCamera("camera", 0);
    camera.SetWorldToCameraMatrix(Matrix4x4f::identity);
    GetCameraManager()->SetCurrentCamera(&camera);

    // The points lie at z 0.5, so the camera sees each segment from the side.
    auto makeTrail = [&](const Vector3f* path, float width, const ColorRGBA32& color) -> TrailRenderer& {
      GameObject& gameObject = world.Make("trail");
      // The object stands at the start of its path before the trail is added, so the origin cannot
      // become a recorded point.
      gameObject.GetTransform()->SetPosition(path[0]);
      TrailRenderer& trail = world.Add<TrailRenderer>(gameObject);
      trail.Reset();
      trail.SetStartWidth(width);
      trail.SetEndWidth(width);
      // All five colours are the same, as are the start and end widths, so a trail is one flat
      // band that a single quad can describe.
      for (int i = 0; i < 5; ++i) trail.SetColor(i, color);
      trail.SetMaterialCount(1);
      trail.SetMaterial(material->GetInstanceID(), 0);
      ShaderPropertySheet& sheet = trail.GetOrCreateCustomProperties();
      sheet.SetTextureID(mainTex.index, static_cast<int32_t>(texture->GetTextureID()), kTexDim2D);
      // The hash is computed after the last change to the sheet, so that it matches the texture
      // just set.
      sheet.ComputeHash();
      return trail;
    };
    const Vector3f alongX[4] = {Vector3f(8, 32, 0.5f), Vector3f(24, 32, 0.5f), Vector3f(40, 32, 0.5f), Vector3f(56, 32, 0.5f)};
    const Vector3f alongY[5] = {Vector3f(40, 4, 0.5f), Vector3f(40, 18, 0.5f), Vector3f(40, 32, 0.5f), Vector3f(40, 46, 0.5f),
                                Vector3f(40, 60, 0.5f)};
    TrailRenderer& a = makeTrail(alongX, 8, ColorRGBA32(255, 64, 0, 255));
    TrailRenderer& b = makeTrail(alongY, 6, ColorRGBA32(0, 128, 255, 128));
    // Each object records every point but its last position, where its head is when the frame draws.
    for (int step = 0; step < 4; ++step) {
      GetFrameClock().frameTime = 0.1 * step;
      // Trail a stands still in step 3, and a trail that has not moved records no new point; that
      // is why it has 3 points below and b has 4.
      if (step < 3) a.GetGameObject().GetTransform()->SetPosition(alongX[step]);
      b.GetGameObject().GetTransform()->SetPosition(alongY[step]);
      ProcessPendingRendererUpdates(true);
    }
    // No renderer update follows these two moves, so the point counts stay as they are while the
    // heads go to x 56 and y 60.
    a.GetGameObject().GetTransform()->SetPosition(alongX[3]);
    b.GetGameObject().GetTransform()->SetPosition(alongY[4]);
    ASSERT_EQ(a.GetPointCount(), 3);
    ASSERT_EQ(b.GetPointCount(), 4);

    const std::string base = testing::TempDir() + "gles_trails_" + std::to_string(getpid());
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the check reads it. The process ID in the name keeps test processes running side by
    // side apart.
    std::ofstream(base + ".texture", std::ios::binary).write(reinterpret_cast<const char*>(white), 16);
    std::ofstream(base + ".scene") << "clear 0 0 64 255\n"
                                   << "texture w 2 2 " << base << ".texture\n"
                                   << "quad w 24 28 56 36 0 0 1 1 255 64 0 255\n"
                                   << "quad w 37 18 43 60 0 0 1 1 0 128 255 128\n";

    int frameIndex = 0;
    // The ASSERT macros need a function returning void, so the pixels come back through the
    // reference. Both frames share the same set-up and differ only in how the trails are
    // submitted.
    auto drawFrame = [&](bool batched, std::vector<uint8_t>& pixels) {
      device.BeginFrame();
      device.BeginDynamicVBOFrame(++frameIndex);
      device.SetViewMatrix(Matrix4x4f::identity);
      device.SetProjectionMatrix(PixelToClipProjection());
      device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 64 / 255.0f, 1), 1.0f, 0);
      device.ResetFrameStats();
      const ChannelAssigns* channels = material->SetPass(0, GetDefaultPassContext(), 0);
      ASSERT_NE(channels, nullptr);
      if (batched) {
        BaseRenderer* visible[2] = {&a, &b};
        // RenderMultiple draws from geometry the trails share, so the callback for trails is run
        // first, with both renderers in the order they have in the batch. That order matters, as
        // the half transparent b is blended over a.
        GetGlobalCallbacks().RendererTypeCallbacks[kRendererTrail].Invoke(static_cast<void*>(visible), 2, camera);
        BatchInstance instances[2] = {};
        instances[0].renderer = &a;
        instances[1].renderer = &b;
        BatchInstanceList list{instances, 2, 0};
        a.RenderMultiple(&list, channels);
      } else {
        a.Render(0, channels);
        b.Render(0, channels);
      }
      pixels.assign(kDeviceDisplaySize * kDeviceDisplaySize * 4, 0);
      ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
      device.EndFrame();
      device.PresentFrame();
    };
    std::vector<uint8_t> single, batched;
    drawFrame(false, single);
    // Each frame resets the statistics after its clear, so the count has to be read before the
    // next frame is drawn.
    const int32_t singleCalls = device.GetFrameStats().GetCounters().draws.calls;
    drawFrame(true, batched);
    const int32_t batchedCalls = device.GetFrameStats().GetCounters().draws.calls;
    // The batch is one draw of the chunk with a range per trail; GL draws each strip range on its own.
    EXPECT_EQ(singleCalls, 2);
    EXPECT_EQ(batchedCalls, 2);
    EXPECT_TRUE(single == batched) << "the batched frame differs from the frame drawn one trail at a time";
    std::ofstream(base + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(batched.data()), static_cast<std::streamsize>(batched.size()));
    EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base;
    // The second check reuses the texture and scene files and overwrites only the picture, so the
    // first check must have finished by now.
    std::ofstream(base + ".rgba", std::ios::binary)
        .write(reinterpret_cast<const char*>(single.data()), static_cast<std::streamsize>(single.size()));
    EXPECT_EQ(RunTexturedQuadsCheck(base), "") << base << " (drawn singly)";
    EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // Objects go in the reverse order of their creation: texture, material, and last the shader the
  // material was made from.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) DestroySingleObject(*it);
  TrailRenderer::CleanupClass();
  // The frame clock is global and was moved by the steps above, so it is put back to its initial
  // state for the tests that follow.
  GetFrameClock() = FrameClock();
}

}  // namespace
