// Event records and the dispatcher: the eligible handlers of a game object are the components that
// implement the handler interface and, for behaviours, are active and enabled; each is called through
// the event's function, and whatever a handler raises is logged and the next one runs.
#include <string>
#include <type_traits>

#include "GenericArguments.h"
#include "EventSystems/Dispatch.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"
#include "vm/String.h"

using namespace orvex_engine;

void OrvexEngine_EventSystems_AbstractEventData_ctor(OrvexEngine_EventSystems_AbstractEventData_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}
void OrvexEngine_EventSystems_AbstractEventData_Reset(OrvexEngine_EventSystems_AbstractEventData_o* self, const MethodInfo*) {
  self->m_Used = false;
}
void OrvexEngine_EventSystems_AbstractEventData_Use(OrvexEngine_EventSystems_AbstractEventData_o* self, const MethodInfo*) {
  self->m_Used = true;
}
bool OrvexEngine_EventSystems_AbstractEventData_get_used(OrvexEngine_EventSystems_AbstractEventData_o* self, const MethodInfo*) {
  return self->m_Used;
}

// Each entry of a combined function in turn, earliest first.
void OrvexEngine_EventSystems_ExecuteEvents_EventFunction_1_Invoke_System_Object(
    OrvexEngine_EventSystems_ExecuteEvents_EventFunction_1_System_Object_o* self, TravikObject* handler,
    OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry, handler, eventData); });
}

namespace {

using Statics = OrvexEngine_EventSystems_ExecuteEvents_StaticFields;
using Function = OrvexEngine_EventSystems_ExecuteEvents_EventFunction_1_System_Object_o;
using HandlerPool = OrvexEngine_UI_ObjectPool_1_System_Object_o;

// Static access runs the static constructor first, as compiled code does for a class with one.
Statics* ExecuteEventsStatics() {
  OrvexEngine_EventSystems_ExecuteEvents_Execute_ResolveUsages();
  TravikClass* klass = OrvexEngine_EventSystems_ExecuteEvents_Execute_use_executeEventsClass;
  travik::vm::Class::Init(klass);
  travik::vm::Runtime::RunStaticConstructor(klass);
  return static_cast<Statics*>(klass->staticFields);
}

HandlerPool* HandlerListPool() { return reinterpret_cast<HandlerPool*>(ExecuteEventsStatics()->s_HandlerListPool); }

ObjectList* GetHandlerList() {
  OrvexEngine_EventSystems_ExecuteEvents_Execute_ResolveUsages();
  return reinterpret_cast<ObjectList*>(
      OrvexEngine_UI_ObjectPool_1_Get_System_Object(HandlerListPool(), OrvexEngine_EventSystems_ExecuteEvents_Execute_use_poolGet));
}
void ReleaseHandlerList(ObjectList* list) {
  OrvexEngine_UI_ObjectPool_1_Release_System_Object(HandlerListPool(), reinterpret_cast<TravikObject*>(list),
                                                    OrvexEngine_EventSystems_ExecuteEvents_Execute_use_poolRelease);
}

bool IsAlive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }

std::string FullName(TravikClass* klass) {
  const std::string space = travik_class_get_namespace(klass);
  return space.empty() ? travik_class_get_name(klass) : space + "." + travik_class_get_name(klass);
}

TravikString* Text(const std::string& s) { return travik::vm::String::New(s.c_str()); }

// EngineString.Format of a fixed text with two names.
TravikString* FormatNames(TravikString* format, const std::string& first, const std::string& second) {
  OrvexEngine_EventSystems_ExecuteEvents_Execute_ResolveUsages();
  TravikArray* args = travik_array_new(OrvexEngine_EventSystems_ExecuteEvents_Execute_use_objectClass, 2);
  static_cast<TravikObject**>(TravikArrayElements(args))[0] = reinterpret_cast<TravikObject*>(Text(first));
  static_cast<TravikObject**>(TravikArrayElements(args))[1] = reinterpret_cast<TravikObject*>(Text(second));
  return OrvexEngine_EngineString_Format(nullptr, format, args, nullptr);
}

// The record as the class a kind's handlers take, or an argument error naming both types.
TravikObject* ValidateAs(TravikClass* wanted, OrvexEngine_EventSystems_BaseEventData_o* data) {
  OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_ResolveUsages();
  auto* record = reinterpret_cast<TravikObject*>(data);
  if (IsAssignableInstance(record, wanted)) return record;
  if (data == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikArray* args = travik_array_new(OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_use_objectClass, 2);
  static_cast<TravikObject**>(TravikArrayElements(args))[0] = reinterpret_cast<TravikObject*>(Text(FullName(travik_object_get_class(record))));
  static_cast<TravikObject**>(TravikArrayElements(args))[1] = reinterpret_cast<TravikObject*>(Text(FullName(wanted)));
  TravikException* error = travik::vm::Exception::Get("System", "ArgumentException", nullptr);
  error->message = OrvexEngine_EngineString_Format(nullptr, OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_use_wrongType, args, nullptr);
  travik::vm::Exception::Raise(error);
}

// One kind's method on one handler, through the handler's implementation of the kind.
void CallHandler(TravikObject* handler, const MethodInfo* kindMethod, TravikObject* record) {
  if (handler == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  travik::CallMethodBody<void>(travik_object_get_virtual_method(handler, kindMethod), handler, record);
}

// A kind's function over its static method, made as compiled code makes a delegate of one.
template <class FunctionOf>
FunctionOf* NewFunction(TravikClass* functionClass, const MethodInfo* call) {
  auto* function = reinterpret_cast<System_Delegate_o*>(travik_object_new(functionClass));
  function->methodPointer = reinterpret_cast<void*>(call->methodPointer);
  function->invokeEntry = reinterpret_cast<void*>(call->invoker);
  function->method_ = const_cast<void*>(static_cast<const void*>(call));
  return reinterpret_cast<FunctionOf*>(function);
}

bool ShouldSendTo(TravikClass* handlerInterface, OrvexEngine_Component_o* component) {
  OrvexEngine_EventSystems_ExecuteEvents_ShouldSendToComponent_ResolveUsages();
  if (!IsAssignableInstance(reinterpret_cast<TravikObject*>(component), handlerInterface)) return false;
  if (IsAssignableInstance(reinterpret_cast<TravikObject*>(component), OrvexEngine_EventSystems_ExecuteEvents_ShouldSendToComponent_use_behaviourClass))
    return OrvexEngine_Behaviour_get_isActiveAndEnabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(component), nullptr);
  return true;
}

void GetEventList(TravikClass* handlerInterface, OrvexEngine_GameObject_o* go, ObjectList* results) {
  OrvexEngine_EventSystems_ExecuteEvents_GetEventList_ResolveUsages();
  if (results == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::GetArgumentException("results", "Results array is null"));
  if (!IsAlive(go) || !OrvexEngine_GameObject_get_activeInHierarchy(go, nullptr)) return;
  ObjectList* components =
      OrvexEngine_UI_ListPool_1_Get_System_Object(nullptr, OrvexEngine_EventSystems_ExecuteEvents_GetEventList_use_componentsGet);
  // The game object's components in the engine's order, as GetComponents with a list gives them.
  OrvexEngine_GameObject_GetComponentsInternal(
      go, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(OrvexEngine_EventSystems_ExecuteEvents_GetEventList_use_componentClass))),
      false, false, true, false, reinterpret_cast<TravikObject*>(components), nullptr);
  for (int32_t i = 0; i < Count(components); ++i) {
    auto* component = reinterpret_cast<OrvexEngine_Component_o*>(At(components, i));
    if (ShouldSendTo(handlerInterface, component)) Add(results, reinterpret_cast<TravikObject*>(component));
  }
  OrvexEngine_UI_ListPool_1_Release_System_Object(nullptr, components, OrvexEngine_EventSystems_ExecuteEvents_GetEventList_use_componentsRelease);
}

void LogException(TravikException* exception) {
  OrvexEngine_Debug_LogException(nullptr, reinterpret_cast<System_Exception_o*>(exception), nullptr);
}

bool Execute(TravikClass* handlerInterface, OrvexEngine_GameObject_o* target, OrvexEngine_EventSystems_BaseEventData_o* eventData,
             Function* functor) {
  OrvexEngine_EventSystems_ExecuteEvents_Execute_ResolveUsages();
  ObjectList* handlers = GetHandlerList();
  GetEventList(handlerInterface, target, handlers);
  // The count is read at each step: a handler may change what the list holds only through the pool,
  // which hands it a list of its own.
  for (int32_t i = 0; i < Count(handlers); ++i) {
    TravikObject* handler = At(handlers, i);
    try {
      handler = TypedCast(handler, handlerInterface);
    } catch (const TravikExceptionWrapper& failed) {
      auto* wrapped = reinterpret_cast<System_Exception_o*>(travik_object_new(OrvexEngine_EventSystems_ExecuteEvents_Execute_use_exceptionClass));
      System_Exception_ctor(wrapped, nullptr);
      wrapped->message = FormatNames(OrvexEngine_EventSystems_ExecuteEvents_Execute_use_castFailed, FullName(handlerInterface),
                                     FullName(travik_object_get_class(handler)));
      wrapped->innerException = reinterpret_cast<System_Exception_o*>(failed.exception);
      LogException(reinterpret_cast<TravikException*>(wrapped));
      continue;
    }
    try {
      if (functor == nullptr) travik::vm::Exception::RaiseNullReferenceException();
      OrvexEngine_EventSystems_ExecuteEvents_EventFunction_1_Invoke_System_Object(functor, handler, eventData, nullptr);
    } catch (const TravikExceptionWrapper& thrown) {
      LogException(thrown.exception);
    }
  }
  const int32_t count = Count(handlers);
  ReleaseHandlerList(handlers);
  return count > 0;
}

bool CanHandleEvent(TravikClass* handlerInterface, OrvexEngine_GameObject_o* go) {
  ObjectList* handlers = GetHandlerList();
  GetEventList(handlerInterface, go, handlers);
  const bool any = Count(handlers) != 0;
  ReleaseHandlerList(handlers);
  return any;
}

}  // namespace

void OrvexEngine_EventSystems_ExecuteEvents_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_EventSystems_ExecuteEvents_cctor_ResolveUsages();
  auto* statics = static_cast<Statics*>(method->klass->staticFields);
  auto* release = reinterpret_cast<OrvexEngine_Events_OrvexAction_1_System_Object_o*>(
      travik_object_new(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_releaseClass));
  release->methodPointer = reinterpret_cast<void*>(&OrvexEngine_EventSystems_ExecuteEvents_ReleaseHandlerList);
  release->method_ = const_cast<void*>(static_cast<const void*>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_releaseHandlers));
  release->invokeEntry = reinterpret_cast<void*>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_releaseHandlers->invoker);
  auto* pool = reinterpret_cast<HandlerPool*>(travik_object_new(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_poolClass));
  OrvexEngine_UI_ObjectPool_1_ctor_System_Object(pool, nullptr, release, OrvexEngine_EventSystems_ExecuteEvents_cctor_use_poolCtor);
  statics->s_HandlerListPool = reinterpret_cast<decltype(statics->s_HandlerListPool)>(pool);
  ObjectList* transforms = NewList(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_transformListClass);
  transforms->_items = travik_array_new(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_transformClass, 30);
  statics->s_InternalTransformList = reinterpret_cast<decltype(statics->s_InternalTransformList)>(transforms);
  // The seventeen kinds' functions, made once.
  statics->s_PointerEnterHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_PointerEnterHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerEnterHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerEnterHandlerCall);
  statics->s_PointerExitHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_PointerExitHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerExitHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerExitHandlerCall);
  statics->s_PointerDownHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_PointerDownHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerDownHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerDownHandlerCall);
  statics->s_PointerUpHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_PointerUpHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerUpHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerUpHandlerCall);
  statics->s_PointerClickHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_PointerClickHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerClickHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_pointerClickHandlerCall);
  statics->s_InitializePotentialDrag = NewFunction<std::remove_pointer_t<decltype(statics->s_InitializePotentialDrag)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_initializePotentialDragClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_initializePotentialDragCall);
  statics->s_BeginDragHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_BeginDragHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_beginDragHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_beginDragHandlerCall);
  statics->s_DragHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_DragHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_dragHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_dragHandlerCall);
  statics->s_EndDragHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_EndDragHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_endDragHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_endDragHandlerCall);
  statics->s_DropHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_DropHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_dropHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_dropHandlerCall);
  statics->s_ScrollHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_ScrollHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_scrollHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_scrollHandlerCall);
  statics->s_UpdateSelectedHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_UpdateSelectedHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_updateSelectedHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_updateSelectedHandlerCall);
  statics->s_SelectHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_SelectHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_selectHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_selectHandlerCall);
  statics->s_DeselectHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_DeselectHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_deselectHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_deselectHandlerCall);
  statics->s_MoveHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_MoveHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_moveHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_moveHandlerCall);
  statics->s_SubmitHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_SubmitHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_submitHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_submitHandlerCall);
  statics->s_CancelHandler = NewFunction<std::remove_pointer_t<decltype(statics->s_CancelHandler)>>(OrvexEngine_EventSystems_ExecuteEvents_cctor_use_cancelHandlerClass,
      OrvexEngine_EventSystems_ExecuteEvents_cctor_use_cancelHandlerCall);
}

void OrvexEngine_EventSystems_ExecuteEvents_ReleaseHandlerList(TravikObject*,
                                                              System_Collections_Generic_List_1_OrvexEngine_EventSystems_IEventSystemHandler_o* list,
                                                              const MethodInfo*) {
  if (list == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  Clear(AsObjectList(list));
}

TravikObject* OrvexEngine_EventSystems_ExecuteEvents_ValidateEventData_System_Object(TravikObject*,
                                                                                    OrvexEngine_EventSystems_BaseEventData_o* data,
                                                                                    const MethodInfo* method) {
  return ValidateAs(TypeArgumentClass(method), data);
}

bool OrvexEngine_EventSystems_ExecuteEvents_ShouldSendToComponent_System_Object(TravikObject*, OrvexEngine_Component_o* component,
                                                                               const MethodInfo* method) {
  return ShouldSendTo(TypeArgumentClass(method), component);
}

void OrvexEngine_EventSystems_ExecuteEvents_GetEventList_System_Object(
    TravikObject*, OrvexEngine_GameObject_o* go, System_Collections_Generic_List_1_OrvexEngine_EventSystems_IEventSystemHandler_o* results,
    const MethodInfo* method) {
  GetEventList(TypeArgumentClass(method), go, AsObjectList(results));
}

bool OrvexEngine_EventSystems_ExecuteEvents_Execute_System_Object(TravikObject*, OrvexEngine_GameObject_o* target,
                                                                 OrvexEngine_EventSystems_BaseEventData_o* eventData, Function* functor,
                                                                 const MethodInfo* method) {
  return Execute(TypeArgumentClass(method), target, eventData, functor);
}

bool OrvexEngine_EventSystems_ExecuteEvents_CanHandleEvent_System_Object(TravikObject*, OrvexEngine_GameObject_o* go,
                                                                        const MethodInfo* method) {
  return CanHandleEvent(TypeArgumentClass(method), go);
}

// The root's transform, then each parent up to the top.
void OrvexEngine_EventSystems_ExecuteEvents_GetEventChain(TravikObject*, OrvexEngine_GameObject_o* root,
                                                         System_Collections_Generic_List_1_OrvexEngine_Transform_o* eventChain,
                                                         const MethodInfo*) {
  if (eventChain == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  ObjectList* chain = AsObjectList(eventChain);
  Clear(chain);
  if (!IsAlive(root)) return;
  for (OrvexEngine_Transform_o* t = OrvexEngine_GameObject_get_transform(root, nullptr); IsAlive(t);
       t = OrvexEngine_Transform_get_parent(t, nullptr))
    Add(chain, reinterpret_cast<TravikObject*>(t));
}

// One shared chain list serves every walk. A walk started from inside a handler of another refills it,
// but handlers run only at the level that ends the outer walk, whose object is taken before they run, so
// the outer walk never reads the refilled list.
namespace {
OrvexEngine_GameObject_o* WalkHierarchy(TravikClass* handlerInterface, OrvexEngine_GameObject_o* root,
                                        OrvexEngine_EventSystems_BaseEventData_o* eventData, Function* callbackFunction) {
  auto* chain = ExecuteEventsStatics()->s_InternalTransformList;
  OrvexEngine_EventSystems_ExecuteEvents_GetEventChain(nullptr, root, chain, nullptr);
  ObjectList* transforms = AsObjectList(chain);
  for (int32_t i = 0; i < Count(transforms); ++i) {
    OrvexEngine_GameObject_o* go =
        OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(At(transforms, i)), nullptr);
    if (Execute(handlerInterface, go, eventData, callbackFunction)) return go;
  }
  return nullptr;
}

OrvexEngine_GameObject_o* HandlerUpFrom(TravikClass* handlerInterface, OrvexEngine_GameObject_o* root) {
  if (!IsAlive(root)) return nullptr;
  for (OrvexEngine_Transform_o* t = OrvexEngine_GameObject_get_transform(root, nullptr); IsAlive(t);
       t = OrvexEngine_Transform_get_parent(t, nullptr)) {
    OrvexEngine_GameObject_o* go = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(t), nullptr);
    if (CanHandleEvent(handlerInterface, go)) return go;
  }
  return nullptr;
}
}  // namespace

OrvexEngine_GameObject_o* OrvexEngine_EventSystems_ExecuteEvents_ExecuteHierarchy_System_Object(
    TravikObject*, OrvexEngine_GameObject_o* root, OrvexEngine_EventSystems_BaseEventData_o* eventData, Function* callbackFunction,
    const MethodInfo* method) {
  return WalkHierarchy(TypeArgumentClass(method), root, eventData, callbackFunction);
}

OrvexEngine_GameObject_o* OrvexEngine_EventSystems_ExecuteEvents_GetEventHandler_System_Object(TravikObject*, OrvexEngine_GameObject_o* root,
                                                                                              const MethodInfo* method) {
  return HandlerUpFrom(TypeArgumentClass(method), root);
}

// Each kind's function: the record checked against the kind's record type, then the kind's method.
void OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerEnter(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerEnter_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerEnter_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerEnter_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_pointerEnterHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_PointerEnterHandler) {
  return ExecuteEventsStatics()->s_PointerEnterHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerExit(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerExit_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerExit_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerExit_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_pointerExitHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_PointerExitHandler) {
  return ExecuteEventsStatics()->s_PointerExitHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerDown(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerDown_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerDown_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerDown_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_pointerDownHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_PointerDownHandler) {
  return ExecuteEventsStatics()->s_PointerDownHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerUp(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerUp_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerUp_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerUp_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_pointerUpHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_PointerUpHandler) {
  return ExecuteEventsStatics()->s_PointerUpHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerClick(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerClick_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerClick_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecutePointerClick_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_PointerClickHandler) {
  return ExecuteEventsStatics()->s_PointerClickHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteInitializePotentialDrag(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteInitializePotentialDrag_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteInitializePotentialDrag_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteInitializePotentialDrag_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_initializePotentialDrag(TravikObject*, const MethodInfo*) -> decltype(Statics::s_InitializePotentialDrag) {
  return ExecuteEventsStatics()->s_InitializePotentialDrag;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteBeginDrag(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteBeginDrag_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteBeginDrag_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteBeginDrag_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_beginDragHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_BeginDragHandler) {
  return ExecuteEventsStatics()->s_BeginDragHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrag(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrag_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrag_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrag_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_dragHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_DragHandler) {
  return ExecuteEventsStatics()->s_DragHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteEndDrag(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteEndDrag_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteEndDrag_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteEndDrag_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_endDragHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_EndDragHandler) {
  return ExecuteEventsStatics()->s_EndDragHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrop(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrop_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrop_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteDrop_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_dropHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_DropHandler) {
  return ExecuteEventsStatics()->s_DropHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteScroll(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteScroll_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteScroll_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteScroll_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_scrollHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_ScrollHandler) {
  return ExecuteEventsStatics()->s_ScrollHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteUpdateSelected(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteUpdateSelected_ResolveUsages();
  auto* record = reinterpret_cast<TravikObject*>(eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteUpdateSelected_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_updateSelectedHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_UpdateSelectedHandler) {
  return ExecuteEventsStatics()->s_UpdateSelectedHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteSelect(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteSelect_ResolveUsages();
  auto* record = reinterpret_cast<TravikObject*>(eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteSelect_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_selectHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_SelectHandler) {
  return ExecuteEventsStatics()->s_SelectHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteDeselect(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteDeselect_ResolveUsages();
  auto* record = reinterpret_cast<TravikObject*>(eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteDeselect_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_deselectHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_DeselectHandler) {
  return ExecuteEventsStatics()->s_DeselectHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteMove(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteMove_ResolveUsages();
  TravikObject* record = ValidateAs(OrvexEngine_EventSystems_ExecuteEvents_ExecuteMove_use_recordClass, eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteMove_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_moveHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_MoveHandler) {
  return ExecuteEventsStatics()->s_MoveHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteSubmit(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteSubmit_ResolveUsages();
  auto* record = reinterpret_cast<TravikObject*>(eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteSubmit_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_submitHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_SubmitHandler) {
  return ExecuteEventsStatics()->s_SubmitHandler;
}
void OrvexEngine_EventSystems_ExecuteEvents_ExecuteCancel(TravikObject*, TravikObject* handler, OrvexEngine_EventSystems_BaseEventData_o* eventData, const MethodInfo*) {
  OrvexEngine_EventSystems_ExecuteEvents_ExecuteCancel_ResolveUsages();
  auto* record = reinterpret_cast<TravikObject*>(eventData);
  CallHandler(handler, OrvexEngine_EventSystems_ExecuteEvents_ExecuteCancel_use_call, record);
}
auto OrvexEngine_EventSystems_ExecuteEvents_get_cancelHandler(TravikObject*, const MethodInfo*) -> decltype(Statics::s_CancelHandler) {
  return ExecuteEventsStatics()->s_CancelHandler;
}

bool orvex_engine::ui::ExecuteKind(TravikClass* handlerInterface, OrvexEngine_GameObject_o* target,
                                   OrvexEngine_EventSystems_BaseEventData_o* eventData, void* function) {
  return Execute(handlerInterface, target, eventData, static_cast<Function*>(function));
}

OrvexEngine_GameObject_o* orvex_engine::ui::ExecuteHierarchyKind(TravikClass* handlerInterface, OrvexEngine_GameObject_o* root,
                                                                 OrvexEngine_EventSystems_BaseEventData_o* eventData, void* function) {
  return WalkHierarchy(handlerInterface, root, eventData, static_cast<Function*>(function));
}

OrvexEngine_GameObject_o* orvex_engine::ui::EventHandlerOf(TravikClass* handlerInterface, OrvexEngine_GameObject_o* root) {
  return HandlerUpFrom(handlerInterface, root);
}
