#pragma once
// The type argument of a generic method's shared body for class types, and the typed cast after a
// non-generic lookup: what compiled generic code resolves through its instance's own context. Shared by
// the engine assembly's generic forms and the UI assembly's event execution.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TravikApi.h"
#include "TravikRecords.h"
#include "vm/Exception.h"

namespace orvex_engine {

// The class of a generic method's one type argument (the shared body for class types gets it here).
inline TravikClass* TypeArgumentClass(const MethodInfo* method) {
  if (method == nullptr || method->genericMethod == nullptr || method->genericMethod->context.methodInstantiation == nullptr)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ExecutionEngineException", "no type argument"));
  return travik_class_from_type(method->genericMethod->context.methodInstantiation->arguments[0]);
}

namespace generic_detail {

// Compiled code resolves a generic instance's type argument once, in the instance's own context; this
// stands in for that context: the type object of each instance met, found through a small table by its
// method record. Records are never replaced in place, so a reader sees a whole one or none; type
// objects live as long as the process.
struct TypeOfInstance {
  const MethodInfo* method;
  TravikObject* type;
};
constexpr size_t kTypeSlots = 64;
inline std::atomic<const TypeOfInstance*> gTypeSlots[kTypeSlots];
inline std::mutex gTypeSlotsMutex;
inline std::vector<std::unique_ptr<TypeOfInstance>> gTypeRecords;

inline std::atomic<const TypeOfInstance*>& TypeSlotOf(const MethodInfo* method) {
  return gTypeSlots[(reinterpret_cast<uintptr_t>(method) >> 4) % kTypeSlots];
}

[[gnu::noinline]] inline TravikObject* ResolveTypeArgument(const MethodInfo* method) {
  std::atomic<const TypeOfInstance*>& slot = TypeSlotOf(method);
  TypeArgumentClass(method);  // refuses a record without a type argument
  std::lock_guard<std::mutex> lock(gTypeSlotsMutex);
  const TypeOfInstance* record = nullptr;
  for (const std::unique_ptr<TypeOfInstance>& r : gTypeRecords)
    if (r->method == method) record = r.get();
  if (record == nullptr) {
    gTypeRecords.push_back(std::make_unique<TypeOfInstance>(
        TypeOfInstance{method, travik_type_get_object(method->genericMethod->context.methodInstantiation->arguments[0])}));
    record = gTypeRecords.back().get();
  }
  slot.store(record, std::memory_order_release);
  return record->type;
}

}  // namespace generic_detail

// The type object (System.Type) of a generic method's one type argument.
template <class TypeObject = TravikObject>
inline TypeObject* TypeArgument(const MethodInfo* method) {
  const generic_detail::TypeOfInstance* known = generic_detail::TypeSlotOf(method).load(std::memory_order_acquire);
  if (known != nullptr && known->method == method) [[likely]]
    return reinterpret_cast<TypeObject*>(known->type);
  return reinterpret_cast<TypeObject*>(generic_detail::ResolveTypeArgument(method));
}

// The class a field of klass (or of a class it derives from) holds: in a generic instance, what the
// field's type names for its arguments.
inline TravikClass* FieldClass(TravikClass* klass, const char* name) {
  for (TravikClass* k = klass; k != nullptr; k = travik_class_get_parent(k))
    if (FieldInfo* field = travik_class_get_field_from_name(k, name)) return travik_class_from_type(field->type);
  return nullptr;
}

// True when object is a non-null instance of klass, a class derived from it or, for an interface, a
// class implementing it.
inline bool IsAssignableInstance(const TravikObject* object, TravikClass* klass) {
  return object != nullptr && travik_class_is_subclass_of(travik_object_get_class(const_cast<TravikObject*>(object)), klass, true);
}

// The runtime's invalid-cast error, naming the object's class and the wanted one.
[[noreturn]] inline void RaiseInvalidCast(const TravikObject* object, TravikClass* wanted) {
  std::string message = std::string("Unable to cast object of type '") +
                        travik_class_get_name(travik_object_get_class(const_cast<TravikObject*>(object))) + "' to type '" +
                        travik_class_get_name(wanted) + "'.";
  travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidCastException", message.c_str()));
}

// A lookup's result as a T: null stays null, a T passes, anything else is an invalid cast.
inline TravikObject* TypedCast(TravikObject* result, TravikClass* wanted) {
  if (result == nullptr || IsAssignableInstance(result, wanted)) return result;
  RaiseInvalidCast(result, wanted);
}

}  // namespace orvex_engine
