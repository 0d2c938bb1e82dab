// CPU skinning of 10,000 vertices (position, normal, tangent; four bones each) in vertices per second
// against memcpy of the same bytes (aim: at most 4x), and a frame of 100 visible skinned mesh renderers
// (deformed by geometry jobs on three workers, then drawn) against the same draws of meshes already in
// their skinned pose (aim: at most 1.5x). Ours and the peer alternate repetitions. Both frames draw
// through the null device: the recording device would format and keep a string per call, several per
// skinned renderer against one per posed draw, which is test machinery rather than work either frame
// must do. The set-up check counts the draws with the device's frame counters instead.
//
// The skinned renderer's rules make every visible enabled renderer skinned every frame, so no frame of
// skinned renderers can be the posed draws alone. A third row, frame/forced, does only what those rules
// force, in its fastest form we found: each bone's world matrix read from the same transforms and made a
// skin matrix (root inverse, world, bind pose), the same kernel over the same vertices shared by the same
// workers and this thread (the workers start on each renderer as soon as its matrices are in, with no
// job record, fence or buffer of its own), and the peer's draws. Anything less would leave out bones or vertices that must
// move this frame; our frame is printed against it as well as against the peer.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/Common/RatioReporter.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/SkinningKernels.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/SkinDeformation.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr uint32_t kKernelVertices = 10000;
constexpr int kBones = 16;
constexpr int kRenderers = 100;
constexpr uint32_t kRendererVertices = 600;

NullGfxDevice* gDevice;
Mesh* gKernelMesh;
std::vector<Matrix4x4f>* gMatrices;
std::vector<SkinnedMeshRenderer*>* gRenderers;
std::vector<Mesh*>* gPosed;

// What the forced frame reads and writes: per renderer its root and bone transforms, its skin matrices and
// its skinned vertices; the mesh all renderers share.
struct ForcedRenderer {
  Transform* root;
  std::vector<Transform*> bones;
  std::vector<Matrix4x4f> skin;
  std::vector<uint8_t> vertices;
};
std::vector<ForcedRenderer>* gForced;
Mesh* gSharedMesh;

// A skinned mesh of vertex count vertices in the split layout, each vertex on four of the bones.
Mesh* MakeSkinnedMesh(uint32_t vertices) {
  auto* mesh = new Mesh(kMemBaseObject, CreationMode::Register);
  mesh->AllocateInstanceID();
  mesh->GetWritableSharedData().m_Skin.resize_initialized(1);
  std::vector<Vector3f> positions, normals;
  std::vector<Vector4f> tangents;
  for (uint32_t v = 0; v < vertices; ++v) {
    const float a = 0.01f * static_cast<float>(v);
    positions.emplace_back(std::cos(a), 0.001f * static_cast<float>(v), std::sin(a));
    normals.emplace_back(std::cos(a), 0, std::sin(a));
    tangents.emplace_back(-std::sin(a), 0, std::cos(a), 1);
  }
  mesh->SetVertices(positions.data(), vertices);
  mesh->SetNormals(normals.data(), vertices);
  mesh->SetTangents(tangents.data(), vertices);
  SharedMeshData& shared = mesh->GetWritableSharedData();
  shared.m_Skin.resize_initialized(vertices);
  for (uint32_t v = 0; v < vertices; ++v)
    shared.m_Skin[v] = BoneInfluence{{0.4f, 0.3f, 0.2f, 0.1f},
                                     {int32_t(v % kBones), int32_t((v + 3) % kBones), int32_t((v + 7) % kBones), int32_t((v + 11) % kBones)}};
  for (int b = 0; b < kBones; ++b) shared.m_BindPose.push_back(BindPoseMatrix());
  for (BindPoseMatrix& pose : shared.m_BindPose) pose.SetIdentity();
  std::vector<int32_t> triangles;
  for (int32_t i = 0; i + 2 < static_cast<int32_t>(vertices); i += 3) triangles.insert(triangles.end(), {i, i + 1, i + 2});
  mesh->SetTriangles(triangles.data(), static_cast<uint32_t>(triangles.size()), 0);
  mesh->AfterLoad(0);
  return mesh;
}

void Skin(benchmark::State& state) {
  SkinMeshInfo* info = MakeSkinMeshInfo(*gKernelMesh, SkinRequest{gMatrices->data(), kBones, 4, nullptr, 0});
  std::vector<uint8_t> out(static_cast<size_t>(info->sourceStride) * kKernelVertices);
  info->destination = out.data();
  for (auto _ : state) {
    DeformSkinnedMesh(*info);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  FreeSkinMeshInfo(info);
  state.SetItemsProcessed(state.iterations() * kKernelVertices);
}

void Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(kKernelVertices) * 40;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kKernelVertices);
}

void SkinnedFrame(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(kShaderChannelVertex, 0);
  channels.Bind(kShaderChannelNormal, 2);
  for (auto _ : state) {
    for (SkinnedMeshRenderer* renderer : *gRenderers) renderer->OnBecameVisible();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    for (SkinnedMeshRenderer* renderer : *gRenderers) renderer->Render(0, &channels);
    gDevice->GetFrameStats().ResetFrame();
  }
  state.SetItemsProcessed(state.iterations() * kRenderers);
}

void PosedFrame(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(kShaderChannelVertex, 0);
  channels.Bind(kShaderChannelNormal, 2);
  for (auto _ : state) {
    for (Mesh* mesh : *gPosed) DrawMeshRaw(channels, *mesh, 0, nullptr);
    gDevice->GetFrameStats().ResetFrame();
  }
  state.SetItemsProcessed(state.iterations() * kRenderers);
}

struct ForcedSkin {
  const uint8_t* source;
  const BoneInfluence4* influences;
};

ForcedSkin gForcedSkin;
// How many renderers' skin matrices this frame has published: a claimed renderer is skinned once its
// matrices are in.
std::atomic<int> gForcedReady;

void SkinForcedRenderer(void*, unsigned index) {
  // A worker sharing its core with this thread gives the core back rather than spin it away.
  for (int spins = 0; gForcedReady.load(std::memory_order_acquire) <= static_cast<int>(index); ++spins)
    if (spins < 64)
      SpinWaitHint();
    else
      std::this_thread::yield();
  ForcedRenderer& renderer = (*gForced)[index];
  SkinVertices4Bones<kSkinPositionNormalTangent>(renderer.skin.data(), gForcedSkin.source,
                                                 gForcedSkin.source + kRendererVertices * 40, gForcedSkin.influences,
                                                 renderer.vertices.data());
}

// The workers start on the first renderer as soon as its matrices are in, while this thread builds the
// rest, and this thread joins them afterwards; no renderer waits for a later one's matrices.
void ForcedFrame(benchmark::State& state) {
  ChannelAssigns channels;
  channels.Bind(kShaderChannelVertex, 0);
  channels.Bind(kShaderChannelNormal, 2);
  gForcedSkin = ForcedSkin{gSharedMesh->GetVertexData().GetDataPtr(),
                           static_cast<const BoneInfluence4*>(gSharedMesh->GetSkinData(4))};
  const Matrix4x4f* bindPoses = gSharedMesh->GetBindPoses();
  for (auto _ : state) {
    gForcedReady.store(0, std::memory_order_relaxed);
    SharedJobForEach skin(&SkinForcedRenderer, nullptr, kRenderers);
    for (int r = 0; r < kRenderers; ++r) {
      ForcedRenderer& renderer = (*gForced)[r];
      Vector3f position;
      Quaternionf rotation;
      renderer.root->GetPositionAndRotation(position, rotation);
      Matrix4x4f rootInverse;
      rootInverse.SetTRInverse(position, rotation);
      for (int b = 0; b < kBones; ++b) renderer.bones[b]->CalculateLocalToWorld(renderer.skin[b]);
      MultiplyMatrixArrayWithBase4x4(rootInverse, renderer.skin.data(), bindPoses, renderer.skin.data(), kBones);
      gForcedReady.store(r + 1, std::memory_order_release);
    }
    skin.Finish();
    for (Mesh* mesh : *gPosed) DrawMeshRaw(channels, *mesh, 0, nullptr);
    gDevice->GetFrameStats().ResetFrame();
  }
  state.SetItemsProcessed(state.iterations() * kRenderers);
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per item, ours as a ratio of the peer's (aims: skinning at most 4, a frame at most 1.5)\n");
  PrintRatioSpreadLine(reporter, "4-bone CPU skinning vs memcpy of its bytes", "skin/cpu", "skin/memcpy");
  PrintRatioSpreadLine(reporter, "100 skinned renderers vs 100 posed meshes", "frame/skinned", "frame/posed");
  PrintRatioSpreadLine(reporter, "100 skinned renderers vs what skinning forces", "frame/skinned", "frame/forced");
  PrintRatioSpreadLine(reporter, "what skinning forces vs 100 posed meshes", "frame/forced", "frame/posed");

  RecordAim(reporter, "CPU skinning, 4 bones, 10,000 vertices", "<= 4", "skin/cpu", "skin/memcpy", "memcpy of the same bytes");
  RecordAim(reporter, "a frame of 100 skinned mesh renderers", "<= 1.5", "frame/skinned", "frame/posed",
            "the same draws of pre-skinned meshes");
}

bool MakeRenderers() {
  gRenderers = new std::vector<SkinnedMeshRenderer*>;
  gPosed = new std::vector<Mesh*>;
  gForced = new std::vector<ForcedRenderer>;
  Mesh* shared = gSharedMesh = MakeSkinnedMesh(kRendererVertices);
  for (int r = 0; r < kRenderers; ++r) {
    GameObject* body = CreateGameObjectWithHideFlags("body", true, 0, "Transform", nullptr);
    std::vector<int32_t> bones;
    ForcedRenderer& forced = gForced->emplace_back();
    forced.root = body->GetTransform();
    forced.skin.resize(kBones);
    forced.vertices.resize(static_cast<size_t>(kRendererVertices) * 40);
    for (int b = 0; b < kBones; ++b) {
      GameObject* bone = CreateGameObjectWithHideFlags("bone", true, 0, "Transform", nullptr);
      bone->GetTransform()->SetParent(body->GetTransform(), false);
      bone->GetTransform()->SetLocalPosition(Vector3f(0.1f * static_cast<float>(b), 0, 0));
      bones.push_back(bone->GetTransform()->GetInstanceID());
      forced.bones.push_back(bone->GetTransform());
    }
    auto* renderer = new SkinnedMeshRenderer(kMemBaseObject, CreationMode::Register);
    renderer->AllocateInstanceID();
    body->AddComponentInternal(renderer);
    renderer->AfterLoad(0);
    renderer->SetBones(bones.data(), kBones);
    renderer->SetQuality(4);
    renderer->SetMesh(shared->GetInstanceID());
    gRenderers->push_back(renderer);
    gPosed->push_back(MakeSkinnedMesh(kRendererVertices));
  }
  // The frame must skin and draw every renderer.
  ChannelAssigns channels;
  channels.Bind(kShaderChannelVertex, 0);
  for (SkinnedMeshRenderer* renderer : *gRenderers) renderer->OnBecameVisible();
  if (SkinnedMeshRenderer::GetVisibleSkinnedCount() != kRenderers) return false;
  gDevice->GetFrameStats().ResetFrame();
  SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
  for (SkinnedMeshRenderer* renderer : *gRenderers) renderer->Render(0, &channels);
  const int32_t draws = gDevice->GetFrameStats().GetCounters().draws.calls;
  gDevice->GetFrameStats().ResetFrame();
  return draws == kRenderers && (*gRenderers)[0]->GetSkinnedVertexBuffer() != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  CreateJobSystem(4);
  gDevice = new NullGfxDevice;
  SetGfxDevice(gDevice);
  gKernelMesh = MakeSkinnedMesh(kKernelVertices);
  gMatrices = new std::vector<Matrix4x4f>(kBones);
  for (int b = 0; b < kBones; ++b) (*gMatrices)[b].SetTRS(Vector3f(0.1f * b, 1, 2), Quaternionf::identity(), Vector3f(1, 1.5f, 0.5f));
  if (!MakeRenderers()) {
    std::fprintf(stderr, "the 100 skinned renderers were not all skinned and drawn\n");
    return 1;
  }
  for (auto* b : {benchmark::RegisterBenchmark("skin/cpu", Skin), benchmark::RegisterBenchmark("skin/memcpy", Memcpy),
                  benchmark::RegisterBenchmark("frame/skinned", SkinnedFrame),
                  benchmark::RegisterBenchmark("frame/posed", PosedFrame),
                  benchmark::RegisterBenchmark("frame/forced", ForcedFrame),})
    b->Unit(benchmark::kMicrosecond);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
