#include "vm/Image.h"

#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "metadata/MetadataFileFormat.h"
#include "os/MemoryMappedFile.h"
#include "os/NativeMutex.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/MetadataCache.h"
#include "vm/StackTrace.h"

namespace travik {
namespace vm {

namespace {

struct NameKey {
  const char* namespaceName;
  const char* name;
};

struct NameKeyHash {
  size_t operator()(const NameKey& key) const {
    return static_cast<size_t>(utils::StringUtils::Hash(key.namespaceName) * 486187739u + utils::StringUtils::Hash(key.name));
  }
};

struct NameKeyEqual {
  bool operator()(const NameKey& a, const NameKey& b) const {
    return strcmp(a.namespaceName, b.namespaceName) == 0 && strcmp(a.name, b.name) == 0;
  }
};

typedef std::unordered_map<NameKey, int32_t, NameKeyHash, NameKeyEqual> NameIndex;

os::NativeMutex& IndexMutex() {
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

const NameIndex* GetNameIndex(const TravikImage* image) {
  // The image table belongs to the metadata cache; only this lazily built field changes after start-up.
  void** slot = const_cast<void**>(&image->classesByName);
  const NameIndex* index = static_cast<const NameIndex*>(__atomic_load_n(slot, __ATOMIC_ACQUIRE));
  if (index != nullptr) return index;
  os::NativeMutexLock lock(IndexMutex());
  index = static_cast<const NameIndex*>(__atomic_load_n(slot, __ATOMIC_ACQUIRE));
  if (index != nullptr) return index;
  NameIndex* built = new NameIndex();
  for (uint32_t i = 0; i < image->typeCount; ++i) {
    const int32_t typeIndex = image->typeStart + static_cast<int32_t>(i);
    const TravikTypeDefinition* def = MetadataCache::GetTypeDefinitionFromIndex(typeIndex);
    if (def->declaringTypeIndex != -1) continue;
    // emplace keeps the first of two equal names.
    built->emplace(NameKey{MetadataCache::GetStringFromIndex(def->namespaceIndex),
                           MetadataCache::GetStringFromIndex(def->nameIndex)},
                   typeIndex);
  }
  __atomic_store_n(slot, static_cast<void*>(built), __ATOMIC_RELEASE);
  return built;
}

struct ResourceEntry {
  const TravikAssemblyDefinition* assembly;
  std::string name;
  int32_t value;
  void* data;
};

struct ResourceCaches {
  os::NativeMutex mutex;
  std::map<const TravikAssemblyDefinition*, void*> mappedFiles;
  std::vector<ResourceEntry> entries;
};

ResourceCaches& Resources() {
  static ResourceCaches* const caches = new ResourceCaches();
  return *caches;
}

bool NamesEqual(const char* a, const std::string& b, bool ignoreCase) {
  return ignoreCase ? utils::StringUtils::EqualsIgnoringCase(a, b.c_str()) : strcmp(a, b.c_str()) == 0;
}

}  // namespace

const TravikImage* Image::GetByName(const char* name) {
  for (uint32_t i = 0; i < MetadataCache::GetImageCount(); ++i) {
    const TravikImage* image = MetadataCache::GetImageFromIndex(static_cast<int32_t>(i));
    if (strcmp(image->name, name) == 0) return image;
  }
  return nullptr;
}

const TravikImage* Image::GetCorlib() { return GetByName("mscorlib.dll"); }

TravikClass* Image::ClassFromName(const TravikImage* image, const char* namespaceName, const char* name) {
  if (image == nullptr) return nullptr;
  const NameIndex* index = GetNameIndex(image);
  auto found = index->find(NameKey{namespaceName, name});
  if (found == index->end()) return nullptr;
  return MetadataCache::GetClassFromTypeDefinitionIndex(found->second);
}

void Image::GetTypes(const TravikImage* image, bool, std::vector<TravikClass*>* types) {
  for (uint32_t i = 0; i < image->typeCount; ++i) {
    TravikClass* klass = MetadataCache::GetClassFromTypeDefinitionIndex(image->typeStart + static_cast<int32_t>(i));
    if (strcmp(klass->name, "<Module>") == 0) continue;
    types->push_back(klass);
  }
}

TravikClass* Image::FromParsedTypeName(const TravikImage* image, const ParsedTypeName& name, bool ignoreCase) {
  for (uint32_t i = 0; i < image->typeCount; ++i) {
    TravikClass* klass = MetadataCache::GetClassFromTypeDefinitionIndex(image->typeStart + static_cast<int32_t>(i));
    if (klass->declaringType != nullptr) continue;
    if (!NamesEqual(klass->namespaceName, name.namespaceName, ignoreCase) || !NamesEqual(klass->name, name.name, ignoreCase))
      continue;
    for (const std::string& nestedName : name.nested) {
      std::vector<TravikClass*> nested;
      Class::GetNestedTypes(klass, &nested);
      TravikClass* match = nullptr;
      for (TravikClass* candidate : nested) {
        if (strcmp(candidate->name, nestedName.c_str()) == 0) {
          match = candidate;
          break;
        }
      }
      if (match == nullptr) return nullptr;
      klass = match;
    }
    return klass;
  }
  return nullptr;
}

// Frames of System.Type and System.Reflection.Assembly are the reflection calls asking, not the code that
// called them.
const TravikImage* Image::GetExecutingImage() {
  const StackTrace::Frames& frames = StackTrace::GetCurrentFrames();
  for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
    const TravikClass* klass = (*frame)->klass;
    if (klass == nullptr || klass->image == nullptr) continue;
    if (strcmp(klass->namespaceName, "System") == 0 && strcmp(klass->name, "Type") == 0) continue;
    if (strcmp(klass->namespaceName, "System.Reflection") == 0 && strcmp(klass->name, "Assembly") == 0) continue;
    return klass->image;
  }
  return GetCorlib();
}

void Image::CacheResourceData(const TravikAssemblyDefinition* assembly, void* data) {
  ResourceCaches& caches = Resources();
  os::NativeMutexLock lock(caches.mutex);
  caches.mappedFiles[assembly] = data;
}

void* Image::GetCachedResourceData(const TravikAssemblyDefinition* assembly) {
  ResourceCaches& caches = Resources();
  os::NativeMutexLock lock(caches.mutex);
  auto found = caches.mappedFiles.find(assembly);
  return found != caches.mappedFiles.end() ? found->second : nullptr;
}

void Image::CacheMemoryMappedResourceFile(const TravikAssemblyDefinition* assembly, const char* name, int32_t value,
                                          void* data) {
  ResourceCaches& caches = Resources();
  os::NativeMutexLock lock(caches.mutex);
  caches.entries.push_back(ResourceEntry{assembly, name, value, data});
}

void* Image::GetCachedMemoryMappedResourceFile(const TravikAssemblyDefinition* assembly, const char* name) {
  ResourceCaches& caches = Resources();
  os::NativeMutexLock lock(caches.mutex);
  for (const ResourceEntry& entry : caches.entries)
    if (entry.assembly == assembly && entry.name == name) return entry.data;
  return nullptr;
}

void Image::ClearCachedResourceData() {
  ResourceCaches& caches = Resources();
  os::NativeMutexLock lock(caches.mutex);
  for (const auto& file : caches.mappedFiles)
    if (file.second != nullptr) os::MemoryMappedFile::Unmap(file.second, 0);
  caches.mappedFiles.clear();
  // The entries point into data their owners map and unmap; only the records go.
  caches.entries.clear();
}

}  // namespace vm
}  // namespace travik
