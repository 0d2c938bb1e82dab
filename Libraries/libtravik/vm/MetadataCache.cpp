// Registration of the generated tables, mapping of "global-metadata.dat" and start-up of the cache.
#include "vm/MetadataCache.h"

#include <vector>

#include "vm/StackTrace.h"

#include "gc/GarbageCollector.h"
#include "metadata/MetadataValidation.h"
#include "os/ErrorCodes.h"
#include "os/File.h"
#include "os/MemoryMappedFile.h"
#include "utils/Memory.h"
#include "utils/PathUtils.h"
#include "utils/StringUtils.h"
#include "vm/Assembly.h"
#include "vm/GenericMetadata.h"
#include "vm/MetadataCacheState.h"
#include "vm/Thread.h"

namespace travik {
namespace vm {

using namespace metadata_cache;

namespace metadata_cache {
State g_State;
}  // namespace metadata_cache

namespace {

using utils::Memory;

void Unmap() {
  if (g_State.file != nullptr)
    os::MemoryMappedFile::Unmap(const_cast<uint8_t*>(g_State.file), static_cast<int64_t>(g_State.fileSize));
  g_State.file = nullptr;
  g_State.fileSize = 0;
}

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

void MetadataCache::Register(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                             const TravikCodeGenOptions* options) {
  g_State.code = code;
  g_State.metadata = metadata;
  g_State.options = options;
  InternInstantiations(metadata->instantiations, metadata->instantiationCount);
  // The generator's generic-class records are the cache's first entries, so a request for one of them
  // at run time finds the record generated code already points at.
  for (uint32_t i = 0; i < metadata->genericClassesCount; ++i) GenericMetadata::AddGenericClass(metadata->genericClasses[i]);
}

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
  g_State.genericParameterClasses = static_cast<TravikClass**>(
      Memory::Calloc(SectionCount<TravikGenericParameter>(kTravikSectionGenericParameters) + 1, sizeof(TravikClass*)));
  g_State.methodsByDefinition = static_cast<const MethodInfo**>(
      Memory::Calloc(SectionCount<TravikMethodDefinition>(kTravikSectionMethods) + 1, sizeof(MethodInfo*)));
  // Literals live in the collector's heap: their table is fixed memory, which the collector scans.
  g_State.stringLiterals = static_cast<TravikString**>(gc::GarbageCollector::AllocateFixed(
      (SectionCount<TravikStringLiteral>(kTravikSectionStringLiterals) + 1) * sizeof(TravikString*), nullptr));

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
  BuildMethodAddressTable();
  return true;
}

void MetadataCache::BuildMethodAddressTable() {
  std::vector<StackTrace::MethodAddress> entries;
  const uint32_t count = SectionCount<TravikMethodDefinition>(kTravikSectionMethods);
  // Definition 0 stands for "no method".
  for (uint32_t i = 1; i < count; ++i) {
    const TravikMethodPointer code = GetMethodPointerFromIndex(GetMethodDefinitionFromIndex(static_cast<int32_t>(i))->methodIndex);
    if (code != nullptr)
      entries.push_back({reinterpret_cast<uint64_t>(code), static_cast<int32_t>(i)});
  }
  StackTrace::BuildMethodAddressTable(entries.data(), entries.size());
}

void MetadataCache::Shutdown() {
  StackTrace::FreeMethodAddressTable();
  Unmap();
  Memory::Free(g_State.classesByTypeIndex);
  Memory::Free(g_State.classesByDefinition);
  Memory::Free(g_State.genericParameterClasses);
  Memory::Free(g_State.methodsByDefinition);
  if (g_State.stringLiterals != nullptr) gc::GarbageCollector::FreeFixed(g_State.stringLiterals);
  Memory::Free(g_State.images);
  ForgetAttributeCaches();
  // The classes' thread-static slots die with the class records; kept, they would add up over repeated
  // starts until the threads' tables are full.
  Thread::ReleaseThreadStaticBlocks();
  const TravikCodeRegistration* code = g_State.code;
  const TravikMetadataRegistration* metadata = g_State.metadata;
  const TravikCodeGenOptions* options = g_State.options;
  g_State = State();
  g_State.code = code;
  g_State.metadata = metadata;
  g_State.options = options;
  Assembly::UnregisterAll();
}

}  // namespace vm
}  // namespace travik

void travik_codegen_register_metadata(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                                      const TravikCodeGenOptions* options) {
  travik::vm::MetadataCache::Register(code, metadata, options);
}
