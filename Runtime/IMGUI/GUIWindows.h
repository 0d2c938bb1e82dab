#pragma once
// Immediate-mode windows: floating panels a script declares in every OnGUI pass, kept per window ID
// across passes in one list per display (carried between events with the display's keyboard state),
// ordered by depth with the front-most first, routed each input event before ordinary controls see it,
// drawn on repaint, dragged and focused. At most one window per display is modal. Each window's
// contents come from its managed window function, run inside the window's own clip, matrix, colours
// and control IDs. A window lives until a layout pass in which it was not declared. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/Mono/ObjectGUIState.h"
#include "Runtime/Mono/ScriptingTypes.h"

class GUIState;

struct GUIWindow {
  int32_t id = 0;
  ObjectGUIState objectState;
  Rectf rect{0, 0, 0, 0};
  int32_t depth = -1;  // -1 while new or just clicked
  GUIContent title;
  bool used = false;
  bool moved = false;  // dragged or moved: the next declaration keeps the rectangle
  bool forceRect = false;
  // Taken anew by every declaration, released after every event that is not a layout.
  ScriptingGCHandle function = 0;
  ScriptingGCHandle skin = 0;
  ScriptingGCHandle styleObject = 0;
  // The style the window's frame draws with: the managed style's record while its handle is held, or a
  // native style given directly.
  const GUIStyle* style = nullptr;
  bool managedStyle = false;
  ColorRGBAf color{1, 1, 1, 1};
  ColorRGBAf backgroundColor{1, 1, 1, 1};
  ColorRGBAf contentColor{1, 1, 1, 1};
  Matrix4x4f matrix;
  bool enabled = true;

  void ReleaseHandles();
  ~GUIWindow() { ReleaseHandles(); }
};

class GUIWindowList {
 public:
  GUIWindowList() = default;
  ~GUIWindowList();
  GUIWindowList(const GUIWindowList&) = delete;
  GUIWindowList& operator=(const GUIWindowList&) = delete;

  // Declares the window for this pass and answers the rectangle to use. function, skin and styleObject
  // are managed objects (null allowed); style is the frame's native style (the managed style's record).
  static Rectf DoWindow(GUIState& state, int32_t id, const Rectf& rect, ScriptingObjectPtr function,
                        const GUIContent& title, ScriptingObjectPtr styleObject, const GUIStyle* style,
                        ScriptingObjectPtr skin, bool forceRect, bool modal);
  // From inside a window function: the window follows the mouse dragged from the rectangle (window
  // coordinates).
  static void DragWindow(GUIState& state, const Rectf& dragRect);
  static void FocusWindow(GUIState& state, int32_t id);
  static Rectf GetWindowRect(GUIState& state, int32_t id);
  static void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);

  GUIWindow* FindWindow(int32_t id);
  GUIWindow* GetFocusedWindow();
  GUIWindow* FindWindowUnderMouse(GUIState& state);
  void SortWindows();
  void ReleaseWindowHandles();
  void CallWindow(GUIWindow& window, GUIState& state);

  std::vector<GUIWindow*> windows;  // front-most first after sorting
  int32_t focusedWindow = -1;
  bool orderChanged = false;
  GUIWindow* currentWindow = nullptr;
  GUIWindow* modalWindow = nullptr;
};

// The GUI manager's calls around its behaviours; noModal is true when the display has no modal window.
void BeginWindows(GUIState& state, bool clipToScreen, bool noModal);
void EndWindows(GUIState& state, bool noModal);
void RepaintModalWindow(GUIState& state);
bool HasModalWindow(const GUIState& state);
