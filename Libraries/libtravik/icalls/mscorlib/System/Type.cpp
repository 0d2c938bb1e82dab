#include "icalls/mscorlib/System/Type.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "icalls/ReflectionSupport.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Method.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/Runtime.h"
#include "vm/Type.h"
#include "vm/TypeNameReader.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

const uint16_t kAccessMask = 0x0007;
const uint16_t kAccessPrivate = 0x0001;
const uint16_t kAccessPublic = 0x0006;
const uint16_t kMemberStatic = 0x0010;
const uint16_t kMethodVirtual = 0x0040;
const uint16_t kMethodSpecialName = 0x1000;
const uint32_t kTypeVisibilityMask = 0x0007;
const uint32_t kTypeNestedPublic = 0x0002;
const uint16_t kNoSlot = 0xFFFF;

bool IsByRef(const TravikType* type) { return type != nullptr && TravikTypeIsByRef(type); }

bool IsGenericParameterKind(uint8_t kind) { return kind == kTravikTypeVar || kind == kTravikTypeMVar; }

// Whether a member's visibility and storage pass the binding flags; members met in a parent class
// (`inherited`) pass only when not private, and static ones only when the hierarchy is flattened.
struct MemberTraits {
  bool isPublic;
  bool isStatic;
  bool isPrivate;
};

bool Passes(const MemberTraits& traits, int32_t flags, bool inherited) {
  if ((flags & (traits.isPublic ? kBindingPublic : kBindingNonPublic)) == 0) return false;
  if ((flags & (traits.isStatic ? kBindingStatic : kBindingInstance)) == 0) return false;
  if (inherited) {
    if (traits.isPrivate) return false;
    if (traits.isStatic && (flags & kBindingFlattenHierarchy) == 0) return false;
  }
  return true;
}

MemberTraits TraitsOfAttributes(uint16_t attributes) {
  const uint16_t access = attributes & kAccessMask;
  return MemberTraits{access == kAccessPublic, (attributes & kMemberStatic) != 0, access == kAccessPrivate};
}

// Properties and events carry no visibility of their own: their accessors decide. Public when any
// accessor is, static when the first present one is, private when all present ones are.
MemberTraits TraitsOfAccessors(std::initializer_list<const MethodInfo*> accessors) {
  MemberTraits traits{false, false, true};
  bool first = true;
  for (const MethodInfo* accessor : accessors) {
    if (accessor == nullptr) continue;
    const uint16_t access = accessor->flags & kAccessMask;
    if (access == kAccessPublic) traits.isPublic = true;
    if (access != kAccessPrivate) traits.isPrivate = false;
    if (first) traits.isStatic = (accessor->flags & kMemberStatic) != 0;
    first = false;
  }
  return traits;
}

bool NameMatches(const char* memberName, const std::string& wanted, bool ignoreCase) {
  return ignoreCase ? utils::StringUtils::EqualsIgnoringCase(memberName, wanted.c_str())
                    : strcmp(memberName, wanted.c_str()) == 0;
}

bool IsConstructor(const MethodInfo* method) {
  return strcmp(method->name, ".ctor") == 0 || strcmp(method->name, ".cctor") == 0;
}

bool WantsInstanceOrStatic(int32_t flags) { return (flags & (kBindingInstance | kBindingStatic)) != 0; }

// The class itself, then each parent unless only declared members are wanted.
template <typename Visit>
void ForClassAndParents(TravikClass* klass, int32_t flags, Visit visit) {
  for (TravikClass* k = klass; k != nullptr; k = vm::Class::GetParent(k)) {
    vm::Class::Init(k);
    visit(k, k != klass);
    if ((flags & kBindingDeclaredOnly) != 0) break;
  }
}

TravikClass* ClassOf(TravikObject* typeObject) {
  if (typeObject == nullptr) vm::Exception::RaiseNullReferenceException();
  return ClassOfTypeObject(typeObject);
}

TravikString* NewStringOrNull(const std::string& text) {
  return text.empty() ? nullptr : vm::String::NewLen(text.data(), static_cast<uint32_t>(text.size()));
}

const TravikClass* DefinitionOf(const TravikClass* klass) {
  return klass->genericClass != nullptr ? vm::Class::GetGenericTypeDefinition(klass->genericClass) : klass;
}

// The class's own, not one inherited from a base attribute class.
const MethodInfo* OwnParameterlessConstructor(TravikClass* klass) {
  void* iterator = nullptr;
  while (const MethodInfo* method = vm::Class::GetMethods(klass, &iterator))
    if (method->parameterCount == 0 && strcmp(method->name, ".ctor") == 0) return method;
  return nullptr;
}

[[noreturn]] void FatalUnknownKind(uint8_t kind) {
  std::fprintf(stderr, "Travik: a type object carries the element kind 0x%02X, which has no type code\n", kind);
  std::abort();
}

}  // namespace

TravikObject* MonoType::get_Assembly(TravikObject* self) {
  TravikClass* klass = ClassOf(self);
  return vm::Reflection::GetAssemblyObject(vm::MetadataCache::GetAssemblyDefinitionFromIndex(klass->image->assemblyIndex));
}

TravikObject* MonoType::get_Module(TravikObject* self) { return vm::Reflection::GetModuleObject(ClassOf(self)->image); }

TravikString* MonoType::get_Name(TravikObject* self) {
  TravikClass* klass = ClassOf(self);
  if (IsByRef(TypeHandleOf(self))) return vm::String::New((std::string(klass->name) + "&").c_str());
  return vm::String::New(klass->name);
}

TravikString* MonoType::get_Namespace(TravikObject* self) {
  TravikClass* klass = ClassOf(self);
  while (klass->declaringType != nullptr) klass = klass->declaringType;
  return klass->namespaceName[0] == '\0' ? nullptr : vm::String::New(klass->namespaceName);
}

TravikString* MonoType::getFullName(TravikObject* self, bool full, bool assemblyQualified) {
  const TravikType* type = TypeHandleOf(self);
  if (type == nullptr) vm::Exception::RaiseNullReferenceException();
  if (full && IsGenericParameterKind(TravikTypeKind(type))) return nullptr;
  const vm::Type::NameFormat format = !full ? vm::Type::kNameFormatReflection
                                      : assemblyQualified ? vm::Type::kNameFormatAssemblyQualified
                                                          : vm::Type::kNameFormatFullName;
  return NewStringOrNull(vm::Type::GetName(type, format));
}

TravikObject* MonoType::get_BaseType(TravikObject* self) { return TypeObjectOfClass(ClassOf(self)->parent); }

TravikObject* MonoType::get_DeclaringType(TravikObject* self) {
  const TravikType* type = TypeHandleOf(self);
  if (type == nullptr) vm::Exception::RaiseNullReferenceException();
  if (IsByRef(type)) return nullptr;
  if (IsGenericParameterKind(TravikTypeKind(type))) {
    const TravikGenericParameter* parameter = vm::Type::GetGenericParameter(type);
    const TravikGenericContainer* container =
        parameter != nullptr ? vm::MetadataCache::GetGenericContainerFromIndex(parameter->ownerIndex) : nullptr;
    return container != nullptr ? TypeObjectOfClass(vm::GenericContainer::GetDeclaringType(container)) : nullptr;
  }
  return TypeObjectOfClass(ClassOf(self)->declaringType);
}

TravikObject* MonoType::GetElementType(TravikObject* self) {
  const TravikType* type = TypeHandleOf(self);
  TravikClass* klass = ClassOf(self);
  if (IsByRef(type)) return vm::Reflection::GetTypeObject(klass->byValueType);
  if (klass->elementClass != nullptr && (klass->rank > 0 || TravikTypeKind(type) == kTravikTypePtr))
    return TypeObjectOfClass(klass->elementClass);
  return nullptr;
}

bool MonoType::IsByRefImpl(TravikObject* self) { return IsByRef(TypeHandleOf(self)); }

bool MonoType::IsPointerImpl(TravikObject* self) {
  const TravikType* type = TypeHandleOf(self);
  return type != nullptr && TravikTypeKind(type) == kTravikTypePtr;
}

bool MonoType::IsPrimitiveImpl(TravikObject* self) {
  const TravikType* type = TypeHandleOf(self);
  if (type == nullptr || IsByRef(type)) return false;
  const uint8_t kind = TravikTypeKind(type);
  return (kind >= kTravikTypeBoolean && kind <= kTravikTypeR8) || kind == kTravikTypeI || kind == kTravikTypeU;
}

TravikArray* MonoType::GetGenericArguments(TravikObject* self) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> arguments;
  if (vm::Class::IsGeneric(klass)) {
    const TravikGenericContainer* container = vm::Class::GetGenericContainer(klass);
    for (int32_t i = 0; container != nullptr && i < container->argumentCount; ++i)
      arguments.push_back(TypeObjectOfClass(vm::Class::FromGenericParameter(vm::GenericContainer::GetGenericParameter(container, i))));
  } else if (klass->genericClass != nullptr) {
    const TravikGenericInst* inst = klass->genericClass->context.classInstantiation;
    for (uint32_t i = 0; inst != nullptr && i < inst->argumentCount; ++i)
      arguments.push_back(vm::Reflection::GetTypeObject(inst->arguments[i]));
  }
  return NewObjectArray("System", "Type", arguments);
}

TravikArray* MonoType::GetInterfaces(TravikObject* self) {
  std::vector<TravikObject*> interfaces;
  std::unordered_set<TravikClass*> seen;
  // Interfaces an interface extends count as implemented, so each found one is searched in turn.
  std::vector<TravikClass*> pending;
  for (TravikClass* k = ClassOf(self); k != nullptr; k = k->parent) {
    void* iterator = nullptr;
    while (TravikClass* found = vm::Class::GetInterfaces(k, &iterator)) pending.push_back(found);
    while (!pending.empty()) {
      TravikClass* candidate = pending.back();
      pending.pop_back();
      if (!seen.insert(candidate).second) continue;
      interfaces.push_back(TypeObjectOfClass(candidate));
      void* inner = nullptr;
      while (TravikClass* extended = vm::Class::GetInterfaces(candidate, &inner)) pending.push_back(extended);
    }
  }
  return NewObjectArray("System", "Type", interfaces);
}

TravikArray* MonoType::GetConstructors_internal(TravikObject* self, int32_t flags, TravikObject*) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> constructors;
  if (IsByRef(TypeHandleOf(self))) return NewObjectArray("System.Reflection", "MethodInfo", constructors);
  vm::Class::Init(klass);
  void* iterator = nullptr;
  while (const MethodInfo* method = vm::Class::GetMethods(klass, &iterator)) {
    if (!IsConstructor(method) || !Passes(TraitsOfAttributes(method->flags), flags, false)) continue;
    constructors.push_back(vm::Reflection::GetMethodObject(method, klass));
  }
  return NewObjectArray("System.Reflection", "ConstructorInfo", constructors);
}

TravikArray* MonoType::GetFields_internal(TravikObject* self, int32_t flags, TravikObject*) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> fields;
  if (!IsByRef(TypeHandleOf(self)) && WantsInstanceOrStatic(flags)) {
    ForClassAndParents(klass, flags, [&](TravikClass* k, bool inherited) {
      void* iterator = nullptr;
      while (FieldInfo* field = vm::Class::GetFields(k, &iterator))
        if (Passes(TraitsOfAttributes(TravikTypeAttributes(field->type)), flags, inherited))
          fields.push_back(vm::Reflection::GetFieldObject(klass, field));
    });
  }
  return NewObjectArray("System.Reflection", "FieldInfo", fields);
}

TravikObject* MonoType::GetField(TravikObject* self, TravikString* name, int32_t flags) {
  TravikClass* klass = ClassOf(self);
  if (IsByRef(TypeHandleOf(self)) || name == nullptr) return nullptr;
  const std::string wanted = Utf8Of(name);
  const bool ignoreCase = (flags & kBindingIgnoreCase) != 0;
  const FieldInfo* match = nullptr;
  ForClassAndParents(klass, flags, [&](TravikClass* k, bool inherited) {
    void* iterator = nullptr;
    while (match == nullptr) {
      FieldInfo* field = vm::Class::GetFields(k, &iterator);
      if (field == nullptr) break;
      if (NameMatches(field->name, wanted, ignoreCase) &&
          Passes(TraitsOfAttributes(TravikTypeAttributes(field->type)), flags, inherited))
        match = field;
    }
  });
  return match != nullptr ? vm::Reflection::GetFieldObject(klass, match) : nullptr;
}

TravikArray* MonoType::GetMethodsByName(TravikObject* self, TravikString* name, int32_t flags, bool ignoreCase,
                                        TravikObject*) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> methods;
  if (!WantsInstanceOrStatic(flags) || IsByRef(TypeHandleOf(self)))
    return NewObjectArray("System.Reflection", "MethodInfo", methods);
  const bool anyName = name == nullptr;
  const std::string wanted = Utf8Of(name);
  ignoreCase = ignoreCase || (flags & kBindingIgnoreCase) != 0;
  // One mark per virtual-table slot already taken by a kept method: the most derived override wins.
  uint8_t takenSlots[65535];
  memset(takenSlots, 0, sizeof(takenSlots));
  ForClassAndParents(klass, flags, [&](TravikClass* k, bool inherited) {
    void* iterator = nullptr;
    while (const MethodInfo* method = vm::Class::GetMethods(k, &iterator)) {
      if ((method->flags & kMethodSpecialName) != 0 && IsConstructor(method)) continue;
      if (!Passes(TraitsOfAttributes(method->flags), flags, inherited)) continue;
      if (!anyName && !NameMatches(method->name, wanted, ignoreCase)) continue;
      if ((method->flags & kMethodVirtual) != 0 && method->slot != kNoSlot) {
        if (takenSlots[method->slot] != 0) continue;
        takenSlots[method->slot] = 1;
      }
      methods.push_back(vm::Reflection::GetMethodObject(method, klass));
    }
  });
  return NewObjectArray("System.Reflection", "MethodInfo", methods);
}

TravikArray* MonoType::GetPropertiesByName(TravikObject* self, TravikString* name, int32_t flags, bool ignoreCase,
                                           TravikObject*) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> properties;
  if (!WantsInstanceOrStatic(flags) || IsByRef(TypeHandleOf(self)))
    return NewObjectArray("System.Reflection", "PropertyInfo", properties);
  const bool anyName = name == nullptr;
  const std::string wanted = Utf8Of(name);
  ignoreCase = ignoreCase || (flags & kBindingIgnoreCase) != 0;
  std::vector<const PropertyInfo*> kept;
  kept.reserve(klass->propertyCount);
  ForClassAndParents(klass, flags, [&](TravikClass* k, bool inherited) {
    void* iterator = nullptr;
    while (const PropertyInfo* property = vm::Class::GetProperties(k, &iterator)) {
      const MemberTraits traits = TraitsOfAccessors({property->get, property->set});
      if (!Passes(traits, flags, inherited)) continue;
      if (!anyName && !NameMatches(property->name, wanted, ignoreCase)) continue;
      bool hidden = false;
      for (const PropertyInfo* earlier : kept)
        if (strcmp(earlier->name, property->name) == 0 && vm::Method::IsSameOverloadSignature(earlier, property)) {
          hidden = true;
          break;
        }
      if (hidden) continue;
      kept.push_back(property);
      properties.push_back(vm::Reflection::GetPropertyObject(klass, property));
    }
  });
  return NewObjectArray("System.Reflection", "PropertyInfo", properties);
}

TravikObject* MonoType::GetEvent(TravikObject* self, TravikString* name, int32_t flags) {
  TravikClass* klass = ClassOf(self);
  if (!WantsInstanceOrStatic(flags) || IsByRef(TypeHandleOf(self)) || name == nullptr) return nullptr;
  const std::string wanted = Utf8Of(name);
  const bool ignoreCase = (flags & kBindingIgnoreCase) != 0;
  const EventInfo* match = nullptr;
  ForClassAndParents(klass, flags, [&](TravikClass* k, bool inherited) {
    void* iterator = nullptr;
    while (match == nullptr) {
      const EventInfo* event = vm::Class::GetEvents(k, &iterator);
      if (event == nullptr) break;
      if (Passes(TraitsOfAccessors({event->add, event->remove, event->raise}), flags, inherited) &&
          NameMatches(event->name, wanted, ignoreCase))
        match = event;
    }
  });
  return match != nullptr ? vm::Reflection::GetEventObject(klass, match) : nullptr;
}

TravikArray* MonoType::GetEvents_internal(TravikObject* self, int32_t flags, TravikObject*) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> events;
  if (!WantsInstanceOrStatic(flags) || IsByRef(TypeHandleOf(self)))
    return NewObjectArray("System.Reflection", "EventInfo", events);
  // Kept in the order first met, so the result follows the class hierarchy from the most derived class.
  std::unordered_set<std::string> names;
  ForClassAndParents(klass, flags, [&](TravikClass* k, bool inherited) {
    void* iterator = nullptr;
    while (const EventInfo* event = vm::Class::GetEvents(k, &iterator)) {
      if (!Passes(TraitsOfAccessors({event->add, event->remove, event->raise}), flags, inherited)) continue;
      if (!names.insert(event->name).second) continue;
      events.push_back(vm::Reflection::GetEventObject(klass, event));
    }
  });
  return NewObjectArray("System.Reflection", "EventInfo", events);
}

TravikArray* MonoType::GetNestedTypes(TravikObject* self, int32_t flags) {
  TravikClass* klass = ClassOf(self);
  std::vector<TravikObject*> nested;
  if ((flags & (kBindingPublic | kBindingNonPublic)) != 0 && !IsByRef(TypeHandleOf(self))) {
    TravikClass* definition = const_cast<TravikClass*>(DefinitionOf(klass));
    void* iterator = nullptr;
    while (TravikClass* inner = vm::Class::GetNestedTypes(definition, &iterator)) {
      const bool nestedPublic = (inner->flags & kTypeVisibilityMask) == kTypeNestedPublic;
      if ((flags & (nestedPublic ? kBindingPublic : kBindingNonPublic)) != 0) nested.push_back(TypeObjectOfClass(inner));
    }
  }
  return NewObjectArray("System", "MonoType", nested);
}

int32_t Type::GetAttributeFlagsInternal(TravikObject* self) { return static_cast<int32_t>(ClassOf(self)->flags); }

bool Type::get_IsGenericParameter(TravikObject* self) {
  const TravikType* type = TypeHandleOf(self);
  return type != nullptr && !IsByRef(type) && IsGenericParameterKind(TravikTypeKind(type));
}

bool Type::EqualsInternal(TravikObject* self, TravikObject* other) {
  return other != nullptr && TypeHandleOf(self) == TypeHandleOf(other);
}

bool Type::get_IsGenericType(TravikObject* self) {
  if (IsByRef(TypeHandleOf(self))) return false;
  TravikClass* klass = ClassOf(self);
  return klass->genericClass != nullptr || vm::Class::IsGeneric(klass);
}

bool Type::get_IsGenericTypeDefinition(TravikObject* self) {
  return !IsByRef(TypeHandleOf(self)) && vm::Class::IsGeneric(ClassOf(self));
}

TravikObject* Type::GetGenericTypeDefinition_impl(TravikObject* self) {
  if (IsByRef(TypeHandleOf(self))) return nullptr;
  TravikClass* klass = ClassOf(self);
  if (vm::Class::IsGeneric(klass)) return self;
  if (klass->genericClass != nullptr) return TypeObjectOfClass(vm::Class::GetGenericTypeDefinition(klass->genericClass));
  return nullptr;
}

int32_t Type::GetTypeCodeInternal(TravikObject* typeObject) {
  const TravikType* type = TypeHandleOf(typeObject);
  if (type == nullptr) return 0;  // System.TypeCode.Empty, as the class library answers a null type
  if (IsByRef(type)) return 1;
  for (;;) {
    const uint8_t kind = TravikTypeKind(type);
    switch (kind) {
      case kTravikTypeBoolean: return 3;
      case kTravikTypeChar: return 4;
      case kTravikTypeI1: case kTravikTypeU1: case kTravikTypeI2: case kTravikTypeU2: case kTravikTypeI4:
      case kTravikTypeU4: case kTravikTypeI8: case kTravikTypeU8: case kTravikTypeR4: case kTravikTypeR8:
        return 5 + (kind - kTravikTypeI1);
      case kTravikTypeString: return 18;
      case kTravikTypeValueType: {
        TravikClass* klass = vm::Class::FromType(type);
        if (vm::Class::IsEnum(klass)) {
          type = vm::Class::GetElementType(klass);
          continue;
        }
        if (vm::Type::IsSystemDecimal(type)) return 15;
        if (vm::Type::IsSystemDateTime(type)) return 16;
        return 1;
      }
      case kTravikTypeClass: return vm::Type::IsSystemDBNull(type) ? 2 : 1;
      case kTravikTypeVoid: case kTravikTypePtr: case kTravikTypeVar: case kTravikTypeArray:
      case kTravikTypeGenericInst: case kTravikTypeTypedByRef: case kTravikTypeI: case kTravikTypeU:
      case kTravikTypeObject: case kTravikTypeSzArray: case kTravikTypeMVar:
        return 1;
      default:
        FatalUnknownKind(kind);
    }
  }
}

TravikObject* Type::internal_from_handle(intptr_t handle) {
  const TravikType* type = reinterpret_cast<const TravikType*>(handle);
  return type != nullptr ? TypeObjectOfClass(vm::Class::FromType(type)) : nullptr;
}

TravikObject* Type::internal_from_name(TravikString* name, bool throwOnError, bool ignoreCase) {
  const std::string text = Utf8Of(name);
  vm::ParsedTypeName parsed;
  if (name == nullptr || !vm::TypeNameReader(text.data(), text.size(), &parsed, false).ParseType(true)) {
    if (throwOnError) vm::Exception::RaiseArgumentException("typeName", "Invalid type name");
    return nullptr;
  }
  const TravikType* type = vm::Class::FromParsedTypeName(parsed, throwOnError, ignoreCase);
  if (type == nullptr) {
    if (throwOnError) vm::Exception::Raise(vm::Exception::GetTypeLoadException());
    return nullptr;
  }
  return vm::Reflection::GetTypeObject(type);
}

bool Type::IsArrayImpl(TravikObject* type) { return ClassOf(type)->rank != 0; }

bool Type::IsInstanceOfType(TravikObject* self, TravikObject* obj) {
  return obj != nullptr && vm::Object::IsInst(obj, ClassOf(self)) != nullptr;
}

TravikObject* Type::MakeGenericType(TravikObject* self, TravikArray* typeArguments) {
  TravikClass* definition = ClassOf(self);
  if (typeArguments == nullptr) vm::Exception::RaiseArgumentNullException("typeArguments");
  std::vector<const TravikType*> arguments;
  TravikObject** elements = static_cast<TravikObject**>(TravikArrayElements(typeArguments));
  for (uint32_t i = 0; i < typeArguments->length; ++i) {
    if (elements[i] == nullptr) vm::Exception::RaiseArgumentNullException("typeArguments");
    arguments.push_back(TypeHandleOf(elements[i]));
  }
  const TravikGenericContainer* container =
      vm::Class::IsGeneric(definition) ? vm::Class::GetGenericContainer(definition) : nullptr;
  TravikClass* instance = nullptr;
  if (container != nullptr && static_cast<size_t>(container->argumentCount) == arguments.size())
    instance = vm::Class::GetGenericInstance(definition, arguments.data(), static_cast<uint32_t>(arguments.size()));
  if (instance == nullptr) {
    std::string message = "Failed to construct generic type '" +
                          vm::Type::GetName(definition->byValueType, vm::Type::kNameFormatFullName) +
                          "' with generic arguments [";
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i != 0) message += ", ";
      message += vm::Type::GetName(arguments[i], vm::Type::kNameFormatFullName);
    }
    message += "] at runtime.";
    vm::Exception::RaiseNotSupportedException(message.c_str());
  }
  return TypeObjectOfClass(instance);
}

bool Type::type_is_assignable_from(TravikObject* a, TravikObject* b) {
  if (a == nullptr || b == nullptr) return false;
  if (IsByRef(TypeHandleOf(a)) && !IsByRef(TypeHandleOf(b))) return false;
  return vm::Class::IsAssignableFrom(ClassOf(a), ClassOf(b));
}

bool Type::type_is_subtype_of(TravikObject* a, TravikObject* b, bool checkInterfaces) {
  if (b == nullptr || a == nullptr) return false;
  return vm::Class::IsSubclassOf(ClassOf(a), ClassOf(b), checkInterfaces);
}

TravikArray* MonoCustomAttrs::GetCustomAttributesInternal(TravikObject* provider, TravikObject* attributeType, bool) {
  std::vector<TravikObject*> attributes;
  const TravikCustomAttributesCache* cache =
      provider != nullptr ? vm::Reflection::GetCustomAttributesCache(provider) : nullptr;
  TravikClass* wanted = attributeType != nullptr ? ClassOf(attributeType) : nullptr;
  for (int32_t i = 0; cache != nullptr && i < cache->count; ++i) {
    TravikObject* attribute = cache->attributes[i];
    if (attribute == nullptr) continue;
    if (wanted == nullptr || vm::Class::IsAssignableFrom(wanted, attribute->klass)) attributes.push_back(attribute);
  }
  return NewObjectArray("System", "Object", attributes);
}

bool MonoCustomAttrs::IsDefinedInternal(TravikObject* provider, TravikObject* attributeType) {
  if (provider == nullptr || attributeType == nullptr) return false;
  return vm::Reflection::HasAttribute(provider, ClassOf(attributeType));
}

TravikArray* MonoCustomAttrs::GetCustomAttributesDataInternal(TravikObject* provider) {
  TravikClass* dataClass = CorlibClass("System.Reflection", "CustomAttributeData");
  const MethodInfo* dataConstructor =
      dataClass != nullptr ? vm::Class::GetMethodFromName(dataClass, ".ctor", 3) : nullptr;
  if (dataConstructor == nullptr)
    vm::Exception::RaiseExecutionEngineException("the core library has no CustomAttributeData constructor of three parameters");
  const TravikCustomAttributesCache* cache =
      provider != nullptr ? vm::Reflection::GetCustomAttributesCache(provider) : nullptr;
  const int32_t count = cache != nullptr ? cache->count : 0;
  TravikArray* result = vm::Array::New(dataClass, count);
  TravikObject** slots = static_cast<TravikObject**>(TravikArrayElements(result));
  for (int32_t i = 0; i < count; ++i) {
    TravikObject* attribute = cache->attributes[i];
    const MethodInfo* attributeConstructor = attribute != nullptr ? OwnParameterlessConstructor(attribute->klass) : nullptr;
    TravikObject* data = vm::Object::New(dataClass);
    slots[i] = data;  // reachable through the result while the constructor runs
    void* arguments[3] = {
        attributeConstructor != nullptr ? vm::Reflection::GetMethodObject(attributeConstructor, nullptr) : nullptr,
        nullptr, nullptr};
    TravikException* thrown = nullptr;
    vm::Runtime::Invoke(dataConstructor, data, arguments, &thrown);
    if (thrown != nullptr) vm::Exception::Raise(thrown);
  }
  return result;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
