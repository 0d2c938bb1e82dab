// Runtime records made from metadata indexes on first request: classes, methods, field references,
// string literals and default values, and the usage slots of method bodies.
#include "vm/MetadataCache.h"

#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/GenericMethod.h"
#include "vm/Image.h"
#include "vm/MetadataCacheState.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace travik {
namespace vm {

using namespace metadata_cache;

using utils::Memory;

TravikClass* MetadataCache::GetClassFromGenericParameter(const TravikGenericParameter* parameter) {
  if (parameter == nullptr) return nullptr;
  const int32_t index = GetIndexForGenericParameter(parameter);
  TravikClass* klass = Load(&g_State.genericParameterClasses[index]);
  if (klass != nullptr) return klass;

  os::NativeMutexLock lock(Class::SetupMutex());
  klass = Load(&g_State.genericParameterClasses[index]);
  if (klass != nullptr) return klass;
  const TravikGenericContainer* container = GetGenericContainerFromIndex(parameter->ownerIndex);
  const TravikClass* owner = GenericContainer::GetDeclaringType(container);
  klass = static_cast<TravikClass*>(Memory::Calloc(1, sizeof(TravikClass)));
  klass->name = GetStringFromIndex(parameter->nameIndex);
  klass->namespaceName = "";
  klass->image = owner != nullptr ? owner->image : nullptr;
  // Nothing to set up: a parameter has no members of its own and stands for a reference.
  klass->bits = kTravikClassInitialized | kTravikClassFieldsLaidOut;
  klass->parent = Image::ClassFromName(Image::GetCorlib(), "System", "Object");
  klass->elementClass = klass;
  klass->castTargetClass = klass;
  klass->flags = 0x0001;
  TravikType* types = static_cast<TravikType*>(Memory::Calloc(2, sizeof(TravikType)));
  types[0].data.genericParameterIndex = index;
  types[0].bits = static_cast<uint32_t>(container->isMethod ? kTravikTypeMVar : kTravikTypeVar) << 16;
  types[1] = types[0];
  types[1].bits |= kTravikTypeByRefBit;
  klass->byValueType = &types[0];
  klass->byReferenceType = &types[1];
  klass->instanceSize = sizeof(void*);
  klass->nativeSize = -1;
  klass->threadStaticFieldsSize = static_cast<uint32_t>(-1);
  klass->threadStaticFieldsOffset = -1;
  __atomic_store_n(&g_State.genericParameterClasses[index], klass, __ATOMIC_RELEASE);
  return klass;
}

TravikClass* MetadataCache::GetClassFromTypeDefinitionIndex(int32_t index) {
  if (index == -1) return nullptr;
  TravikClass* klass = Load(&g_State.classesByDefinition[index]);
  if (klass != nullptr) return klass;

  os::NativeMutexLock lock(Class::SetupMutex());
  klass = Load(&g_State.classesByDefinition[index]);
  if (klass != nullptr) return klass;
  const TravikTypeDefinition* def = GetTypeDefinitionFromIndex(index);
  const TravikTypeDefinitionSizes* sizes = GetTypeDefinitionSizes(index);
  klass = static_cast<TravikClass*>(Memory::Calloc(1, sizeof(TravikClass)));
  for (uint32_t i = 0; i < g_State.imageCount; ++i) {
    const TravikImage& image = g_State.images[i];
    if (index >= image.typeStart && static_cast<uint32_t>(index - image.typeStart) < image.typeCount) {
      klass->image = &image;
      break;
    }
  }
  klass->name = GetStringFromIndex(def->nameIndex);
  klass->namespaceName = GetStringFromIndex(def->namespaceIndex);
  klass->customAttributeIndex = def->customAttributeIndex;
  klass->byValueType = GetTypeFromIndex(def->byValueTypeIndex);
  klass->byReferenceType = GetTypeFromIndex(def->byReferenceTypeIndex);
  klass->typeDefinition = def;
  klass->genericContainerIndex = def->genericContainerIndex;
  klass->instanceSize = static_cast<uint32_t>(sizes->instanceSize);
  klass->allocationSize = static_cast<uint32_t>(sizes->instanceSize);
  klass->nativeSize = sizes->nativeSize;
  klass->staticFieldsSize = static_cast<uint32_t>(sizes->staticFieldsSize);
  klass->threadStaticFieldsSize = static_cast<uint32_t>(sizes->threadStaticFieldsSize);
  klass->threadStaticFieldsOffset = -1;
  klass->flags = def->flags;
  klass->token = def->token;
  klass->methodCount = def->methodCount;
  klass->propertyCount = def->propertyCount;
  klass->fieldCount = def->fieldCount;
  klass->eventCount = def->eventCount;
  klass->nestedTypeCount = def->nestedTypeCount;
  klass->virtualTableCount = def->virtualTableCount;
  klass->interfaceCount = def->interfaceCount;
  klass->interfaceOffsetCount = def->interfaceOffsetCount;
  const uint32_t packing = (def->bitfield >> kTravikTypeDefPackingShift) & kTravikTypeDefPackingMask;
  klass->packingSize = packing >= 1 && packing <= 8 ? static_cast<uint8_t>(1u << (packing - 1)) : 0;
  uint16_t bits = 0;
  if (def->bitfield & kTravikTypeDefValueType) bits |= kTravikClassValueType;
  if (def->bitfield & kTravikTypeDefEnum) bits |= kTravikClassEnum;
  if (def->genericContainerIndex != -1) bits |= kTravikClassGenericTypeDefinition;
  if (def->bitfield & kTravikTypeDefHasFinalizer) bits |= kTravikClassHasFinalizer;
  if (def->bitfield & kTravikTypeDefHasStaticConstructor) bits |= kTravikClassHasStaticConstructor;
  if (def->bitfield & kTravikTypeDefBlittable) bits |= kTravikClassBlittable;
  if (def->bitfield & kTravikTypeDefComImport) bits |= kTravikClassComImport;
  klass->bits = bits;
  klass->elementClass = klass;
  klass->castTargetClass = klass;
  // Published before the parent and declaring class are made, so a cycle through them (a nested type
  // whose parent is its declaring type) finds this record; the class set-up mutex is recursive.
  __atomic_store_n(&g_State.classesByDefinition[index], klass, __ATOMIC_RELEASE);
  if (def->parentIndex != -1) klass->parent = Class::FromType(GetTypeFromIndex(def->parentIndex));
  if (def->declaringTypeIndex != -1) klass->declaringType = Class::FromType(GetTypeFromIndex(def->declaringTypeIndex));
  if (bits & kTravikClassEnum) {
    TravikClass* underlying = Class::FromType(GetTypeFromIndex(def->elementTypeIndex));
    klass->elementClass = underlying;
    klass->castTargetClass = underlying;
  }
  return klass;
}

TravikClass* MetadataCache::GetClassFromTypeIndex(int32_t index) {
  TravikClass* klass = Load(&g_State.classesByTypeIndex[index]);
  if (klass == nullptr) {
    klass = Class::FromType(GetTypeFromIndex(index));
    if (klass == nullptr) return nullptr;
    klass = Publish(&g_State.classesByTypeIndex[index], klass);
  }
  Class::Init(klass);
  return klass;
}

const MethodInfo* MetadataCache::GetMethodFromDefinitionIndex(int32_t index) {
  const MethodInfo* method = Load(&g_State.methodsByDefinition[index]);
  if (method != nullptr) return method;
  const TravikMethodDefinition* def = GetMethodDefinitionFromIndex(index);
  TravikClass* klass = GetClassFromTypeDefinitionIndex(def->declaringType);
  Class::SetupMethods(klass);
  method = klass->methods[index - klass->typeDefinition->methodStart];
  return Publish(&g_State.methodsByDefinition[index], method);
}

const MethodInfo* MetadataCache::GetMethodFromEncodedIndex(uint32_t encoded) {
  const uint32_t index = TravikEncodedIndex(encoded);
  if (index == 0) return nullptr;
  if (TravikEncodedKind(encoded) == kTravikEncodedMethodSpec)
    return GenericMethod::GetMethod(GetGenericMethodFromIndex(static_cast<int32_t>(index)));
  return GetMethodFromDefinitionIndex(static_cast<int32_t>(index));
}

FieldInfo* MetadataCache::GetFieldFromIndex(int32_t fieldRefIndex) {
  const TravikFieldRef& ref = Section<TravikFieldRef>(kTravikSectionFieldRefs)[fieldRefIndex];
  TravikClass* klass = GetClassFromTypeIndex(ref.typeIndex);
  if (klass == nullptr || klass->fields == nullptr) return nullptr;
  return &klass->fields[ref.fieldIndex];
}

TravikString* MetadataCache::GetStringLiteral(int32_t index) {
  TravikString* string = Load(&g_State.stringLiterals[index]);
  if (string != nullptr) return string;
  const TravikStringLiteral* literal = GetStringLiteralFromIndex(index);
  string = String::NewLen(reinterpret_cast<const char*>(GetStringLiteralData(literal)), literal->length);
  return Publish(&g_State.stringLiterals[index], string);
}

const TravikFieldDefaultValue* MetadataCache::GetFieldDefaultValueForField(const FieldInfo* field) {
  TravikClass* owner = field->parent;
  if (owner->genericClass != nullptr)
    owner = GetClassFromTypeDefinitionIndex(owner->genericClass->typeDefinitionIndex);
  if (owner == nullptr || owner->typeDefinition == nullptr) return nullptr;
  const TravikClass* declaring = field->parent;
  const int32_t key = owner->typeDefinition->fieldStart + static_cast<int32_t>(field - declaring->fields);
  const TravikFieldDefaultValue* entries = Section<TravikFieldDefaultValue>(kTravikSectionFieldDefaultValues);
  const uint32_t count = SectionCount<TravikFieldDefaultValue>(kTravikSectionFieldDefaultValues);
  for (uint32_t i = 0; i < count; ++i)
    if (entries[i].fieldIndex == key) return &entries[i];
  return nullptr;
}

const TravikParameterDefaultValue* MetadataCache::GetParameterDefaultValueForParameter(const MethodInfo* method,
                                                                                      const ParameterInfo* parameter) {
  if (method->methodDefinition == nullptr || (method->bits & 2) != 0) return nullptr;
  const int32_t key = method->methodDefinition->parameterStart + parameter->position;
  const TravikParameterDefaultValue* entries = Section<TravikParameterDefaultValue>(kTravikSectionParameterDefaultValues);
  const uint32_t count = SectionCount<TravikParameterDefaultValue>(kTravikSectionParameterDefaultValues);
  for (uint32_t i = 0; i < count; ++i)
    if (entries[i].parameterIndex == key) return &entries[i];
  return nullptr;
}

// Method bodies read their slots with plain loads once their own guard says the list is resolved, so a
// slot is written only while no body can read it yet: under one lock, and only while it is still empty.
// A second thread that resolves the same list at once waits for the first and then finds every slot
// filled; without the lock its store (even one that changes nothing) would race with the first thread's
// reads.
void MetadataCache::ResolveMethodUsages(uint32_t listIndex) {
  static os::NativeMutex* mutex = new os::NativeMutex();
  os::NativeMutexLock lock(*mutex);
  const TravikMetadataUsageList& list = Section<TravikMetadataUsageList>(kTravikSectionUsageLists)[listIndex];
  const TravikMetadataUsagePair* pairs = Section<TravikMetadataUsagePair>(kTravikSectionUsagePairs);
  for (uint32_t i = 0; i < list.count; ++i) {
    const TravikMetadataUsagePair& pair = pairs[list.start + i];
    void** slot = static_cast<void**>(g_State.metadata->usageSlots[pair.destinationIndex]);
    if (Load(slot) != nullptr) continue;
    const uint32_t encoded = pair.encodedSourceIndex;
    const int32_t index = static_cast<int32_t>(TravikEncodedIndex(encoded));
    void* value = nullptr;
    switch (TravikEncodedKind(encoded)) {
      case kTravikUsageClass: value = GetClassFromTypeIndex(index); break;
      case kTravikUsageType: value = const_cast<TravikType*>(GetTypeFromIndex(index)); break;
      case kTravikUsageMethodDef:
      case kTravikUsageMethodSpec: value = const_cast<MethodInfo*>(GetMethodFromEncodedIndex(encoded)); break;
      case kTravikUsageFieldRef: value = GetFieldFromIndex(index); break;
      case kTravikUsageStringLiteral: value = GetStringLiteral(index); break;
      default: continue;
    }
    Publish(slot, value);
  }
}

}  // namespace vm
}  // namespace travik

void travik_codegen_resolve_usages(uint32_t listIndex) { travik::vm::MetadataCache::ResolveMethodUsages(listIndex); }
