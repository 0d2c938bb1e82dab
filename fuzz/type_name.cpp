// The runtime's type-name reader over script-given text (Type.GetType, assembly type lookups, assembly
// names): never a crash, and a name that parses, printed back, parses to the same record.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzCheck.h"
#include "vm/ParsedTypeName.h"
#include "vm/TypeNameReader.h"

using travik::vm::ParsedTypeName;
using travik::vm::TypeNameReader;

namespace {

// Writes the parts in one fixed order and leaves out each optional part that is unset, so a record
// with only a name prints as that name alone.
void PrintAssembly(const ParsedTypeName& n, std::string* out) {
  *out += n.assemblyName;
  // Four zeros print nothing, so the round trip relies on the reader leaving an unmentioned
  // version at zero. One nonzero part prints all four, as in 0.0.3.0.
  if (n.version[0] || n.version[1] || n.version[2] || n.version[3])
    *out += ", Version=" + std::to_string(n.version[0]) + "." + std::to_string(n.version[1]) + "." +
            std::to_string(n.version[2]) + "." + std::to_string(n.version[3]);
  if (!n.culture.empty()) *out += ", Culture=" + n.culture;
  if (n.publicKeyToken[0] != 0) *out += std::string(", PublicKeyToken=") + n.publicKeyToken;
  if (!n.publicKey.empty()) *out += ", PublicKey=" + n.publicKey;
}

// Every argument bracketed, identifiers as the reader kept them (escapes included).
void Print(const ParsedTypeName& n, std::string* out) {
  if (!n.namespaceName.empty()) *out += n.namespaceName + ".";
  *out += n.name;
  for (const std::string& nested : n.nested) *out += "+" + nested;
  if (!n.typeArguments.empty()) {
    *out += "[";
    // Each argument gets its own brackets because Print may append an assembly name to it, whose
    // commas would otherwise read as separators: two arguments give [[A, x],[B]].
    for (size_t i = 0; i < n.typeArguments.size(); ++i) {
      *out += i ? ",[" : "[";
      Print(n.typeArguments[i], out);
      *out += "]";
    }
    *out += "]";
  }
  int bounded = 0;
  // Any value other than the three named ones is an array rank of at least 1, printed as rank - 1
  // commas: 1 gives [], 3 gives [,,]. A bounded marker prints nothing itself but adds a star to
  // the next rank, so marker then 1 gives [*].
  for (int32_t modifier : n.modifiers) {
    if (modifier == ParsedTypeName::kPointer) {
      *out += "*";
    } else if (modifier == ParsedTypeName::kBoundedArray) {
      ++bounded;
    } else if (modifier == ParsedTypeName::kByReference) {
      *out += "&";
    } else {
      *out += "[" + std::string(bounded, '*') + std::string(modifier - 1, ',') + "]";
      bounded = 0;
    }
  }
  // A marker with no rank after it would vanish from the printed text, so the reader must not
  // leave one.
  FUZZ_CHECK(bounded == 0);
  if (!n.assemblyName.empty()) {
    *out += ", ";
    PrintAssembly(n, out);
  }
}

// Compares each parsed field. The key token is compared up to its terminator only, and the
// argument counts are compared first so that the loop can index both lists.
bool Same(const ParsedTypeName& a, const ParsedTypeName& b) {
  if (a.namespaceName != b.namespaceName || a.name != b.name || a.nested != b.nested ||
      a.assemblyName != b.assemblyName || a.culture != b.culture || a.publicKey != b.publicKey ||
      strcmp(a.publicKeyToken, b.publicKeyToken) != 0 || memcmp(a.version, b.version, sizeof(a.version)) != 0 ||
      a.modifiers != b.modifiers || a.typeArguments.size() != b.typeArguments.size())
    return false;
  for (size_t i = 0; i < a.typeArguments.size(); ++i)
    if (!Same(a.typeArguments[i], b.typeArguments[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  ParsedTypeName record;
  if (TypeNameReader(text, size, &record, false).ParseType(true)) {
    std::string printed;
    Print(record, &printed);
    ParsedTypeName again;
    // The first parse may refuse the input, but text printed from an accepted record has to parse.
    FUZZ_CHECK(TypeNameReader(printed.data(), printed.size(), &again, false).ParseType(true));
    FUZZ_CHECK(Same(record, again));
  }
  ParsedTypeName assembly;
  if (TypeNameReader(text, size, &assembly, false).ParseAssembly()) {
    std::string printed;
    PrintAssembly(assembly, &printed);
    ParsedTypeName again;
    FUZZ_CHECK(TypeNameReader(printed.data(), printed.size(), &again, false).ParseAssembly());
    // Only assembly fields were printed while Same compares type fields too, so a type field that
    // ParseAssembly filled from the first text alone fails here.
    FUZZ_CHECK(Same(assembly, again));
  }
  return 0;
}
