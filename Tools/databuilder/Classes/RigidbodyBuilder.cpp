// "Rigidbody": gameObject <file> <local ID> (first, when given), mass, drag, angularDrag, useGravity (0 or
// 1), isKinematic (0 or 1), interpolate (0-2), constraints (the freeze bits, 0-126), collisionDetection
// (0-2).
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace rigidbody_builder {
namespace {

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& body = static_cast<Rigidbody&>(object);
  if (property.key == "gameObject") return AttachComponent(body, property, context);
  const bool isFloat = property.key == "mass" || property.key == "drag" || property.key == "angularDrag";
  if (isFloat) {
    float value = 0.0f;
    if (!SingleValue(property, context) || !ParseFloat(property, context, 0, &value)) return false;
    if (property.key == "mass")
      body.SetMass(value);
    else if (property.key == "drag")
      body.SetDrag(value);
    else
      body.SetAngularDrag(value);
    return true;
  }
  struct IntegerKey {
    const char* key;
    int64_t maximum;
  };
  static constexpr IntegerKey kIntegers[] = {{"useGravity", 1}, {"isKinematic", 1}, {"interpolate", 2},
                                             {"constraints", 0x7E}, {"collisionDetection", 2}};
  for (const IntegerKey& entry : kIntegers) {
    if (property.key != entry.key) continue;
    int64_t value = 0;
    if (!ParseInteger(property, context, 0, entry.maximum, &value)) return false;
    if (property.key == "useGravity")
      body.SetUseGravity(value != 0);
    else if (property.key == "isKinematic")
      body.SetIsKinematic(value != 0);
    else if (property.key == "interpolate")
      body.SetInterpolation(static_cast<uint8_t>(value));
    else if (property.key == "constraints")
      body.SetConstraints(static_cast<int32_t>(value));
    else
      body.SetCollisionDetectionMode(static_cast<int32_t>(value));
    return true;
  }
  context.Error(property.line, "Rigidbody has no property '" + property.key + "'");
  return false;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"Rigidbody", kClassIDRigidbody, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace rigidbody_builder
}  // namespace databuilder
