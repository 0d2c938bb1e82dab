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

#include "Particles/ParticleTestSupport.h"

namespace {

using particles_test::ParticleSystemTest;

struct Burst {
  float time;
  uint16_t count, maxCount;
};

struct ModelCase {
  const char* name;
  int32_t shape = kShapeCone;
  float radius = 1.0f, angle = 25.0f, length = 5.0f, boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f, arc = 360.0f;
  bool randomDirection = false;
  float rate = 10.0f;
  std::vector<Burst> bursts = {};
  float startDelay = 0.0f;
  bool looping = true;
  bool prewarm = false;
  float duration = 5.0f;
  float lifetime[2] = {1.0f, 1.0f};
  float speed[2] = {5.0f, 5.0f};
  float size[2] = {1.0f, 1.0f};
  uint32_t colors[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};  // equal: mode 0, else mode 2
  int32_t maxParticles = 1000;
  float gravityModifier = 0.0f;
  bool moveWithTransform = true;
  int32_t scalingMode = 1;
  float parentScale = 1.0f;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float angleZ = 0.0f;  // degrees about the local z axis
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float move[3] = {0.0f, 0.0f, 0.0f};  // added to the position before every frame
  float simulationSpeed = 1.0f;
  float dt = 0.1f;
  int frames = 30;
  uint32_t seed = 4321;
};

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

void SetScalarOrRange(MinMaxCurve& curve, const float range[2]) {
  if (range[0] == range[1]) {
    curve.minMaxState = kMinMaxCurveScalar;
    curve.scalar = range[0];
  } else {
    curve.minMaxState = kMinMaxCurveRandomBetweenScalars;
    curve.scalar = 1.0f;
    for (auto& key : curve.minCurve.GetKeys()) key.value = range[0];
    for (auto& key : curve.maxCurve.GetKeys()) key.value = range[1];
  }
  curve.Refresh();
}

void Configure(ParticleSystem& system, const ModelCase& c) {
  ParticleMainSettings& settings = system.Settings();
  settings.lengthInSec = c.duration;
  settings.startDelay.scalar = c.startDelay;
  settings.startDelay.Refresh();
  settings.speed = c.simulationSpeed;
  settings.looping = c.looping;
  settings.prewarm = c.prewarm;
  settings.moveWithTransform = c.moveWithTransform;
  settings.scalingMode = c.scalingMode;
  settings.randomSeed = c.seed;
  InitialModule& initial = system.Initial();
  SetScalarOrRange(initial.startLifetime, c.lifetime);
  SetScalarOrRange(initial.startSpeed, c.speed);
  SetScalarOrRange(initial.startSize, c.size);
  initial.startColor.minColor = ColorRGBA32::FromPacked(c.colors[0]);
  initial.startColor.maxColor = ColorRGBA32::FromPacked(c.colors[1]);
  initial.startColor.minMaxState = c.colors[0] == c.colors[1] ? kMinMaxGradientColor : kMinMaxGradientRandomBetweenColors;
  initial.maxNumParticles = c.maxParticles;
  initial.gravityModifier = c.gravityModifier;
  ShapeModule& shape = system.m_Shape;
  shape.type = c.shape;
  shape.radius = c.radius;
  shape.angle = c.angle;
  shape.length = c.length;
  shape.boxX = c.boxX;
  shape.boxY = c.boxY;
  shape.boxZ = c.boxZ;
  shape.arc = c.arc;
  shape.randomDirection = c.randomDirection;
  EmissionModule& emission = system.m_Emission;
  emission.rate.scalar = c.rate;
  emission.rate.Refresh();
  emission.m_BurstCount = static_cast<uint8_t>(c.bursts.size());
  for (size_t i = 0; i < c.bursts.size(); ++i) {
    emission.times[i] = c.bursts[i].time;
    emission.counts[i] = c.bursts[i].count;
    emission.maxCounts[i] = c.bursts[i].maxCount;
  }
  system.ResetSeeds();
}

void AppendFloat(std::string& out, float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  out += text;
}

void AppendCase(std::string& out, const ModelCase& c, const Vector3f& gravity) {
  char text[256];
  auto floats = [&](const char* key, const float* values, int n) {
    out += "\"";
    out += key;
    out += "\":[";
    for (int i = 0; i < n; ++i) {
      if (i) out += ",";
      AppendFloat(out, values[i]);
    }
    out += "],";
  };
  std::snprintf(text, sizeof(text), "{\"name\":\"%s\",\"shape\":%d,\"randomDirection\":%d,\"looping\":%d,\"prewarm\":%d,"
                "\"moveWithTransform\":%d,\"scalingMode\":%d,\"maxParticles\":%d,\"frames\":%d,\"seed\":%u,",
                c.name, c.shape, c.randomDirection, c.looping, c.prewarm, c.moveWithTransform, c.scalingMode,
                c.maxParticles, c.frames, c.seed);
  out += text;
  const float shape[7] = {c.radius, c.angle, c.length, c.boxX, c.boxY, c.boxZ, c.arc};
  floats("shapeParams", shape, 7);
  const float scalars[7] = {c.rate, c.startDelay, c.duration, c.gravityModifier, c.parentScale, c.angleZ, c.simulationSpeed};
  floats("scalars", scalars, 7);
  floats("lifetime", c.lifetime, 2);
  floats("speed", c.speed, 2);
  floats("size", c.size, 2);
  floats("position", c.position, 3);
  floats("scale", c.scale, 3);
  floats("move", c.move, 3);
  floats("gravity", gravity.GetPtr(), 3);
  floats("dt", &c.dt, 1);
  std::snprintf(text, sizeof(text), "\"colors\":[%u,%u],\"bursts\":[", c.colors[0], c.colors[1]);
  out += text;
  for (size_t i = 0; i < c.bursts.size(); ++i) {
    if (i) out += ",";
    out += "[";
    AppendFloat(out, c.bursts[i].time);
    std::snprintf(text, sizeof(text), ",%u,%u]", c.bursts[i].count, c.bursts[i].maxCount);
    out += text;
  }
  out += "],\"framesOut\":[";
}

void AppendParticles(std::string& out, const ParticleArrays& p) {
  out += "[";
  for (size_t i = 0; i < p.Count(); ++i) {
    if (i) out += ",";
    char text[64];
    std::snprintf(text, sizeof(text), "[%u,%u,", p.randomSeed[i], p.color[i].GetPacked());
    out += text;
    const float values[9] = {p.position[i].x, p.position[i].y, p.position[i].z, p.velocity[i].x, p.velocity[i].y,
                             p.velocity[i].z, p.lifetime[i], p.invStartLifetime[i], p.size[i]};
    for (int k = 0; k < 9; ++k) {
      if (k) out += ",";
      AppendFloat(out, values[k]);
    }
    out += "]";
  }
  out += "]";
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
