// Stores read by other threads while the main thread writes: jobs holding a reference to a texture's
// pixel store or a sprite's render data keep seeing what they took while the owner unshares and
// rewrites its own copy.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// In each round the main thread takes the shared pointer, adds one reference per job, starts the
// jobs and then rewrites the owner's data while they read. A job compares what it sees with values
// noted before the rewrite, counts differences in an atomic, and drops its reference. Joining
// inside the round keeps captured locals alive and lets the next round start with no readers left.
constexpr int kJobs = 4;
constexpr int kRounds = 200;

class TextureShareThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
  }
  // The device is a member of the fixture, so the global pointer is put back before the fixture is
  // destroyed.
  void TearDown() override {
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }
  NullGfxDevice device;
  GfxDevice* previous = nullptr;
};

TEST_F(TextureShareThreads, JobsReadTheStoreTheyTookWhileTheOwnerWrites) {
  auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 0, 1, -1, nullptr));
  std::atomic<int> mismatches{0};
  for (int round = 0; round < kRounds; ++round) {
    SharedTextureData* taken = texture->GetTexData();
    // One byte can stand for the whole store, because it holds a single repeated value at the
    // start of a round.
    const uint8_t expected = taken->GetData()[0];
    std::vector<std::thread> jobs;
    for (int j = 0; j < kJobs; ++j) {
      // The reference is added before the thread exists. Otherwise the owner might see itself as
      // the sole holder and write into the store the job is about to read.
      taken->Retain();
      jobs.emplace_back([taken, expected, &mismatches] {
        for (int pass = 0; pass < 20; ++pass)
          for (size_t i = 0; i < 16 * 16 * 4; ++i)
            if (taken->GetData()[i] != expected) mismatches.fetch_add(1);
        ThreadSharedObject::Release(taken, kMemTexture);
      });
    }
    texture->UnshareData();
    // The store is fetched again, since after unsharing the texture may own a different one from
    // the one taken. 200 rounds stay below 256, so each round writes a new value.
    std::memset(texture->GetTexData()->GetData().data(), round & 0xFF, 16 * 16 * 4);
    for (std::thread& job : jobs) job.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
  DestroySingleObject(texture);
}

TEST_F(TextureShareThreads, JobsReadTheSpriteMeshTheyTookWhileUVsAreRewritten) {
  auto* texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
  ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, nullptr));
  auto* sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
  sprite->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 100);
  sprite->AfterLoad(4);
  std::atomic<int> mismatches{0};
  for (int round = 0; round < kRounds; ++round) {
    SharedSpriteRenderData* taken = sprite->GetRenderData().GetSharedRenderData();
    // The coordinates are copied before the rewrite. Jobs share this vector by reference, which is
    // sound because they only read it and are joined before it goes out of scope.
    std::vector<float> expected;
    for (const SpriteVertex& vertex : taken->vertices) expected.push_back(vertex.uv.x);
    std::vector<std::thread> jobs;
    for (int j = 0; j < kJobs; ++j) {
      taken->Retain();
      jobs.emplace_back([taken, &expected, &mismatches] {
        for (int pass = 0; pass < 50; ++pass)
          for (size_t v = 0; v < taken->vertices.size(); ++v)
            if (taken->vertices[v].uv.x != expected[v]) mismatches.fetch_add(1);
        ThreadSharedObject::Release(taken, kMemSprites);
      });
    }
    // Mirrored and back: every rewrite goes to a copy while the jobs hold the old data.
    sprite->GetRenderData().settingsRaw = (round % 2 == 0 ? 1u : 0u) << 2;
    // The flag alternates between 4 and 0, so each round really changes the coordinates and a job
    // reading rewritten data would notice.
    sprite->GetRenderData().UpdateUVs(true, Vector2f(0.5f, 0.5f), sprite->GetRect());
    for (std::thread& job : jobs) job.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
  // The sprite refers to the texture, so it is destroyed first.
  DestroySingleObject(sprite);
  DestroySingleObject(texture);
}

}  // namespace
