#include "vm/Image.h"

#include <cstring>
#include <unordered_map>

#include "metadata/MetadataFileFormat.h"
#include "os/NativeMutex.h"
#include "utils/StringUtils.h"
#include "vm/MetadataCache.h"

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

}  // namespace vm
}  // namespace travik
