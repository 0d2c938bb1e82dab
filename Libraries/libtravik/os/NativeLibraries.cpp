#include "os/NativeLibraries.h"

#include <dlfcn.h>

#include <set>

#include "os/NativeMutex.h"
#include "utils/StringUtils.h"

namespace travik {
namespace os {

namespace {

struct LoadedLibraries {
  NativeMutex mutex;
  std::set<void*> handles;
};

// Loads may come from any thread at once: the set is locked so that two inserts cannot corrupt it.
LoadedLibraries& Loaded() {
  static LoadedLibraries* const libraries = new LoadedLibraries();
  return *libraries;
}

struct NameVariant {
  const char* prefix;
  const char* suffix;
};

const NameVariant kNameVariants[] = {
    {"", ".so"},    {"", ".dll"},    {"", ".dylib"},    {"", ".bundle"},
    {"lib", ".so"}, {"lib", ".dll"}, {"lib", ".dylib"}, {"lib", ".bundle"},
};

void* OpenVariants(const std::string& name) {
  for (const NameVariant& variant : kNameVariants) {
    const std::string candidate = variant.prefix + name + variant.suffix;
    if (void* handle = dlopen(candidate.c_str(), RTLD_LAZY)) return handle;
  }
  return nullptr;
}

}  // namespace

void* NativeLibraries::Load(const std::string& name) {
  void* handle = dlopen(name.c_str(), RTLD_LAZY);
  if (handle == nullptr) handle = OpenVariants(name);
  if (handle == nullptr && utils::StringUtils::EndsWith(name, ".dll"))
    handle = OpenVariants(name.substr(0, name.size() - 4));
  if (handle == nullptr) return nullptr;
  LoadedLibraries& loaded = Loaded();
  NativeMutexLock lock(loaded.mutex);
  loaded.handles.insert(handle);
  return handle;
}

void* NativeLibraries::FindSymbol(void* handle, std::string_view name) {
  const std::string terminated(name);
  return dlsym(handle, terminated.c_str());
}

void NativeLibraries::CloseAll() {
  LoadedLibraries& loaded = Loaded();
  NativeMutexLock lock(loaded.mutex);
  for (void* handle : loaded.handles) dlclose(handle);
  // The handles are no longer valid: a second shutdown must not close them again.
  loaded.handles.clear();
}

}  // namespace os
}  // namespace travik
