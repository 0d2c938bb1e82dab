// The managed side of a GUI pass: what the GUI module calls before and after each GUI callback, the guard
// against GUI calls outside a pass, control IDs and per-control state, the GUI class's state with the skin
// in use, the clip stack's managed forms and the window pass's entry point.
//
// The automatic layout (layout modes 1 and 2, and a window's layout) is reached by name: the layout
// engine's class lives in the same assembly but is built apart, and a program without it runs with
// layout mode 0 only.
#include <cstring>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

namespace {

constexpr int32_t kLayoutEvent = 8;

OrvexEngine_GUIUtility_StaticFields* UtilityStatics(TravikClass* utilityClass) {
  travik::vm::Runtime::RunStaticConstructor(utilityClass);
  return static_cast<OrvexEngine_GUIUtility_StaticFields*>(utilityClass->staticFields);
}

OrvexEngine_GUI_StaticFields* GUIStatics(TravikClass* guiClass) {
  travik::vm::Runtime::RunStaticConstructor(guiClass);
  return static_cast<OrvexEngine_GUI_StaticFields*>(guiClass->staticFields);
}

int32_t CurrentEventType() {
  OrvexEngine_Event_o* current = OrvexEngine_Event_get_current(nullptr, nullptr);
  return current != nullptr ? OrvexEngine_Event_get_type(current, nullptr) : -1;
}

// A static method of the layout engine's class, by name and parameter count; null when the program has
// none. Looked up once (the engine assembly does not change while the program runs).
const MethodInfo* LayoutMethod(TravikClass* engineClass, const char* name, uint32_t parameters) {
  TravikClass* layoutClass = travik_class_from_name(travik_class_get_image(engineClass), "OrvexEngine", "GUILayoutUtility");
  if (layoutClass == nullptr) return nullptr;
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(layoutClass, &iterator))
    if (!travik_method_is_instance(method) && travik_method_get_param_count(method) == parameters &&
        std::strcmp(travik_method_get_name(method), name) == 0)
      return method;
  return nullptr;
}

// Runs a layout call; its exception goes on to the caller as the call's own would.
void CallLayout(const MethodInfo* method, void** arguments) {
  if (method == nullptr) return;
  TravikException* exception = nullptr;
  travik_runtime_invoke(method, nullptr, arguments, &exception);
  if (exception != nullptr) travik_raise_exception(exception);
}

struct LayoutCalls {
  const MethodInfo* selectIDList;
  const MethodInfo* begin;
  const MethodInfo* beginWindow;
  const MethodInfo* layout;
  const MethodInfo* layoutFromEditorWindow;
};

// Any class of the engine assembly finds the layout engine beside it.
const LayoutCalls& Layout(TravikClass* engineClass) {
  static const LayoutCalls calls = {
      LayoutMethod(engineClass, "SelectIDList", 2), LayoutMethod(engineClass, "Begin", 1),
      LayoutMethod(engineClass, "BeginWindow", 3), LayoutMethod(engineClass, "Layout", 0),
      LayoutMethod(engineClass, "LayoutFromEditorWindow", 0)};
  return calls;
}

void SelectIDList(const LayoutCalls& layout, int32_t instanceID, bool isWindow) {
  void* arguments[] = {&instanceID, &isWindow};
  CallLayout(layout.selectIDList, arguments);
}

}  // namespace

// ExitGUIException.

void OrvexEngine_ExitGUIException_ctor(OrvexEngine_ExitGUIException_o* self, const MethodInfo*) {
  System_Exception_ctor(self, nullptr);
}

// GUIUtility.

int32_t OrvexEngine_GUIUtility_GetControlID_Rect(TravikObject*, int32_t hint, int32_t focus, OrvexEngine_Rect_t position,
                                                 const MethodInfo*) {
  return OrvexEngine_GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(nullptr, hint, focus, &position, nullptr);
}
TravikObject* OrvexEngine_GUIUtility_GetStateObject(TravikObject*, System_Type_o* t, int32_t controlID, const MethodInfo*) {
  return OrvexEngine_GUIStateObjects_GetStateObject(nullptr, t, controlID, nullptr);
}
int32_t OrvexEngine_GUIUtility_get_hotControl(TravikObject*, const MethodInfo*) {
  return OrvexEngine_GUIUtility_Internal_GetHotControl(nullptr, nullptr);
}
void OrvexEngine_GUIUtility_set_hotControl(TravikObject*, int32_t value, const MethodInfo*) {
  OrvexEngine_GUIUtility_Internal_SetHotControl(nullptr, value, nullptr);
}
OrvexEngine_GUISkin_o* OrvexEngine_GUIUtility_GetDefaultSkin(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIUtility_GetDefaultSkin_ResolveUsages();
  const int32_t mode = UtilityStatics(OrvexEngine_GUIUtility_GetDefaultSkin_use_utilityClass)->s_SkinMode;
  return OrvexEngine_GUIUtility_Internal_GetDefaultSkin(nullptr, mode, nullptr);
}

void OrvexEngine_GUIUtility_CheckOnGUI(TravikObject*, const MethodInfo*) {
  if (OrvexEngine_GUIUtility_Internal_GetGUIDepth(nullptr, nullptr) <= 0)
    travik::vm::Exception::RaiseArgumentException(nullptr, "GUI functions can be called only while a GUI callback runs.");
}

// The pivot is given in the innermost clip's space: the rotation is made about its place on the screen,
// before the matrix already set.
void OrvexEngine_GUIUtility_RotateAroundPivot(TravikObject*, float angle, OrvexEngine_Vector2_t pivotPoint, const MethodInfo*) {
  const OrvexEngine_Matrix4x4_t previous = OrvexEngine_GUI_get_matrix(nullptr, nullptr);
  OrvexEngine_GUI_set_matrix(nullptr, OrvexEngine_Matrix4x4_get_identity(nullptr, nullptr), nullptr);
  const OrvexEngine_Vector2_t pivot = OrvexEngine_GUIClip_Unclip(nullptr, pivotPoint, nullptr);
  const OrvexEngine_Vector3_t at{pivot.x, pivot.y, 0};
  const OrvexEngine_Vector3_t back{-pivot.x, -pivot.y, 0};
  const OrvexEngine_Vector3_t one{1, 1, 1};
  const OrvexEngine_Matrix4x4_t rotate =
      OrvexEngine_Matrix4x4_TRS(nullptr, at, OrvexEngine_Quaternion_Euler(nullptr, 0, 0, angle, nullptr), one, nullptr);
  const OrvexEngine_Matrix4x4_t shift =
      OrvexEngine_Matrix4x4_TRS(nullptr, back, OrvexEngine_Quaternion_get_identity(nullptr, nullptr), one, nullptr);
  const OrvexEngine_Matrix4x4_t around = OrvexEngine_Matrix4x4_op_Multiply(nullptr, rotate, shift, nullptr);
  OrvexEngine_GUI_set_matrix(nullptr, OrvexEngine_Matrix4x4_op_Multiply(nullptr, around, previous, nullptr), nullptr);
}

void OrvexEngine_GUIUtility_BeginGUI(TravikObject*, int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                                     const MethodInfo*) {
  OrvexEngine_GUIUtility_BeginGUI_ResolveUsages();
  OrvexEngine_GUIUtility_StaticFields* statics = UtilityStatics(OrvexEngine_GUIUtility_BeginGUI_use_utilityClass);
  statics->s_SkinMode = skinMode;
  statics->s_OriginalID = instanceID;
  OrvexEngine_GUI_DoSetSkin(nullptr, nullptr, nullptr);
  if (useGUILayout != 0) {
    const LayoutCalls& layout = Layout(OrvexEngine_GUIUtility_BeginGUI_use_utilityClass);
    SelectIDList(layout, instanceID, false);
    void* arguments[] = {&instanceID};
    CallLayout(layout.begin, arguments);
  }
  OrvexEngine_GUI_set_changed(nullptr, false, nullptr);
}

// The pass is left in the module whatever the layout or the clearing raised; the exception then goes on.
void OrvexEngine_GUIUtility_EndGUI(TravikObject*, int32_t layoutType, const MethodInfo*) {
  OrvexEngine_GUIUtility_EndGUI_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUIUtility_EndGUI_use_utilityClass;
  try {
    const LayoutCalls& layout = Layout(utilityClass);
    if (CurrentEventType() == kLayoutEvent) {
      if (layoutType == 1) CallLayout(layout.layout, nullptr);
      else if (layoutType == 2) CallLayout(layout.layoutFromEditorWindow, nullptr);
    }
    SelectIDList(layout, UtilityStatics(utilityClass)->s_OriginalID, false);
    OrvexEngine_GUIContent_ClearStaticCache(nullptr, nullptr);
  } catch (...) {
    OrvexEngine_GUIUtility_Internal_ExitGUI(nullptr, nullptr);
    throw;
  }
  OrvexEngine_GUIUtility_Internal_ExitGUI(nullptr, nullptr);
}

// Only the exit exception itself, or one wrapped once (as a reflected call wraps it), is orderly; a class
// derived from it is not.
bool OrvexEngine_GUIUtility_EndGUIFromException(TravikObject*, System_Exception_o* exception, const MethodInfo*) {
  OrvexEngine_GUIUtility_EndGUIFromException_ResolveUsages();
  if (exception == nullptr) return false;
  TravikClass* exitClass = OrvexEngine_GUIUtility_EndGUIFromException_use_exitClass;
  auto isExit = [exitClass](System_Exception_o* candidate) {
    return candidate != nullptr && travik_object_get_class(reinterpret_cast<TravikObject*>(candidate)) == exitClass;
  };
  if (!isExit(exception) && !isExit(exception->innerException)) return false;
  OrvexEngine_GUIUtility_Internal_ExitGUI(nullptr, nullptr);
  return true;
}

// GUIStateObjects.

void OrvexEngine_GUIStateObjects_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUIStateObjects_cctor_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_GUIStateObjects_StaticFields*>(
      OrvexEngine_GUIStateObjects_cctor_use_stateClass->staticFields);
  auto* cache = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(
      travik::vm::Object::New(OrvexEngine_GUIStateObjects_cctor_use_cacheClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(cache, nullptr);
  statics->s_StateCache = cache;
  int32_t none = 0;
  statics->s_LookupKey = travik_value_box(OrvexEngine_GUIStateObjects_cctor_use_intClass, &none);
}

// A stored object of exactly the asked type is the control's; anything else is replaced by a new one.
TravikObject* OrvexEngine_GUIStateObjects_GetStateObject(TravikObject*, System_Type_o* t, int32_t controlID,
                                                         const MethodInfo*) {
  OrvexEngine_GUIStateObjects_GetStateObject_ResolveUsages();
  if (t == nullptr) travik::vm::Exception::RaiseArgumentNullException("type");
  TravikClass* stateClass = OrvexEngine_GUIStateObjects_GetStateObject_use_stateClass;
  travik::vm::Runtime::RunStaticConstructor(stateClass);
  auto* statics = static_cast<OrvexEngine_GUIStateObjects_StaticFields*>(stateClass->staticFields);
  auto* cache = statics->s_StateCache;
  *static_cast<int32_t*>(travik_object_unbox(statics->s_LookupKey)) = controlID;
  TravikClass* wanted = travik_class_from_system_type(reinterpret_cast<TravikObject*>(t));
  TravikObject* found = nullptr;
  if (System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(cache, statics->s_LookupKey, &found,
                                                                                      nullptr) &&
      found != nullptr && travik_object_get_class(found) == wanted)
    return found;
  TravikObject* made = travik_object_new(wanted);
  travik_runtime_object_init(made);
  // The stored key is a box of its own: the look-up key changes with every call.
  TravikObject* key = travik_value_box(OrvexEngine_GUIStateObjects_GetStateObject_use_intClass, &controlID);
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(cache, key, made, nullptr);
  return made;
}

// GUIClip.

void OrvexEngine_GUIClip_Push(TravikObject*, OrvexEngine_Rect_t screenRect, OrvexEngine_Vector2_t scrollOffset,
                              OrvexEngine_Vector2_t renderOffset, bool resetOffset, const MethodInfo*) {
  OrvexEngine_GUIClip_INTERNAL_CALL_Push(nullptr, &screenRect, &scrollOffset, &renderOffset, resetOffset, nullptr);
}
OrvexEngine_Vector2_t OrvexEngine_GUIClip_Unclip(TravikObject*, OrvexEngine_Vector2_t pos, const MethodInfo*) {
  OrvexEngine_GUIClip_INTERNAL_CALL_Unclip_Vector2(nullptr, &pos, nullptr);
  return pos;
}
OrvexEngine_Matrix4x4_t OrvexEngine_GUIClip_GetMatrix(TravikObject*, const MethodInfo*) {
  OrvexEngine_Matrix4x4_t value{};
  OrvexEngine_GUIClip_INTERNAL_CALL_GetMatrix(nullptr, &value, nullptr);
  return value;
}
void OrvexEngine_GUIClip_SetMatrix(TravikObject*, OrvexEngine_Matrix4x4_t m, const MethodInfo*) {
  OrvexEngine_GUIClip_INTERNAL_CALL_SetMatrix(nullptr, &m, nullptr);
}

// GUI.

void OrvexEngine_GUI_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUI_cctor_ResolveUsages();
  auto* statics = static_cast<OrvexEngine_GUI_StaticFields*>(OrvexEngine_GUI_cctor_use_guiClass->staticFields);
  statics->s_ScrollStepSize = 10.0f;
  statics->s_HotTextField = -1;
  statics->s_BoxHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_boxName, nullptr);
  statics->s_RepeatButtonHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_repeatButtonName, nullptr);
  statics->s_ToggleHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_toggleName, nullptr);
  statics->s_ButtonGridHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_buttonGridName, nullptr);
  statics->s_SliderHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_sliderName, nullptr);
  statics->s_BeginGroupHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_groupName, nullptr);
  statics->s_ScrollviewHash = System_String_GetHashCode(OrvexEngine_GUI_cctor_use_scrollViewName, nullptr);
  auto* stack = reinterpret_cast<System_Collections_Stack_o*>(travik::vm::Object::New(OrvexEngine_GUI_cctor_use_stackClass));
  System_Collections_Stack_ctor(stack, nullptr);
  statics->s_ScrollViewStates = stack;
  statics->s_ScrollRepeatTime = System_DateTime_get_Now(nullptr, nullptr);
}

System_DateTime_t OrvexEngine_GUI_get_scrollRepeatTime(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUI_get_scrollRepeatTime_ResolveUsages();
  return GUIStatics(OrvexEngine_GUI_get_scrollRepeatTime_use_guiClass)->s_ScrollRepeatTime;
}
void OrvexEngine_GUI_set_scrollRepeatTime(TravikObject*, System_DateTime_t value, const MethodInfo*) {
  OrvexEngine_GUI_set_scrollRepeatTime_ResolveUsages();
  GUIStatics(OrvexEngine_GUI_set_scrollRepeatTime_use_guiClass)->s_ScrollRepeatTime = value;
}
int32_t OrvexEngine_GUI_get_troughSide(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUI_get_troughSide_ResolveUsages();
  return GUIStatics(OrvexEngine_GUI_get_troughSide_use_guiClass)->s_TroughSide;
}
void OrvexEngine_GUI_set_troughSide(TravikObject*, int32_t value, const MethodInfo*) {
  OrvexEngine_GUI_set_troughSide_ResolveUsages();
  GUIStatics(OrvexEngine_GUI_set_troughSide_use_guiClass)->s_TroughSide = value;
}

OrvexEngine_GUISkin_o* OrvexEngine_GUI_get_skin(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUI_get_skin_ResolveUsages();
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  return GUIStatics(OrvexEngine_GUI_get_skin_use_guiClass)->s_Skin;
}
void OrvexEngine_GUI_set_skin(TravikObject*, OrvexEngine_GUISkin_o* value, const MethodInfo*) {
  OrvexEngine_GUIUtility_CheckOnGUI(nullptr, nullptr);
  OrvexEngine_GUI_DoSetSkin(nullptr, value, nullptr);
}

// A missing or destroyed skin means the default one; the skin in use also becomes the styles' current skin.
void OrvexEngine_GUI_DoSetSkin(TravikObject*, OrvexEngine_GUISkin_o* newSkin, const MethodInfo*) {
  OrvexEngine_GUI_DoSetSkin_ResolveUsages();
  if (!OrvexEngine_Object_op_Implicit(nullptr, newSkin, nullptr)) newSkin = OrvexEngine_GUIUtility_GetDefaultSkin(nullptr, nullptr);
  GUIStatics(OrvexEngine_GUI_DoSetSkin_use_guiClass)->s_Skin = newSkin;
  if (newSkin != nullptr) OrvexEngine_GUISkin_MakeCurrent(newSkin, nullptr);
}

OrvexEngine_Matrix4x4_t OrvexEngine_GUI_get_matrix(TravikObject*, const MethodInfo*) {
  return OrvexEngine_GUIClip_GetMatrix(nullptr, nullptr);
}
void OrvexEngine_GUI_set_matrix(TravikObject*, OrvexEngine_Matrix4x4_t value, const MethodInfo*) {
  OrvexEngine_GUIClip_SetMatrix(nullptr, value, nullptr);
}

OrvexEngine_Color_t OrvexEngine_GUI_get_color(TravikObject*, const MethodInfo*) {
  OrvexEngine_Color_t value{};
  OrvexEngine_GUI_INTERNAL_get_color(nullptr, &value, nullptr);
  return value;
}
void OrvexEngine_GUI_set_color(TravikObject*, OrvexEngine_Color_t value, const MethodInfo*) {
  OrvexEngine_GUI_INTERNAL_set_color(nullptr, &value, nullptr);
}

// A window's own pass: its function runs with the window's skin in use, inside the window's layout group
// when automatic layout is there. An exception from the function leaves the layout and the skin as they
// are; the module ends the pass.
void OrvexEngine_GUI_CallWindowDelegate(TravikObject*, OrvexEngine_GUI_WindowFunction_o* func, int32_t id,
                                        OrvexEngine_GUISkin_o* skin, int32_t forceRect, float width, float height,
                                        OrvexEngine_GUIStyle_o* style, const MethodInfo*) {
  OrvexEngine_GUI_CallWindowDelegate_ResolveUsages();
  TravikClass* guiClass = OrvexEngine_GUI_CallWindowDelegate_use_guiClass;
  const LayoutCalls& calls = Layout(guiClass);
  SelectIDList(calls, id, true);
  OrvexEngine_GUI_StaticFields* statics = GUIStatics(guiClass);
  OrvexEngine_GUISkin_o* previous = statics->s_Skin;
  const bool layout = CurrentEventType() == kLayoutEvent;
  if (layout) {
    // A window whose rectangle is forced lays its root out at exactly that size.
    TravikArray* options = nullptr;
    if (forceRect != 0) {
      TravikClass* optionClass = OrvexEngine_GUI_CallWindowDelegate_use_optionClass;
      options = travik_array_new(optionClass, 2);
      const float sizes[] = {width, height};
      for (int32_t kind = 0; kind < 2; ++kind) {
        auto* option = reinterpret_cast<OrvexEngine_GUILayoutOption_o*>(travik_object_new(optionClass));
        float size = sizes[kind];
        OrvexEngine_GUILayoutOption_ctor(option, kind, travik_value_box(OrvexEngine_GUI_CallWindowDelegate_use_floatClass, &size),
                                         nullptr);
        reinterpret_cast<OrvexEngine_GUILayoutOption_o**>(reinterpret_cast<char*>(options) + kTravikArrayElementsOffset)[kind] = option;
      }
    }
    void* arguments[] = {&id, style, options};
    CallLayout(calls.beginWindow, arguments);
  }
  OrvexEngine_GUI_DoSetSkin(nullptr, skin, nullptr);
  if (func == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_GUI_WindowFunction_Invoke(func, id, nullptr);
  if (layout) CallLayout(calls.layout, nullptr);
  OrvexEngine_GUI_DoSetSkin(nullptr, previous, nullptr);
}

void OrvexEngine_GUI_WindowFunction_Invoke(OrvexEngine_GUI_WindowFunction_o* self, int32_t id, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, id);
  });
}
