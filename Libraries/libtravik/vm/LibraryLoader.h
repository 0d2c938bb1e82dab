#pragma once
#include <cstddef>

namespace travik {
namespace vm {

class LibraryLoader {
 public:
  // Hands the name unchanged to the OS layer's loader, which also tries its usual name forms; null when
  // nothing opens.
  static void* LoadDynamicLibrary(const char* name, size_t length);
};

}  // namespace vm
}  // namespace travik
