// Index accessors: raw records of the mapped file and entries of the generated tables. Indexes were
// checked against both when the file was loaded.
#include "vm/MetadataCache.h"

#include "vm/MetadataCacheState.h"

namespace travik {
namespace vm {

using namespace metadata_cache;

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

}  // namespace vm
}  // namespace travik
