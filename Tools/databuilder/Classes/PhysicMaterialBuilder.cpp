// "PhysicMaterial": starts from the Reset values; name and the stored fields by their serialized names.
#include <string>

#include "Runtime/Physics/PhysicMaterial.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace physic_material_builder {
namespace {

// Fills a physics material from text properties, starting from its reset state. The table pairs
// each stored name with a member, and ApplySettingsField does the lookup and the parsing, so a
// further plain field needs just one more entry. The name is handled apart, since it goes through
// SetName and not a member pointer.
constexpr SettingsField<PhysicMaterial> kFields[] = {
    {"dynamicFriction", &PhysicMaterial::m_DynamicFriction}, {"staticFriction", &PhysicMaterial::m_StaticFriction},
    {"bounciness", &PhysicMaterial::m_Bounciness},           {"frictionCombine", &PhysicMaterial::m_FrictionCombine},
    {"bounceCombine", &PhysicMaterial::m_BounceCombine},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& material = static_cast<PhysicMaterial&>(object);
  if (property.key == "name") {
    if (!SingleValue(property, context)) return false;
    material.SetName(property.values[0].c_str());
    return true;
  }
  // Tells an unknown key from a known key with a bad value; only the unknown key gets the message
  // below.
  bool found = false;
  const bool applied = ApplySettingsField(material, kFields, property, context, &found);
  if (!found) context.Error(property.line, "PhysicMaterial has no property '" + property.key + "'");
  return applied;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"PhysicMaterial", kClassIDPhysicMaterial, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace physic_material_builder
}  // namespace databuilder
