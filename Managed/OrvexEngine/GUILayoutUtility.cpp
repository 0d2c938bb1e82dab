// The two passes of automatic layout. On the layout event every call records an entry into the tree of
// the behaviour's (or window's) cache and gets a placeholder; at the end of that event the tree is sized
// and placed; the other events of the frame make the same calls, which take the computed rectangles back
// in order through the groups' cursors. Only the layout event allocates.
#include <cstdint>
#include <string>
#include <type_traits>

#include "GUILayoutCalls.h"
#include "ManagedLists.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikCodegen.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using namespace orvex_engine::gui_layout;

namespace {

using LayoutCacheObject = OrvexEngine_GUILayoutUtility_LayoutCache_o;
using CacheMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using UtilityStatics = OrvexEngine_GUILayoutUtility_StaticFields;

UtilityStatics* StaticsOf(TravikClass* utilityClass) {
  travik::vm::Runtime::RunStaticConstructor(utilityClass);
  return static_cast<UtilityStatics*>(utilityClass->staticFields);
}

LayoutCacheObject* Current(TravikClass* utilityClass) { return Checked(StaticsOf(utilityClass)->current); }

Group* NewGroup(TravikClass* groupClass) {
  auto* group = reinterpret_cast<Group*>(travik_object_new(groupClass));
  OrvexEngine_GUILayoutGroup_ctor(group, nullptr);
  return group;
}

void CopyInto(LayoutCacheObject* target, const LayoutCacheObject* source) {
  target->topLevel = source->topLevel;
  target->layoutGroups = source->layoutGroups;
  target->windows = source->windows;
}

// A new tree for the cache and for the cache in use: the root, the stack holding only it, new free groups.
void StartTree(LayoutCacheObject* cache, LayoutCacheObject* current, Group* root, TravikClass* groupClass) {
  cache->topLevel = current->topLevel = root;
  System_Collections_Stack_Clear(Checked(current->layoutGroups), nullptr);
  System_Collections_Stack_Push(current->layoutGroups, reinterpret_cast<TravikObject*>(root), nullptr);
  cache->windows = current->windows = NewGroup(groupClass);
}

Group* AsGroup(TravikObject* object, TravikClass* groupClass) {
  if (object == nullptr || !travik_class_is_subclass_of(object->klass, groupClass, false)) return nullptr;
  return reinterpret_cast<Group*>(object);
}

float PixelsPerPoint() {
  // The GUI utility's pixels per point, by the same internal call it reads.
  using Native = float (*)();
  static const auto native = reinterpret_cast<Native>(
      travik_codegen_resolve_icall("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()"));
  if (native == nullptr)
    travik::vm::Exception::RaiseMissingMethodException("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()");
  return native();
}

float ScreenWidthInPoints() {
  return static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr)) / PixelsPerPoint();
}
float ScreenHeightInPoints() {
  return static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr)) / PixelsPerPoint();
}

float ClampBetween(float v, float min, float max) { return OrvexEngine_Mathf_Clamp(nullptr, v, min, max, nullptr); }

// Opening a group or an area: new on the layout and used events, otherwise the next entry of the parent,
// which must be a group.
Group* OpenGroup(Style* style, TravikArray* options, System_Type_o* layoutType, Group* parent, TravikClass* utilityClass,
                 TravikClass* groupClass, TravikClass* objectClass, TravikClass* eventTypeClass, TravikString* mismatch) {
  LayoutCacheObject* current = Current(utilityClass);
  int32_t type = CurrentEventType();
  Group* group;
  if (type == kLayoutEvent || type == kUsedEvent) {
    group = OrvexEngine_GUILayoutUtility_CreateLayoutGroup(nullptr, layoutType, nullptr);
    OrvexEngine_GUILayoutEntry_set_style(group, style, nullptr);
    if (options != nullptr) ApplyOptionsOf(group, options);
    OrvexEngine_GUILayoutGroup_Add(Checked(parent), group, nullptr);
  } else {
    group = AsGroup(reinterpret_cast<TravikObject*>(OrvexEngine_GUILayoutGroup_GetNext(Checked(parent), nullptr)), groupClass);
    if (group == nullptr) {
      TravikArray* args = travik_array_new(objectClass, 1);
      static_cast<TravikObject**>(TravikArrayElements(args))[0] = travik_value_box(eventTypeClass, &type);
      TravikString* message = OrvexEngine_EngineString_Format(nullptr, mismatch, args, nullptr);
      std::string text;
      const char16_t* chars = travik_string_chars(message);
      for (int32_t i = 0, n = travik_string_length(message); i < n; ++i) text += static_cast<char>(chars[i] < 0x80 ? chars[i] : '?');
      travik::vm::Exception::RaiseArgumentException(nullptr, text.c_str());
    }
    OrvexEngine_GUILayoutGroup_ResetCursor(group, nullptr);
  }
  System_Collections_Stack_Push(Checked(current->layoutGroups), reinterpret_cast<TravikObject*>(group), nullptr);
  current->topLevel = group;
  return group;
}

}  // namespace

void OrvexEngine_GUILayoutUtility_LayoutCache_ctor(LayoutCacheObject* self, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_LayoutCache_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  self->topLevel = NewGroup(OrvexEngine_GUILayoutUtility_LayoutCache_ctor_use_groupClass);
  auto* stack = reinterpret_cast<System_Collections_Stack_o*>(
      travik_object_new(OrvexEngine_GUILayoutUtility_LayoutCache_ctor_use_stackClass));
  System_Collections_Stack_ctor(stack, nullptr);
  self->layoutGroups = stack;
  self->windows = NewGroup(OrvexEngine_GUILayoutUtility_LayoutCache_ctor_use_groupClass);
  System_Collections_Stack_Push(stack, reinterpret_cast<TravikObject*>(self->topLevel), nullptr);
}

void OrvexEngine_GUILayoutUtility_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_cctor_ResolveUsages();
  TravikClass* mapClass = OrvexEngine_GUILayoutUtility_cctor_use_mapClass;
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_cctor_use_utilityClass;
  auto* statics = static_cast<UtilityStatics*>(utilityClass->staticFields);
  for (auto** slot : {&statics->s_StoredLayouts, &statics->s_StoredWindows}) {
    auto* map = reinterpret_cast<CacheMap*>(travik_object_new(mapClass));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
    *slot = reinterpret_cast<std::remove_reference_t<decltype(*slot)>>(map);
  }
  int32_t zero = 0;
  statics->s_LookupKey = travik_value_box(OrvexEngine_GUILayoutUtility_cctor_use_intClass, &zero);
  auto* current = reinterpret_cast<LayoutCacheObject*>(travik_object_new(OrvexEngine_GUILayoutUtility_cctor_use_cacheClass));
  OrvexEngine_GUILayoutUtility_LayoutCache_ctor(current, nullptr);
  statics->current = current;
  statics->kDummyRect = OrvexEngine_Rect_t{0, 0, 1, 1};
  statics->s_SpaceStyle = nullptr;
}

// Finding a cache writes the ID into the one lookup key, so the events after the first allocate nothing.
LayoutCacheObject* OrvexEngine_GUILayoutUtility_SelectIDList(TravikObject*, int32_t instanceID, bool isWindow, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_SelectIDList_ResolveUsages();
  UtilityStatics* statics = StaticsOf(OrvexEngine_GUILayoutUtility_SelectIDList_use_utilityClass);
  auto* map = reinterpret_cast<CacheMap*>(isWindow ? statics->s_StoredWindows : statics->s_StoredLayouts);
  *static_cast<int32_t*>(travik_object_unbox(statics->s_LookupKey)) = instanceID;
  TravikObject* found = nullptr;
  LayoutCacheObject* cache;
  if (System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, statics->s_LookupKey, &found,
                                                                                      nullptr)) {
    cache = reinterpret_cast<LayoutCacheObject*>(found);
  } else {
    cache = reinterpret_cast<LayoutCacheObject*>(travik_object_new(OrvexEngine_GUILayoutUtility_SelectIDList_use_cacheClass));
    OrvexEngine_GUILayoutUtility_LayoutCache_ctor(cache, nullptr);
    TravikObject* key = travik_value_box(OrvexEngine_GUILayoutUtility_SelectIDList_use_intClass, &instanceID);
    System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, key, reinterpret_cast<TravikObject*>(cache),
                                                                            nullptr);
  }
  CopyInto(Checked(statics->current), cache);
  return cache;
}

void OrvexEngine_GUILayoutUtility_Begin(TravikObject*, int32_t instanceID, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_Begin_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_Begin_use_groupClass;
  LayoutCacheObject* cache = OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, instanceID, false, nullptr);
  LayoutCacheObject* current = Current(OrvexEngine_GUILayoutUtility_Begin_use_utilityClass);
  if (CurrentEventType() == kLayoutEvent)
    StartTree(cache, current, NewGroup(groupClass), groupClass);
  else
    CopyInto(current, cache);
}

void OrvexEngine_GUILayoutUtility_BeginWindow(TravikObject*, int32_t windowID, Style* style, TravikArray* options,
                                              const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_BeginWindow_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_BeginWindow_use_groupClass;
  LayoutCacheObject* cache = OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, windowID, true, nullptr);
  LayoutCacheObject* current = Current(OrvexEngine_GUILayoutUtility_BeginWindow_use_utilityClass);
  if (CurrentEventType() == kLayoutEvent) {
    Group* root = NewGroup(groupClass);
    OrvexEngine_GUILayoutEntry_set_style(root, style, nullptr);
    root->windowID = windowID;
    if (options != nullptr) ApplyOptionsOf(root, options);
    StartTree(cache, current, root, groupClass);
  } else {
    CopyInto(current, cache);
  }
}

// A behaviour's root is at most the screen in points; a window's root is fitted to its window.
void OrvexEngine_GUILayoutUtility_Layout(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_Layout_ResolveUsages();
  LayoutCacheObject* current = Current(OrvexEngine_GUILayoutUtility_Layout_use_utilityClass);
  Group* root = Checked(current->topLevel);
  if (root->windowID == -1) {
    CalcWidthOf(root);
    SetHorizontalOf(root, 0, OrvexEngine_Mathf_Min(nullptr, ScreenWidthInPoints(), root->maxWidth, nullptr));
    CalcHeightOf(root);
    SetVerticalOf(root, 0, OrvexEngine_Mathf_Min(nullptr, ScreenHeightInPoints(), root->maxHeight, nullptr));
  } else {
    OrvexEngine_GUILayoutUtility_LayoutSingleGroup(nullptr, root, nullptr);
  }
  OrvexEngine_GUILayoutUtility_LayoutFreeGroup(nullptr, current->windows, nullptr);
}

void OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow_ResolveUsages();
  LayoutCacheObject* current = Current(OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow_use_utilityClass);
  Group* root = Checked(current->topLevel);
  CalcWidthOf(root);
  SetHorizontalOf(root, 0, ScreenWidthInPoints());
  CalcHeightOf(root);
  SetVerticalOf(root, 0, ScreenHeightInPoints());
  OrvexEngine_GUILayoutUtility_LayoutFreeGroup(nullptr, current->windows, nullptr);
}

void OrvexEngine_GUILayoutUtility_LayoutFreeGroup(TravikObject*, Group* toplevel, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_LayoutFreeGroup_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_LayoutFreeGroup_use_groupClass;
  auto* entries = orvex_engine::AsObjectList(Checked(Checked(toplevel)->entries));
  for (int32_t i = 0; i < orvex_engine::Count(entries); ++i) {
    TravikObject* entry = orvex_engine::At(entries, i);
    Group* group = AsGroup(entry, groupClass);
    if (group == nullptr) {
      if (entry == nullptr) travik::vm::Exception::RaiseNullReferenceException();
      const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(entry->klass) +
                                  "' to type '" + travik_class_get_name(groupClass) + "'.";
      travik::vm::Exception::RaiseInvalidCastException(message.c_str());
    }
    OrvexEngine_GUILayoutUtility_LayoutSingleGroup(nullptr, group, nullptr);
  }
  OrvexEngine_GUILayoutGroup_ResetCursor(toplevel, nullptr);
}

// An area's size options set its minimum and maximum, so clamping its own maximum gives it exactly its
// size. A layout window is fitted to its native window, which is then moved to the result.
void OrvexEngine_GUILayoutUtility_LayoutSingleGroup(TravikObject*, Group* i, const MethodInfo*) {
  Checked(i);
  if (!i->isWindow) {
    const float minWidth = i->minWidth, maxWidth = i->maxWidth;
    CalcWidthOf(i);
    SetHorizontalOf(i, i->rect.m_XMin, ClampBetween(i->maxWidth, minWidth, maxWidth));
    const float minHeight = i->minHeight, maxHeight = i->maxHeight;
    CalcHeightOf(i);
    SetVerticalOf(i, i->rect.m_YMin, ClampBetween(i->maxHeight, minHeight, maxHeight));
  } else {
    CalcWidthOf(i);
    const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_Internal_GetWindowRect(nullptr, i->windowID, nullptr);
    SetHorizontalOf(i, r.m_XMin, ClampBetween(r.m_Width, i->minWidth, i->maxWidth));
    CalcHeightOf(i);
    SetVerticalOf(i, r.m_YMin, ClampBetween(r.m_Height, i->minHeight, i->maxHeight));
    OrvexEngine_GUILayoutUtility_Internal_MoveWindow(nullptr, i->windowID, i->rect, nullptr);
  }
}

Group* OrvexEngine_GUILayoutUtility_CreateLayoutGroup(TravikObject*, System_Type_o* layoutType, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_CreateLayoutGroup_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_CreateLayoutGroup_use_groupClass;
  TravikClass* klass =
      layoutType != nullptr ? travik_class_from_system_type(reinterpret_cast<TravikObject*>(layoutType)) : nullptr;
  if (klass == nullptr || !travik_class_is_subclass_of(klass, groupClass, false)) {
    TravikString* text = OrvexEngine_GUILayoutUtility_CreateLayoutGroup_use_notAGroup;
    std::string message;
    const char16_t* chars = travik_string_chars(text);
    for (int32_t c = 0, n = travik_string_length(text); c < n; ++c) message += static_cast<char>(chars[c]);
    travik::vm::Exception::RaiseArgumentException(nullptr, message.c_str());
  }
  TravikObject* group = travik_object_new(klass);
  travik_runtime_object_init(group);
  return reinterpret_cast<Group*>(group);
}

Group* OrvexEngine_GUILayoutUtility_BeginLayoutGroup(TravikObject*, Style* style, TravikArray* options,
                                                     System_Type_o* layoutType, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_BeginLayoutGroup_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_utilityClass;
  return OpenGroup(style, options, layoutType, Current(utilityClass)->topLevel, utilityClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_groupClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_objectClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_eventTypeClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_notAGroupHere);
}

Group* OrvexEngine_GUILayoutUtility_BeginLayoutArea(TravikObject*, Style* style, System_Type_o* layoutType,
                                                    const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_BeginLayoutArea_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_utilityClass;
  return OpenGroup(style, nullptr, layoutType, Current(utilityClass)->windows, utilityClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_groupClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_objectClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_eventTypeClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_notAGroupHere);
}

// Ending more groups than were begun empties the stack, and reading its top then fails as the class
// library's stack does.
void OrvexEngine_GUILayoutUtility_EndLayoutGroup(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_EndLayoutGroup_ResolveUsages();
  LayoutCacheObject* current = Current(OrvexEngine_GUILayoutUtility_EndLayoutGroup_use_utilityClass);
  CurrentEventType();
  System_Collections_Stack_Pop(Checked(current->layoutGroups), nullptr);
  TravikObject* top = System_Collections_Stack_Peek(current->layoutGroups, nullptr);
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_EndLayoutGroup_use_groupClass;
  Group* group = AsGroup(top, groupClass);
  if (group == nullptr && top != nullptr) {
    const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(top->klass) +
                                "' to type '" + travik_class_get_name(groupClass) + "'.";
    travik::vm::Exception::RaiseInvalidCastException(message.c_str());
  }
  current->topLevel = group;
}

OrvexEngine_Rect_t OrvexEngine_GUILayoutUtility_GetRect_Size(TravikObject*, float width, float height, Style* style,
                                                             TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_GetRect_Size_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_GetRect_Size_use_utilityClass;
  UtilityStatics* statics = StaticsOf(utilityClass);
  LayoutCacheObject* current = Checked(statics->current);
  const int32_t type = CurrentEventType();
  if (type == kLayoutEvent) {
    auto* entry = reinterpret_cast<Entry*>(travik_object_new(OrvexEngine_GUILayoutUtility_GetRect_Size_use_entryClass));
    OrvexEngine_GUILayoutEntry_ctor_Options(entry, width, width, height, height, style, options, nullptr);
    OrvexEngine_GUILayoutGroup_Add(Checked(current->topLevel), entry, nullptr);
    return statics->kDummyRect;
  }
  if (type == kUsedEvent) return statics->kDummyRect;
  return OrvexEngine_GUILayoutGroup_GetNext(Checked(current->topLevel), nullptr)->rect;
}

// Made once; every read keeps it from stretching in width.
Style* OrvexEngine_GUILayoutUtility_get_spaceStyle(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_get_spaceStyle_ResolveUsages();
  UtilityStatics* statics = StaticsOf(OrvexEngine_GUILayoutUtility_get_spaceStyle_use_utilityClass);
  if (statics->s_SpaceStyle == nullptr) {
    auto* style = reinterpret_cast<Style*>(travik_object_new(OrvexEngine_GUILayoutUtility_get_spaceStyle_use_styleClass));
    OrvexEngine_GUIStyle_ctor(style, nullptr);
    statics->s_SpaceStyle = style;
  }
  OrvexEngine_GUIStyle_set_stretchWidth(statics->s_SpaceStyle, false, nullptr);
  return statics->s_SpaceStyle;
}

OrvexEngine_Rect_t OrvexEngine_GUILayoutUtility_Internal_GetWindowRect(TravikObject*, int32_t windowID, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(nullptr, windowID, &value, nullptr);
  return value;
}

void OrvexEngine_GUILayoutUtility_Internal_MoveWindow(TravikObject*, int32_t windowID, OrvexEngine_Rect_t r,
                                                      const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(nullptr, windowID, &r, nullptr);
}
