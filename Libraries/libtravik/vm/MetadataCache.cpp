#include "vm/MetadataCache.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "metadata/MetadataValidation.h"
#include "os/ErrorCodes.h"
#include "os/File.h"
#include "os/MemoryMappedFile.h"
#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/GenericMethod.h"
#include "vm/Object.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

struct State {
  const TravikCodeRegistration* code = nullptr;
  const TravikMetadataRegistration* metadata = nullptr;
  const TravikCodeGenOptions* options = nullptr;
  const uint8_t* file = nullptr;
  size_t fileSize = 0;

  TravikClass** classesByTypeIndex = nullptr;
  TravikClass** classesByDefinition = nullptr;
  const MethodInfo** methodsByDefinition = nullptr;
  TravikString** stringLiterals = nullptr;
  TravikImage* images = nullptr;
  uint32_t imageCount = 0;

  // Custom attributes: allocated on first use under their own mutex.
  TravikCustomAttributesCache** attributeObjects = nullptr;
  TravikCustomAttributesCache** attributeClasses = nullptr;
  bool attributesReady = false;
};

State g_State;

// Defined with the interned generic records below.
void InternInstantiations(const TravikGenericInst* const* list, uint32_t count);

os::NativeMutex& AttributeMutex() {
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

template <typename T>
T* Load(T* const* slot) {
  return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

// Lock-free fills store only into an empty slot: a racing second value is dropped, so every reader of
// a slot sees one value for the life of the process.
template <typename T>
T* Publish(T** slot, T* value) {
  T* expected = nullptr;
  if (__atomic_compare_exchange_n(slot, &expected, value, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return value;
  return expected;
}

uint32_t SectionOffset(uint32_t slot) {
  uint32_t offset;
  memcpy(&offset, g_State.file + slot, sizeof(offset));
  return offset;
}

uint32_t SectionSize(uint32_t slot) {
  uint32_t size;
  memcpy(&size, g_State.file + slot + 4, sizeof(size));
  return size;
}

template <typename T>
const T* Section(uint32_t slot) {
  return reinterpret_cast<const T*>(g_State.file + SectionOffset(slot));
}

template <typename T>
uint32_t SectionCount(uint32_t slot) {
  return SectionSize(slot) / sizeof(T);
}

void Unmap() {
  if (g_State.file != nullptr)
    os::MemoryMappedFile::Unmap(const_cast<uint8_t*>(g_State.file), static_cast<int64_t>(g_State.fileSize));
  g_State.file = nullptr;
  g_State.fileSize = 0;
}

}  // namespace

void MetadataCache::Register(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                             const TravikCodeGenOptions* options) {
  g_State.code = code;
  g_State.metadata = metadata;
  g_State.options = options;
  InternInstantiations(metadata->instantiations, metadata->instantiationCount);
}

namespace {

// False when the file cannot be opened or mapped; an empty file is opened with size 0 and no mapping.
bool MapFile(const std::string& path, const void** mapped, size_t* size) {
  *mapped = nullptr;
  *size = 0;
  int32_t error = os::kErrorCodeSuccess;
  // Sharing allows everything: the handle lives only until the map is made, and it must not refuse a file
  // that another part of the process happens to hold open.
  os::FileHandle* handle =
      os::File::Open(path, os::File::kModeOpen, os::File::kAccessRead, os::File::kShareReadWrite, 0, &error);
  if (handle == os::File::InvalidHandle()) return false;
  const int64_t length = os::File::GetLength(handle, &error);
  bool loaded = error == os::kErrorCodeSuccess;
  void* memory = nullptr;
  if (loaded && length > 0) {
    memory = os::MemoryMappedFile::Map(handle, length, 0);
    loaded = memory != nullptr;
  }
  // The map does not need the handle; a failed close still fails the load, as it may mean a bad file system.
  if (!os::File::Close(handle, &error) && loaded) {
    if (memory != nullptr) os::MemoryMappedFile::Unmap(memory, length);
    return false;
  }
  if (!loaded) return false;
  *mapped = memory;
  *size = static_cast<size_t>(length);
  return true;
}

}  // namespace

const void* MetadataCache::LoadMetadataFile(const std::string& path, size_t* size) {
  const void* mapped = nullptr;
  if (!MapFile(path, &mapped, size)) return nullptr;
  return mapped;
}

bool MetadataCache::Initialize(const std::string& dataFolder, std::string* error) {
  const std::string path =
      utils::PathUtils::Combine(utils::PathUtils::Combine(dataFolder, "Metadata"), "global-metadata.dat");
  if (g_State.code == nullptr || g_State.metadata == nullptr) {
    *error = "no generated code has registered its metadata tables";
    return false;
  }
  size_t size = 0;
  const void* mapped = nullptr;
  if (!MapFile(path, &mapped, &size)) {
    *error = utils::StringUtils::Printf("the metadata file \"%s\" cannot be opened", path.c_str());
    return false;
  }
  std::string problem;
  if (size == 0) {
    problem = "the file is truncated: it is empty";
  } else {
    g_State.file = static_cast<const uint8_t*>(mapped);
    g_State.fileSize = size;
    metadata::ValidateMetadata(g_State.file, size, *g_State.code, *g_State.metadata, &problem);
  }
  if (!problem.empty()) {
    Unmap();
    *error = utils::StringUtils::Printf("the metadata file \"%s\" is damaged: %s", path.c_str(), problem.c_str());
    return false;
  }

  const TravikAssemblyDefinition* assemblies = Section<TravikAssemblyDefinition>(kTravikSectionAssemblies);
  for (uint32_t i = 0; i < SectionCount<TravikAssemblyDefinition>(kTravikSectionAssemblies); ++i)
    Assembly::Register(&assemblies[i]);

  const TravikMetadataRegistration& reg = *g_State.metadata;
  g_State.classesByTypeIndex = static_cast<TravikClass**>(Memory::Calloc(reg.typesCount + 1, sizeof(TravikClass*)));
  g_State.classesByDefinition = static_cast<TravikClass**>(
      Memory::Calloc(SectionCount<TravikTypeDefinition>(kTravikSectionTypeDefinitions) + 1, sizeof(TravikClass*)));
  g_State.methodsByDefinition = static_cast<const MethodInfo**>(
      Memory::Calloc(SectionCount<TravikMethodDefinition>(kTravikSectionMethods) + 1, sizeof(MethodInfo*)));
  g_State.stringLiterals = static_cast<TravikString**>(
      Memory::Calloc(SectionCount<TravikStringLiteral>(kTravikSectionStringLiterals) + 1, sizeof(TravikString*)));

  g_State.imageCount = SectionCount<TravikImageDefinition>(kTravikSectionImages);
  g_State.images = static_cast<TravikImage*>(Memory::Calloc(g_State.imageCount + 1, sizeof(TravikImage)));
  const TravikImageDefinition* images = Section<TravikImageDefinition>(kTravikSectionImages);
  for (uint32_t i = 0; i < g_State.imageCount; ++i) {
    TravikImage& image = g_State.images[i];
    image.name = GetStringFromIndex(images[i].nameIndex);
    image.assemblyIndex = images[i].assemblyIndex;
    image.typeStart = images[i].typeStart;
    image.typeCount = images[i].typeCount;
    image.entryPointIndex = images[i].entryPointIndex;
    image.classesByName = nullptr;
    image.token = images[i].token;
  }
  return true;
}

void MetadataCache::Shutdown() {
  Unmap();
  Memory::Free(g_State.classesByTypeIndex);
  Memory::Free(g_State.classesByDefinition);
  Memory::Free(g_State.methodsByDefinition);
  Memory::Free(g_State.stringLiterals);
  Memory::Free(g_State.images);
  Memory::Free(g_State.attributeObjects);
  Memory::Free(g_State.attributeClasses);
  const TravikCodeRegistration* code = g_State.code;
  const TravikMetadataRegistration* metadata = g_State.metadata;
  const TravikCodeGenOptions* options = g_State.options;
  g_State = State();
  g_State.code = code;
  g_State.metadata = metadata;
  g_State.options = options;
  Assembly::UnregisterAll();
}

const char* MetadataCache::GetStringFromIndex(int32_t index) {
  return reinterpret_cast<const char*>(g_State.file + SectionOffset(kTravikSectionStrings) + index);
}

const TravikTypeDefinition* MetadataCache::GetTypeDefinitionFromIndex(int32_t index) {
  return index == -1 ? nullptr : Section<TravikTypeDefinition>(kTravikSectionTypeDefinitions) + index;
}

const TravikMethodDefinition* MetadataCache::GetMethodDefinitionFromIndex(int32_t index) {
  return Section<TravikMethodDefinition>(kTravikSectionMethods) + index;
}

const TravikFieldDefinition* MetadataCache::GetFieldDefinitionFromIndex(int32_t index) {
  return Section<TravikFieldDefinition>(kTravikSectionFields) + index;
}

const TravikParameterDefinition* MetadataCache::GetParameterDefinitionFromIndex(int32_t index) {
  return Section<TravikParameterDefinition>(kTravikSectionParameters) + index;
}

const TravikPropertyDefinition* MetadataCache::GetPropertyDefinitionFromIndex(int32_t index) {
  return Section<TravikPropertyDefinition>(kTravikSectionProperties) + index;
}

const TravikEventDefinition* MetadataCache::GetEventDefinitionFromIndex(int32_t index) {
  return Section<TravikEventDefinition>(kTravikSectionEvents) + index;
}

const TravikGenericContainer* MetadataCache::GetGenericContainerFromIndex(int32_t index) {
  return index == -1 ? nullptr : Section<TravikGenericContainer>(kTravikSectionGenericContainers) + index;
}

const TravikGenericParameter* MetadataCache::GetGenericParameterFromIndex(int32_t index) {
  return index == -1 ? nullptr : Section<TravikGenericParameter>(kTravikSectionGenericParameters) + index;
}

const TravikAssemblyDefinition* MetadataCache::GetAssemblyDefinitionFromIndex(int32_t index) {
  return index == -1 ? nullptr : Section<TravikAssemblyDefinition>(kTravikSectionAssemblies) + index;
}

const TravikStringLiteral* MetadataCache::GetStringLiteralFromIndex(int32_t index) {
  return Section<TravikStringLiteral>(kTravikSectionStringLiterals) + index;
}

const uint8_t* MetadataCache::GetStringLiteralData(const TravikStringLiteral* literal) {
  return g_State.file + SectionOffset(kTravikSectionStringLiteralData) + literal->dataIndex;
}

TravikClass* MetadataCache::GetNestedTypeFromIndex(int32_t index) {
  return GetClassFromTypeDefinitionIndex(Section<int32_t>(kTravikSectionNestedTypes)[index]);
}

const TravikType* MetadataCache::GetInterfaceFromIndex(int32_t index) {
  return GetTypeFromIndex(Section<int32_t>(kTravikSectionInterfaces)[index]);
}

uint32_t MetadataCache::GetVTableMethodFromIndex(int32_t index) {
  return Section<uint32_t>(kTravikSectionVTableMethods)[index];
}

const TravikInterfaceOffsetPair* MetadataCache::GetInterfaceOffsetsFromIndex(int32_t index) {
  return Section<TravikInterfaceOffsetPair>(kTravikSectionInterfaceOffsets) + index;
}

const uint8_t* MetadataCache::GetFieldDefaultValueDataFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.file + SectionOffset(kTravikSectionDefaultValueData) + index;
}

const uint8_t* MetadataCache::GetParameterDefaultValueDataFromIndex(int32_t index) {
  return GetFieldDefaultValueDataFromIndex(index);
}

const TravikGenericContextEntry* MetadataCache::GetRuntimeGenericContextEntryFromIndex(int32_t index) {
  return Section<TravikGenericContextEntry>(kTravikSectionGenericContextEntries) + index;
}

int32_t MetadataCache::GetIndexForGenericParameter(const TravikGenericParameter* parameter) {
  return static_cast<int32_t>(parameter - Section<TravikGenericParameter>(kTravikSectionGenericParameters));
}

int32_t MetadataCache::GetIndexForTypeDefinition(const TravikClass* klass) {
  return static_cast<int32_t>(klass->typeDefinition - Section<TravikTypeDefinition>(kTravikSectionTypeDefinitions));
}

uint32_t MetadataCache::GetTypeDefinitionCount() {
  return SectionCount<TravikTypeDefinition>(kTravikSectionTypeDefinitions);
}

uint32_t MetadataCache::GetImageCount() { return g_State.imageCount; }

const TravikType* MetadataCache::GetTypeFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.metadata->types[index];
}

int32_t MetadataCache::GetFieldOffsetFromIndex(int32_t index) { return g_State.metadata->fieldOffsets[index]; }

TravikMethodPointer MetadataCache::GetMethodPointerFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.code->methodCode[index];
}

TravikInvoker MetadataCache::GetMethodInvokerFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.code->invokers[index];
}

TravikMethodPointer MetadataCache::GetNativeToManagedWrapperFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.code->nativeToManagedWrappers[index];
}

TravikMethodPointer MetadataCache::GetManagedToNativeWrapperFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.code->managedToNativeDelegateWrappers[index];
}

TravikMethodPointer MetadataCache::GetCcwFactoryFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.code->comWrapperFactories[index];
}

const void* MetadataCache::GetGuidFromIndex(int32_t index) {
  return index == -1 ? nullptr : g_State.code->interfaceGuids[index];
}

const TravikTypeDefinitionSizes* MetadataCache::GetTypeDefinitionSizes(int32_t index) {
  return &g_State.metadata->typeDefinitionSizes[index];
}

const TravikMetadataRegistration* MetadataCache::GetMetadataRegistration() { return g_State.metadata; }
const TravikCodeRegistration* MetadataCache::GetCodeRegistration() { return g_State.code; }

const TravikImage* MetadataCache::GetImageFromIndex(int32_t index) {
  return index == -1 ? nullptr : &g_State.images[index];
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

namespace {

bool PrepareAttributeTables() {
  if (__atomic_load_n(&g_State.attributesReady, __ATOMIC_ACQUIRE)) return true;
  os::NativeMutexLock lock(AttributeMutex());
  if (!g_State.attributesReady) {
    const uint32_t count = g_State.code->customAttributeCount;
    g_State.attributeObjects =
        static_cast<TravikCustomAttributesCache**>(Memory::Calloc(count + 1, sizeof(TravikCustomAttributesCache*)));
    g_State.attributeClasses =
        static_cast<TravikCustomAttributesCache**>(Memory::Calloc(count + 1, sizeof(TravikCustomAttributesCache*)));
    __atomic_store_n(&g_State.attributesReady, true, __ATOMIC_RELEASE);
  }
  return true;
}

TravikCustomAttributesCache* NewAttributeList(int32_t index, bool objects) {
  const TravikCustomAttributeTypeRange& range =
      Section<TravikCustomAttributeTypeRange>(kTravikSectionAttributeRanges)[index];
  TravikCustomAttributesCache* cache =
      static_cast<TravikCustomAttributesCache*>(Memory::Calloc(1, sizeof(TravikCustomAttributesCache)));
  cache->count = static_cast<int32_t>(range.count);
  cache->attributes = static_cast<TravikObject**>(Memory::Calloc(range.count + 1, sizeof(TravikObject*)));
  const int32_t* types = Section<int32_t>(kTravikSectionAttributeTypes);
  for (uint32_t i = 0; i < range.count; ++i) {
    TravikClass* klass = MetadataCache::GetClassFromTypeIndex(types[range.start + i]);
    cache->attributes[i] = objects ? Object::New(klass) : reinterpret_cast<TravikObject*>(klass);
  }
  return cache;
}

void FreeAttributeList(TravikCustomAttributesCache* cache) {
  Memory::Free(cache->attributes);
  Memory::Free(cache);
}

}  // namespace

TravikCustomAttributesCache* MetadataCache::GetCustomAttributesCache(int32_t index) {
  if (index <= 0 || static_cast<uint32_t>(index) >= g_State.code->customAttributeCount) return nullptr;
  PrepareAttributeTables();
  TravikCustomAttributesCache* cache = Load(&g_State.attributeObjects[index]);
  if (cache != nullptr) return cache;
  cache = NewAttributeList(index, true);
  g_State.code->customAttributeGenerators[index](cache);
  TravikCustomAttributesCache* winner = Publish(&g_State.attributeObjects[index], cache);
  // The loser's attribute objects are dropped with it; the collector reclaims them once it owns them.
  if (winner != cache) FreeAttributeList(cache);
  return winner;
}

const TravikCustomAttributesCache* MetadataCache::GetCustomAttributeTypes(int32_t index) {
  if (index <= 0 || static_cast<uint32_t>(index) >= g_State.code->customAttributeCount) return nullptr;
  PrepareAttributeTables();
  TravikCustomAttributesCache* cache = Load(&g_State.attributeClasses[index]);
  if (cache != nullptr) return cache;
  cache = NewAttributeList(index, false);
  TravikCustomAttributesCache* winner = Publish(&g_State.attributeClasses[index], cache);
  if (winner != cache) FreeAttributeList(cache);
  return winner;
}

namespace {

struct InstHash {
  size_t operator()(const TravikGenericInst* inst) const { return static_cast<size_t>(TypeHash::Hash(inst)); }
};
struct InstEqual {
  bool operator()(const TravikGenericInst* a, const TravikGenericInst* b) const { return TypeCompare::Equal(a, b); }
};
uint64_t ContextHash(const TravikGenericContext& context) {
  uint64_t hash = 0;
  if (context.classInstantiation != nullptr) hash = TypeHash::Hash(context.classInstantiation) * 486187739u;
  if (context.methodInstantiation != nullptr) hash += TypeHash::Hash(context.methodInstantiation);
  return hash;
}
struct MethodHash {
  size_t operator()(const TravikGenericMethod* m) const {
    return static_cast<size_t>(ContextHash(m->context) + static_cast<uint64_t>(m->methodDefinition->token) * 486187739u);
  }
};
struct MethodEqual {
  bool operator()(const TravikGenericMethod* a, const TravikGenericMethod* b) const {
    return a->methodDefinition == b->methodDefinition &&
           TypeCompare::Equal(a->context.classInstantiation, b->context.classInstantiation) &&
           TypeCompare::Equal(a->context.methodInstantiation, b->context.methodInstantiation);
  }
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

// Generated code may hold any of the registered lists; a later equal list does not replace the first,
// so lookups agree on one record.
void InternInstantiations(const TravikGenericInst* const* list, uint32_t count) {
  GenericSets& sets = Sets();
  os::NativeMutexLock lock(sets.instMutex);
  for (uint32_t i = 0; i < count; ++i) sets.insts.insert(list[i]);
}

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
  return found != sets.table.end() ? found->second : nullptr;
}

}  // namespace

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

void MetadataCache::ResolveMethodUsages(uint32_t listIndex) {
  const TravikMetadataUsageList& list = Section<TravikMetadataUsageList>(kTravikSectionUsageLists)[listIndex];
  const TravikMetadataUsagePair* pairs = Section<TravikMetadataUsagePair>(kTravikSectionUsagePairs);
  for (uint32_t i = 0; i < list.count; ++i) {
    const TravikMetadataUsagePair& pair = pairs[list.start + i];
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
    void** slot = static_cast<void**>(g_State.metadata->usageSlots[pair.destinationIndex]);
    Publish(slot, value);
  }
}

}  // namespace vm
}  // namespace travik

void travik_codegen_register_metadata(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                                      const TravikCodeGenOptions* options) {
  travik::vm::MetadataCache::Register(code, metadata, options);
}

void travik_codegen_resolve_usages(uint32_t listIndex) { travik::vm::MetadataCache::ResolveMethodUsages(listIndex); }
