#pragma once
// What the menus' bodies share: the panels' texts and virtual slots, engine-object truth tests, components
// of a game object, and the calls through a panel's own table.
#include <cstdint>

#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Exception.h"

namespace game_menus {

using Panel = Game_Shell_UiPanel_o;
using Manager = Game_Shell_PanelManager_o;
using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;

#define PANEL_SLOT(name) (Game_Shell_UiPanel_Slots_ResolveUsages(), Game_Shell_UiPanel_Slots_use_##name)

template <class T>
T* Checked(T* object) {
  if (object == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return object;
}

// The engine's truth test: none, or an object whose native side is gone, is false.
inline bool Present(const void* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(const_cast<void*>(object)), nullptr);
}
inline bool Same(const void* a, const void* b) {
  return OrvexEngine_Object_op_Equality(nullptr, static_cast<OrvexEngine_Object_o*>(const_cast<void*>(a)),
                                        static_cast<OrvexEngine_Object_o*>(const_cast<void*>(b)), nullptr);
}

inline OrvexEngine_Component_o* AsComponent(void* object) { return static_cast<OrvexEngine_Component_o*>(object); }
inline OrvexEngine_GameObject_o* ObjectOf(void* component) {
  return OrvexEngine_Component_get_gameObject(AsComponent(Checked(component)), nullptr);
}
inline OrvexEngine_Transform_o* TransformOf(void* component) {
  return OrvexEngine_Component_get_transform(AsComponent(Checked(component)), nullptr);
}
// The component of the class on the component's own game object, or none.
template <class T>
T* ComponentOf(void* component, TravikClass* klass) {
  return reinterpret_cast<T*>(OrvexEngine_Component_GetComponent_Type(AsComponent(Checked(component)), orvex_engine::TypeOf(klass), nullptr));
}
template <class T>
T* ComponentOnObject(OrvexEngine_GameObject_o* object, TravikClass* klass) {
  return reinterpret_cast<T*>(OrvexEngine_GameObject_GetComponent(Checked(object), orvex_engine::TypeOf(klass), nullptr));
}
inline void SetActive(void* component, bool on) { OrvexEngine_GameObject_SetActive(ObjectOf(component), on, nullptr); }

inline void Log(TravikString* text) { OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(text), nullptr); }

// A virtual operation of the panel, through the panel's own table.
inline void CallPanel(Panel* panel, const MethodInfo* slot) { classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(Checked(panel)), slot); }

// The canvas group of the panel's own object, or none.
inline OrvexEngine_CanvasGroup_o* GroupOf(void* panel) {
  return ComponentOf<OrvexEngine_CanvasGroup_o>(panel, PANEL_SLOT(groupClass));
}

// The panel manager on the object of the manager's fixed name, or none.
Manager* FindManager();

// The click sound of the game audio.
void PlayClick();

// A pointer click on the object through the current event system, as a touch on it would be.
void Click(OrvexEngine_GameObject_o* target, TravikClass* pointerClass, TravikClass* clickClass);

}  // namespace game_menus
