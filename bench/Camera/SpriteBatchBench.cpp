// 10,000 sprites drawn as one batch on the null device (geometry jobs written on this thread, no job
// system) against its peer: one memcpy of the same vertex and index bytes into one chunk of the frame's
// dynamic buffer and one draw of it. Aim: at most 3 times the peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Sprite.h"

namespace {

// Draws one set of sprites through the batching path and compares it with copying ready-made bytes
// of the same size into a dynamic chunk. Main brings up the engine's classes and the null device,
// fills the shared batch and runs both benchmarks on it. It then destroys the objects and takes
// the engine down. Both loops open a new dynamic-buffer frame per iteration and count one batch as
// one item, so their times compare directly.
constexpr int kSprites = 10000;
// Bytes per vertex in the peer's copy. Four vertices per sprite make 960,000 bytes, and the chunk
// request and the byte array must use the same stride.
constexpr uint32_t kStride = 24;

// The sprite and renderers are plain pointers that this struct does not free; main destroys them
// before the class cleanup.
struct Batch {
  Sprite* sprite = nullptr;
  std::vector<SpriteRenderer*> renderers;
  std::vector<BatchInstance> instances;
  ChannelAssigns channels;
  std::vector<uint8_t> vertexBytes;
  std::vector<uint16_t> indexBytes;
};

Batch& TheBatch() {
  static Batch batch;
  return batch;
}

void BatchedSprites(benchmark::State& state) {
  Batch& batch = TheBatch();
  const BatchInstanceList list{batch.instances.data(), kSprites, 1};
  GfxDevice& device = GetGfxDevice();
  uint16_t frame = 0;
  for (auto _ : state) {
    device.GetDynamicVBO().NewFrame(++frame);
    // One renderer issues the draw for the whole list; each instance carries its own renderer and
    // matrix.
    batch.renderers[0]->RenderMultiple(const_cast<BatchInstanceList*>(&list), &batch.channels);
  }
  state.SetItemsProcessed(state.iterations());
}

void MemcpyOneDraw(benchmark::State& state) {
  Batch& batch = TheBatch();
  GfxDevice& device = GetGfxDevice();
  // 40,000 vertices still fit 16-bit indices, which end at 65,535; a sprite count above 16,384
  // would not.
  const uint32_t vertices = kSprites * 4, indices = kSprites * 6;
  uint16_t frame = 0;
  for (auto _ : state) {
    DynamicVBO& vbo = device.GetDynamicVBO();
    vbo.NewFrame(++frame);
    DynamicVBOChunk chunk;
    if (!vbo.GetChunk(kStride, vertices, indices, kPrimitiveTriangles, &chunk)) state.SkipWithError("no chunk");
    std::memcpy(chunk.vertices, batch.vertexBytes.data(), batch.vertexBytes.size());
    // The size counts 16-bit elements, so it is doubled to get bytes.
    std::memcpy(chunk.indices, batch.indexBytes.data(), batch.indexBytes.size() * 2);
    vbo.ReleaseChunk(chunk, vertices, indices);
    // 0x0D has bits 0, 2 and 3 set, the same channels that main binds, so the two must change
    // together.
    vbo.DrawChunk(chunk, batch.channels, 0x0D, nullptr, nullptr, 0);
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nSprite batches (aim: at most 3):\n");
  PrintRatioSpreadLine(reporter, "10,000 batched sprites, vs one memcpy and one draw", "sprites/batch", "sprites/memcpy");
  RecordAim(reporter, "10,000 batched sprites", "<= 3", "sprites/batch", "sprites/memcpy",
            "one memcpy of their bytes into a chunk and one draw");
}

}  // namespace

int main(int argc, char** argv) {
  // Memory comes first, and the classes must be registered before ProduceObject can create the
  // sprite and its renderers. The cleanup at the end runs roughly in reverse.
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  auto* device = new NullGfxDevice();
  SetGfxDevice(device);
  SpriteRenderer::InitializeClass();
  int result = 0;
  {
    Batch& batch = TheBatch();
    batch.sprite = static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register));
    batch.sprite->Initialize(nullptr, Rectf(0, 0, 2, 2), Vector2f(0.5f, 0.5f), 0, 0, Vector4f(0, 0, 0, 0), false, 1);
    for (int c : {0, 2, 3}) batch.channels.Bind(c, c);
    for (int i = 0; i < kSprites; ++i) {
      auto* renderer = static_cast<SpriteRenderer*>(ProduceObject(kClassIDSpriteRenderer, 0, kMemBaseObject, CreationMode::Register));
      // The renderer is given the sprite's instance ID, not a pointer, so the sprite has to be
      // created first.
      renderer->SetSprite(batch.sprite->GetInstanceID());
      batch.renderers.push_back(renderer);
      Matrix4x4f at = Matrix4x4f::identity;
      // Lays the sprites out 100 to a row: sprite 1234 goes to x 34, y 12.
      at.Get(0, 3) = static_cast<float>(i % 100);
      at.Get(1, 3) = static_cast<float>(i / 100);
      batch.instances.push_back(BatchInstance{at, renderer, -1, 0, 2});
    }
    batch.vertexBytes.assign(size_t{kSprites} * 4 * kStride, 1);
    batch.indexBytes.assign(size_t{kSprites} * 6, 0);
    // The values repeat 0 to 3, so every index is within the chunk's vertices.
    for (size_t i = 0; i < batch.indexBytes.size(); ++i) batch.indexBytes[i] = static_cast<uint16_t>(i % 4);
    // The default CPU time is enough here because both variants run on this thread.
    benchmark::RegisterBenchmark("sprites/batch", BatchedSprites);
    benchmark::RegisterBenchmark("sprites/memcpy", MemcpyOneDraw);
    result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
    // The renderers go before the sprite they refer to.
    for (SpriteRenderer* renderer : batch.renderers) DestroySingleObject(renderer);
    DestroySingleObject(batch.sprite);
  }
  SpriteRenderer::CleanupClass();
  // The global device is unset before the delete, so it never points at a freed object.
  SetGfxDevice(nullptr);
  delete device;
  CleanupAllClasses();
  CleanupStaticInitializers();
  return result;
}
