// Geometry jobs beside the update jobs: 50 renderers (billboards, stretched, sorted, tinted and mesh
// particles) drawn by two cameras each frame while the frame's update jobs run in the job system's
// workers; the draws read the same bytes as the same frames run on one thread (the thread sanitizer's
// build watches the jobs); and the device's CPU fence after the geometry, which the next update waits on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Particles/ParticleDrawSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystemManager.h"

namespace particle_geometry_thread_test {

using namespace particle_draw_test;

class ParticleGeometryThreads : public ParticleRendererDraw {
 protected:
  void SetUp() override {
    ParticleRendererDraw::SetUp();
    m_OwnsManager = GetParticleSystemManagerPtr() == nullptr;
    if (m_OwnsManager) ParticleSystem::InitializeClass();
    Vector3f corners[4] = {{0, 0, 0}, {0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}};
    m_Mesh = NewRegisteredObject<Mesh>();
    m_Mesh->SetVertices(corners, 4);
    const int32_t triangles[] = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    EXPECT_TRUE(m_Mesh->SetTriangles(triangles, 12, 0));
  }
  void TearDown() override {
    if (Manager() != nullptr) Manager()->SyncJobs(true);
    ParticleRendererDraw::TearDown();
    DestroySingleObject(m_Mesh);
    if (m_OwnsManager) ParticleSystem::CleanupClass();
  }
  static ParticleSystemManager* Manager() { return GetParticleSystemManagerPtr(); }

  // 50 playing systems with renderers of every kind, spread in front of the cameras.
  std::vector<ParticleSystemRenderer*> MakeRenderers() {
    std::vector<ParticleSystemRenderer*> renderers;
    for (int i = 0; i < 50; ++i) {
      ParticleSystem* system = nullptr;
      ParticleSystemRenderer& renderer = MakeSystem(0, 0.0f, &system);
      system->GetGameObject().GetTransform()->SetPosition(Vector3f(static_cast<float>(i % 10) - 5.0f, static_cast<float>(i / 10) - 2.0f, 8.0f));
      system->Settings().randomSeed = static_cast<uint32_t>(500 + i);
      system->Settings().moveWithTransform = i % 2 == 0;
      system->m_Emission.rate.scalar = static_cast<float>(120 + 33 * (i % 7));
      system->m_Emission.rate.Refresh();
      system->Initial().gravityModifier = 0.2f;
      system->ResetSeeds();
      ParticleRendererSettings& settings = renderer.Settings();
      settings.renderMode = static_cast<uint16_t>(i % 5);
      settings.sortMode = static_cast<uint16_t>(i % 4);
      if (i % 3 == 0) {
        system->m_Color->enabled = true;
        system->m_Color->gradient.maxColor = ColorRGBA32(200, 100, 50, 255);
        system->m_Size->enabled = true;
        system->m_Size->curve.scalar = 1.5f;
      }
      if (settings.renderMode == kParticleRenderMesh) {
        renderer.SetMesh(0, m_Mesh->GetInstanceID());
        renderer.CacheMeshes();
      }
      system->Play(true);
      renderers.push_back(&renderer);
    }
    return renderers;
  }

  // Frames of an update beside two cameras' geometry and draws; the sum of every drawn vertex byte.
  double Run(bool jobs) {
    std::unique_ptr<ScopedJobSystem> workers;
    if (jobs) workers = std::make_unique<ScopedJobSystem>(4);
    std::vector<ParticleSystemRenderer*> renderers = MakeRenderers();
    Camera& near = MakeCamera();
    Camera& far = world->MakeCamera("far", 1);
    far.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 1, -6));
    ChannelAssigns channels = QuadChannels();
    std::vector<BatchInstance> instances(renderers.size());
    for (size_t i = 0; i < renderers.size(); ++i) instances[i].renderer = renderers[i];
    const BatchInstanceList list{instances.data(), static_cast<int32_t>(instances.size()), 0};
    std::vector<BaseRenderer*> bases(renderers.begin(), renderers.end());
    double digest = 0.0;
    for (int frame = 0; frame < 30; ++frame) {
      VBO().NewFrame(static_cast<uint16_t>(frame + 1));
      Manager()->BeginUpdateAll(1.0f / 30.0f);
      for (Camera* camera : {&near, &far}) {
        GetCameraManager()->SetCurrentCamera(camera);
        // The render loop's preparation: syncs the update jobs, then runs the geometry jobs.
        GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Invoke(bases.data(), static_cast<int>(bases.size()),
                                                                                    *camera);
        renderers[0]->RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
        const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
        for (size_t b = 0; b < bytes.size(); b += 4) {
          float value;
          std::memcpy(&value, bytes.data() + b, 4);
          if (value == value) digest += static_cast<double>(value) * static_cast<double>(1 + (b / 4) % 13);
        }
      }
      Manager()->EndUpdateAll();
    }
    return digest;
  }
  Mesh* m_Mesh = nullptr;
  bool m_OwnsManager = false;
};

TEST_F(ParticleGeometryThreads, FiftyRenderersInTwoCamerasBesideTheUpdateJobsDrawWhatOneThreadDraws) {
  const double alone = Run(false);
  world.reset();  // the old world's camera manager goes before the new one's is made
  world = std::make_unique<World>();
  const double inJobs = Run(true);
  EXPECT_NE(alone, 0.0);
  EXPECT_EQ(inJobs, alone);
}

// A device whose CPU fences are numbered, and which remembers the fences waited on.
class FencingDevice : public mesh_test::CapturingDevice {
 public:
  uint32_t InsertCPUFence() override { return ++inserted; }
  void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
  uint32_t inserted = 0;
  std::vector<uint32_t> waited;
};

TEST_F(ParticleGeometryThreads, TheNextUpdateWaitsForTheFenceAfterTheGeometryAndReusedGeometrySetsNone) {
  auto fencing = std::make_unique<FencingDevice>();
  SetGfxDevice(fencing.get());
  fencing->GetSystemMemoryDynamicVBO()->NewFrame(0);
  Camera& camera = MakeCamera();
  ParticleSystemRenderer& renderer = MakeSystem(10);
  BaseRenderer* list[] = {&renderer};
  auto prepare = [&] {
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Invoke(static_cast<void*>(list), 1, camera);
  };
  prepare();
  EXPECT_EQ(fencing->inserted, 1u);
  EXPECT_EQ(Manager()->GetGeometryFence(), 1u);
  EXPECT_TRUE(fencing->waited.empty());
  // The same camera again: the preparation's sync waits for the earlier geometry; that geometry is kept,
  // so no call is made and no fence set.
  prepare();
  EXPECT_EQ(fencing->waited, (std::vector<uint32_t>{1u}));
  EXPECT_EQ(fencing->inserted, 1u);
  EXPECT_EQ(Manager()->GetGeometryFence(), 0u);
  // A new frame's geometry sets the next fence, and the update waits for it before it writes.
  fencing->GetSystemMemoryDynamicVBO()->NewFrame(1);
  prepare();
  EXPECT_EQ(Manager()->GetGeometryFence(), 2u);
  Manager()->BeginUpdateAll(0.02f);
  EXPECT_EQ(fencing->waited, (std::vector<uint32_t>{1u, 2u})) << "the update waits for the geometry's fence first";
  EXPECT_EQ(Manager()->GetGeometryFence(), 0u);
  Manager()->EndUpdateAll();
  EXPECT_EQ(fencing->waited.size(), 2u) << "a cleared fence is not waited on again";
  SetGfxDevice(&device);
  world.reset();
}

}  // namespace particle_geometry_thread_test
