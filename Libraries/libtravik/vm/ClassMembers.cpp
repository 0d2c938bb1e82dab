// Property and event records, and the member enumerators over a class's set-up lists.
#include <cstring>

#include "metadata/MetadataFileFormat.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// An instance's method table runs parallel to its definition's: the instance's method for a definition
// method is the one at the same position.
const MethodInfo* InstanceMethod(const TravikClass* instance, const TravikClass* definition, const MethodInfo* method) {
  if (method == nullptr) return nullptr;
  for (uint16_t i = 0; i < definition->methodCount; ++i)
    if (definition->methods[i] == method) return instance->methods[i];
  return nullptr;
}

// A definition's method index is relative to its first method; -1 names none.
const MethodInfo* DefinitionMethod(const TravikClass* klass, int32_t index) {
  return index >= 0 && index < klass->methodCount ? klass->methods[index] : nullptr;
}

// Walks an array of `count` records: the iterator holds the address of the item returned last.
template <typename T>
T* Next(T* items, uint32_t count, void** iterator) {
  if (items == nullptr || count == 0) return nullptr;
  T* current = static_cast<T*>(*iterator);
  T* next = current == nullptr ? items : current + 1;
  if (next >= items + count) return nullptr;
  *iterator = const_cast<void*>(static_cast<const void*>(next));
  return next;
}

}  // namespace

void Class::SetupProperties(TravikClass* klass) {
  if (__atomic_load_n(&klass->properties, __ATOMIC_ACQUIRE) != nullptr || klass->propertyCount == 0 || klass->rank != 0)
    return;
  os::NativeMutexLock lock(SetupMutex());
  if (klass->properties != nullptr) return;
  SetupMethods(klass);
  PropertyInfo* properties = static_cast<PropertyInfo*>(Memory::Calloc(klass->propertyCount, sizeof(PropertyInfo)));
  if (klass->genericClass != nullptr) {
    TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
    SetupProperties(definition);
    for (uint16_t i = 0; i < klass->propertyCount; ++i) {
      const PropertyInfo& from = definition->properties[i];
      properties[i] = from;
      properties[i].parent = klass;
      properties[i].get = InstanceMethod(klass, definition, from.get);
      properties[i].set = InstanceMethod(klass, definition, from.set);
    }
  } else {
    const TravikTypeDefinition* def = klass->typeDefinition;
    for (uint16_t i = 0; i < klass->propertyCount; ++i) {
      const TravikPropertyDefinition* p = MetadataCache::GetPropertyDefinitionFromIndex(def->propertyStart + i);
      properties[i].parent = klass;
      properties[i].name = MetadataCache::GetStringFromIndex(p->nameIndex);
      properties[i].get = DefinitionMethod(klass, p->get);
      properties[i].set = DefinitionMethod(klass, p->set);
      properties[i].attrs = p->attrs;
      properties[i].customAttributeIndex = p->customAttributeIndex;
      properties[i].token = p->token;
    }
  }
  __atomic_store_n(&klass->properties, properties, __ATOMIC_RELEASE);
}

void Class::SetupEvents(TravikClass* klass) {
  if (__atomic_load_n(&klass->events, __ATOMIC_ACQUIRE) != nullptr || klass->eventCount == 0 || klass->rank != 0) return;
  os::NativeMutexLock lock(SetupMutex());
  if (klass->events != nullptr) return;
  SetupMethods(klass);
  EventInfo* events = static_cast<EventInfo*>(Memory::Calloc(klass->eventCount, sizeof(EventInfo)));
  if (klass->genericClass != nullptr) {
    TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
    SetupEvents(definition);
    for (uint16_t i = 0; i < klass->eventCount; ++i) {
      const EventInfo& from = definition->events[i];
      events[i] = from;
      events[i].parent = klass;
      events[i].eventType = GenericMetadata::InflateIfNeeded(from.eventType, &klass->genericClass->context);
      events[i].add = InstanceMethod(klass, definition, from.add);
      events[i].remove = InstanceMethod(klass, definition, from.remove);
      events[i].raise = InstanceMethod(klass, definition, from.raise);
    }
  } else {
    const TravikTypeDefinition* def = klass->typeDefinition;
    for (uint16_t i = 0; i < klass->eventCount; ++i) {
      const TravikEventDefinition* e = MetadataCache::GetEventDefinitionFromIndex(def->eventStart + i);
      events[i].name = MetadataCache::GetStringFromIndex(e->nameIndex);
      events[i].eventType = MetadataCache::GetTypeFromIndex(e->typeIndex);
      events[i].parent = klass;
      events[i].add = DefinitionMethod(klass, e->add);
      events[i].remove = DefinitionMethod(klass, e->remove);
      events[i].raise = DefinitionMethod(klass, e->raise);
      events[i].customAttributeIndex = e->customAttributeIndex;
      events[i].token = e->token;
    }
  }
  __atomic_store_n(&klass->events, events, __ATOMIC_RELEASE);
}

FieldInfo* Class::GetFields(TravikClass* klass, void** iterator) {
  if (*iterator == nullptr) SetupFields(klass);
  return Next(__atomic_load_n(&klass->fields, __ATOMIC_ACQUIRE), klass->fieldCount, iterator);
}

const MethodInfo* Class::GetMethods(TravikClass* klass, void** iterator) {
  if (*iterator == nullptr) SetupMethods(klass);
  const MethodInfo** slot = Next(__atomic_load_n(&klass->methods, __ATOMIC_ACQUIRE), klass->methodCount, iterator);
  return slot != nullptr ? *slot : nullptr;
}

const PropertyInfo* Class::GetProperties(TravikClass* klass, void** iterator) {
  if (*iterator == nullptr) SetupProperties(klass);
  return Next(__atomic_load_n(&klass->properties, __ATOMIC_ACQUIRE), klass->propertyCount, iterator);
}

const EventInfo* Class::GetEvents(TravikClass* klass, void** iterator) {
  if (*iterator == nullptr) SetupEvents(klass);
  return Next(__atomic_load_n(&klass->events, __ATOMIC_ACQUIRE), klass->eventCount, iterator);
}

TravikClass* Class::GetInterfaces(TravikClass* klass, void** iterator) {
  if (*iterator == nullptr) SetupInterfaces(klass);
  TravikClass** slot = Next(__atomic_load_n(&klass->interfaces, __ATOMIC_ACQUIRE), klass->interfaceCount, iterator);
  return slot != nullptr ? *slot : nullptr;
}

TravikClass* Class::GetNestedTypes(TravikClass* klass, void** iterator) {
  if (klass->genericClass != nullptr) return nullptr;
  if (*iterator == nullptr) Init(klass);
  TravikClass** slot = Next(__atomic_load_n(&klass->nestedTypes, __ATOMIC_ACQUIRE), klass->nestedTypeCount, iterator);
  return slot != nullptr ? *slot : nullptr;
}

}  // namespace vm
}  // namespace travik
