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
using LayoutCacheMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using LayoutUtilityStatics = OrvexEngine_GUILayoutUtility_StaticFields;

// The static constructor runs before the fields are handed out, because it is what creates the two
// cache maps, the lookup key and the cache in use. Callers can therefore read those fields without
// testing whether the class was touched before.
LayoutUtilityStatics* LayoutStaticsOf(TravikClass* utilityClass) {
  travik::vm::Runtime::RunStaticConstructor(utilityClass);
  return static_cast<LayoutUtilityStatics*>(utilityClass->staticFields);
}

// The cache in use is a single object made by the static constructor. Switching to another cache
// rewrites its three fields and leaves the object in place, so a pointer obtained here stays good
// across a call to SelectIDList.
LayoutCacheObject* LayoutCurrent(TravikClass* utilityClass) { return LayoutChecked(LayoutStaticsOf(utilityClass)->current); }

// Allocation and construction are separate steps at this level, so a group needs both before it
// can be used. This helper serves plain groups; a group of a type chosen by the caller comes from
// CreateLayoutGroup.
LayoutGroup* NewLayoutGroup(TravikClass* groupClass) {
  auto* group = reinterpret_cast<LayoutGroup*>(travik_object_new(groupClass));
  OrvexEngine_GUILayoutGroup_ctor(group, nullptr);
  return group;
}

// Copies references, not trees. Afterwards both caches share one stack and one set of groups, so a
// push or an added entry is seen through either. Only a later assignment to a field, such as the
// top level moving into a nested group, stays private to the cache it was made on.
void CopyLayoutCache(LayoutCacheObject* target, const LayoutCacheObject* source) {
  target->topLevel = source->topLevel;
  target->layoutGroups = source->layoutGroups;
  target->windows = source->windows;
}

// A new tree for the cache and for the cache in use: the root, the stack holding only it, new free groups.
void StartLayoutTree(LayoutCacheObject* cache, LayoutCacheObject* current, LayoutGroup* root, TravikClass* groupClass) {
  // The root goes into the stored cache as well because the cache in use moves its top level as
  // groups open and close. The stored one keeps pointing at the root, which is how the next event
  // of the frame starts at the root again.
  cache->topLevel = current->topLevel = root;
  // This is the stored cache's own stack too, since SelectIDList copied the reference just before.
  // Clearing it drops groups that an earlier event opened without ending, which would otherwise
  // lie beneath the new root.
  System_Collections_Stack_Clear(LayoutChecked(current->layoutGroups), nullptr);
  System_Collections_Stack_Push(current->layoutGroups, reinterpret_cast<TravikObject*>(root), nullptr);
  // Areas hang from this second group rather than from the root. Replacing it with the root keeps
  // areas recorded by the previous layout event from being sized or handed out again.
  cache->windows = current->windows = NewLayoutGroup(groupClass);
}

// Gives null both for a null object and for an object of another class. Callers that need to
// report the two differently test the object again themselves.
LayoutGroup* AsLayoutGroup(TravikObject* object, TravikClass* groupClass) {
  if (object == nullptr || !travik_class_is_subclass_of(object->klass, groupClass, false)) return nullptr;
  return reinterpret_cast<LayoutGroup*>(object);
}

float LayoutPixelsPerPoint() {
  // The GUI utility's pixels per point, by the same internal call it reads.
  using LayoutNativeFn = float (*)();
  // The lookup by name runs once, on the first call, and the pointer is kept for later calls. A
  // failed lookup is kept as well, so the test below raises on each call in that case.
  static const auto native = reinterpret_cast<LayoutNativeFn>(
      travik_codegen_resolve_icall("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()"));
  if (native == nullptr)
    travik::vm::Exception::RaiseMissingMethodException("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()");
  return native();
}

// Layout works in points while the screen reports pixels. A screen 1920 pixels wide at 2 pixels
// per point gives 960.
float LayoutScreenWidthInPoints() {
  return static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr)) / LayoutPixelsPerPoint();
}
float LayoutScreenHeightInPoints() {
  return static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr)) / LayoutPixelsPerPoint();
}

float LayoutClampBetween(float v, float min, float max) { return OrvexEngine_Mathf_Clamp(nullptr, v, min, max, nullptr); }

// Opening a group or an area: new on the layout and used events, otherwise the next entry of the parent,
// which must be a group.
LayoutGroup* OpenLayoutGroup(LayoutStyle* style, TravikArray* options, System_Type_o* layoutType, LayoutGroup* parent, TravikClass* utilityClass,
                 TravikClass* groupClass, TravikClass* eventTypeClass, const char* what) {
  LayoutCacheObject* current = LayoutCurrent(utilityClass);
  const int32_t type = LayoutCurrentEventType();
  LayoutGroup* group;
  // On a used event GetRect returns the dummy rectangle without reading the tree, so a fresh group
  // is enough here. It still has to be made and pushed, because the matching EndLayoutGroup will
  // pop one.
  if (type == kLayoutEventType || type == kUsedEventType) {
    group = OrvexEngine_GUILayoutUtility_CreateLayoutGroup(nullptr, layoutType, nullptr);
    OrvexEngine_GUILayoutEntry_set_style(group, style, nullptr);
    if (options != nullptr) LayoutApplyOptionsOf(group, options);
    OrvexEngine_GUILayoutGroup_Add(LayoutChecked(parent), group, nullptr);
  } else {
    // Takes the entry recorded at this position by the layout event. The style, options and type
    // arguments play no part on this path: what the layout event recorded stands. If the calls
    // differ from those of the layout event, the entry here may be a plain control, which the cast
    // turns into null.
    group = AsLayoutGroup(reinterpret_cast<TravikObject*>(OrvexEngine_GUILayoutGroup_GetNext(LayoutChecked(parent), nullptr)), groupClass);
    if (group == nullptr) {
      const std::string message = std::string("A layout ") + what +
                                  " was asked for where the layout event recorded another control, during a " +
                                  LayoutEventTypeName(eventTypeClass, type) + " event";
      travik::vm::Exception::RaiseArgumentException(nullptr, message.c_str());
    }
    // The same group object serves the later events of the frame, so its cursor must go back to
    // the first entry each time it is opened. Without this a second event would carry on where the
    // previous one stopped.
    OrvexEngine_GUILayoutGroup_ResetCursor(group, nullptr);
  }
  // Pushing the group and making it the top level belong together: the top of the stack is the
  // group that receives new entries. EndLayoutGroup relies on this when it pops one group and
  // takes the one beneath as the top level.
  System_Collections_Stack_Push(LayoutChecked(current->layoutGroups), reinterpret_cast<TravikObject*>(group), nullptr);
  current->topLevel = group;
  return group;
}

}  // namespace

void OrvexEngine_GUILayoutUtility_LayoutCache_ctor(LayoutCacheObject* self, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_LayoutCache_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  self->topLevel = NewLayoutGroup(OrvexEngine_GUILayoutUtility_LayoutCache_ctor_use_groupClass);
  auto* stack = reinterpret_cast<System_Collections_Stack_o*>(
      travik_object_new(OrvexEngine_GUILayoutUtility_LayoutCache_ctor_use_stackClass));
  System_Collections_Stack_ctor(stack, nullptr);
  self->layoutGroups = stack;
  self->windows = NewLayoutGroup(OrvexEngine_GUILayoutUtility_LayoutCache_ctor_use_groupClass);
  // The root lies at the bottom of the stack from the start, so ending the outermost nested group
  // still finds a group to return to.
  System_Collections_Stack_Push(stack, reinterpret_cast<TravikObject*>(self->topLevel), nullptr);
}

void OrvexEngine_GUILayoutUtility_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_cctor_ResolveUsages();
  TravikClass* mapClass = OrvexEngine_GUILayoutUtility_cctor_use_mapClass;
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_cctor_use_utilityClass;
  // The fields are read directly here, not through LayoutStaticsOf, because that helper asks for
  // the static constructor, which is the very function now running.
  auto* statics = static_cast<LayoutUtilityStatics*>(utilityClass->staticFields);
  // Behaviours and windows get separate maps since their IDs are independent numbers: a behaviour
  // with ID 5 and a window with ID 5 must not share a tree.
  for (auto** slot : {&statics->s_StoredLayouts, &statics->s_StoredWindows}) {
    auto* map = reinterpret_cast<LayoutCacheMap*>(travik_object_new(mapClass));
    System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
    *slot = reinterpret_cast<std::remove_reference_t<decltype(*slot)>>(map);
  }
  int32_t zero = 0;
  // The zero is a placeholder. The box exists so that SelectIDList can overwrite its value for
  // each lookup.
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
  LayoutUtilityStatics* statics = LayoutStaticsOf(OrvexEngine_GUILayoutUtility_SelectIDList_use_utilityClass);
  auto* map = reinterpret_cast<LayoutCacheMap*>(isWindow ? statics->s_StoredWindows : statics->s_StoredLayouts);
  *static_cast<int32_t*>(travik_object_unbox(statics->s_LookupKey)) = instanceID;
  TravikObject* found = nullptr;
  LayoutCacheObject* cache;
  if (System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, statics->s_LookupKey, &found,
                                                                                      nullptr)) {
    cache = reinterpret_cast<LayoutCacheObject*>(found);
  } else {
    cache = reinterpret_cast<LayoutCacheObject*>(travik_object_new(OrvexEngine_GUILayoutUtility_SelectIDList_use_cacheClass));
    OrvexEngine_GUILayoutUtility_LayoutCache_ctor(cache, nullptr);
    // A stored entry needs a box of its own. If the shared lookup key were added instead, the next
    // lookup would write another ID into it and change the key of an entry already in the map.
    TravikObject* key = travik_value_box(OrvexEngine_GUILayoutUtility_SelectIDList_use_intClass, &instanceID);
    System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(map, key, reinterpret_cast<TravikObject*>(cache),
                                                                            nullptr);
  }
  // The cache in use now refers to the selected cache's root, stack and areas. The stored object
  // itself is returned, so that Begin and BeginWindow can put a new tree into both.
  CopyLayoutCache(LayoutChecked(statics->current), cache);
  return cache;
}

void OrvexEngine_GUILayoutUtility_Begin(TravikObject*, int32_t instanceID, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_Begin_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_Begin_use_groupClass;
  // Selecting comes before starting a tree: StartLayoutTree clears the stack of the cache in use,
  // which must by then be the stack belonging to this ID.
  LayoutCacheObject* cache = OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, instanceID, false, nullptr);
  LayoutCacheObject* current = LayoutCurrent(OrvexEngine_GUILayoutUtility_Begin_use_utilityClass);
  if (LayoutCurrentEventType() == kLayoutEventType)
    StartLayoutTree(cache, current, NewLayoutGroup(groupClass), groupClass);
  else
    CopyLayoutCache(current, cache);
}

void OrvexEngine_GUILayoutUtility_BeginWindow(TravikObject*, int32_t windowID, LayoutStyle* style, TravikArray* options,
                                              const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_BeginWindow_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_BeginWindow_use_groupClass;
  LayoutCacheObject* cache = OrvexEngine_GUILayoutUtility_SelectIDList(nullptr, windowID, true, nullptr);
  LayoutCacheObject* current = LayoutCurrent(OrvexEngine_GUILayoutUtility_BeginWindow_use_utilityClass);
  if (LayoutCurrentEventType() == kLayoutEventType) {
    LayoutGroup* root = NewLayoutGroup(groupClass);
    OrvexEngine_GUILayoutEntry_set_style(root, style, nullptr);
    // Layout tells the two kinds of root apart by this field: -1 is sized against the screen, and
    // another value goes to LayoutSingleGroup.
    root->windowID = windowID;
    if (options != nullptr) LayoutApplyOptionsOf(root, options);
    StartLayoutTree(cache, current, root, groupClass);
  } else {
    CopyLayoutCache(current, cache);
  }
}

// A behaviour's root is at most the screen in points; a window's root is fitted to its window.
void OrvexEngine_GUILayoutUtility_Layout(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_Layout_ResolveUsages();
  LayoutCacheObject* current = LayoutCurrent(OrvexEngine_GUILayoutUtility_Layout_use_utilityClass);
  LayoutGroup* root = LayoutChecked(current->topLevel);
  if (root->windowID == -1) {
    // Width must be finished before height starts, because a word-wrapped entry measures its
    // height at the width that the horizontal pass wrote into its rectangle.
    LayoutCalcWidthOf(root);
    // The maximum is read after the width calculation. On a screen 800 points wide, a root with a
    // maximum of 300 gets 300 and one with a maximum of 1200 gets 800.
    LayoutSetHorizontalOf(root, 0, OrvexEngine_Mathf_Min(nullptr, LayoutScreenWidthInPoints(), root->maxWidth, nullptr));
    LayoutCalcHeightOf(root);
    LayoutSetVerticalOf(root, 0, OrvexEngine_Mathf_Min(nullptr, LayoutScreenHeightInPoints(), root->maxHeight, nullptr));
  } else {
    OrvexEngine_GUILayoutUtility_LayoutSingleGroup(nullptr, root, nullptr);
  }
  // Areas are placed after the root in both cases. They are not entries of the root, so the passes
  // above do not reach them.
  OrvexEngine_GUILayoutUtility_LayoutFreeGroup(nullptr, current->windows, nullptr);
}

void OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow_ResolveUsages();
  LayoutCacheObject* current = LayoutCurrent(OrvexEngine_GUILayoutUtility_LayoutFromEditorWindow_use_utilityClass);
  LayoutGroup* root = LayoutChecked(current->topLevel);
  LayoutCalcWidthOf(root);
  // Unlike in Layout, the root's own maximum is not consulted: with a screen 800 points wide, a
  // root whose maximum is 300 is still given 800.
  LayoutSetHorizontalOf(root, 0, LayoutScreenWidthInPoints());
  LayoutCalcHeightOf(root);
  LayoutSetVerticalOf(root, 0, LayoutScreenHeightInPoints());
  OrvexEngine_GUILayoutUtility_LayoutFreeGroup(nullptr, current->windows, nullptr);
}

void OrvexEngine_GUILayoutUtility_LayoutFreeGroup(TravikObject*, LayoutGroup* toplevel, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_LayoutFreeGroup_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_LayoutFreeGroup_use_groupClass;
  auto* entries = orvex_engine::AsObjectList(LayoutChecked(LayoutChecked(toplevel)->entries));
  for (int32_t i = 0; i < orvex_engine::Count(entries); ++i) {
    TravikObject* entry = orvex_engine::At(entries, i);
    LayoutGroup* group = AsLayoutGroup(entry, groupClass);
    if (group == nullptr) {
      // The cast helper returned null, so the entry is looked at again to raise the right
      // exception: a null reference for a missing entry, an invalid cast for an entry that is not
      // a group.
      if (entry == nullptr) travik::vm::Exception::RaiseNullReferenceException();
      const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(entry->klass) +
                                  "' to type '" + travik_class_get_name(groupClass) + "'.";
      travik::vm::Exception::RaiseInvalidCastException(message.c_str());
    }
    OrvexEngine_GUILayoutUtility_LayoutSingleGroup(nullptr, group, nullptr);
  }
  // BeginLayoutArea takes the areas back through this group's cursor on the following events, so
  // it has to start at the first area.
  OrvexEngine_GUILayoutGroup_ResetCursor(toplevel, nullptr);
}

// An area's size options set its minimum and maximum, so clamping its own maximum gives it exactly its
// size. A layout window is fitted to its native window, which is then moved to the result.
void OrvexEngine_GUILayoutUtility_LayoutSingleGroup(TravikObject*, LayoutGroup* i, const MethodInfo*) {
  LayoutChecked(i);
  if (!i->isWindow) {
    // The bounds are saved before the width calculation, which sets the group's minimum and
    // maximum from its contents. With both saved as 200, contents that come to 350 or to 120 are
    // both clamped to 200.
    const float minWidth = i->minWidth, maxWidth = i->maxWidth;
    LayoutCalcWidthOf(i);
    LayoutSetHorizontalOf(i, i->rect.m_XMin, LayoutClampBetween(i->maxWidth, minWidth, maxWidth));
    const float minHeight = i->minHeight, maxHeight = i->maxHeight;
    LayoutCalcHeightOf(i);
    LayoutSetVerticalOf(i, i->rect.m_YMin, LayoutClampBetween(i->maxHeight, minHeight, maxHeight));
  } else {
    LayoutCalcWidthOf(i);
    // The native window supplies position and current size. Here the clamp uses the bounds as they
    // stand after the calculation, not saved ones: a window 250 wide with bounds of 100 to 200
    // becomes 200.
    const OrvexEngine_Rect_t r = OrvexEngine_GUILayoutUtility_Internal_GetWindowRect(nullptr, i->windowID, nullptr);
    LayoutSetHorizontalOf(i, r.m_XMin, LayoutClampBetween(r.m_Width, i->minWidth, i->maxWidth));
    LayoutCalcHeightOf(i);
    LayoutSetVerticalOf(i, r.m_YMin, LayoutClampBetween(r.m_Height, i->minHeight, i->maxHeight));
    // Moving comes last, once both passes have filled in the rectangle that is sent to the native
    // window.
    OrvexEngine_GUILayoutUtility_Internal_MoveWindow(nullptr, i->windowID, i->rect, nullptr);
  }
}

LayoutGroup* OrvexEngine_GUILayoutUtility_CreateLayoutGroup(TravikObject*, System_Type_o* layoutType, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_CreateLayoutGroup_ResolveUsages();
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_CreateLayoutGroup_use_groupClass;
  TravikClass* klass =
      layoutType != nullptr ? travik_class_from_system_type(reinterpret_cast<TravikObject*>(layoutType)) : nullptr;
  // A missing type, a type with no class and a type that is not a group all end in the same
  // argument exception, before anything is allocated.
  if (klass == nullptr || !travik_class_is_subclass_of(klass, groupClass, false)) {
    TravikString* text = OrvexEngine_GUILayoutUtility_CreateLayoutGroup_use_notAGroup;
    std::string message;
    const char16_t* chars = travik_string_chars(text);
    for (int32_t c = 0, n = travik_string_length(text); c < n; ++c) message += static_cast<char>(chars[c]);
    travik::vm::Exception::RaiseArgumentException(nullptr, message.c_str());
  }
  TravikObject* group = travik_object_new(klass);
  // The object is initialised through its own class, since the type asked for may be a subclass of
  // the group with a constructor of its own.
  travik_runtime_object_init(group);
  return reinterpret_cast<LayoutGroup*>(group);
}

LayoutGroup* OrvexEngine_GUILayoutUtility_BeginLayoutGroup(TravikObject*, LayoutStyle* style, TravikArray* options,
                                                     System_Type_o* layoutType, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_BeginLayoutGroup_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_utilityClass;
  // The parent is the innermost open group. It is read here, before OpenLayoutGroup makes the new
  // group the top level.
  return OpenLayoutGroup(style, options, layoutType, LayoutCurrent(utilityClass)->topLevel, utilityClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_groupClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutGroup_use_eventTypeClass, "group");
}

LayoutGroup* OrvexEngine_GUILayoutUtility_BeginLayoutArea(TravikObject*, LayoutStyle* style, System_Type_o* layoutType,
                                                    const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_BeginLayoutArea_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_utilityClass;
  // The parent is the group of areas, so an area does not take up room in the group open around
  // it. Once open it becomes the top level all the same, and controls up to its end are recorded
  // inside it.
  return OpenLayoutGroup(style, nullptr, layoutType, LayoutCurrent(utilityClass)->windows, utilityClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_groupClass,
                   OrvexEngine_GUILayoutUtility_BeginLayoutArea_use_eventTypeClass, "area");
}

// Ending more groups than were begun empties the stack, and reading its top then fails as the class
// library's stack does.
void OrvexEngine_GUILayoutUtility_EndLayoutGroup(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_EndLayoutGroup_ResolveUsages();
  LayoutCacheObject* current = LayoutCurrent(OrvexEngine_GUILayoutUtility_EndLayoutGroup_use_utilityClass);
  LayoutCurrentEventType();
  // With the root, A and B on the stack, ending B pops it and finds A on top, so the next control
  // goes to A.
  System_Collections_Stack_Pop(LayoutChecked(current->layoutGroups), nullptr);
  TravikObject* top = System_Collections_Stack_Peek(current->layoutGroups, nullptr);
  TravikClass* groupClass = OrvexEngine_GUILayoutUtility_EndLayoutGroup_use_groupClass;
  LayoutGroup* group = AsLayoutGroup(top, groupClass);
  // A null on top of the stack passes, as a managed cast of null would; an object of another class
  // raises.
  if (group == nullptr && top != nullptr) {
    const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(top->klass) +
                                "' to type '" + travik_class_get_name(groupClass) + "'.";
    travik::vm::Exception::RaiseInvalidCastException(message.c_str());
  }
  current->topLevel = group;
}

OrvexEngine_Rect_t OrvexEngine_GUILayoutUtility_GetRect_Size(TravikObject*, float width, float height, LayoutStyle* style,
                                                             TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_GetRect_Size_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_GetRect_Size_use_utilityClass;
  LayoutUtilityStatics* statics = LayoutStaticsOf(utilityClass);
  LayoutCacheObject* current = LayoutChecked(statics->current);
  const int32_t type = LayoutCurrentEventType();
  if (type == kLayoutEventType) {
    auto* entry = reinterpret_cast<LayoutEntry*>(travik_object_new(OrvexEngine_GUILayoutUtility_GetRect_Size_use_entryClass));
    // The fixed size is passed as both minimum and maximum, so a request for 100 by 20 starts with
    // no room to stretch. The options go to the same constructor.
    OrvexEngine_GUILayoutEntry_ctor_Options(entry, width, width, height, height, style, options, nullptr);
    OrvexEngine_GUILayoutGroup_Add(LayoutChecked(current->topLevel), entry, nullptr);
    // The real position is unknown until the whole tree has been recorded, so the caller gets a
    // placeholder for this event.
    return statics->kDummyRect;
  }
  // Returns before the cursor is read, so a used event consumes no entry.
  if (type == kUsedEventType) return statics->kDummyRect;
  return OrvexEngine_GUILayoutGroup_GetNext(LayoutChecked(current->topLevel), nullptr)->rect;
}

// Made once; every read keeps it from stretching in width.
LayoutStyle* OrvexEngine_GUILayoutUtility_get_spaceStyle(TravikObject*, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_get_spaceStyle_ResolveUsages();
  TravikClass* utilityClass = OrvexEngine_GUILayoutUtility_get_spaceStyle_use_utilityClass;
  // Once the style exists the class is initialised: the group passes read it once per group.
  auto* statics = static_cast<LayoutUtilityStatics*>(utilityClass->staticFields);
  // Goes through the static constructor when the fields are not there yet or the style is unset.
  // The constructor leaves the style null, hence the second test below, which creates it on the
  // first read.
  if (statics == nullptr || statics->s_SpaceStyle == nullptr) statics = LayoutStaticsOf(utilityClass);
  if (statics->s_SpaceStyle == nullptr) {
    auto* style = reinterpret_cast<LayoutStyle*>(travik_object_new(OrvexEngine_GUILayoutUtility_get_spaceStyle_use_styleClass));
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

// The rectangle arrives by value and the native call is given the address of this local copy, not
// of the group's own rectangle.
void OrvexEngine_GUILayoutUtility_Internal_MoveWindow(TravikObject*, int32_t windowID, OrvexEngine_Rect_t r,
                                                      const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(nullptr, windowID, &r, nullptr);
}

namespace {

// The GUI utility's check that a GUI pass is running, by the same internal call it reads.
void LayoutCheckOnGUI(TravikString* message) {
  using LayoutNativeFn = int32_t (*)();
  static const auto native =
      reinterpret_cast<LayoutNativeFn>(travik_codegen_resolve_icall("OrvexEngine.GUIUtility::Internal_GetGUIDepth()"));
  if (native == nullptr) travik::vm::Exception::RaiseMissingMethodException("OrvexEngine.GUIUtility::Internal_GetGUIDepth()");
  // A depth of zero means no GUI pass is running, and the caller's message is then raised as an
  // argument exception.
  if (native() > 0) return;
  std::string text;
  const char16_t* chars = travik_string_chars(message);
  for (int32_t i = 0, n = travik_string_length(message); i < n; ++i) text += static_cast<char>(chars[i]);
  travik::vm::Exception::RaiseArgumentException(nullptr, text.c_str());
}

}  // namespace

// LayoutContent whose height depends on its width is sized in the passes; any other is measured once here,
// within the maximum sizes its options give.
OrvexEngine_Rect_t OrvexEngine_GUILayoutUtility_GetRect(TravikObject*, OrvexEngine_GUIContent_o* content, LayoutStyle* style,
                                                        TravikArray* options, const MethodInfo*) {
  OrvexEngine_GUILayoutUtility_GetRect_ResolveUsages();
  // Checked before the cache is touched, so a call outside a GUI pass cannot record an entry or
  // move a cursor.
  LayoutCheckOnGUI(OrvexEngine_GUILayoutUtility_GetRect_use_outsideGUI);
  LayoutUtilityStatics* statics = LayoutStaticsOf(OrvexEngine_GUILayoutUtility_GetRect_use_utilityClass);
  LayoutCacheObject* current = LayoutChecked(statics->current);
  const int32_t type = LayoutCurrentEventType();
  if (type == kUsedEventType) return statics->kDummyRect;
  if (type != kLayoutEventType) return OrvexEngine_GUILayoutGroup_GetNext(LayoutChecked(current->topLevel), nullptr)->rect;
  LayoutEntry* entry;
  // The style is read on the layout event alone; the other events have returned above with a
  // rectangle already computed.
  if (OrvexEngine_GUIStyle_get_isHeightDependantOnWidth(LayoutChecked(style), nullptr)) {
    auto* sizer = reinterpret_cast<OrvexEngine_GUIWordWrapSizer_o*>(
        travik_object_new(OrvexEngine_GUILayoutUtility_GetRect_use_sizerClass));
    // The sizer keeps its own copy of the content, so a caller may reuse or change the content
    // object before the height is measured at the end of the event.
    OrvexEngine_GUIWordWrapSizer_ctor(sizer, style, content, options, nullptr);
    entry = sizer;
  } else {
    OrvexEngine_Vector2_t constraints{0, 0};
    if (options != nullptr) {
      TravikClass* floatClass = OrvexEngine_GUILayoutUtility_GetRect_use_floatClass;
      // Kinds 3 and 5 fill the two constraints and an absent one stays 0. One option of kind 3
      // holding 120 gives {120, 0}; if a kind occurs twice, the later one wins. The full array
      // still goes to the entry's constructor below.
      for (uint32_t i = 0; i < options->length; ++i) {
        auto* option = LayoutChecked(static_cast<OrvexEngine_GUILayoutOption_o**>(TravikArrayElements(options))[i]);
        if (option->kind == 3) constraints.x = LayoutUnboxAs<float>(option->value, floatClass);
        if (option->kind == 5) constraints.y = LayoutUnboxAs<float>(option->value, floatClass);
      }
    }
    const OrvexEngine_Vector2_t size = OrvexEngine_GUIStyle_CalcSizeWithConstraints(style, content, constraints, nullptr);
    entry = reinterpret_cast<LayoutEntry*>(travik_object_new(OrvexEngine_GUILayoutUtility_GetRect_use_entryClass));
    // The measured size serves as both minimum and maximum, with the options passed alongside:
    // content measured at 80 by 16 starts with a width of 80 to 80 and a height of 16 to 16.
    OrvexEngine_GUILayoutEntry_ctor_Options(entry, size.x, size.x, size.y, size.y, style, options, nullptr);
  }
  OrvexEngine_GUILayoutGroup_Add(LayoutChecked(current->topLevel), entry, nullptr);
  return statics->kDummyRect;
}
