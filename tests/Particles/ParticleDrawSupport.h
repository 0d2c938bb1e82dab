#pragma once
// The particle renderer on the recording device for the tests: a 256x256 screen, the renderer class
// started, systems of particles set by hand with their renderers, a camera at the origin, and the
// frame's dynamic chunk read back.
#include <gtest/gtest.h>

#include <memory>

#include "Camera/CameraTestSupport.h"
#include "Meshes/MeshTestDevice.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Settings/ScreenManager.h"

namespace particle_draw_test {

using namespace camera_test;

inline ChannelAssigns QuadChannels() {
  ChannelAssigns channels;
  for (int c = 0; c < 8; ++c)
    if ((particle_geometry::kQuadVertexChannels >> c & 1) != 0) channels.Bind(c, c);
  return channels;
}

// A 256x256 screen, so that the cameras' far planes have a width and the size limits a scale.
class SquareScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 256; }
  int32_t GetHeight() const override { return 256; }
};

class ParticleRendererDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    savedScreen = gScreenManager;
    gScreenManager = &screen;
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    device.Reset();
    device.expectOneRange = false;
    SetGfxDevice(&device);
    BuildRenderingMessageTable([] { ParticleSystemRenderer::InitializeClass(); });
    world = std::make_unique<World>();
    VBO().NewFrame(0);
  }
  void TearDown() override {
    world.reset();
    ParticleSystemRenderer::CleanupClass();
    device.expectOneRange = true;
    SetGfxDevice(previous);
    gScreenManager = savedScreen;
  }

  // A world-space system of `count` particles on a line in front of a camera at the origin, with its renderer.
  ParticleSystemRenderer& MakeSystem(uint32_t count, float x = 0.0f, ParticleSystem** made = nullptr) {
    GameObject& object = world->Make("system");
    ParticleSystem& system = world->Add<ParticleSystem>(object);
    if (made != nullptr) *made = &system;
    system.Settings().moveWithTransform = false;
    ParticleArrays& particles = system.Particles();
    particles.Resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      particles.position[i] = Vector3f(x + 0.001f * static_cast<float>(i), 0.5f, 2.0f + 0.0001f * static_cast<float>(i));
      particles.velocity[i] = Vector3f(0, 0, 0);
      particles.animatedVelocity[i] = Vector3f(0, 0, 0);
      particles.rotationZ[i] = 0.0f;
      particles.size[i] = 0.1f;
      particles.color[i] = ColorRGBA32(static_cast<uint8_t>(i), 10, 20, 255);
    }
    ParticleSystemRenderer& renderer = world->Add<ParticleSystemRenderer>(object);
    return renderer;
  }
  Camera& MakeCamera() {
    Camera& camera = world->MakeCamera("camera", 0);
    GetCameraManager()->SetCurrentCamera(&camera);
    return camera;
  }
  static void Prepare(ParticleSystemRenderer** renderers, int count, Camera& camera) {
    BaseRenderer* list[8];
    for (int i = 0; i < count; ++i) list[i] = renderers[i];
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Invoke(static_cast<void*>(list), count, camera);
  }
  SystemMemoryDynamicVBO& VBO() { return *device.GetSystemMemoryDynamicVBO(); }

  mesh_test::CapturingDevice& device = mesh_test::SharedDevice();
  GfxDevice* previous = nullptr;
  std::unique_ptr<World> world;
  SquareScreen screen;
  ScreenManager* savedScreen = nullptr;
};

}  // namespace particle_draw_test
