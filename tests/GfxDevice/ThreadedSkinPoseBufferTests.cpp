// GPU skin pose buffers through the client device, unthreaded and over the render thread's ring: the
// caller holds a proxy whose own capacity stays 0, the real device's buffer gets every bone matrix, a
// skinning request reaches it with the real buffers, and deleting the proxy deletes the real one.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/Threaded/ClientGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "tests/GfxDevice/ThreadedClientSupport.h"

namespace {

// Sends one create, update, skin and delete sequence through a client device, first unthreaded and
// then threaded, and checks what arrives at a recording back end. The factory hook leaves each
// back end it makes in a global, which lets the test inspect the real side while it drives the
// client side. The pose buffer keeps its matrices and the back end keeps each skinning request, so
// both can be compared after the calls. Under the threaded flag the commands may still be queued
// when a client call returns, so the test calls FinishRendering before it reads counters, requests
// or real buffers.
struct TestPoseBuffer : GPUSkinPoseBuffer {
  std::vector<Matrix4x4f> poses;
};

// A recording back end that keeps pose buffers of its own and what was skinned with them.
class PoseBackEnd : public threaded_test::RecordingBackEnd {
 public:
  GPUSkinPoseBuffer* CreateGPUSkinningPoseBuffer() override {
    ++created;
    return new TestPoseBuffer;
  }
  void DeleteGPUSkinningPoseBuffer(GPUSkinPoseBuffer* buffer) override {
    ++deleted;
    // The cast gives delete the type that was allocated in CreateGPUSkinningPoseBuffer, so the
    // matrices are freed with the buffer.
    delete static_cast<TestPoseBuffer*>(buffer);
  }
  void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int boneCount) override {
    auto* pose = static_cast<TestPoseBuffer*>(buffer);
    // Replaces the old contents, so the stored size equals the bone count of the latest update.
    pose->poses.assign(poses, poses + boneCount);
  }
  void SkinOnGPU(const VertexStream& source, GfxBuffer* sourceBuffer, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                 int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool runNow) override {
    // The initialiser is positional, so the fields of Skin must stay in the order of these
    // parameters. The pointers are kept for identity checks only.
    skins.push_back(Skin{source, sourceBuffer, poses, destination, vertexCount, bonesPerVertex, channelFlags, runNow});
  }
  struct Skin {
    VertexStream source;
    GfxBuffer* skinData;
    GPUSkinPoseBuffer* poses;
    GfxBuffer* destination;
    int vertexCount, bonesPerVertex;
    uint32_t flags;
    bool runNow;
  };
  int created = 0, deleted = 0;
  std::vector<Skin> skins;
};

// Overwritten by each device the hook makes, so the test picks it up straight after creating its
// client.
PoseBackEnd* gLastBackEnd = nullptr;
GfxDevice* MakePoseBackEnd(int) {
  gLastBackEnd = NewObjectWithLabel<PoseBackEnd>(kMemGfxDevice, __FILE__, __LINE__);
  return gLastBackEnd;
}

// Valid only for buffers that the client device made, since the cast is unchecked.
GfxBuffer* RealOf(GfxBuffer* proxy) { return static_cast<gfx_threaded::ThreadedBuffer*>(proxy)->real; }

TEST(ThreadedSkinPoseBuffer, BonesAndSkinRequestsReachTheRealBufferUnthreadedAndThreaded) {
  GfxBackEndHooks hooks;
  hooks.createGLESDevice = &MakePoseBackEnd;
  SetGfxBackEndHooks(hooks);
  for (int flags : {0, static_cast<int>(kGfxCreateThreaded)}) {
    SCOPED_TRACE(flags);
    auto* client = dynamic_cast<GfxDeviceClient*>(CreateClientGfxDevice(11, flags));
    ASSERT_NE(client, nullptr);
    PoseBackEnd& real = *gLastBackEnd;
    GPUSkinPoseBuffer* poses = client->CreateGPUSkinningPoseBuffer();
    ASSERT_NE(poses, nullptr);
    std::vector<Matrix4x4f> matrices(3, Matrix4x4f::identity);
    // Only the last bone differs from identity, so finding its translation shows that the copy ran
    // to the end of the array.
    matrices[2].SetTranslate(Vector3f(1, 2, 3));
    client->UpdateSkinPoseBuffer(poses, matrices.data(), 3);
    // Changed before FinishRendering, so a queued command still reading this array could store (9,
    // 9, 9) and fail the check for (1, 2, 3).
    matrices[2].SetTranslate(Vector3f(9, 9, 9));  // the client copied them
    GfxBuffer* source = client->CreateVertexBuffer();
    GfxBuffer* skin = client->CreateVertexBuffer();
    GfxBuffer* destination = client->CreateVertexBuffer();
    // Three separate buffers and distinct numbers make a swapped argument show up in the checks.
    client->SkinOnGPU(VertexStream{source, 40}, skin, poses, destination, 17, 2, 0x83, true);
    client->FinishRendering();

    EXPECT_EQ(poses->GetBoneCapacity(), 0) << "the proxy's own capacity";
    auto* proxy = static_cast<gfx_threaded::ThreadedGPUSkinPoseBuffer*>(poses);
    ASSERT_NE(proxy->real, nullptr);
    EXPECT_EQ(real.created, 1);
    const auto& stored = static_cast<TestPoseBuffer*>(proxy->real)->poses;
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].GetPosition(), Vector3f(1, 2, 3));
    ASSERT_EQ(real.skins.size(), 1u);
    const PoseBackEnd::Skin& request = real.skins[0];
    EXPECT_EQ(request.source.buffer, RealOf(source));
    EXPECT_EQ(request.source.stride, 40u);
    EXPECT_EQ(request.skinData, RealOf(skin));
    EXPECT_EQ(request.poses, proxy->real);
    EXPECT_EQ(request.destination, RealOf(destination));
    EXPECT_EQ(request.vertexCount, 17);
    EXPECT_EQ(request.bonesPerVertex, 2);
    EXPECT_EQ(request.flags, 0x83u);
    EXPECT_TRUE(request.runNow);

    client->DeleteGPUSkinningPoseBuffer(poses);
    for (GfxBuffer* buffer : {source, skin, destination}) client->DeleteBuffer(buffer);
    client->FinishRendering();
    EXPECT_EQ(real.deleted, 1);
    DeleteObjectWithLabel(client, kMemGfxDevice);
  }
  // Takes the pose back end's factory out again, so devices created by later tests do not use it.
  SetGfxBackEndHooks({});
}

}  // namespace
