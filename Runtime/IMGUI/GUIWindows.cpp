/*
 * Runs the windows of an immediate-mode GUI as one ordered list plus at most one modal window. On
 * layout, BeginWindows clears the used flags, DoWindow sets them for the windows declared, and
 * EndWindows deletes the others and lays out the rest. On input, BeginWindows runs the target
 * window before the declarations, with the handles kept since layout. On repaint, EndWindows draws
 * the list back to front and RepaintModalWindow draws the modal one. CallWindow runs the script
 * function and sets currentWindow, which DragWindow needs and which makes a nested DoWindow fail.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

// Only one window drags at a time (the hot control says which): where the mouse took hold of it.
struct DragStart {
  // Mouse minus window origin, both in absolute coordinates. The size is kept as well, so a drag
  // moves the window without resizing it.
  Vector2f offset{0, 0};
  float width = 0;
  float height = 0;
} gDrag;

// The right and bottom edges are outside, so a point on the border between two touching rectangles
// belongs to one of them.
bool Contains(const Rectf& r, Vector2f p) { return p.x >= r.x && p.x < r.GetXMax() && p.y >= r.y && p.y < r.GetYMax(); }

// The matrix is stored by columns, with the translation in elements 12 and 13: a translation of
// (10, 20) maps (1, 2) to (11, 22). A w near zero gives the origin instead of a division by almost
// nothing.
Vector2f MapPoint(const Matrix4x4f& m, Vector2f p) {
  const float x = m[0] * p.x + m[4] * p.y + m[12];
  const float y = m[1] * p.x + m[5] * p.y + m[13];
  const float w = m[3] * p.x + m[7] * p.y + m[15];
  if (std::fabs(w) <= 0.0000001f) return {0, 0};
  return {x / w, y / w};
}

// Zero stands for "no object" in all window handles. A handle made here must be freed through
// ReleaseHandles.
ScriptingGCHandle Hold(ScriptingObjectPtr object) { return object != nullptr ? ScriptingGCHandleNew(object) : 0; }

ScriptingObjectPtr Target(ScriptingGCHandle handle) { return handle != 0 ? ScriptingGCHandleGetTarget(handle) : nullptr; }

// What a window changes of the state while it runs, put back afterwards.
struct SavedState {
  Matrix4x4f matrix;
  ColorRGBAf color, contentColor, backgroundColor;
  int32_t enabled;

  explicit SavedState(GUIState& s)
      : matrix(s.GetClipState().GetMatrix()),
        color(s.color),
        contentColor(s.contentColor),
        backgroundColor(s.backgroundColor),
        enabled(s.enabled) {}
  void Restore(GUIState& s) const {
    // Set through the clip state together with the event, because the event's mouse position
    // depends on the current matrix.
    s.GetClipState().SetMatrix(s.GetEvent(), matrix);
    s.color = color;
    s.contentColor = contentColor;
    s.backgroundColor = backgroundColor;
    s.enabled = enabled;
  }
};

}  // namespace

// Zeroing makes a second call harmless: DoWindow calls this on windows whose handles may already
// be gone.
void GUIWindow::ReleaseHandles() {
  for (ScriptingGCHandle* handle : {&function, &skin, &styleObject}) {
    if (*handle != 0) ScriptingGCHandleFree(*handle);
    *handle = 0;
  }
}

// The list owns its windows. The modal one lives outside the vector, so it is deleted separately.
GUIWindowList::~GUIWindowList() {
  for (GUIWindow* window : windows) delete window;
  delete modalWindow;
}

GUIWindow* GUIWindowList::FindWindow(int32_t id) {
  for (GUIWindow* window : windows)
    if (window->id == id) return window;
  return modalWindow != nullptr && modalWindow->id == id ? modalWindow : nullptr;
}

GUIWindow* GUIWindowList::GetFocusedWindow() { return FindWindow(focusedWindow); }

GUIWindow* GUIWindowList::FindWindowUnderMouse(GUIState& state) {
  // SetMatrix changes the mouse position of the event it is given, so the search works on a copy.
  // The clip state itself is left with the matrix of the last window tested, which callers put
  // back.
  InputEvent copy(state.GetEvent());
  if (modalWindow != nullptr && Contains(modalWindow->rect, copy.mousePosition)) return modalWindow;
  // The vector is sorted front to back, so the first hit is the topmost window.
  for (GUIWindow* window : windows) {
    state.GetClipState().SetMatrix(copy, window->matrix);
    if (Contains(window->rect, copy.mousePosition)) return window;
  }
  return nullptr;
}

void GUIWindowList::SortWindows() {
  // Renumbering leaves depths 0 to n - 1, so a window set to -1 comes to the front: depths 0, 1,
  // -1 put the third window first, and all become 0, 1, 2 again. The stable sort keeps the order
  // of equal depths.
  std::stable_sort(windows.begin(), windows.end(), [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
  for (size_t i = 0; i < windows.size(); ++i) windows[i]->depth = static_cast<int32_t>(i);
}

void GUIWindowList::ReleaseWindowHandles() {
  for (GUIWindow* window : windows) window->ReleaseHandles();
  if (modalWindow != nullptr) modalWindow->ReleaseHandles();
}

Rectf GUIWindowList::DoWindow(GUIState& state, int32_t id, const Rectf& rect, ScriptingObjectPtr function,
                              const GUIContent& title, ScriptingObjectPtr styleObject, const GUIStyle* style,
                              ScriptingObjectPtr skin, bool forceRect, bool modal) {
  // Created with the first window, so the other functions must cope with a state that has no list.
  if (state.windows == nullptr) state.windows = new GUIWindowList();
  GUIWindowList& list = *state.windows;
  if (list.currentWindow != nullptr) {
    ORVEX_LOG_ERROR(
        "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
    return Rectf(0, 0, 0, 0);
  }
  GUIWindow* window = list.FindWindow(id);
  if (window == nullptr) {
    // Refused before anything is created; the caller gets its own rectangle back.
    if (modal && list.modalWindow != nullptr) {
      ORVEX_LOG_ERROR("You cannot show two modal windows at once");
      return rect;
    }
    window = new GUIWindow();
    window->id = id;
    if (modal) {
      list.modalWindow = window;
    } else {
      list.windows.push_back(window);
    }
    // Just noted here. BeginWindows or EndWindows sorts later, so the order does not change
    // between declarations.
    list.orderChanged = true;
  } else if (modal && window != list.modalWindow) {
    // If the modal place is taken, the window goes on as an ordinary one and is still updated
    // below.
    if (list.modalWindow != nullptr) {
      ORVEX_LOG_ERROR("Attempting to show modal windows at once; the newer windows will not be modal");
    } else {
      // Moved, not copied, so it keeps its control state. It has to leave the vector, or it would
      // be deleted twice.
      list.windows.erase(std::find(list.windows.begin(), list.windows.end(), window));
      list.modalWindow = window;
      list.orderChanged = true;
    }
  }
  // A rectangle set by DragWindow or MoveWindow wins once over the script's: passed x 10 after a
  // drag to 40, the window stays at 40 and returns 40, which the script is expected to pass next
  // time.
  if (window->moved)
    window->moved = false;
  else
    window->rect = rect;
  window->title = title;
  // Frees the handles of the last declaration before new ones replace them, as they would
  // otherwise leak.
  window->ReleaseHandles();
  window->styleObject = Hold(styleObject);
  window->function = Hold(function);
  window->skin = Hold(skin);
  window->style = style;
  window->managedStyle = styleObject != nullptr;
  window->used = true;
  // The function runs later, from BeginWindows, EndWindows or RepaintModalWindow, when the state
  // may hold other colours, so what applies at the declaration is recorded.
  window->enabled = state.enabled != 0;
  window->color = state.color;
  window->backgroundColor = state.backgroundColor;
  window->contentColor = state.contentColor;
  window->matrix = state.GetClipState().GetMatrix();
  window->forceRect = forceRect;
  return window->rect;
}

void GUIWindowList::CallWindow(GUIWindow& window, GUIState& state) {
  GUIClipState& clip = state.GetClipState();
  // These changes are not undone here; BeginWindows and EndWindows put the state back from their
  // SavedState.
  state.color = window.color;
  state.backgroundColor = window.backgroundColor;
  state.contentColor = window.contentColor;
  state.enabled = window.enabled ? 1 : 0;
  clip.SetMatrix(state.GetEvent(), window.matrix);
  currentWindow = &window;
  const bool repaint = state.GetEvent().type == kInputEventRepaint;
  if (repaint && Contains(window.rect, state.GetEvent().mousePosition)) state.mouseUsed = 1;
  const int32_t focusShown = state.keyboardFocusShown;
  const bool focused = focusedWindow == window.id;
  // The frame shows focus just when the outer state shows it and this window has it. The outer
  // value is put back at the end.
  state.keyboardFocusShown = focusShown != 0 && focused ? 1 : 0;
  // A managed style's record is read only while its handle keeps the style alive.
  const GUIStyle* style = window.style;
  if (window.managedStyle && window.styleObject == 0) style = nullptr;
  if (style != nullptr && repaint)
    gui_style::Draw(*style, state, window.rect, window.title, Contains(window.rect, state.GetEvent().mousePosition),
                    false, focused, false);
  // Comes after the frame is drawn: from here on, coordinates start at the window's own corner.
  clip.Push(state.GetEvent(), window.rect, Vector2f(0, 0), Vector2f(0, 0), false);
  ObjectGUIState* previous = state.objectState;
  // Each window has its own object state, so its control IDs do not shift when other windows
  // change.
  state.BeginOnGUI(window.objectState);
  state.keyboardFocusShown = focused ? 1 : 0;
  GUIScriptingClasses* classes = GetScriptingManagerPtr() != nullptr ? GetIMGUIScriptingClasses() : nullptr;
  if (classes != nullptr && classes->callWindowDelegate != nullptr && window.function != 0) {
    ScriptingInvocation call(classes->callWindowDelegate);
    // Not logged by the call itself, because the exception is first offered to endGUIFromException
    // and is logged below if that does not claim it.
    call.logException = false;
    call.arguments.AddObject(Target(window.function));
    call.arguments.AddInt(window.id);
    call.arguments.AddObject(Target(window.skin));
    call.arguments.AddInt(window.forceRect ? 1 : 0);
    call.arguments.AddFloat(window.rect.width);
    call.arguments.AddFloat(window.rect.height);
    call.arguments.AddObject(Target(window.styleObject));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr) {
      bool claimed = false;
      if (classes->endGUIFromException != nullptr) {
        ScriptingInvocation abort(classes->endGUIFromException);
        abort.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
        ScriptingExceptionPtr abortException = nullptr;
        claimed = abort.InvokeBoolean(&abortException);
      }
      if (!claimed) LogScriptingException(exception, 0, "");
    }
  }
  state.EndOnGUI();
  // The behaviour's pass that declared the windows goes on with its own IDs.
  state.objectState = previous;
  // The function may have left groups open or closed too many: only the window's own group goes.
  if (clip.GetCount() > 1) clip.Pop(state.GetEvent());
  // Reached after a script exception too, since that comes back as a value. If it stayed set,
  // later DoWindow calls would be refused.
  currentWindow = nullptr;
  state.keyboardFocusShown = focusShown;
}

void GUIWindowList::DragWindow(GUIState& state, const Rectf& dragRect) {
  GUIWindowList* list = state.windows;
  if (list == nullptr || list->currentWindow == nullptr) {
    ORVEX_LOG_ERROR("Dragwindow can only be called within a window callback");
    return;
  }
  GUIWindow& window = *list->currentWindow;
  // Taken for each event type, not just for mouse events, so the controls after it keep the same
  // IDs from event to event.
  const int32_t id = state.GetControlID(0, 2, nullptr);
  InputEvent& event = state.GetEvent();
  GUIControlIDState& ids = *state.controlIDs;
  // Absolute, because the window's own coordinates move along with it during the drag.
  const Vector2f mouse = state.GetClipState().GetAbsoluteMousePosition();
  switch (state.GetEventTypeForControl(event, id)) {
    case kInputEventMouseDown:
      if (Contains(dragRect, event.mousePosition)) {
        ids.hotControl = id;
        event.type = kInputEventUsed;
        // Brought into the space of the absolute mouse position: a window at 100 grabbed at 130
        // gives an offset of 30, and a mouse at 180 then puts it at 150.
        const Vector2f origin = MapPoint(window.matrix, Vector2f(window.rect.x, window.rect.y));
        gDrag.offset = Vector2f(mouse.x - origin.x, mouse.y - origin.y);
        gDrag.width = window.rect.width;
        gDrag.height = window.rect.height;
      }
      break;
    case kInputEventMouseUp:
      if (ids.hotControl == id) {
        ids.hotControl = 0;
        event.type = kInputEventUsed;
      }
      break;
    case kInputEventMouseDrag:
      if (ids.hotControl == id) {
        Matrix4x4f inverse;
        // A matrix without an inverse, such as one scaled to zero, falls back on identity.
        if (!InvertMatrix4x4Full(window.matrix, inverse)) inverse.SetIdentity();
        const Vector2f p = MapPoint(inverse, Vector2f(mouse.x - gDrag.offset.x, mouse.y - gDrag.offset.y));
        window.rect = Rectf(p.x, p.y, gDrag.width, gDrag.height);
        // Makes the next DoWindow keep this rectangle instead of the one the script passes.
        window.moved = true;
        event.type = kInputEventUsed;
      }
      break;
    default:
      break;
  }
}

void GUIWindowList::MoveWindow(GUIState& state, int32_t id, const Rectf& rect) {
  if (state.windows == nullptr) return;
  GUIWindow* window = state.windows->FindWindow(id);
  // An unchanged rectangle must not set moved, or the next DoWindow would ignore the script's
  // rectangle for no reason.
  if (window == nullptr || window->rect == rect) return;
  window->rect = rect;
  window->moved = true;
}

void GUIWindowList::FocusWindow(GUIState& state, int32_t id) {
  GUIWindowList* list = state.windows;
  if (list == nullptr) return;
  // While a modal window is open, no other window can take the focus. The ID is stored without
  // checking that such a window exists.
  if (list->modalWindow == nullptr || list->modalWindow->id == id) list->focusedWindow = id;
}

Rectf GUIWindowList::GetWindowRect(GUIState& state, int32_t id) {
  GUIWindow* window = state.windows != nullptr ? state.windows->FindWindow(id) : nullptr;
  return window != nullptr ? window->rect : Rectf(0, 0, 0, 0);
}

bool HasModalWindow(const GUIState& state) { return state.windows != nullptr && state.windows->modalWindow != nullptr; }

void BeginWindows(GUIState& state, bool clipToScreen, bool noModal) {
  GUIWindowList* list = state.windows;
  if (list == nullptr) return;
  // Hit tests change the matrix and window calls also change the colours, so the state is kept
  // here for the way out.
  const SavedState saved(state);
  InputEvent& event = state.GetEvent();
  if (clipToScreen) state.GetClipState().BeginOnScreen(event);
  // Sorted before any hit test, which relies on the front-to-back order.
  if (list->orderChanged) {
    list->SortWindows();
    list->orderChanged = false;
  }
  GUIWindow* modal = !noModal ? list->modalWindow : nullptr;
  GUIWindow* target = nullptr;
  const uint64_t type = event.type;
  switch (type) {
    case kInputEventMouseDown:
      // A click outside the windows leaves none focused.
      list->focusedWindow = -1;
      target = modal != nullptr ? modal : list->FindWindowUnderMouse(state);
      if (target != nullptr) {
        // Below all the numbers SortWindows gives out, so the clicked window becomes the front
        // one.
        target->depth = -1;
        list->focusedWindow = target->id;
        list->SortWindows();
      }
      break;
    case kInputEventMouseUp:
    case kInputEventMouseMove:
    case kInputEventMouseDrag:
      // While a control is hot, the focused window gets the mouse events wherever the mouse is, so
      // a drag goes on outside the window's edges.
      if (modal != nullptr)
        target = modal;
      else if (state.controlIDs->hotControl != 0)
        target = list->GetFocusedWindow();
      else
        target = list->FindWindowUnderMouse(state);
      break;
    case kInputEventScrollWheel:
    case 9:
    case 10:
    case 15:
      target = modal != nullptr ? modal : list->FindWindowUnderMouse(state);
      break;
    case kInputEventRepaint: {
      // Controls outside the windows may show hover just where no window covers the mouse, and
      // nowhere under a modal one. The windows themselves are drawn in EndWindows.
      const bool none = modal != nullptr ? false : list->FindWindowUnderMouse(state) == nullptr;
      state.controlIDs->hoverAllowed = none ? 1 : 0;
      // The screen clip begun above is replaced by the next clip begin.
      saved.Restore(state);
      return;
    }
    case kInputEventLayout:
      // DoWindow sets the flag again for each window still declared in this pass.
      for (GUIWindow* window : list->windows) window->used = false;
      if (!noModal && list->modalWindow != nullptr) list->modalWindow->used = false;
      break;
    default:
      // Events not listed above go by focus, not by mouse position.
      target = modal != nullptr ? modal : list->GetFocusedWindow();
      break;
  }
  // A zero handle means the window has no function to run at this point.
  if (target != nullptr && target->function != 0) list->CallWindow(*target, state);
  // Keeps mouse input from reaching controls behind the modal window. Up, move and drag pass while
  // a control is hot, so that control can finish. The type is read again, since the window may
  // have used the event.
  if (list->modalWindow != nullptr && !noModal) {
    const uint64_t t = state.GetEvent().type;
    if (t == kInputEventMouseDown || t == kInputEventScrollWheel ||
        ((t == kInputEventMouseUp || t == kInputEventMouseMove || t == kInputEventMouseDrag) &&
         state.controlIDs->hotControl == 0))
      state.GetEvent().type = kInputEventTypeNone;
  }
  saved.Restore(state);
  if (clipToScreen) state.GetClipState().End(state.GetEvent());
}

void EndWindows(GUIState& state, bool noModal) {
  GUIWindowList* list = state.windows;
  if (list == nullptr) return;
  const SavedState saved(state);
  const uint64_t type = state.GetEvent().type;
  if (type == kInputEventRepaint) {
    GUIWindow* under = list->modalWindow != nullptr ? list->modalWindow : list->FindWindowUnderMouse(state);
    // The search above left another window's matrix in the clip state.
    saved.Restore(state);
    // From the last index down, so the front window at index 0 is painted on top. Just the topmost
    // window under the mouse may show hover, and none while a modal one is open.
    for (size_t i = list->windows.size(); i-- > 0;) {
      GUIWindow* window = list->windows[i];
      state.controlIDs->hoverAllowed = window == under && list->modalWindow == nullptr ? 1 : 0;
      list->CallWindow(*window, state);
    }
    state.controlIDs->hoverAllowed = noModal || list->modalWindow == nullptr ? 1 : 0;
  } else if (type == kInputEventLayout) {
    // Backwards, so that erasing an entry does not shift those still to be visited.
    for (size_t i = list->windows.size(); i-- > 0;) {
      if (list->windows[i]->used) continue;
      delete list->windows[i];
      list->windows.erase(list->windows.begin() + static_cast<std::ptrdiff_t>(i));
      list->orderChanged = true;
    }
    if (!noModal && list->modalWindow != nullptr && !list->modalWindow->used) {
      delete list->modalWindow;
      list->modalWindow = nullptr;
    }
    bool focusedRemains = false;
    for (GUIWindow* window : list->windows) focusedRemains = focusedRemains || window->id == list->focusedWindow;
    if (!focusedRemains) list->focusedWindow = -1;
    if (list->orderChanged) {
      list->SortWindows();
      list->orderChanged = false;
    }
    if (!noModal && list->modalWindow != nullptr) list->CallWindow(*list->modalWindow, state);
    for (size_t i = 0; i < list->windows.size(); ++i) list->CallWindow(*list->windows[i], state);
  }
  saved.Restore(state);
  // After layout the handles must survive, because the next event's BeginWindows runs windows with
  // them. With a modal window open they are kept for RepaintModalWindow, which releases them.
  if (type != kInputEventLayout && (noModal || list->modalWindow == nullptr)) list->ReleaseWindowHandles();
}

// Belongs after EndWindows, so that the modal window is painted over the others.
void RepaintModalWindow(GUIState& state) {
  GUIWindowList* list = state.windows;
  if (list == nullptr) return;
  if (state.GetEvent().type == kInputEventRepaint) {
    state.controlIDs->hoverAllowed = 1;
    if (list->modalWindow != nullptr) list->CallWindow(*list->modalWindow, state);
  }
  if (state.GetEvent().type != kInputEventLayout) list->ReleaseWindowHandles();
}
