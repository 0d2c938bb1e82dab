#include "vm/LibraryLoader.h"

#include <dlfcn.h>

#include <string>

namespace travik {
namespace vm {

// The OS layer has no library loader yet; this is the whole of what it would do on POSIX.
void* LibraryLoader::LoadDynamicLibrary(const char* name, size_t length) {
  const std::string path(name, length);
  return dlopen(path.c_str(), RTLD_LAZY);
}

}  // namespace vm
}  // namespace travik
