/*
 * Keeps a table from class name to builder, which registrars fill as they are constructed, and
 * checks property values on the builders' behalf.
 */
#include "Tools/databuilder/ClassBuilder.h"

#include <cerrno>
#include <cstdlib>
#include <map>

namespace databuilder {

namespace {

std::map<std::string, const ClassBuilder*>& Table() {
  // Made on first use, so a registrar in another source file may run before this file's own
  // statics exist.
  static std::map<std::string, const ClassBuilder*> table;
  return table;
}

}  // namespace

ClassBuilderRegistrar::ClassBuilderRegistrar(const ClassBuilder& builder) { Table()[builder.className] = &builder; }

const ClassBuilder* FindClassBuilder(const std::string& className) {
  auto found = Table().find(className);
  return found != Table().end() ? found->second : nullptr;
}

bool SingleValue(const Property& property, BuildContext& context) {
  if (property.values.size() == 1) return true;
  context.Error(property.line, "'" + property.key + "' takes exactly one value");
  return false;
}

bool ParseInteger(const Property& property, BuildContext& context, int64_t minimum, int64_t maximum, int64_t* value) {
  if (!SingleValue(property, context)) return false;
  const std::string& text = property.values[0];
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // The end pointer catches trailing text, as in "12x"; errno catches overflow, where strtoll
  // returns the 64-bit limit, a value that could pass the range test.
  if (text.empty() || *end != '\0' || errno != 0 || parsed < minimum || parsed > maximum) {
    context.Error(property.line, "'" + property.key + "' needs an integer from " + std::to_string(minimum) + " to " +
                                     std::to_string(maximum) + ", not '" + text + "'");
    return false;
  }
  *value = parsed;
  return true;
}

}  // namespace databuilder
