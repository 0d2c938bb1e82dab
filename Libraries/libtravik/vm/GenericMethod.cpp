#include "vm/GenericMethod.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "metadata/MetadataFileFormat.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

uint64_t Combine(uint64_t hash, uint64_t value) { return hash * 486187739u + value; }
uint64_t Signed(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

// Generic-class records made at run time, for instances the generator never named (the collection
// interfaces of an array of any element type). Keyed by definition index and interned instantiation,
// guarded by the class set-up mutex; never freed.
std::map<std::pair<int32_t, const TravikGenericInst*>, TravikGenericClass*>& MadeGenericClasses() {
  static auto* records = new std::map<std::pair<int32_t, const TravikGenericInst*>, TravikGenericClass*>();
  return *records;
}

// The generic-class record of a definition and class instantiation: the generated one, else one made at
// run time; null when neither exists.
TravikGenericClass* FindGenericClass(int32_t definitionIndex, const TravikGenericInst* inst) {
  const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
  for (uint32_t i = 0; i < registration->genericClassesCount; ++i) {
    TravikGenericClass* record = registration->genericClasses[i];
    if (record->typeDefinitionIndex == definitionIndex && TypeCompare::Equal(record->context.classInstantiation, inst))
      return record;
  }
  os::NativeMutexLock lock(Class::SetupMutex());
  const TravikGenericInst* interned = inst != nullptr ? MetadataCache::GetGenericInst(inst->arguments, inst->argumentCount) : nullptr;
  auto found = MadeGenericClasses().find(std::make_pair(definitionIndex, interned));
  return found != MadeGenericClasses().end() ? found->second : nullptr;
}

TravikType* CopyOf(const TravikType* type) {
  TravikType* copy = static_cast<TravikType*>(Memory::Calloc(1, sizeof(TravikType)));
  *copy = *type;
  return copy;
}

// The inflated-method cache: generic-method records are interned, so the record's address is its key.
// Guarded by the class set-up mutex.
std::unordered_map<const TravikGenericMethod*, MethodInfo*>& InflatedMethods() {
  static auto* methods = new std::unordered_map<const TravikGenericMethod*, MethodInfo*>();
  return *methods;
}

}  // namespace

uint64_t TypeHash::Hash(const TravikType* type) {
  const uint8_t kind = TravikTypeKind(type);
  const uint64_t hash = Combine(kind, TravikTypeIsByRef(type) ? 1 : 0);
  switch (kind) {
    case kTravikTypePtr:
    case kTravikTypeSzArray: return Combine(hash, Hash(type->data.type));
    case kTravikTypeValueType:
    case kTravikTypeClass: return Combine(hash, Signed(type->data.typeDefinitionIndex));
    case kTravikTypeGenericInst: {
      const TravikGenericClass* record = type->data.genericClass;
      uint64_t h = Combine(hash, Signed(record->typeDefinitionIndex));
      const TravikGenericInst* inst = record->context.classInstantiation;
      for (uint32_t i = 0; inst != nullptr && i < inst->argumentCount; ++i) h = Combine(h, Hash(inst->arguments[i]));
      return h;
    }
    default: return hash;
  }
}

uint64_t TypeHash::Hash(const TravikGenericInst* inst) {
  if (inst == nullptr) return 0;
  uint64_t hash = inst->argumentCount;
  for (uint32_t i = 0; i < inst->argumentCount; ++i) hash = Combine(hash, Hash(inst->arguments[i]));
  return hash;
}

bool TypeCompare::Equal(const TravikType* a, const TravikType* b) {
  const uint8_t kind = TravikTypeKind(a);
  if (kind != TravikTypeKind(b) || TravikTypeIsByRef(a) != TravikTypeIsByRef(b)) return false;
  switch (kind) {
    case kTravikTypeValueType:
    case kTravikTypeClass: return a->data.typeDefinitionIndex == b->data.typeDefinitionIndex;
    case kTravikTypeVar:
    case kTravikTypeMVar: return a->data.genericParameterIndex == b->data.genericParameterIndex;
    case kTravikTypeArray:
      return a->data.array->rank == b->data.array->rank && Equal(a->data.array->elementType, b->data.array->elementType);
    case kTravikTypePtr:
    case kTravikTypeSzArray: return Equal(a->data.type, b->data.type);
    case kTravikTypeGenericInst:
      return a->data.genericClass->typeDefinitionIndex == b->data.genericClass->typeDefinitionIndex &&
             Equal(a->data.genericClass->context.classInstantiation, b->data.genericClass->context.classInstantiation);
    case kTravikTypeTypedByRef:
    case kTravikTypeI:
    case kTravikTypeU:
    case kTravikTypeObject: return true;
    default: return kind >= kTravikTypeVoid && kind <= kTravikTypeString;
  }
}

bool TypeCompare::Equal(const TravikGenericInst* a, const TravikGenericInst* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (a->argumentCount != b->argumentCount) return false;
  for (uint32_t i = 0; i < a->argumentCount; ++i)
    if (!Equal(a->arguments[i], b->arguments[i])) return false;
  return true;
}

const TravikType* GenericMethod::InflateIfNeeded(const TravikType* type, const TravikGenericContext* context) {
  const uint8_t kind = TravikTypeKind(type);
  switch (kind) {
    case kTravikTypeVar:
    case kTravikTypeMVar: {
      const TravikGenericInst* inst =
          kind == kTravikTypeVar ? context->classInstantiation : context->methodInstantiation;
      const TravikGenericParameter* parameter = MetadataCache::GetGenericParameterFromIndex(type->data.genericParameterIndex);
      if (inst == nullptr || parameter == nullptr || parameter->num >= inst->argumentCount) return type;
      // The argument itself when it already carries the parameter's attributes: a copy here would be
      // dropped unreferenced whenever the instantiation it goes into is interned already.
      const TravikType* argument = inst->arguments[parameter->num];
      const uint32_t kept = kTravikTypeByRefBit | 0xFFFFu;
      if ((argument->bits & kept) == (type->bits & kept)) return argument;
      TravikType* copy = CopyOf(argument);
      copy->bits = (copy->bits & ~(kTravikTypeByRefBit | 0xFFFFu)) | (type->bits & (kTravikTypeByRefBit | 0xFFFFu));
      return copy;
    }
    case kTravikTypeSzArray: {
      const TravikType* element = InflateIfNeeded(type->data.type, context);
      if (element == type->data.type) return type;
      TravikType* copy = CopyOf(type);
      copy->data.type = element;
      return copy;
    }
    case kTravikTypeArray: {
      const TravikType* element = InflateIfNeeded(type->data.array->elementType, context);
      if (element == type->data.array->elementType) return type;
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
      TravikType* copy = CopyOf(type);
      copy->data.genericClass = found;
      return copy;
    }
    default: return type;
  }
}

namespace {

const TravikGenericInst* InflateInst(const TravikGenericInst* inst, const TravikGenericContext* context) {
  if (inst == nullptr) return nullptr;
  std::vector<const TravikType*> arguments(inst->argumentCount);
  for (uint32_t i = 0; i < inst->argumentCount; ++i) arguments[i] = GenericMethod::InflateIfNeeded(inst->arguments[i], context);
  return MetadataCache::GetGenericInst(arguments.data(), inst->argumentCount);
}

}  // namespace

void** GenericMethod::InflateRuntimeGenericContext(int32_t first, int32_t count, const TravikGenericContext* context) {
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
        if (spec == nullptr) break;
        const TravikGenericMethod* inflated =
            MetadataCache::GetGenericMethod(spec->methodDefinition, InflateInst(spec->context.classInstantiation, context),
                                            InflateInst(spec->context.methodInstantiation, context));
        entries[i] = const_cast<MethodInfo*>(GetMethod(inflated));
        break;
      }
      default:
        break;
    }
  }
  return entries;
}

TravikGenericClass* GenericMethod::GetGenericClass(int32_t definitionIndex, const TravikGenericInst* inst) {
  os::NativeMutexLock lock(Class::SetupMutex());
  TravikGenericClass* found = FindGenericClass(definitionIndex, inst);
  if (found != nullptr) return found;
  const TravikGenericInst* interned = MetadataCache::GetGenericInst(inst->arguments, inst->argumentCount);
  TravikGenericClass* record = static_cast<TravikGenericClass*>(Memory::Calloc(1, sizeof(TravikGenericClass)));
  record->typeDefinitionIndex = definitionIndex;
  record->context.classInstantiation = interned;
  MadeGenericClasses().emplace(std::make_pair(definitionIndex, interned), record);
  return record;
}

const MethodInfo* GenericMethod::GetMethod(const TravikGenericMethod* genericMethod) {
  os::NativeMutexLock lock(Class::SetupMutex());
  auto found = InflatedMethods().find(genericMethod);
  if (found != InflatedMethods().end()) return found->second;
  const MethodInfo* definition = genericMethod->methodDefinition;
  const TravikGenericContext* context = &genericMethod->context;
  TravikClass* declaring = definition->klass;
  if (context->classInstantiation != nullptr) {
    TravikGenericClass* record =
        FindGenericClass(MetadataCache::GetIndexForTypeDefinition(declaring), context->classInstantiation);
    declaring = record != nullptr ? GenericClass::GetClass(record) : nullptr;
    if (declaring == nullptr) return nullptr;
  }
  MethodInfo* method = static_cast<MethodInfo*>(Memory::Calloc(1, sizeof(MethodInfo)));
  // In the cache before it is filled, so a recursive request for the same instance finds it.
  InflatedMethods().emplace(genericMethod, method);
  method->klass = declaring;
  method->flags = definition->flags;
  method->implementationFlags = definition->implementationFlags;
  method->slot = definition->slot;
  method->name = definition->name;
  method->customAttributeIndex = definition->customAttributeIndex;
  method->token = definition->token;
  method->bits = 2;  // inflated
  method->returnType = InflateIfNeeded(definition->returnType, context);
  method->parameterCount = definition->parameterCount;
  if (definition->parameterCount > 0) {
    ParameterInfo* parameters =
        static_cast<ParameterInfo*>(Memory::Calloc(definition->parameterCount, sizeof(ParameterInfo)));
    for (uint8_t i = 0; i < definition->parameterCount; ++i) {
      parameters[i].name = definition->parameters[i].name;
      parameters[i].position = definition->parameters[i].position;
      parameters[i].token = definition->parameters[i].token;
      parameters[i].parameterType = InflateIfNeeded(definition->parameters[i].parameterType, context);
    }
    method->parameters = parameters;
  }
  method->genericMethod = genericMethod;
  // Only a definition made from metadata carries its definition record in the field the context takes.
  if (context->methodInstantiation != nullptr && (definition->bits & 2) == 0 && definition->methodDefinition != nullptr)
    method->genericContextData = InflateRuntimeGenericContext(definition->methodDefinition->genericContextStart,
                                                             definition->methodDefinition->genericContextCount, context);
  if (context->methodInstantiation == nullptr) {
    // A method of a generic instance type; a generic method there stays a definition until instantiated.
    if (definition->bits & 1) method->bits |= 1;
    method->methodDefinition = definition->methodDefinition;
    if (declaring->genericClass == nullptr) method->genericContainer = definition->genericContainer;
  }
  method->methodPointer = MetadataCache::GetGenericMethodPointer(definition, context);
  method->invoker = MetadataCache::GetGenericMethodInvoker(definition, context);
  return method;
}

}  // namespace vm
}  // namespace travik
