// The automatic-layout forms of scroll views, windows and text fields: each asks the layout engine for its
// place and runs the control of the same name there.
#include <cstdint>
#include <string>

#include "GUILayoutCalls.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

using namespace orvex_engine::gui_layout;

namespace {

// Passed to GetControlID so that the id it returns belongs to a control that can take the
// keyboard, which DoTextField relies on when it compares that id with keyboardControl.
constexpr int32_t kFocusKeyboard = 1;

using Rect = OrvexEngine_Rect_t;
using Vector2 = OrvexEngine_Vector2_t;
using Callback = OrvexEngine_GUILayout_LayoutWindowCallback_o;

// The skin is read afresh on every call and never kept here, so a skin changed between two
// controls affects the later one.
OrvexEngine_GUISkin_o* FieldLayoutSkin() { return LayoutChecked(OrvexEngine_GUI_get_skin(nullptr, nullptr)); }

// BeginLayoutGroup is told the group's type by a type object, while the cast check in
// BeginScrollView needs the class itself, so the object is derived from the class.
System_Type_o* FieldTypeObject(TravikClass* klass) {
  return reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass)));
}

}  // namespace

// Text fields.

TravikString* OrvexEngine_GUILayout_TextField(TravikObject*, TravikString* text, TravikArray* options, const MethodInfo*) {
  // This form sets no length limit and stays single-line: maxLength goes on as -1 and multiline as
  // false.
  return OrvexEngine_GUILayout_DoTextField(nullptr, text, -1, false, OrvexEngine_GUISkin_get_textField(FieldLayoutSkin(), nullptr), options,
                                           nullptr);
}

// A field that holds the keyboard is measured with what the input method composes, and edits without it.
TravikString* OrvexEngine_GUILayout_DoTextField(TravikObject*, TravikString* text, int32_t maxLength, bool multiline,
                                                LayoutStyle* style, TravikArray* options, const MethodInfo*) {
  // The id comes first because both the focus test and the measured text depend on it. Ids follow
  // the order of calls, so this call must happen on every event, whether or not the field has
  // focus.
  const int32_t id = OrvexEngine_GUIUtility_GetControlID(nullptr, 0, kFocusKeyboard, nullptr);
  const bool focused = OrvexEngine_GUIUtility_get_keyboardControl(nullptr, nullptr) == id;
  // With text "ab" and a composition "c" in progress, the place is measured for "abc", so the
  // uncommitted characters have room.
  TravikString* measured =
      focused ? System_String_Concat(nullptr, text, OrvexEngine_Input_get_compositionString(nullptr, nullptr), nullptr) : text;
  OrvexEngine_GUIContent_o* content = OrvexEngine_GUIContent_Temp(nullptr, measured, nullptr);
  const Rect r = OrvexEngine_GUILayoutUtility_GetRect(nullptr, content, style, options, nullptr);
  // The content goes back to the plain text before editing. Otherwise the composition would be
  // returned as committed text, and "ab" would become "abc" while "c" was still being composed.
  // Without focus, the content already holds the plain text.
  if (focused) content = OrvexEngine_GUIContent_Temp(nullptr, text, nullptr);
  OrvexEngine_GUI_DoTextField_Plain(nullptr, r, id, content, multiline, maxLength, style, nullptr);
  // The edit is made in the content object, so the result is read back from there. The caller has
  // to store it and pass it in next time.
  return OrvexEngine_GUIContent_get_text(content, nullptr);
}

// Scroll views.

Vector2 OrvexEngine_GUILayout_BeginScrollView_Plain(TravikObject*, Vector2 scrollPosition, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUISkin_o* skin = FieldLayoutSkin();
  return OrvexEngine_GUILayout_BeginScrollView(nullptr, scrollPosition, false, false,
                                               OrvexEngine_GUISkin_get_horizontalScrollbar(skin, nullptr),
                                               OrvexEngine_GUISkin_get_verticalScrollbar(skin, nullptr),
                                               OrvexEngine_GUISkin_get_scrollView(skin, nullptr), options, nullptr);
}

// The options are applied after the view's own settings, so that they can change them.
Vector2 OrvexEngine_GUILayout_BeginScrollView(TravikObject*, Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                              LayoutStyle* horizontalScrollbar, LayoutStyle* verticalScrollbar, LayoutStyle* background,
                                              TravikArray* options, const MethodInfo*) {
  // Has to stay ahead of the read of the scroll group class below.
  OrvexEngine_GUILayout_BeginScrollView_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  TravikClass* scrollGroupClass = OrvexEngine_GUILayout_BeginScrollView_use_scrollGroupClass;
  LayoutGroup* opened = OrvexEngine_GUILayoutUtility_BeginLayoutGroup(nullptr, background, nullptr, FieldTypeObject(scrollGroupClass), nullptr);
  // Null and a wrong type take different paths: a group of another class raises the cast exception
  // here, while null skips this block and meets LayoutChecked below.
  if (opened != nullptr && travik::vm::Object::IsInst(reinterpret_cast<TravikObject*>(opened), scrollGroupClass) == nullptr) {
    const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(opened->klass) +
                                "' to type '" + travik_class_get_name(scrollGroupClass) + "'.";
    travik::vm::Exception::RaiseInvalidCastException(message.c_str());
  }
  auto* group = LayoutChecked(reinterpret_cast<LayoutScrollGroup*>(opened));
  // Settings are written only on the layout event. Other events reuse the group with the rectangle
  // and client size worked out from them.
  if (LayoutCurrentEventType() == kLayoutEventType) {
    // Children are placed from the group's own origin, which matches the content rectangle
    // starting at 0, 0 in the call below.
    group->resetCoords = true;
    group->isVertical = true;
    group->stretchWidth = 1;
    group->stretchHeight = 1;
    group->verticalScrollbar = verticalScrollbar;
    group->horizontalScrollbar = horizontalScrollbar;
    // A bar that must always show counts as needed from the start. The other one starts as not
    // needed.
    group->needsVerticalScrollbar = alwaysShowVertical;
    group->needsHorizontalScrollbar = alwaysShowHorizontal;
    LayoutApplyOptionsOf(group, options);
  }
  // The group's rectangle is the visible part and the client size is the content. A group 100 high
  // with a clientHeight of 300 leaves 200 to scroll. The returned position must be passed in again
  // on the next call.
  return OrvexEngine_GUI_BeginScrollView(nullptr, group->rect, scrollPosition, Rect{0, 0, group->clientWidth, group->clientHeight},
                                         alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background,
                                         nullptr);
}

void OrvexEngine_GUILayout_EndScrollView_Wheel(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayout_EndScrollView(nullptr, true, nullptr);
}
void OrvexEngine_GUILayout_EndScrollView(TravikObject*, bool handleScrollWheel, const MethodInfo*) {
  // Closes both things BeginScrollView opened, the layout group and then the view, so each begin
  // needs exactly one end.
  OrvexEngine_GUILayoutUtility_EndLayoutGroup(nullptr, nullptr);
  OrvexEngine_GUI_EndScrollView(nullptr, handleScrollWheel, nullptr);
}

// Windows.

Rect OrvexEngine_GUILayout_Window_Text(TravikObject*, int32_t id, Rect screenRect, OrvexEngine_GUI_WindowFunction_o* func,
                                       TravikString* text, TravikArray* options, const MethodInfo*) {
  // The title and the current skin's window style are filled in here. The returned rectangle is
  // the window's current one, so a caller that wants it to move must keep it.
  return OrvexEngine_GUILayout_DoWindow(nullptr, id, screenRect, func, OrvexEngine_GUIContent_Temp(nullptr, text, nullptr),
                                        OrvexEngine_GUISkin_get_window(FieldLayoutSkin(), nullptr), options, nullptr);
}

// The window's function is the callback object's: the native window manager keeps it as long as the window.
Rect OrvexEngine_GUILayout_DoWindow(TravikObject*, int32_t id, Rect screenRect, OrvexEngine_GUI_WindowFunction_o* func,
                                    OrvexEngine_GUIContent_o* content, LayoutStyle* style, TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayout_DoWindow_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  auto* callback = reinterpret_cast<Callback*>(travik_object_new(OrvexEngine_GUILayout_DoWindow_use_callbackClass));
  // The window's contents run later than this call, so what the layout needs then is stored in the
  // callback object now.
  OrvexEngine_GUILayout_LayoutWindowCallback_ctor(callback, func, screenRect, content, options, style, nullptr);
  auto* function = reinterpret_cast<OrvexEngine_GUI_WindowFunction_o*>(travik_object_new(OrvexEngine_GUILayout_DoWindow_use_functionClass));
  const MethodInfo* doWindow = OrvexEngine_GUILayout_DoWindow_use_doWindow;
  // The delegate is put together by hand from the method's code pointer, its MethodInfo and its
  // invoker. All three must come from the same method.
  function->methodPointer = reinterpret_cast<void*>(doWindow->methodPointer);
  function->method_ = const_cast<void*>(static_cast<const void*>(doWindow));
  function->invokeEntry = reinterpret_cast<void*>(doWindow->invoker);
  // The target arrives as self in LayoutWindowCallback_DoWindow, which is how the window finds its
  // stored options, style and the caller's function.
  function->target = reinterpret_cast<TravikObject*>(callback);
  return OrvexEngine_GUI_Window(nullptr, id, screenRect, function, content, style, nullptr);
}

// The content parameter is unnamed and not stored, since DoWindow gives the title straight to
// GUI_Window.
void OrvexEngine_GUILayout_LayoutWindowCallback_ctor(Callback* self, OrvexEngine_GUI_WindowFunction_o* f, Rect screenRect,
                                                     OrvexEngine_GUIContent_o*, TravikArray* options, LayoutStyle* style,
                                                     const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->func = f;
  self->screenRect = screenRect;
  self->options = options;
  self->style = style;
}

// The root group takes the window's rectangle and options on the layout event; the style comes last, so
// its stretch settings win over stretch options.
void OrvexEngine_GUILayout_LayoutWindowCallback_DoWindow(Callback* self, int32_t windowID, const MethodInfo*) {
  OrvexEngine_GUILayout_LayoutWindowCallback_DoWindow_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayout_LayoutWindowCallback_DoWindow_use_utilityClass;
  // The static constructor has to run before the static fields are read, because the current
  // layout is reached through them.
  travik::vm::Runtime::RunStaticConstructor(utilityClass);
  auto* statics = static_cast<OrvexEngine_GUILayoutUtility_StaticFields*>(utilityClass->staticFields);
  LayoutGroup* g = LayoutChecked(LayoutChecked(statics->current)->topLevel);
  if (LayoutCurrentEventType() == kLayoutEventType) {
    g->resetCoords = true;
    g->rect = self->screenRect;
    // A window may come without options, so null is skipped here.
    if (self->options != nullptr) LayoutApplyOptionsOf(g, self->options);
    g->isWindow = true;
    g->windowID = windowID;
    OrvexEngine_GUILayoutEntry_set_style(g, self->style, nullptr);
  } else {
    // On other events the entries already exist. The cursor returns to the first one, so that
    // controls pick up their places in the order they were laid out.
    OrvexEngine_GUILayoutGroup_ResetCursor(g, nullptr);
  }
  // The caller's function runs on layout and on other events alike, and must make the same
  // controls in the same order each time to match their entries. It is checked only here, not when
  // the window is created.
  OrvexEngine_GUI_WindowFunction_Invoke(LayoutChecked(self->func), windowID, nullptr);
}
