/*
 * Carries script-side GUI calls into the native GUI: global state, clipping, events, styles,
 * controls, windows and the legacy elements. A managed wrapper holds its native record's address
 * in nativeHandle; small helpers turn that into a reference, and raise a null exception or answer
 * null when it is missing. Calls that draw or measure a content first turn the managed content
 * into a reused static record, then hand it to gui_style together with the style. Event records
 * are also kept on a locked list, so that a wrapper's clean-up and the module's shut-down can both
 * free them without freeing one twice. The table at the end registers the entry points during
 * static initialization.
 */
#include "Runtime/IMGUI/IMGUIBindings.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/IMGUI/GUIDrawing.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUILayer.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/KeptStrings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture.h"

namespace {

// The engine's copy buffer: scripts copy and paste through it, never through a system pasteboard.
std::string& CopyBuffer() {
  // Built on the first call and kept for the rest of the process. Access is not locked, so callers
  // must stay on one thread.
  static std::string buffer;
  return buffer;
}

// Resolves the wrapper to its record. A null wrapper and a wrapper without a record raise the same
// exception, and the dereference after the check relies on RaiseNullException not returning.
RectOffset& GetRef(ScriptingObjectPtr self) {
  void* native = self != nullptr ? reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle : nullptr;
  if (native == nullptr) RaiseNullException("GetRef");
  return *static_cast<RectOffset*>(native);
}

// Looked up anew by each call and not cached: states belong to displays, so the current one can be
// different at the next call.
GUIState& State() { return GetCurrentGUIState(); }

}  // namespace

float GUIUtility_CUSTOM_Internal_GetPixelsPerPoint() { return State().pixelsPerPoint; }

// The two ID entries differ only in the rectangle: this one passes null for it, the next passes
// the control's own.
int32_t GUIUtility_CUSTOM_GetControlID(int32_t hint, int32_t focusType) {
  return State().GetControlID(hint, focusType, nullptr);
}

int32_t GUIUtility_CUSTOM_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf* rect) {
  return State().GetControlID(hint, focusType, rect);
}

// The hot control sits in the control ID state, which is reached without naming a GUIState, while
// the keyboard control below is a field of the current GUIState. Switching the current state
// therefore changes which keyboard control a script sees.
int32_t GUIUtility_CUSTOM_Internal_GetHotControl() { return GetGUIControlIDState().hotControl; }
void GUIUtility_CUSTOM_Internal_SetHotControl(int32_t value) { GetGUIControlIDState().hotControl = value; }
int32_t GUIUtility_Get_Custom_PropKeyboardControl() { return State().keyboardControl; }
void GUIUtility_Set_Custom_PropKeyboardControl(int32_t value) { State().keyboardControl = value; }

ScriptingStringPtr GUIUtility_Get_Custom_PropSystemCopyBuffer() { return ScriptingStringNew(CopyBuffer().c_str()); }

void GUIUtility_Set_Custom_PropSystemCopyBuffer(ScriptingStringPtr value) {
  // Going through c_str() ends the copy at the first zero character: "ab", a zero and "cd" keeps
  // only "ab". A null value also overwrites the buffer and does not leave the old text.
  CopyBuffer() = value != nullptr ? ScriptingStringToStdString(value).c_str() : "";
}

void GUIUtility_CUSTOM_Internal_ExitGUI() {}

// The argument is ignored: whatever number is passed, the answer is the one default skin, or null
// when there is none.
ScriptingObjectPtr GUIUtility_CUSTOM_Internal_GetDefaultSkin(int32_t) {
  Object* skin = GetDefaultGUISkin();
  return skin != nullptr ? GetScriptingWrapperForObject(skin) : nullptr;
}
int32_t GUIUtility_CUSTOM_Internal_GetGUIDepth() { return State().onGUIDepth; }
bool GUIUtility_Get_Custom_PropMouseUsed() { return State().mouseUsed != 0; }
void GUIUtility_Set_Custom_PropMouseUsed(bool value) { State().mouseUsed = value ? 1 : 0; }

void GUIUtility_Set_Custom_PropTextFieldInput(bool value) {
  // Without an input manager the value is dropped, not remembered for later.
  if (InputManager* input = GetInputManagerPtr()) input->textFieldInput = value;
}

// A Push needs its matching Pop while the same GUI state is current, because both look the state
// up afresh and work on that state's clips and event.
void GUIClip_CUSTOM_INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset,
                                       const Vector2f* renderOffset, bool resetOffset) {
  GUIState& state = State();
  state.GetClipState().Push(state.GetEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset);
}

void GUIClip_CUSTOM_Pop() {
  GUIState& state = State();
  state.GetClipState().Pop(state.GetEvent());
}

// The point is both input and output: it is overwritten in place with the unclipped position.
void GUIClip_CUSTOM_INTERNAL_CALL_Unclip_Vector2(Vector2f* point) { *point = State().GetClipState().Unclip(*point); }
void GUIClip_CUSTOM_INTERNAL_CALL_GetMatrix(Matrix4x4f* matrix) { *matrix = State().GetClipState().GetMatrix(); }

void GUIClip_CUSTOM_INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix) {
  GUIState& state = State();
  state.GetClipState().SetMatrix(state.GetEvent(), *matrix);
}

int32_t RectOffset_Get_Custom_PropLeft(ScriptingObjectPtr self) { return GetRef(self).left; }
void RectOffset_Set_Custom_PropLeft(ScriptingObjectPtr self, int32_t value) { GetRef(self).left = value; }
int32_t RectOffset_Get_Custom_PropRight(ScriptingObjectPtr self) { return GetRef(self).right; }
void RectOffset_Set_Custom_PropRight(ScriptingObjectPtr self, int32_t value) { GetRef(self).right = value; }
int32_t RectOffset_Get_Custom_PropTop(ScriptingObjectPtr self) { return GetRef(self).top; }
void RectOffset_Set_Custom_PropTop(ScriptingObjectPtr self, int32_t value) { GetRef(self).top = value; }
int32_t RectOffset_Get_Custom_PropBottom(ScriptingObjectPtr self) { return GetRef(self).bottom; }
void RectOffset_Set_Custom_PropBottom(ScriptingObjectPtr self, int32_t value) { GetRef(self).bottom = value; }

int32_t RectOffset_Get_Custom_PropHorizontal(ScriptingObjectPtr self) {
  const RectOffset& offsets = GetRef(self);
  return offsets.left + offsets.right;
}

int32_t RectOffset_Get_Custom_PropVertical(ScriptingObjectPtr self) {
  const RectOffset& offsets = GetRef(self);
  return offsets.top + offsets.bottom;
}

// Grows the rectangle outwards by the four offsets. With left 2, right 3, top 4 and bottom 5, the
// rectangle (10, 10, 100, 50) becomes (8, 6, 105, 59): the origin moves by left and top only,
// while the size takes both sides.
void RectOffset_CUSTOM_INTERNAL_CALL_Add(ScriptingObjectPtr self, const Rectf* rect, Rectf* out) {
  const RectOffset& o = GetRef(self);
  const float left = static_cast<float>(o.left), right = static_cast<float>(o.right);
  const float top = static_cast<float>(o.top), bottom = static_cast<float>(o.bottom);
  *out = Rectf(rect->x - left, rect->y - top, rect->width + left + right, rect->height + top + bottom);
}

// The inverse of Add: with the same offsets (10, 10, 100, 50) becomes (12, 14, 95, 41). Nothing is
// clamped, so a width of 4 with left 3 and right 3 gives -2.
void RectOffset_CUSTOM_INTERNAL_CALL_Remove(ScriptingObjectPtr self, const Rectf* rect, Rectf* out) {
  const RectOffset& o = GetRef(self);
  const float left = static_cast<float>(o.left), right = static_cast<float>(o.right);
  const float top = static_cast<float>(o.top), bottom = static_cast<float>(o.bottom);
  *out = Rectf(rect->x + left, rect->y + top, rect->width - left - right, rect->height - top - bottom);
}

// Event.

namespace {

// Gives the handle slot itself, so that callers can read, set and clear it through one expression.
// It does not check self; callers must do so first.
InputEvent*& EventField(ScriptingObjectPtr self) {
  return reinterpret_cast<InputEvent*&>(reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle);
}

// Raises for a null wrapper and also for one whose slot was cleared by Cleanup or by the shut-down
// release.
InputEvent& EventRef(ScriptingObjectPtr self) {
  InputEvent* event = self != nullptr ? EventField(self) : nullptr;
  if (event == nullptr) RaiseNullException("GetRef");
  return *event;
}

// Picks the state by the event's own display and not by the current one. Scripts can store any
// number as the display index, so it is clamped here before the lookup.
GUIState& StateOf(const InputEvent& event) { return GetGUIState(ClampGUIDisplay(event.targetIndex)); }

// Null becomes a default EngineString, so callers can use c_str() on the result without a check of
// their own.
EngineString StringArgument(ScriptingStringPtr value) {
  return value != nullptr ? ScriptingStringToStdString(value) : EngineString();
}

}  // namespace

namespace {

// The records the managed events wrap. A managed event held by a static field (the master event) is never
// finalized before the process ends, so the GUI module's shut-down frees what is left; a finalizer running
// after that finds its record gone and only forgets it.
struct LiveEvent {
  InputEvent* record;
  // A plain pointer, not a GC handle. The shut-down release uses it to find the wrapper's class
  // and to clear the wrapper's slot.
  ScriptingObjectPtr wrapper;
};
// Guards gLiveEvents, because finalizers can run on another thread than the scripts that create
// events.
std::mutex gLiveEventsMutex;
std::vector<LiveEvent> gLiveEvents;

// Finds and removes the entry under one lock, so for a given record only one caller gets true, and
// that caller owns the delete. The last entry fills the gap: taking A out of [A, B, C] leaves [C,
// B], so the list's order means nothing.
bool TakeLiveEvent(InputEvent* event) {
  std::lock_guard<std::mutex> lock(gLiveEventsMutex);
  auto found = std::find_if(gLiveEvents.begin(), gLiveEvents.end(),
                            [event](const LiveEvent& live) { return live.record == event; });
  if (found == gLiveEvents.end()) return false;
  *found = gLiveEvents.back();
  gLiveEvents.pop_back();
  return true;
}

}  // namespace

// Creates a record, puts it on the live list and only then stores it in the wrapper. From there it
// is freed either by Cleanup or by ReleaseManagedGUIEventRecords, whichever takes it off the list
// first.
void Event_CUSTOM_Init(ScriptingObjectPtr self, int32_t displayIndex) {
  if (self == nullptr) RaiseNullException("GetRef");
  auto* event = new InputEvent(displayIndex);
  {
    std::lock_guard<std::mutex> lock(gLiveEventsMutex);
    gLiveEvents.push_back({event, self});
  }
  EventField(self) = event;
}

void Event_CUSTOM_Cleanup(ScriptingObjectPtr self) {
  if (self == nullptr || EventField(self) == nullptr) return;
  InputEvent* event = EventField(self);
  // Cleared before the list is consulted, so that a second call returns early whatever the outcome
  // below.
  EventField(self) = nullptr;
  // False means the shut-down release has already taken the record and frees it itself; deleting
  // here as well would free it twice.
  if (!TakeLiveEvent(event)) return;
  // Has to precede the delete, since it needs the live record: Internal_SetNativeEvent may have
  // handed this same record to a GUI state.
  ForgetGUIEvent(*event);
  delete event;
}

void ReleaseManagedGUIEventRecords() {
  std::vector<LiveEvent> events;
  {
    // Swapping takes ownership of all the records in one locked step. The lock must be gone before
    // managed code runs below: that code may create or clean up events, which takes this same
    // non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> lock(gLiveEventsMutex);
    events.swap(gLiveEvents);
  }
  // Also protects the front() call below, which needs at least one entry.
  if (events.empty()) return;
  // The managed side forgets what holds such events (the current event, the text editor's key table),
  // so that a module started again in this process finds them as a first start does. Its class is the
  // wrappers' own: at the player's shut-down the scripting manager's lookups are already gone.
  ScriptingInvocation forget(ScriptingObjectGetClass(events.front().wrapper), "Internal_ForgetModuleEvents");
  // The managed method is optional: when the class does not have it, the records are freed all the
  // same.
  if (forget.method != nullptr) {
    ScriptingExceptionPtr exception = nullptr;
    // Runs while the wrappers still point at live records, so it must stay ahead of the loop that
    // frees them. An exception lands in the local variable and is not acted on, so it cannot stop
    // the release.
    forget.Invoke(&exception);
  }
  // A wrapper still alive keeps no pointer to a freed record: the master event makes a new one when the
  // module runs again in this process.
  for (const LiveEvent& live : events) {
    EventField(live.wrapper) = nullptr;
    ForgetGUIEvent(*live.record);
    delete live.record;
  }
}

int32_t Event_Get_Custom_PropRawType(ScriptingObjectPtr self) { return static_cast<int32_t>(EventRef(self).type); }

// Unlike the raw type, the answer is worked out by the GUI state of the event's display, so it can
// differ from what the record stores.
int32_t Event_Get_Custom_PropType(ScriptingObjectPtr self) {
  const InputEvent& event = EventRef(self);
  return static_cast<int32_t>(StateOf(event).GetEventType(event));
}

void Event_Set_Custom_PropType(ScriptingObjectPtr self, int32_t type) {
  // The step through uint32_t prevents sign extension: -1 is stored as 4294967295 and not as a
  // 64-bit value with its upper half set.
  EventRef(self).type = static_cast<uint64_t>(static_cast<uint32_t>(type));
}

// Same route as the type property, but asks the state how the event looks to one particular
// control.
int32_t Event_CUSTOM_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID) {
  const InputEvent& event = EventRef(self);
  return static_cast<int32_t>(StateOf(event).GetEventTypeForControl(event, controlID));
}

void Event_CUSTOM_Internal_GetMousePosition(ScriptingObjectPtr self, Vector2f* out) { *out = EventRef(self).mousePosition; }
void Event_CUSTOM_Internal_GetMouseDelta(ScriptingObjectPtr self, Vector2f* out) { *out = EventRef(self).delta; }
int32_t Event_Get_Custom_PropModifiers(ScriptingObjectPtr self) { return EventRef(self).modifiers; }
void Event_Set_Custom_PropModifiers(ScriptingObjectPtr self, int32_t modifiers) { EventRef(self).modifiers = modifiers; }
int32_t Event_Get_Custom_PropClickCount(ScriptingObjectPtr self) { return EventRef(self).clickCount; }
uint16_t Event_Get_Custom_PropCharacter(ScriptingObjectPtr self) { return EventRef(self).character; }
void Event_Set_Custom_PropCharacter(ScriptingObjectPtr self, uint16_t character) { EventRef(self).character = character; }

ScriptingStringPtr Event_Get_Custom_PropCommandName(ScriptingObjectPtr self) {
  const InputEvent& event = EventRef(self);
  // An event may carry no text; the literal keeps a null pointer from reaching ScriptingStringNew.
  return ScriptingStringNew(event.text != nullptr ? event.text : "");
}

int32_t Event_Get_Custom_PropKeyCode(ScriptingObjectPtr self) { return EventRef(self).keyCode; }

void Event_Set_Custom_PropKeyCode(ScriptingObjectPtr self, int32_t keyCode) {
  // Only the low 16 bits are kept, so 65537 would be stored as 1.
  EventRef(self).keyCode = static_cast<uint16_t>(keyCode);
}

// The wrapper argument is unused: the native event selects the state through its own display index
// and is set as that state's event. A null event does nothing, and neither does a call made while
// there are no GUI states, as StateOf would have none to look up.
void Event_CUSTOM_Internal_SetNativeEvent(ScriptingObjectPtr, void* nativeEvent) {
  if (nativeEvent == nullptr || !HasGUIStates()) return;
  auto* event = static_cast<InputEvent*>(nativeEvent);
  StateOf(*event).SetEvent(*event);
}

void Event_Set_Custom_PropDisplayIndex(ScriptingObjectPtr self, int32_t displayIndex) {
  // Stored as given; StateOf clamps it whenever a state is looked up, so the record can hold a
  // number that matches no display.
  EventRef(self).targetIndex = displayIndex;
}

// Only the type changes. The position, key and other fields stay readable after the event is used.
void Event_CUSTOM_Use(ScriptingObjectPtr self) { EventRef(self).type = kInputEventUsed; }

// Overwrites the caller's whole record with the event at the front of the queue. With no queue or
// an empty one it answers false and leaves the record as it was.
bool Event_CUSTOM_PopEvent(ScriptingObjectPtr self) {
  InputEvent& event = EventRef(self);
  GUIEventManager* queue = GetGUIEventManager();
  if (queue == nullptr || queue->GetEventCount() == 0) return false;
  // Copied before the removal, because afterwards index 0 would be the next event or none at all.
  event = queue->GetEventAt(0);
  queue->RemoveEventAt(0);
  return true;
}

// GUI.

void GUI_CUSTOM_INTERNAL_get_color(ColorRGBAf* out) { *out = State().color; }
void GUI_CUSTOM_INTERNAL_set_color(const ColorRGBAf* value) { State().color = *value; }
void GUI_CUSTOM_INTERNAL_set_contentColor(const ColorRGBAf* value) { State().contentColor = *value; }
bool GUI_Get_Custom_PropChanged() { return State().changed != 0; }
void GUI_Set_Custom_PropChanged(bool value) { State().changed = value ? 1 : 0; }
bool GUI_Get_Custom_PropEnabled() { return State().enabled != 0; }
void GUI_Set_Custom_PropEnabled(bool value) { State().enabled = value ? 1 : 0; }
void GUI_CUSTOM_Internal_SetTooltip(ScriptingStringPtr) {}
// The converted name is a temporary that lives only until the end of this statement; the same
// holds for FocusControl below.
void GUI_CUSTOM_SetNextControlName(ScriptingStringPtr name) { State().SetNameOfNextControl(StringArgument(name).c_str()); }
void GUI_CUSTOM_FocusControl(ScriptingStringPtr name) { State().FocusKeyboardControl(StringArgument(name).c_str()); }
bool GUI_Get_Custom_PropUsePageScrollbars() { return true; }
void GUI_CUSTOM_InternalRepaintEditorWindow() {}
float GUISettings_CUSTOM_Internal_GetCursorFlashSpeed() { return 2.0f; }

// The offset is the time of the last input recorded for the current display, or 0 when there is no
// GUI manager.
float GUIStyle_CUSTOM_Internal_GetCursorFlashOffset() {
  GUIManager* manager = GetGUIManagerPtr();
  return manager != nullptr ? static_cast<float>(manager->GetLastInputTime(GetCurrentGUIDisplay())) : 0.0f;
}

// GUIStyle.

namespace {

// For entries that receive the managed style wrapper. Entries that receive the native style
// address directly go through NativeStyle.
GUIStyle& StyleRef(ScriptingObjectPtr self) {
  void* native = self != nullptr ? reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle : nullptr;
  if (native == nullptr) RaiseNullException("GetRef");
  return *static_cast<GUIStyle*>(native);
}

}  // namespace

// Each use produces a getter and a setter. Name is pasted into the function names and field is the
// native member, and the two may differ: Clipping yields GUIStyle_Get_Custom_PropClipping, which
// reads textClipping. The types must match what the managed side passes, since nothing converts
// between them.
#define ORVEX_GUISTYLE_ACCESSORS(Name, Type, field)                                                          \
  Type GUIStyle_Get_Custom_Prop##Name(ScriptingObjectPtr self) { return StyleRef(self).field; }              \
  void GUIStyle_Set_Custom_Prop##Name(ScriptingObjectPtr self, Type value) { StyleRef(self).field = value; }
ORVEX_GUISTYLE_ACCESSORS(ImagePosition, int32_t, imagePosition)
ORVEX_GUISTYLE_ACCESSORS(Alignment, int32_t, alignment)
ORVEX_GUISTYLE_ACCESSORS(WordWrap, bool, wordWrap)
ORVEX_GUISTYLE_ACCESSORS(Clipping, int32_t, textClipping)
ORVEX_GUISTYLE_ACCESSORS(FixedWidth, float, fixedWidth)
ORVEX_GUISTYLE_ACCESSORS(FixedHeight, float, fixedHeight)
ORVEX_GUISTYLE_ACCESSORS(StretchWidth, bool, stretchWidth)
ORVEX_GUISTYLE_ACCESSORS(StretchHeight, bool, stretchHeight)
ORVEX_GUISTYLE_ACCESSORS(FontSize, int32_t, fontSize)
ORVEX_GUISTYLE_ACCESSORS(FontStyle, int32_t, fontStyle)
ORVEX_GUISTYLE_ACCESSORS(RichText, bool, richText)
#undef ORVEX_GUISTYLE_ACCESSORS

void GUIStyle_CUSTOM_INTERNAL_get_contentOffset(ScriptingObjectPtr self, Vector2f* out) {
  *out = StyleRef(self).contentOffset;
}

void GUIStyle_CUSTOM_INTERNAL_set_contentOffset(ScriptingObjectPtr self, const Vector2f* value) {
  StyleRef(self).contentOffset = *value;
}

// Toolbars and scroll bars read their style's name on every event to find its parts; a skin has a few
// dozen names.
ScriptingStringPtr GUIStyle_Get_Custom_PropName(ScriptingObjectPtr self) {
  // Resolved before the lock is taken, so that a raised null exception cannot leave the mutex
  // held.
  const GUIStyle& style = StyleRef(self);
  static std::mutex lock;
  // One cache serves all styles and is looked up by the name's characters, not by the style.
  // Renaming a style therefore needs no invalidation: the next read simply looks up the new text.
  static KeptStrings<32> names;
  std::lock_guard<std::mutex> guard(lock);
  return names.For(std::string_view(style.name.c_str(), style.name.size()));
}

void GUIStyle_Set_Custom_PropName(ScriptingObjectPtr self, ScriptingStringPtr value) {
  StyleRef(self).name = StringArgument(value);
}

// Gives self a new record copied from the other style. The value already in self's handle is
// overwritten and not freed, so self must not own a record yet.
void GUIStyle_CUSTOM_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other) {
  if (self == nullptr) RaiseNullException("GetRef");
  // Resolved before anything is allocated: an invalid source raises here with self unchanged.
  const GUIStyle& source = StyleRef(other);
  reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle =
      NewObjectWithLabel<GUIStyle>(kMemDefault, __FILE__, __LINE__, source);
}

// Answers an address inside the style, not a copy, so it is good only as long as the style lives
// and must never be freed by itself. The array order is the contract with the managed side: 0 is
// normal, 3 is focused, 4 is onNormal and 7 is onFocused.
void* GUIStyle_CUSTOM_GetStyleStatePtr(ScriptingObjectPtr self, int32_t index) {
  GUIStyle& style = StyleRef(self);
  GUIStyleState* states[] = {&style.normal,   &style.hover,   &style.active,   &style.focused,
                             &style.onNormal, &style.onHover, &style.onActive, &style.onFocused};
  // The bound repeats the length of the array above, so the two must change together.
  if (index < 0 || index >= 8) RaiseArgumentException("Style state index out of range");
  return states[index];
}

// As with the style states, the result points into the style, and writing through it changes the
// style at once. Index 0 is border, 1 margin, 2 padding and 3 overflow.
void* GUIStyle_CUSTOM_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t index) {
  GUIStyle& style = StyleRef(self);
  RectOffset* offsets[] = {&style.border, &style.margin, &style.padding, &style.overflow};
  if (index < 0 || index >= 4) RaiseArgumentException("Rect offset index out of range");
  return offsets[index];
}

void GUIStyle_CUSTOM_AssignRectOffset(ScriptingObjectPtr self, int32_t index, void* offset) {
  // Reuses the getter for its null and range checks, so an index of 4 raises before the source
  // offset is looked at. What follows copies the values; later changes to the source do not reach
  // the style.
  auto* target = static_cast<RectOffset*>(GUIStyle_CUSTOM_GetRectOffsetPtr(self, index));
  if (offset == nullptr) RaiseNullException("GetRef");
  *target = *static_cast<const RectOffset*>(offset);
}

// Contents, controls and measures.

namespace {

// Where the managed content keeps its three fields, found once per class.
struct ContentLayout {
  // Starts null, so the first content converted triggers the field lookup.
  ScriptingClassPtr klass = nullptr;
  // An offset of -1 marks a field the class does not have; ReadField then yields a null or zero
  // value and does not touch the object.
  int text = -1, image = -1, tooltip = -1;
};

int FieldOffset(ScriptingClassPtr klass, const char* name) {
  ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
  return field != nullptr ? ScriptingFieldGetOffset(field) : -1;
}

// Reads a field by its byte distance from the start of the object. T must match the field's real
// type and size, as nothing here verifies it; memcpy avoids reading through a pointer of the wrong
// type.
template <class T>
T ReadField(ScriptingObjectPtr object, int offset) {
  T value{};
  if (offset >= 0) std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(T));
  return value;
}

// The record borrows the managed string's own characters for the length of the call: converting them
// would take heap on every control of every repaint.
void ReadText(ScriptingObjectPtr object, int offset, UTF16String& out) {
  const auto string = ReadField<ScriptingStringPtr>(object, offset);
  // Reset first, so that a null or empty string does not leave the text of an earlier call in the
  // reused record.
  out = UTF16String();
  if (string == nullptr || string->length <= 0) return;
  out.data = reinterpret_cast<UTF16*>(TravikStringChars(string));
  out.length = string->length;
  // Marks the characters as not the record's to free; they belong to the managed string.
  out.owns = false;
}

// Checks only for null. The address must be that of a GUIStyle, because the cast cannot tell.
const GUIStyle* NativeStyle(void* style) {
  if (style == nullptr) RaiseNullException("GetRef");
  return static_cast<const GUIStyle*>(style);
}

// Null is allowed and passed on, unlike in StyleRef, because a window may be declared without a
// style object.
const GUIStyle* StyleOfObject(ScriptingObjectPtr style) {
  return style != nullptr ? static_cast<const GUIStyle*>(reinterpret_cast<ScriptingHandleObject*>(style)->nativeHandle)
                          : nullptr;
}

// Leaves the missing record to the caller: the setters and Cleanup do nothing then, while the
// background getters raise.
GUIStyleState* StyleStateField(ScriptingObjectPtr self) {
  return self != nullptr ? static_cast<GUIStyleState*>(reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle)
                         : nullptr;
}

// Instance ID 0 stands for no object and gives null without a lookup.
ScriptingObjectPtr WrapperOf(int32_t instanceID) {
  return instanceID != 0 ? GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}

// Only what is already in memory, for the loading threads.
ScriptingObjectPtr WrapperInMemory(int32_t instanceID) {
  Object* object = instanceID != 0 ? LookupObjectInMemory(instanceID) : nullptr;
  return object != nullptr ? GetScriptingWrapperForObject(object) : nullptr;
}

}  // namespace

// Converts a managed content into one of two static records. The reference stays good only until
// the next call with the same prefixLabel, and its text is borrowed from the managed strings, so
// anything kept beyond the call needs its own copy. Neither the records nor the layout cache is
// locked, so calls must not overlap on two threads.
GUIContent& GUIContentFromManaged(ScriptingObjectPtr content, bool prefixLabel) {
  static GUIContent records[2];
  static ContentLayout layout;
  GUIContent& out = records[prefixLabel ? 1 : 0];
  // Null content is logged but does not raise: the caller goes on with a blank record, and the
  // fields are cleared so that nothing from the previous content shows.
  if (content == nullptr) {
    ORVEX_LOG_ERROR("GUIContent is null. Use GUIContent.none.");
    out.text = UTF16String();
    out.tooltip = UTF16String();
    out.image = 0;
    return out;
  }
  ScriptingClassPtr klass = ScriptingObjectGetClass(content);
  // A cache of one class: as long as contents share a class, the cost is one pointer comparison. A
  // content of another class replaces all three offsets together.
  if (klass != layout.klass) {
    layout.klass = klass;
    layout.text = FieldOffset(klass, "m_Text");
    layout.image = FieldOffset(klass, "m_Image");
    layout.tooltip = FieldOffset(klass, "m_Tooltip");
  }
  ReadText(content, layout.text, out.text);
  ReadText(content, layout.tooltip, out.tooltip);
  // The image is carried as an instance ID, so the static record holds no reference to the managed
  // texture.
  out.image = ScriptingObjectGetInstanceID(ReadField<ScriptingObjectPtr>(content, layout.image));
  return out;
}

void GUI_CUSTOM_INTERNAL_CALL_DoLabel(const Rectf* position, ScriptingObjectPtr content, void* style) {
  // State, content and style are resolved as arguments of one call, in an order C++ leaves open,
  // so none of them may depend on another. The drawing entries further down convert the content in
  // a statement of its own first.
  gui_style::DoLabel(State(), *position, GUIContentFromManaged(content), *NativeStyle(style));
}

bool GUI_CUSTOM_INTERNAL_CALL_DoButton(const Rectf* position, ScriptingObjectPtr content, void* style) {
  return gui_style::DoButton(State(), *position, GUIContentFromManaged(content), *NativeStyle(style));
}

bool GUI_CUSTOM_INTERNAL_CALL_DoToggle(const Rectf* position, int32_t id, bool value, ScriptingObjectPtr content,
                                       void* style) {
  return gui_style::DoToggle(State(), *position, id, value, GUIContentFromManaged(content), *NativeStyle(style));
}

ScriptingObjectPtr GUI_Get_Custom_PropBlendMaterial() {
  Orvex::Material* material = GetGUIClipMaterial();
  return material != nullptr ? GetScriptingWrapperForObject(material) : nullptr;
}

ScriptingObjectPtr GUI_Get_Custom_PropBlitMaterial() {
  Orvex::Material* material = GetGUIBlitMaterial();
  return material != nullptr ? GetScriptingWrapperForObject(material) : nullptr;
}

// The style goes in twice, as the managed object and as its native record, since the window holds
// on to the one while drawing with the other. The final false means that windows declared through
// this entry are not modal.
void GUI_CUSTOM_INTERNAL_CALL_DoWindow(int32_t id, const Rectf* clientRect, ScriptingObjectPtr function,
                                       ScriptingObjectPtr title, ScriptingObjectPtr style, ScriptingObjectPtr skin,
                                       bool forceRectOnLayout, Rectf* out) {
  *out = GUIWindowList::DoWindow(State(), id, *clientRect, function, GUIContentFromManaged(title), style,
                                 StyleOfObject(style), skin, forceRectOnLayout, false);
}

void GUI_CUSTOM_INTERNAL_CALL_DragWindow(const Rectf* position) { GUIWindowList::DragWindow(State(), *position); }
void GUI_CUSTOM_FocusWindow(int32_t id) { GUIWindowList::FocusWindow(State(), id); }

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, Rectf* out) {
  *out = GUIWindowList::GetWindowRect(State(), id);
}

void GUILayoutUtility_CUSTOM_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const Rectf* rect) {
  GUIWindowList::MoveWindow(State(), id, *rect);
}

// Follows AssignRectOffset: the style and index are checked first, then the source, and the state
// is copied by value.
void GUIStyle_CUSTOM_AssignStyleState(ScriptingObjectPtr self, int32_t index, void* state) {
  auto* target = static_cast<GUIStyleState*>(GUIStyle_CUSTOM_GetStyleStatePtr(self, index));
  if (state == nullptr) RaiseNullException("GetRef");
  *target = *static_cast<const GUIStyleState*>(state);
}

void GUIStyle_CUSTOM_SetFontInternal(ScriptingObjectPtr self, ScriptingObjectPtr font) {
  void* native = self != nullptr ? reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle : nullptr;
  // A style without a record is skipped silently here, whereas the font getters raise for it.
  if (native == nullptr) return;
  static_cast<GUIStyle*>(native)->font.instanceID = ScriptingObjectGetInstanceID(font);
}

ScriptingObjectPtr GUIStyle_CUSTOM_GetFontInternal(ScriptingObjectPtr self) { return WrapperOf(StyleRef(self).font.instanceID); }

// A font that is set but not yet in memory gives null here. The style keeps its instance ID, so
// the plain getter can still resolve it later.
ScriptingObjectPtr GUIStyle_CUSTOM_GetFontInternalDuringLoadingThread(ScriptingObjectPtr self) {
  return WrapperInMemory(StyleRef(self).font.instanceID);
}

float GUIStyle_CUSTOM_Internal_GetLineHeight(void* style) { return gui_style::GetLineHeight(*NativeStyle(style)); }

// The arguments arrive packed in one structure whose flags are numbers; any nonzero value counts
// as set.
void GUIStyle_CUSTOM_Internal_Draw(ScriptingObjectPtr content, const GUIDrawArguments* a) {
  const GUIContent& converted = GUIContentFromManaged(content);
  gui_style::Draw(*NativeStyle(a->style), State(), Rectf(a->x, a->y, a->width, a->height), converted, a->isHover != 0,
                  a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0);
}

// Passes a control ID where Internal_Draw passes separate hover, active and focus flags, leaving
// DrawControl to work from the state.
void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_Draw2(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                  int32_t controlID, bool on) {
  const GUIContent& converted = GUIContentFromManaged(content);
  gui_style::DrawControl(*NativeStyle(style), State(), *position, converted, controlID, on);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawPrefixLabel(void* style, const Rectf* position,
                                                            ScriptingObjectPtr content, int32_t controlID, bool on) {
  // Uses the second static record, so a content already converted for the control itself is not
  // overwritten by its label.
  const GUIContent& converted = GUIContentFromManaged(content, true);
  gui_style::DrawControl(*NativeStyle(style), State(), *position, converted, controlID, on);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_DrawCursor(void* style, const Rectf* position, ScriptingObjectPtr content,
                                                       int32_t index, const ColorRGBAf* cursorColor) {
  const GUIContent& converted = GUIContentFromManaged(content);
  gui_style::DrawCursor(*NativeStyle(style), State(), *position, converted, index, *cursorColor);
}

void GUIStyle_CUSTOM_Internal_DrawWithTextSelection(ScriptingObjectPtr content,
                                                    const GUIDrawWithTextSelectionArguments* a) {
  const GUIContent& converted = GUIContentFromManaged(content);
  const ColorRGBAf cursor(a->cursorColor[0], a->cursorColor[1], a->cursorColor[2], a->cursorColor[3]);
  const ColorRGBAf selection(a->selectionColor[0], a->selectionColor[1], a->selectionColor[2], a->selectionColor[3]);
  gui_style::DrawWithTextSelection(*NativeStyle(a->style), State(), Rectf(a->x, a->y, a->width, a->height), converted,
                                   a->isHover != 0, a->isActive != 0, a->on != 0, a->hasKeyboardFocus != 0,
                                   a->drawSelectionAsComposition != 0, a->firstSelectedCharacter,
                                   a->lastSelectedCharacter, cursor, selection);
}

void GUIStyle_CUSTOM_SetDefaultFont(ScriptingObjectPtr font) { gui_style::SetDefaultFont(ScriptingObjectGetInstanceID(font)); }

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorPixelPosition(void* style, const Rectf* position,
                                                                   ScriptingObjectPtr content, int32_t index,
                                                                   Vector2f* out) {
  const GUIContent& converted = GUIContentFromManaged(content);
  *out = gui_style::GetCursorPixelPosition(*NativeStyle(style), *position, converted, index);
}

// The opposite direction of GetCursorPixelPosition: from a point to a character index, and not
// from an index to a point.
int32_t GUIStyle_CUSTOM_INTERNAL_CALL_Internal_GetCursorStringIndex(void* style, const Rectf* position,
                                                                    ScriptingObjectPtr content, const Vector2f* point) {
  const GUIContent& converted = GUIContentFromManaged(content);
  return gui_style::GetCursorStringIndex(*NativeStyle(style), *position, converted, *point);
}

int32_t GUIStyle_CUSTOM_Internal_GetNumCharactersThatFitWithinWidth(void* style, ScriptingStringPtr text, float width) {
  // Takes a bare string and not a content, so it converts into a local record of its own and
  // leaves the shared static ones untouched.
  const UTF16String converted(StringArgument(text).c_str());
  return gui_style::GetNumCharactersThatFitWithinWidth(*NativeStyle(style), converted, width);
}

void GUIStyle_CUSTOM_Internal_CalcSize(void* style, ScriptingObjectPtr content, Vector2f* out) {
  const GUIContent& converted = GUIContentFromManaged(content);
  *out = gui_style::CalcSize(*NativeStyle(style), converted);
}

void GUIStyle_CUSTOM_INTERNAL_CALL_Internal_CalcSizeWithConstraints(void* style, ScriptingObjectPtr content,
                                                                    const Vector2f* maximum, Vector2f* out) {
  const GUIContent& converted = GUIContentFromManaged(content);
  *out = gui_style::CalcSizeWithConstraints(*NativeStyle(style), converted, *maximum);
}

float GUIStyle_CUSTOM_Internal_CalcHeight(void* style, ScriptingObjectPtr content, float width) {
  const GUIContent& converted = GUIContentFromManaged(content);
  return gui_style::CalcHeight(*NativeStyle(style), converted, width);
}

void GUIStyle_CUSTOM_Internal_CalcMinMaxWidth(void* style, ScriptingObjectPtr content, float* minWidth,
                                              float* maxWidth) {
  const GUIContent& converted = GUIContentFromManaged(content);
  gui_style::CalcMinMaxWidth(*NativeStyle(style), converted, minWidth, maxWidth);
}

void GUIStyle_CUSTOM_INTERNAL_get_Internal_clipOffset(ScriptingObjectPtr self, Vector2f* out) {
  *out = gui_style::GetClipOffset(StyleRef(self));
}

void GUIStyle_CUSTOM_INTERNAL_set_Internal_clipOffset(ScriptingObjectPtr self, const Vector2f* value) {
  gui_style::SetClipOffset(StyleRef(self), *value);
}

void GUIStyleState_CUSTOM_Init(ScriptingObjectPtr self) {
  if (self == nullptr) RaiseNullException("GetRef");
  auto* state = NewObjectWithLabel<GUIStyleState>(kMemDefault, __FILE__, __LINE__);
  // A new state starts with opaque black text, set explicitly over whatever the constructor gives.
  state->textColor = ColorRGBAf(0, 0, 0, 1);
  reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle = state;
}

// Only for states created by Init. An address from GUIStyle_CUSTOM_GetStyleStatePtr lies inside a
// style and cannot be freed on its own.
void GUIStyleState_CUSTOM_Cleanup(ScriptingObjectPtr self) {
  GUIStyleState* state = StyleStateField(self);
  if (state == nullptr) return;
  // Cleared before the delete, so a repeated call finds null and returns. The memory label below
  // must be the one Init allocated with.
  reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle = nullptr;
  DeleteObjectWithLabel(state, kMemDefault);
}

void GUIStyleState_CUSTOM_SetBackgroundInternal(ScriptingObjectPtr self, ScriptingObjectPtr texture) {
  // A texture wrapper with no native object behind it counts as no texture, so 0 is stored and not
  // the ID of something already gone.
  if (GUIStyleState* state = StyleStateField(self))
    state->background.instanceID = ScriptingObjectGetCachedPtr(texture) != nullptr ? ScriptingObjectGetInstanceID(texture) : 0;
}

ScriptingObjectPtr GUIStyleState_CUSTOM_GetBackgroundInternal(ScriptingObjectPtr self) {
  GUIStyleState* state = StyleStateField(self);
  if (state == nullptr) RaiseNullException("GetRef");
  return WrapperOf(state->background.instanceID);
}

// Differs from the plain getter only in looking no further than memory, so a background not loaded
// yet comes back as null while its ID is kept.
ScriptingObjectPtr GUIStyleState_CUSTOM_GetBackgroundInternalFromDeserialization(ScriptingObjectPtr self) {
  GUIStyleState* state = StyleStateField(self);
  if (state == nullptr) RaiseNullException("GetRef");
  return WrapperInMemory(state->background.instanceID);
}

void GUIStyleState_CUSTOM_INTERNAL_set_textColor(ScriptingObjectPtr self, const ColorRGBAf* value) {
  if (GUIStyleState* state = StyleStateField(self)) state->textColor = *value;
}

// The legacy elements.

namespace {

// Finds the native component behind a wrapper and checks its type. The cached pointer is untyped,
// so it must become an Object before dynamic_cast can test it; a missing object and one of another
// type raise the same exception.
template <class T>
T& ComponentRef(ScriptingObjectPtr self) {
  auto* native = dynamic_cast<T*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(self)));
  if (native == nullptr) RaiseNullException("GetRef");
  return *native;
}

}  // namespace

bool GUIElement_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition,
                                             ScriptingObjectPtr camera) {
  GUIElement& element = ComponentRef<GUIElement>(self);
  // A camera that does not resolve is no error here: view is then null, and
  // GetCameraOrScreenPixelRect decides which rectangle applies. Only x and y of the screen
  // position are used.
  const auto* view = dynamic_cast<const Camera*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(camera)));
  return element.HitTest(Vector2f(screenPosition->x, screenPosition->y), GetCameraOrScreenPixelRect(view));
}

void GUITexture_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out) {
  *out = ComponentRef<GUITexture>(self).GetColor();
}

void GUITexture_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value) {
  ComponentRef<GUITexture>(self).SetColor(*value);
}

ScriptingObjectPtr GUITexture_Get_Custom_PropTexture(ScriptingObjectPtr self) {
  Texture* texture = ComponentRef<GUITexture>(self).GetTexture();
  return texture != nullptr ? GetScriptingWrapperForObject(texture) : nullptr;
}

void GUITexture_Set_Custom_PropTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture) {
  // Resolved first, so a bad self raises before the texture is looked at. An object that is not a
  // Texture fails the cast and sets null, just like no texture.
  GUITexture& element = ComponentRef<GUITexture>(self);
  element.SetTexture(dynamic_cast<Texture*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(texture))));
}

void GUITexture_CUSTOM_INTERNAL_get_pixelInset(ScriptingObjectPtr self, Rectf* out) {
  *out = ComponentRef<GUITexture>(self).m_PixelInset;
}

void GUITexture_CUSTOM_INTERNAL_set_pixelInset(ScriptingObjectPtr self, const Rectf* value) {
  ComponentRef<GUITexture>(self).m_PixelInset = *value;
}

// Ignores the position's z, and answers null when no element is hit.
ScriptingObjectPtr GUILayer_CUSTOM_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const Vector3f* screenPosition) {
  GUIElement* hit = ComponentRef<GUILayer>(self).HitTest(Vector2f(screenPosition->x, screenPosition->y));
  return hit != nullptr ? GetScriptingWrapperForObject(hit) : nullptr;
}

namespace {

// The entries are pulled in from the .inc file in the middle of the initializer, so they refer to
// the functions above by name; renaming one here means changing its entry there too.
const InternalCallEntry kIMGUICalls[] = {
#include "Runtime/IMGUI/IMGUIBindings.inc"
};
// Registration happens in this object's constructor, during static initialization, so no other
// code has to call it. It takes the table above, which must therefore stay declared before it.
const InternalCallRegistrationUnit gIMGUICalls(kIMGUICalls);

}  // namespace
