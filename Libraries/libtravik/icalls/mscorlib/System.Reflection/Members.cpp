/*
 * Serves reflection over fields, methods, properties and events: it takes the runtime record out
 * of a managed member object or raw handle, reads or acts on it, and wraps the answer in managed
 * objects. Two classes matter throughout, the one that declares a member and the one it was
 * reflected through, and the lookups carry both. Setting a field and invoking a method work on raw
 * memory, so targets and values are checked against their classes before bytes are copied or code
 * is run. Generic methods move between a definition and its instances through shared helpers. No
 * state is held here between calls.
 */
#include "icalls/mscorlib/System.Reflection/Members.h"

#include <cstring>
#include <string>
#include <vector>

#include "icalls/ReflectionSupport.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/GenericClass.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"
#include "vm/Method.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/Runtime.h"
#include "vm/String.h"
#include "vm/Type.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Reflection {

namespace {

// ECMA-335 method attribute bits, tested in get_base_definition. Flags of 0x0040 alone mark a
// virtual method that may override an inherited one; 0x0140 marks one that starts a slot of its
// own.
const uint16_t kMethodVirtual = 0x0040;
const uint16_t kMethodNewSlot = 0x0100;
// A method with this slot number has no entry in a virtual table, so it must not be used as an
// index.
const uint16_t kNoSlot = 0xFFFF;
const char kNotSupportedReason[] = "\"This icall is not supported by travik.\"";

// The record type is written ::FieldInfo because plain FieldInfo names the class of this
// namespace. Callers that need just the field pass null for reflectedClass.
const ::FieldInfo* FieldOf(TravikObject* fieldObject, TravikClass** reflectedClass) {
  if (fieldObject == nullptr) vm::Exception::RaiseNullReferenceException();
  return vm::Reflection::GetFieldRecord(fieldObject, reflectedClass);
}

// Raises for a null object, so the methods below can read the record at once. The reflected type
// is not asked for.
const MethodInfo* MethodOf(TravikObject* methodObject) {
  if (methodObject == nullptr) vm::Exception::RaiseNullReferenceException();
  return vm::Reflection::GetMethodRecord(methodObject, nullptr);
}

std::string FullName(const TravikType* type) { return vm::Type::GetName(type, vm::Type::kNameFormatFullName); }

std::string FullName(const TravikClass* klass) { return FullName(klass->byValueType); }

// A field's storage: the class's static data (after its static constructor) or the object's data.
char* FieldAddress(const ::FieldInfo* field, TravikObject* obj) {
  // An instance field's offset means something only inside an object of its declaring class or a
  // subclass. Without these checks the address would fall in unrelated memory.
  if (vm::Field::IsInstance(field)) {
    if (obj == nullptr) vm::Exception::Raise(vm::Exception::GetTargetException("Non-static field requires a target"));
    if (vm::Object::IsInst(obj, field->parent) == nullptr)
      vm::Exception::RaiseArgumentException("obj", "The object is not an instance of the field's declaring type.");
    return reinterpret_cast<char*>(obj) + field->offset;
  }
  // Initialisation comes before staticFields is read. The static constructor runs before the
  // address is handed out, so that a value stored through it is not overwritten by a constructor
  // running later.
  vm::Class::Init(field->parent);
  vm::Runtime::RunStaticConstructor(field->parent);
  return static_cast<char*>(field->parent->staticFields) + field->offset;
}

// The class of a generic instance's definition, or the class itself.
const TravikClass* GenericDefinitionOrSelf(const TravikClass* klass) {
  // For List<int> and List<string> alike this gives List<>, which lets two instances of one
  // generic class compare as equal.
  return klass->genericClass != nullptr ? vm::Class::GetGenericTypeDefinition(klass->genericClass) : klass;
}

// The definition a method instance was made from, or the method itself.
const MethodInfo* MethodDefinitionOf(const MethodInfo* method) {
  // An inflated method may have no genericMethod record, so both tests are needed before the
  // pointer is followed. Such a method is returned as it is.
  return vm::Method::IsInflated(method) && method->genericMethod != nullptr ? method->genericMethod->methodDefinition
                                                                            : method;
}

// Null means there is no method-level argument list. Callers test the pointer and the count before
// reading arguments.
const TravikGenericInst* MethodArgumentsOf(const MethodInfo* method) {
  return vm::Method::IsInflated(method) && method->genericMethod != nullptr
             ? method->genericMethod->context.methodInstantiation
             : nullptr;
}

int32_t UnboxedInt32(TravikObject* boxed, TravikClass* int32Class) {
  // The class must be exactly Int32: a boxed Int64 is refused, not cut down to its first four
  // bytes.
  if (boxed == nullptr || boxed->klass != int32Class)
    vm::Exception::RaiseArgumentException("parameters", "An array constructor takes boxed 32-bit integers.");
  int32_t value;
  memcpy(&value, vm::Object::Unbox(boxed), sizeof(value));
  return value;
}

// Reflection invoke unboxes each argument as its parameter's type, so one of another class would be read
// as bytes it does not have.
void CheckArguments(const MethodInfo* method, TravikArray* params) {
  // The array must hold at least parameterCount elements. InternalInvoke compares the two counts
  // before it calls this.
  TravikObject** elements = static_cast<TravikObject**>(TravikArrayElements(params));
  for (uint8_t i = 0; i < method->parameterCount; ++i) {
    // A null argument has no class to compare and passes this check.
    if (elements[i] == nullptr) continue;
    TravikClass* parameterClass = vm::Class::FromType(method->parameters[i].parameterType);
    if (parameterClass == nullptr || vm::Class::IsAssignableFrom(parameterClass, elements[i]->klass)) continue;
    const std::string message = "Object of type '" + FullName(elements[i]->klass) +
                                "' cannot be converted to type '" + FullName(parameterClass) + "'.";
    vm::Exception::RaiseArgumentException("parameters", message.c_str());
  }
}

// A property or event can lack an accessor; null then stands for it in the managed record.
TravikObject* MethodObjectOrNull(const MethodInfo* method, TravikClass* reflectedClass) {
  return method != nullptr ? vm::Reflection::GetMethodObject(method, reflectedClass) : nullptr;
}

}  // namespace

TravikObject* FieldInfo::internal_from_handle_type(intptr_t fieldHandle, intptr_t typeHandle) {
  const ::FieldInfo* field = reinterpret_cast<const ::FieldInfo*>(fieldHandle);
  if (field == nullptr) vm::Exception::RaiseArgumentNullException("handle");
  // With no type handle, the field is reflected through the class that declares it.
  if (typeHandle == 0) return vm::Reflection::GetFieldObject(field->parent, field);
  TravikClass* klass = vm::Class::FromType(reinterpret_cast<const TravikType*>(typeHandle));
  // The given class must be the declaring class or derive from it. A field declared in Base can be
  // asked for through Derived; an unrelated class gives null, not an exception.
  if (klass != field->parent && !vm::Class::HasParent(klass, field->parent)) return nullptr;
  return vm::Reflection::GetFieldObject(klass, field);
}

TravikObject* MonoField::GetParentType(TravikObject* self, bool declaring) {
  TravikClass* reflected = nullptr;
  const ::FieldInfo* field = FieldOf(self, &reflected);
  // For a field declared in Base but obtained from Derived, declaring gives Base and otherwise
  // Derived is returned.
  return TypeObjectOfClass(declaring ? field->parent : reflected);
}

int32_t MonoField::GetFieldOffset(TravikObject* self) {
  // The record counts from the start of the object, while the caller wants the distance from the
  // first byte of data. With a 16-byte object header, a stored offset of 24 is reported as 8.
  return FieldOf(self, nullptr)->offset - static_cast<int32_t>(sizeof(TravikObject));
}

TravikObject* MonoField::GetValueInternal(TravikObject* self, TravikObject* obj) {
  const ::FieldInfo* field = FieldOf(self, nullptr);
  // FieldAddress is called for the exceptions it raises and its result is dropped. Static fields
  // and constants need no target and go straight to GetValueObject.
  if (vm::Field::IsInstance(field)) FieldAddress(field, obj);  // the target checks
  return vm::Field::GetValueObject(field, obj);
}

// The value is checked first, then the kind of field, then the target, and memory is written last,
// so a call that raises leaves the field unchanged. What is copied depends on the field: a
// reference, a Nullable or a plain value.
void MonoField::SetValueInternal(TravikObject* fieldObject, TravikObject* obj, TravikObject* value) {
  const ::FieldInfo* field = FieldOf(fieldObject, nullptr);
  TravikClass* fieldClass = vm::Class::FromType(field->type);
  vm::Class::Init(fieldClass);
  // A boxed Nullable is a boxed value of its argument.
  TravikClass* accepted = vm::Class::IsNullable(fieldClass) ? vm::Class::GetNullableArgument(fieldClass) : fieldClass;
  // Null passes for every field type; the branches below turn it into a null reference, an empty
  // Nullable or a zeroed value.
  if (value != nullptr && !vm::Class::IsAssignableFrom(accepted, value->klass)) {
    const std::string message = "Object of type '" + FullName(value->klass) + "' cannot be converted to type '" +
                                FullName(field->type) + "'.";
    vm::Exception::RaiseArgumentException("value", message.c_str());
  }
  // A constant has no storage, and a thread-static field's storage is not at a class offset.
  if ((TravikTypeAttributes(field->type) & kTravikFieldLiteral) != 0)
    vm::Exception::Raise(vm::Exception::Get("System", "FieldAccessException", "Cannot set a constant field."));
  if (vm::Field::IsThreadStatic(field))
    vm::Exception::RaiseNotSupportedException("Thread-static fields cannot be set through reflection.");
  char* slot = FieldAddress(field, obj);
  // For a reference field the pointer itself is stored, so sizeof(value) is the pointer's width
  // and not the object's size.
  if (!vm::Class::IsValueType(fieldClass)) {
    memcpy(slot, &value, sizeof(value));
    return;
  }
  // This branch must come before the plain value copy. The boxed value holds just the argument's
  // bytes, so copying the full Nullable size would read past its end.
  if (vm::Class::IsNullable(fieldClass)) {
    TravikClass* argument = vm::Class::GetNullableArgument(fieldClass);
    // instanceSize includes the object header, which is not part of the value stored in a field.
    const int32_t argumentSize = static_cast<int32_t>(argument->instanceSize - sizeof(TravikObject));
    if (value != nullptr) memcpy(slot, vm::Object::Unbox(value), static_cast<size_t>(argumentSize));
    // The flag byte sits right after the argument. For Nullable<int>, bytes 0 to 3 hold the number
    // and byte 4 becomes 1; null sets byte 4 to 0 and leaves the old number in place.
    slot[argumentSize] = value != nullptr ? 1 : 0;
    return;
  }
  // The boxed value and the field share this size once the header is taken off. Null fills it with
  // zeros, so an int field becomes 0.
  const size_t size = fieldClass->instanceSize - sizeof(TravikObject);
  if (value != nullptr)
    memcpy(slot, vm::Object::Unbox(value), size);
  else
    memset(slot, 0, size);
}

TravikObject* MethodBase::GetMethodFromHandleInternalType(intptr_t methodHandle, intptr_t typeHandle) {
  const MethodInfo* method = reinterpret_cast<const MethodInfo*>(methodHandle);
  if (method == nullptr) vm::Exception::RaiseArgumentNullException("handle");
  if (typeHandle == 0) return vm::Reflection::GetMethodObject(method, method->klass);
  TravikClass* klass = vm::Class::FromType(reinterpret_cast<const TravikType*>(typeHandle));
  // Generic definitions are compared, not the classes themselves, so a method of List<int> is
  // accepted with a handle for List<string>. A subclass does not match here, unlike in
  // internal_from_handle_type, and gives null.
  if (GenericDefinitionOrSelf(method->klass) != GenericDefinitionOrSelf(klass)) return nullptr;
  return vm::Reflection::GetMethodObject(method, klass);
}

TravikString* MonoMethod::get_name(TravikObject* self) {
  TravikString* name = vm::String::New(MethodOf(self)->name);
  // The new string is also handed to the runtime together with the method object, besides being
  // returned.
  vm::Reflection::SetMethodName(self, name);
  return name;
}

bool MonoMethod::get_IsGenericMethodDefinition(TravikObject* self) { return vm::Method::IsGeneric(MethodOf(self)); }

// True for the definition Foo<T> and for its instance Foo<int>. A plain method of List<int> gives
// false, because its class has type arguments but the method has none.
bool MonoMethod::get_IsGenericMethod(TravikObject* self) {
  const MethodInfo* method = MethodOf(self);
  if (vm::Method::IsGeneric(method)) return true;
  const TravikGenericInst* arguments = MethodArgumentsOf(method);
  return arguments != nullptr && arguments->argumentCount > 0;
}

TravikArray* MonoMethod::GetGenericArguments(TravikObject* self) {
  const MethodInfo* method = MethodOf(self);
  std::vector<TravikObject*> types;
  const TravikGenericInst* arguments = MethodArgumentsOf(method);
  // An instance lists its actual arguments, so Foo<int> gives Int32. The other branch lists the
  // definition's type parameters, T for Foo<T>, and a method that is not generic ends with an
  // empty array.
  if (arguments != nullptr && arguments->argumentCount > 0) {
    for (uint32_t i = 0; i < arguments->argumentCount; ++i) types.push_back(vm::Reflection::GetTypeObject(arguments->arguments[i]));
  } else {
    const MethodInfo* definition = MethodDefinitionOf(method);
    const TravikGenericContainer* container = vm::Method::IsGeneric(definition) ? definition->genericContainer : nullptr;
    for (int32_t i = 0; container != nullptr && i < container->argumentCount; ++i)
      types.push_back(TypeObjectOfClass(vm::Class::FromGenericParameter(vm::GenericContainer::GetGenericParameter(container, i))));
  }
  return NewObjectArray("System", "Type", types);
}

TravikObject* MonoMethod::GetDllImportAttribute(intptr_t) {
  TravikClass* attributeClass = CorlibClass("System.Runtime.InteropServices", "DllImportAttribute");
  return attributeClass != nullptr ? vm::Object::New(attributeClass) : nullptr;
}

TravikObject* MonoMethod::get_base_definition(TravikObject* self) {
  const MethodInfo* method = MethodOf(self);
  TravikClass* declaring = method->klass;
  // Each of these cases has no earlier definition to find: interface methods, methods that are not
  // virtual, those that open a new slot and those without a slot.
  if (declaring == nullptr || vm::Class::IsInterface(declaring) || (method->flags & kMethodVirtual) == 0 ||
      (method->flags & kMethodNewSlot) != 0 || method->slot == kNoSlot)
    return self;
  TravikClass* topmost = nullptr;
  // Walks up while the parent's table still contains the slot. If C overrides slot 5, its parent B
  // has 6 entries and B's parent A has 4, B passes the test (6 > 5), A stops the loop (4 <= 5),
  // and topmost is B.
  for (TravikClass* parent = declaring->parent; parent != nullptr; parent = parent->parent) {
    // The parent must be initialised before its table size and entries are read.
    vm::Class::Init(parent);
    // Derived tables extend those of their parents, so once the slot is missing, no class further
    // up can have it.
    if (parent->virtualTableCount <= method->slot) break;
    topmost = parent;
  }
  if (topmost == nullptr) return self;
  const MethodInfo* base = topmost->vtable[method->slot].method;
  // The table entry can be empty. The class's own method list is then searched for the method that
  // carries the same slot number.
  if (base == nullptr) {
    void* iterator = nullptr;
    while (const MethodInfo* candidate = vm::Class::GetMethods(topmost, &iterator))
      if (candidate->slot == method->slot) {
        base = candidate;
        break;
      }
  }
  // When neither search finds a method, the method object passed in is the answer, so the caller
  // does not get null.
  return base != nullptr ? vm::Reflection::GetMethodObject(base, topmost) : self;
}

// The target is checked and the override picked before arguments are counted, so every later test
// sees the method that will run. A target of the wrong class or a wrong argument count returns
// null, while a missing target or an argument of the wrong type raises.
TravikObject* MonoMethod::InternalInvoke(TravikObject* self, TravikObject* obj, TravikArray* params,
                                         TravikObject** exc) {
  const MethodInfo* method = MethodOf(self);
  if (exc != nullptr) *exc = nullptr;
  if (vm::Method::IsInstance(method)) {
    if (obj != nullptr) {
      // Virtual dispatch reads the target's class, so an object of a foreign class is turned away
      // first.
      if (vm::Object::IsInst(obj, method->klass) == nullptr) return nullptr;
      method = vm::Object::GetVirtualMethod(obj, method);
      if (method == nullptr) return nullptr;
    } else if (strcmp(method->name, ".ctor") != 0) {
      vm::Exception::Raise(vm::Exception::GetTargetException("Non-static method requires a target"));
    }
  }
  // A null array counts as zero arguments, which suits a method without parameters.
  const uint32_t given = params != nullptr ? params->length : 0;
  if (given != method->parameterCount) return nullptr;

  // Read after dispatch, since the override may belong to another class. ToString looked up on
  // Object but invoked on a boxed struct that overrides it must see the struct here, or the target
  // would not be unboxed below.
  TravikClass* declaring = method->klass;
  // An array class's constructor is handled here: it allocates the array directly and does not go
  // through the general invoke.
  if (declaring->rank > 0 && strcmp(method->name, ".ctor") == 0) {
    TravikClass* int32Class = CorlibClass("System", "Int32");
    TravikObject** elements = static_cast<TravikObject**>(TravikArrayElements(params));
    const uint32_t rank = declaring->rank;
    std::vector<int32_t> lengths(rank), lowerBounds(rank, 0);
    // One number per dimension means lengths alone. For rank 2, arguments 3 and 4 make a 3 by 4
    // array, and the lower bounds keep the zeros they were created with.
    if (given == rank) {
      for (uint32_t i = 0; i < rank; ++i) lengths[i] = UnboxedInt32(elements[i], int32Class);
    } else if (given == 2 * rank) {
      for (uint32_t i = 0; i < rank; ++i) lowerBounds[i] = UnboxedInt32(elements[i], int32Class);
      for (uint32_t i = 0; i < rank; ++i) lengths[i] = UnboxedInt32(elements[rank + i], int32Class);
    } else {
      return nullptr;
    }
    return vm::Array::NewMultiDimensional(declaring, lengths.data(), lowerBounds.data());
  }

  if (params != nullptr) CheckArguments(method, params);
  void* instance = vm::Method::IsInstance(method) ? obj : nullptr;
  // A value type's method works on the bare value, so it gets the address of the data inside the
  // box and its changes land there.
  if (instance != nullptr && vm::Class::IsValueType(declaring)) instance = vm::Object::Unbox(obj);
  TravikException* thrown = nullptr;
  TravikObject* result = vm::Runtime::InvokeWithArgumentArray(method, instance, params, &thrown);
  // An exception from the invoked method is raised again in the caller. It is not stored in exc,
  // which was just cleared at the start.
  if (thrown != nullptr) vm::Exception::Raise(thrown);
  return result;
}

TravikObject* MonoMethod::MakeGenericMethod_impl(TravikObject* self, TravikArray* types) {
  const MethodInfo* method = MethodOf(self);
  // Arguments can be applied to a generic definition alone; an instance such as Foo<int> is
  // refused.
  if (!vm::Method::IsGeneric(method)) vm::Exception::RaiseInvalidOperationException("");
  if (types == nullptr) vm::Exception::RaiseArgumentNullException("methodInstantiation");
  std::vector<const TravikType*> arguments;
  TravikObject** elements = static_cast<TravikObject**>(TravikArrayElements(types));
  for (uint32_t i = 0; i < types->length; ++i) {
    // Each element is tested before its type handle is read, and one null entry rejects the whole
    // request.
    if (elements[i] == nullptr) vm::Exception::RaiseArgumentNullException("methodInstantiation");
    arguments.push_back(TypeHandleOf(elements[i]));
  }
  const MethodInfo* definition = MethodDefinitionOf(method);
  const TravikGenericContainer* container = definition->genericContainer;
  const MethodInfo* instance = nullptr;
  // The number of types must match the definition. Giving one type to Foo<K, V> skips the lookup
  // and ends in the exception below.
  if (container != nullptr && static_cast<size_t>(container->argumentCount) == arguments.size() && !arguments.empty()) {
    // The declaring class keeps its own arguments. For Convert<T> on List<string> made with int,
    // the class part stays string and the method part is int.
    const TravikGenericInst* classArguments =
        method->klass->genericClass != nullptr ? method->klass->genericClass->context.classInstantiation : nullptr;
    const TravikGenericInst* methodArguments =
        vm::MetadataCache::GetGenericInst(arguments.data(), static_cast<uint32_t>(arguments.size()));
    instance = vm::GenericMethod::GetMethod(vm::MetadataCache::GetGenericMethod(definition, classArguments, methodArguments));
  }
  // Reached for a wrong number of types and for a combination the runtime has no method for. The
  // message names the types, for example [System.Int32, System.String], so the failing combination
  // can be read from it.
  if (instance == nullptr) {
    std::string message = "Failed to construct generic method '" + FullName(method->klass) + "::" + method->name +
                          "' with generic arguments [";
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i != 0) message += ", ";
      message += FullName(arguments[i]);
    }
    message += "] at runtime.";
    vm::Exception::RaiseNotSupportedException(message.c_str());
  }
  return vm::Reflection::GetMethodObject(instance, nullptr);
}

void MonoMethodInfo::get_method_info(intptr_t methodHandle, MonoMethodInfoRecord* info) {
  const MethodInfo* method = reinterpret_cast<const MethodInfo*>(methodHandle);
  if (method == nullptr || info == nullptr) vm::Exception::RaiseNullReferenceException();
  info->declaringType = TypeObjectOfClass(method->klass);
  // A method record without a return type leaves info->returnType as the caller set it.
  if (method->returnType != nullptr) info->returnType = vm::Reflection::GetTypeObject(method->returnType);
  info->attributes = method->flags;
  info->implementationAttributes = method->implementationFlags;
}

TravikArray* MonoMethodInfo::get_parameter_info(intptr_t methodHandle, TravikObject* member) {
  const MethodInfo* method = reinterpret_cast<const MethodInfo*>(methodHandle);
  if (method == nullptr) vm::Exception::RaiseNullReferenceException();
  TravikObject* reflectedType = nullptr;
  // The member is optional and supplies the type it was reflected through. Without it, a null type
  // object goes on to ClassOfTypeObject.
  if (member != nullptr) vm::Reflection::GetMethodRecord(member, &reflectedType);
  return vm::Reflection::GetParameterObjects(method, ClassOfTypeObject(reflectedType));
}

void MonoPropertyInfo::get_property_info(TravikObject* propertyObject, MonoPropertyInfoRecord* info, int32_t which) {
  if (propertyObject == nullptr || info == nullptr) vm::Exception::RaiseNullReferenceException();
  TravikClass* reflected = nullptr;
  const PropertyInfo* property = vm::Reflection::GetPropertyRecord(propertyObject, &reflected);
  // Both requests share the parentType field, so when both bits are set the reflected type wins.
  // Parts whose bit is absent from which are left untouched.
  if ((which & kPropertyReflectedType) != 0)
    info->parentType = TypeObjectOfClass(reflected);
  else if ((which & kPropertyDeclaringType) != 0)
    info->parentType = TypeObjectOfClass(property->parent);
  if ((which & kPropertyName) != 0) info->name = vm::String::New(property->name);
  if ((which & kPropertyAttributes) != 0) info->attributes = static_cast<int32_t>(property->attrs);
  // Accessors are wrapped with the property's reflected class, so they report the same origin as
  // the property they came from.
  if ((which & kPropertyGetter) != 0) info->getter = MethodObjectOrNull(property->get, reflected);
  if ((which & kPropertySetter) != 0) info->setter = MethodObjectOrNull(property->set, reflected);
}

void MonoPropertyInfo::GetTypeModifiers(TravikObject*, bool) {
  // Raises on every call, whatever the arguments, and gives the call's name and the reason.
  vm::Exception::RaiseUnsupportedInternalCall("libtravik/icalls/mscorlib/System.Reflection/MonoPropertyInfo", 52,
                                              "MonoPropertyInfo::GetTypeModifiers", kNotSupportedReason);
}

void MonoEventInfo::get_event_info(TravikObject* eventObject, MonoEventInfoRecord* info) {
  if (eventObject == nullptr || info == nullptr) vm::Exception::RaiseNullReferenceException();
  TravikObject* reflectedType = nullptr;
  const EventInfo* event = vm::Reflection::GetEventRecord(eventObject, &reflectedType);
  // The accessors need the class while the record stores the type object, so the reflected type is
  // kept in both forms.
  TravikClass* reflected = ClassOfTypeObject(reflectedType);
  info->declaringType = TypeObjectOfClass(event->parent);
  info->reflectedType = reflectedType;
  info->name = vm::String::New(event->name);
  info->adder = MethodObjectOrNull(event->add, reflected);
  info->remover = MethodObjectOrNull(event->remove, reflected);
  info->raiser = MethodObjectOrNull(event->raise, reflected);
  // The attribute bits are taken from the event's type record, not from a field of the event
  // itself.
  info->attributes = TravikTypeAttributes(event->eventType);
  // An empty array, not null, so managed code can walk it without a check.
  info->otherMethods = NewObjectArray("System.Reflection", "MethodInfo", {});
}

void MonoGenericMethod::get_ReflectedType(TravikObject*) {
  // The object is not examined, so a null one meets the same exception.
  vm::Exception::RaiseUnsupportedInternalCall("libtravik/icalls/mscorlib/System.Reflection/MonoGenericMethod", 22,
                                              "MonoGenericMethod::get_ReflectedType", kNotSupportedReason);
}

void MonoGenericCMethod::get_ReflectedType(TravikObject*) {
  vm::Exception::RaiseUnsupportedInternalCall("libtravik/icalls/mscorlib/System.Reflection/MonoGenericCMethod", 22,
                                              "MonoGenericCMethod::get_ReflectedType", kNotSupportedReason);
}

}  // namespace Reflection
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
