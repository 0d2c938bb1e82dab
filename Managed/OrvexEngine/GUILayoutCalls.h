#pragma once
// What the layout entries, groups and the layout utility share: the virtual operations of an entry called
// through its own class's table (a script may derive its own entries), the current event's type, and
// the option values unboxed as the runtime unboxes them.
#include <cstdint>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Exception.h"

namespace orvex_engine::gui_layout {

using Entry = OrvexEngine_GUILayoutEntry_o;
using Group = OrvexEngine_GUILayoutGroup_o;
using ScrollGroup = OrvexEngine_GUIScrollGroup_o;
using Style = OrvexEngine_GUIStyle_o;
using Offset = OrvexEngine_RectOffset_o;

constexpr int32_t kLayoutEvent = 8;
constexpr int32_t kUsedEvent = 12;

template <class T>
inline T* Checked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

// The body of the entry's own override of a virtual operation of GUILayoutEntry. The group constructor
// holds the operations' records: every tree has a group at its root, so they are resolved before the first
// call through them.
inline const MethodInfo* Override(Entry* entry, const MethodInfo* base) {
  return travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(Checked(entry)), base);
}

inline Offset* MarginOf(Entry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  return travik::CallMethodBody<Offset*>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_marginOf), entry);
}
inline void CalcWidthOf(Entry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_calcWidth), entry);
}
inline void CalcHeightOf(Entry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_calcHeight), entry);
}
inline void SetHorizontalOf(Entry* entry, float x, float width) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_setHorizontal), entry, x, width);
}
inline void SetVerticalOf(Entry* entry, float y, float height) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_setVertical), entry, y, height);
}
inline void ApplyStyleSettingsOf(Entry* entry, Style* style) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_applyStyleSettings), entry, style);
}
inline void ApplyOptionsOf(Entry* entry, TravikArray* options) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_applyOptions), entry, options);
}
inline TravikString* TextOf(Entry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  return travik::CallMethodBody<TravikString*>(Override(entry, OrvexEngine_GUILayoutGroup_ctor_use_toString), entry);
}

// A pass without a current event fails with the runtime's null-reference error.
inline OrvexEngine_Event_o* CurrentEvent() { return Checked(OrvexEngine_Event_get_current(nullptr, nullptr)); }
inline int32_t CurrentEventType() { return OrvexEngine_Event_get_type(CurrentEvent(), nullptr); }

inline Style* NoneStyle() { return OrvexEngine_GUIStyle_get_none(nullptr, nullptr); }

}  // namespace orvex_engine::gui_layout
