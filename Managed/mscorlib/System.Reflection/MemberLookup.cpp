// Lookups by name over the reflection calls: a type by its name, a method by name, binding flags and
// parameter types, and the delegate made from a method. The default binding rules are the class
// library's: every parameter must take its argument's type, an exact match wins over a looser one and,
// among equals, the most derived class's method (the first the member list gives).
#include <cstring>

#include "TravikApi.h"
#include "gc/GarbageCollector.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/Reflection.h"

namespace {

TravikObject* LookupObject(void* object) { return static_cast<TravikObject*>(object); }

const MethodInfo* LookupRecordOf(System_Reflection_MethodInfo_o* method) {
  return reinterpret_cast<const MethodInfo*>(reinterpret_cast<System_Reflection_MonoMethod_o*>(method)->methodRecord);
}

TravikClass* LookupClassOf(System_Type_o* type) { return travik_class_from_system_type(LookupObject(type)); }

// A parameter of `declared` type takes an argument of class `argument`: the same class, or (for
// reference parameters and the object, value-type and interface bases of a value) one it derives from.
bool ParameterTakes(const TravikType* declared, TravikClass* argument, bool* exact) {
  if (TravikTypeIsByRef(declared)) return false;
  TravikClass* parameter = travik_class_from_type(declared);
  if (parameter == argument) return true;
  *exact = false;
  if (travik_class_is_valuetype(parameter)) return false;
  return travik_class_is_subclass_of(argument, parameter, true) != 0;
}

}  // namespace


System_Type_o* System_Type_GetType(TravikObject*, TravikString* typeName, bool throwOnError, const MethodInfo*) {
  if (typeName == nullptr) travik::vm::Exception::RaiseArgumentNullException("TypeName");
  return System_Type_internal_from_name(nullptr, typeName, throwOnError, false, nullptr);
}

System_Type_o* System_Type_GetType_Name(TravikObject*, TravikString* typeName, const MethodInfo*) {
  return System_Type_GetType(nullptr, typeName, false, nullptr);
}

System_Reflection_MethodInfo_o* System_Type_GetMethod(System_Type_o* self, TravikString* name, int32_t bindingAttr,
                                                      System_Reflection_Binder_o* binder, TravikArray* types,
                                                      TravikArray* modifiers, const MethodInfo*) {
  System_Type_GetMethod_ResolveUsages();
  if (name == nullptr) travik::vm::Exception::RaiseArgumentNullException("name");
  if (types == nullptr) travik::vm::Exception::RaiseArgumentNullException("types");
  auto** argumentTypes = static_cast<System_Type_o**>(TravikArrayElements(types));
  for (uint32_t i = 0; i < types->length; ++i)
    if (argumentTypes[i] == nullptr) travik::vm::Exception::RaiseArgumentNullException("types");
  if (binder != nullptr)
    travik::vm::Exception::RaiseNotSupportedException("Only the default binder picks among methods.");
  (void)modifiers;  // the default rules do not look at them
  if (!travik_class_is_subclass_of(travik_object_get_class(LookupObject(self)), System_Type_GetMethod_use_monoTypeClass, false))
    return nullptr;
  TravikArray* candidates = System_MonoType_GetMethodsByName(reinterpret_cast<System_MonoType_o*>(self), name, bindingAttr,
                                                             false, self, nullptr);
  System_Reflection_MethodInfo_o* loose = nullptr;
  auto** methods = static_cast<System_Reflection_MethodInfo_o**>(TravikArrayElements(candidates));
  for (uint32_t m = 0; m < candidates->length; ++m) {
    const MethodInfo* record = LookupRecordOf(methods[m]);
    if (record->parameterCount != types->length) continue;
    bool exact = true;
    bool takes = true;
    for (uint32_t i = 0; takes && i < types->length; ++i)
      takes = ParameterTakes(record->parameters[i].parameterType, LookupClassOf(argumentTypes[i]), &exact);
    if (!takes) continue;
    if (exact) return methods[m];
    if (loose == nullptr) loose = methods[m];
  }
  return loose;
}

namespace {

// A delegate's parameter or result of class `given` where the method has `declared`: the same class, or
// a reference class the method's type accepts (for a result, the other way round).
bool DelegateTypeMatches(TravikClass* outer, TravikClass* inner) {
  if (outer == inner) return true;
  if (travik_class_is_valuetype(outer) || travik_class_is_valuetype(inner)) return false;
  return travik_class_is_subclass_of(outer, inner, true) != 0;
}

const MethodInfo* DelegateInvokeOf(TravikClass* delegateClass) {
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(delegateClass, &iterator))
    if (std::strcmp(method->name, "Invoke") == 0) return method;
  return nullptr;
}

bool DelegateBinds(const MethodInfo* invoke, const MethodInfo* method, TravikObject* target) {
  if (invoke == nullptr || invoke->parameterCount != method->parameterCount) return false;
  const bool isStatic = travik_method_is_instance(method) == 0;
  if (isStatic ? target != nullptr : (target == nullptr || !travik_class_is_subclass_of(target->klass, method->klass, true)))
    return false;
  for (uint32_t i = 0; i < method->parameterCount; ++i) {
    const TravikType* given = invoke->parameters[i].parameterType;
    const TravikType* declared = method->parameters[i].parameterType;
    if (TravikTypeIsByRef(given) != TravikTypeIsByRef(declared)) return false;
    if (!DelegateTypeMatches(travik_class_from_type(given), travik_class_from_type(declared))) return false;
  }
  const bool givenVoid = TravikTypeKind(invoke->returnType) == kTravikTypeVoid;
  const bool declaredVoid = TravikTypeKind(method->returnType) == kTravikTypeVoid;
  if (givenVoid || declaredVoid) return givenVoid == declaredVoid;
  return DelegateTypeMatches(travik_class_from_type(method->returnType), travik_class_from_type(invoke->returnType));
}

}  // namespace

System_Delegate_o* System_Delegate_CreateDelegate(TravikObject*, System_Type_o* type, TravikObject* firstArgument,
                                                  System_Reflection_MethodInfo_o* method_, bool throwOnBindFailure,
                                                  const MethodInfo*) {
  System_Delegate_CreateDelegate_ResolveUsages();
  if (type == nullptr) travik::vm::Exception::RaiseArgumentNullException("type");
  if (method_ == nullptr) travik::vm::Exception::RaiseArgumentNullException("method");
  TravikClass* delegateClass = LookupClassOf(type);
  if (delegateClass == nullptr || delegateClass->parent != System_Delegate_CreateDelegate_use_multicastClass)
    travik::vm::Exception::RaiseArgumentException("type", "type is not subclass of MulticastDelegate.");
  if (!travik_class_is_subclass_of(travik_object_get_class(LookupObject(method_)), System_Delegate_CreateDelegate_use_monoMethodClass,
                                   false))
    travik::vm::Exception::RaiseArgumentException("method", "method is not a runtime method.");
  const MethodInfo* method = LookupRecordOf(method_);
  if (!DelegateBinds(DelegateInvokeOf(delegateClass), method, firstArgument)) {
    if (!throwOnBindFailure) return nullptr;
    travik::vm::Exception::RaiseArgumentException(nullptr, "method arguments are incompatible");
  }
  // A virtual method bound to a target calls the target's own override.
  if (firstArgument != nullptr && (method->flags & 0x0040) != 0 && method->slot != 0xFFFF &&
      !travik_class_is_interface(method->klass)) {
    const MethodInfo* override = travik_object_get_virtual_method(firstArgument, method);
    if (override != nullptr) method = override;
  }
  auto* made = reinterpret_cast<System_MulticastDelegate_o*>(travik_object_new(delegateClass));
  made->methodPointer = reinterpret_cast<void*>(method->methodPointer);
  made->invokeEntry = reinterpret_cast<void*>(method->invoker);
  travik::gc::GarbageCollector::StoreReference(reinterpret_cast<void**>(&made->target), firstArgument);
  made->method_ = const_cast<void*>(static_cast<const void*>(method));
  return made;
}

System_Delegate_o* System_Delegate_CreateDelegate_Raising(TravikObject*, System_Type_o* type, TravikObject* firstArgument,
                                                          System_Reflection_MethodInfo_o* method_, const MethodInfo*) {
  return System_Delegate_CreateDelegate(nullptr, type, firstArgument, method_, true, nullptr);
}

System_Reflection_MethodInfo_o* System_Delegate_get_Method(System_Delegate_o* self, const MethodInfo*) {
  const auto* method = static_cast<const MethodInfo*>(self->method_);
  if (method == nullptr) return nullptr;
  return reinterpret_cast<System_Reflection_MethodInfo_o*>(travik::vm::Reflection::GetMethodObject(method, method->klass));
}

TravikObject* System_Delegate_get_Target(System_Delegate_o* self, const MethodInfo*) { return self->target; }

void System_Reflection_Binder_ctor(System_Reflection_Binder_o* self, const MethodInfo*) {
  System_Object_ctor(LookupObject(self), nullptr);
}
