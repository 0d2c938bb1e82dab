// "CharacterJoint": gameObject <file> <local ID> (first, when given); anchor, axis, connectedAnchor and
// swingAxis <x> <y> <z>; autoConfigureConnectedAnchor, enableProjection, enableCollision and
// enablePreprocessing (0 or 1); lowTwistLimit, highTwistLimit, swing1Limit and swing2Limit <limit>
// <bounciness> <contact distance>; twistLimitSpring and swingLimitSpring <spring> <damper>;
// projectionDistance, projectionAngle, breakForce and breakTorque (finite numbers); connectedBody <file>
// <local ID> (a Rigidbody described anywhere; none: the joint holds to the world). Limits and springs are clamped as the joint stores them; set the low twist limit before
// the high one.
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace character_joint_builder {
namespace {

// Exactly count finite numbers.
bool ParseNumbers(const Property& property, BuildContext& context, size_t count, float* values) {
  // The exact count is required before anything is read, so the loop stays inside both the
  // property's values and the caller's array, which must hold count floats.
  if (property.values.size() != count) {
    context.Error(property.line, "'" + property.key + "' takes " + std::to_string(count) + " values");
    return false;
  }
  // Numbers are written as they are parsed, so a failure at the second leaves the first already
  // stored. The callers return at once on false and do not use the array.
  for (size_t i = 0; i < count; ++i)
    if (!ParseFloat(property, context, i, &values[i])) return false;
  return true;
}

// Handles one property per call: the key selects a group, the group's values are parsed, and an
// inner chain selects the setter. The last else of each inner chain relies on the group's
// condition, so a key added to a group needs a branch of its own, or it ends in the wrong setter.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& joint = static_cast<CharacterJoint&>(object);
  const std::string& key = property.key;
  if (key == "gameObject") return AttachComponent(joint, property, context);
  if (key == "connectedBody") {
    if (property.values.size() != 2) {
      context.Error(property.line, "'connectedBody' takes a file and a local ID");
      return false;
    }
    const int32_t id = context.ReferenceTo(property.values[0], property.values[1], property.line);
    // An ID of 0 means the reference gave no object, and the joint keeps the body it had.
    if (id == 0) return false;
    // The ID is resolved as a plain Object and its type tested first, because the PPtr<Rigidbody>
    // made below from the bare number carries no such check.
    if (dynamic_cast<Rigidbody*>(PPtr<Object>(id).Resolve()) == nullptr) {
      context.Error(property.line, "'connectedBody' must name a Rigidbody");
      return false;
    }
    joint.SetConnectedBody(PPtr<Rigidbody>(id));
    return true;
  }
  // Three floats cover the largest count requested below; the smaller groups use the front of the
  // array.
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (key == "anchor" || key == "axis" || key == "connectedAnchor" || key == "swingAxis") {
    if (!ParseNumbers(property, context, 3, v)) return false;
    const Vector3f vector(v[0], v[1], v[2]);
    if (key == "anchor")
      joint.SetAnchor(vector);
    else if (key == "axis")
      joint.SetAxis(vector);
    else if (key == "connectedAnchor")
      joint.SetConnectedAnchor(vector);
    else
      joint.SetSwingAxis(vector);
    return true;
  }
  if (key == "lowTwistLimit" || key == "highTwistLimit" || key == "swing1Limit" || key == "swing2Limit") {
    if (!ParseNumbers(property, context, 3, v)) return false;
    // The values fill the struct by position, so "20 0.5 1" means limit 20, bounciness 0.5 and
    // contact distance 1. Reordering the struct's fields would change the meaning of existing
    // descriptions.
    const SoftJointLimit limit{v[0], v[1], v[2]};
    if (key == "lowTwistLimit")
      joint.SetLowTwistLimit(limit);
    else if (key == "highTwistLimit")
      joint.SetHighTwistLimit(limit);
    else if (key == "swing1Limit")
      joint.SetSwing1Limit(limit);
    else
      joint.SetSwing2Limit(limit);
    return true;
  }
  if (key == "twistLimitSpring" || key == "swingLimitSpring") {
    if (!ParseNumbers(property, context, 2, v)) return false;
    // Filled by position as well: the spring comes first, then the damper.
    const SoftJointLimitSpring spring{v[0], v[1]};
    if (key == "twistLimitSpring")
      joint.SetTwistLimitSpring(spring);
    else
      joint.SetSwingLimitSpring(spring);
    return true;
  }
  if (key == "projectionDistance" || key == "projectionAngle" || key == "breakForce" || key == "breakTorque") {
    // With a count of 1, "breakForce 5 6" is refused instead of using the 5 and ignoring the 6.
    if (!ParseNumbers(property, context, 1, v)) return false;
    if (key == "projectionDistance")
      joint.SetProjectionDistance(v[0]);
    else if (key == "projectionAngle")
      joint.SetProjectionAngle(v[0]);
    else if (key == "breakForce")
      joint.SetBreakForce(v[0]);
    else
      joint.SetBreakTorque(v[0]);
    return true;
  }
  if (key == "autoConfigureConnectedAnchor" || key == "enableProjection" || key == "enableCollision" ||
      key == "enablePreprocessing") {
    int64_t flag = 0;
    // The bounds make the flag 0 or 1, so the tests against 0 below lose nothing.
    if (!ParseInteger(property, context, 0, 1, &flag)) return false;
    if (key == "autoConfigureConnectedAnchor")
      joint.SetAutoConfigureConnectedAnchor(flag != 0);
    else if (key == "enableProjection")
      joint.SetEnableProjection(flag != 0);
    else if (key == "enableCollision")
      joint.SetEnableCollision(flag != 0);
    else
      joint.SetEnablePreprocessing(flag != 0);
    return true;
  }
  context.Error(property.line, "CharacterJoint has no property '" + key + "'");
  return false;
}

// Resetting gives properties that the description leaves out their values from Reset.
void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"CharacterJoint", kClassIDCharacterJoint, &Apply, &Prepare};
// Constructed during static initialisation, after kBuilder, because objects in one translation
// unit are initialised in the order of their definitions. Keep it below the builder.
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace character_joint_builder
}  // namespace databuilder
