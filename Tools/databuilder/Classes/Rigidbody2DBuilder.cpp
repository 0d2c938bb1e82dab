// "Rigidbody2D": starts from the Reset values. gameObject <file> <local ID> (first); plain fields by their
// serialized names: m_UseAutoMass, m_IsKinematic (0 or 1), m_Mass, m_LinearDrag, m_AngularDrag,
// m_GravityScale (numbers), m_Interpolate, m_SleepingMode, m_CollisionDetection, m_Constraints (integers).
#include <cstdint>

#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace rigidbody2d_builder {
namespace {

constexpr SettingsField<Rigidbody2D> kFields[] = {
    {"m_UseAutoMass", &Rigidbody2D::m_UseAutoMass},   {"m_Mass", &Rigidbody2D::m_Mass},
    {"m_LinearDrag", &Rigidbody2D::m_LinearDrag},     {"m_AngularDrag", &Rigidbody2D::m_AngularDrag},
    {"m_GravityScale", &Rigidbody2D::m_GravityScale}, {"m_IsKinematic", &Rigidbody2D::m_IsKinematic},
    {"m_Constraints", &Rigidbody2D::m_Constraints},
};

bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& body = static_cast<Rigidbody2D&>(object);
  if (property.key == "gameObject") return AttachComponent(body, property, context);
  uint8_t* mode = property.key == "m_Interpolate"          ? &body.m_Interpolate
                  : property.key == "m_SleepingMode"       ? &body.m_SleepingMode
                  : property.key == "m_CollisionDetection" ? &body.m_CollisionDetection
                                                           : nullptr;
  if (mode != nullptr) {
    int64_t value = 0;
    if (!ParseInteger(property, context, 0, UINT8_MAX, &value)) return false;
    *mode = static_cast<uint8_t>(value);
    return true;
  }
  bool found = false;
  const bool ok = ApplySettingsField(body, kFields, property, context, &found);
  if (!found) context.Error(property.line, "Rigidbody2D has no property '" + property.key + "'");
  return ok && found;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"Rigidbody2D", kClassIDRigidbody2D, &Apply, &Prepare};
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace rigidbody2d_builder
}  // namespace databuilder
