// "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider" and "CharacterController". Every collider:
// gameObject <file> <local ID> (first, when given), isTrigger (0 or 1), enabled (0 or 1); then the box's
// size <x> <y> <z> and center <x> <y> <z>; the sphere's radius and center; the capsule's radius, height,
// direction (0-2) and center; the character controller's height, radius, slopeLimit, stepOffset,
// skinWidth, minMoveDistance and center; the mesh collider's convex (0 or 1, before isTrigger 1, which
// a concave one refuses) and mesh <file> <local ID>. The material stays empty: physic materials are not built.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace collider_builders {
namespace {

// Builds five kinds of collider from text descriptions, one property per call. Each class's Apply
// function first offers the property to ApplyCollider, which deals with the keys shared by all
// colliders and reports through a flag whether the key was its own. When it was not, the class
// tries its own keys and finally reports an unknown property through Unknown. Values are parsed
// into locals before a setter is called, so a refused value does not reach the collider. Prepare
// is shared by all five builders.
bool ParseVector(const Property& property, BuildContext& context, Vector3f* value) {
  if (property.values.size() != 3) {
    context.Error(property.line, "'" + property.key + "' takes three values");
    return false;
  }
  for (size_t i = 0; i < 3; ++i)
    if (!ParseFloat(property, context, i, &(*value)[static_cast<int>(i)])) return false;
  return true;
}

// The && stops at a failed count check, so index 0 is read only when SingleValue has accepted the
// property.
bool ParseSingleFloat(const Property& property, BuildContext& context, float* value) {
  return SingleValue(property, context) && ParseFloat(property, context, 0, value);
}

// The base's properties; false with nothing reported when the key is not one of them.
bool ApplyCollider(Collider& collider, const Property& property, BuildContext& context, bool* handled) {
  *handled = true;
  // handled is already true here, so a failed attachment is final: the caller returns false and
  // does not go on to call the key unknown.
  if (property.key == "gameObject") return AttachComponent(collider, property, context);
  if (property.key == "isTrigger" || property.key == "enabled") {
    int64_t value = 0;
    // A refused value also leaves handled true, for the same reason: the key was recognised, and
    // just its value was wrong.
    if (!ParseInteger(property, context, 0, 1, &value)) return false;
    if (property.key == "isTrigger")
      collider.SetIsTrigger(value != 0);
    else
      collider.SetEnabled(value != 0);
    return true;
  }
  *handled = false;
  // This false means "not mine" and carries no error. Callers must look at handled before they
  // trust the result.
  return false;
}

// Always returns false, so the Apply functions can report and refuse in a single return statement.
bool Unknown(const char* className, const Property& property, BuildContext& context) {
  context.Error(property.line, std::string(className) + " has no property '" + property.key + "'");
  return false;
}

bool ApplyBox(Object& object, const Property& property, BuildContext& context) {
  auto& box = static_cast<BoxCollider&>(object);
  bool handled = false;
  const bool applied = ApplyCollider(box, property, context, &handled);
  // Testing applied alone would confuse a shared key with a bad value and a key that the base does
  // not know. With "isTrigger 5" handled is true and applied false, so the function stops; with
  // "size 1 2 3" handled is false and the box's own keys are tried.
  if (handled) return applied;
  // Shared by both vector keys. A failed parse may leave it partly filled, but the function then
  // returns without using it.
  Vector3f value(0.0f, 0.0f, 0.0f);
  if (property.key == "size" || property.key == "center") {
    if (!ParseVector(property, context, &value)) return false;
    if (property.key == "size")
      box.SetSize(value);
    else
      box.SetCenter(value);
    return true;
  }
  return Unknown("BoxCollider", property, context);
}

// Radius and center take different value counts, so each has its own local and parser: one number
// for the radius, three for the center.
bool ApplySphere(Object& object, const Property& property, BuildContext& context) {
  auto& sphere = static_cast<SphereCollider&>(object);
  bool handled = false;
  const bool applied = ApplyCollider(sphere, property, context, &handled);
  if (handled) return applied;
  if (property.key == "radius") {
    float radius = 0.0f;
    if (!ParseSingleFloat(property, context, &radius)) return false;
    sphere.SetRadius(radius);
    return true;
  }
  if (property.key == "center") {
    Vector3f center(0.0f, 0.0f, 0.0f);
    if (!ParseVector(property, context, &center)) return false;
    sphere.SetCenter(center);
    return true;
  }
  return Unknown("SphereCollider", property, context);
}

bool ApplyCapsule(Object& object, const Property& property, BuildContext& context) {
  auto& capsule = static_cast<CapsuleCollider&>(object);
  bool handled = false;
  const bool applied = ApplyCollider(capsule, property, context, &handled);
  if (handled) return applied;
  // The outer test limits the inner choice to two keys, so its else can only mean height. Another
  // float key needs a branch in both places.
  if (property.key == "radius" || property.key == "height") {
    float value = 0.0f;
    if (!ParseSingleFloat(property, context, &value)) return false;
    if (property.key == "radius")
      capsule.SetRadius(value);
    else
      capsule.SetHeight(value);
    return true;
  }
  if (property.key == "direction") {
    int64_t direction = 0;
    // The range is checked before the setter, so direction 3 or -1 is refused here and the cast to
    // int32_t loses nothing.
    if (!ParseInteger(property, context, 0, 2, &direction)) return false;
    capsule.SetDirection(static_cast<int32_t>(direction));
    return true;
  }
  if (property.key == "center") {
    Vector3f center(0.0f, 0.0f, 0.0f);
    if (!ParseVector(property, context, &center)) return false;
    capsule.SetCenter(center);
    return true;
  }
  return Unknown("CapsuleCollider", property, context);
}

// Properties take effect in the order they are applied, one call each, and nothing is put off to
// the end. That is why the description must give convex before a trigger flag that depends on it.
bool ApplyMeshCollider(Object& object, const Property& property, BuildContext& context) {
  auto& collider = static_cast<MeshCollider&>(object);
  bool handled = false;
  const bool applied = ApplyCollider(collider, property, context, &handled);
  if (handled) return applied;
  if (property.key == "convex") {
    int64_t value = 0;
    if (!ParseInteger(property, context, 0, 1, &value)) return false;
    collider.SetConvex(value != 0);
    return true;
  }
  if (property.key == "mesh") {
    Mesh* mesh = ReferencedObject<Mesh>(property, context, "Mesh");
    // No error is added here: a null result just refuses the property and leaves the previous mesh
    // in place.
    if (mesh == nullptr) return false;
    // The collider is given the mesh's instance ID, not the pointer that proved its type.
    collider.SetSharedMesh(mesh->GetInstanceID());
    return true;
  }
  return Unknown("MeshCollider", property, context);
}

bool ApplyCharacterController(Object& object, const Property& property, BuildContext& context) {
  auto& controller = static_cast<CharacterController&>(object);
  bool handled = false;
  const bool applied = ApplyCollider(controller, property, context, &handled);
  if (handled) return applied;
  // The center is handled apart from the table below, whose setters take a single float.
  if (property.key == "center") {
    Vector3f center(0.0f, 0.0f, 0.0f);
    if (!ParseVector(property, context, &center)) return false;
    controller.SetCenter(center);
    return true;
  }
  struct Setting {
    const char* key;
    void (CharacterController::*set)(float);
  };
  // A row pairs a key with the setter for it, so another float property needs just a row. The
  // setters run in the order of the description's lines, not in the order of this table.
  static constexpr Setting kSettings[] = {
      {"height", &CharacterController::SetHeight},         {"radius", &CharacterController::SetRadius},
      {"slopeLimit", &CharacterController::SetSlopeLimit}, {"stepOffset", &CharacterController::SetStepOffset},
      {"skinWidth", &CharacterController::SetSkinWidth},   {"minMoveDistance", &CharacterController::SetMinMoveDistance},
  };
  for (const Setting& setting : kSettings) {
    // Skips to the next row until the text matches; if no row does, the loop ends and the key is
    // reported as unknown.
    if (property.key != setting.key) continue;
    float value = 0.0f;
    // A matching key with a bad number returns at once, so it does not reach the unknown-property
    // error after the loop.
    if (!ParseSingleFloat(property, context, &value)) return false;
    (controller.*setting.set)(value);
    return true;
  }
  return Unknown("CharacterController", property, context);
}

// Works through the Object interface, so one function serves all five classes without knowing
// which it was given.
void Prepare(Object& object) { object.Reset(); }

// The name, class ID and Apply function in a row must belong to the same class, because Apply
// casts the object with static_cast, which does not check the type at run time.
const ClassBuilder kBoxBuilder{"BoxCollider", kClassIDBoxCollider, &ApplyBox, &Prepare};
const ClassBuilder kSphereBuilder{"SphereCollider", kClassIDSphereCollider, &ApplySphere, &Prepare};
const ClassBuilder kCapsuleBuilder{"CapsuleCollider", kClassIDCapsuleCollider, &ApplyCapsule, &Prepare};
const ClassBuilder kMeshColliderBuilder{"MeshCollider", kClassIDMeshCollider, &ApplyMeshCollider, &Prepare};
const ClassBuilder kCharacterControllerBuilder{"CharacterController", kClassIDCharacterController, &ApplyCharacterController, &Prepare};
// The registrars follow all five builders, so within this translation unit the builders are
// initialised before a registrar receives them. A new collider needs both a builder and a
// registrar.
const ClassBuilderRegistrar kBoxRegistrar(kBoxBuilder);
const ClassBuilderRegistrar kCharacterControllerRegistrar(kCharacterControllerBuilder);
const ClassBuilderRegistrar kSphereRegistrar(kSphereBuilder);
const ClassBuilderRegistrar kCapsuleRegistrar(kCapsuleBuilder);
const ClassBuilderRegistrar kMeshColliderRegistrar(kMeshColliderBuilder);

}  // namespace
}  // namespace collider_builders
}  // namespace databuilder
