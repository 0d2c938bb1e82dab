/*
 * Gives a material friction 0.4 and bounciness 0 on reset, and clamps both when checked for
 * consistency.
 */
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

#include "Runtime/Physics2D/ClampToRange.h"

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
  // Bounciness may exceed 1; the shared ceiling is 100000.
  for (float* value : {&m_Friction, &m_Bounciness}) {
    *value = ClampToRange(*value, 0.0f, kMaximumValue);
  }
}
