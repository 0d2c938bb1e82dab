/*
 * Replaces type parameters with concrete arguments in types, parameter lists, methods and runtime
 * generic context entries, and keeps one shared record for each generic class instantiation.
 * InflateIfNeeded is the core: it recurses through arrays and generic instances and hands back the
 * pointer it was given when nothing changed, so callers detect a change by comparing pointers.
 * Changed argument lists are interned through MetadataCache and then looked up in the
 * generic-class cache. The cache's mutex covers the set's lookups and inserts, not interning or
 * class creation.
 */
#include "vm/GenericMetadata.h"

#include <unordered_set>
#include <vector>

#include "metadata/MetadataFileFormat.h"
#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// Must agree with GenericClassEqual: records that compare equal have to hash alike. The definition
// index and class instantiation of a stored record must not change, or the set could no longer
// find it.
struct GenericClassHash {
  size_t operator()(const TravikGenericClass* record) const { return static_cast<size_t>(TypeHash::Hash(record)); }
};
struct GenericClassEqual {
  bool operator()(const TravikGenericClass* a, const TravikGenericClass* b) const { return TypeCompare::Equal(a, b); }
};

// The generic-class cache: records are zero-filled, never freed, and keyed by definition index and
// class instantiation, compared structurally. Its own mutex, recursive like every runtime mutex, is the
// innermost lock of class set-up.
struct GenericClassCache {
  os::NativeMutex mutex;
  std::unordered_set<TravikGenericClass*, GenericClassHash, GenericClassEqual> records;
};

// Never destroyed, so lookups made during process exit still find a live set and mutex.
GenericClassCache& Cache() {
  static GenericClassCache* cache = new GenericClassCache();
  return *cache;
}

// Searches with a temporary record on the stack that has just the two key fields filled. Because
// comparison is structural, `inst` need not be interned. Returns null when there is no match.
TravikGenericClass* Find(GenericClassCache& cache, int32_t definitionIndex, const TravikGenericInst* inst) {
  TravikGenericClass probe = {};
  probe.typeDefinitionIndex = definitionIndex;
  probe.context.classInstantiation = inst;
  os::NativeMutexLock lock(cache.mutex);
  auto found = cache.records.find(&probe);
  return found != cache.records.end() ? *found : nullptr;
}

// A shallow copy: `data` still points to what the original points to, so a caller that wants to
// change the element or array record must give the copy a new one.
TravikType* CopyOf(const TravikType* type) {
  TravikType* copy = static_cast<TravikType*>(Memory::Calloc(1, sizeof(TravikType)));
  *copy = *type;
  return copy;
}

// A missing instantiation stays null, which keeps "no arguments" distinct from an empty list.
const TravikGenericInst* InflateInst(const TravikGenericInst* inst, const TravikGenericContext* context) {
  if (inst == nullptr) return nullptr;
  std::vector<const TravikType*> arguments(inst->argumentCount);
  for (uint32_t i = 0; i < inst->argumentCount; ++i)
    arguments[i] = GenericMetadata::InflateIfNeeded(inst->arguments[i], context);
  return MetadataCache::GetGenericInst(arguments.data(), inst->argumentCount);
}

}  // namespace

// Looks first, then builds the record without the lock, then inserts. Two threads may both build
// one, but the set keeps a single record and both get that one back.
TravikGenericClass* GenericMetadata::GetGenericClass(int32_t definitionIndex, const TravikGenericInst* inst) {
  GenericClassCache& cache = Cache();
  TravikGenericClass* found = Find(cache, definitionIndex, inst);
  if (found != nullptr) return found;
  // Interning takes the instantiation set's lock: done before the cache's, which calls nothing out.
  const TravikGenericInst* interned = inst != nullptr ? MetadataCache::GetGenericInst(inst->arguments, inst->argumentCount) : nullptr;
  TravikGenericClass* record = static_cast<TravikGenericClass*>(Memory::Calloc(1, sizeof(TravikGenericClass)));
  // Both key fields are filled before the insert, which hashes and compares them.
  record->typeDefinitionIndex = definitionIndex;
  record->context.classInstantiation = interned;
  os::NativeMutexLock lock(cache.mutex);
  // The insert is also the second lookup: when an equal record is present it adds nothing and
  // returns the one already there.
  auto inserted = cache.records.insert(record);
  if (!inserted.second) {
    // Another thread made it between the two looks; its record is the one.
    Memory::Free(record);
    return *inserted.first;
  }
  return record;
}

TravikGenericClass* GenericMetadata::GetGenericClass(const TravikClass* definition, const TravikGenericInst* inst) {
  return GetGenericClass(MetadataCache::GetIndexForTypeDefinition(definition), inst);
}

// The set stores the pointer itself, so the record must live as long as the process. If an equal
// record is already cached, this one is not added and lookups keep returning the earlier one.
void GenericMetadata::AddGenericClass(TravikGenericClass* record) {
  GenericClassCache& cache = Cache();
  os::NativeMutexLock lock(cache.mutex);
  cache.records.insert(record);
}

// The context may be partial: parameters it has no argument for stay in the result. Copies made
// here are not freed by this code, as the result may be kept in class and method records.
const TravikType* GenericMetadata::InflateIfNeeded(const TravikType* type, const TravikGenericContext* context) {
  const uint8_t kind = TravikTypeKind(type);
  switch (kind) {
    case kTravikTypeVar:
    case kTravikTypeMVar: {
      const TravikGenericInst* inst =
          kind == kTravikTypeVar ? context->classInstantiation : context->methodInstantiation;
      const TravikGenericParameter* parameter = MetadataCache::GetGenericParameterFromIndex(type->data.genericParameterIndex);
      // With just a class instantiation in the context, a method's type parameter is returned as
      // it stands and can be inflated later. The number test also keeps the index below inside the
      // argument list.
      if (inst == nullptr || parameter == nullptr || parameter->num >= inst->argumentCount) return type;
      // The argument itself when it already carries the parameter's attributes: a copy here would be
      // dropped unreferenced whenever the instantiation it goes into is interned already.
      const TravikType* argument = inst->arguments[parameter->num];
      const uint32_t kept = kTravikTypeByRefBit | 0xFFFFu;
      if ((argument->bits & kept) == (type->bits & kept)) return argument;
      TravikType* copy = CopyOf(argument);
      // The kind and data come from the argument, the attributes and by-ref bit from the place of
      // use. A static field of type T inflated with String thus becomes a String that is still
      // static, which field set-up relies on to sort it.
      copy->bits = (copy->bits & ~(kTravikTypeByRefBit | 0xFFFFu)) | (type->bits & (kTravikTypeByRefBit | 0xFFFFu));
      return copy;
    }
    case kTravikTypeSzArray: {
      const TravikType* element = InflateIfNeeded(type->data.type, context);
      // Recursion handles nesting, as in T[][]; an unchanged element pointer means no parameter
      // was replaced and no copy is needed.
      if (element == type->data.type) return type;
      TravikType* copy = CopyOf(type);
      copy->data.type = element;
      return copy;
    }
    case kTravikTypeArray: {
      const TravikType* element = InflateIfNeeded(type->data.array->elementType, context);
      if (element == type->data.array->elementType) return type;
      // The array record is shared with the original type, so it is duplicated before its element
      // type is changed; writing to it in place would alter the generic definition.
      TravikArrayType* array = static_cast<TravikArrayType*>(Memory::Calloc(1, sizeof(TravikArrayType)));
      *array = *type->data.array;
      array->elementType = element;
      TravikType* copy = CopyOf(type);
      copy->data.array = array;
      return copy;
    }
    case kTravikTypeGenericInst: {
      const TravikGenericClass* record = type->data.genericClass;
      const TravikGenericInst* inst = record->context.classInstantiation;
      if (inst == nullptr) return type;
      const TravikType** arguments =
          static_cast<const TravikType**>(Memory::Calloc(inst->argumentCount, sizeof(TravikType*)));
      bool changed = false;
      for (uint32_t i = 0; i < inst->argumentCount; ++i) {
        arguments[i] = InflateIfNeeded(inst->arguments[i], context);
        // Comparing pointers suffices because an argument with nothing to replace comes back as
        // the same pointer. An instance that is already closed is therefore returned without
        // interning anything.
        changed = changed || arguments[i] != inst->arguments[i];
      }
      if (!changed) {
        Memory::Free(arguments);
        return type;
      }
      const TravikGenericInst* interned = MetadataCache::GetGenericInst(arguments, inst->argumentCount);
      Memory::Free(arguments);
      // An unknown definition stays as written: making its class raises, which is left to the caller.
      if (record->typeDefinitionIndex == -1) return type;
      TravikGenericClass* found = GetGenericClass(record->typeDefinitionIndex, interned);
      // Without attributes of its own the instance is its class's own descriptor, so no copy is made.
      const uint32_t own = type->bits & ~(0x00FF0000u | kTravikTypeByRefBit);
      if (own == 0) {
        const TravikClass* klass = GenericClass::GetClass(found);
        return TravikTypeIsByRef(type) ? klass->byReferenceType : klass->byValueType;
      }
      // Attributes of its own must survive, so the copy keeps all of the bits and just the class
      // record is swapped.
      TravikType* copy = CopyOf(type);
      copy->data.genericClass = found;
      return copy;
    }
    default: return type;
  }
}

// Returns a new array, or null for no parameters. Names, and types that needed no inflation, are
// shared with the source.
ParameterInfo* GenericMetadata::InflateParameters(const ParameterInfo* parameters, uint32_t count,
                                                  const TravikGenericContext* context) {
  if (count == 0) return nullptr;
  ParameterInfo* inflated = static_cast<ParameterInfo*>(Memory::Calloc(count, sizeof(ParameterInfo)));
  for (uint32_t i = 0; i < count; ++i) {
    inflated[i].name = parameters[i].name;
    inflated[i].position = parameters[i].position;
    inflated[i].token = parameters[i].token;
    // The source's attributes stay reachable through the definition; reflection reads them from there.
    inflated[i].customAttributeIndex = parameters[i].customAttributeIndex;
    inflated[i].parameterType = InflateIfNeeded(parameters[i].parameterType, context);
  }
  return inflated;
}

// Substitutes inside both existing argument lists: with T bound to I4, a method of a class over T
// called with T[] becomes one of the class over I4 called with I4[].
const TravikGenericMethod* GenericMetadata::InflateGenericMethod(const TravikGenericMethod* genericMethod,
                                                                 const TravikGenericContext* context) {
  return MetadataCache::GetGenericMethod(genericMethod->methodDefinition,
                                         InflateInst(genericMethod->context.classInstantiation, context),
                                         InflateInst(genericMethod->context.methodInstantiation, context));
}

// Unlike InflateGenericMethod, this takes the context's instantiations as the method's arguments
// directly, so `method` is expected to be the generic definition.
const MethodInfo* GenericMetadata::InflateMethod(const MethodInfo* method, const TravikGenericContext* context) {
  return GenericMethod::GetMethod(
      MetadataCache::GetGenericMethod(method, context->classInstantiation, context->methodInstantiation));
}

// Slot i of the result matches metadata entry first + i: first 10 and count 3 put entries 10, 11
// and 12 in slots 0 to 2. The entry's type decides whether a slot holds a type descriptor, a class
// or a method.
void** GenericMetadata::InflateRuntimeGenericContext(int32_t first, int32_t count, const TravikGenericContext* context) {
  if (first == -1 || count <= 0) return nullptr;
  void** entries = static_cast<void**>(Memory::Calloc(static_cast<size_t>(count), sizeof(void*)));
  for (int32_t i = 0; i < count; ++i) {
    const TravikGenericContextEntry* entry = MetadataCache::GetRuntimeGenericContextEntryFromIndex(first + i);
    switch (entry->type) {
      case 1:
        entries[i] = const_cast<TravikType*>(InflateIfNeeded(MetadataCache::GetTypeFromIndex(entry->data), context));
        break;
      case 2:
        entries[i] = Class::FromType(InflateIfNeeded(MetadataCache::GetTypeFromIndex(entry->data), context));
        break;
      case 3: {
        const TravikGenericMethod* spec = MetadataCache::GetGenericMethodFromIndex(entry->data);
        // The slot keeps the null from the zero-filled allocation, so the entries after it do not
        // shift. An unrecognised entry type has the same result.
        if (spec == nullptr) break;
        entries[i] = const_cast<MethodInfo*>(GenericMethod::GetMethod(InflateGenericMethod(spec, context)));
        break;
      }
      default:
        break;
    }
  }
  return entries;
}

}  // namespace vm
}  // namespace travik
