// "PhysicsMaterial2D": starts from the Reset values; name, friction, bounciness.
#include <string>

#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace physics_material2d_builder {
namespace {

// Fills a 2D physics material, after a reset, from its name and two numbers. The name goes through
// SetName, while the numbers share one path: the key picks the member's address, and null stands
// for an unknown key.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& material = static_cast<PhysicsMaterial2D&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    material.SetName(property.values[0].c_str());
    return true;
  }
  float* value = property.key == "friction"     ? &material.m_Friction
                 : property.key == "bounciness" ? &material.m_Bounciness
                                                : nullptr;
  if (value == nullptr) {
    context.Error(property.line, "PhysicsMaterial2D has no property '" + property.key + "'");
    return false;
  }
  // The single value is checked first, then parsed straight into the chosen member.
  return SingleValue(property, context) && ParseFloat(property, context, 0, value);
}

void Prepare(Object& object) { object.Reset(); }

// Prepare is passed along, so a material that sets just one number keeps the reset value of the
// other.
const ClassBuilder kBuilder{"PhysicsMaterial2D", kClassIDPhysicsMaterial2D, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace physics_material2d_builder
}  // namespace databuilder
