#pragma once
// What the selectable controls' bodies share: their virtual calls, the list of enabled controls, the
// pointer record's cameras, and small list and vector helpers.
#include <cmath>
#include <cstdint>

#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

namespace orvex_engine::ui {

using Selectable = OrvexEngine_UI_Selectable_o;
using PointerData = OrvexEngine_EventSystems_PointerEventData_o;
using BaseData = OrvexEngine_EventSystems_BaseEventData_o;
using AxisData = OrvexEngine_EventSystems_AxisEventData_o;

constexpr int32_t kLeftButton = 0;

enum SelectionState : int32_t { kNormal = 0, kHighlighted = 1, kPressed = 2, kDisabled = 3 };
enum NavigationMode : int32_t { kNavNone = 0, kNavHorizontal = 1, kNavVertical = 2, kNavAutomatic = 3, kNavExplicit = 4 };
enum MoveDir : int32_t { kMoveLeft = 0, kMoveUp = 1, kMoveRight = 2, kMoveDown = 3, kMoveNone = 4 };

template <class T>
Selectable* AsSelectable(T* control) {
  return reinterpret_cast<Selectable*>(control);
}

template <class T>
bool ControlIsActive(T* self) {
  return ORVEX_UI_VIRTUAL(bool, self, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0);
}
template <class T>
bool ControlIsInteractable(T* self) {
  return ORVEX_UI_VIRTUAL(bool, self, "OrvexEngine.UI", "Selectable", "IsInteractable", 0);
}

inline bool IsLeft(PointerData* eventData) { return OrvexEngine_EventSystems_PointerEventData_get_button(Checked(eventData), nullptr) == kLeftButton; }

// The camera of the raycaster that found a hit, or none.
inline OrvexEngine_Camera_o* CameraOf(const OrvexEngine_EventSystems_RaycastResult_t& hit) {
  if (hit.module == nullptr) return nullptr;
  return ORVEX_UI_VIRTUAL(OrvexEngine_Camera_o*, hit.module, "OrvexEngine.EventSystems", "BaseRaycaster", "get_eventCamera", 0);
}
inline OrvexEngine_Camera_o* PressCamera(PointerData* eventData) { return CameraOf(Checked(eventData)->m_PointerPressRaycast); }
inline OrvexEngine_Camera_o* EnterCamera(PointerData* eventData) { return CameraOf(Checked(eventData)->m_PointerCurrentRaycast); }

inline bool ScreenToLocal(OrvexEngine_RectTransform_o* rect, OrvexEngine_Vector2_t screen, OrvexEngine_Camera_o* camera, OrvexEngine_Vector2_t* local) {
  return OrvexEngine_RectTransformUtility_ScreenPointToLocalPointInRectangle(nullptr, rect, screen, camera, local, nullptr);
}
inline bool ContainsScreenPoint(OrvexEngine_RectTransform_o* rect, OrvexEngine_Vector2_t screen, OrvexEngine_Camera_o* camera) {
  return OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(nullptr, rect, screen, camera, nullptr);
}

// The transform as a rect transform, or null when it is a plain one.
inline OrvexEngine_RectTransform_o* AsRect(OrvexEngine_Transform_o* transform, TravikClass* rectClass) {
  if (transform == nullptr) return nullptr;
  TravikClass* klass = travik_object_get_class(reinterpret_cast<TravikObject*>(transform));
  return klass == rectClass || travik_class_is_subclass_of(klass, rectClass, 0) != 0 ? reinterpret_cast<OrvexEngine_RectTransform_o*>(transform)
                                                                                     : nullptr;
}

inline int32_t IndexOf(ObjectList* list, TravikObject* item) {
  for (int32_t i = 0; i < orvex_engine::Count(list); ++i)
    if (orvex_engine::At(list, i) == item) return i;
  return -1;
}
inline bool RemoveItem(ObjectList* list, TravikObject* item) {
  const int32_t at = IndexOf(list, item);
  if (at < 0) return false;
  auto** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  for (int32_t i = at; i + 1 < list->_size; ++i) items[i] = items[i + 1];
  items[--list->_size] = nullptr;
  ++list->_version;
  return true;
}

// The component's own rect transform (its transform when that is one).
inline OrvexEngine_RectTransform_o* OwnRect(TravikObject* component) {
  return reinterpret_cast<OrvexEngine_RectTransform_o*>(TransformOf(component));
}

// A control's own, overridable, neighbour search by name (FindSelectableOnLeft, ...).
template <class T>
Selectable* FindThroughOverride(T* self, const char* name) {
  TravikObject* target = reinterpret_cast<TravikObject*>(self);
  return classlib::CallVirtual<Selectable*>(target, MethodOf(DeclaringClass(target, "OrvexEngine.UI", "Selectable"), name, 0));
}

// A value control's move: along its own axis it changes the value by the step (against the direction
// when reversed) unless a neighbour lies that way; otherwise, and across the axis, the selection moves.
// A locked or inactive control only moves the selection.
template <class T>
void MoveAlongAxis(T* self, AxisData* eventData, int32_t axis, bool reversed, float value, float step, void (*set)(T*, float)) {
  if (!ControlIsActive(self) || !ControlIsInteractable(self)) {
    OrvexEngine_UI_Selectable_OnMove(AsSelectable(self), eventData, nullptr);
    return;
  }
  float next = value;
  bool change = false;
  switch (OrvexEngine_EventSystems_AxisEventData_get_moveDir(Checked(eventData), nullptr)) {
    case kMoveLeft:
      change = axis == 0 && FindThroughOverride(self, "FindSelectableOnLeft") == nullptr;
      next = reversed ? value + step : value - step;
      break;
    case kMoveRight:
      change = axis == 0 && FindThroughOverride(self, "FindSelectableOnRight") == nullptr;
      next = reversed ? value - step : value + step;
      break;
    case kMoveUp:
      change = axis == 1 && FindThroughOverride(self, "FindSelectableOnUp") == nullptr;
      next = reversed ? value - step : value + step;
      break;
    case kMoveDown:
      change = axis == 1 && FindThroughOverride(self, "FindSelectableOnDown") == nullptr;
      next = reversed ? value + step : value - step;
      break;
    default:
      return;
  }
  if (change)
    set(self, next);
  else
    OrvexEngine_UI_Selectable_OnMove(AsSelectable(self), eventData, nullptr);
}

// Automatic navigation never leaves a value control along its own axis: the base search runs only
// across it or in the other modes.
template <class T>
Selectable* FindUnlessAlongAxis(T* self, int32_t axis, int32_t searchAxis, Selectable* (*base)(Selectable*, const MethodInfo*)) {
  if (Checked(AsSelectable(self))->m_Navigation.m_Mode == kNavAutomatic && axis == searchAxis) return nullptr;
  return base(AsSelectable(self), nullptr);
}

inline float Component(OrvexEngine_Vector2_t v, int32_t axis) { return axis == 0 ? v.x : v.y; }
inline void SetComponent(OrvexEngine_Vector2_t& v, int32_t axis, float value) { (axis == 0 ? v.x : v.y) = value; }

}  // namespace orvex_engine::ui
