#pragma once
// Class registration. ClassIDs.inc lists every engine class; the object model turns each line into a
// registration stub, and a stub registers its class after making sure its base is registered, so bases
// are always registered before the classes derived from them, whatever the order the phase meets them
// in. A stub also enters its class's former field names (RegisterRenamedField), so that they are all
// known before any object is read.
//
// What a class is beyond its line comes from the subsystem that owns it: each subsystem's library has a
// registration unit of its own (one ClassRegistrationUnit over a table of ClassImplementation entries),
// linked as an object library so that no archive drops it. The unit's table gives, per class, the C++
// type (instance size and factory), the former field names and the work of the later phases. A class no
// linked unit names registers with size 0 and no factory, and ProduceObject returns null for it.
#include <cstddef>
#include <new>
#include <span>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/NewObjectEntry.h"
#include "Runtime/Objects/Object.h"

// A field name one of the class's transfers used to write, so that data written before the rename still
// reads. The row is keyed by the type name the field's enclosing transfer passes, which for a value record
// is the record's own name, whoever embeds it (the glyph record of fonts, the skin of script assets).
struct RenamedFieldEntry {
  const char* classTypeName;
  const char* formerName;
  const char* currentName;
};

// The class's work in the phases after registration; each may be null.
struct ClassPhaseCallbacks {
  ClassCallback initialization = nullptr;
  ClassCallback postInitialization = nullptr;
  ClassCallback cleanup = nullptr;
};

struct ClassImplementation {
  int classID;
  int size;               // instance size in bytes; 0 while the C++ type is not built
  ClassFactory factory;   // null for abstract classes and classes whose type is not built
  ClassProducer producer;  // with the factory: the common way of producing for the same type
  std::span<const RenamedFieldEntry> renamedFields;
  ClassPhaseCallbacks phases;
};

// The abstract column of ClassIDs.inc: an abstract class registers without a factory even when its C++
// type could be constructed.
constexpr bool IsAbstractClassID(int classID) {
  switch (classID) {
#define ORVEX_CLASS(id, name, base, abstract, flag) \
  case id:                                          \
    return abstract;
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
  }
  return false;
}

// The base column of Object.
inline constexpr int kClassIDNone = -1;

// The base column of ClassIDs.inc; kClassIDNone for Object and for IDs it does not list.
constexpr int BaseClassIDOf(int classID) {
  switch (classID) {
#define ORVEX_CLASS(id, name, base, abstract, flag) \
  case id:                                          \
    return kClassID##base;
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
  }
  return kClassIDNone;
}

// IsOutsideHierarchyClass from the list, for a type's factory: neither GameObject nor derived from
// Component, by the bases the registration enters.
constexpr bool IsOutsideHierarchyClassID(int classID) {
  if (classID == kClassIDGameObject) return false;
  for (int id = classID; id != kClassIDNone; id = BaseClassIDOf(id))
    if (id == kClassIDComponent) return false;
  return true;
}

// Whether T keeps Object's ReleaseBeforeDestroy: &T::ReleaseBeforeDestroy then names Object's own
// member. A class that overrides it, or hides its override from here, does not.
template <class T, class = void>
struct KeepsObjectRelease : std::false_type {};
template <class T>
struct KeepsObjectRelease<T, std::enable_if_t<std::is_same_v<decltype(&T::ReleaseBeforeDestroy), void (Object::*)()>>>
    : std::true_type {};

// A T in its class's labelled memory, with what the type tells of it; null when the allocation fails.
template <class T>
__attribute__((always_inline)) inline Object* ConstructInstance(MemLabel label, CreationMode mode) {
  // At least the allocator's own 16; a class may ask for more (a cache line for its hot fields).
  constexpr size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
  void* memory = AllocateWithLabel(sizeof(T), alignment, label, 0, __FILE__, __LINE__);
  if (memory == nullptr) return nullptr;
  Object* object = new (memory) T(label, mode);
  // What destruction needs to lock (Object::DestroyNeedsRegistryLock), and whether it moves the
  // structure count, are known here, from the type.
  object->m_DestroyTraits = (KeepsObjectRelease<T>::value ? Object::kReleasesNothing : 0) |
                            (IsOutsideHierarchyClassID(T::kStaticClassID) ? Object::kOutsideHierarchy : 0);
  // So is the class: the producer writes the class bits itself only when a factory left them clear.
  object->m_Flags |= static_cast<uint32_t>(static_cast<const T*>(object)->T::GetClassID()) << Object::kClassIDShift;
  return object;
}

template <class T>
Object* ProduceInstance(MemLabel label, CreationMode mode) {
  return ConstructInstance<T>(label, mode);
}

// The class's producer (ClassProducer): the ID's steps, its factory's and the entry's in one body,
// the object's fields written once. A record whose factory was replaced produces through that one.
template <class T>
__attribute__((flatten)) Object* ProduceRegistered(const ClassRecord& record, MemLabel label) {
  if (record.factory != &ProduceInstance<T>) [[unlikely]]
    return ProduceThroughFactory(record, label);
  // The ID is taken before the object is made, so that its bucket's line is on its way while the
  // object is allocated and constructed: otherwise the insertion waits for it from memory. An ID taken
  // for an object whose allocation then fails is never handed out: IDs stay unique, with a gap only
  // where memory ran out.
  const int32_t instanceID = object_registry_detail::NextRuntimeInstanceID();
  // Hashed once, for the fetch and the entry.
  uint32_t hash = InstanceIDMap::Hash(instanceID);
  object_registry_detail::gInstanceIDMap->PrefetchForInsertionOfHash(hash);
  // Most objects are made under the object label, whose heap the allocation then finds at a fixed place.
  Object* object = label == kMemBaseObject ? ConstructInstance<T>(kMemBaseObject, CreationMode::Register)
                                           : ConstructInstance<T>(label, CreationMode::Register);
  if (object == nullptr) return nullptr;
  // The shard's and the bucket's addresses are a few steps from the hash: the compiler would otherwise
  // keep the fetch's across the allocation's calls, in registers it must save, and on the stack.
  __asm__("" : "+r"(hash));
  // Nobody can reach the object before it is in the map, so its fields are written before its shard
  // is taken.
  object->m_InstanceID = instanceID;
  object->KeepEntryHint(hash);
  return object_registry_detail::EnterNewObject(object, instanceID, hash);
}

// A class whose C++ type T is built: its size, and its factory unless the class is abstract.
template <class T>
constexpr ClassImplementation ImplementedClass(std::span<const RenamedFieldEntry> renamedFields = {},
                                               ClassPhaseCallbacks phases = {}) {
  ClassFactory factory = nullptr;
  ClassProducer producer = nullptr;
  if constexpr (!IsAbstractClassID(T::kStaticClassID)) {
    factory = &ProduceInstance<T>;
    producer = &ProduceRegistered<T>;
  }
  return {T::kStaticClassID, static_cast<int>(sizeof(T)), factory, producer, renamedFields, phases};
}

// A class the subsystem owns but has not built yet: what it already knows of the class's data.
constexpr ClassImplementation UnbuiltClass(int classID, std::span<const RenamedFieldEntry> renamedFields = {},
                                           ClassPhaseCallbacks phases = {}) {
  return {classID, 0, nullptr, nullptr, renamedFields, phases};
}

// One subsystem's registration unit. A static instance enters its table while the program loads (the
// list it joins is constant-initialised, so the order of static initialisation does not matter); the
// tables are read when the player registers the class callbacks. At most one unit names a class.
class ClassRegistrationUnit {
 public:
  template <size_t N>
  explicit ClassRegistrationUnit(const ClassImplementation (&classes)[N]) : ClassRegistrationUnit(std::span(classes)) {}
  explicit ClassRegistrationUnit(std::span<const ClassImplementation> classes);
  ClassRegistrationUnit(const ClassRegistrationUnit&) = delete;
  ClassRegistrationUnit& operator=(const ClassRegistrationUnit&) = delete;

  std::span<const ClassImplementation> Classes() const { return m_Classes; }
  const ClassRegistrationUnit* Next() const { return m_Next; }

 private:
  std::span<const ClassImplementation> m_Classes;
  const ClassRegistrationUnit* m_Next;
};

// Registers the callbacks of every engine class except Object, which is registered only as a base, with
// the phase callbacks the linked units give. The player calls it just before the registration phase
// (RegisterAllClasses).
void RegisterEngineClassCallbacks();
