/*
 * Holds one GUI state per display and turns raw input events into what the current group and
 * control should see. A pass starts with BeginOnScreen, which remembers the screen mouse position
 * and pushes a root group. Push, Pop and SetMatrix then go through Apply, which rewrites the
 * event's mouse position and delta from the remembered ones, and End puts them back. BeginOnGUI
 * and EndOnGUI bracket one object's controls, whose IDs come from GetControlID. The ID counter and
 * the mouse capture sit in one record that all states share.
 */
#include "Runtime/IMGUI/GUIState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// Point (x, y, 0, 1) through a full matrix with the perspective divide; (0, 0) when w vanishes.
Vector2f TransformPoint(const Matrix4x4f& m, Vector2f p) {
  // Elements are stored column by column, so m[12] and m[13] are the translation; the third column
  // is left out because z is 0.
  const float x = m[0] * p.x + m[4] * p.y + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[13];
  const float w = m[3] * p.x + m[7] * p.y + m[15];
  if (std::fabs(w) <= 0.0000001f) return {0, 0};
  return {x / w, y / w};
}

GUIControlIDState* gControlIDs = nullptr;
using gui_state_detail::gDisplayStack;
using gui_state_detail::gDisplayTop;
using gui_state_detail::gStates;
using gui_state_detail::kDisplayStackSize;

}  // namespace

// Clip stack.

GUIClipState::GUIClipState() {
  m_Matrix.SetIdentity();
  m_InverseMatrix.SetIdentity();
}

void GUIClipState::BeginOnScreen(InputEvent& event) {
  m_AbsoluteMouse = event.mousePosition;
  // The previous position is rebuilt from the delta: a mouse at (100, 50) with delta (4, 0) was at
  // (96, 50). End turns the two positions back into the same delta.
  m_AbsolutePreviousMouse = Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
  m_Matrix.SetIdentity();
  m_InverseMatrix.SetIdentity();
  m_Stack.clear();
  // The root spans -10000 to 30000 on both axes. With its scroll of 10000, a local x of 5 unclips
  // to 5 + 10000 - 10000 = 5.
  const Rectf root(-10000, -10000, 40000, 40000);
  m_Stack.push_back({root, root, Vector2f(10000, 10000), Vector2f(0, 0), Vector2f(0, 0)});
  Apply(event, m_Stack.back());
}

void GUIClipState::End(InputEvent& event) {
  if (event.type != kInputEventTypeNone && event.type != kInputEventUsed) {
    if (m_Stack.empty()) {
      ORVEX_LOG_ERROR("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
      return;
    }
    if (m_Stack.size() > 1)
      ORVEX_LOG_ERROR("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
  }
  // Only one record is removed here. Groups left over from an unbalanced pass stay until Clear or
  // the next BeginOnScreen empties the stack.
  if (!m_Stack.empty()) m_Stack.pop_back();
  event.mousePosition = m_AbsoluteMouse;
  event.delta = Vector2f(m_AbsoluteMouse.x - m_AbsolutePreviousMouse.x, m_AbsoluteMouse.y - m_AbsolutePreviousMouse.y);
}

// Cuts the pushed rectangle to the parent's and moves whatever is cut off at the left or top into
// the scroll, so local (0, 0) stays at the pushed corner. With a parent clip at x 100, 200 wide
// and unscrolled, pushing x -20 with width 50 gives left 80, which becomes 100 with scroll -20 and
// width 30; local 0 still unclips to 80.
void GUIClipState::Push(InputEvent& event, const Rectf& r, Vector2f s, Vector2f o, bool resetOffset) {
  if (m_Stack.empty()) {
    ORVEX_LOG_ERROR("GUIClip pushing empty stack not allowed.");
    return;
  }
  const GUIClipRecord parent = m_Stack.back();
  float left = r.x + parent.clip.x + parent.scroll.x;
  if (left < parent.clip.x) {
    s.x += left - parent.clip.x;
    left = parent.clip.x;
  }
  float top = r.y + parent.clip.y + parent.scroll.y;
  if (top < parent.clip.y) {
    s.y += top - parent.clip.y;
    top = parent.clip.y;
  }
  const float right = std::min(parent.scroll.x + parent.clip.x + r.x + r.width, parent.clip.x + parent.clip.width);
  const float bottom = std::min(parent.scroll.y + parent.clip.y + r.y + r.height, parent.clip.y + parent.clip.height);
  // A group wholly beyond the parent's right edge has right < left; the max makes its width 0
  // instead of negative.
  const float width = std::max(left, right) - left;
  const float height = std::max(top, bottom) - top;
  GUIClipRecord record;
  record.pushed = r;
  if (!resetOffset) {
    record.clip = Rectf(left, top, width, height);
    record.scroll = s;
    record.accumulatedScroll = Vector2f(parent.accumulatedScroll.x + s.x, parent.accumulatedScroll.y + s.y);
    record.renderOffset = Vector2f(parent.renderOffset.x + o.x, parent.renderOffset.y + o.y);
  } else {
    // The group starts a fresh coordinate frame: the GUI matrix's scale and translation are undone.
    const float kx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
    // The small addend avoids a division by zero for an invertible matrix whose diagonal is zero,
    // such as a quarter turn.
    const float ky = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
    // Replaces the caller's scroll and the cut corrections made above. For a GUI matrix with scale
    // 2 and translation 40, kx is about 0.5 and the scroll becomes 20; a clip at 100 that is 200
    // wide shrinks around its centre to 150 and 100 wide.
    s = Vector2f(kx * m_Matrix.Get(0, 3), ky * m_Matrix.Get(1, 3));
    record.clip = Rectf(left + width * (1 - kx) / 2, top + height * (1 - ky) / 2, width * kx, height * ky);
    record.scroll = s;
    record.accumulatedScroll = Vector2f(parent.accumulatedScroll.x + s.x, parent.accumulatedScroll.y + s.y);
    record.renderOffset = Vector2f(record.clip.x + s.x + o.x, record.clip.y + s.y + o.y);
  }
  m_Stack.push_back(record);
  Apply(event, m_Stack.back());
}

void GUIClipState::Pop(InputEvent& event) {
  // The root group cannot be popped here; only End takes it off.
  if (m_Stack.size() < 2) {
    ORVEX_LOG_ERROR("Invalid GUIClip stack popping");
    return;
  }
  m_Stack.pop_back();
  Apply(event, m_Stack.back());
}

// The matrix is applied first and the group's offset added after. With an identity matrix, clip x
// 100 and scroll -20, local 5 becomes 85, and Clip takes 85 back to 5.
Vector2f GUIClipState::Unclip(Vector2f p) const {
  if (m_Stack.empty()) return {0, 0};
  const GUIClipRecord& top = m_Stack.back();
  const Vector2f q = TransformPoint(m_Matrix, p);
  return {q.x + top.scroll.x + top.clip.x, q.y + top.scroll.y + top.clip.y};
}

Vector2f GUIClipState::Clip(Vector2f p) const {
  if (m_Stack.empty()) return {0, 0};
  const GUIClipRecord& top = m_Stack.back();
  const Vector2f q = TransformPoint(m_InverseMatrix, p);
  return {q.x - top.clip.x - top.scroll.x, q.y - top.clip.y - top.scroll.y};
}

void GUIClipState::SetMatrix(InputEvent& event, const Matrix4x4f& matrix) {
  Matrix4x4f inverse;
  // The inverse goes into a local first, so that a refused matrix leaves m_Matrix and
  // m_InverseMatrix as a matching pair.
  if (!InvertMatrix4x4Full(matrix, inverse)) {
    ORVEX_LOG_ERROR(
        "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on "
        "Z-axis?");
    return;
  }
  m_Matrix = matrix;
  m_InverseMatrix = inverse;
  if (!m_Stack.empty()) Apply(event, m_Stack.back());
}

// Works from the absolute mouse positions, not from the event's current values, so nested pushes
// and pops add up no rounding error. It has to run whenever the top group or the matrix changes,
// or the event, the inside flag, the visible rectangle and the device clip would still describe
// the previous group.
void GUIClipState::Apply(InputEvent& event, const GUIClipRecord& top) {
  event.mousePosition = Clip(m_AbsoluteMouse);
  // Clip rectangles are kept without the GUI matrix, so the mouse is taken through the inverse
  // alone for this test, without the group's offset.
  const Vector2f screen = TransformPoint(m_InverseMatrix, m_AbsoluteMouse);
  // Left and top edges count as inside, right and bottom ones do not: a clip at 0 with width 100
  // holds 99.5 but not 100.
  m_MouseInside = screen.x >= top.clip.x && screen.y >= top.clip.y && screen.x < top.clip.x + top.clip.width &&
                  screen.y < top.clip.y + top.clip.height;
  // A wheel event keeps the delta it carries, which the difference of two mouse positions would
  // overwrite.
  if (event.type != kInputEventScrollWheel) {
    const Vector2f previous = Clip(m_AbsolutePreviousMouse);
    event.delta = Vector2f(event.mousePosition.x - previous.x, event.mousePosition.y - previous.y);
  }
  // A group whose left 20 pixels were cut has scroll -20, so its visible part starts at local 20.
  m_VisibleRect = Rectf(-top.scroll.x, -top.scroll.y, top.clip.width, top.clip.height);
  if (event.type == kInputEventRepaint && HasGfxDevice()) {
    int width = 0, height = 0;
    // An active render texture decides the size; the screen counts only without one. If neither
    // gives a positive size, the device matrices stay as they are, which also avoids a division by
    // zero in GroupProjection.
    if (RenderTexture* target = RenderTexture::GetActive(0)) {
      width = target->GetWidth(), height = target->GetHeight();
    } else if (const ScreenManager* screen = GetScreenManagerPtr()) {
      width = screen->GetWidth(), height = screen->GetHeight();
    }
    if (width > 0 && height > 0) {
      const float pixelsPerPoint = HasGUIStates() ? GetCurrentGUIState().pixelsPerPoint : 1.0f;
      GfxDevice& device = GetGfxDevice();
      device.SetViewport({0, 0, width, height});
      device.SetProjectionMatrix(gui_state_detail::GroupProjection(top, m_Matrix, static_cast<float>(width),
                                                                   static_cast<float>(height), pixelsPerPoint));
      // Setting the view resets the world matrix; a camera's view must not move the GUI.
      device.SetViewMatrix(Matrix4x4f::identity);
      device.SetWorldMatrix(Matrix4x4f::identity);
    }
  }
  SetGUIClipRect(m_VisibleRect);
}

namespace gui_state_detail {

// Takes local points through the GUI matrix, then shrinks and shifts them by the share of the
// target the group covers. Example with an identity matrix, one pixel per point and no scroll or
// render offset: a clip at x 100 and 400 wide on an 800 wide target gives k 0.5 and a shift of 50.
// Local 0 then lies at 50 of the 400 wide projection, which is pixel 100, and local 400 lies at
// 250, which is pixel 500.
Matrix4x4f GroupProjection(const GUIClipRecord& top, const Matrix4x4f& gui, float width, float height,
                           float pixelsPerPoint) {
  const Vector3f k(std::max(top.clip.width, 0.0f) / width, std::max(top.clip.height, 0.0f) / height, 1.0f);
  const Vector2f corner = TransformPoint(gui, Vector2f(top.clip.x - top.renderOffset.x, top.clip.y - top.renderOffset.y));
  Matrix4x4f view = Matrix4x4f::identity;
  view.Get(0, 0) = k.x, view.Get(1, 1) = k.y;
  view.Get(0, 3) = k.x * corner.x, view.Get(1, 3) = k.y * corner.y;
  view.MultiplyInPlace(gui);
  const Vector2f origin = TransformPoint(gui, Vector2f(-top.scroll.x, -top.scroll.y));
  const float left = k.x * origin.x, topEdge = k.y * origin.y;
  const float w = top.clip.width / pixelsPerPoint, h = top.clip.height / pixelsPerPoint;
  // The rectangle (left, topEdge + h, w, -h): its top row is the screen's top.
  Matrix4x4f projection;
  projection.SetOrtho(left, left + w, topEdge + h, topEdge, -1.0f, 100.0f);
  projection.MultiplyInPlace(view);
  return projection;
}

}  // namespace gui_state_detail

// Shared control IDs.

GUIControlIDState& GetGUIControlIDState() {
  if (gControlIDs == nullptr) gControlIDs = new GUIControlIDState();
  return *gControlIDs;
}

// Each GUIState stores this record's address when it is constructed, so the states have to be gone
// before it is freed.
void CleanupGUIControlIDState() {
  delete gControlIDs;
  gControlIDs = nullptr;
}

// GUI state.

GUIState::GUIState(int32_t display)
    : controlIDs(&GetGUIControlIDState()), displayIndex(display), m_Event(new InputEvent(display)) {}

GUIState::~GUIState() {
  // A record set through SetEvent belongs to the caller and is not freed here.
  if (m_OwnsEvent) delete m_Event;
  delete namedControls;
  delete windows;
}

// Resets tints and flags so that one object's OnGUI cannot leak them into the next. Keyboard focus
// and named controls are left alone, since they outlive a single OnGUI.
void GUIState::BeginOnGUI(ObjectGUIState& state) {
  objectState = &state;
  color = backgroundColor = contentColor = ColorRGBAf(1, 1, 1, 1);
  enabled = 1;
  changed = 0;
  depth = 1;
  state.BeginOnGUI();
  ++onGUIDepth;
}

void GUIState::EndOnGUI() {
  // A name that no control took up is dropped, so it cannot stick to the first control of the next
  // object.
  pendingControlName.clear();
  hasPendingControlName = false;
  objectState = nullptr;
  --onGUIDepth;
}

// Finds the control by scanning for its hint from the cursor onwards, so identity depends on
// controls being asked for in the same order in each pass. With stored hints A, B, C and the
// cursor at 0, asking for B returns the second entry and moves the cursor to 2; asking for A after
// that finds nothing and appends a new entry. Needs a non-null objectState.
int32_t GUIState::NextIDFromObjectState(int32_t hint, int32_t focusType, const Rectf* rect) {
  ObjectGUIState& state = *objectState;
  const InputEvent& event = *m_Event;
  // Returns before the cursor moves or an entry is added, so controls asked for after the event
  // was used leave the list as it is.
  if (event.type == kInputEventUsed) return -1;
  const bool focusable = focusType != 0 && focusType != 2;
  int32_t id = 0;
  GUIControlIDEntry* entry = nullptr;
  for (size_t i = state.cursor; i < state.ids.size(); ++i) {
    if (state.ids[i].hint != hint) continue;
    state.cursor = i + 1;
    entry = &state.ids[i];
    id = entry->id;
    break;
  }
  if (id == 0) {
    // A matched entry with ID 0 asks again, as a new control does.
    id = controlIDs->nextControlID++;
    state.ids.push_back({hint, id, static_cast<uint8_t>(focusable), {0, 0, 0}, Rectf(-1, -1, -1, -1)});
    state.cursor = state.ids.size();
    // Taken after push_back, which may move the vector's storage.
    entry = &state.ids.back();
  }
  // Gathers the neighbours of the focused control for Tab. Starting at stage 1 with focusable IDs
  // 10, 11, 12 and focus on 11: 10 becomes first and before, 11 switches to stage 2, 12 becomes
  // after and ends the search at stage 3. The last focusable ID is updated at every stage.
  if (event.type == kInputEventKeyDown && enabled == 1 && focusable) {
    if (state.navigationStage == 2) {
      state.afterFocused = id;
      state.navigationStage = 3;
    } else if (state.navigationStage == 1) {
      if (state.firstFocusable == -1) state.firstFocusable = id;
      if (id == keyboardControl) {
        state.navigationStage = 2;
        state.hasKeyboardControl = true;
      } else {
        state.beforeFocused = id;
      }
    }
    state.lastFocusable = id;
  }
  // In the layout pass the entry keeps the rectangle it had.
  if (rect != nullptr && event.type != kInputEventLayout && event.type != kInputEventUsed &&
      (focusType == 1 || focusType > 2))
    entry->rect = *rect;
  return id;
}

int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf* rect) {
  if (objectState == nullptr) return controlIDs->nextControlID++;
  const int32_t id = NextIDFromObjectState(hint, focusType, rect);
  // Controls of this focus type leave a pending name untouched, so it goes to the next control of
  // another type.
  if (focusType == 2) return id;
  if (hasPendingControlName) {
    if (namedControls == nullptr) namedControls = new GUINamedControls();
    // Removes an older name of the same control, so an ID has at most one name. The loop has to
    // stop after the erase, which invalidates the iterator.
    for (auto it = namedControls->begin(); it != namedControls->end(); ++it) {
      if (it->second.id == id) {
        namedControls->erase(it);
        break;
      }
    }
    // Windows are not built yet: no window function ever runs.
    (*namedControls)[pendingControlName] = {id, -1};
    pendingControlName.clear();
    hasPendingControlName = false;
  }
  return id;
}

void GUIState::SetNameOfNextControl(const std::string& name) {
  pendingControlName = name;
  hasPendingControlName = true;
}

void GUIState::FocusKeyboardControl(const std::string& name) {
  if (namedControls != nullptr) {
    auto it = namedControls->find(name);
    if (it != namedControls->end()) {
      keyboardControl = it->second.id;
      return;
    }
  }
  // An unknown name takes the focus away from whatever had it.
  keyboardControl = 0;
}

// Tries the neighbour inside the focused list first, then walks the other lists around, ending
// with the focused one itself. The result is 0, meaning no focus, when no list holds a focusable
// control.
int32_t GUIState::CycleKeyboardFocus(ObjectGUIState* const* lists, size_t count, bool forward) {
  const int n = static_cast<int>(count);
  int focused = -1;
  for (int i = 0; i < n; ++i) {
    if (lists[i]->hasKeyboardControl) {
      focused = i;
      break;
    }
  }
  int32_t result = 0;
  if (forward) {
    if (focused >= 0 && lists[focused]->afterFocused != -1) {
      result = lists[focused]->afterFocused;
    } else if (n > 0) {
      const int start = focused >= 0 ? (focused + 1) % n : 0;
      for (int k = 0; k < n; ++k) {
        const ObjectGUIState& list = *lists[(start + k) % n];
        if (list.firstFocusable != -1) {
          result = list.firstFocusable;
          break;
        }
      }
    }
  } else {
    if (focused >= 0 && lists[focused]->beforeFocused != -1) {
      result = lists[focused]->beforeFocused;
    } else if (n > 0) {
      // From the list before the focused one (the last list without focus), backwards around.
      const int start = focused >= 0 ? focused : n;
      for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the second n: with three
        // lists and focus in list 0, k = 1 gives -1, then 2.
        const ObjectGUIState& list = *lists[((start - k) % n + n) % n];
        if (list.lastFocusable != -1) {
          result = list.lastFocusable;
          break;
        }
      }
    }
  }
  keyboardControl = result;
  return result;
}

uint64_t GUIState::GetEventType(const InputEvent& event) const {
  const uint64_t t = event.type;
  // Repaint and layout still pass, so a disabled GUI is laid out and drawn but gets no input.
  if (enabled == 0) return t == kInputEventRepaint || t == kInputEventLayout || t == kInputEventUsed ? t : kInputEventTypeNone;
  if (!m_Clip.IsMouseInside() && (t == 0 || t == 1 || t == 9 || t == 10 || t == 16)) return kInputEventTypeNone;
  return t;
}

// While a control holds the mouse, types 0 to 3 reach it even outside the clip, so it can follow a
// drag that leaves its group. Types 4 to 6 also reach the keyboard control there. Without a hot
// control the plain rule of GetEventType applies.
uint64_t GUIState::GetEventTypeForControl(const InputEvent& event, int32_t id) const {
  const int32_t hot = controlIDs->hotControl;
  if (hot == 0) return GetEventType(event);
  const uint64_t t = event.type;
  const bool inside = m_Clip.IsMouseInside();
  if (t <= 3) return enabled != 0 && (inside || id == hot) ? t : kInputEventTypeNone;
  if (t <= 6) return enabled != 0 && (inside || id == hot || id == keyboardControl) ? t : kInputEventTypeNone;
  return t;
}

void GUIState::SetEvent(InputEvent& event) {
  // Handing in the state's own record must stop here, or it would be freed and then stored.
  if (&event == m_Event) return;
  if (m_OwnsEvent) delete m_Event;
  m_Event = &event;
  m_OwnsEvent = false;
}

void GUIState::ForgetEvent(const InputEvent& event) {
  if (&event != m_Event || m_OwnsEvent) return;
  // Copies the record while it still exists, so the state goes on with the same event contents.
  m_Event = new InputEvent(event);
  m_OwnsEvent = true;
}

// Keyboard state between events.

void GUIKeyboardState::LoadIntoState(GUIState& state) {
  state.keyboardControl = keyboardControl;
  state.keyboardFocusShown = keyboardFocusShown;
  // Both sides hold the same two pointers from here until SaveFromState. That call has to follow,
  // because a map made during the event is known only to the state.
  state.namedControls = namedControls;
  state.windows = windows;
}

void GUIKeyboardState::SaveFromState(GUIState& state) {
  keyboardControl = state.keyboardControl;
  keyboardFocusShown = state.keyboardFocusShown;
  namedControls = state.namedControls;
  // Cleared so that the state's destructor does not free what this record now owns.
  state.namedControls = nullptr;
  windows = state.windows;
  state.windows = nullptr;
}

void GUIKeyboardState::Release() {
  delete namedControls;
  namedControls = nullptr;
  delete windows;
  windows = nullptr;
}

// The per-display states and the display stack.

void CreateGUIStates() {
  for (int d = 0; d < kGUIDisplayCount; ++d)
    if (gStates[d] == nullptr) gStates[d] = new GUIState(d);
}

void DestroyGUIStates() {
  for (GUIState*& state : gStates) {
    delete state;
    state = nullptr;
  }
}

void ForgetGUIEvent(const InputEvent& event) {
  for (GUIState* state : gStates)
    if (state != nullptr) state->ForgetEvent(event);
}


void PushGUIDisplay(int32_t display) {
  // Holds at most 128 displays; a push beyond that is dropped.
  if (gDisplayTop + 1 >= kDisplayStackSize) return;
  gDisplayStack[++gDisplayTop] = display;
}

int32_t PopGUIDisplay() {
  if (gDisplayTop < 0) return 0;
  return gDisplayStack[gDisplayTop--];
}

