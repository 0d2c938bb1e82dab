#include "vm/Class.h"

#include <cstring>

#include "metadata/MetadataFileFormat.h"
#include "utils/Memory.h"
#include "vm/Exception.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

void SetBit(TravikClass* klass, uint16_t bit) { __atomic_fetch_or(&klass->bits, bit, __ATOMIC_RELEASE); }

}  // namespace

os::NativeMutex& Class::SetupMutex() {
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

TravikClass* Class::FromType(const TravikType* type) {
  if (type == nullptr) return nullptr;
  switch (TravikTypeKind(type)) {
    case kTravikTypeVoid: case kTravikTypeBoolean: case kTravikTypeChar: case kTravikTypeI1: case kTravikTypeU1:
    case kTravikTypeI2: case kTravikTypeU2: case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeI8:
    case kTravikTypeU8: case kTravikTypeR4: case kTravikTypeR8: case kTravikTypeString: case kTravikTypeI:
    case kTravikTypeU: case kTravikTypeObject: case kTravikTypeTypedByRef: case kTravikTypeValueType:
    case kTravikTypeClass:
      return MetadataCache::GetClassFromTypeDefinitionIndex(type->data.typeDefinitionIndex);
    case kTravikTypeGenericInst:
      return GenericClass::GetClass(type->data.genericClass);
    default:
      // Array, pointer and generic-parameter classes are made by the array and class set-up subsystems.
      return nullptr;
  }
}

TravikClass* Class::FromName(const TravikImage* image, const char* namespaceName, const char* name) {
  return Image::ClassFromName(image, namespaceName, name);
}

int32_t Class::FirstFieldIndex(const TravikClass* klass) {
  return klass->typeDefinition != nullptr ? klass->typeDefinition->fieldStart : -1;
}

void Class::SetupFields(TravikClass* klass) {
  if (TravikClassHasBit(klass, kTravikClassFieldsLaidOut)) return;
  os::NativeMutexLock lock(SetupMutex());
  if (TravikClassHasBit(klass, kTravikClassFieldsLaidOut)) return;
  const TravikTypeDefinition* def = klass->typeDefinition;
  if (def == nullptr) return;  // generic instances: the field-layout subsystem
  if (klass->staticFieldsSize > 0) klass->staticFields = Memory::Calloc(1, klass->staticFieldsSize);
  if (klass->fieldCount > 0) {
    FieldInfo* fields = static_cast<FieldInfo*>(Memory::Calloc(klass->fieldCount, sizeof(FieldInfo)));
    for (uint16_t i = 0; i < klass->fieldCount; ++i) {
      const int32_t index = def->fieldStart + i;
      const TravikFieldDefinition* field = MetadataCache::GetFieldDefinitionFromIndex(index);
      fields[i].name = MetadataCache::GetStringFromIndex(field->nameIndex);
      fields[i].type = MetadataCache::GetTypeFromIndex(field->typeIndex);
      fields[i].parent = klass;
      fields[i].offset = MetadataCache::GetFieldOffsetFromIndex(index);
      fields[i].customAttributeIndex = field->customAttributeIndex;
      fields[i].token = field->token;
    }
    __atomic_store_n(&klass->fields, fields, __ATOMIC_RELEASE);
  }
  SetBit(klass, kTravikClassFieldsLaidOut);
}

void Class::SetupMethods(TravikClass* klass) {
  if (__atomic_load_n(&klass->methods, __ATOMIC_ACQUIRE) != nullptr || klass->methodCount == 0) return;
  os::NativeMutexLock lock(SetupMutex());
  if (klass->methods != nullptr) return;
  const TravikTypeDefinition* def = klass->typeDefinition;
  if (def == nullptr) return;  // generic instances: the generic-instance subsystem inflates them
  const MethodInfo** methods = static_cast<const MethodInfo**>(Memory::Calloc(klass->methodCount, sizeof(MethodInfo*)));
  MethodInfo* records = static_cast<MethodInfo*>(Memory::Calloc(klass->methodCount, sizeof(MethodInfo)));
  for (uint16_t i = 0; i < klass->methodCount; ++i) {
    const TravikMethodDefinition* m = MetadataCache::GetMethodDefinitionFromIndex(def->methodStart + i);
    MethodInfo& method = records[i];
    method.methodPointer = MetadataCache::GetMethodPointerFromIndex(m->methodIndex);
    method.invoker = MetadataCache::GetMethodInvokerFromIndex(m->invokerIndex);
    method.name = MetadataCache::GetStringFromIndex(m->nameIndex);
    method.klass = klass;
    method.returnType = MetadataCache::GetTypeFromIndex(m->returnType);
    if (m->parameterCount > 0) {
      ParameterInfo* params = static_cast<ParameterInfo*>(Memory::Calloc(m->parameterCount, sizeof(ParameterInfo)));
      for (uint16_t p = 0; p < m->parameterCount; ++p) {
        const TravikParameterDefinition* param = MetadataCache::GetParameterDefinitionFromIndex(m->parameterStart + p);
        params[p].name = MetadataCache::GetStringFromIndex(param->nameIndex);
        params[p].position = p;
        params[p].token = param->token;
        params[p].customAttributeIndex = param->customAttributeIndex;
        params[p].parameterType = MetadataCache::GetTypeFromIndex(param->typeIndex);
      }
      method.parameters = params;
    }
    method.methodDefinition = m;
    method.genericContainer = MetadataCache::GetGenericContainerFromIndex(m->genericContainerIndex);
    method.customAttributeIndex = m->customAttributeIndex;
    method.token = m->token;
    method.flags = m->flags;
    method.implementationFlags = m->implementationFlags;
    method.slot = m->slot;
    method.parameterCount = static_cast<uint8_t>(m->parameterCount);
    method.bits = m->genericContainerIndex != -1 ? 1 : 0;
    methods[i] = &method;
  }
  __atomic_store_n(&klass->methods, methods, __ATOMIC_RELEASE);
}

void Class::Init(TravikClass* klass) {
  if (TravikClassHasBit(klass, kTravikClassInitialized)) return;
  os::NativeMutexLock lock(SetupMutex());
  if (TravikClassHasBit(klass, kTravikClassInitialized)) return;
  SetupFields(klass);
  SetupMethods(klass);
  SetBit(klass, kTravikClassInitialized);
}

FieldInfo* Class::GetFieldFromName(TravikClass* klass, const char* name) {
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupFields(k);
    FieldInfo* fields = __atomic_load_n(&k->fields, __ATOMIC_ACQUIRE);
    if (fields == nullptr) continue;
    for (uint16_t i = 0; i < k->fieldCount; ++i)
      if (strcmp(fields[i].name, name) == 0) return &fields[i];
  }
  return nullptr;
}

const MethodInfo* Class::GetMethodFromName(TravikClass* klass, const char* name, int parameterCount) {
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupMethods(k);
    const MethodInfo** methods = __atomic_load_n(&k->methods, __ATOMIC_ACQUIRE);
    if (methods == nullptr) continue;
    for (uint16_t i = 0; i < k->methodCount; ++i)
      if (strcmp(methods[i]->name, name) == 0 && (parameterCount < 0 || methods[i]->parameterCount == parameterCount))
        return methods[i];
  }
  return nullptr;
}

// An unknown definition answers false: only making the instance's class raises.
bool GenericClass::IsValueType(const TravikGenericClass* genericClass) {
  const TravikClass* definition = GetDefinition(genericClass);
  return definition != nullptr && (definition->bits & kTravikClassValueType) != 0;
}

bool GenericClass::IsEnum(const TravikGenericClass* genericClass) {
  const TravikClass* definition = GetDefinition(genericClass);
  return definition != nullptr && (definition->bits & kTravikClassEnum) != 0;
}

TravikClass* Class::GetGenericTypeDefinition(const TravikGenericClass* genericClass) {
  return GenericClass::GetDefinition(genericClass);
}

TravikClass* GenericContainer::GetDeclaringType(const TravikGenericContainer* container) {
  if (container->isMethod) {
    const TravikMethodDefinition* method = MetadataCache::GetMethodDefinitionFromIndex(container->ownerIndex);
    return MetadataCache::GetClassFromTypeDefinitionIndex(method->declaringType);
  }
  return MetadataCache::GetClassFromTypeDefinitionIndex(container->ownerIndex);
}

const TravikGenericParameter* GenericContainer::GetGenericParameter(const TravikGenericContainer* container,
                                                                    int32_t index) {
  return MetadataCache::GetGenericParameterFromIndex(container->genericParameterStart + index);
}

void Class::GetNestedTypes(const TravikClass* klass, std::vector<TravikClass*>* nested) {
  const TravikTypeDefinition* def = klass->typeDefinition;
  if (def == nullptr) return;
  for (uint16_t i = 0; i < def->nestedTypeCount; ++i)
    nested->push_back(MetadataCache::GetNestedTypeFromIndex(def->nestedTypesStart + i));
}

const MethodInfo* Class::GetCCtor(TravikClass* klass) {
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupMethods(k);
    const MethodInfo** methods = __atomic_load_n(&k->methods, __ATOMIC_ACQUIRE);
    if (methods == nullptr) continue;
    for (uint16_t i = 0; i < k->methodCount; ++i)
      if ((methods[i]->flags & 0x0800) != 0 && strcmp(methods[i]->name, ".cctor") == 0) return methods[i];
  }
  return nullptr;
}

TravikClass* GenericClass::GetDefinition(const TravikGenericClass* genericClass) {
  return MetadataCache::GetClassFromTypeDefinitionIndex(genericClass->typeDefinitionIndex);
}

TravikClass* GenericClass::GetClass(TravikGenericClass* genericClass) {
  TravikClass* cached = __atomic_load_n(&genericClass->cachedClass, __ATOMIC_ACQUIRE);
  if (cached != nullptr) return cached;
  os::NativeMutexLock lock(Class::SetupMutex());
  cached = __atomic_load_n(&genericClass->cachedClass, __ATOMIC_ACQUIRE);
  if (cached != nullptr) return cached;
  TravikClass* definition = GetDefinition(genericClass);
  if (definition == nullptr) Exception::RaiseMaxGenericNestingException();
  TravikClass* klass = static_cast<TravikClass*>(utils::Memory::Calloc(1, sizeof(TravikClass)));
  klass->image = definition->image;
  klass->name = definition->name;
  klass->namespaceName = definition->namespaceName;
  klass->flags = definition->flags;
  klass->customAttributeIndex = definition->customAttributeIndex;
  klass->token = definition->token;
  klass->methodCount = definition->methodCount;
  klass->propertyCount = definition->propertyCount;
  klass->fieldCount = definition->fieldCount;
  klass->eventCount = definition->eventCount;
  klass->interfaceCount = definition->interfaceCount;
  klass->genericClass = genericClass;
  klass->genericContainerIndex = -1;
  TravikType* byval = static_cast<TravikType*>(utils::Memory::Calloc(2, sizeof(TravikType)));
  byval[0].data.genericClass = genericClass;
  byval[0].bits = static_cast<uint32_t>(kTravikTypeGenericInst) << 16;
  byval[1] = byval[0];
  byval[1].bits |= kTravikTypeByRefBit;
  klass->byValueType = &byval[0];
  klass->byReferenceType = &byval[1];
  klass->bits = definition->bits & (kTravikClassEnum | kTravikClassValueType | kTravikClassHasStaticConstructor |
                                    kTravikClassHasFinalizer);
  klass->elementClass = klass;
  klass->castTargetClass = klass;
  klass->threadStaticFieldsOffset = -1;
  klass->nativeSize = -1;
  __atomic_store_n(&genericClass->cachedClass, klass, __ATOMIC_RELEASE);
  // The parent is taken as declared when it is closed; an open parent (Base<T>) waits for inflation.
  const TravikTypeDefinition* def = definition->typeDefinition;
  const TravikType* parent = MetadataCache::GetTypeFromIndex(def->parentIndex);
  if (parent != nullptr && TravikTypeKind(parent) != kTravikTypeGenericInst) klass->parent = Class::FromType(parent);
  // Likewise the declaring class: a nested type of a generic type is itself generic over the outer
  // arguments, so only a non-generic declaring type is taken before inflation exists.
  const TravikType* declaring = MetadataCache::GetTypeFromIndex(def->declaringTypeIndex);
  if (declaring != nullptr && TravikTypeKind(declaring) != kTravikTypeGenericInst)
    klass->declaringType = Class::FromType(declaring);
  if (strcmp(klass->name, "Nullable`1") == 0 && genericClass->context.classInstantiation != nullptr &&
      genericClass->context.classInstantiation->argumentCount == 1) {
    TravikClass* argument = Class::FromType(genericClass->context.classInstantiation->arguments[0]);
    if (argument != nullptr) {
      klass->elementClass = argument;
      klass->castTargetClass = argument;
    }
  } else if (definition->bits & kTravikClassEnum) {
    klass->elementClass = definition->elementClass;
    klass->castTargetClass = definition->elementClass;
  }
  return klass;
}

}  // namespace vm
}  // namespace travik
