// The UI's object pool and its pools of lists: released objects kept for reuse, last in first out.
#include "GenericArguments.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using namespace orvex_engine;

namespace {

using Pool = OrvexEngine_UI_ObjectPool_1_System_Object_o;
using Action = OrvexEngine_Events_OrvexAction_1_System_Object_o;

TravikClass* PoolElementClass(const Pool* pool) {
  return travik_class_from_type(pool->klass->genericClass->context.classInstantiation->arguments[0]);
}

// T's parameterless constructor, when it declares one; a class without one is ready once allocated.
TravikObject* NewElement(TravikClass* klass) {
  TravikObject* element = travik_object_new(klass);
  if (const MethodInfo* ctor = travik::vm::Class::GetMethodFromName(klass, ".ctor", 0))
    travik::CallMethodBody(ctor, element);
  return element;
}

}  // namespace

void OrvexEngine_UI_ObjectPool_1_ctor_System_Object(Pool* self, Action* actionOnGet, Action* actionOnRelease, const MethodInfo*) {
  // The stack exists before the base constructor runs.
  self->m_Stack = reinterpret_cast<decltype(self->m_Stack)>(NewList(FieldClass(self->klass, "m_Stack")));
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  self->m_ActionOnGet = actionOnGet;
  self->m_ActionOnRelease = actionOnRelease;
}

int32_t OrvexEngine_UI_ObjectPool_1_get_countAll_System_Object(Pool* self, const MethodInfo*) { return self->m_CountAll; }
int32_t OrvexEngine_UI_ObjectPool_1_get_countInactive_System_Object(Pool* self, const MethodInfo*) {
  return Count(AsObjectList(self->m_Stack));
}
int32_t OrvexEngine_UI_ObjectPool_1_get_countActive_System_Object(Pool* self, const MethodInfo*) {
  return self->m_CountAll - OrvexEngine_UI_ObjectPool_1_get_countInactive_System_Object(self, nullptr);
}

TravikObject* OrvexEngine_UI_ObjectPool_1_Get_System_Object(Pool* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  ObjectList* stack = AsObjectList(self->m_Stack);
  TravikObject* element = nullptr;
  if (Count(stack) == 0) {
    element = NewElement(PoolElementClass(self));
    ++self->m_CountAll;
  } else {
    element = RemoveLast(stack);
  }
  if (self->m_ActionOnGet != nullptr) OrvexEngine_Events_OrvexAction_1_Invoke_System_Object(self->m_ActionOnGet, element, nullptr);
  return element;
}

// Releasing the element already on top is an error of the caller's bookkeeping: logged, and the element
// stays on the stack once, so that two later Gets never hand one object to two users.
void OrvexEngine_UI_ObjectPool_1_Release_System_Object(Pool* self, TravikObject* element, const MethodInfo*) {
  OrvexEngine_UI_ObjectPool_1_Release_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  ObjectList* stack = AsObjectList(self->m_Stack);
  if (Count(stack) > 0 && At(stack, Count(stack) - 1) == element) {
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_UI_ObjectPool_1_Release_use_alreadyReleased), nullptr);
    return;
  }
  if (self->m_ActionOnRelease != nullptr)
    OrvexEngine_Events_OrvexAction_1_Invoke_System_Object(self->m_ActionOnRelease, element, nullptr);
  Add(stack, element);
}

// List pools: one object pool per element type, whose release action empties the list. The shared body
// finds its instance's classes through its own static fields' types.

namespace {

using ListPoolStatics = OrvexEngine_UI_ListPool_1_System_Object_StaticFields;

// Static access sets the instance class up and runs its static constructor first, as compiled code
// does for a class with one.
ListPoolStatics* Statics(const MethodInfo* method) {
  travik::vm::Class::Init(method->klass);
  travik::vm::Runtime::RunStaticConstructor(method->klass);
  return static_cast<ListPoolStatics*>(method->klass->staticFields);
}

}  // namespace

void OrvexEngine_UI_ListPool_1_cctor_System_Object(TravikObject*, const MethodInfo* method) {
  TravikClass* klass = method->klass;
  auto* statics = static_cast<ListPoolStatics*>(klass->staticFields);
  auto* onRelease = reinterpret_cast<Action*>(travik_object_new(FieldClass(klass, "s_OnRelease")));
  const MethodInfo* clear = travik::vm::Class::GetMethodFromName(klass, "Clear", 1);
  onRelease->methodPointer = reinterpret_cast<void*>(clear->methodPointer);
  onRelease->method_ = const_cast<void*>(static_cast<const void*>(clear));
  onRelease->invokeEntry = reinterpret_cast<void*>(clear->invoker);
  statics->s_OnRelease = reinterpret_cast<decltype(statics->s_OnRelease)>(onRelease);
  TravikClass* poolClass = FieldClass(klass, "s_ListPool");
  auto* pool = reinterpret_cast<Pool*>(travik_object_new(poolClass));
  OrvexEngine_UI_ObjectPool_1_ctor_System_Object(pool, nullptr, onRelease, nullptr);
  statics->s_ListPool = reinterpret_cast<decltype(statics->s_ListPool)>(pool);
}

void OrvexEngine_UI_ListPool_1_Clear_System_Object(TravikObject*, ObjectList* list, const MethodInfo*) {
  if (list == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Clear(list);
}

ObjectList* OrvexEngine_UI_ListPool_1_Get_System_Object(TravikObject*, const MethodInfo* method) {
  return reinterpret_cast<ObjectList*>(
      OrvexEngine_UI_ObjectPool_1_Get_System_Object(reinterpret_cast<Pool*>(Statics(method)->s_ListPool), nullptr));
}

void OrvexEngine_UI_ListPool_1_Release_System_Object(TravikObject*, ObjectList* toRelease, const MethodInfo* method) {
  OrvexEngine_UI_ObjectPool_1_Release_System_Object(reinterpret_cast<Pool*>(Statics(method)->s_ListPool),
                                                    reinterpret_cast<TravikObject*>(toRelease), nullptr);
}

// The value-list pools: their lists hold no references, so emptying one only drops its count. Their
// pool is of lists, a reference type, so it runs on the shared object pool as the others do.
#define ORVEX_VALUE_LIST_POOL(Suffix)                                                                                     \
  void OrvexEngine_UI_ListPool_1_cctor_##Suffix(TravikObject* self, const MethodInfo* method) {                         \
    OrvexEngine_UI_ListPool_1_cctor_System_Object(self, method);                                                         \
  }                                                                                                                      \
  void OrvexEngine_UI_ListPool_1_Clear_##Suffix(TravikObject*, System_Collections_Generic_List_1_##Suffix##_o* list,      \
                                                const MethodInfo*) {                                                     \
    if (list == nullptr) travik::vm::Exception::RaiseNullReferenceException();                                          \
    list->_size = 0;                                                                                                     \
    ++list->_version;                                                                                                    \
  }                                                                                                                      \
  System_Collections_Generic_List_1_##Suffix##_o* OrvexEngine_UI_ListPool_1_Get_##Suffix(TravikObject*,                  \
                                                                                         const MethodInfo* method) {     \
    return reinterpret_cast<System_Collections_Generic_List_1_##Suffix##_o*>(                                           \
        OrvexEngine_UI_ListPool_1_Get_System_Object(nullptr, method));                                                   \
  }                                                                                                                      \
  void OrvexEngine_UI_ListPool_1_Release_##Suffix(TravikObject*, System_Collections_Generic_List_1_##Suffix##_o* toRelease, \
                                                  const MethodInfo* method) {                                            \
    OrvexEngine_UI_ListPool_1_Release_System_Object(nullptr, reinterpret_cast<ObjectList*>(toRelease), method);          \
  }

ORVEX_VALUE_LIST_POOL(System_Int32)
ORVEX_VALUE_LIST_POOL(OrvexEngine_Color32)
ORVEX_VALUE_LIST_POOL(OrvexEngine_UIVertex)
ORVEX_VALUE_LIST_POOL(OrvexEngine_Vector2)
ORVEX_VALUE_LIST_POOL(OrvexEngine_Vector3)
ORVEX_VALUE_LIST_POOL(OrvexEngine_Vector4)

#undef ORVEX_VALUE_LIST_POOL
