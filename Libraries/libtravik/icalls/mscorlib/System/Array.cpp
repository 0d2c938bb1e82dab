#include "icalls/mscorlib/System/Array.h"

#include <cstring>

#include "icalls/CoreClasses.h"
#include "icalls/Raise.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Object.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

char* Elements(TravikArray* array) { return static_cast<char*>(TravikArrayElements(array)); }

void CheckDimension(TravikArray* self, int32_t dimension) {
  if (dimension < 0 || dimension >= self->klass->rank) RaiseIndexOutOfRange();
}

}  // namespace

int32_t Array::GetRank(TravikArray* self) { return self->klass->rank; }

int32_t Array::GetLength(TravikArray* self, int32_t dimension) {
  CheckDimension(self, dimension);
  if (self->bounds == nullptr) return static_cast<int32_t>(self->length);
  return static_cast<int32_t>(self->bounds[dimension].length);
}

int32_t Array::GetLowerBound(TravikArray* self, int32_t dimension) {
  CheckDimension(self, dimension);
  if (self->bounds == nullptr) return 0;
  return self->bounds[dimension].lowerBound;
}

TravikArray* Array::Clone(TravikArray* self) {
  TravikClass* arrayClass = self->klass;
  TravikArray* copy;
  if (self->bounds == nullptr) {
    copy = vm::Array::NewOfClass(arrayClass, static_cast<int32_t>(self->length));
  } else {
    const uint32_t rank = arrayClass->rank;
    int32_t lengths[255];
    int32_t lowerBounds[255];
    for (uint32_t i = 0; i < rank; ++i) {
      lengths[i] = static_cast<int32_t>(self->bounds[i].length);
      lowerBounds[i] = self->bounds[i].lowerBound;
    }
    copy = vm::Array::NewMultiDimensional(arrayClass, lengths, lowerBounds);
  }
  memcpy(Elements(copy), Elements(self), vm::Array::GetByteLength(self));
  return copy;
}

void Array::ClearInternal(TravikArray* array, int32_t index, int32_t length) {
  const size_t elementSize = array->klass->elementSize;
  memset(Elements(array) + static_cast<size_t>(index) * elementSize, 0, static_cast<size_t>(length) * elementSize);
}

bool Array::FastCopy(TravikArray* source, int32_t sourceIndex, TravikArray* dest, int32_t destIndex, int32_t length) {
  if (source->klass->rank != dest->klass->rank || source->bounds != nullptr || dest->bounds != nullptr) return false;
  // A negative argument would wrap the sums below into a range that looks valid.
  if (sourceIndex < 0 || destIndex < 0 || length < 0) return false;
  if (static_cast<uint64_t>(dest->length) < static_cast<uint64_t>(destIndex) + static_cast<uint64_t>(length) ||
      static_cast<uint64_t>(source->length) < static_cast<uint64_t>(sourceIndex) + static_cast<uint64_t>(length))
    return false;
  TravikClass* sourceElement = source->klass->elementClass;
  TravikClass* destElement = dest->klass->elementClass;
  const size_t destSize = dest->klass->elementSize;
  TravikObject** sourceSlots = reinterpret_cast<TravikObject**>(Elements(source)) + sourceIndex;

  if (sourceElement == ObjectClass() && vm::Class::IsValueType(destElement)) {
    for (int32_t i = 0; i < length; ++i)
      if (sourceSlots[i] != nullptr && vm::Object::IsInst(sourceSlots[i], destElement) == nullptr) return false;
    char* target = Elements(dest) + static_cast<size_t>(destIndex) * destSize;
    memset(target, 0, static_cast<size_t>(length) * destSize);
    for (int32_t i = 0; i < length; ++i)
      if (sourceSlots[i] != nullptr) memcpy(target + i * destSize, vm::Object::Unbox(sourceSlots[i]), destSize);
    return true;
  }
  if (sourceElement != destElement) {
    if (vm::Class::IsValueType(sourceElement) || vm::Class::IsValueType(destElement)) return false;
    if (vm::Class::IsSubclassOf(destElement, sourceElement, false)) {
      for (int32_t i = 0; i < length; ++i)
        if (sourceSlots[i] != nullptr && vm::Object::IsInst(sourceSlots[i], destElement) == nullptr)
          RaiseInvalidCast("At least one element in the source array could not be cast down to the destination array type.");
    } else if (!vm::Class::IsSubclassOf(sourceElement, destElement, false)) {
      return false;
    }
  }
  memmove(Elements(dest) + static_cast<size_t>(destIndex) * destSize,
          Elements(source) + static_cast<size_t>(sourceIndex) * destSize, static_cast<size_t>(length) * destSize);
  return true;
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
