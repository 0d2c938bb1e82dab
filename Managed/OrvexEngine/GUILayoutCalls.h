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

inline LayoutOffset* LayoutMarginOf(LayoutEntry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  return travik::CallMethodBody<LayoutOffset*>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_marginOf), entry);
}
inline void LayoutCalcWidthOf(LayoutEntry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_calcWidth), entry);
}
inline void LayoutCalcHeightOf(LayoutEntry* entry) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_calcHeight), entry);
}
inline void LayoutSetHorizontalOf(LayoutEntry* entry, float x, float width) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_setHorizontal), entry, x, width);
}
inline void LayoutSetVerticalOf(LayoutEntry* entry, float y, float height) {
  OrvexEngine_GUILayoutGroup_ctor_ResolveUsages();
  travik::CallMethodBody<void>(LayoutOverride(entry, OrvexEngine_GUILayoutGroup_ctor_use_setVertical), entry, y, height);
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

inline LayoutStyle* LayoutNoneStyle() { return OrvexEngine_GUIStyle_get_none(nullptr, nullptr); }

}  // namespace orvex_engine::gui_layout
