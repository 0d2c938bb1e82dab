// System.Buffer: byte copies between arrays of primitives.
#include "icalls/mscorlib/System/Buffer.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using travik::icalls::mscorlib::System::Buffer;

namespace {

// Copies bytes between arrays of primitives and reports an array's size in bytes. BlockCopy and
// ByteLength first pass each array through Primitive, which raises for null or for an element type
// outside the range from Boolean to R8, and otherwise returns the runtime's record. Offsets and
// counts are in bytes whatever the element type, so the second element of an int array starts at
// offset 4. The two Internal entries skip these checks.
TravikArray* Primitive(System_Array_o* array, const char* parameterName) {
  if (array == nullptr) travik::vm::Exception::RaiseArgumentNullException(parameterName);
  TravikArray* raw = reinterpret_cast<TravikArray*>(array);
  const TravikClass* element = raw->klass->elementClass;
  const uint8_t kind = element != nullptr ? TravikTypeKind(element->byValueType) : 0;
  // Relies on the type constants for bool, char, the sized integers and the floats being
  // consecutive. An array class without an element class was given kind 0, which falls below the
  // range and raises as well.
  if (kind < kTravikTypeBoolean || kind > kTravikTypeR8)
    travik::vm::Exception::RaiseArgumentException(parameterName, "Object must be an array of primitives.");
  return raw;
}

}  // namespace

void System_Buffer_BlockCopy(TravikObject*, System_Array_o* src, int32_t srcOffset, System_Array_o* dst,
                             int32_t dstOffset, int32_t count, const MethodInfo*) {
  // Both arrays are checked before any number, so a null `dst` is reported ahead of a negative
  // `srcOffset`.
  TravikArray* source = Primitive(src, "src");
  TravikArray* destination = Primitive(dst, "dst");
  if (srcOffset < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("srcOffset");
  if (dstOffset < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("dstOffset");
  if (count < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("count");
  // The upper limits are left to the native call, which answers false when a range does not fit: 8
  // bytes from offset 12 of a 16-byte array would end at 20.
  if (!Buffer::BlockCopyInternal(source, srcOffset, destination, dstOffset, count))
    travik::vm::Exception::RaiseArgumentException(
        nullptr,
        "Offset and length were out of bounds for the array or count is greater than the number of elements "
        "from index to the end of the source collection.");
}

int32_t System_Buffer_ByteLength(TravikObject*, System_Array_o* array, const MethodInfo*) {
  return Buffer::ByteLengthInternal(Primitive(array, "array"));
}

bool System_Buffer_BlockCopyInternal(TravikObject*, System_Array_o* src, int32_t src_offset, System_Array_o* dest,
                                     int32_t dest_offset, int32_t count, const MethodInfo*) {
  return Buffer::BlockCopyInternal(reinterpret_cast<TravikArray*>(src), src_offset, reinterpret_cast<TravikArray*>(dest),
                                   dest_offset, count);
}

int32_t System_Buffer_ByteLengthInternal(TravikObject*, System_Array_o* array, const MethodInfo*) {
  return Buffer::ByteLengthInternal(reinterpret_cast<TravikArray*>(array));
}
