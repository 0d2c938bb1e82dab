#pragma once
// The named constants of an enumeration, read from its metadata, for the engine assembly's texts.
#include <cstdint>

#include "TravikRecords.h"
#include "vm/Class.h"
#include "vm/Field.h"

namespace orvex_engine {

// The name of the constant with the value, or null when no constant has it.
inline const char* EnumName(TravikClass* enumClass, int32_t value) {
  void* iterator = nullptr;
  while (FieldInfo* field = travik::vm::Class::GetFields(enumClass, &iterator)) {
    if (travik::vm::Field::IsInstance(field)) continue;
    int32_t constant = 0;
    travik::vm::Field::StaticGetValue(field, &constant);
    if (constant == value) return field->name;
  }
  return nullptr;
}

}  // namespace orvex_engine
