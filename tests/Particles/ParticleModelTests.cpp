// A table of systems (every analytic shape, bursts, a start delay, the looping wrap, prewarm in local and
// world space, the three scaling modes, a moving emitter, the particle cap) run frame by frame through the
// manager; every frame's particles are written out and tests/Particles/particle_model.py, a numpy model
// of the random generator, the sub-steps, emission, the initial module and the shapes written apart from
// the engine, runs the same systems from their settings and compares particle by particle within 1e-5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Particles/ParticleModelSupport.h"
#include "Particles/ParticleTestSupport.h"

namespace {

using namespace particles_test;

std::vector<ModelCase> Cases() {
  std::vector<ModelCase> cases;
  auto add = [&](ModelCase c) { cases.push_back(c); };
  for (int32_t shape : {kShapeSphere, kShapeSphereShell, kShapeHemisphere, kShapeHemisphereShell, kShapeCone, kShapeBox,
                        kShapeConeShell, kShapeConeVolume, kShapeConeVolumeShell, kShapeCircle, kShapeCircleEdge,
                        kShapeSingleSidedEdge}) {
    ModelCase c{.name = "shape"};
    c.shape = shape;
    c.radius = 1.5f;
    c.angle = 30.0f;
    c.length = 2.0f;
    c.boxX = 2.0f;
    c.boxY = 0.5f;
    c.boxZ = 1.0f;
    c.arc = 270.0f;
    c.lifetime[0] = 0.5f;
    c.lifetime[1] = 1.5f;
    c.speed[0] = 1.0f;
    c.speed[1] = 4.0f;
    c.size[0] = 0.2f;
    c.size[1] = 0.9f;
    c.colors[0] = 0xFF102030u;
    c.colors[1] = 0x80F0E0D0u;
    c.frames = 20;
    add(c);
    c.randomDirection = true;
    c.name = "shape-random-direction";
    c.frames = 8;
    add(c);
  }
  {
    ModelCase c{.name = "bursts"};
    c.rate = 0.0f;
    c.bursts = {{0.0f, 5, 8}, {0.5f, 3, 3}, {1.2f, 9, 4}};
    c.duration = 2.0f;
    c.frames = 45;
    c.gravityModifier = 0.5f;
    add(c);
  }
  {
    ModelCase c{.name = "start-delay"};
    c.startDelay = 1.0f;
    c.dt = 0.07f;
    c.frames = 30;
    add(c);
  }
  {
    ModelCase c{.name = "looping-wrap"};
    c.duration = 1.0f;
    c.rate = 7.0f;
    c.bursts = {{0.0f, 2, 2}};
    c.lifetime[0] = 0.3f;
    c.lifetime[1] = 0.8f;
    c.dt = 0.13f;
    c.frames = 40;
    add(c);
  }
  {
    ModelCase c{.name = "not-looping"};
    c.looping = false;
    c.duration = 1.0f;
    c.rate = 20.0f;
    c.frames = 30;
    add(c);
  }
  {
    ModelCase c{.name = "prewarm-local"};
    c.prewarm = true;
    c.duration = 2.0f;
    c.lifetime[0] = 0.5f;
    c.lifetime[1] = 1.5f;
    c.gravityModifier = 1.0f;
    c.frames = 10;
    add(c);
  }
  {
    ModelCase c{.name = "prewarm-world"};
    c.prewarm = true;
    c.moveWithTransform = false;
    c.duration = 2.0f;
    c.lifetime[0] = 0.5f;
    c.lifetime[1] = 1.5f;
    c.position[0] = 3.0f;
    c.frames = 10;
    add(c);
  }
  for (int32_t mode : {0, 1, 2}) {
    ModelCase c{.name = "scaling-mode"};
    c.shape = kShapeBox;
    c.scalingMode = mode;
    c.moveWithTransform = mode != 1;
    c.parentScale = 2.0f;
    c.position[0] = 1.0f;
    c.position[1] = -2.0f;
    c.angleZ = 30.0f;
    c.scale[0] = 1.0f;
    c.scale[1] = 1.5f;
    c.scale[2] = 0.5f;
    c.frames = 12;
    add(c);
    c.moveWithTransform = !c.moveWithTransform;
    add(c);
  }
  {
    ModelCase c{.name = "moving-world"};
    c.moveWithTransform = false;
    c.move[0] = 0.3f;
    c.move[2] = -0.1f;
    c.gravityModifier = 0.25f;
    c.frames = 25;
    add(c);
  }
  {
    ModelCase c{.name = "particle-cap"};
    c.rate = 200.0f;
    c.maxParticles = 37;
    c.lifetime[0] = 2.0f;
    c.lifetime[1] = 3.0f;
    c.dt = 0.05f;
    c.frames = 30;
    add(c);
  }
  {
    ModelCase c{.name = "half-speed-long-frames"};
    c.simulationSpeed = 0.5f;
    c.dt = 0.25f;
    c.frames = 20;
    add(c);
  }
  return cases;
}

class ParticleModel : public ParticleSystemTest {};

TEST_F(ParticleModel, EmittedParticlesMatchTheNumpyModelFrameByFrame) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::string json = "[";
  bool firstCase = true;
  for (const ModelCase& c : Cases()) {
    GameObject& parent = MakeObject("parent");
    parent.GetTransform()->SetLocalScale(Vector3f(c.parentScale, c.parentScale, c.parentScale));
    ParticleSystem& system = MakeSystem(c.name, &parent, c.seed);
    Transform& transform = *system.GetGameObject().GetTransform();
    Vector3f position(c.position[0], c.position[1], c.position[2]);
    const float half = c.angleZ * 3.14159265358979f / 360.0f;
    transform.SetLocalPositionRotationScale(position, Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)),
                                            Vector3f(c.scale[0], c.scale[1], c.scale[2]));
    Configure(system, c);
    // The world's gravity as the initial module sees it (the physics module's, or its own default).
    InitialModule probe;
    probe.gravityModifier = 1.0f;
    ParticleMainSettings worldSpace;
    worldSpace.moveWithTransform = false;
    const Vector3f gravity = probe.GetGravity(worldSpace, ParticleSystemRunState());
    if (!firstCase) json += ",";
    firstCase = false;
    AppendCase(json, c, gravity);
    system.Play(true);
    for (int frame = 0; frame < c.frames; ++frame) {
      position = position + Vector3f(c.move[0], c.move[1], c.move[2]);
      transform.SetLocalPosition(position);
      Frame(c.dt);
      if (frame) json += ",";
      AppendParticles(json, system.Particles());
    }
    json += "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = particles_test::RunModel("particle_model.py", path, &output);
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
  std::fprintf(stderr, "%s", output.c_str());
}

}  // namespace
