// Interned generic records: instantiations and generic-method records (equal keys give one record), the
// records of method specs, and the generic-method table of generated code and invokers.
#include "vm/MetadataCache.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "metadata/GenericHash.h"
#include "vm/MetadataCacheState.h"
#include "vm/Type.h"

namespace travik {
namespace vm {

using namespace metadata_cache;

namespace {

using utils::Memory;

struct InstHash {
  size_t operator()(const TravikGenericInst* inst) const { return static_cast<size_t>(TypeHash::Hash(inst)); }
};
struct InstEqual {
  bool operator()(const TravikGenericInst* a, const TravikGenericInst* b) const { return TypeCompare::Equal(a, b); }
};
struct MethodHash {
  size_t operator()(const TravikGenericMethod* m) const { return static_cast<size_t>(TypeHash::Hash(m)); }
};
struct MethodEqual {
  bool operator()(const TravikGenericMethod* a, const TravikGenericMethod* b) const { return TypeCompare::Equal(a, b); }
};

// Interned records, each set under its own mutex; records are never freed.
struct GenericSets {
  os::NativeMutex instMutex;
  std::unordered_set<const TravikGenericInst*, InstHash, InstEqual> insts;
  os::NativeMutex methodMutex;
  std::unordered_set<const TravikGenericMethod*, MethodHash, MethodEqual> methods;
  // Per method-spec index, filled without a lock (interned values: racing fills are equal).
  const TravikGenericMethod** bySpec = nullptr;
  // Generic-method table, keyed by interned record; built once, on first lookup, under the class set-up
  // mutex (making the records sets up classes, which takes that mutex too).
  bool tableReady = false;
  std::unordered_map<const TravikGenericMethod*, const TravikGenericMethodFunctions*> table;
};

GenericSets& Sets() {
  static GenericSets* sets = new GenericSets();
  return *sets;
}

}  // namespace

// Generated code may hold any of the registered lists; a later equal list does not replace the first,
// so lookups agree on one record.
void metadata_cache::InternInstantiations(const TravikGenericInst* const* list, uint32_t count) {
  GenericSets& sets = Sets();
  os::NativeMutexLock lock(sets.instMutex);
  for (uint32_t i = 0; i < count; ++i) sets.insts.insert(list[i]);
}

namespace {

const TravikGenericMethodFunctions* FindGenericMethodEntry(const MethodInfo* method, const TravikGenericContext* context) {
  GenericSets& sets = Sets();
  os::NativeMutexLock lock(Class::SetupMutex());
  if (!sets.tableReady) {
    const TravikMetadataRegistration* registration = g_State.metadata;
    for (uint32_t i = 0; i < registration->genericMethodTableCount; ++i) {
      const TravikGenericMethodFunctions& entry = registration->genericMethodTable[i];
      // A later equal key does not replace the first.
      sets.table.emplace(MetadataCache::GetGenericMethodFromIndex(entry.genericMethodIndex), &entry);
    }
    sets.tableReady = true;
  }
  const TravikGenericMethod* key =
      MetadataCache::GetGenericMethod(method, context->classInstantiation, context->methodInstantiation);
  auto found = sets.table.find(key);
  if (found != sets.table.end()) return found->second;
  // Instances that differ only in reference arguments run one body: look for the shared form's entry.
  const TravikGenericMethod* shared =
      MetadataCache::GetGenericMethod(method, MetadataCache::GetSharedGenericInst(context->classInstantiation),
                                      MetadataCache::GetSharedGenericInst(context->methodInstantiation));
  found = shared != key ? sets.table.find(shared) : sets.table.end();
  return found != sets.table.end() ? found->second : nullptr;
}

// The by-value type that stands for a shared argument.
const TravikType* SharedArgument(const TravikType* argument) {
  if (Type::IsReference(argument)) return g_CoreClasses.objectClass->byValueType;
  if (g_State.options != nullptr && g_State.options->sharesSmallValueTypes != 0) {
    argument = Type::GetUnderlyingType(argument);
    const uint8_t kind = TravikTypeKind(argument);
    if (kind == kTravikTypeChar && g_CoreClasses.uint16Class != nullptr) return g_CoreClasses.uint16Class->byValueType;
    if (kind == kTravikTypeBoolean && g_CoreClasses.byteClass != nullptr) return g_CoreClasses.byteClass->byValueType;
  }
  if (TravikTypeKind(argument) == kTravikTypeGenericInst) {
    const TravikGenericClass* record = argument->data.genericClass;
    const TravikGenericInst* sharedInst = MetadataCache::GetSharedGenericInst(record->context.classInstantiation);
    if (sharedInst == record->context.classInstantiation || record->typeDefinitionIndex < 0) return argument;
    return GenericClass::GetClass(GenericMetadata::GetGenericClass(record->typeDefinitionIndex, sharedInst))->byValueType;
  }
  return argument;
}

}  // namespace

const TravikGenericInst* MetadataCache::GetSharedGenericInst(const TravikGenericInst* inst) {
  if (inst == nullptr || g_CoreClasses.objectClass == nullptr) return inst;
  std::vector<const TravikType*> arguments(inst->argumentCount);
  for (uint32_t i = 0; i < inst->argumentCount; ++i) arguments[i] = SharedArgument(inst->arguments[i]);
  return GetGenericInst(arguments.data(), inst->argumentCount);
}

const TravikGenericInst* MetadataCache::GetGenericInst(const TravikType* const* arguments, uint32_t count) {
  GenericSets& sets = Sets();
  const TravikGenericInst probe = {count, arguments};
  os::NativeMutexLock lock(sets.instMutex);
  auto found = sets.insts.find(&probe);
  if (found != sets.insts.end()) return *found;
  TravikGenericInst* inst = static_cast<TravikGenericInst*>(Memory::Calloc(1, sizeof(TravikGenericInst)));
  const TravikType** copy = static_cast<const TravikType**>(Memory::Calloc(count + 1, sizeof(TravikType*)));
  for (uint32_t i = 0; i < count; ++i) copy[i] = arguments[i];
  inst->argumentCount = count;
  inst->arguments = copy;
  sets.insts.insert(inst);
  return inst;
}

const TravikGenericMethod* MetadataCache::GetGenericMethod(const MethodInfo* method, const TravikGenericInst* classInst,
                                                           const TravikGenericInst* methodInst) {
  GenericSets& sets = Sets();
  const TravikGenericMethod probe = {method, {classInst, methodInst}};
  os::NativeMutexLock lock(sets.methodMutex);
  auto found = sets.methods.find(&probe);
  if (found != sets.methods.end()) return *found;
  TravikGenericMethod* record = static_cast<TravikGenericMethod*>(Memory::Calloc(1, sizeof(TravikGenericMethod)));
  *record = probe;
  sets.methods.insert(record);
  return record;
}

const TravikGenericMethod* MetadataCache::GetGenericMethodFromIndex(int32_t methodSpecIndex) {
  GenericSets& sets = Sets();
  const TravikMetadataRegistration* registration = g_State.metadata;
  const TravikGenericMethod** bySpec = Load(&sets.bySpec);
  if (bySpec == nullptr) {
    const TravikGenericMethod** fresh = static_cast<const TravikGenericMethod**>(
        Memory::Calloc(registration->methodSpecsCount + 1, sizeof(TravikGenericMethod*)));
    bySpec = Publish(&sets.bySpec, fresh);
    if (bySpec != fresh) Memory::Free(fresh);
  }
  const TravikGenericMethod* record = Load(&bySpec[methodSpecIndex]);
  if (record != nullptr) return record;
  const TravikMethodSpec& spec = registration->methodSpecs[methodSpecIndex];
  const MethodInfo* method = GetMethodFromDefinitionIndex(spec.methodDefinitionIndex);
  const TravikGenericInst* classInst =
      spec.classInstantiationIndex == -1 ? nullptr : registration->instantiations[spec.classInstantiationIndex];
  const TravikGenericInst* methodInst =
      spec.methodInstantiationIndex == -1 ? nullptr : registration->instantiations[spec.methodInstantiationIndex];
  record = GetGenericMethod(method, classInst, methodInst);
  return Publish(&bySpec[methodSpecIndex], record);
}

TravikMethodPointer MetadataCache::GetGenericMethodPointer(const MethodInfo* method, const TravikGenericContext* context) {
  const TravikGenericMethodFunctions* entry = FindGenericMethodEntry(method, context);
  if (entry == nullptr || entry->methodIndex < 0 ||
      static_cast<uint32_t>(entry->methodIndex) >= g_State.code->genericMethodCodeCount)
    return nullptr;
  return g_State.code->genericMethodCode[entry->methodIndex];
}

TravikInvoker MetadataCache::GetGenericMethodInvoker(const MethodInfo* method, const TravikGenericContext* context) {
  const TravikGenericMethodFunctions* entry = FindGenericMethodEntry(method, context);
  if (entry == nullptr || entry->invokerIndex < 0 || static_cast<uint32_t>(entry->invokerIndex) >= g_State.code->invokerCount)
    return nullptr;
  return g_State.code->invokers[entry->invokerIndex];
}

}  // namespace vm
}  // namespace travik
