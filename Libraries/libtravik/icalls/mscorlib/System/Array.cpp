/*
 * Implements the native half of managed arrays: shape queries, cloning, clearing, bulk copying and
 * access to single elements. Throughout, null `bounds` marks a plain zero-based vector, while
 * other arrays carry a length and lower bound per dimension. GetValue and SetValue turn their
 * index array into one flattened position with FlattenedIndex and pass it to the Impl methods,
 * which do no range check of their own. FastCopy moves whole ranges when the element types allow
 * it and otherwise returns false.
 */
#include "icalls/mscorlib/System/Array.h"

#include <cstring>

#include "icalls/CoreClasses.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

char* Elements(TravikArray* array) { return static_cast<char*>(TravikArrayElements(array)); }

// Runs before `bounds` is indexed, so an invalid dimension never reads past the per-dimension
// records.
void CheckDimension(TravikArray* self, int32_t dimension) {
  if (dimension < 0 || dimension >= self->klass->rank) vm::Exception::RaiseIndexOutOfRangeException();
}

}  // namespace

int32_t Array::GetRank(TravikArray* self) { return self->klass->rank; }

int32_t Array::GetLength(TravikArray* self, int32_t dimension) {
  CheckDimension(self, dimension);
  // Only dimension 0 can get here with null bounds, so the total length is that dimension's
  // length.
  if (self->bounds == nullptr) return static_cast<int32_t>(self->length);
  return static_cast<int32_t>(self->bounds[dimension].length);
}

int32_t Array::GetLowerBound(TravikArray* self, int32_t dimension) {
  CheckDimension(self, dimension);
  if (self->bounds == nullptr) return 0;
  return self->bounds[dimension].lowerBound;
}

// The copy is shallow: elements are copied as raw bytes, so a cloned array of references points to
// the same objects as the source.
TravikArray* Array::Clone(TravikArray* self) {
  TravikClass* arrayClass = self->klass;
  TravikArray* copy;
  if (self->bounds == nullptr) {
    copy = vm::Array::NewOfClass(arrayClass, static_cast<int32_t>(self->length));
  } else {
    const uint32_t rank = arrayClass->rank;
    // Room for 255 dimensions; the class's rank must not exceed that. Lower bounds are carried
    // over too, so an array starting at 1 clones to one starting at 1.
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

// With 4-byte elements, index 3 and length 2 clear bytes 12 to 19. Zero bytes are a null reference
// or a zero value, so one memset serves all element types.
void Array::ClearInternal(TravikArray* array, int32_t index, int32_t length) {
  const size_t elementSize = array->klass->elementSize;
  memset(Elements(array) + static_cast<size_t>(index) * elementSize, 0, static_cast<size_t>(length) * elementSize);
}

bool Array::FastCopy(TravikArray* source, int32_t sourceIndex, TravikArray* dest, int32_t destIndex, int32_t length) {
  // Only plain vectors take the fast path; arrays with bounds go back to the managed caller.
  if (source->klass->rank != dest->klass->rank || source->bounds != nullptr || dest->bounds != nullptr) return false;
  // A negative argument would wrap the sums below into a range that looks valid.
  if (sourceIndex < 0 || destIndex < 0 || length < 0) return false;
  if (static_cast<uint64_t>(dest->length) < static_cast<uint64_t>(destIndex) + static_cast<uint64_t>(length) ||
      static_cast<uint64_t>(source->length) < static_cast<uint64_t>(sourceIndex) + static_cast<uint64_t>(length))
    return false;
  TravikClass* sourceElement = source->klass->elementClass;
  TravikClass* destElement = dest->klass->elementClass;
  const size_t destSize = dest->klass->elementSize;
  // Meaningful only when the source holds references. It is computed early but read only in
  // branches that have established this.
  TravikObject** sourceSlots = reinterpret_cast<TravikObject**>(Elements(source)) + sourceIndex;

  // Unboxing copy from an object vector to a vector of a value type. The first pass checks all
  // elements before anything is written, so returning false leaves the destination untouched.
  if (sourceElement == ObjectClass() && vm::Class::IsValueType(destElement)) {
    for (int32_t i = 0; i < length; ++i)
      if (sourceSlots[i] != nullptr && vm::Object::IsInst(sourceSlots[i], destElement) == nullptr) return false;
    char* target = Elements(dest) + static_cast<size_t>(destIndex) * destSize;
    // Null sources are skipped by the loop below, so their slots keep these zeros.
    memset(target, 0, static_cast<size_t>(length) * destSize);
    for (int32_t i = 0; i < length; ++i)
      if (sourceSlots[i] != nullptr) memcpy(target + i * destSize, vm::Object::Unbox(sourceSlots[i]), destSize);
    return true;
  }
  if (sourceElement != destElement) {
    // Differing value types would need conversion, and a value type going into a reference array
    // would need boxing; neither is a byte copy.
    if (vm::Class::IsValueType(sourceElement) || vm::Class::IsValueType(destElement)) return false;
    // Copying to a more derived element type: each non-null object is tested first, and the raise
    // comes before any element has moved. Copying to a base type needs no test per element.
    if (vm::Class::IsSubclassOf(destElement, sourceElement, false)) {
      for (int32_t i = 0; i < length; ++i)
        if (sourceSlots[i] != nullptr && vm::Object::IsInst(sourceSlots[i], destElement) == nullptr)
          vm::Exception::RaiseInvalidCastException(
              "At least one element in the source array could not be cast down to the destination array type.");
    } else if (!vm::Class::IsSubclassOf(sourceElement, destElement, false)) {
      return false;
    }
  }
  // memmove, because source and destination may be overlapping ranges of one array, such as 0..4
  // copied to 1..5.
  memmove(Elements(dest) + static_cast<size_t>(destIndex) * destSize,
          Elements(source) + static_cast<size_t>(sourceIndex) * destSize, static_cast<size_t>(length) * destSize);
  return true;
}

namespace {

// Flattens row by row, the last dimension varying fastest. In a 3 by 4 array with lower bounds of
// 0, indices (2, 1) give 2 * 4 + 1 = 9; with lower bounds of 1, (3, 2) gives the same 9.
int32_t FlattenedIndex(TravikArray* self, TravikArray* indices, const char* parameterName) {
  if (indices == nullptr) vm::Exception::RaiseArgumentNullException(parameterName);
  const uint32_t rank = self->klass->rank;
  // The index array must itself be a plain vector with one entry per dimension.
  if (indices->bounds != nullptr || indices->klass->rank != 1 || indices->length != rank)
    vm::Exception::RaiseArgumentException(nullptr, nullptr);
  const int32_t* index = static_cast<const int32_t*>(TravikArrayElements(indices));
  if (self->bounds == nullptr) {
    if (index[0] < 0 || static_cast<uint32_t>(index[0]) >= self->length) vm::Exception::RaiseIndexOutOfRangeException();
    return index[0];
  }
  for (uint32_t i = 0; i < rank; ++i) {
    // Widened to 64 bits so that lower bound plus length cannot overflow near the top of the int32
    // range.
    const int64_t lower = self->bounds[i].lowerBound;
    if (index[i] < lower || index[i] >= lower + self->bounds[i].length) vm::Exception::RaiseIndexOutOfRangeException();
  }
  uint32_t position = static_cast<uint32_t>(index[0] - self->bounds[0].lowerBound);
  for (uint32_t i = 1; i < rank; ++i)
    position = position * self->bounds[i].length + static_cast<uint32_t>(index[i] - self->bounds[i].lowerBound);
  return static_cast<int32_t>(position);
}

TravikClass* ElementClass(TravikArray* array) { return array->klass->elementClass; }

// An enum is classified by the class in its `elementClass`, so its values convert like the
// integers they are stored as.
uint8_t KindOf(const TravikClass* klass) {
  if ((klass->bits & kTravikClassEnum) != 0 && klass->elementClass != nullptr) klass = klass->elementClass;
  return TravikTypeKind(klass->byValueType);
}

bool IsUnsignedOrChar(uint8_t kind) {
  return kind == kTravikTypeChar || kind == kTravikTypeU1 || kind == kTravikTypeU2 || kind == kTravikTypeU4 ||
         kind == kTravikTypeU8;
}

bool IsSigned(uint8_t kind) {
  return kind == kTravikTypeI1 || kind == kTravikTypeI2 || kind == kTravikTypeI4 || kind == kTravikTypeI8;
}

bool IsFloating(uint8_t kind) { return kind == kTravikTypeR4 || kind == kTravikTypeR8; }

[[noreturn]] void RaiseCast(TravikObject* value, TravikClass* target) {
  vm::Exception::RaiseInvalidCastException(vm::Exception::FormatInvalidCastMessage(value->klass, target).c_str());
}

[[noreturn]] void RaiseNotWidening() { vm::Exception::RaiseArgumentException("value", "not a widening conversion"); }

}  // namespace

TravikObject* Array::GetValue(TravikArray* self, TravikArray* indices) {
  return GetValueImpl(self, FlattenedIndex(self, indices, "indices"));
}

// Value types come back boxed and references as stored. `position` must already be in range.
TravikObject* Array::GetValueImpl(TravikArray* self, int32_t position) {
  TravikClass* element = ElementClass(self);
  const uint32_t size = self->klass->elementSize;
  char* slot = Elements(self) + static_cast<size_t>(size) * static_cast<uint32_t>(position);
  if (vm::Class::IsValueType(element)) return vm::Object::Box(element, slot);
  TravikObject* reference;
  memcpy(&reference, slot, sizeof(reference));
  return reference;
}

void Array::SetValue(TravikArray* self, TravikObject* value, TravikArray* indices) {
  SetValueImpl(self, value, FlattenedIndex(self, indices, "idxs"));
}

// Tries the cases from cheapest to most involved: null, reference element, value of the element's
// own type, then numeric widening. The slot is written only after the checks for its case have
// passed.
void Array::SetValueImpl(TravikArray* self, TravikObject* value, int32_t position) {
  TravikClass* element = ElementClass(self);
  const uint32_t elementSize = self->klass->elementSize;
  char* slot = Elements(self) + static_cast<size_t>(elementSize) * static_cast<uint32_t>(position);
  // Null is accepted for value-type elements too and stores their zero value.
  if (value == nullptr) {
    memset(slot, 0, elementSize);
    return;
  }
  if (!vm::Class::IsValueType(element)) {
    if (vm::Object::IsInst(value, element) == nullptr) RaiseCast(value, element);
    memcpy(slot, &value, sizeof(value));
    return;
  }
  if (vm::Object::IsInst(value, element) != nullptr) {
    memcpy(slot, vm::Object::Unbox(value), elementSize);
    return;
  }
  TravikClass* valueClass = value->klass;
  if (!vm::Class::IsValueType(valueClass)) RaiseCast(value, element);
  const uint8_t ek = KindOf(element);
  const uint8_t vk = KindOf(valueClass);
  // Payload size of the boxed value, without the object header; the widening rules below compare
  // it with the element size.
  const uint32_t valueSize = valueClass->instanceSize - sizeof(TravikObject);
  if (ek == kTravikTypeBoolean) {
    // This test and the two below rely on the numeric kinds being numbered without gaps from Char
    // to R8.
    if (vk >= kTravikTypeChar && vk <= kTravikTypeR8) RaiseNotWidening();
    RaiseCast(value, element);
  }
  if (ek < kTravikTypeChar || ek > kTravikTypeR8) RaiseCast(value, element);
  // Left unchanged without an exception: a boolean or non-primitive value into a numeric element.
  if (vk < kTravikTypeChar || vk > kTravikTypeR8) return;

  const void* source = vm::Object::Unbox(value);
  // Just one of the three is loaded, according to the value's kind: unsigned kinds are
  // zero-extended, signed ones sign-extended, and floats widened to double.
  uint64_t unsignedValue = 0;
  int64_t signedValue = 0;
  double floating = 0;
  switch (vk) {
    case kTravikTypeChar: case kTravikTypeU2: { uint16_t v; memcpy(&v, source, 2); unsignedValue = v; break; }
    case kTravikTypeU1: unsignedValue = *static_cast<const uint8_t*>(source); break;
    case kTravikTypeU4: { uint32_t v; memcpy(&v, source, 4); unsignedValue = v; break; }
    case kTravikTypeU8: memcpy(&unsignedValue, source, 8); break;
    case kTravikTypeI1: signedValue = *static_cast<const int8_t*>(source); break;
    case kTravikTypeI2: { int16_t v; memcpy(&v, source, 2); signedValue = v; break; }
    case kTravikTypeI4: { int32_t v; memcpy(&v, source, 4); signedValue = v; break; }
    case kTravikTypeI8: memcpy(&signedValue, source, 8); break;
    case kTravikTypeR4: { float v; memcpy(&v, source, 4); floating = v; break; }
    case kTravikTypeR8: memcpy(&floating, source, 8); break;
  }
  if (IsUnsignedOrChar(ek)) {
    // Equal sizes are allowed, so a U2 can go into a Char element and back.
    if (!IsUnsignedOrChar(vk) || valueSize > elementSize) RaiseNotWidening();
    memcpy(slot, &unsignedValue, elementSize);  // little-endian: the low bytes come first
  } else if (IsSigned(ek)) {
    // An unsigned value needs a strictly larger signed element: a U1 of 255 fits an I2, but a U2
    // of 40000 would turn negative in one. Signed values may match the size, and -1 from an I1 is
    // stored in an I4 as four 0xFF bytes.
    if (IsUnsignedOrChar(vk) && valueSize < elementSize) {
      memcpy(slot, &unsignedValue, elementSize);
    } else if (IsSigned(vk) && valueSize <= elementSize) {
      memcpy(slot, &signedValue, elementSize);
    } else {
      RaiseNotWidening();
    }
  } else if (ek == kTravikTypeR4) {
    // Only R8 is refused. Integers of any size are accepted, even where float cannot hold them
    // exactly: 16777217 is stored as 16777216.
    if (vk == kTravikTypeR8) RaiseNotWidening();
    const float stored = vk == kTravikTypeR4 ? static_cast<float>(floating)
                         : IsSigned(vk)     ? static_cast<float>(signedValue)
                                            : static_cast<float>(unsignedValue);
    memcpy(slot, &stored, sizeof(stored));
  } else {
    const double stored = IsFloating(vk) ? floating : IsSigned(vk) ? static_cast<double>(signedValue)
                                                                   : static_cast<double>(unsignedValue);
    memcpy(slot, &stored, sizeof(stored));
  }
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
