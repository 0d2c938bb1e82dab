// Uploading a 100,000-vertex mesh to the recording device against memcpy of its vertex and index bytes
// (aim: at most 2x), and drawing a mesh renderer's record through its draw callback against a bare
// DrawBuffers of the same buffers (aim: at most 2x). Ours and the peer alternate repetitions. Beside
// them, 64 small mesh renderers drawn as one dynamic batch on the null device against a plain loop that
// places the same vertices and shifts the same indices into one buffer (no aim: what the batch costs
// above the work it cannot avoid).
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
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/MeshRenderNode.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"

namespace {

// More vertices than a 16-bit index can reach; main keeps its triangles to the first 60,000, so
// the remaining vertices add to the upload without being drawn.
constexpr uint32_t kVertices = 100000;

// These objects are created in main and live until the process ends. gBytes is a stand-alone
// buffer as large as the mesh's vertex and index data together.
Mesh* gMesh;
RecordingGfxDevice* gDevice;
std::vector<uint8_t>* gBytes;
RendererDrawQueue* gQueue;

void Upload(benchmark::State& state) {
  for (auto _ : state) {
    // An upload is due only while the mesh is marked dirty, so both marks are set again on each
    // pass. They are combined with the present flags so that the others survive.
    gMesh->SetStateFlags(static_cast<uint8_t>(gMesh->GetStateFlags() | Mesh::kVerticesDirty | Mesh::kIndicesDirty));
    gMesh->UploadToDevice();
    // The recording device keeps the calls it receives. Dropping them on each pass stops the
    // record from growing with the iteration count; the draw benchmarks do the same, so both sides
    // of that ratio pay for it.
    gDevice->ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
}

void Memcpy(benchmark::State& state) {
  // Allocated outside the loop, so the peer is charged for the copy and not for memory.
  std::vector<uint8_t> destination(gBytes->size());
  for (auto _ : state) {
    std::memcpy(destination.data(), gBytes->data(), gBytes->size());
    // Together with the clobber below, this makes the compiler treat the copied bytes as used;
    // otherwise it could drop the memcpy.
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void NodeDraw(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(0, 0);
  for (auto _ : state) {
    // Record 0 is the one main appends to the new queue, with its node data already attached.
    MeshRenderNodeDraw(*gQueue, 0, channels, 0);
    gDevice->ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
}

void BareDraw(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(0, 0);
  MeshBuffers buffers;
  // The buffers and the range are fetched once before the loop, so the timed part is the
  // DrawBuffers call and the clearing of the record.
  gMesh->GetMeshBuffers(buffers, 0x01, nullptr, false);
  const DrawBuffersRange range = gMesh->GetSubMeshForDrawing(0, false);
  for (auto _ : state) {
    gDevice->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.declaration,
                         channels);
    gDevice->ClearCalls();
  }
  state.SetItemsProcessed(state.iterations());
}

// 64 renderers of 24 vertices make 1,536 vertices, which 16-bit indices can address in one buffer.
constexpr int kBatchRenderers = 64;
constexpr uint32_t kBatchVertices = 24;
Mesh* gSmallMesh;
NullGfxDevice* gQuietDevice;
std::vector<BatchInstance>* gBatch;

void BatchDraw(benchmark::State& state) {
  // The batch is drawn on the null device, so no call recording enters its time. The global device
  // is put back after the loop, because the other benchmarks work with the recording one.
  SetGfxDevice(gQuietDevice);
  ChannelAssigns channels;
  channels.Bind(0, 0);
  // The list borrows the array inside gBatch, which must not grow or move while the list is in
  // use.
  const BatchInstanceList list{gBatch->data(), kBatchRenderers, 1};
  for (auto _ : state) {
    (*gBatch)[0].renderer->RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
    // Moves the dynamic buffer on to a new frame after each batch, as a player's loop would, so
    // the batches of many iterations do not add up in one frame.
    gQuietDevice->BeginDynamicVBOFrame(0);
  }
  SetGfxDevice(gDevice);
  state.SetItemsProcessed(state.iterations() * kBatchRenderers);
}

// The work a dynamic batch cannot avoid: every vertex placed by its matrix, every index shifted.
void BatchPeer(benchmark::State& state) {
  std::vector<Vector3f> positions(kBatchVertices);
  // The mesh data is read once, and the outputs below get their full size up front, so the loop
  // does nothing but place vertices and shift indices.
  gSmallMesh->GetVertices(positions.data());
  dynamic_array<uint32_t> indices(kMemTempAlloc);
  gSmallMesh->GetIndices(0, indices);
  std::vector<Vector3f> vertexOut(kBatchVertices * kBatchRenderers);
  std::vector<uint16_t> indexOut(indices.size() * kBatchRenderers);
  for (auto _ : state) {
    size_t v = 0, i = 0;
    for (const BatchInstance& instance : *gBatch) {
      // The number of vertices already placed. For the third renderer it is 48, so its index 5
      // becomes 53; the largest result is 63 * 24 + 23 = 1,535, which fits in 16 bits.
      const uint16_t base = static_cast<uint16_t>(v);
      for (const Vector3f& p : positions) vertexOut[v++] = instance.worldMatrix.MultiplyPoint3(p);
      for (uint32_t index : indices) indexOut[i++] = static_cast<uint16_t>(index + base);
    }
    benchmark::DoNotOptimize(vertexOut.data());
    benchmark::DoNotOptimize(indexOut.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBatchRenderers);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per call, ours as a ratio of the peer's (aims: at most 2 each)\n");
  PrintRatioSpreadLine(reporter, "upload vs memcpy of its bytes", "upload/mesh", "upload/memcpy");
  PrintRatioSpreadLine(reporter, "record draw vs bare DrawBuffers", "draw/node", "draw/bare");
  PrintRatioSpreadLine(reporter, "dynamic batch of 64 vs placing their vertices", "batch/dynamic", "batch/peer");
  RecordAim(reporter, "mesh upload, 100,000 vertices", "<= 2", "upload/mesh", "upload/memcpy", "memcpy of its bytes");
  RecordAim(reporter, "mesh record draw (MeshRenderNodeDraw)", "<= 2", "draw/node", "draw/bare", "a bare DrawBuffers");
  // The dash stands where the other entries give a limit: this ratio is recorded without an aim.
  RecordAim(reporter, "dynamic batch of 64 small mesh renderers", "-", "batch/dynamic", "batch/peer",
            "a loop placing their vertices and indices");
}

// 64 renderers of a 24-vertex mesh at different places, as a render loop hands them to RenderMultiple.
bool MakeBatch() {
  gQuietDevice = new NullGfxDevice;
  // Made current before the small mesh is uploaded, so that its buffers belong to the device the
  // batch is drawn on.
  SetGfxDevice(gQuietDevice);
  gSmallMesh = new Mesh(kMemBaseObject, CreationMode::Register);
  // The renderers refer to the mesh by instance ID, so it needs one before SetSharedMesh below.
  gSmallMesh->AllocateInstanceID();
  std::vector<Vector3f> positions(kBatchVertices);
  for (uint32_t i = 0; i < kBatchVertices; ++i) positions[i] = Vector3f(static_cast<float>(i), static_cast<float>(i % 5), 1);
  gSmallMesh->SetVertices(positions.data(), kBatchVertices);
  std::vector<int32_t> triangles;
  // Overlapping triangles (0, 1, 2), (1, 2, 3) up to (21, 22, 23): 22 of them, or 66 indices per
  // renderer.
  for (int32_t i = 0; i + 2 < static_cast<int32_t>(kBatchVertices); ++i) triangles.insert(triangles.end(), {i, i + 1, i + 2});
  gSmallMesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
  gSmallMesh->UploadToDevice();
  gBatch = new std::vector<BatchInstance>;
  for (int r = 0; r < kBatchRenderers; ++r) {
    auto* renderer = new MeshRenderer(kMemBaseObject, CreationMode::Register);
    renderer->AllocateInstanceID();
    renderer->SetSharedMesh(gSmallMesh->GetInstanceID());
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Entry (0, 3) is the translation along x, so renderer 5 stands 5 units from the origin.
    matrix.Get(0, 3) = static_cast<float>(r);
    gBatch->push_back(BatchInstance{matrix, renderer, -1, 0, 0});
  }
  // The run must measure a batch, not renderers that draw nothing.
  ChannelAssigns channels;
  channels.Bind(0, 0);
  const BatchInstanceList list{gBatch->data(), kBatchRenderers, 1};
  (*gBatch)[0].renderer->RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
  // One chunk means the renderers were merged into a single draw. The size check expects 64 * 24 *
  // 12 = 18,432 bytes, at 12 bytes for a position of three floats, so a batch that left a renderer
  // out fails as well.
  const bool drawn = gQuietDevice->GetSystemMemoryDynamicVBO()->GetChunksDrawn() == 1 &&
                     gQuietDevice->GetSystemMemoryDynamicVBO()->GetLastDrawnVertices().size() ==
                         size_t{kBatchRenderers} * kBatchVertices * 12;
  // Restored whether or not the check passed, so main goes on with the recording device.
  SetGfxDevice(gDevice);
  return drawn;
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  gDevice = new RecordingGfxDevice;
  // Has to come before the mesh is made and uploaded, and before MakeBatch, which puts gDevice
  // back when it is done.
  SetGfxDevice(gDevice);
  gMesh = new Mesh(kMemBaseObject, CreationMode::Register);
  if (!gMesh->ResizeVertices(kVertices, 0x0B)) {
    std::fprintf(stderr, "the mesh refused %u vertices\n", kVertices);
    return 1;
  }
  std::vector<int32_t> triangles;
  // Steps by three, so the triangles share no vertices: 20,000 triangles and 60,000 indices, the
  // highest being 59,999.
  for (int32_t i = 0; i + 2 < 60000; i += 3) triangles.insert(triangles.end(), {i, i + 1, i + 2});
  gMesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
  // Sized after SetTriangles, so the index bytes are included and memcpy moves as much as the mesh
  // holds.
  gBytes = new std::vector<uint8_t>(gMesh->GetVertexData().GetDataSize() + gMesh->GetSharedData().m_IndexBuffer.size(), 1);
  // A first upload outside the timing, so the draw benchmarks have device buffers even when a
  // filter leaves the upload benchmark out.
  gMesh->UploadToDevice();
  gQueue = new RendererDrawQueue;
  const int32_t node = gQueue->AppendRecord();
  const uint32_t offset = gQueue->AllocateData(sizeof(MeshRenderNodeData));
  // The record keeps an offset into the queue's data, not a pointer; GetData turns it into an
  // address when it is needed.
  gQueue->GetRecord(node).customDataOffset = static_cast<int32_t>(offset);
  gQueue->GetRecord(node).worldMatrix = Matrix4x4f::identity;
  *reinterpret_cast<MeshRenderNodeData*>(gQueue->GetData(offset)) = MeshRenderNodeData{
      gMesh->AcquireSharedMeshData(), nullptr, gMesh->AcquireSharedMeshRenderingData(), nullptr, 0, nullptr};
  gQueue->GetRecord(node).cleanup = &MeshRenderNodeCleanup;
  if (!MakeBatch()) {
    std::fprintf(stderr, "the 64 mesh renderers were not drawn as one dynamic batch\n");
    return 1;
  }
  for (auto* b : {benchmark::RegisterBenchmark("upload/mesh", Upload), benchmark::RegisterBenchmark("upload/memcpy", Memcpy),
                  benchmark::RegisterBenchmark("draw/node", NodeDraw), benchmark::RegisterBenchmark("draw/bare", BareDraw),
                  benchmark::RegisterBenchmark("batch/dynamic", BatchDraw), benchmark::RegisterBenchmark("batch/peer", BatchPeer)})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
