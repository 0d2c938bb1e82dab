#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace travik {
namespace vm {

// A type name in the reflection syntax taken apart: what the image lookup, the generic-argument
// resolution and the modifiers walk need. The type-name reader fills it; it starts empty.
struct ParsedTypeName {
  // Modifier codes, in text order; a positive value n is an array of rank n.
  static constexpr int32_t kByReference = 0;
  static constexpr int32_t kPointer = -1;
  static constexpr int32_t kBoundedArray = -2;  // the next array is bounded ("*" inside its brackets)

  std::string namespaceName;  // before the last "." of the outer name; empty when there is none
  std::string name;           // after it, arity suffix included
  std::vector<std::string> nested;  // outermost first, each with its own arity suffix
  std::string assemblyName;   // empty when the name carries no assembly
  std::string culture;
  std::string publicKey;      // empty when absent or "null"
  char publicKeyToken[17] = {};  // 16 characters and a 0; empty when absent or "null"
  uint16_t version[4] = {};   // major, minor, build, revision
  std::vector<int32_t> modifiers;
  std::vector<ParsedTypeName> typeArguments;
};

}  // namespace vm
}  // namespace travik
