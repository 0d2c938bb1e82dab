#pragma once
#include "TravikRecords.h"

namespace travik {
namespace vm {

// Class records of generic instance types. What is made here is what the metadata gives directly (names,
// counts, the definition's flags, the instance's own type descriptors). Inflating members and base types
// with the instance's arguments, laying out its fields and interning instantiations belong to the
// generic-instance and field-layout subsystems, which complete these records.
class GenericClass {
 public:
  static TravikClass* GetClass(TravikGenericClass* genericClass);
  static TravikClass* GetDefinition(const TravikGenericClass* genericClass);
};

}  // namespace vm
}  // namespace travik
