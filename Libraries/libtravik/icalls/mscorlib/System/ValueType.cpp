/*
 * Compares, hashes and unboxes boxed value types and enums by reading their raw memory, guided by
 * the field records of their class. Equality and hashing walk the instance fields, settle simple
 * kinds on the spot and box the rest into an object array, so the caller finishes the work from
 * two outputs: the return value and that array. The enum operations skip the field walk and choose
 * the width and signedness of the read from the underlying type's kind. Nothing is kept between
 * calls.
 */
#include "icalls/mscorlib/System/ValueType.h"

#include <cstring>
#include <vector>

#include "icalls/CoreClasses.h"
#include "icalls/mscorlib/System/Object.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

namespace {

// The offset counts from the start of the object, header included, so it is added to the object
// pointer and not to the unboxed value.
const char* FieldAddress(TravikObject* object, const FieldInfo* field) {
  return reinterpret_cast<const char*>(object) + field->offset;
}

bool IsStatic(const FieldInfo* field) { return (TravikTypeAttributes(field->type) & kTravikFieldStatic) != 0; }

// Ordinal comparison: two nulls are equal, one null is not, and lengths are compared first so that
// memcmp never runs past the shorter text.
bool SameString(TravikString* a, TravikString* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr || a->length != b->length) return false;
  return memcmp(TravikStringChars(a), TravikStringChars(b), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

TravikArray* ObjectArray(const std::vector<TravikObject*>& values) {
  TravikArray* array = vm::Array::New(ObjectClass(), static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) static_cast<TravikObject**>(TravikArrayElements(array))[i] = values[i];
  return array;
}

// The element kind of an enum's underlying type.
uint8_t UnderlyingKind(const TravikClass* enumClass) {
  // Without an element class, the class itself supplies the kind.
  const TravikClass* underlying = enumClass->elementClass != nullptr ? enumClass->elementClass : enumClass;
  return TravikTypeKind(underlying->byValueType);
}

}  // namespace

bool ValueType::InternalEquals(TravikObject* self, TravikObject* that, TravikArray** fields) {
  if (that == nullptr) vm::Exception::RaiseArgumentNullException("that");
  if (self->klass != that->klass) return false;
  TravikClass* klass = self->klass;
  vm::Class::Init(klass);
  const bool isEnum = (klass->bits & kTravikClassEnum) != 0;
  // Shortcut for enums stored as 32-bit signed integers: one comparison, no field walk.
  if (isEnum && UnderlyingKind(klass) == kTravikTypeI4) {
    int32_t a, b;
    memcpy(&a, vm::Object::Unbox(self), sizeof(a));
    memcpy(&b, vm::Object::Unbox(that), sizeof(b));
    return a == b;
  }
  *fields = nullptr;
  std::vector<TravikObject*> pairs;
  pairs.reserve(static_cast<size_t>(klass->fieldCount) * 2);
  for (uint16_t i = 0; i < klass->fieldCount; ++i) {
    const FieldInfo* field = &klass->fields[i];
    if (IsStatic(field)) continue;
    const char* a = FieldAddress(self, field);
    const char* b = FieldAddress(that, field);
    bool equal = true;
    switch (TravikTypeKind(field->type)) {
      case kTravikTypeBoolean: case kTravikTypeI1: case kTravikTypeU1: equal = memcmp(a, b, 1) == 0; break;
      case kTravikTypeChar: case kTravikTypeI2: case kTravikTypeU2: equal = memcmp(a, b, 2) == 0; break;
      case kTravikTypeI4: case kTravikTypeU4: equal = memcmp(a, b, 4) == 0; break;
      case kTravikTypeI8: case kTravikTypeU8: equal = memcmp(a, b, 8) == 0; break;
      // Floats are compared as numbers, not bytes: 0.0 equals -0.0, and NaN makes the values
      // unequal even to themselves.
      case kTravikTypeR4: {
        float x, y;
        memcpy(&x, a, sizeof(x));
        memcpy(&y, b, sizeof(y));
        equal = x == y;
        break;
      }
      case kTravikTypeR8: {
        double x, y;
        memcpy(&x, a, sizeof(x));
        memcpy(&y, b, sizeof(y));
        equal = x == y;
        break;
      }
      case kTravikTypeString: {
        TravikString *x, *y;
        memcpy(&x, a, sizeof(x));
        memcpy(&y, b, sizeof(y));
        equal = SameString(x, y);
        break;
      }
      default:
        // Both sides are pushed together, this value first, so the array stays in pairs: two such
        // fields give four entries.
        pairs.push_back(vm::Field::GetValueObject(field, self));
        pairs.push_back(vm::Field::GetValueObject(field, that));
        break;
    }
    // A difference found here is final, so pairs gathered so far are dropped and the array stays
    // null.
    if (!equal) return false;
    // An enum is decided by its first instance field.
    if (isEnum) break;
  }
  if (pairs.empty()) return true;
  *fields = ObjectArray(pairs);
  // False with a non-null array means undecided: the fields compared here matched, and the pairs
  // still have to be compared.
  return false;
}

int32_t ValueType::InternalGetHashCode(TravikObject* self, TravikArray** fields) {
  TravikClass* klass = self->klass;
  vm::Class::Init(klass);
  // A class with no field records has nothing to mix, so the object's own hash is used.
  if (klass->fieldCount == 0) return Object::InternalGetHashCode(self);
  int32_t hash = 0;
  std::vector<TravikObject*> values;
  for (uint16_t i = 0; i < klass->fieldCount; ++i) {
    const FieldInfo* field = &klass->fields[i];
    if (IsStatic(field)) continue;
    const char* address = FieldAddress(self, field);
    const uint8_t kind = TravikTypeKind(field->type);
    if (kind == kTravikTypeString) {
      TravikString* text;
      memcpy(&text, address, sizeof(text));
      if (text != nullptr) hash ^= static_cast<int32_t>(vm::String::GetHash(text));
    } else if (kind == kTravikTypeI4) {
      int32_t value;
      memcpy(&value, address, sizeof(value));
      // XOR ignores field order and cancels equal values: 5 and 3 give 6, while 5 and 5 give 0.
      hash ^= value;
    } else {
      values.push_back(vm::Field::GetValueObject(field, self));
    }
  }
  *fields = values.empty() ? nullptr : ObjectArray(values);
  return hash;
}

TravikObject* Enum::get_value(TravikObject* self) {
  if (self == nullptr) return nullptr;
  TravikClass* underlying = self->klass->elementClass;
  TravikObject* boxed = vm::Object::New(underlying);
  // Copies just the payload, the instance size less the object header, into the new box of the
  // underlying class.
  memcpy(vm::Object::Unbox(boxed), vm::Object::Unbox(self), self->klass->instanceSize - sizeof(TravikObject));
  return boxed;
}

// The kind comes from the first object alone and both values are read with it, so the two must
// share an underlying type.
int32_t Enum::compare_value_to(TravikObject* self, TravikObject* other) {
  const void* a = vm::Object::Unbox(self);
  const void* b = vm::Object::Unbox(other);
  auto compare = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (UnderlyingKind(self->klass)) {
    case kTravikTypeChar: case kTravikTypeU2: {
      uint16_t x, y;
      memcpy(&x, a, 2);
      memcpy(&y, b, 2);
      // These two kinds return the difference, not just a sign: 10 against 3 gives 7. Widening to
      // 32 bits first rules out overflow.
      return static_cast<int32_t>(x) - static_cast<int32_t>(y);
    }
    case kTravikTypeI1: return compare(*static_cast<const int8_t*>(a), *static_cast<const int8_t*>(b));
    case kTravikTypeU1: return compare(*static_cast<const uint8_t*>(a), *static_cast<const uint8_t*>(b));
    case kTravikTypeI2: { int16_t x, y; memcpy(&x, a, 2); memcpy(&y, b, 2); return compare(x, y); }
    case kTravikTypeI4: { int32_t x, y; memcpy(&x, a, 4); memcpy(&y, b, 4); return compare(x, y); }
    case kTravikTypeU4: { uint32_t x, y; memcpy(&x, a, 4); memcpy(&y, b, 4); return compare(x, y); }
    case kTravikTypeI8: { int64_t x, y; memcpy(&x, a, 8); memcpy(&y, b, 8); return compare(x, y); }
    case kTravikTypeU8: { uint64_t x, y; memcpy(&x, a, 8); memcpy(&y, b, 8); return compare(x, y); }
    default: return 0;
  }
}

int32_t Enum::get_hashcode(TravikObject* self) {
  const void* value = vm::Object::Unbox(self);
  switch (UnderlyingKind(self->klass)) {
    case kTravikTypeI1: return *static_cast<const int8_t*>(value);
    case kTravikTypeU1: return *static_cast<const uint8_t*>(value);
    // Signed 16-bit values are read as unsigned too, so -1 hashes to 65535, whereas a signed byte
    // of -1 hashes to -1.
    case kTravikTypeChar: case kTravikTypeU2: case kTravikTypeI2: { uint16_t x; memcpy(&x, value, 2); return x; }
    case kTravikTypeU4: case kTravikTypeI4: { int32_t x; memcpy(&x, value, 4); return x; }
    case kTravikTypeI8: case kTravikTypeU8: {
      uint64_t x;
      memcpy(&x, value, 8);
      // Folds the high half into the low half so both affect the hash: 0x100000002 gives 1 ^ 2 =
      // 3.
      return static_cast<int32_t>(static_cast<uint32_t>(x) ^ static_cast<uint32_t>(x >> 32));
    }
    default: return 0;
  }
}

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
