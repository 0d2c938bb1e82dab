#pragma once
// What the layout entries, groups and the layout utility share: the virtual operations of an entry called
// through its own class's table (a script may derive its own entries), the current event's type, and
// the option values unboxed as the runtime unboxes them.
#include <cstdint>
#include <string>

#include "EnumNames.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Exception.h"

namespace orvex_engine::gui_layout {

using LayoutEntry = OrvexEngine_GUILayoutEntry_o;
using LayoutGroup = OrvexEngine_GUILayoutGroup_o;
using LayoutScrollGroup = OrvexEngine_GUIScrollGroup_o;
using LayoutStyle = OrvexEngine_GUIStyle_o;
using LayoutOffset = OrvexEngine_RectOffset_o;

constexpr int32_t kLayoutEventType = 8;
constexpr int32_t kUsedEventType = 12;

template <class T>
inline T* LayoutChecked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

// The body of the entry's own override of a virtual operation of GUILayoutEntry. The group constructor
// holds the operations' records: every tree has a group at its root, so they are resolved before the first
// call through them.
inline const MethodInfo* LayoutOverride(LayoutEntry* entry, const MethodInfo* base) {
  return travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(LayoutChecked(entry)), base);
}

// The layout's own bodies are called directly for entries and groups of exactly the layout's classes,
// whose overrides are known, and for classes that did not override them again: the passes visit every
// entry several times, and the table look-up and the invoker's argument packing would dominate them.
template <class Body>
inline bool LayoutIsBody(const MethodInfo* method, Body body) {
  return method->methodPointer == reinterpret_cast<TravikMethodPointer>(body);
}
// The passes run over trees whose every group ran the group constructor, which resolved these slots, so
// the passes read them without asking again.
inline bool LayoutIsPlainEntry(const LayoutEntry* entry) {
  return entry->klass == OrvexEngine_GUILayoutGroup_ctor_use_entryClass;
}
inline bool LayoutIsPlainGroup(const LayoutEntry* entry) {
  return entry->klass == OrvexEngine_GUILayoutGroup_ctor_use_groupClass;
}

// Each operation has an inline path for plain entries, which are most of a tree and whose bodies are
// known, and an out-of-line one for groups and classes of scripts.
[[gnu::noinline]] inline LayoutOffset* LayoutMarginOfOther(LayoutEntry* entry) {
  if (LayoutIsPlainGroup(entry)) return OrvexEngine_GUILayoutGroup_get_margin(static_cast<LayoutGroup*>(entry), nullptr);
  const MethodInfo* m = LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_marginOf);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutEntry_get_margin)) return OrvexEngine_GUILayoutEntry_get_margin(entry, m);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutGroup_get_margin))
    return OrvexEngine_GUILayoutGroup_get_margin(static_cast<LayoutGroup*>(entry), m);
  return travik::CallMethodBody<LayoutOffset*>(m, entry);
}
inline LayoutOffset* LayoutMarginOf(LayoutEntry* entry) {
  if (LayoutIsPlainEntry(LayoutChecked(entry))) return OrvexEngine_GUILayoutEntry_get_margin(entry, nullptr);
  return LayoutMarginOfOther(entry);
}
[[gnu::noinline]] inline void LayoutCalcWidthOfOther(LayoutEntry* entry) {
  if (LayoutIsPlainGroup(entry)) return OrvexEngine_GUILayoutGroup_CalcWidth(static_cast<LayoutGroup*>(entry), nullptr);
  const MethodInfo* m = LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_calcWidth);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutEntry_CalcWidth)) return;
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutGroup_CalcWidth))
    return OrvexEngine_GUILayoutGroup_CalcWidth(static_cast<LayoutGroup*>(entry), m);
  travik::CallMethodBody<void>(m, entry);
}
[[gnu::always_inline]] inline void LayoutCalcWidthOf(LayoutEntry* entry) {
  if (LayoutIsPlainEntry(LayoutChecked(entry))) return;
  LayoutCalcWidthOfOther(entry);
}
[[gnu::noinline]] inline void LayoutCalcHeightOfOther(LayoutEntry* entry) {
  if (LayoutIsPlainGroup(entry)) return OrvexEngine_GUILayoutGroup_CalcHeight(static_cast<LayoutGroup*>(entry), nullptr);
  const MethodInfo* m = LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_calcHeight);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutEntry_CalcHeight)) return;
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutGroup_CalcHeight))
    return OrvexEngine_GUILayoutGroup_CalcHeight(static_cast<LayoutGroup*>(entry), m);
  travik::CallMethodBody<void>(m, entry);
}
[[gnu::always_inline]] inline void LayoutCalcHeightOf(LayoutEntry* entry) {
  if (LayoutIsPlainEntry(LayoutChecked(entry))) return;
  LayoutCalcHeightOfOther(entry);
}
[[gnu::noinline]] inline void LayoutSetHorizontalOfOther(LayoutEntry* entry, float x, float width) {
  if (LayoutIsPlainGroup(entry)) return OrvexEngine_GUILayoutGroup_SetHorizontal(static_cast<LayoutGroup*>(entry), x, width, nullptr);
  const MethodInfo* m = LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_setHorizontal);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutEntry_SetHorizontal)) return OrvexEngine_GUILayoutEntry_SetHorizontal(entry, x, width, m);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutGroup_SetHorizontal))
    return OrvexEngine_GUILayoutGroup_SetHorizontal(static_cast<LayoutGroup*>(entry), x, width, m);
  travik::CallMethodBody<void>(m, entry, x, width);
}
// A plain entry only takes its place: the body of GUILayoutEntry.SetHorizontal.
[[gnu::always_inline]] inline void LayoutSetHorizontalOf(LayoutEntry* entry, float x, float width) {
  if (LayoutIsPlainEntry(LayoutChecked(entry))) {
    entry->rect.m_XMin = x;
    entry->rect.m_Width = width;
    return;
  }
  LayoutSetHorizontalOfOther(entry, x, width);
}
[[gnu::noinline]] inline void LayoutSetVerticalOfOther(LayoutEntry* entry, float y, float height) {
  if (LayoutIsPlainGroup(entry)) return OrvexEngine_GUILayoutGroup_SetVertical(static_cast<LayoutGroup*>(entry), y, height, nullptr);
  const MethodInfo* m = LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_setVertical);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutEntry_SetVertical)) return OrvexEngine_GUILayoutEntry_SetVertical(entry, y, height, m);
  if (LayoutIsBody(m, &OrvexEngine_GUILayoutGroup_SetVertical))
    return OrvexEngine_GUILayoutGroup_SetVertical(static_cast<LayoutGroup*>(entry), y, height, m);
  travik::CallMethodBody<void>(m, entry, y, height);
}
// A plain entry only takes its place: the body of GUILayoutEntry.SetVertical.
[[gnu::always_inline]] inline void LayoutSetVerticalOf(LayoutEntry* entry, float y, float height) {
  if (LayoutIsPlainEntry(LayoutChecked(entry))) {
    entry->rect.m_YMin = y;
    entry->rect.m_Height = height;
    return;
  }
  LayoutSetVerticalOfOther(entry, y, height);
}
inline void LayoutApplyStyleSettingsOf(LayoutEntry* entry, LayoutStyle* style) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_applyStyleSettings), entry, style);
}
inline void LayoutApplyOptionsOf(LayoutEntry* entry, TravikArray* options) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_applyOptions), entry, options);
}
inline TravikString* LayoutTextOf(LayoutEntry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  return travik::CallMethodBody<TravikString*>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_toString), entry);
}

// A pass without a current event fails with the runtime's null-reference error.
inline OrvexEngine_Event_o* LayoutCurrentEvent() { return LayoutChecked(OrvexEngine_Event_get_current(nullptr, nullptr)); }
inline int32_t LayoutCurrentEventType() { return OrvexEngine_Event_get_type(LayoutCurrentEvent(), nullptr); }

// The runtime's unboxing: a null value is a null reference, another boxed type an invalid cast.
template <class T>
inline T LayoutUnboxAs(TravikObject* value, TravikClass* klass) {
  if (value == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (value->klass != klass) {
    const std::string message = std::string("Unable to cast object of type '") + travik_class_get_name(value->klass) +
                                "' to type '" + travik_class_get_name(klass) + "'.";
    travik::vm::Exception::RaiseInvalidCastException(message.c_str());
  }
  return *static_cast<T*>(travik_object_unbox(value));
}

// An event type by its constant's name, or its number.
inline std::string LayoutEventTypeName(TravikClass* eventTypeClass, int32_t type) {
  const char* name = orvex_engine::EnumName(eventTypeClass, type);
  return name != nullptr ? name : std::to_string(type);
}

// The none style never changes once made (every group's constructor asks for it), so the passes, which
// compare styles with it in every group, read it where the style class keeps it and ask the class only
// while it does not exist.
inline LayoutStyle* LayoutNoneStyle() {
  TravikClass* styleClass = OrvexEngine_GUILayoutGroup_ctor_use_styleClass;
  if (styleClass != nullptr && styleClass->staticFields != nullptr) {
    LayoutStyle* none = static_cast<OrvexEngine_GUIStyle_StaticFields*>(styleClass->staticFields)->s_None;
    if (none != nullptr) return none;
  }
  return OrvexEngine_GUIStyle_get_none(nullptr, nullptr);
}

}  // namespace orvex_engine::gui_layout
