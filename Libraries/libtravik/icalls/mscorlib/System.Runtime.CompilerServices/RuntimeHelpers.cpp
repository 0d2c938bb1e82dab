/*
 * Overwrites an array's elements with the raw bytes a field carries, once the element type and the
 * field have passed their checks, and reports where a string's characters begin.
 */
#include "icalls/mscorlib/System.Runtime.CompilerServices/RuntimeHelpers.h"

#include <cstring>

#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Runtime {
namespace CompilerServices {

int32_t RuntimeHelpers::get_OffsetToStringData() { return static_cast<int32_t>(kTravikStringCharsOffset); }

void RuntimeHelpers::InitializeArray(TravikArray* array, const FieldInfo* field) {
  TravikClass* element = array->klass->elementClass;
  // A value type that contains references is refused too, since the copy below would put raw bytes
  // over object pointers.
  if (element == nullptr || !vm::Class::IsValueType(element) || (element->bits & kTravikClassHasReferences) != 0)
    vm::Exception::RaiseArgumentException("array", "Cannot initialize array containing references");
  if ((TravikTypeAttributes(field->type) & kTravikFieldHasRva) == 0)
    vm::Exception::RaiseArgumentException("field_handle", "Field doesn't have an RVA");
  // The byte count comes from the array, not the field: three 4-byte elements copy 12 bytes, so
  // the field's data must hold at least that many.
  memcpy(TravikArrayElements(array), vm::Field::GetData(field),
         static_cast<size_t>(array->klass->elementSize) * array->length);
}

}  // namespace CompilerServices
}  // namespace Runtime
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
