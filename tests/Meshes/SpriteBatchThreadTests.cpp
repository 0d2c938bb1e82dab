// Sprite batches written by geometry jobs on the job system's workers: 320 sprites (five full job
// blocks) over a few frames land in world space, sprite by sprite, in one draw, and every render data
// reference the jobs release on the workers is given back; the same batch through the client device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/Textures/Sprite.h"
#include "tests/GfxDevice/ThreadedClientSupport.h"

namespace {

TEST(SpriteBatchThreads, JobsOnWorkersWriteEverySpriteInPlaceAndReleaseTheirReferences) {
  ScopedJobSystem jobs(4);
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  device.Reset();
  SetGfxDevice(&device);
  camera_test::BuildRenderingMessageTable();
  SpriteRenderer::InitializeClass();
  std::vector<Sprite*> sprites;
  for (int i = 0; i < 2; ++i) {
    sprites.push_back(static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register)));
    // 2 x 2 units around the pivot, the second twice the size.
    sprites.back()->Initialize(nullptr, Rectf(0, 0, 2.0f * (i + 1), 2.0f * (i + 1)), Vector2f(0.5f, 0.5f), 0, 0,
                               Vector4f(0, 0, 0, 0), false, 1);
  }
  {
    camera_test::World world;
    constexpr int kSprites = 5 * SpriteRenderer::kSpritesPerJob;
    std::vector<BatchInstance> instances;
    for (int i = 0; i < kSprites; ++i) {
      SpriteRenderer& renderer = world.Add<SpriteRenderer>(world.Make("sprite"));
      renderer.SetSprite(sprites[i % 2]->GetInstanceID());
      Matrix4x4f at = Matrix4x4f::identity;
      at.Get(0, 3) = static_cast<float>(i);
      instances.push_back(BatchInstance{at, &renderer, -1, 0, 2});
    }
    ChannelAssigns channels;
    for (int c : {0, 2, 3}) channels.Bind(c, c);
    const BatchInstanceList list{instances.data(), kSprites, 1};
    SystemMemoryDynamicVBO& vbo = *device.GetSystemMemoryDynamicVBO();
    for (int frame = 0; frame < 4; ++frame) {
      vbo.NewFrame(static_cast<uint16_t>(frame));
      const int before = vbo.GetChunksDrawn();
      instances[0].renderer->RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
      ASSERT_EQ(vbo.GetChunksDrawn(), before + 1);
      const std::vector<uint8_t> vertices = vbo.GetLastDrawnVertices();
      const std::vector<uint16_t> indices = vbo.GetLastDrawnIndices();
      ASSERT_EQ(vertices.size(), size_t{kSprites} * 4 * 24);
      ASSERT_EQ(indices.size(), size_t{kSprites} * 6);
      for (int i = 0; i < kSprites; ++i) {
        Vector3f corner;
        std::memcpy(&corner, vertices.data() + size_t(i) * 4 * 24, 12);
        const float half = (i % 2) + 1.0f;
        ASSERT_EQ(corner, Vector3f(i - half, half, 0)) << "sprite " << i << ", frame " << frame;
        ASSERT_EQ(indices[size_t(i) * 6 + 5], i * 4 + 3);
      }
    }
    for (Sprite* sprite : sprites) EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1);
  }
  for (Sprite* sprite : sprites) DestroySingleObject(sprite);
  SpriteRenderer::CleanupClass();
  SetGfxDevice(previous);
}


TEST(SpriteBatchThreads, ABatchThroughTheClientDeviceRunsEachJobOnceAndGivesBackEveryReference) {
  // The client hands the jobs to the real device: whether they were given out is the real device's to
  // know, so the batch must not take them for refused and run them a second time itself.
  ScopedJobSystem jobs(2);
  threaded_test::BackEndScope backEnd;
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
  sprite->Initialize(nullptr, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 1);
  for (int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    auto* client = dynamic_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, flags));
    ASSERT_NE(client, nullptr);
    SetGfxDevice(client);
    camera_test::BuildRenderingMessageTable();
    SpriteRenderer::InitializeClass();
    {
      camera_test::World world;
      constexpr int kSprites = 2 * SpriteRenderer::kSpritesPerJob + 6;
      std::vector<BatchInstance> instances;
      for (int i = 0; i < kSprites; ++i) {
        SpriteRenderer& renderer = world.Add<SpriteRenderer>(world.Make("sprite"));
        renderer.SetSprite(sprite->GetInstanceID());
        instances.push_back(BatchInstance{Matrix4x4f::identity, &renderer, -1, 0, 2});
      }
      ChannelAssigns channels;
      for (int c : {0, 2, 3}) channels.Bind(c, c);
      const BatchInstanceList list{instances.data(), kSprites, 1};
      for (int frame = 0; frame < 3; ++frame) {
        instances[0].renderer->RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
        client->FinishRendering();
        EXPECT_EQ(sprite->GetRenderData().GetSharedRenderData()->GetRefCount(), 1) << "frame " << frame;
      }
    }
    SpriteRenderer::CleanupClass();
    SetGfxDevice(previous);
    DeleteObjectWithLabel(client, kMemGfxDevice);
  }
  DestroySingleObject(sprite);
}

}  // namespace
