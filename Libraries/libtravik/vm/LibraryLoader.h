#pragma once
#include <cstddef>

namespace travik {
namespace vm {

class LibraryLoader {
 public:
  // Opens the library with the name unchanged; null when it cannot be opened.
  static void* LoadDynamicLibrary(const char* name, size_t length);
};

}  // namespace vm
}  // namespace travik
