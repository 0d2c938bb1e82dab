/*
 * Creates managed arrays and measures their element data. Each creation path initialises the array
 * class first, rejects negative lengths, works out the size in 64-bit arithmetic and hands it to
 * one allocation helper that picks the kind of collector storage. The length and bounds are
 * written next, and the profiler is told last, so that it sees a finished array.
 */
#include "vm/Array.h"

#include <cstring>

#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Profiler.h"

namespace travik {
namespace vm {

namespace {

// Byte sizes are 32-bit: a request beyond them fails instead of wrapping into a short array.
const uint64_t kMaxArrayBytes = 0xFFFFFFFFu;

// Arrays with references go to typed or scanned storage, depending on whether the class has a
// collector descriptor. The rest is pointer-free storage, cleared here from just past the object
// header, which keeps the class set by the allocator.
TravikArray* Allocate(TravikClass* arrayClass, uint64_t bytes) {
  if (bytes > kMaxArrayBytes) Exception::RaiseOutOfMemoryException();
  const size_t size = static_cast<size_t>(bytes);
  if (arrayClass->bits & kTravikClassHasReferences) {
    TravikObject* object = arrayClass->collectorDescriptor != nullptr ? Object::AllocateTyped(size, arrayClass)
                                                                       : Object::AllocateScanned(size, arrayClass);
    return static_cast<TravikArray*>(object);
  }
  TravikObject* object = Object::AllocatePtrFree(size, arrayClass);
  memset(reinterpret_cast<char*>(object) + sizeof(TravikObject), 0, size - sizeof(TravikObject));
  return static_cast<TravikArray*>(object);
}

}  // namespace

TravikArray* Array::New(TravikClass* elementClass, int32_t length) {
  return NewOfClass(Class::GetArrayClass(elementClass, 1), length);
}

TravikArray* Array::NewOfClass(TravikClass* arrayClass, int32_t length) {
  Class::Init(arrayClass);
  if (length < 0) Exception::RaiseOverflowException();
  // Three 4-byte elements need 3 * 4 + 32 = 44 bytes.
  const uint64_t bytes = static_cast<uint64_t>(length) * arrayClass->elementSize + kTravikArrayElementsOffset;
  TravikArray* array = Allocate(arrayClass, bytes);
  array->bounds = nullptr;
  array->length = static_cast<uint32_t>(length);
  if (Profiler::WantsAllocations()) Profiler::NotifyAllocation(array, arrayClass);
  return array;
}

TravikArray* Array::NewMultiDimensional(TravikClass* arrayClass, const int32_t* lengths, const int32_t* lowerBounds) {
  Class::Init(arrayClass);
  const uint32_t rank = arrayClass->rank;
  for (uint32_t i = 0; i < rank; ++i)
    if (lengths[i] < 0) Exception::RaiseOverflowException();
  const uint64_t elementSize = arrayClass->elementSize;
  const bool vector = TravikTypeKind(arrayClass->byValueType) == kTravikTypeSzArray;
  // A vector, or a rank-1 array with an explicit lower bound of 0, needs no bounds block. A
  // general rank-1 array with null lowerBounds still gets one.
  if (rank == 0 || (rank == 1 && (vector || (lowerBounds != nullptr && lowerBounds[0] == 0)))) {
    const uint64_t total = rank == 0 ? 1 : static_cast<uint64_t>(lengths[0]);
    TravikArray* array = Allocate(arrayClass, total * elementSize + kTravikArrayElementsOffset);
    array->bounds = nullptr;
    array->length = static_cast<uint32_t>(total);
    if (Profiler::WantsAllocations()) Profiler::NotifyAllocation(array, arrayClass);
    return array;
  }
  uint64_t total = 1;
  for (uint32_t i = 0; i < rank; ++i) {
    total *= static_cast<uint64_t>(lengths[i]);
    // Checked after each factor, so the next product cannot overflow 64 bits. Lengths {70000,
    // 70000, 0} therefore raise at the second factor, before the zero is reached.
    if (total > kMaxArrayBytes) Exception::RaiseOutOfMemoryException();
  }
  // Rounded up to 4 for the bounds block: a 2 by 3 byte array ends at 38, so its bounds start at
  // 40.
  const uint64_t elementsEnd = (total * elementSize + kTravikArrayElementsOffset + 3) / 4 * 4;
  TravikArray* array = Allocate(arrayClass, elementsEnd + rank * sizeof(TravikArrayBounds));
  array->length = static_cast<uint32_t>(total);
  array->bounds = reinterpret_cast<TravikArrayBounds*>(reinterpret_cast<char*>(array) + elementsEnd);
  for (uint32_t i = 0; i < rank; ++i) {
    array->bounds[i].length = static_cast<uint32_t>(lengths[i]);
    array->bounds[i].lowerBound = lowerBounds != nullptr ? lowerBounds[i] : 0;
  }
  if (Profiler::WantsAllocations()) Profiler::NotifyAllocation(array, arrayClass);
  return array;
}

uint32_t Array::GetByteLength(const TravikArray* array) {
  uint32_t count = array->length;
  if (array->bounds != nullptr) {
    count = 1;
    for (uint32_t i = 0; i < array->klass->rank; ++i) count *= array->bounds[i].length;
  }
  return count * array->klass->elementSize;
}

}  // namespace vm
}  // namespace travik
