#pragma once
#include <string>
#include <vector>

namespace travik {
namespace vm {

// The parts of a parsed type name that an image lookup uses. The type-name parser fills it and adds the
// assembly name, type arguments and modifiers when it is built.
struct ParsedTypeName {
  std::string namespaceName;
  std::string name;
  std::vector<std::string> nested;  // outermost first
};

}  // namespace vm
}  // namespace travik
