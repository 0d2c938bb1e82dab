#include "vm/InternalCalls.h"

#include <cstring>
#include <map>
#include <string>

#include "TravikCodegen.h"
#include "vm/Exception.h"

namespace travik {
namespace vm {

namespace {

typedef std::map<std::string, TravikMethodPointer> Table;

// Made on first use: registration functions may run from static initialisers of other units. Never
// destroyed: the finalizer thread may still resolve a wrapper's first call while the process exits.
Table& GetTable() {
  static Table* table = new Table;
  return *table;
}

}  // namespace

void InternalCalls::Add(const char* name, TravikMethodPointer function) { GetTable()[name] = function; }

TravikMethodPointer InternalCalls::Resolve(const char* name) {
  Table& table = GetTable();
  auto found = table.find(name);
  if (found != table.end()) return found->second;
  const char* paren = strchr(name, '(');
  if (paren == nullptr) return nullptr;
  found = table.find(std::string(name, static_cast<size_t>(paren - name)));
  return found != table.end() ? found->second : nullptr;
}

}  // namespace vm
}  // namespace travik

TravikMethodPointer travik_codegen_resolve_icall(const char* signature) {
  TravikMethodPointer function = travik::vm::InternalCalls::Resolve(signature);
  if (function == nullptr) travik::vm::Exception::RaiseMissingMethodException(signature);
  return function;
}
