#pragma once
#include <string>
#include <string_view>

namespace travik {
namespace os {

// Native libraries for platform invoke, kept open until the runtime shuts down.
class NativeLibraries {
 public:
  // The name as given, then with the usual prefixes and suffixes, then the same for the name without a
  // ".dll" ending; null when nothing opens.
  static void* Load(const std::string& name);
  static void* FindSymbol(void* handle, std::string_view name);
  static void CloseAll();
};

}  // namespace os
}  // namespace travik
