#pragma once
// The immediate-mode GUI's state per display: the event being processed, the tints and flags controls
// read and write, keyboard focus, the control-ID bookkeeping that keeps a control's identity from the
// layout pass to the event pass of one OnGUI, and the clip stack through which mouse positions become
// the coordinates of the current group. The GUI manager moves a display's keyboard state in and out
// around each event; the script bindings reach the state of the display on top of the display stack.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Mono/ObjectGUIState.h"

constexpr int kGUIDisplayCount = 8;

// One nested group: its clip rectangle (screen GUI pixels, already cut by the parent's), the rectangle
// as pushed, its scroll offset and the offsets accumulated down the stack.
struct GUIClipRecord {
  Rectf clip;
  Rectf pushed;
  Vector2f scroll;
  Vector2f accumulatedScroll;
  Vector2f renderOffset;
};
static_assert(sizeof(GUIClipRecord) == 14 * sizeof(float));

class GUIClipState {
 public:
  GUIClipState();

  // A root group as large as any screen, whose scroll offset cancels its origin, so that local and
  // screen coordinates agree; the GUI matrix becomes identity.
  void BeginOnScreen(InputEvent& event);
  // Checks the balance (except for ignored and used events), removes one group and gives the event its
  // screen mouse position and delta back.
  void End(InputEvent& event);
  // Empties the stack without touching the event: after an exception.
  void Clear() { m_Stack.clear(); }
  void Push(InputEvent& event, const Rectf& rect, Vector2f scrollOffset, Vector2f renderOffset, bool resetOffset);
  void Pop(InputEvent& event);

  // Local point of the top group to screen, and back; (0, 0) with an empty stack.
  Vector2f Unclip(Vector2f point) const;
  Vector2f Clip(Vector2f point) const;

  const Matrix4x4f& GetMatrix() const { return m_Matrix; }
  // A matrix without inverse is refused with an error and changes nothing.
  void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);

  size_t GetCount() const { return m_Stack.size(); }
  const GUIClipRecord* GetTop() const { return m_Stack.empty() ? nullptr : &m_Stack.back(); }
  bool IsMouseInside() const { return m_MouseInside; }
  // In the top group's coordinates.
  const Rectf& GetVisibleRect() const { return m_VisibleRect; }
  Vector2f GetAbsoluteMousePosition() const { return m_AbsoluteMouse; }

 private:
  void Apply(InputEvent& event, const GUIClipRecord& top);

  std::vector<GUIClipRecord> m_Stack;
  Matrix4x4f m_Matrix;
  Matrix4x4f m_InverseMatrix;
  Vector2f m_AbsoluteMouse{0, 0};
  Vector2f m_AbsolutePreviousMouse{0, 0};
  Rectf m_VisibleRect{0, 0, 0, 0};
  bool m_MouseInside = false;
};

// One record shared by every display.
struct GUIControlIDState {
  int32_t nextControlID = 1;
  int32_t hotControl = 0;  // the control that captured the mouse; 0 none
  int32_t hoverAllowed = 1;
};
// Made on first use; freed by CleanupGUIControlIDState.
GUIControlIDState& GetGUIControlIDState();
void CleanupGUIControlIDState();

class GUIWindowList;

struct GUINamedControl {
  int32_t id;
  int32_t windowID;
};
using GUINamedControls = std::map<std::string, GUINamedControl>;

class GUIState {
 public:
  explicit GUIState(int32_t display);
  ~GUIState();
  GUIState(const GUIState&) = delete;
  GUIState& operator=(const GUIState&) = delete;

  void BeginOnGUI(ObjectGUIState& objectState);
  void EndOnGUI();

  // The ID of the next control of the running OnGUI (a plain counter value when none runs); -1 while
  // the event is used. A rectangle, when given, is remembered with the control.
  int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf* rect = nullptr);
  void SetNameOfNextControl(const std::string& name);
  void FocusKeyboardControl(const std::string& name);
  // Tab navigation over the object states in order; the new keyboard control (also stored).
  int32_t CycleKeyboardFocus(ObjectGUIState* const* lists, size_t count, bool forward);

  // The type a control sees: presses outside the clip read as 11; a disabled GUI shows only 7, 8, 12.
  uint64_t GetEventType(const InputEvent& event) const;
  uint64_t GetEventTypeForControl(const InputEvent& event, int32_t controlID) const;

  // Uses the caller's record from now on (the state frees its own one first).
  void SetEvent(InputEvent& event);
  // The caller's record is about to go: a state using it gets an owned record of its own again.
  void ForgetEvent(const InputEvent& event);
  InputEvent& GetEvent() { return *m_Event; }
  GUIClipState& GetClipState() { return m_Clip; }

  int32_t keyboardControl = 0;
  GUINamedControls* namedControls = nullptr;  // owned; made on first use
  GUIWindowList* windows = nullptr;           // owned; made by the first window declared
  ColorRGBAf color{1, 1, 1, 1};
  ColorRGBAf backgroundColor{1, 1, 1, 1};
  ColorRGBAf contentColor{1, 1, 1, 1};
  int32_t enabled = 1;
  int32_t changed = 0;
  int32_t depth = 0;
  int32_t keyboardFocusShown = 1;
  std::string pendingControlName;
  bool hasPendingControlName = false;
  ObjectGUIState* objectState = nullptr;  // of the OnGUI being run
  int32_t mouseUsed = 0;
  GUIControlIDState* controlIDs;
  int32_t displayIndex;
  int32_t onGUIDepth = 0;
  float pixelsPerPoint = 1.0f;

 private:
  int32_t NextIDFromObjectState(int32_t hint, int32_t focusType, const Rectf* rect);

  GUIClipState m_Clip;
  InputEvent* m_Event;
  bool m_OwnsEvent = true;
};

// What the GUI manager keeps of a display between events.
struct GUIKeyboardState {
  int32_t keyboardControl = 0;
  int32_t keyboardFocusShown = 1;
  GUINamedControls* namedControls = nullptr;
  GUIWindowList* windows = nullptr;

  void LoadIntoState(GUIState& state);
  void SaveFromState(GUIState& state);
  // Frees the map and the window list.
  void Release();
};

// Clamps a display index from outside (an event record, a script) to the states' range.
inline int32_t ClampGUIDisplay(int32_t display) { return display >= 0 && display < kGUIDisplayCount ? display : 0; }

namespace gui_state_detail {
// The projection a repaint draws the top group's local coordinates with on a target of the given size:
// they land where the GUI matrix puts the group on screen.
Matrix4x4f GroupProjection(const GUIClipRecord& top, const Matrix4x4f& gui, float width, float height,
                           float pixelsPerPoint);
// Inline storage: every GUI native looks the current state up.
inline GUIState* gStates[kGUIDisplayCount] = {};
constexpr int kDisplayStackSize = 128;
inline int32_t gDisplayStack[kDisplayStackSize];
inline int32_t gDisplayTop = -1;
}  // namespace gui_state_detail

// The eight states, made by the GUI manager's start-up.
void CreateGUIStates();
void DestroyGUIStates();
inline bool HasGUIStates() { return gui_state_detail::gStates[0] != nullptr; }
// Displays outside 0 to 7 count as display 0.
inline GUIState& GetGUIState(int32_t display) { return *gui_state_detail::gStates[ClampGUIDisplay(display)]; }

// Every state that uses the record lets go of it.
void ForgetGUIEvent(const InputEvent& event);

// The display stack: the display whose event is being processed (0 when none is).
void PushGUIDisplay(int32_t display);
int32_t PopGUIDisplay();
inline int32_t GetCurrentGUIDisplay() {
  return gui_state_detail::gDisplayTop < 0 ? 0 : gui_state_detail::gDisplayStack[gui_state_detail::gDisplayTop];
}
inline GUIState& GetCurrentGUIState() { return GetGUIState(GetCurrentGUIDisplay()); }
