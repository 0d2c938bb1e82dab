#pragma once
#include "TravikRecords.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {

// Class records of generic instance types. What is made here is what the metadata gives directly (names,
// counts, the definition's flags, the instance's own type descriptors); class set-up completes them with
// inflated methods, interfaces, virtual table and parent, and the field set-up lays out their fields.
class GenericClass {
 public:
  // Raises System.NotSupportedException when the definition has no class record.
  static TravikClass* GetClass(TravikGenericClass* genericClass);
  static TravikClass* GetDefinition(const TravikGenericClass* genericClass);
  static bool IsValueType(const TravikGenericClass* genericClass);
  static bool IsEnum(const TravikGenericClass* genericClass);
};

class GenericContainer {
 public:
  // The owning method's declaring class for a method's container, else the owning type's class.
  static TravikClass* GetDeclaringType(const TravikGenericContainer* container);
  static const TravikGenericParameter* GetGenericParameter(const TravikGenericContainer* container, int32_t index);
};

}  // namespace vm
}  // namespace travik
