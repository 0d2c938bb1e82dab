#pragma once
// Multiplies the alpha of everything below it and carries the interactable and raycast-blocking switches
// that the managed event system reads. Every stored change tells the subtree "OnCanvasGroupChanged".
#include "Runtime/Objects/GameObjects/Behaviour.h"

class Transform;

class CanvasGroup : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDCanvasGroup;

  CanvasGroup(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~CanvasGroup() override;

  int GetClassID() const override { return kClassIDCanvasGroup; }
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void AddToManager() override { NotifyChanged(); }
  void RemoveFromManager() override { NotifyChanged(); }

  float GetAlpha() const { return m_Alpha; }
  bool GetInteractable() const { return m_Interactable; }
  bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
  bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
  // Stored clamped to 0..1.
  void SetAlpha(float alpha);
  void SetInteractable(bool value);
  void SetBlocksRaycasts(bool value);

  // Broadcasts "OnCanvasGroupChanged" from the group's transform while its game object is active.
  void NotifyChanged();

  float m_Alpha = 1.0f;
  bool m_Interactable = true;
  bool m_BlocksRaycasts = true;
  bool m_IgnoreParentGroups = false;
};

// The product of the enabled groups' alphas from start up to (not including) stop; a group that ignores
// its parents ends the walk and drops the inherited factor.
float AccumulateCanvasGroupAlpha(Transform* start, const Transform* stop, float inherited);

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Alpha, "m_Alpha");
  transfer.Transfer(m_Interactable, "m_Interactable");
  transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
  transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
  transfer.Align();
}
