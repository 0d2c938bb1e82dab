#include "Runtime/IMGUI/GUIManager.h"

#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

GUIManager* gManager = nullptr;
GUISingleReceiverHook gSingleReceiver = nullptr;

// Behaviours are held by instance ID across the calls of one event: any OnGUI may destroy any of them.
MonoBehaviour* ResolveBehaviour(int32_t instanceID) { return dynamic_cast<MonoBehaviour*>(LookupObjectInMemory(instanceID)); }

bool CallDoGUI(int32_t instanceID, int32_t layoutType, int32_t display) {
  MonoBehaviour* behaviour = ResolveBehaviour(instanceID);
  return behaviour != nullptr && behaviour->DoGUI(layoutType, 0, display);
}

void MakeMasterEventCurrent(int32_t display) {
  // Without a scripting manager no script runs and there is no managed event to make current.
  if (GetScriptingManagerPtr() == nullptr) return;
  GUIScriptingClasses* classes = GetGUIScriptingClasses();
  if (classes == nullptr || classes->makeMasterEventCurrent == nullptr) return;
  ScriptingInvocation invocation(classes->makeMasterEventCurrent);
  invocation.arguments.AddInt(display);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

}  // namespace

GUIManager::GUIManager() {
  // Sized once, so that a steady stream of events allocates nothing.
  m_Sorted.reserve(64);
  m_LayoutSet.reserve(64);
  m_UsedEvents.reserve(64);
  m_TabLists.reserve(64);
}

GUIManager::~GUIManager() {
  for (GUIKeyboardState& keyboard : m_Keyboard) keyboard.Release();
  // Behaviours still listed unlink themselves later; the head must not point at them.
  while (IntrusiveListNode<MonoBehaviour>* node = m_Behaviours.front()) node->RemoveFromList();
}

void GUIManager::AddGUIScript(IntrusiveListNode<MonoBehaviour>& node) {
  node.RemoveFromList();
  m_Behaviours.push_back(node);
}

void GUIManager::StampInputTime(const InputEvent& event) {
  if (event.type != kInputEventMouseDown && event.type != kInputEventMouseUp && event.type != kInputEventKeyDown)
    return;
  if (TimeManager* time = GetTimeManagerPtr()) m_LastInputTime[ClampGUIDisplay(event.targetIndex)] = time->GetRealtimeSinceStart();
}

void GUIManager::RepaintDisplay(int32_t display) {
  if (InputManager* input = GetInputManagerPtr()) input->textFieldInput = false;
  const int32_t d = ClampGUIDisplay(display);
  InputEvent repaint(m_Latest[d]);
  repaint.type = kInputEventRepaint;
  repaint.targetIndex = d;
  DoGUIEvent(repaint, false);
}

void GUIManager::DispatchQueuedEvents() {
  GUIEventManager* queue = GetGUIEventManager();
  if (queue == nullptr) return;
  const size_t count = queue->GetEventCount();
  for (int32_t d = 0; d < kGUIDisplayCount; ++d) {
    for (size_t i = count; i-- > 0;) {
      const InputEvent& queued = queue->GetEventAt(i);
      if (ClampGUIDisplay(queued.targetIndex) != d) continue;
      m_Latest[d] = queued;
      break;
    }
  }
  m_UsedEvents.clear();
  for (size_t j = 0; j < count && j < queue->GetEventCount(); ++j) {
    InputEvent copy(queue->GetEventAt(j));
    if (copy.type == kInputEventMouseMove) continue;
    StampInputTime(copy);
    DoGUIEvent(copy, true);
    if (copy.type == kInputEventUsed) m_UsedEvents.push_back(j);
  }
  // A script may have popped events meanwhile; what is gone is not removed twice.
  for (size_t k = m_UsedEvents.size(); k-- > 0;)
    if (m_UsedEvents[k] < queue->GetEventCount()) queue->RemoveEventAt(m_UsedEvents[k]);
}

void GUIManager::DoGUIEvent(InputEvent& callerEvent, bool frontToBack) {
  const int32_t d = ClampGUIDisplay(callerEvent.targetIndex);
  GUIState& state = GetGUIState(d);
  GUIKeyboardState& keyboard = m_Keyboard[d];

  MakeMasterEventCurrent(d);
  InputEvent& event = state.GetEvent();
  event = callerEvent;
  event.targetIndex = d;
  PushGUIDisplay(d);
  keyboard.LoadIntoState(state);
  state.pixelsPerPoint = 1.0f;

  MonoBehaviour* single = gSingleReceiver != nullptr ? gSingleReceiver() : nullptr;
  if (single == nullptr && m_Behaviours.empty()) {
    if (state.windows != nullptr) state.windows->ReleaseWindowHandles();
    keyboard.SaveFromState(state);
    m_MouseUsed = false;
    PopGUIDisplay();
    return;
  }
  if (ScreenManager* screen = GetScreenManagerPtr())
    if (screen->GetCursorLockMode() == 1) event.mousePosition = Vector2f(-10000, -10000);

  const uint64_t incoming = event.type;
  int tabDirection = 0;
  if (incoming == kInputEventKeyDown && (event.character == 9 || event.character == 25))
    tabDirection = (event.modifiers & kInputEventShift) != 0 ? -1 : 1;

  // From here on scripts run, and one may hand the state another record: it is read afresh each time.
  // Collect: the list is walked through a temporary head, so that behaviours leaving it during the walk
  // are skipped and behaviours joining it are left for the next event.
  bool used = false;
  m_LayoutSet.clear();
  IntrusiveList<MonoBehaviour> walk;
  if (single != nullptr) {
    m_LayoutSet.push_back(single->GetInstanceID());
  } else {
    while (m_Behaviours.move_front_to_back_of(walk) != nullptr) {}
  }
  while (IntrusiveListNode<MonoBehaviour>* node = walk.move_front_to_back_of(m_Behaviours)) {
    MonoBehaviour& behaviour = *node->owner;
    if ((behaviour.GetGUIDisplayMask() & (1 << d)) == 0) continue;
    if (behaviour.GetUseGUILayout()) {
      m_LayoutSet.push_back(behaviour.GetInstanceID());
    } else if (!used) {
      used = behaviour.DoGUI(0, 0, d);
    }
  }

  const bool modal = HasModalWindow(state);
  m_Sorted.clear();
  if (!m_LayoutSet.empty()) {
    state.GetEvent().type = kInputEventLayout;
    BeginWindows(state, true, !modal);
    for (int32_t id : m_LayoutSet) {
      CallDoGUI(id, 1, d);
      m_Sorted.push_back({state.depth, id});
    }
    state.GetClipState().BeginOnScreen(state.GetEvent());
    EndWindows(state, !modal);
    state.GetClipState().End(state.GetEvent());
    // Stable by depth, ascending, in place: the list is short and must not allocate.
    for (size_t i = 1; i < m_Sorted.size(); ++i) {
      const SortedEntry entry = m_Sorted[i];
      size_t j = i;
      for (; j > 0 && m_Sorted[j - 1].depth > entry.depth; --j) m_Sorted[j] = m_Sorted[j - 1];
      m_Sorted[j] = entry;
    }
    // An event a plain behaviour used stays used: restoring its incoming type would report it unused
    // and leave it queued.
    state.GetEvent().type = used ? kInputEventUsed : incoming;
  }

  if (frontToBack) {
    state.mouseUsed = m_MouseUsed ? 1 : 0;
    if (!used) {
      bool windowsDone = false;
      for (size_t i = 0; i < m_Sorted.size(); ++i) {
        // Windows lie in front of every behaviour of depth 1 and more: they see the event first.
        const bool windowsHere =
            !windowsDone && (modal || i + 1 == m_Sorted.size() || m_Sorted[i].depth >= 1);
        if (windowsHere) BeginWindows(state, true, !modal);
        used = CallDoGUI(m_Sorted[i].instanceID, 1, d);
        if (windowsHere) {
          EndWindows(state, !modal);
          windowsDone = true;
        }
        if (used) break;
      }
    }
    if (incoming == kInputEventMouseDown && !used) state.keyboardControl = 0;
    if (incoming == kInputEventMouseDown || incoming == kInputEventMouseUp)
      state.mouseUsed = (state.mouseUsed != 0 || used) ? 1 : 0;
  } else {
    state.mouseUsed = 0;
    m_MouseUsed = false;
    BeginWindows(state, true, !modal);
    bool windowsDrawn = false;
    for (size_t i = m_Sorted.size(); i-- > 0;) {
      CallDoGUI(m_Sorted[i].instanceID, 1, d);
      if (!windowsDrawn && (i == 0 || m_Sorted[i - 1].depth < 1)) {
        state.GetClipState().BeginOnScreen(state.GetEvent());
        EndWindows(state, !modal);
        state.GetClipState().End(state.GetEvent());
        windowsDrawn = true;
      }
    }
    if (modal) {
      state.GetClipState().BeginOnScreen(state.GetEvent());
      RepaintModalWindow(state);
      state.GetClipState().End(state.GetEvent());
    }
  }

  if (tabDirection != 0 && !used && !m_Sorted.empty()) {
    m_TabLists.clear();
    GUIWindow* focusedWindow = state.windows != nullptr ? state.windows->GetFocusedWindow() : nullptr;
    if (focusedWindow != nullptr) {
      m_TabLists.push_back(&focusedWindow->objectState);
    } else {
      for (const SortedEntry& entry : m_Sorted)
        if (MonoBehaviour* behaviour = ResolveBehaviour(entry.instanceID))
          m_TabLists.push_back(&behaviour->GetObjectGUIState());
    }
    state.CycleKeyboardFocus(m_TabLists.data(), m_TabLists.size(), tabDirection > 0);
  }

  if (state.windows != nullptr) state.windows->ReleaseWindowHandles();
  keyboard.SaveFromState(state);
  m_MouseUsed = state.mouseUsed != 0;
  if (m_MouseUsed) {
    if (ScriptingMethodPtr moved = GetCoreScriptingClasses().sendMouseEvents_SetMouseMoved) {
      ScriptingInvocation invocation(moved);
      ScriptingExceptionPtr exception = nullptr;
      invocation.Invoke(&exception);
    }
  }
  callerEvent.type = state.GetEvent().type;
  PopGUIDisplay();
}

// Start-up and the loop's hooks.

void InitializeGUIManager() {
  if (gManager != nullptr) return;
  gManager = new GUIManager();
  CreateGUIStates();
}

void CleanupGUIManager() {
  DestroyGUIStates();
  delete gManager;
  gManager = nullptr;
  CleanupGUIControlIDState();
}

GUIManager* GetGUIManagerPtr() { return gManager; }

void SetGUISingleReceiverHook(GUISingleReceiverHook hook) { gSingleReceiver = hook; }

void GUIInputEventsHook() {
  if (gManager != nullptr) gManager->DispatchQueuedEvents();
}

void GUIRepaintHook(int display) {
  if (gManager != nullptr) gManager->RepaintDisplay(display);
}
