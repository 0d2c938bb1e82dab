/*
 * Holds one particle system test as plain data and carries it two ways. Configure copies the
 * record into a live ParticleSystem and AppendCase writes the same record as JSON, so a setting
 * added to one has to be added to the other, or the two sides run different systems. AppendCase
 * leaves its framesOut array open: the test appends one AppendParticles entry per frame, puts the
 * commas between them and closes the array and the object itself. Transforms, the parent's scale,
 * collision planes and wind zones are not applied by Configure; the test builds those from the
 * record.
 */
#pragma once
// The particle model's case record, shared by the tests that run systems against
// tests/Particles/particle_model.py: a case's settings applied to a system, and the JSON the model reads
// (the case, then every frame's particles).
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystem.h"

namespace particles_test {

// The lifetime modules' curves of a case: off unless enabled.
struct AxisCurvesCase {
  bool enabled = false;
  MinMaxCurve x, y, z;
  bool inWorldSpace = false;
  bool randomizePerFrame = false;  // the force module's
};

// Configure and AppendCase pass on x, y, z and magnitude alike, whatever separateAxis says, so a
// row fills the curves it does not test with a constant.
struct LimitCase {
  bool enabled = false;
  MinMaxCurve x, y, z, magnitude;
  bool separateAxis = false, inWorldSpace = false;
  float dampen = 1.0f;
};

struct InheritCase {
  bool enabled = false;
  int32_t mode = 0;
  MinMaxCurve curve;
};

// The rotation module's curve over age and the rotation-by-speed module's over speed (each on when
// enabled), with the share of particles turning backwards.
struct SpinCase {
  // Either flag makes Configure set up both modules. With both off, backwards is neither applied
  // nor written.
  bool enabled = false, bySpeedEnabled = false;
  MinMaxCurve curve, bySpeed;
  Vector2f range{0.0f, 1.0f};
  float backwards = 0.0f;
};

// A wind zone of a case: on its own game object at position, turned about x by angleX degrees and
// scaled along its z axis by scaleZ.
struct WindZoneCase {
  int32_t mode = 0;
  float position[3] = {0.0f, 0.0f, 0.0f};
  float angleX = 0.0f, scaleZ = 1.0f;
  float radius = 20.0f, main = 1.0f, pulseMagnitude = 0.0f, pulseFrequency = 0.0f;
};

// The multiplier belongs to the system and is applied by Configure; the zones live outside it, so
// the test has to create and link them.
struct WindCase {
  bool enabled = false;
  float multiplier = 1.0f;
  std::vector<WindZoneCase> zones = {};
};

// The collision module in planes mode: each plane a transform at position turned about z by angleZ
// degrees (normal (−sin, cos, 0)); the curves as constants or ranges of two constants.
struct CollisionPlaneCase {
  // An angleZ of 0 gives the normal (0, 1, 0), a floor; 180 gives (0, −1, 0), a ceiling facing
  // down.
  float position[3] = {0.0f, 0.0f, 0.0f};
  float angleZ = 0.0f;
};

struct CollisionCase {
  bool enabled = false;
  std::vector<CollisionPlaneCase> planes = {};
  float bounce[2] = {1.0f, 1.0f}, energy[2] = {0.0f, 0.0f}, dampen[2] = {0.0f, 0.0f};
  float minKillSpeed = 0.0f, radiusScale = 1.0f;
  // World mode (with messages) when set: the boxes' centre, half extents and collider instance ID, which the
  // test fills in once the colliders exist.
  std::vector<std::array<float, 7>> boxes = {};
};

// The two counts are passed on as they stand, unsorted: a burst such as {1.2, 9, 4} has its
// maxCount below its count.
struct Burst {
  float time;
  uint16_t count, maxCount;
};

// The defaults make a complete case, so a test starts from {.name = ...} and sets just what it is
// about. The name is a borrowed pointer that must outlive the record, and it enters the JSON
// unescaped, so it can hold no quotes or backslashes.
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
  AxisCurvesCase velocity = {};
  LimitCase limit = {};
  InheritCase inherit = {};
  AxisCurvesCase force = {};
  SpinCase spin = {};
  WindCase wind = {};
  CollisionCase collision = {};
};

// Equal ends become a plain constant, unequal ones a random range: {1, 1} sets the scalar to 1,
// {0.3, 0.9} puts 0.3 in the min curve's keys and 0.9 in the max curve's.
inline void SetScalarOrRange(MinMaxCurve& curve, const float range[2]) {
  if (range[0] == range[1]) {
    curve.minMaxState = kMinMaxCurveScalar;
    curve.scalar = range[0];
  } else {
    curve.minMaxState = kMinMaxCurveRandomBetweenScalars;
    curve.scalar = 1.0f;
    // Overwrites the values of the keys already there and adds none, so the curve must come with
    // its keys, and their slopes stay as they were.
    for (auto& key : curve.minCurve.GetKeys()) key.value = range[0];
    for (auto& key : curve.maxCurve.GetKeys()) key.value = range[1];
  }
  curve.Refresh();
}

// Expects a freshly made system: a module the case leaves off is skipped, not switched off, so
// settings from an earlier case would stay.
inline void Configure(ParticleSystem& system, const ModelCase& c) {
  ParticleMainSettings& settings = system.Settings();
  settings.lengthInSec = c.duration;
  // Writes the scalar and not the curve's state, so the delay relies on the state the system was
  // made with; the emission rate below does too.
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
  // Both colours are stored in either mode; comparing them is what decides whether particles share
  // one colour or draw between two.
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
  if (c.velocity.enabled) {
    VelocityModule& velocity = *system.m_Velocity;
    velocity.enabled = true;
    velocity.x = c.velocity.x;
    velocity.y = c.velocity.y;
    velocity.z = c.velocity.z;
    velocity.inWorldSpace = c.velocity.inWorldSpace;
  }
  if (c.limit.enabled) {
    ClampVelocityModule& limit = *system.m_ClampVelocity;
    limit.enabled = true;
    limit.x = c.limit.x;
    limit.y = c.limit.y;
    limit.z = c.limit.z;
    limit.magnitude = c.limit.magnitude;
    limit.separateAxis = c.limit.separateAxis;
    limit.inWorldSpace = c.limit.inWorldSpace;
    limit.dampen = c.limit.dampen;
  }
  // Both enabled flags are written here, so a by-speed case also turns the over-age module off.
  // The backwards share is a setting of the initial module and serves both.
  if (c.spin.enabled || c.spin.bySpeedEnabled) {
    initial.randomizeRotationDirection = c.spin.backwards;
    system.m_Rotation->enabled = c.spin.enabled;
    system.m_Rotation->curve = c.spin.curve;
    system.m_RotationBySpeed->enabled = c.spin.bySpeedEnabled;
    system.m_RotationBySpeed->curve = c.spin.bySpeed;
    system.m_RotationBySpeed->range = c.spin.range;
  }
  if (c.force.enabled) {
    ForceModule& force = *system.m_Force;
    force.enabled = true;
    force.x = c.force.x;
    force.y = c.force.y;
    force.z = c.force.z;
    force.inWorldSpace = c.force.inWorldSpace;
    force.randomizePerFrame = c.force.randomizePerFrame;
  }
  if (c.inherit.enabled) {
    system.m_InheritVelocity->enabled = true;
    system.m_InheritVelocity->m_Mode = c.inherit.mode;
    system.m_InheritVelocity->m_Curve = c.inherit.curve;
  }
  if (c.collision.enabled) {
    CollisionModule& collision = *system.m_Collision;
    collision.enabled = true;
    // Boxes mean world mode with messages, no boxes planes mode. The planes themselves are hooked
    // up by the test, since each needs a transform.
    collision.type = c.collision.boxes.empty() ? 0 : 1;
    collision.quality = 0;
    collision.collisionMessages = !c.collision.boxes.empty();
    SetScalarOrRange(collision.m_Bounce, c.collision.bounce);
    SetScalarOrRange(collision.m_EnergyLossOnCollision, c.collision.energy);
    SetScalarOrRange(collision.m_Dampen, c.collision.dampen);
    collision.minKillSpeed = c.collision.minKillSpeed;
    collision.radiusScale = c.collision.radiusScale;
  }
  if (c.wind.enabled) {
    system.m_ExternalForces->enabled = true;
    system.m_ExternalForces->multiplier = c.wind.multiplier;
  }
  EmissionModule& emission = system.m_Emission;
  emission.rate.scalar = c.rate;
  emission.rate.Refresh();
  // The count is narrowed to 8 bits and the loop has no cap of its own, so a case must keep to the
  // burst slots the emission module has.
  emission.m_BurstCount = static_cast<uint8_t>(c.bursts.size());
  for (size_t i = 0; i < c.bursts.size(); ++i) {
    emission.times[i] = c.bursts[i].time;
    emission.counts[i] = c.bursts[i].count;
    emission.maxCounts[i] = c.bursts[i].maxCount;
  }
  // Comes after randomSeed is written, so that a reset reading the settings finds the case's seed.
  system.ResetSeeds();
}

// Nine significant digits bring a float back bit for bit: 0.1f is written as 0.100000001. The
// value must be finite, as nan and inf are not JSON.
inline void AppendFloat(std::string& out, float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  out += text;
}

// Writes both key lists in every mode and the mode as its enum number, leaving the reader to pick.
// Line(0, 3) gives maxKeys [[0,0,0,3],[1,3,3,0]]: time, value, in slope, out slope. No comma
// follows the object; the caller adds it.
inline void AppendCurve(std::string& out, const MinMaxCurve& c) {
  auto keys = [&](const AnimationCurve& curve) {
    out += "[";
    for (size_t i = 0; i < curve.GetKeys().size(); ++i) {
      const auto& k = curve.GetKeys()[i];
      out += i ? ",[" : "[";
      AppendFloat(out, k.time);
      out += ",";
      AppendFloat(out, k.value);
      out += ",";
      AppendFloat(out, k.inSlope);
      out += ",";
      AppendFloat(out, k.outSlope);
      out += "]";
    }
    out += "]";
  };
  out += "{\"mode\":" + std::to_string(c.minMaxState) + ",\"scalar\":";
  AppendFloat(out, c.scalar);
  out += ",\"minKeys\":";
  keys(c.minCurve);
  out += ",\"maxKeys\":";
  keys(c.maxCurve);
  out += "}";
}

// A disabled module leaves no key at all. An enabled one ends in a comma, so something must be
// written after it.
inline void AppendAxisCurves(std::string& out, const char* key, const AxisCurvesCase& m) {
  if (!m.enabled) return;
  out += "\"";
  out += key;
  out += "\":{\"x\":";
  AppendCurve(out, m.x);
  out += ",\"y\":";
  AppendCurve(out, m.y);
  out += ",\"z\":";
  AppendCurve(out, m.z);
  out += m.inWorldSpace ? ",\"inWorldSpace\":true" : ",\"inWorldSpace\":false";
  out += m.randomizePerFrame ? ",\"randomizePerFrame\":true}," : "},";
}

// Sections are optional and each ends in a comma; the colours, bursts and framesOut at the end are
// written in every case, which keeps the last comma valid.
inline void AppendCase(std::string& out, const ModelCase& c, const Vector3f& gravity) {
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
  // The fixed text takes about 130 of the 256 bytes, leaving room for a name of roughly 100
  // characters; a longer one would be cut off and break the JSON. The flags print as 0 or 1.
  std::snprintf(text, sizeof(text), "{\"name\":\"%s\",\"shape\":%d,\"randomDirection\":%d,\"looping\":%d,\"prewarm\":%d,"
                "\"moveWithTransform\":%d,\"scalingMode\":%d,\"maxParticles\":%d,\"frames\":%d,\"seed\":%u,",
                c.name, c.shape, c.randomDirection, c.looping, c.prewarm, c.moveWithTransform, c.scalingMode,
                c.maxParticles, c.frames, c.seed);
  out += text;
  // These two arrays carry no names, so their order is a contract with the reader: a value added
  // or moved here must be moved there too.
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
  AppendAxisCurves(out, "velocity", c.velocity);
  AppendAxisCurves(out, "force", c.force);
  if (c.spin.enabled || c.spin.bySpeedEnabled) {
    out += "\"rotationModule\":{\"curve\":";
    if (c.spin.enabled)
      AppendCurve(out, c.spin.curve);
    else
      out += "null";
    out += ",\"bySpeed\":";
    if (c.spin.bySpeedEnabled)
      AppendCurve(out, c.spin.bySpeed);
    else
      out += "null";
    out += ",\"range\":[";
    AppendFloat(out, c.spin.range.x);
    out += ",";
    AppendFloat(out, c.spin.range.y);
    out += "],\"backwards\":";
    AppendFloat(out, c.spin.backwards);
    out += "},";
  }
  if (c.inherit.enabled) {
    out += "\"inherit\":{\"mode\":" + std::to_string(c.inherit.mode) + ",\"curve\":";
    AppendCurve(out, c.inherit.curve);
    out += "},";
  }
  if (c.limit.enabled) {
    // Marked enabled so that AppendAxisCurves does not skip it; randomizePerFrame, left out, is
    // false.
    AxisCurvesCase axes{true, c.limit.x, c.limit.y, c.limit.z, c.limit.inWorldSpace};
    out += "\"limit\":{";
    AppendAxisCurves(out, "axes", axes);
    out += "\"magnitude\":";
    AppendCurve(out, c.limit.magnitude);
    out += c.limit.separateAxis ? ",\"separateAxis\":true,\"dampen\":" : ",\"separateAxis\":false,\"dampen\":";
    AppendFloat(out, c.limit.dampen);
    out += "},";
  }
  if (c.collision.enabled) {
    out += "\"collision\":{\"planes\":[";
    for (size_t i = 0; i < c.collision.planes.size(); ++i) {
      const CollisionPlaneCase& plane = c.collision.planes[i];
      const float values[4] = {plane.position[0], plane.position[1], plane.position[2], plane.angleZ};
      out += i ? ",[" : "[";
      for (int k = 0; k < 4; ++k) {
        if (k) out += ",";
        AppendFloat(out, values[k]);
      }
      out += "]";
    }
    out += "],\"boxes\":[";
    for (size_t i = 0; i < c.collision.boxes.size(); ++i) {
      out += i ? ",[" : "[";
      for (int k = 0; k < 7; ++k) {
        if (k) out += ",";
        AppendFloat(out, c.collision.boxes[i][k]);
      }
      out += "]";
    }
    out += "],";
    floats("bounce", c.collision.bounce, 2);
    floats("energy", c.collision.energy, 2);
    floats("dampen", c.collision.dampen, 2);
    out += "\"minKillSpeed\":";
    AppendFloat(out, c.collision.minKillSpeed);
    out += ",\"radiusScale\":";
    AppendFloat(out, c.collision.radiusScale);
    out += "},";
  }
  if (c.wind.enabled) {
    out += "\"wind\":{\"multiplier\":";
    AppendFloat(out, c.wind.multiplier);
    out += ",\"zones\":[";
    for (size_t i = 0; i < c.wind.zones.size(); ++i) {
      const WindZoneCase& z = c.wind.zones[i];
      const float values[10] = {static_cast<float>(z.mode), z.position[0], z.position[1], z.position[2], z.angleX,
                                z.scaleZ, z.radius, z.main, z.pulseMagnitude, z.pulseFrequency};
      out += i ? ",[" : "[";
      for (int k = 0; k < 10; ++k) {
        if (k) out += ",";
        AppendFloat(out, values[k]);
      }
      out += "]";
    }
    out += "]},";
  }
  // Colours go out as packed integers: 0xFF102030 becomes 4279246896.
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

// Writes one frame in array order, an empty one as []. Order matters, since particles are compared
// one by one.
inline void AppendParticles(std::string& out, const ParticleArrays& p) {
  out += "[";
  for (size_t i = 0; i < p.Count(); ++i) {
    if (i) out += ",";
    char text[64];
    // Seed and colour are printed as integers because a float would round 32-bit values above
    // 16777216.
    std::snprintf(text, sizeof(text), "[%u,%u,", p.randomSeed[i], p.color[i].GetPacked());
    out += text;
    // Twelve numbers per particle with the seed and colour, told apart by position alone.
    const float values[10] = {p.position[i].x, p.position[i].y, p.position[i].z, p.velocity[i].x, p.velocity[i].y,
                              p.velocity[i].z, p.lifetime[i], p.invStartLifetime[i], p.size[i], p.rotationZ[i]};
    for (int k = 0; k < 10; ++k) {
      if (k) out += ",";
      AppendFloat(out, values[k]);
    }
    out += "]";
  }
  out += "]";
}

}  // namespace particles_test
