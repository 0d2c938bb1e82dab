/*
 * Turns metadata records (types, assemblies, modules, members, parameters) into managed reflection
 * objects and reads the records back out of them. Getters normally go through GetOrMake, which
 * looks in a cache keyed by the record, usually paired with the class it was reached through, and
 * on a miss creates the object and fills it. Fields of managed objects are addressed by their
 * position in storage order, so the number a getter writes must match the one its reader uses. One
 * mutex guards caches and lazily found classes; it is taken again while held, so it must be
 * recursive.
 */
#include "vm/Reflection.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "vm/Array.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Field.h"
#include "vm/GenericMetadata.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Method.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace travik {
namespace vm {

namespace {

// Cache nodes live in scanned memory the collector never frees, so a cached object stays alive as long
// as its entry, which is for the process.
template <typename T>
struct FixedAllocator {
  typedef T value_type;
  FixedAllocator() = default;
  // The map rebinds the allocator to its own node and bucket types through this conversion; there
  // is no state to carry over.
  template <typename U>
  FixedAllocator(const FixedAllocator<U>&) {}
  T* allocate(size_t count) { return static_cast<T*>(gc::GarbageCollector::AllocateFixed(count * sizeof(T), nullptr)); }
  void deallocate(T* memory, size_t) { gc::GarbageCollector::FreeFixed(memory); }
  // With no state, memory obtained through one instance may be released through another, which is
  // what equality promises to the container.
  template <typename U>
  bool operator==(const FixedAllocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const FixedAllocator<U>&) const { return false; }
};

struct TypeKeyHash {
  size_t operator()(const TravikType* type) const { return static_cast<size_t>(TypeHash::Hash(type)); }
};
// Types are matched by TypeCompare, not by address, so two separate records describing the same
// type lead to one cached object. Hash and equality have to agree on that.
struct TypeKeyEqual {
  bool operator()(const TravikType* a, const TravikType* b) const { return TypeCompare::Equal(a, b); }
};

// The metadata record first, then the class it is reflected through, or null where no such class
// applies.
typedef std::pair<const void*, const void*> PairKey;
struct PairKeyHash {
  // Hashes the record alone: the same member seen through two classes lands in one bucket and
  // equality tells the entries apart. The shift drops the low three bits, so records at 0x1000 and
  // 0x1008 hash to 0x200 and 0x201.
  size_t operator()(const PairKey& key) const { return reinterpret_cast<uintptr_t>(key.first) >> 3; }
};

template <typename Key, typename Hash, typename Equal = std::equal_to<Key>>
using Cache = std::unordered_map<Key, TravikObject*, Hash, Equal, FixedAllocator<std::pair<const Key, TravikObject*>>>;
typedef Cache<PairKey, PairKeyHash> PairCache;

struct Caches {
  Cache<const TravikType*, TypeKeyHash, TypeKeyEqual> types;
  // These are keyed by address. The parameters map holds whole arrays, one per method and
  // reflected class, not single parameter objects.
  PairCache assemblies, modules, fields, properties, events, methods, parameters;
};

os::NativeMutex& ReflectionMutex() {
  // Allocated and never deleted, so it remains usable while static objects are being destroyed at
  // process exit.
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

Caches* g_Caches = nullptr;

Caches& TheCaches() {
  // Makes the caches on first use, so a getter works even if Initialize has not been called
  // before.
  if (g_Caches == nullptr) Reflection::Initialize();
  return *g_Caches;
}

// A core-library class found on first use and kept, under the reflection mutex; null when the core library
// lacks it.
TravikClass* CoreClass(TravikClass** slot, const char* namespaceName, const char* name) {
  os::NativeMutexLock lock(ReflectionMutex());
  // A failed lookup leaves the slot null, so the next call searches again instead of remembering
  // the failure.
  if (*slot == nullptr && Image::GetCorlib() != nullptr) *slot = Class::FromName(Image::GetCorlib(), namespaceName, name);
  return *slot;
}

// The offset of the object's n-th instance field (from 1) in storage order, parents' fields first.
int32_t FieldOffset(TravikClass* klass, int n) {
  std::vector<int32_t> offsets;
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    // The field table is read right below, so it has to be set up for this class first, and
    // likewise for each parent on the way up.
    Class::SetupFields(k);
    for (uint16_t i = 0; k->fields != nullptr && i < k->fieldCount; ++i)
      if (Field::IsInstance(&k->fields[i]) && k->fields[i].offset >= 0) offsets.push_back(k->fields[i].offset);
  }
  // The walk collects the derived class first; sorting restores storage order. Collected offsets
  // 32, 16, 24 become 16, 24, 32, so n = 2 gives 24 and n = 4 gives -1.
  std::sort(offsets.begin(), offsets.end());
  // Fields sharing one offset count as a single position.
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  return n >= 1 && static_cast<size_t>(n) <= offsets.size() ? offsets[static_cast<size_t>(n - 1)] : -1;
}

template <typename T>
void SetField(TravikObject* object, int n, T value) {
  const int32_t offset = FieldOffset(object->klass, n);
  // A class lacking the n-th field, or too small for the value, is left untouched without an
  // error. An 8-byte value at offset 24 needs an instance size of at least 32. The width written
  // is sizeof(T), so callers must pass exactly the type the managed field holds.
  if (offset < 0 || static_cast<uint32_t>(offset) + sizeof(T) > object->klass->instanceSize) return;
  memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

template <typename T>
T GetField(TravikObject* object, int n) {
  // A missing field, or one that would reach past the instance, reads as zero or null, which
  // callers then treat as no record.
  T value = T();
  const int32_t offset = FieldOffset(object->klass, n);
  if (offset >= 0 && static_cast<uint32_t>(offset) + sizeof(T) <= object->klass->instanceSize)
    memcpy(&value, reinterpret_cast<char*>(object) + offset, sizeof(T));
  return value;
}

// The common pattern: under the reflection mutex, the cached object, else a new one of `klass` filled by
// `fill` and stored. The lock guard releases the mutex on every way out, a managed exception included.
template <typename Map, typename Key, typename Fill>
TravikObject* GetOrMake(Map& map, const Key& key, TravikClass* klass, Fill fill) {
  os::NativeMutexLock lock(ReflectionMutex());
  auto found = map.find(key);
  if (found != map.end()) return found->second;
  // Checked after the lookup, so a missing class gives null only for objects not yet cached, and
  // nothing is stored for the key.
  if (klass == nullptr) return nullptr;
  TravikObject* object = Object::New(klass);
  // `fill` may call other getters, which lock the mutex again on this thread and add to their own
  // maps. The entry is stored only after it returns, so an exception in it leaves no half-filled
  // object in the cache.
  fill(object);
  map.emplace(key, object);
  return object;
}

bool IsConstructorName(const char* name) {
  // The first character rules out ordinary names without a string comparison.
  return name[0] == '.' && (strcmp(name, ".ctor") == 0 || strcmp(name, ".cctor") == 0);
}

// The attribute test of one custom attribute index.
bool IndexHasAttribute(int32_t index, TravikClass* attributeClass) {
  const TravikCustomAttributesCache* types = MetadataCache::GetCustomAttributeTypes(index);
  if (types == nullptr) return false;
  for (int32_t i = 0; i < types->count; ++i) {
    // Entries in this type cache are read as attribute classes, so the test needs no attribute
    // instances.
    TravikClass* attribute = reinterpret_cast<TravikClass*>(types->attributes[i]);
    // An attribute derived from the requested class counts as a match; the next test extends this
    // to attributes implementing a requested interface.
    if (attribute == attributeClass || Class::HasParent(attribute, attributeClass)) return true;
    if (Class::IsInterface(attributeClass) && Class::IsAssignableFrom(attributeClass, attribute)) return true;
  }
  return false;
}

bool InCorlib(const TravikClass* klass, const char* namespaceName) {
  // Comparing the image keeps a class with the same namespace and name in another assembly from
  // being taken for the core one.
  return klass->image == Image::GetCorlib() && strcmp(klass->namespaceName, namespaceName) == 0;
}

// The custom attribute index a reflection object stands for; 0 for none.
int32_t CustomAttributeIndexOf(TravikObject* object) {
  TravikClass* klass = object->klass;
  if (InCorlib(klass, "System.Reflection")) {
    const char* name = klass->name;
    if (strcmp(name, "MonoMethod") == 0 || strcmp(name, "MonoCMethod") == 0 || strcmp(name, "MonoGenericMethod") == 0 ||
        strcmp(name, "MonoGenericCMethod") == 0) {
      // The field numbers in these branches are those the getters below fill: 1 for methods, 2 for
      // properties and fields, 3 for events. Changing one side without the other would read the
      // wrong field as a record pointer.
      const MethodInfo* method = GetField<const MethodInfo*>(object, 1);
      return method != nullptr ? method->customAttributeIndex : 0;
    }
    if (strcmp(name, "MonoProperty") == 0) {
      const PropertyInfo* property = GetField<const PropertyInfo*>(object, 2);
      return property != nullptr ? property->customAttributeIndex : 0;
    }
    if (strcmp(name, "MonoField") == 0) {
      const FieldInfo* field = GetField<const FieldInfo*>(object, 2);
      return field != nullptr ? field->customAttributeIndex : 0;
    }
    if (strcmp(name, "MonoEvent") == 0) {
      const EventInfo* event = GetField<const EventInfo*>(object, 3);
      return event != nullptr ? event->customAttributeIndex : 0;
    }
    if (strcmp(name, "ParameterInfo") == 0) {
      // A parameter object holds no record of its own: its member object leads to the method, and
      // its position selects the entry. The position must lie in 0 to parameterCount - 1,
      // otherwise the answer is 0.
      TravikObject* member = GetField<TravikObject*>(object, 3);
      const int32_t position = GetField<int32_t>(object, 5);
      const MethodInfo* method = member != nullptr ? GetField<const MethodInfo*>(member, 1) : nullptr;
      if (method == nullptr || method->parameters == nullptr || position < 0 || position >= method->parameterCount)
        return 0;
      return method->parameters[position].customAttributeIndex;
    }
    if (strcmp(name, "Assembly") == 0) {
      const TravikAssemblyDefinition* assembly = GetField<const TravikAssemblyDefinition*>(object, 1);
      return assembly != nullptr ? assembly->unused4[0] : 0;
    }
  }
  if (InCorlib(klass, "System") && strcmp(klass->name, "MonoType") == 0) {
    // A type object answers for the class it describes, not for the class MonoType.
    TravikClass* typeClass = Class::FromSystemType(object);
    return typeClass != nullptr ? typeClass->customAttributeIndex : 0;
  }
  // Any other object answers with the attributes of its own class.
  return klass->customAttributeIndex;
}

}  // namespace

void Reflection::Initialize() {
  os::NativeMutexLock lock(ReflectionMutex());
  // Tested again under the mutex, so repeated calls keep the existing caches and their objects.
  if (g_Caches == nullptr) g_Caches = new Caches();
}

TravikObject* Reflection::GetTypeObject(const TravikType* type) {
  static TravikClass* monoType = nullptr;
  TravikClass* klass = g_CoreClasses.monoTypeClass != nullptr ? g_CoreClasses.monoTypeClass
                                                              : CoreClass(&monoType, "System", "MonoType");
  // The first record passed for a type becomes both the map key and the object's handle. It must
  // stay valid for the process, since later lookups compare against it, and GetTypeHandle may
  // return it instead of the equal record a later caller passed in.
  return GetOrMake(TheCaches().types, type, klass, [&](TravikObject* object) { SetField(object, 1, type); });
}

TravikObject* Reflection::GetAssemblyObject(const TravikAssemblyDefinition* assembly) {
  static TravikClass* assemblyClass = nullptr;
  return GetOrMake(TheCaches().assemblies, PairKey(assembly, nullptr),
                   CoreClass(&assemblyClass, "System.Reflection", "Assembly"),
                   [&](TravikObject* object) { SetField(object, 1, assembly); });
}

TravikObject* Reflection::GetModuleObject(const TravikImage* image) {
  static TravikClass* moduleClass = nullptr;
  return GetOrMake(TheCaches().modules, PairKey(image, nullptr), CoreClass(&moduleClass, "System.Reflection", "Module"),
                   [&](TravikObject* object) {
                     SetField(object, 1, image);
                     const TravikAssemblyDefinition* assembly =
                         MetadataCache::GetAssemblyDefinitionFromIndex(image->assemblyIndex);
                     // Calls back into a getter while the mutex is held; it uses the assemblies
                     // map, so the modules map does not change under this call.
                     SetField(object, 2, assembly != nullptr ? GetAssemblyObject(assembly) : nullptr);
                     SetField(object, 3, String::New(image->name));
                     SetField(object, 4, String::New(image->name));
                   });
}

TravikObject* Reflection::GetFieldObject(TravikClass* reflectedClass, const FieldInfo* field) {
  static TravikClass* fieldClass = nullptr;
  // The reflected class is part of the key, so an inherited field seen through a base and through
  // a derived class yields two objects.
  return GetOrMake(TheCaches().fields, PairKey(field, reflectedClass),
                   CoreClass(&fieldClass, "System.Reflection", "MonoField"), [&](TravikObject* object) {
                     SetField(object, 1, reflectedClass);
                     SetField(object, 2, field);
                     SetField(object, 3, String::New(field->name));
                     SetField(object, 4, GetTypeObject(field->type));
                     // The cast fixes the width: SetField copies sizeof(T) bytes, and this makes
                     // it four.
                     SetField(object, 5, static_cast<int32_t>(TravikTypeAttributes(field->type)));
                   });
}

TravikObject* Reflection::GetPropertyObject(TravikClass* reflectedClass, const PropertyInfo* property) {
  static TravikClass* propertyClass = nullptr;
  return GetOrMake(TheCaches().properties, PairKey(property, reflectedClass),
                   CoreClass(&propertyClass, "System.Reflection", "MonoProperty"), [&](TravikObject* object) {
                     SetField(object, 1, reflectedClass);
                     SetField(object, 2, property);
                   });
}

TravikObject* Reflection::GetEventObject(TravikClass* reflectedClass, const EventInfo* event) {
  static TravikClass* eventClass = nullptr;
  return GetOrMake(TheCaches().events, PairKey(event, reflectedClass),
                   CoreClass(&eventClass, "System.Reflection", "MonoEvent"), [&](TravikObject* object) {
                     // Unlike field and property objects, which hold the class pointer, an event
                     // object holds the type object of the reflected class, and GetEventRecord
                     // hands that back.
                     SetField(object, 2, GetTypeObject(reflectedClass->byValueType));
                     SetField(object, 3, event);
                   });
}

TravikObject* Reflection::GetMethodObject(const MethodInfo* method, TravikClass* reflectedClass) {
  static TravikClass* classes[4] = {};
  const bool constructor = IsConstructorName(method->name);
  if (Method::IsInflated(method)) {
    TravikClass* klass = constructor ? CoreClass(&classes[0], "System.Reflection", "MonoGenericCMethod")
                                     : CoreClass(&classes[1], "System.Reflection", "MonoGenericMethod");
    // For an inflated method the caller's reflected class is ignored and the method's own class is
    // used, so each such method has one object whatever class it was asked for through.
    return GetOrMake(TheCaches().methods, PairKey(method, method->klass), klass, [&](TravikObject* object) {
      SetField(object, 1, method);
      SetField(object, 2, String::New(method->name));
      SetField(object, 3, GetTypeObject(method->klass->byValueType));
    });
  }
  // Replaced before the key is built, so passing null and passing the declaring class find the
  // same object.
  if (reflectedClass == nullptr) reflectedClass = method->klass;
  TravikClass* klass = constructor ? CoreClass(&classes[2], "System.Reflection", "MonoCMethod")
                                   : CoreClass(&classes[3], "System.Reflection", "MonoMethod");
  return GetOrMake(TheCaches().methods, PairKey(method, reflectedClass), klass, [&](TravikObject* object) {
    SetField(object, 1, method);
    SetField(object, 3, GetTypeObject(reflectedClass->byValueType));
  });
}

TravikArray* Reflection::GetParameterObjects(const MethodInfo* method, TravikClass* reflectedClass) {
  static TravikClass* parameterClass = nullptr;
  static TravikClass* arrayClass = nullptr;
  // Held for the whole build, so two threads cannot make different arrays for the same key; the
  // getters called inside lock it again.
  os::NativeMutexLock lock(ReflectionMutex());
  if (arrayClass == nullptr && CoreClass(&parameterClass, "System.Reflection", "ParameterInfo") != nullptr)
    arrayClass = Class::GetArrayClass(parameterClass, 1);
  if (arrayClass == nullptr) return nullptr;
  // The empty array is made anew on each call and is not cached.
  if (method->parameterCount == 0) return Array::NewOfClass(arrayClass, 0);
  if (reflectedClass == nullptr) reflectedClass = method->klass;
  PairCache& cache = TheCaches().parameters;
  const PairKey key(method, reflectedClass);
  auto found = cache.find(key);
  // Callers share this very array, so a change one of them makes to its elements shows up for the
  // others.
  if (found != cache.end()) return static_cast<TravikArray*>(found->second);
  TravikObject* member = GetMethodObject(method, reflectedClass);
  TravikArray* array = Array::NewOfClass(arrayClass, method->parameterCount);
  for (uint8_t i = 0; i < method->parameterCount; ++i) {
    const ParameterInfo& parameter = method->parameters[i];
    const uint16_t attributes = TravikTypeAttributes(parameter.parameterType);
    TravikObject* object = Object::New(parameterClass);
    // Stored in the array at once, so the collector sees it through the array while the rest is made.
    static_cast<TravikObject**>(TravikArrayElements(array))[i] = object;
    TravikObject* defaultValue = nullptr;
    if ((attributes & 0x1000) != 0) {
      bool isExplicitNull = false;
      // A null result has two meanings: with isExplicitNull set, null is the default and is kept;
      // otherwise the placeholder takes its place. Attributes 0x1000 with an explicit null store
      // null, while 0x0010 alone stores Missing.Value and 0 stores DBNull.Value.
      defaultValue = Method::GetParameterDefaultValueObject(method, &parameter, &isExplicitNull);
      if (defaultValue == nullptr && !isExplicitNull) defaultValue = GetMissingParameterValue(attributes);
    } else {
      defaultValue = GetMissingParameterValue(attributes);
    }
    SetField(object, 1, GetTypeObject(parameter.parameterType));
    SetField(object, 2, defaultValue);
    SetField(object, 3, member);
    SetField(object, 4, parameter.name != nullptr ? String::New(parameter.name) : nullptr);
    SetField(object, 5, static_cast<int32_t>(i));
    SetField(object, 6, static_cast<int32_t>(attributes));
  }
  // Stored only once every element is filled, so an exception on the way leaves no partial array
  // to be found later.
  cache.emplace(key, array);
  return array;
}

TravikObject* Reflection::GetMissingParameterValue(uint32_t parameterAttributes) {
  static TravikClass* missing = nullptr;
  static TravikClass* dbNull = nullptr;
  static FieldInfo* missingValue = nullptr;
  static FieldInfo* dbNullValue = nullptr;
  os::NativeMutexLock lock(ReflectionMutex());
  // The attribute bit picks which of the two field records to use; each is looked up once and
  // kept, and a failed lookup is tried again on the next call.
  FieldInfo** field = (parameterAttributes & 0x0010) != 0 ? &missingValue : &dbNullValue;
  if (*field == nullptr) {
    TravikClass* klass = (parameterAttributes & 0x0010) != 0 ? CoreClass(&missing, "System.Reflection", "Missing")
                                                             : CoreClass(&dbNull, "System", "DBNull");
    if (klass == nullptr) return nullptr;
    Class::Init(klass);
    *field = Class::GetFieldFromName(klass, "Value");
    if (*field == nullptr) return nullptr;
  }
  // The record is cached but the value is read on every call; no instance is passed, as Value is a
  // static field.
  return Field::GetValueObject(*field, nullptr);
}

TravikCustomAttributesCache* Reflection::GetCustomAttributesCache(TravikObject* reflectionObject) {
  // The object must not be null, as its class is read at once; this holds for the two functions
  // that follow as well. An index of 0, meaning no attributes, is passed on as it is.
  return MetadataCache::GetCustomAttributesCache(CustomAttributeIndexOf(reflectionObject));
}

const TravikCustomAttributesCache* Reflection::GetCustomAttributeTypeCache(TravikObject* reflectionObject) {
  return MetadataCache::GetCustomAttributeTypes(CustomAttributeIndexOf(reflectionObject));
}

bool Reflection::HasAttribute(TravikObject* reflectionObject, TravikClass* attributeClass) {
  return IndexHasAttribute(CustomAttributeIndexOf(reflectionObject), attributeClass);
}

bool Reflection::ClassHasAttribute(const TravikClass* klass, TravikClass* attributeClass) {
  return IndexHasAttribute(klass->customAttributeIndex, attributeClass);
}

bool Reflection::FieldHasAttribute(const FieldInfo* field, TravikClass* attributeClass) {
  return IndexHasAttribute(field->customAttributeIndex, attributeClass);
}

bool Reflection::MethodHasAttribute(const MethodInfo* method, TravikClass* attributeClass) {
  return IndexHasAttribute(method->customAttributeIndex, attributeClass);
}

const TravikType* Reflection::GetTypeHandle(TravikObject* typeObject) {
  // Reads field 1, where GetTypeObject put the record. This and the other record readers below
  // accept a null object and answer null.
  return typeObject != nullptr ? GetField<const TravikType*>(typeObject, 1) : nullptr;
}

const TravikAssemblyDefinition* Reflection::GetAssemblyRecord(TravikObject* assemblyObject) {
  return assemblyObject != nullptr ? GetField<const TravikAssemblyDefinition*>(assemblyObject, 1) : nullptr;
}

const TravikImage* Reflection::GetModuleImage(TravikObject* moduleObject) {
  return moduleObject != nullptr ? GetField<const TravikImage*>(moduleObject, 1) : nullptr;
}

const FieldInfo* Reflection::GetFieldRecord(TravikObject* fieldObject, TravikClass** reflectedClass) {
  // The class output is optional; when asked for, it is written in every case, with null for a
  // null object, so the caller never sees a stale value.
  if (reflectedClass != nullptr) *reflectedClass = fieldObject != nullptr ? GetField<TravikClass*>(fieldObject, 1) : nullptr;
  return fieldObject != nullptr ? GetField<const FieldInfo*>(fieldObject, 2) : nullptr;
}

const PropertyInfo* Reflection::GetPropertyRecord(TravikObject* propertyObject, TravikClass** reflectedClass) {
  if (reflectedClass != nullptr)
    *reflectedClass = propertyObject != nullptr ? GetField<TravikClass*>(propertyObject, 1) : nullptr;
  return propertyObject != nullptr ? GetField<const PropertyInfo*>(propertyObject, 2) : nullptr;
}

const EventInfo* Reflection::GetEventRecord(TravikObject* eventObject, TravikObject** reflectedType) {
  if (reflectedType != nullptr) *reflectedType = eventObject != nullptr ? GetField<TravikObject*>(eventObject, 2) : nullptr;
  return eventObject != nullptr ? GetField<const EventInfo*>(eventObject, 3) : nullptr;
}

const MethodInfo* Reflection::GetMethodRecord(TravikObject* methodObject, TravikObject** reflectedType) {
  // The output is a type object, not a class pointer, since GetMethodObject stores the reflected
  // type in field 3.
  if (reflectedType != nullptr)
    *reflectedType = methodObject != nullptr ? GetField<TravikObject*>(methodObject, 3) : nullptr;
  return methodObject != nullptr ? GetField<const MethodInfo*>(methodObject, 1) : nullptr;
}

// GetMethodObject fills the name field only for inflated methods; this sets it for a given object,
// which must not be null. The object is the cached one, so everyone holding it sees the name.
void Reflection::SetMethodName(TravikObject* methodObject, TravikString* name) { SetField(methodObject, 2, name); }

}  // namespace vm
}  // namespace travik

// Goes through the same cache, so a type object obtained here is the same reference that other
// callers get for an equal type.
TravikObject* travik_codegen_type_object(const TravikType* type) { return travik::vm::Reflection::GetTypeObject(type); }
