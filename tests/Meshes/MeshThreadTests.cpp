// Threads holding a mesh's shared data while the main thread reads a stored mesh into it and edits it:
// they keep reading the snapshot they took, and the last release frees it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

// Checks that a held mesh snapshot stays the same byte for byte while the mesh is rewritten.
// Checksum folds the vertex bytes and then the index bytes into one order-dependent sum, which is
// taken before the threads start and then compared in a loop by four of them. The main thread
// rewrites the mesh in twenty rounds, raises the stop flag, joins the threads and then reads the
// mismatch count.
uint64_t Checksum(const SharedMeshData& data) {
  uint64_t sum = 0;
  const VertexData& vertices = data.m_VertexData;
  for (uint32_t i = 0; i < vertices.GetDataSize(); ++i) sum = sum * 31 + vertices.GetDataPtr()[i];
  for (uint8_t b : data.m_IndexBuffer) sum = sum * 31 + b;
  return sum;
}

TEST(MeshThreads, JobsHoldingTheSharedDataKeepTheirSnapshotWhileAFileIsReadIntoTheMesh) {
  Mesh source(kMemBaseObject, CreationMode::Register);
  std::vector<Vector3f> positions;
  for (int i = 0; i < 3000; ++i) positions.emplace_back(static_cast<float>(i), 2.0f * i, 0.0f);
  source.SetVertices(positions.data(), 3000);
  std::vector<int32_t> triangles;
  for (int i = 0; i + 2 < 3000; i += 3) triangles.insert(triangles.end(), {i, i + 1, i + 2});
  ASSERT_TRUE(source.SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0));
  const std::vector<uint8_t> stored = layout_test::ObjectBytes(source);

  Mesh mesh(kMemBaseObject, CreationMode::Register);
  const Vector3f first[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  mesh.SetVertices(first, 3);
  const uint64_t expected = Checksum(mesh.GetSharedData());

  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> jobs;
  for (int j = 0; j < 4; ++j) {
    // The reference is taken here, before the thread starts, so it predates the first rewrite;
    // taken inside the thread, it could pick up the new data.
    SharedMeshData* snapshot = mesh.AcquireSharedMeshData();
    jobs.emplace_back([snapshot, expected, &stop, &mismatches] {
      // Testing the flag last gives each job at least one comparison, even if it first runs after
      // the stop.
      do {
        if (Checksum(*snapshot) != expected) mismatches.fetch_add(1);
      } while (!stop.load(std::memory_order_acquire));
      ThreadSharedObject::Release(snapshot, kMemVertexData);
    });
  }
  for (int round = 0; round < 20; ++round) {
    ASSERT_FALSE(layout_test::ReadObject<StreamedReader>(stored, mesh).failed);
    mesh.SetVertices(positions.data(), 3000);
  }
  stop.store(true, std::memory_order_release);
  for (std::thread& job : jobs) job.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(mesh.GetVertexCount(), 3000u);
  // The four releases leave just the mesh's own reference.
  EXPECT_EQ(mesh.GetSharedData().GetRefCount(), 1);
}

}  // namespace
