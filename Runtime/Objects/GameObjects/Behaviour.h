#pragma once
// The base of every component that can be switched on and off. A behaviour is live while it is enabled
// and its game object is active in the hierarchy; the pair AddToManager / RemoveFromManager tells the
// subclass when that changes, and subclasses use it to join and leave the update managers (or
// registries of their own).
#include <cstdint>

#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/Component.h"

class Behaviour : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDBehaviour;
  static constexpr uint32_t kEnabledMetaFlags = 0x101;

  Behaviour(MemLabel label, CreationMode mode) : Component(label, mode), m_Enabled(1), m_IsAdded(0) {}
  ~Behaviour() override;

  // After loading, after being added to a game object and in the game object's activation pass: the
  // behaviour becomes live when it is enabled and its game object is active.
  void AfterLoad(int mode) override;
  int GetClassID() const override { return kClassIDBehaviour; }
  // The game object stopped being active (destruction included).
  void Deactivate(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The hooks the managers call.
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  // Subclasses may wrap work around the base step.
  virtual void SetEnabled(bool enabled);
  virtual void AddToManager() = 0;
  virtual void RemoveFromManager() = 0;

  bool GetEnabled() const { return m_Enabled != 0; }
  bool IsAddedToManager() const { return m_IsAdded != 0; }

  // Makes the behaviour live or not for the given activity of its game object. The flag changes before
  // the hook runs, so a hook that asks sees the new state.
  void UpdateEnabledState(bool active);

 private:
  bool IsGameObjectActive();

  uint8_t m_Enabled;
  uint8_t m_IsAdded;
};

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
  transfer.Align();
}
