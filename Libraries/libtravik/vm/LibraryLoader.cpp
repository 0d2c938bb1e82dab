#include "vm/LibraryLoader.h"

#include <string>

#include "os/NativeLibraries.h"

namespace travik {
namespace vm {

void* LibraryLoader::LoadDynamicLibrary(const char* name, size_t length) {
  return os::NativeLibraries::Load(std::string(name, length));
}

}  // namespace vm
}  // namespace travik
