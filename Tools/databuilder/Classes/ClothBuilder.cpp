// "Cloth": gameObject <file> <local ID> (first, when given); stretchingStiffness, bendingStiffness,
// damping, worldVelocityScale, worldAccelerationScale, friction, collisionMassScale and sleepThreshold
// (finite numbers, checked and replaced as the cloth's setters do); externalAcceleration and
// randomAcceleration <x> <y> <z>; useTethers, useGravity, useContinuousCollision and useVirtualParticles
// (0 or 1); solverFrequency (1 or more); coefficient <maxDistance> <collisionSphereDistance> (one
// particle record each, in order; "max" for the largest finite float); capsuleCollider <file> <local ID>
// and sphereColliderPair <file> <local ID> <file> <local ID> (appended in order).
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace cloth_builder {
namespace {

// Fills a Cloth from a text description, one property per call. Apply tries a table of
// single-number setters first, then the vectors, flags and solver frequency, and last the keys
// that append to the cloth's lists of coefficients and colliders. Numbers pass through
// ParseNumbers, which also understands "max", and collider references are resolved to objects
// whose instance IDs are stored. Repeated list keys add entries in the order they are applied, so
// the order of the description's lines matters.
bool ParseNumbers(const Property& property, BuildContext& context, size_t count, float* values) {
  if (property.values.size() != count) {
    context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " values");
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    // The word is tested before ParseFloat, which is then not asked to read it. Since the number
    // keys share this function, "max" works for the scalars and accelerations too, not just for
    // coefficients.
    if (property.values[i] == "max") {
      values[i] = ClothConstrainCoefficients::kUnconstrained;
    } else if (!ParseFloat(property, context, i, &values[i])) {
      return false;
    }
  }
  return true;
}

// The two values from first on, as a reference property of their own.
Property Part(const Property& property, size_t first) {
  // Copying the whole property keeps its key and line, so an error about either half still points
  // at the original line.
  Property part = property;
  // Needs first + 2 to be within the list. For the values "a 10 b 20", first 0 gives "a 10" and
  // first 2 gives "b 20"; Apply checks for four values before it calls this.
  part.values.assign(property.values.begin() + static_cast<std::ptrdiff_t>(first),
                     property.values.begin() + static_cast<std::ptrdiff_t>(first + 2));
  return part;
}

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& cloth = static_cast<Cloth&>(object);
  const std::string& key = property.key;
  if (key == "gameObject") return AttachComponent(cloth, property, context);
  float v[3] = {0.0f, 0.0f, 0.0f};
  using Setter = void (Cloth::*)(float);
  // Each row ties a key to a member function pointer, so another single-float property needs just
  // a row here and no new branch.
  const struct {
    const char* key;
    Setter set;
  } scalars[] = {{"stretchingStiffness", &Cloth::SetStretchingStiffness},
                 {"bendingStiffness", &Cloth::SetBendingStiffness},
                 {"damping", &Cloth::SetDamping},
                 {"worldVelocityScale", &Cloth::SetWorldVelocityScale},
                 {"worldAccelerationScale", &Cloth::SetWorldAccelerationScale},
                 {"friction", &Cloth::SetFriction},
                 {"collisionMassScale", &Cloth::SetCollisionMassScale},
                 {"sleepThreshold", &Cloth::SetSleepThreshold}};
  for (const auto& scalar : scalars) {
    // key is a std::string, so this compares the text and not the pointers.
    if (key != scalar.key) continue;
    if (!ParseNumbers(property, context, 1, v)) return false;
    (cloth.*scalar.set)(v[0]);
    return true;
  }
  if (key == "externalAcceleration" || key == "randomAcceleration") {
    if (!ParseNumbers(property, context, 3, v)) return false;
    if (key == "externalAcceleration")
      cloth.SetExternalAcceleration(Vector3f(v[0], v[1], v[2]));
    else
      cloth.SetRandomAcceleration(Vector3f(v[0], v[1], v[2]));
    return true;
  }
  if (key == "useTethers" || key == "useGravity" || key == "useContinuousCollision" || key == "useVirtualParticles") {
    int64_t flag = 0;
    if (!ParseInteger(property, context, 0, 1, &flag)) return false;
    if (key == "useTethers")
      cloth.SetUseTethers(flag != 0);
    else if (key == "useGravity")
      cloth.SetUseGravity(flag != 0);
    else if (key == "useContinuousCollision")
      cloth.SetUseContinuousCollision(flag != 0);
    else
      cloth.SetUseVirtualParticles(flag != 0);
    return true;
  }
  if (key == "solverFrequency") {
    int64_t frequency = 0;
    // The smallest frequency is 1, so 0 is refused. The upper bound lets the cast to uint32_t keep
    // the value, and the 64-bit local can hold all of that range.
    if (!ParseInteger(property, context, 1, UINT32_MAX, &frequency)) return false;
    cloth.SetSolverFrequency(static_cast<uint32_t>(frequency));
    return true;
  }
  if (key == "coefficient") {
    if (!ParseNumbers(property, context, 2, v)) return false;
    // One line adds one record at the end, so a particle's record is found by position: leaving
    // out a line moves all later records down by one.
    cloth.GetCoefficients().push_back({v[0], v[1]});
    return true;
  }
  if (key == "capsuleCollider") {
    CapsuleCollider* capsule = ReferencedObject<CapsuleCollider>(property, context, "CapsuleCollider");
    if (capsule == nullptr) return false;
    // The list holds a reference built from the instance ID; the pointer is needed here just to
    // confirm the type.
    cloth.GetCapsuleColliders().push_back(CapsuleColliderRef(capsule->GetInstanceID()));
    return true;
  }
  if (key == "sphereColliderPair") {
    if (property.values.size() != 4) {
      context.Error(property.line, "'" + key + "' takes two files and local IDs");
      return false;
    }
    SphereCollider* first = ReferencedObject<SphereCollider>(Part(property, 0), context, "SphereCollider");
    // The second reference is looked up only once the first has resolved, so the one null test
    // below covers a failure of either.
    SphereCollider* second = first != nullptr ? ReferencedObject<SphereCollider>(Part(property, 2), context, "SphereCollider")
                                              : nullptr;
    if (second == nullptr) return false;
    // The pair is appended after both spheres are known, so a bad reference does not leave half a
    // pair in the list.
    cloth.GetSphereColliders().push_back(
        {SphereColliderRef(first->GetInstanceID()), SphereColliderRef(second->GetInstanceID())});
    return true;
  }
  context.Error(property.line, "Cloth has no property '" + key + "'");
  return false;
}

// Reset runs on the object itself, and the coefficient and collider keys then append to whatever
// lists it leaves.
void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"Cloth", kClassIDCloth, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace cloth_builder
}  // namespace databuilder
