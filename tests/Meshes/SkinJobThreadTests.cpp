// Skin deformation jobs on job workers while the main thread edits the mesh they read (run under
// ThreadSanitizer in the threaded stage): each job reads the shared mesh data and blend frames of the
// frame that scheduled it, and writes that frame's vertices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/Jobs/JobTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Transform/Transform.h"

using namespace camera_test;

namespace {

constexpr uint32_t kVertices = 2000;

std::vector<Vector3f> Frame(int frame) {
  std::vector<Vector3f> positions;
  for (uint32_t v = 0; v < kVertices; ++v)
    positions.emplace_back(static_cast<float>(v), static_cast<float>(frame), 0.5f * static_cast<float>(v % 7));
  return positions;
}

TEST(SkinJobThreads, JobsDeformTheirFramesSnapshotWhileTheMainThreadEditsTheMesh) {
  ScopedJobSystem jobs(4);
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  device.Reset();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  SetGfxDevice(&device);
  BuildRenderingMessageTable([] { SkinnedMeshRenderer::InitializeClass(); });
  Mesh* mesh = NewRegisteredObject<Mesh>();
  {
    World world;
    skin_test::SkinnedMeshSpec spec;
    spec.positions = Frame(0);
    for (uint32_t v = 0; v < kVertices; ++v) spec.influences.push_back(BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    spec.bindPoses = {Matrix4x4f::identity};
    skin_test::BuildSkinnedMesh(*mesh, spec);
    // One blend channel moving vertex 0 along z by its weight / 100.
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    mesh->m_Shapes.channels.push_back(channel);
    mesh->m_Shapes.fullWeights.push_back(100);
    MeshBlendShape shape;
    shape.vertexCount = 1;
    mesh->m_Shapes.shapes.push_back(shape);
    BlendShapeVertex moved;
    moved.vertex = Vector3f(0, 0, 1);
    mesh->m_Shapes.vertices.push_back(moved);
    mesh->AfterLoad(0);

    GameObject& body = world.Make("body");
    GameObject& bone = world.Make("bone");
    bone.GetTransform()->SetParent(body.GetTransform(), false);
    bone.GetTransform()->SetLocalPosition(Vector3f(0, 0, 10));
    SkinnedMeshRenderer& renderer = world.Add<SkinnedMeshRenderer>(body);
    const int32_t bones[1] = {bone.GetTransform()->GetInstanceID()};
    renderer.SetBones(bones, 1);
    renderer.SetQuality(1);
    renderer.SetMesh(mesh->GetInstanceID());
    renderer.OnBecameVisible();

    for (int frame = 1; frame <= 40; ++frame) {
      renderer.SetBlendShapeWeight(0, static_cast<float>(frame));
      SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
      ASSERT_NE(renderer.GetGeometryJobHandle(), 0u);
      // While the job runs: new positions, the skin caches dropped, the blend frames rewritten.
      const std::vector<Vector3f> next = Frame(frame);
      mesh->SetVertices(next.data(), kVertices);
      mesh->ClearSkinCaches();
      mesh->m_Shapes.vertices[0].vertex = Vector3f(0, 0, -100);
      renderer.EndSkinGeometryJob();
      const std::vector<uint8_t> bytes = mesh_test::CapturingDevice::Bytes(renderer.GetSkinnedVertexBuffer());
      ASSERT_EQ(bytes.size(), kVertices * 12u);
      const std::vector<Vector3f> scheduled = Frame(frame - 1);
      for (uint32_t v = 0; v < kVertices; v += 97) {
        Vector3f got;
        std::memcpy(&got, bytes.data() + v * 12, 12);
        Vector3f want = scheduled[v] + Vector3f(0, 0, 10);
        if (v == 0) want.z += frame == 1 ? static_cast<float>(frame) / 100 : -100 * static_cast<float>(frame) / 100;
        ASSERT_EQ(got.x, want.x) << "vertex " << v << " of frame " << frame;
        ASSERT_EQ(got.y, want.y) << "vertex " << v << " of frame " << frame;
        ASSERT_NEAR(got.z, want.z, 1e-5) << "vertex " << v << " of frame " << frame;
      }
    }
  }
  DestroySingleObject(mesh);
  SetGfxDevice(previous);
}

// Renderers sharing one mesh: each one's job starts as soon as it is prepared, so workers read the shared
// data and write one renderer's buffer while the main thread still builds the next renderers' matrices.
TEST(SkinJobThreads, EveryRendererOfAFrameGetsItsOwnBonesWhileLaterOnesArePrepared) {
  ScopedJobSystem jobs(4);
  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  device.Reset();
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  SetGfxDevice(&device);
  BuildRenderingMessageTable([] { SkinnedMeshRenderer::InitializeClass(); });
  Mesh* mesh = NewRegisteredObject<Mesh>();
  {
    World world;
    skin_test::SkinnedMeshSpec spec;
    spec.positions = Frame(0);
    // Every vertex on bone 0 or bone 1, half and half by index.
    for (uint32_t v = 0; v < kVertices; ++v) spec.influences.push_back(BoneInfluence{{1, 0, 0, 0}, {int32_t(v % 2), 0, 0, 0}});
    spec.bindPoses = {Matrix4x4f::identity, Matrix4x4f::identity};
    skin_test::BuildSkinnedMesh(*mesh, spec);
    mesh->AfterLoad(0);

    constexpr int kRenderers = 12;
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<Transform*> bones;
    for (int r = 0; r < kRenderers; ++r) {
      GameObject& body = world.Make("body");
      int32_t ids[2];
      for (int b = 0; b < 2; ++b) {
        GameObject& bone = world.Make("bone");
        bone.GetTransform()->SetParent(body.GetTransform(), false);
        bones.push_back(bone.GetTransform());
        ids[b] = bone.GetTransform()->GetInstanceID();
      }
      SkinnedMeshRenderer& renderer = world.Add<SkinnedMeshRenderer>(body);
      renderer.SetBones(ids, 2);
      renderer.SetQuality(1);
      renderer.SetMesh(mesh->GetInstanceID());
      renderers.push_back(&renderer);
    }
    const std::vector<Vector3f> source = Frame(0);
    for (int frame = 1; frame <= 30; ++frame) {
      // Bone b of renderer r sits at (r, frame, b): a renderer skinned with another's matrices, or a
      // frame's job reading the previous frame's, lands somewhere else.
      for (int r = 0; r < kRenderers; ++r)
        for (int b = 0; b < 2; ++b)
          bones[static_cast<size_t>(2 * r + b)]->SetLocalPosition(
              Vector3f(static_cast<float>(r), static_cast<float>(frame), static_cast<float>(b)));
      for (SkinnedMeshRenderer* renderer : renderers) renderer->OnBecameVisible();
      SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
      for (int r = 0; r < kRenderers; ++r) {
        SkinnedMeshRenderer& renderer = *renderers[static_cast<size_t>(r)];
        ASSERT_NE(renderer.GetGeometryJobHandle(), 0u) << "renderer " << r;
        renderer.EndSkinGeometryJob();
        const std::vector<uint8_t> bytes = mesh_test::CapturingDevice::Bytes(renderer.GetSkinnedVertexBuffer());
        ASSERT_EQ(bytes.size(), kVertices * 12u);
        for (uint32_t v = 0; v < kVertices; v += 37) {
          Vector3f got;
          std::memcpy(&got, bytes.data() + v * 12, 12);
          const Vector3f want = source[v] + Vector3f(static_cast<float>(r), static_cast<float>(frame), static_cast<float>(v % 2));
          ASSERT_EQ(got, want) << "vertex " << v << " of renderer " << r << " in frame " << frame;
        }
      }
    }
  }
  DestroySingleObject(mesh);
  SetGfxDevice(previous);
}

}  // namespace
