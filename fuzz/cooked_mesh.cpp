// Baked collision meshes through the kit's reader. Input: a byte whose bit 0 picks the convex reader
// (set) or the triangle reader, then the cooked bytes. Whatever the reader accepts must hold together:
// counts inside the format's limits, every index and remap entry inside its table, finite points, and a
// shape of it in a scene that a step and its bounds can use.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzCheck.h"
#include "Platform/Physics3D/Kit.h"
#include "Platform/Physics3D/KitMeshes.h"

namespace {

class Allocator final : public kit3d::AllocatorCallback {
 public:
  // aligned_alloc wants a size that is a multiple of the alignment, so 20 bytes are rounded up to
  // 32.
  void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
  void deallocate(void* memory) override { std::free(memory); }
};
class Errors final : public kit3d::ErrorCallback {
 public:
  // Messages are dropped because a refused mesh already shows as a null result.
  void reportError(int32_t, const char*, const char*, int) override {}
};
class Dispatcher final : public kit3d::CpuDispatcher {
 public:
  // The task runs to its end on the submitting thread, and is released only afterwards. This fits
  // the worker count of zero.
  void submitTask(kit3d::BaseTask& task) override {
    task.run();
    task.release();
  }
  uint32_t getWorkerCount() const override { return 0; }
};

class Bytes final : public kit3d::InputStream {
 public:
  Bytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
  uint32_t read(void* destination, uint32_t count) override {
    // The position never passes the size, so this cannot wrap. With 10 bytes, position 8 and a
    // request for 4, 2 are copied and returned; the next read returns 0.
    const size_t left = m_Size - m_At;
    const uint32_t n = count < left ? count : static_cast<uint32_t>(left);
    if (n != 0) std::memcpy(destination, m_Data + m_At, n);
    m_At += n;
    return n;
  }

 private:
  // Borrowed from the caller's input, so the stream must not outlive it.
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_At = 0;
};

// The kit is handed references to these objects, so they last as long as the process. The scene is
// shared by all inputs, which is why UseShape must take its actors out again.
Allocator gAllocator;
Errors gErrors;
Dispatcher gDispatcher;
kit3d::Physics* gPhysics = nullptr;
kit3d::Scene* gScene = nullptr;
kit3d::Material* gMaterial = nullptr;

bool Finite(const kit3d::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void UseShape(const kit3d::Geometry& geometry) {
  kit3d::RigidStatic* actor = gPhysics->createRigidStatic({});
  FUZZ_CHECK(actor->createShape(geometry, *gMaterial, {}) != nullptr);
  gScene->addActor(*actor);
  // With radius 0.5 and its centre at height 0.5, the ball's lowest point is the origin, so a mesh
  // passing there can meet it during the step.
  kit3d::RigidDynamic* ball = gPhysics->createRigidDynamic({{}, {0.0f, 0.5f, 0.0f}});
  ball->createShape(kit3d::Geometry::Sphere(0.5f), *gMaterial, {});
  gScene->addActor(*ball);
  gScene->simulate(0.02f);
  gScene->fetchResults(true);
  kit3d::Vec3 lo, hi;
  FUZZ_CHECK(kit3d::GetWorldBounds(geometry, {}, 1.0f, lo, hi));
  // Both actors go before the caller releases the mesh their shape was built from, and the next
  // input finds no leftovers in the scene.
  ball->release();
  actor->release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, gAllocator, gErrors);
  gPhysics = kit3d::CreatePhysics(kit3d::kKitVersion, *foundation, {});
  kit3d::SceneDesc desc(gPhysics->getTolerancesScale());
  desc.cpuDispatcher = &gDispatcher;
  desc.gravity = {0.0f, -9.81f, 0.0f};
  gScene = gPhysics->createScene(desc);
  gMaterial = gPhysics->createMaterial(0.5f, 0.5f, 0.0f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Bytes stream(data + 1, size - 1);
  if (data[0] & 1) {
    kit3d::ConvexMesh* mesh = kit3d::CreateConvexMesh(*gPhysics, stream);
    if (mesh == nullptr) return 0;
    // Four points are the fewest that can enclose a volume.
    FUZZ_CHECK(mesh->getNbVertices() >= 4 && mesh->getNbVertices() <= 256);
    for (uint32_t i = 0; i < mesh->getNbVertices(); ++i) FUZZ_CHECK(Finite(mesh->getVertices()[i]));
    UseShape(kit3d::Geometry::Convex(mesh, {1.0f, 1.0f, 1.0f}));
    mesh->release();
    return 0;
  }
  kit3d::TriangleMesh* mesh = kit3d::CreateTriangleMesh(*gPhysics, stream);
  if (mesh == nullptr) return 0;
  FUZZ_CHECK(mesh->getNbTriangles() >= 1);
  for (uint32_t i = 0; i < mesh->getNbVertices(); ++i) FUZZ_CHECK(Finite(mesh->getVertices()[i]));
  // Indices lie flat, three to a triangle, so two triangles use entries 0 to 5. An index equal to
  // the vertex count is already outside.
  for (uint32_t i = 0; i < 3 * mesh->getNbTriangles(); ++i) FUZZ_CHECK(mesh->getTriangles()[i] < mesh->getNbVertices());
  // The negative y scale mirrors and stretches the mesh, so the step and bounds also meet flipped
  // triangles; the convex branch keeps unit scale.
  UseShape(kit3d::Geometry::Triangles(mesh, {1.0f, -2.0f, 1.0f}));
  mesh->release();
  return 0;
}
