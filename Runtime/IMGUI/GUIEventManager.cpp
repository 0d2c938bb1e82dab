/*
 * Keeps input events in arrival order in one process-wide queue, where readers look at them by
 * position or by target and take them out by position.
 */
#include "Runtime/IMGUI/GUIEventManager.h"

#include <cassert>

#include "Runtime/Foundation/Base/RuntimeStatic.h"

namespace {

constexpr uint64_t kInputEventTypeNeverQueued = 16;

constinit RuntimeStatic<GUIEventManager> gGUIEventManager(kMemInput, 16);
struct RegisterGUIEventManager {
  RegisterGUIEventManager() { gGUIEventManager.Initialize("", "GUIEventManager", kRuntimeStaticCreateAtStartup, 0); }
} gRegisterGUIEventManager;

}  // namespace

GUIEventManager* GetGUIEventManager() { return gGUIEventManager.GetIfCreated(); }

void GUIEventManager::QueueEvent(const InputEvent& event) {
  if (event.type == kInputEventTypeNone || event.type == kInputEventTypeNeverQueued) return;
  m_Events.push_back(event);
}

InputEvent& GUIEventManager::GetEventAt(size_t index) {
  assert(index < m_Events.size());
  return m_Events[index];
}

void GUIEventManager::RemoveEventAt(size_t index) {
  assert(index < m_Events.size());
  // Later events move down one position, so a caller removing several by index works from the
  // highest down; references into the queue do not outlive the erase.
  m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

InputEvent* GUIEventManager::FindLastEventForTarget(int32_t targetIndex) {
  // With targets 0, 1, 0 queued, asking for 0 returns the event at position 2.
  for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it) {
    if (it->targetIndex == targetIndex) return &*it;
  }
  return nullptr;
}
