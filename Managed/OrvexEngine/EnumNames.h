#pragma once
// The name of an enumeration value as its metadata declares it, for the texts of events and log messages.
#include <cstdint>

#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Field.h"

namespace orvex_engine {

// The first constant of the enumeration with that value; null when none has it.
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
