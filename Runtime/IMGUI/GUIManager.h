#pragma once
// Runs the OnGUI methods of script behaviours: once for every queued GUI input event (front to back,
// stopping at the first that uses it) and once per repaint of each display (back to front). Behaviours
// that use GUI layout get a layout pass first, which orders them by the depth their OnGUI left. The
// per-display keyboard state (keyboard control, focus shown, named controls) lives here between events.
// Main thread only; the player loop's two GUI hooks call in.
#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class MonoBehaviour;

class GUIManager {
 public:
  GUIManager();
  ~GUIManager();
  GUIManager(const GUIManager&) = delete;
  GUIManager& operator=(const GUIManager&) = delete;

  // Appends the node (out of any list it was in); the list's own head is refused.
  void AddGUIScript(IntrusiveListNode<MonoBehaviour>& node);
  bool HasGUIScripts() const { return !m_Behaviours.empty(); }

  // Every queued event, in order: mouse moves only become the display's latest event; the events some
  // OnGUI used leave the queue, the others stay for scripts to pop.
  void DispatchQueuedEvents();
  // One repaint of the display, carrying its latest event's mouse position.
  void RepaintDisplay(int32_t display);
  // One event through the behaviours; on return its type is the final one (12 when used).
  void DoGUIEvent(InputEvent& event, bool frontToBack);

  double GetLastInputTime(int32_t display) const { return m_LastInputTime[ClampGUIDisplay(display)]; }
  bool GetMouseUsed() const { return m_MouseUsed; }
  const GUIKeyboardState& GetKeyboardState(int32_t display) const { return m_Keyboard[ClampGUIDisplay(display)]; }
  const InputEvent& GetLatestEvent(int32_t display) const { return m_Latest[ClampGUIDisplay(display)]; }

 private:
  struct SortedEntry {
    int32_t depth;
    int32_t instanceID;
  };
  void StampInputTime(const InputEvent& event);

  IntrusiveList<MonoBehaviour> m_Behaviours;
  bool m_MouseUsed = false;
  std::vector<SortedEntry> m_Sorted;
  std::vector<int32_t> m_LayoutSet;
  std::vector<size_t> m_UsedEvents;
  std::vector<ObjectGUIState*> m_TabLists;
  double m_LastInputTime[kGUIDisplayCount] = {};
  InputEvent m_Latest[kGUIDisplayCount] = {InputEvent(0), InputEvent(1), InputEvent(2), InputEvent(3),
                                           InputEvent(4), InputEvent(5), InputEvent(6), InputEvent(7)};
  GUIKeyboardState m_Keyboard[kGUIDisplayCount];
};

// While it answers a behaviour, that behaviour alone receives every GUI event and the list is not
// consulted: the user-authorization dialog of a pending request, which the player owns and fills this
// slot with. Null (the default) or a null answer: the listed behaviours receive the events.
using GUISingleReceiverHook = MonoBehaviour* (*)();
void SetGUISingleReceiverHook(GUISingleReceiverHook hook);

// The manager and the eight GUI states, from the GUI module's start-up to its shut-down; null outside.
void InitializeGUIManager();
void CleanupGUIManager();
GUIManager* GetGUIManagerPtr();

// The player loop's slots: the queued events after the fixed-step loop, a repaint after each display's
// cameras and overlay canvases.
void GUIInputEventsHook();
void GUIRepaintHook(int display);
