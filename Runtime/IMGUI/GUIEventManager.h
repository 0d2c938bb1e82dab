#pragma once
// The first-in, first-out queue of input events for the immediate-mode GUI. The platform input glue
// queues events as touches arrive, the GUI reads and consumes them during its pass, and the player loop
// empties the queue at the end of every frame. Main thread only; no lock.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/IMGUI/InputEvent.h"

class GUIEventManager {
 public:
  // Appends a copy; the caller keeps and destroys its own record. Records of type 11 (no event) and 16
  // are dropped.
  void QueueEvent(const InputEvent& event);

  size_t GetEventCount() const { return m_Events.size(); }
  // Position 0 is the oldest event; index must be below the count.
  InputEvent& GetEventAt(size_t index);
  // The others keep their order. Index must be below the count.
  void RemoveEventAt(size_t index);
  // The most recently queued event for that target index, or null.
  InputEvent* FindLastEventForTarget(int32_t targetIndex);
  void Clear() { m_Events.clear(); }

 private:
  std::deque<InputEvent, LabelledStlAllocator<InputEvent, kMemInput>> m_Events;
};

// The queue, created when the static initialisers run and destroyed with their clean-ups; null outside
// that span.
GUIEventManager* GetGUIEventManager();
