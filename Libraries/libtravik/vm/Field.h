#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Field services. Boxed values (GetValueObject) and the static-constructor run before a static read
// belong to the object and type-initialisation subsystems and are not here yet.
class Field {
 public:
  static const char* GetName(const FieldInfo* field) { return field->name; }
  static const TravikType* GetType(const FieldInfo* field) { return field->type; }
  static TravikClass* GetParent(const FieldInfo* field) { return field->parent; }
  static int32_t GetOffset(const FieldInfo* field) { return field->offset; }
  static uint16_t GetFlags(const FieldInfo* field) { return TravikTypeAttributes(field->type); }

  static void GetValue(TravikObject* object, const FieldInfo* field, void* destination);
  static void SetValue(TravikObject* object, const FieldInfo* field, void* value);
  // Literal fields decode their constant; others copy from the class's static storage (thread-static
  // fields read as zero).
  static void StaticGetValue(const FieldInfo* field, void* destination);
  static const uint8_t* GetData(const FieldInfo* field);

  static bool IsInstance(const FieldInfo* field);
  static bool IsNormalStatic(const FieldInfo* field);
  static bool IsThreadStatic(const FieldInfo* field);
  static bool IsDeleted(const FieldInfo*) { return false; }

  static void SetValueRaw(const TravikType* type, void* destination, const void* source, bool dereference);
};

}  // namespace vm
}  // namespace travik
