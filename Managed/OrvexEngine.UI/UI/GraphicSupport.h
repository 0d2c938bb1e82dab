#pragma once
// What the graphic, mask and clipping bodies share: the engine-object tests, the component lookups over
// pooled lists, calls through an interface slot or a class's own virtual slot, and the rectangle of
// four corners.
#include <cstdint>
#include <cstring>

#include "GenericArguments.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Class.h"
#include "vm/Exception.h"

namespace orvex_engine::ui {

using orvex_engine::ObjectList;

template <class T>
OrvexEngine_Object_o* AsEngineObject(T* object) {
  return reinterpret_cast<OrvexEngine_Object_o*>(object);
}

// The engine's truth test: not null and its native side alive.
template <class T>
bool Alive(T* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, AsEngineObject(object), nullptr);
}

template <class A, class B>
bool SameObject(A* a, B* b) {
  return OrvexEngine_Object_op_Equality(nullptr, AsEngineObject(a), AsEngineObject(b), nullptr);
}

template <class T>
T* Checked(T* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self;
}

// A class's type object. Layout asks for the same few types for every element on every pass, and the
// runtime's lookup hashes the type and takes a lock: the answers are kept per thread by class. Classes
// are permanent metadata and the runtime keeps every type object it made for good, so an answer never
// goes stale.
inline System_Type_o* TypeOf(TravikClass* klass) {
  struct Known {
    TravikClass* klass;
    System_Type_o* type;
  };
  constexpr size_t kSlots = 16;
  thread_local Known known[kSlots] = {};
  Known& slot = known[(reinterpret_cast<uintptr_t>(klass) >> 4) % kSlots];
  if (slot.klass == klass && klass != nullptr) return slot.type;
  auto* type = reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(klass)));
  if (type != nullptr) slot = {klass, type};
  return type;
}

template <class T>
OrvexEngine_GameObject_o* GameObjectOf(T* component) {
  return OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(Checked(component)), nullptr);
}

template <class T>
OrvexEngine_Transform_o* TransformOf(T* component) {
  return OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(Checked(component)), nullptr);
}

// A borrowed list of components, handed back when it goes out of scope (a managed error included).
class PooledComponents {
 public:
  PooledComponents()
      : m_List(reinterpret_cast<ObjectList*>(OrvexEngine_UI_ComponentListPool_Get(nullptr, nullptr))) {}
  ~PooledComponents() {
    OrvexEngine_UI_ComponentListPool_Release(
        nullptr, reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Component_o*>(m_List), nullptr);
  }
  PooledComponents(const PooledComponents&) = delete;
  PooledComponents& operator=(const PooledComponents&) = delete;

  ObjectList* list() const { return m_List; }
  int32_t size() const { return orvex_engine::Count(m_List); }
  TravikObject* operator[](int32_t i) const { return orvex_engine::At(m_List, i); }

 private:
  ObjectList* m_List;
};

// The engine's lookups, filling the list: the object's own components of the class (interface or class),
// the object's and its ancestors' (nearest first), or the object's and its descendants'; inactive
// objects are skipped by the two hierarchy walks.
inline void OwnComponents(OrvexEngine_GameObject_o* go, TravikClass* klass, ObjectList* results) {
  OrvexEngine_GameObject_GetComponentsInternal(Checked(go), TypeOf(klass), false, false, true, false,
                                               reinterpret_cast<TravikObject*>(results), nullptr);
}
inline void ComponentsInParent(OrvexEngine_GameObject_o* go, TravikClass* klass, ObjectList* results) {
  OrvexEngine_GameObject_GetComponentsInternal(Checked(go), TypeOf(klass), false, true, false, true,
                                               reinterpret_cast<TravikObject*>(results), nullptr);
}
inline void ComponentsInChildren(OrvexEngine_GameObject_o* go, TravikClass* klass, ObjectList* results) {
  OrvexEngine_GameObject_GetComponentsInternal(Checked(go), TypeOf(klass), false, true, false, false,
                                               reinterpret_cast<TravikObject*>(results), nullptr);
}
// The object's first component of the class, or null.
inline TravikObject* FirstComponent(OrvexEngine_GameObject_o* go, TravikClass* klass) {
  return reinterpret_cast<TravikObject*>(OrvexEngine_GameObject_GetComponent(Checked(go), TypeOf(klass), nullptr));
}

// A call through the target's implementation of an interface method.
template <typename Result = void, typename... Args>
Result CallInterface(TravikObject* target, const MethodInfo* interfaceMethod, Args... args) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return travik::CallMethodBody<Result>(travik_object_get_virtual_method(target, interfaceMethod), target, args...);
}

// A class's own virtual method by name and parameter count, found once per call site.
inline const MethodInfo* MethodOf(TravikClass* klass, const char* name, int parameterCount) {
  const MethodInfo* method = travik::vm::Class::GetMethodFromName(klass, name, parameterCount);
  if (method == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "MissingMethodException", name));
  return method;
}

// The first class up from the object's own that has the name: where the UI's own virtual methods are.
inline TravikClass* DeclaringClass(TravikObject* object, const char* space, const char* name) {
  for (TravikClass* k = travik_object_get_class(Checked(object)); k != nullptr; k = travik_class_get_parent(k))
    if (std::strcmp(travik_class_get_name(k), name) == 0 && std::strcmp(travik_class_get_namespace(k), space) == 0) return k;
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidCastException", name));
}

inline OrvexEngine_Rect_t RectOfCorners(const OrvexEngine_Vector3_t* corners) {
  return OrvexEngine_Rect_t{corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y};
}

inline OrvexEngine_Vector3_t* Vectors(TravikArray* array) { return static_cast<OrvexEngine_Vector3_t*>(TravikArrayElements(array)); }

}  // namespace orvex_engine::ui

// A virtual call of one of the UI class's own methods on `self`, through the object's table.
#define ORVEX_UI_VIRTUAL(Result, self, space, klassName, name, count, ...)                                              \
  ([&]() -> Result {                                                                                                    \
    static const MethodInfo* s_Method = nullptr;                                                                        \
    TravikObject* target_ = reinterpret_cast<TravikObject*>(self);                                                      \
    if (s_Method == nullptr)                                                                                            \
      s_Method = orvex_engine::ui::MethodOf(orvex_engine::ui::DeclaringClass(target_, space, klassName), name, count);   \
    return classlib::CallVirtual<Result>(target_, s_Method __VA_OPT__(, ) __VA_ARGS__);                                 \
  }())
