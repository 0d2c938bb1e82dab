#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Image.h"
#include "vm/Method.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

namespace travik {
namespace vm {

namespace {

void ClearSlot(TravikException** exception) {
  if (exception != nullptr) *exception = nullptr;
}

void StoreSlot(TravikException** exception, const TravikExceptionWrapper& wrapper) {
  if (exception != nullptr) *exception = wrapper.exception;
}

// Calls the invoker and boxes what it returns; managed exceptions pass on to the caller.
TravikObject* CallAndBox(const MethodInfo* method, void* instance, void** args) {
  const TravikType* returnType = method->returnType;
  if (returnType == nullptr || TravikTypeKind(returnType) == kTravikTypeVoid) {
    method->invoker(method->methodPointer, method, instance, args, nullptr);
    return nullptr;
  }
  TravikClass* returnClass = Class::FromType(returnType);
  // Set up before its bits are read: another thread may be setting the class up, writing them.
  if (returnClass != nullptr && !TravikTypeIsByRef(returnType)) Class::Init(returnClass);
  const bool reference = TravikTypeIsByRef(returnType) || returnClass == nullptr || !Class::IsValueType(returnClass);
  if (reference) {
    void* value = nullptr;
    method->invoker(method->methodPointer, method, instance, args, &value);
    return static_cast<TravikObject*>(value);
  }
  std::vector<uint64_t> buffer((static_cast<size_t>(Class::GetValueSize(returnClass)) + 7) / 8 + 1, 0);
  method->invoker(method->methodPointer, method, instance, args, buffer.data());
  return Object::Box(returnClass, buffer.data());
}

TravikClass* PointerClass() {
  static TravikClass* klass = nullptr;
  static std::once_flag once;
  std::call_once(once, [] { klass = Class::FromName(Image::GetCorlib(), "System.Reflection", "Pointer"); });
  return klass;
}

}  // namespace

const MethodInfo* Runtime::RaiseIfNoAotCode(const MethodInfo* method) {
  if (method->methodPointer != nullptr) return method;
  const std::string name = method->klass != nullptr ? Method::GetFullName(method) : std::string(method->name);
  Exception::RaiseExecutionEngineException(
      utils::StringUtils::Printf("Attempting to call method '%s' for which no ahead of time (AOT) code was generated.",
                                 name.c_str())
          .c_str());
}

TravikObject* Runtime::Invoke(const MethodInfo* method, void* instance, void** args, TravikException** exception) {
  ClearSlot(exception);
  try {
    RaiseIfNoAotCode(method);
    return CallAndBox(method, instance, args);
  } catch (const TravikExceptionWrapper& wrapper) {
    StoreSlot(exception, wrapper);
    return nullptr;
  }
}

TravikObject* Runtime::InvokeArray(const MethodInfo* method, void* instance, TravikObject** objects, int count,
                                   TravikException** exception) {
  std::vector<void*> pointers(static_cast<size_t>(count > 0 ? count : 0));
  // Zeroed values for null struct arguments and the unboxed Nullables, alive until the call returns.
  std::vector<std::vector<uint64_t>> buffers;
  std::vector<int> nullableByRef;
  buffers.reserve(pointers.size());
  for (int i = 0; objects != nullptr && i < count && i < method->parameterCount; ++i) {
    const TravikType* type = method->parameters[i].parameterType;
    TravikClass* klass = Class::FromType(type);
    Class::Init(klass);
    const bool byRef = TravikTypeIsByRef(type);
    if (Class::IsValueType(klass)) {
      const size_t words = (static_cast<size_t>(Class::GetValueSize(klass)) + 7) / 8 + 1;
      if (Class::IsNullable(klass)) {
        buffers.emplace_back(words, 0);
        Object::NullableInit(buffers.back().data(), objects[i], klass);
        pointers[i] = buffers.back().data();
        if (byRef) nullableByRef.push_back(i);
      } else if (byRef) {
        if (objects[i] == nullptr) objects[i] = Object::New(klass);
        pointers[i] = Object::Unbox(objects[i]);
      } else if (objects[i] != nullptr) {
        pointers[i] = Object::Unbox(objects[i]);
      } else {
        buffers.emplace_back(words, 0);
        pointers[i] = buffers.back().data();
      }
    } else {
      pointers[i] = byRef ? static_cast<void*>(&objects[i]) : static_cast<void*>(objects[i]);
    }
  }
  void** args = objects != nullptr ? pointers.data() : nullptr;

  TravikObject* result = nullptr;
  TravikClass* declaring = method->klass;
  const bool constructor = strcmp(method->name, ".ctor") == 0 && declaring != nullptr &&
                           !(strcmp(declaring->name, "String") == 0 && strcmp(declaring->namespaceName, "System") == 0);
  ClearSlot(exception);
  if (constructor) {
    TravikObject* target = instance != nullptr ? nullptr : Object::New(declaring);
    try {
      RaiseIfNoAotCode(method);
      if (target != nullptr) {
        void* self = Class::IsValueType(declaring) ? Object::Unbox(target) : static_cast<void*>(target);
        method->invoker(method->methodPointer, method, self, args, nullptr);
      } else {
        method->invoker(method->methodPointer, method, instance, args, nullptr);
      }
    } catch (const TravikExceptionWrapper& wrapper) {
      StoreSlot(exception, wrapper);
    }
    result = target != nullptr ? target : Object::Box(declaring, Class::IsValueType(declaring) ? instance : &instance);
  } else {
    try {
      RaiseIfNoAotCode(method);
      result = CallAndBox(method, instance, args);
    } catch (const TravikExceptionWrapper& wrapper) {
      StoreSlot(exception, wrapper);
      result = nullptr;
    }
  }

  for (int i : nullableByRef) objects[i] = Object::Box(Class::FromType(method->parameters[i].parameterType), pointers[i]);

  if (method->returnType != nullptr && TravikTypeKind(method->returnType) == kTravikTypePtr && result != nullptr &&
      PointerClass() != nullptr) {
    // The invoker boxed the raw pointer as a native integer; reflection hands out a Pointer instead.
    TravikObject* pointer = Object::New(PointerClass());
    memcpy(Object::Unbox(pointer), Object::Unbox(result), sizeof(void*));
    result = pointer;
  }
  return result;
}

TravikObject* Runtime::InvokeWithArgumentArray(const MethodInfo* method, void* instance, TravikArray* args,
                                               TravikException** exception) {
  if (args == nullptr) return InvokeArray(method, instance, nullptr, 0, exception);
  return InvokeArray(method, instance, static_cast<TravikObject**>(Array::GetFirstElementAddress(args)),
                     static_cast<int>(Array::GetLength(args)), exception);
}

void Runtime::ObjectInitException(TravikObject* object, TravikException** exception) {
  const MethodInfo* constructor = Class::GetMethodFromName(object->klass, ".ctor", 0);
  void* self = Class::IsValueType(object->klass) ? Object::Unbox(object) : static_cast<void*>(object);
  ClearSlot(exception);
  try {
    if (constructor == nullptr) return;
    RaiseIfNoAotCode(constructor);
    constructor->invoker(constructor->methodPointer, constructor, self, nullptr, nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    StoreSlot(exception, wrapper);
  }
}

void Runtime::ObjectInit(TravikObject* object) { ObjectInitException(object, nullptr); }

TravikObject* Runtime::DelegateInvoke(TravikObject* delegate, void** args, TravikException** exception) {
  const MethodInfo* invoke = Class::GetMethodFromName(delegate->klass, "Invoke", -1);
  ClearSlot(exception);
  try {
    if (invoke == nullptr) return nullptr;
    RaiseIfNoAotCode(invoke);
    return CallAndBox(invoke, delegate, args);
  } catch (const TravikExceptionWrapper& wrapper) {
    StoreSlot(exception, wrapper);
    return nullptr;
  }
}

void Runtime::UnhandledException(TravikException* exception) {
  TravikDomain* domain = Domain::GetCurrent();
  if (domain->domainObject == nullptr) return;
  FieldInfo* field = Class::GetFieldFromName(domain->domainObject->klass, "UnhandledException");
  if (field == nullptr) return;
  if (exception->klass == g_CoreClasses.passedOverExceptionClass) return;
  TravikObject* handler = nullptr;
  memcpy(&handler, reinterpret_cast<char*>(domain->domainObject) + field->offset, sizeof(handler));
  if (handler == nullptr) return;
  InvokeUnhandledExceptionHandler(handler, exception);
}

}  // namespace vm
}  // namespace travik
