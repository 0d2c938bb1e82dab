// "ParticleSystem": starts from the constructed defaults; gameObject <file> <local ID> (first); the main
// settings by their stored names (lengthInSec, startDelay, speed, randomSeed, looping, prewarm, playOnAwake,
// moveWithTransform, scalingMode); the initial module's startLifetime, startSpeed, startSize and
// startRotation (one number for a constant, two for a random pick between them), startColor (four bytes,
// or eight for a random pick between two colours), gravityModifier, randomizeRotationDirection,
// maxNumParticles, rotation3D; the shape's shapeEnabled, shapeType (0-14), radius, angle, length,
// box <x> <y> <z>, arc, randomDirection, and for the mesh shapes placementMode (0 vertex, 1 edge, 2 triangle),
// mesh, meshRenderer and skinnedMeshRenderer <file> <local ID>, meshMaterialIndex, useMeshMaterialIndex,
// useMeshColors, meshNormalOffset; the emission's emissionType (0 or 1), rate, and
// burst <time> <minimum> <maximum> (repeated, up to four).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace particle_system_builder {
namespace {

// Builds a particle system one property at a time: Apply matches the key and sends the values to a
// small parser for plain numbers, ranged integers, curves or colours. Those parsers fill local
// variables first, so a property that fails leaves the setting it names unchanged. Results go
// straight into the main settings and the initial, shape and emission modules, which Apply reaches
// by reference. Repeating a key overwrites the earlier value, except for bursts, which add up to a
// fixed limit.
bool Floats(const Property& property, BuildContext& context, size_t count, float* out) {
  if (property.values.size() != count) {
    context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " numbers");
    return false;
  }
  // Values before a bad one have already been written to out, so callers pass a scratch variable
  // and copy it on success.
  for (size_t i = 0; i < count; ++i)
    if (!ParseFloat(property, context, i, &out[i])) return false;
  return true;
}

// Checks the count before the parse, so a property with no value or with several never reaches
// ParseInteger. Both bounds are inclusive.
bool Integer(const Property& property, BuildContext& context, int64_t minimum, int64_t maximum, int64_t* value) {
  return SingleValue(property, context) && ParseInteger(property, context, minimum, maximum, value);
}

// One number: a constant; two: a random pick between them.
bool Curve(const Property& property, BuildContext& context, MinMaxCurve& curve) {
  // The count alone chooses the mode, so it must be settled before anything is parsed.
  if (property.values.size() != 1 && property.values.size() != 2) {
    context.Error(property.line, "'" + property.key + "' takes one or two numbers");
    return false;
  }
  // Both numbers are parsed before the curve is touched: with "2 x" the curve keeps its old mode
  // and keys.
  float values[2] = {0.0f, 0.0f};
  for (size_t i = 0; i < property.values.size(); ++i)
    if (!ParseFloat(property, context, i, &values[i])) return false;
  if (property.values.size() == 1) {
    // Only the mode and the scalar change; the keys of the two curves stay as they were, as this
    // mode takes its number from scalar.
    curve.minMaxState = kMinMaxCurveScalar;
    curve.scalar = values[0];
  } else {
    curve.minMaxState = kMinMaxCurveRandomBetweenScalars;
    // The bounds are written into the keys themselves, so scalar is 1 and not one of the bounds.
    curve.scalar = 1.0f;
    // Giving every key the same value makes the curve flat. For "2 5" each minimum key becomes 2
    // and each maximum key 5, whatever the number of keys. A curve without keys would stay empty.
    for (auto& key : curve.minCurve.GetKeys()) key.value = values[0];
    for (auto& key : curve.maxCurve.GetKeys()) key.value = values[1];
    // The keys were edited in place, so whatever the curves had cached from the old values must be
    // dropped.
    curve.minCurve.ClearCache();
    curve.maxCurve.ClearCache();
  }
  // Needed in both modes, and last, because it must see the final mode, scalar and keys.
  curve.Refresh();
  return true;
}

// Four values give one colour, eight give two. Both colours are parsed before the gradient is
// changed, so a bad byte in the second colour does not leave a half-written pair.
bool Colors(const Property& property, BuildContext& context, MinMaxGradient& gradient) {
  if (property.values.size() != 4 && property.values.size() != 8) {
    context.Error(property.line, "'" + property.key + "' takes four or eight bytes");
    return false;
  }
  ColorRGBA32 colors[2];
  // Runs once for four values and twice for eight: c = 0 takes values 0 to 3, c = 1 takes values 4
  // to 7.
  for (size_t c = 0; c < property.values.size() / 4; ++c) {
    // ParseColorBytes takes a whole property, so each group of four is handed over as a copy that
    // keeps the key and line for error messages.
    Property part = property;
    part.values.assign(property.values.begin() + static_cast<long>(4 * c), property.values.begin() + static_cast<long>(4 * c + 4));
    uint8_t bytes[4];
    if (!ParseColorBytes(part, context, bytes)) return false;
    colors[c] = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
  }
  if (property.values.size() == 4) {
    gradient.minMaxState = kMinMaxGradientColor;
    // A single colour belongs in maxColor; minColor is left alone in this mode.
    gradient.maxColor = colors[0];
  } else {
    gradient.minMaxState = kMinMaxGradientRandomBetweenColors;
    gradient.minColor = colors[0];
    gradient.maxColor = colors[1];
  }
  return true;
}

// Applies one property. The chain of tests returns at the first match, so reaching the end means
// the key is unknown. The cast relies on the builder being registered under the particle system's
// class ID.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& system = static_cast<ParticleSystem&>(object);
  ParticleMainSettings& settings = system.Settings();
  InitialModule& initial = system.Initial();
  ShapeModule& shape = system.m_Shape;
  EmissionModule& emission = system.m_Emission;
  const std::string& key = property.key;
  // Scratch values for the branches and the two lambdas below; the target is written only after a
  // parse succeeds.
  int64_t whole = 0;
  float number = 0.0f;
  // Takes exactly one number with no range check of its own, and stores it only on success.
  auto single = [&](float* target) {
    if (!Floats(property, context, 1, &number)) return false;
    *target = number;
    return true;
  };
  // Accepts 0 or 1 and nothing else, so "true" or 2 is refused.
  auto flag = [&](bool* target) {
    if (!Integer(property, context, 0, 1, &whole)) return false;
    *target = whole != 0;
    return true;
  };
  if (key == "gameObject") return AttachComponent(system, property, context);
  if (key == "lengthInSec") return single(&settings.lengthInSec);
  if (key == "speed") return single(&settings.speed);
  // Unlike its neighbours among the main settings this is a curve, so it takes one or two numbers.
  if (key == "startDelay") return Curve(property, context, settings.startDelay);
  if (key == "randomSeed") {
    // The bound is the largest uint32_t. It needs a 64-bit literal and a 64-bit parse, as an
    // int32_t would stop at half the range.
    if (!Integer(property, context, 0, 0xFFFFFFFFll, &whole)) return false;
    settings.randomSeed = static_cast<uint32_t>(whole);
    return true;
  }
  if (key == "looping") return flag(&settings.looping);
  if (key == "prewarm") return flag(&settings.prewarm);
  if (key == "playOnAwake") return flag(&settings.playOnAwake);
  if (key == "moveWithTransform") return flag(&settings.moveWithTransform);
  if (key == "scalingMode") {
    if (!Integer(property, context, 0, 2, &whole)) return false;
    settings.scalingMode = static_cast<int32_t>(whole);
    return true;
  }
  if (key == "startLifetime") return Curve(property, context, initial.startLifetime);
  if (key == "startSpeed") return Curve(property, context, initial.startSpeed);
  if (key == "startSize") return Curve(property, context, initial.startSize);
  if (key == "startRotation") return Curve(property, context, initial.startRotation);
  if (key == "startColor") return Colors(property, context, initial.startColor);
  if (key == "gravityModifier") return single(&initial.gravityModifier);
  if (key == "randomizeRotationDirection") return single(&initial.randomizeRotationDirection);
  if (key == "maxNumParticles") {
    // Capped at the largest int32_t so that the cast below keeps the value; zero is allowed.
    if (!Integer(property, context, 0, 0x7FFFFFFF, &whole)) return false;
    initial.maxNumParticles = static_cast<int32_t>(whole);
    return true;
  }
  if (key == "rotation3D") return flag(&initial.rotation3D);
  if (key == "shapeEnabled") return flag(&shape.enabled);
  if (key == "shapeType") {
    if (!Integer(property, context, 0, 14, &whole)) return false;
    shape.type = static_cast<int32_t>(whole);
    return true;
  }
  if (key == "radius") return single(&shape.radius);
  if (key == "angle") return single(&shape.angle);
  if (key == "length") return single(&shape.length);
  if (key == "arc") return single(&shape.arc);
  if (key == "box") {
    // Read into a local array first, so the three sides change together or not at all.
    float box[3];
    if (!Floats(property, context, 3, box)) return false;
    shape.boxX = box[0];
    shape.boxY = box[1];
    shape.boxZ = box[2];
    return true;
  }
  if (key == "randomDirection") return flag(&shape.randomDirection);
  if (key == "placementMode") {
    if (!Integer(property, context, 0, 2, &whole)) return false;
    shape.placementMode = static_cast<int32_t>(whole);
    return true;
  }
  if (key == "mesh") {
    Mesh* mesh = ReferencedObject<Mesh>(property, context, "Mesh");
    if (mesh == nullptr) return false;
    // The shape keeps an instance ID and not the pointer. The leading :: picks the global type.
    shape.m_Mesh = ::MeshRef(mesh->GetInstanceID());
    return true;
  }
  if (key == "meshRenderer") {
    MeshRenderer* renderer = ReferencedObject<MeshRenderer>(property, context, "MeshRenderer");
    if (renderer == nullptr) return false;
    shape.m_MeshRenderer = ::MeshRendererRef(renderer->GetInstanceID());
    return true;
  }
  if (key == "skinnedMeshRenderer") {
    SkinnedMeshRenderer* renderer = ReferencedObject<SkinnedMeshRenderer>(property, context, "SkinnedMeshRenderer");
    // Without this test a failed reference would be dereferenced on the next line.
    if (renderer == nullptr) return false;
    shape.m_SkinnedMeshRenderer = ::SkinnedMeshRendererRef(renderer->GetInstanceID());
    return true;
  }
  if (key == "meshMaterialIndex") {
    if (!Integer(property, context, 0, 0x7FFFFFFF, &whole)) return false;
    shape.m_MeshMaterialIndex = static_cast<int32_t>(whole);
    return true;
  }
  if (key == "useMeshMaterialIndex") return flag(&shape.m_UseMeshMaterialIndex);
  if (key == "useMeshColors") return flag(&shape.m_UseMeshColors);
  if (key == "meshNormalOffset") return single(&shape.m_MeshNormalOffset);
  if (key == "emissionType") {
    if (!Integer(property, context, 0, 1, &whole)) return false;
    emission.m_Type = static_cast<int32_t>(whole);
    return true;
  }
  if (key == "rate") {
    // One number only, so unlike the start values this cannot be a random pick. The mode is set
    // too, so the result is constant whatever it was before.
    if (!Floats(property, context, 1, &number)) return false;
    emission.rate.minMaxState = kMinMaxCurveScalar;
    emission.rate.scalar = number;
    emission.rate.Refresh();
    return true;
  }
  if (key == "burst") {
    float burst[3];
    if (!Floats(property, context, 3, burst)) return false;
    // Checked before the index is taken: the arrays have a fixed size, and a further burst would
    // be written past their end. The message spells out the number, so it must follow any change
    // to kMaxBursts.
    if (emission.m_BurstCount >= EmissionModule::kMaxBursts) {
      context.Error(property.line, "a particle system holds at most four bursts");
      return false;
    }
    // Starts at 1 because burst[0] is the time, which may be a fraction; only the two counts must
    // be whole.
    for (int i = 1; i < 3; ++i) {
      // The range is tested before the cast to int, so an oversized count is refused first. The
      // last test finds fractions: 2.5 becomes 2, which differs. Every whole number up to 65535 is
      // exact in a float.
      if (burst[i] < 0.0f || burst[i] > 65535.0f || burst[i] != static_cast<float>(static_cast<int>(burst[i]))) {
        context.Error(property.line, "'burst' counts are whole numbers from 0 to 65535");
        return false;
      }
    }
    // The count grows only after all checks pass, so a refused burst uses no slot. With one burst
    // stored, "0.5 10 20" goes to index 1 as time 0.5 and counts 10 and 20, and the count becomes
    // 2.
    const int index = emission.m_BurstCount++;
    emission.times[index] = burst[0];
    emission.counts[index] = static_cast<uint16_t>(burst[1]);
    emission.maxCounts[index] = static_cast<uint16_t>(burst[2]);
    return true;
  }
  context.Error(property.line, "ParticleSystem has no property '" + key + "'");
  return false;
}

// No prepare function is given, so the object keeps its constructed values until properties change
// them.
const ClassBuilder kBuilder{"ParticleSystem", kClassIDParticleSystem, &Apply};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace particle_system_builder
}  // namespace databuilder
