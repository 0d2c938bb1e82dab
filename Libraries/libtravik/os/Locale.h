#pragma once
#include <string>

namespace travik {
namespace os {

// One process-wide locale object built from the environment, so that number parsing follows the user's
// conventions without changing the C library's global locale.
class Locale {
 public:
  static void Create();
  static void Destroy();
  // "LC_ALL", else "LANG", else the C library's locale; empty for "C" and for values that are no plain
  // locale name (a space or a "/" in them).
  static std::string CurrentName();
  static const char* GetCharacterSetName() { return "UTF-8"; }
  static double StringToDouble(const char* text, char** end);
};

}  // namespace os
}  // namespace travik
