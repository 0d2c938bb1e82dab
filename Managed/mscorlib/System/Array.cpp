// System.Array: bounds and bulk copies are native; the argument checks are the managed side's.
#include "icalls/mscorlib/System/Array.h"
#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using travik::icalls::mscorlib::System::Array;

namespace {

// Implements the managed array operations over the runtime's array records, with Raw changing only
// the pointer's type. Clear and Copy check their arguments here, and most other entries go
// straight to the native function of the same purpose. Copy first offers the whole range to
// FastCopy and goes element by element only if that declines. The enumerator holds the array and
// an index that starts at kNotStarted and ends at kFinished; MoveNext advances it and Current
// reads an element only between those two states.
TravikArray* Raw(System_Array_o* array) { return reinterpret_cast<TravikArray*>(array); }

}  // namespace

int32_t System_Array_get_Length(System_Array_o* self, const MethodInfo*) {
  return static_cast<int32_t>(Raw(self)->length);
}
int32_t System_Array_get_Rank(System_Array_o* self, const MethodInfo*) { return Array::GetRank(Raw(self)); }
int32_t System_Array_GetRank(System_Array_o* self, const MethodInfo*) { return Array::GetRank(Raw(self)); }
int32_t System_Array_GetLength(System_Array_o* self, int32_t dimension, const MethodInfo*) {
  return Array::GetLength(Raw(self), dimension);
}
int32_t System_Array_GetLowerBound(System_Array_o* self, int32_t dimension, const MethodInfo*) {
  return Array::GetLowerBound(Raw(self), dimension);
}
TravikObject* System_Array_Clone(System_Array_o* self, const MethodInfo*) { return Array::Clone(Raw(self)); }

void System_Array_Clear(TravikObject*, System_Array_o* array, int32_t index, int32_t length, const MethodInfo*) {
  if (array == nullptr) travik::vm::Exception::RaiseArgumentNullException("array");
  // A negative length raises the index exception here, whereas Copy raises an argument exception
  // for it.
  if (length < 0) travik::vm::Exception::RaiseIndexOutOfRangeException();
  // `index` counts in the array's own numbering, which need not begin at 0.
  const int32_t lowerBound = Array::GetLowerBound(Raw(array), 0);
  if (index < lowerBound) travik::vm::Exception::RaiseIndexOutOfRangeException();
  // Turns the index into an offset from the first element: with lower bound 5, index 7 becomes 2.
  // In 64 bits the subtraction cannot overflow, even with a negative lower bound.
  const int64_t start = static_cast<int64_t>(index) - lowerBound;
  // Start and length are added in 64 bits, since 2 plus INT32_MAX would not fit in 32. A start
  // equal to the array's length is accepted when `length` is 0.
  if (start + length > static_cast<int64_t>(Raw(array)->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  Array::ClearInternal(Raw(array), static_cast<int32_t>(start), length);
}

// Expects an offset from the first element, not an index in the array's numbering, and leaves the
// range to the caller.
void System_Array_ClearInternal(TravikObject*, System_Array_o* a, int32_t index, int32_t count, const MethodInfo*) {
  Array::ClearInternal(Raw(a), index, count);
}

void System_Array_Copy(TravikObject*, System_Array_o* sourceArray, int32_t sourceIndex, System_Array_o* destinationArray,
                       int32_t destinationIndex, int32_t length, const MethodInfo*) {
  if (sourceArray == nullptr) travik::vm::Exception::RaiseArgumentNullException("sourceArray");
  if (destinationArray == nullptr) travik::vm::Exception::RaiseArgumentNullException("destinationArray");
  if (length < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("length");
  if (sourceIndex < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("sourceIndex");
  if (destinationIndex < 0) travik::vm::Exception::RaiseArgumentOutOfRangeException("destinationIndex");
  TravikArray* source = Raw(sourceArray);
  TravikArray* destination = Raw(destinationArray);
  // Widened before adding: index 2000000000 plus length 2000000000 would come out as -294967296 in
  // 32 bits.
  if (static_cast<int64_t>(sourceIndex) + length > source->length ||
      static_cast<int64_t>(destinationIndex) + length > destination->length)
    travik::vm::Exception::RaiseArgumentException("length", "length is too large for the arrays and indexes given.");
  // Only a difference in rank is refused here, so two arrays of rank 2 still go on to FastCopy.
  if (source->klass->rank != destination->klass->rank)
    travik::vm::Exception::RaiseRankException("Only single dimension arrays are supported here.");
  // True means the whole range has been copied. False means FastCopy declined, and the loop below
  // has to convert or check each element.
  if (Array::FastCopy(source, sourceIndex, destination, destinationIndex, length)) return;
  // The loop uses flat positions from 0, so arrays that carry bounds records are refused. Such
  // arrays can be copied by FastCopy alone.
  if (source->bounds != nullptr || destination->bounds != nullptr)
    travik::vm::Exception::RaiseRankException("Only single dimension arrays are supported here.");
  // Element by element, each store widening or checking its cast; a failure leaves the elements before
  // it copied. Distinct arrays only reach here (one array has one element class), so order is free.
  for (int32_t i = 0; i < length; ++i)
    Array::SetValueImpl(destination, Array::GetValueImpl(source, sourceIndex + i), destinationIndex + i);
}

bool System_Array_FastCopy(TravikObject*, System_Array_o* source, int32_t source_idx, System_Array_o* dest,
                           int32_t dest_idx, int32_t length, const MethodInfo*) {
  return Array::FastCopy(Raw(source), source_idx, Raw(dest), dest_idx, length);
}

// Takes one index per dimension in an array, while GetValueImpl takes a single flat position.
TravikObject* System_Array_GetValue(System_Array_o* self, TravikArray* indices, const MethodInfo*) {
  return Array::GetValue(Raw(self), indices);
}
void System_Array_SetValue(System_Array_o* self, TravikObject* value, TravikArray* indices, const MethodInfo*) {
  Array::SetValue(Raw(self), value, indices);
}
TravikObject* System_Array_GetValueImpl(System_Array_o* self, int32_t pos, const MethodInfo*) {
  return Array::GetValueImpl(Raw(self), pos);
}
void System_Array_SetValueImpl(System_Array_o* self, TravikObject* value, int32_t pos, const MethodInfo*) {
  Array::SetValueImpl(Raw(self), value, pos);
}

// The enumerator reads the element at each step, so it sees writes made to the array while it runs.
TravikObject* System_Array_GetEnumerator(System_Array_o* self, const MethodInfo*) {
  System_Array_GetEnumerator_ResolveUsages();
  auto* enumerator = reinterpret_cast<System_Array_SimpleEnumerator_o*>(
      travik::vm::Object::New(System_Array_GetEnumerator_use_enumeratorClass));
  enumerator->array = self;
  enumerator->index = classlib::kNotStarted;
  return enumerator;
}

TravikObject* System_Array_SimpleEnumerator_get_Current(System_Array_SimpleEnumerator_o* self, const MethodInfo*) {
  // Both marker values must be ruled out before `index` is used as a position in the array.
  if (self->index == classlib::kNotStarted)
    travik::vm::Exception::RaiseInvalidOperationException("Enumeration has not started. Call MoveNext.");
  if (self->index == classlib::kFinished)
    travik::vm::Exception::RaiseInvalidOperationException("Enumeration already finished.");
  return Array::GetValueImpl(Raw(self->array), self->index);
}

bool System_Array_SimpleEnumerator_MoveNext(System_Array_SimpleEnumerator_o* self, const MethodInfo*) {
  // Once finished, the enumerator stays so until Reset. Testing first also keeps the marker out of
  // the arithmetic below.
  if (self->index == classlib::kFinished) return false;
  // Counts on kNotStarted being one below position 0, so that the first step lands on the first
  // element. With two elements the index goes 0, 1 and then to kFinished, and an empty array
  // finishes on the first call.
  if (self->index + 1 < static_cast<int32_t>(Raw(self->array)->length)) {
    ++self->index;
    return true;
  }
  self->index = classlib::kFinished;
  return false;
}

void System_Array_SimpleEnumerator_Reset(System_Array_SimpleEnumerator_o* self, const MethodInfo*) {
  self->index = classlib::kNotStarted;
}
