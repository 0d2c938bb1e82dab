/*
 * Declares a named asset of two floats, which are reset, clamped and serialised through the object
 * system's virtual methods.
 */
#pragma once
// The friction and bounciness a 2D collider gives its fixtures.
#include <cstdint>

#include "Runtime/Objects/NamedObject.h"

class PhysicsMaterial2D : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDPhysicsMaterial2D;
  static constexpr uint32_t kValueMetaFlags = 0x800;
  static constexpr float kMaximumValue = 100000.0f;

  PhysicsMaterial2D(MemLabel label, CreationMode mode);
  ~PhysicsMaterial2D() override;

  int GetClassID() const override { return kClassIDPhysicsMaterial2D; }
  // Holds because Transfer adds just two floats; a field that refers to another object would make
  // it untrue.
  bool HasNoObjectReferences() const override { return true; }
  void Reset() override;
  void CheckConsistency() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    // The stored names lack the m_ prefix, and changing them would orphan saved values.
    transfer.Transfer(m_Friction, "friction", kValueMetaFlags);
    transfer.Transfer(m_Bounciness, "bounciness", kValueMetaFlags);
  }

  float m_Friction = 0.4f;
  float m_Bounciness = 0.0f;
};
