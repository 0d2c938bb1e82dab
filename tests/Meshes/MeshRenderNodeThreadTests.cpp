// Jobs reading a mesh renderer's draw record while the main thread edits and destroys the mesh: they
// see the record's snapshot throughout, and every buffer is deleted once, after the record lets go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/MeshRenderNode.h"

using namespace camera_test;

namespace {

// Takes one draw record from a renderer, then lets three threads compare the record's vertex
// bytes, vertex buffer and index count with the values noted at the start, while the main thread
// edits the mesh fifty times and destroys it. The record lives in the queue's storage, so the
// threads must be joined before the queue is cleaned. The capturing device counts deletions by
// buffer, which shows when the record's buffers go and that none goes twice.
TEST(MeshRenderNodeThreads, JobsKeepTheRecordsSnapshotWhileTheMeshIsEditedAndDestroyed) {
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  device.Reset();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  SetGfxDevice(&device);
  BuildRenderingMessageTable([] {
    MeshFilter::InitializeClass();
    MeshRenderer::InitializeClass();
  });
  {
    World world;
    Mesh* mesh = NewRegisteredObject<Mesh>();
    std::vector<Vector3f> positions;
    for (int i = 0; i < 300; ++i) positions.emplace_back(static_cast<float>(i), 1.0f, 2.0f);
    mesh->SetVertices(positions.data(), 300);
    const uint32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    GameObject& gameObject = world.Make("threads");
    MeshRenderer& renderer = world.Add<MeshRenderer>(gameObject);
    renderer.SetSharedMesh(mesh->GetInstanceID());
    RendererDrawQueue queue;
    const int32_t node = renderer.AppendDrawRecord(queue, -1, -1, 0);
    // Both ASSERTs stand before the threads start. An early return with a thread still joinable
    // would end the process in std::thread's destructor.
    ASSERT_EQ(node, 0);
    // A reference into the queue's own storage, not a copy; it holds until Cleanup.
    const auto& data =
        *reinterpret_cast<const MeshRenderNodeData*>(queue.GetData(static_cast<uint32_t>(queue.GetRecord(node).customDataOffset)));
    // Copied before the first edit, so the threads have something to compare with that no edit can
    // reach.
    const std::vector<uint8_t> expected(data.sharedData->m_VertexData.GetDataPtr(),
                                        data.sharedData->m_VertexData.GetDataPtr() + data.sharedData->m_VertexData.GetDataSize());
    GfxBuffer* vertexBuffer = data.renderingData->GetVertexBuffer(0);
    GfxBuffer* indexBuffer = data.renderingData->GetIndexBuffer();

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> jobs;
    for (int j = 0; j < 3; ++j)
      jobs.emplace_back([&] {
        // The acquire load pairs with the release store below, which comes after the mesh is
        // destroyed, so the threads keep reading across the destruction too.
        while (!stop.load(std::memory_order_acquire)) {
          const VertexData& vertices = data.sharedData->m_VertexData;
          if (vertices.GetDataSize() != expected.size() ||
              std::memcmp(vertices.GetDataPtr(), expected.data(), expected.size()) != 0 ||
              data.renderingData->GetVertexBuffer(0) != vertexBuffer || data.sharedData->GetIndexCount() != 3)
            mismatches.fetch_add(1);
        }
      });
    std::vector<Vector3f> moved(300, Vector3f(9, 9, 9));
    for (int round = 0; round < 50; ++round) {
      mesh->SetVertices(moved.data(), 300);
      // Asking for the buffers after each edit brings the mesh's rendering data into the round as
      // well as its vertex array; 0x01 requests positions alone.
      MeshBuffers buffers;
      mesh->GetMeshBuffers(buffers, 0x01, nullptr, false);
    }
    DestroySingleObject(mesh);
    stop.store(true, std::memory_order_release);
    for (std::thread& job : jobs) job.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Uses count() because operator[] would insert an entry of zero, which the loop over the
    // deletions below would then report.
    EXPECT_EQ(device.deletions.count(vertexBuffer), 0u);
    queue.Cleanup();
    EXPECT_EQ(device.deletions[vertexBuffer], 1);
    EXPECT_EQ(device.deletions[indexBuffer], 1);
    for (const auto& [buffer, count] : device.deletions) EXPECT_EQ(count, 1);
  }
  SetGfxDevice(previous);
}

}  // namespace
