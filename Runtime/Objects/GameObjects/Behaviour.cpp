/*
 * Calls the manager hooks only when the combination of the enabled flag and the game object's
 * activity flips, with m_IsAdded remembering the last state announced so repeated calls do
 * nothing.
 */
#include "Runtime/Objects/GameObjects/Behaviour.h"

#include "Runtime/Objects/GameObjects/GameObject.h"

Behaviour::~Behaviour() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Behaviour)

bool Behaviour::IsGameObjectActive() {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr && gameObject->IsActive();
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled == GetEnabled()) return;
  m_Enabled = enabled ? 1 : 0;
  UpdateEnabledState(IsGameObjectActive());
}

void Behaviour::UpdateEnabledState(bool active) {
  const bool live = active && GetEnabled();
  if (live && !m_IsAdded) {
    m_IsAdded = 1;
    BumpObjectStructureVersion();
    AddToManager();
  } else if (!live && m_IsAdded) {
    m_IsAdded = 0;
    BumpObjectStructureVersion();
    RemoveFromManager();
  }
}

void Behaviour::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  UpdateEnabledState(IsGameObjectActive());
}

void Behaviour::Deactivate(int mode) {
  (void)mode;
  // Leaves m_Enabled alone, so a behaviour that was enabled becomes live again at the next
  // activation.
  if (!m_IsAdded) return;
  m_IsAdded = 0;
  BumpObjectStructureVersion();
  RemoveFromManager();
}
