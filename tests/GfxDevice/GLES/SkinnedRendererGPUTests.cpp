// The skinned mesh renderer on the OpenGL ES device with GPU skinning on: the frame's update skins it by
// transform feedback into its own buffer, with what the CPU deformation writes; blend shapes keep it on
// the CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "GfxDevice/GLES/DeviceTestSupport.h"
#include "Meshes/SkinnedMeshTestSupport.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"
#include "Runtime/GfxDevice/GLES/TranslateTablesGLES.h"
#include "Runtime/Meshes/SkinDeformation.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"

namespace {

using skin_test::BuildSkinnedMesh;
using skin_test::SkinnedMeshSpec;

// The buffer must be a DrawBufferGLES, as the cast is not checked. The bytes are copied out before
// the unmap, after which the mapped pointer is no longer valid. A missing data buffer or a failed
// mapping gives an empty vector, which the caller's size check reports.
std::vector<uint8_t> ReadBack(GfxDeviceGLES& device, GfxBuffer* buffer, size_t bytes) {
  DataBufferGLES* data = static_cast<DrawBufferGLES*>(buffer)->GetDataBuffer();
  if (data == nullptr) return {};
  std::vector<uint8_t> out(bytes);
  ApiLayerGLES& api = device.Api();
  const void* mapped = api.MapBufferRange(data->GetName(), kGLBufferArray, 0, bytes, GL_MAP_READ_BIT);
  if (mapped == nullptr) return {};
  std::memcpy(out.data(), mapped, bytes);
  api.UnmapBuffer(data->GetName(), kGLBufferArray);
  return out;
}

TEST(SkinnedRendererOnGLES, TheFramesGPUSkinWritesWhatTheCPUWouldAndBlendShapesStayOnTheCPU) {
  gles_test::DeviceFixture gl;
  ASSERT_TRUE(gl.ok) << gl.error;
  PlayerSettings settings(kMemBaseObject, CreationMode::Register);
  settings.Reset();
  settings.gpuSkinning = true;
  // The manager slot gets the address of a local object, so it is set back to null at the end,
  // before settings goes out of scope.
  SetManagerInContext(kManagerSlotPlayerSettings, &settings);
  Mesh* mesh = NewRegisteredObject<Mesh>();
  {
    camera_test::World world;
    SkinnedMeshSpec spec;
    for (int v = 0; v < 12; ++v) {
      // The vertices climb a helix: vertex 2 has the angle 1 and sits at (0.540, 0.5, 0.841).
      // Normals point outwards and tangents run at right angles to them, both with length one.
      const float a = 0.5f * static_cast<float>(v);
      spec.positions.emplace_back(std::cos(a), static_cast<float>(v) * 0.25f, std::sin(a));
      spec.normals.emplace_back(std::cos(a), 0.0f, std::sin(a));
      spec.tangents.emplace_back(-std::sin(a), 0.0f, std::cos(a), 1.0f);
      // The heavier weight alternates between the bones: vertex 2 follows bone 0 by 0.7 and bone 1
      // by 0.3, vertex 3 the other way round.
      spec.influences.push_back(BoneInfluence{{0.7f, 0.3f, 0, 0}, {v % 2, (v + 1) % 2, 0, 0}});
    }
    spec.bindPoses = {skin_test::TranslationMatrix(0, 0, 0), skin_test::TranslationMatrix(0, -1, 0)};
    BuildSkinnedMesh(*mesh, spec);
    // One channel without shape data is enough to give the later SetBlendShapeWeight an index 0.
    // While its weight is untouched, the mesh must still be skinned on the GPU.
    mesh->m_Shapes.channels.resize_initialized(1);
    mesh->AfterLoad(0);

    GameObject& body = world.Make("body");
    GameObject& b0 = world.Make("b0");
    GameObject& b1 = world.Make("b1");
    b0.GetTransform()->SetParent(body.GetTransform(), false);
    b1.GetTransform()->SetParent(body.GetTransform(), false);
    b1.GetTransform()->SetLocalPosition(Vector3f(0.5f, 1.0f, 0.0f));
    // The uneven scale makes the bone's effect on normals differ from a plain rotation. For bone 1
    // alone, y = 2 becomes (2 - 1) * 0.5 + 1 = 1.5.
    b1.GetTransform()->SetLocalScale(Vector3f(1.5f, 0.5f, 1.0f));
    SkinnedMeshRenderer& renderer = world.Add<SkinnedMeshRenderer>(body);
    const int32_t bones[2] = {b0.GetTransform()->GetInstanceID(), b1.GetTransform()->GetInstanceID()};
    renderer.SetBones(bones, 2);
    renderer.SetQuality(2);
    renderer.SetMesh(mesh->GetInstanceID());
    ASSERT_NE(renderer.GetGPUSkinPoseBuffer(), nullptr);

    // What the CPU writes for this pose.
    SkinMeshInfo* cpu = renderer.PrepareSkin(SkinnedMeshRenderer::kPrepareKeepVertexBuffer);
    ASSERT_NE(cpu, nullptr);
    const size_t bytes = static_cast<size_t>(cpu->sourceStride) * static_cast<size_t>(cpu->vertexCount);
    std::vector<uint8_t> expected(bytes);
    // The reference result goes to memory of the test's own, sized as stride times vertex count,
    // so it stays clear of the renderer's vertex buffer that the GPU run fills next.
    cpu->destination = expected.data();
    DeformSkinnedMesh(*cpu);
    FreeSkinMeshInfo(cpu);

    SkinMeshInfo* gpu = renderer.PrepareSkin(SkinnedMeshRenderer::kPrepareAllowGPU);
    ASSERT_NE(gpu, nullptr);
    EXPECT_TRUE(gpu->useGPU);
    EXPECT_EQ(renderer.GetSkinnedVertexBuffer()->GetUsageMode(), 3);
    // Unlike the other two infos, this one is handed to StartSkin and is not freed by the test.
    renderer.StartSkin(gpu, true);
    EXPECT_EQ(renderer.GetGeometryJobHandle(), 0u) << "no CPU job";
    const std::vector<uint8_t> got = ReadBack(*gl.device, renderer.GetSkinnedVertexBuffer(), bytes);
    // An empty read-back stops here, before the loop would read past its end.
    ASSERT_EQ(got.size(), bytes);
    for (size_t f = 0; f < bytes / 4; ++f) {
      float want, have;
      std::memcpy(&want, expected.data() + 4 * f, 4);
      std::memcpy(&have, got.data() + 4 * f, 4);
      // The tolerance is absolute up to a magnitude of 1 and relative above it: a value of 4 may
      // be off by 4e-5.
      ASSERT_NEAR(have, want, 1e-5 * std::max(1.0f, std::fabs(want))) << "float " << f;
    }

    // The same call with the same flag now has to refuse the GPU, the non-zero weight being the
    // only thing that changed.
    renderer.SetBlendShapeWeight(0, 50);
    SkinMeshInfo* blended = renderer.PrepareSkin(SkinnedMeshRenderer::kPrepareAllowGPU);
    ASSERT_NE(blended, nullptr);
    EXPECT_FALSE(blended->useGPU) << "blend shapes are applied on the CPU";
    FreeSkinMeshInfo(blended);
  }
  // The renderer went away with the world's block, so nothing in the test still draws this mesh.
  DestroySingleObject(mesh);
  SetManagerInContext(kManagerSlotPlayerSettings, nullptr);
}

}  // namespace
