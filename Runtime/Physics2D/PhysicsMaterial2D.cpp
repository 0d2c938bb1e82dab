#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

PhysicsMaterial2D::PhysicsMaterial2D(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(PhysicsMaterial2D)

void PhysicsMaterial2D::Reset() {
  Super::Reset();
  m_Friction = 0.4f;
  m_Bounciness = 0.0f;
}

void PhysicsMaterial2D::CheckConsistency() {
  Super::CheckConsistency();
  for (float* value : {&m_Friction, &m_Bounciness}) {
    // NaN is taken as no friction or bounce rather than kept.
    *value = !(*value >= 0.0f) ? 0.0f : std::min(*value, kMaximumValue);
  }
}
