#pragma once
// What the non-generic collections share: their argument checks, their errors, and their item arrays.
#include <cstdint>

#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace classlib {

// An enumerator's index before its first step and after its last.
constexpr int32_t kNotStarted = -1;
constexpr int32_t kFinished = -2;
// A hash table's free entry's hash; live entries keep the key's hash with the sign bit cleared.
constexpr int32_t kFreeEntry = -1;

inline TravikObject** Objects(TravikArray* array) { return static_cast<TravikObject**>(TravikArrayElements(array)); }
inline int32_t* Int32s(TravikArray* array) { return static_cast<int32_t*>(TravikArrayElements(array)); }

[[noreturn]] inline void RaiseOutOfRange(const char* parameter, const char* message) {
  TravikException* exception = travik::vm::Exception::GetArgumentOutOfRangeException(parameter);
  exception->message = travik::vm::String::New(message);
  travik::vm::Exception::Raise(exception);
}

[[noreturn]] inline void RaiseChangedUnderEnumerator() {
  travik::vm::Exception::RaiseInvalidOperationException(
      "Collection was modified; enumeration operation may not execute.");
}

// A CopyTo target: a one-dimensional array with room for count elements from index on.
inline void CheckCopyTarget(System_Array_o* target, int32_t index, int32_t count) {
  if (target == nullptr) travik::vm::Exception::RaiseArgumentNullException("array");
  const TravikArray* array = reinterpret_cast<const TravikArray*>(target);
  if (array->klass->rank != 1 || array->bounds != nullptr)
    travik::vm::Exception::RaiseArgumentException(
        "array", "Only single dimensional arrays are supported for the requested action.");
  if (index < 0) RaiseOutOfRange("index", "Non-negative number required.");
  if (static_cast<int64_t>(array->length) - index < count)
    travik::vm::Exception::RaiseArgumentException(
        nullptr,
        "Destination array is not long enough to copy all the items in the collection. Check array index and length.");
}

}  // namespace classlib
