#pragma once
// The argument checks every stream of the class library makes before it reads or writes a range of a
// caller's array.
#include <cstdint>

#include "mscorlib.h"
#include "vm/Exception.h"

namespace classlib {

inline void CheckStreamRange(TravikArray* buffer, int32_t offset, int32_t count) {
  if (buffer == nullptr) travik::vm::Exception::RaiseArgumentNullException("buffer");
  if (offset < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("offset");
  if (count < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("count");
  if (static_cast<int64_t>(offset) + count > static_cast<int64_t>(buffer->length))
    travik::vm::Exception::RaiseArgumentException(nullptr, "offset and count exceed the buffer");
}

}  // namespace classlib
