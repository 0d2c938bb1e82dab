#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Field services. A static read through StaticGetValue never runs the static constructor; a boxed read
// through GetValueObject does.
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
  // The field's value as an object: boxed for value types, the reference itself for reference types;
  // null for a thread-static field. `object` is used only for instance fields.
  static TravikObject* GetValueObject(const FieldInfo* field, TravikObject* object);
  static const uint8_t* GetData(const FieldInfo* field);
  // True when one of the field's custom attributes is of the class, of a class derived from it, or, for
  // an interface, of a class that implements it.
  static bool HasAttribute(const FieldInfo* field, const TravikClass* attributeClass);

  static bool IsInstance(const FieldInfo* field);
  static bool IsNormalStatic(const FieldInfo* field);
  static bool IsThreadStatic(const FieldInfo* field);
  static bool IsDeleted(const FieldInfo*) { return false; }

  static void SetValueRaw(const TravikType* type, void* destination, const void* source, bool dereference);
};

}  // namespace vm
}  // namespace travik
