// Uploading a 100,000-vertex mesh to the recording device against memcpy of its vertex and index bytes
// (aim: at most 2x), and drawing a mesh renderer's record through its draw callback against a bare
// DrawBuffers of the same buffers (aim: at most 2x). Ours and the peer alternate repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace {

constexpr uint32_t kVertices = 100000;

Mesh* gMesh;
RecordingGfxDevice* gDevice;
std::vector<uint8_t>* gBytes;
RendererDrawQueue* gQueue;

void Upload(benchmark::State& state) {
  for (auto _ : state) {
    gMesh->SetStateFlags(static_cast<uint8_t>(gMesh->GetStateFlags() | Mesh::kVerticesDirty | Mesh::kIndicesDirty));
    gMesh->UploadToDevice();
    gDevice->ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
}

void Memcpy(benchmark::State& state) {
  std::vector<uint8_t> destination(gBytes->size());
  for (auto _ : state) {
    std::memcpy(destination.data(), gBytes->data(), gBytes->size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void NodeDraw(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(0, 0);
  for (auto _ : state) {
    MeshRenderNodeDraw(*gQueue, 0, channels, 0);
    gDevice->ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
}

void BareDraw(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(0, 0);
  MeshBuffers buffers;
  gMesh->GetMeshBuffers(buffers, 0x01, nullptr, false);
  const DrawBuffersRange range = gMesh->GetSubMeshForDrawing(0, false);
  for (auto _ : state) {
    gDevice->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                         channels);
    gDevice->ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per call, ours as a ratio of the peer's (aims: at most 2 each)\n");
  PrintRatioSpreadLine(reporter, "upload vs memcpy of its bytes", "upload/mesh", "upload/memcpy");
  PrintRatioSpreadLine(reporter, "record draw vs bare DrawBuffers", "draw/node", "draw/bare");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  gDevice = new RecordingGfxDevice;
  SetGfxDevice(gDevice);
  gMesh = new Mesh(kMemBaseObject, CreationMode::Register);
  if (!gMesh->ResizeVertices(kVertices, 0x0B)) {
    std::fprintf(stderr, "the mesh refused %u vertices\n", kVertices);
    return 1;
  }
  std::vector<int32_t> triangles;
  for (int32_t i = 0; i + 2 < 60000; i += 3) triangles.insert(triangles.end(), {i, i + 1, i + 2});
  gMesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
  gBytes = new std::vector<uint8_t>(gMesh->GetVertexData().GetDataSize() + gMesh->GetSharedData().m_IndexBuffer.size(), 1);
  gMesh->UploadToDevice();
  gQueue = new RendererDrawQueue;
  const int32_t node = gQueue->AppendRecord();
  const uint32_t offset = gQueue->AllocateData(sizeof(MeshRenderNodeData));
  gQueue->GetRecord(node).customDataOffset = static_cast<int32_t>(offset);
  gQueue->GetRecord(node).worldMatrix = Matrix4x4f::identity;
  *reinterpret_cast<MeshRenderNodeData*>(gQueue->GetData(offset)) = MeshRenderNodeData{
      gMesh->AcquireSharedMeshData(), nullptr, gMesh->AcquireSharedMeshRenderingData(), nullptr, 0, nullptr};
  gQueue->GetRecord(node).cleanup = &MeshRenderNodeCleanup;
  for (auto* b : {benchmark::RegisterBenchmark("upload/mesh", Upload), benchmark::RegisterBenchmark("upload/memcpy", Memcpy),
                  benchmark::RegisterBenchmark("draw/node", NodeDraw), benchmark::RegisterBenchmark("draw/bare", BareDraw)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
