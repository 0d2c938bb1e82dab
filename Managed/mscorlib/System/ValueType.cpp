// Equality and hashing of values, and the enum base: field walks are native, the calls on the fields
// the natives hand back are made here.
#include <cstring>

#include "icalls/mscorlib/System/ValueType.h"
#include "mscorlib.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Object.h"
#include "vm/String.h"

using classlib::CallVirtual;
using travik::icalls::mscorlib::System::Enum;
using travik::icalls::mscorlib::System::ValueType;

namespace {

// Does no bounds check, so callers keep index below length. The array must hold object references,
// since each slot is read as a pointer.
TravikObject* Element(TravikArray* array, uint32_t index) {
  return static_cast<TravikObject**>(TravikArrayElements(array))[index];
}

}  // namespace

bool System_ValueType_Equals(System_ValueType_o* self, TravikObject* obj, const MethodInfo*) {
  System_ValueType_Equals_ResolveUsages();
  if (obj == nullptr) return false;
  // Must start as null: after a false from the native compare, null means plainly unequal, while
  // an array means there are field pairs still to compare.
  TravikArray* fields = nullptr;
  if (ValueType::InternalEquals(self, obj, &fields)) return true;
  if (fields == nullptr) return false;
  // The array alternates this value's field with the other's, so length 4 gives pairs (0, 1) and
  // (2, 3). Testing i + 1 also keeps an empty array out without an unsigned wrap.
  for (uint32_t i = 0; i + 1 < fields->length; i += 2) {
    TravikObject* mine = Element(fields, i);
    TravikObject* theirs = Element(fields, i + 1);
    // A null has no table to call through, so it is settled here: two nulls match, one does not.
    if (mine == nullptr) {
      if (theirs != nullptr) return false;
      continue;
    }
    if (!CallVirtual<bool>(mine, System_ValueType_Equals_use_equals, theirs)) return false;
  }
  return true;
}

int32_t System_ValueType_GetHashCode(System_ValueType_o* self, const MethodInfo*) {
  System_ValueType_GetHashCode_ResolveUsages();
  TravikArray* fields = nullptr;
  int32_t hash = ValueType::InternalGetHashCode(self, &fields);
  // Null fields leave the hash as it is. The rest are folded in by XOR: 6 with a field hash of 3
  // gives 5.
  if (fields != nullptr)
    for (uint32_t i = 0; i < fields->length; ++i)
      if (TravikObject* value = Element(fields, i)) hash ^= CallVirtual<int32_t>(value, System_ValueType_GetHashCode_use_hash);
  return hash;
}

bool System_ValueType_InternalEquals(TravikObject*, TravikObject* o1, TravikObject* o2, TravikArray** fields,
                                     const MethodInfo*) {
  return ValueType::InternalEquals(o1, o2, fields);
}
int32_t System_ValueType_InternalGetHashCode(TravikObject*, TravikObject* o, TravikArray** fields, const MethodInfo*) {
  return ValueType::InternalGetHashCode(o, fields);
}

int32_t System_Enum_GetHashCode(System_Enum_o* self, const MethodInfo*) { return Enum::get_hashcode(self); }

int32_t System_Enum_CompareTo(System_Enum_o* self, TravikObject* target, const MethodInfo*) {
  // Any enum value sorts after null.
  if (target == nullptr) return 1;
  // The classes must be identical, so the native compare gets two values of the same enum.
  if (target->klass != self->klass)
    travik::vm::Exception::RaiseArgumentException(nullptr, "Object must be the same type as the enum.");
  return Enum::compare_value_to(self, target);
}

TravikObject* System_Enum_get_value(System_Enum_o* self, const MethodInfo*) { return Enum::get_value(self); }
int32_t System_Enum_compare_value_to(System_Enum_o* self, TravikObject* other, const MethodInfo*) {
  return Enum::compare_value_to(self, other);
}
int32_t System_Enum_get_hashcode(System_Enum_o* self, const MethodInfo*) { return Enum::get_hashcode(self); }

TravikString* System_Enum_ToString(System_Enum_o* self, const MethodInfo*) {
  System_Enum_ToString_ResolveUsages();
  TravikClass* klass = self->klass;
  // The instance size includes the object header; without it, an int-based enum leaves 4 bytes.
  const size_t size = klass->instanceSize - sizeof(TravikObject);
  const void* value = travik::vm::Object::Unbox(self);
  // The enumerators are the class's literal fields, in declaration order; the value itself is the one
  // instance field.
  void* iterator = nullptr;
  while (const FieldInfo* field = travik::vm::Class::GetFields(klass, &iterator)) {
    if ((travik::vm::Field::GetFlags(field) & kTravikFieldLiteral) == 0) continue;
    // Eight zeroed bytes hold the widest enum constant.
    uint64_t constant = 0;
    travik::vm::Field::StaticGetValue(field, &constant);
    // Compares only the enum's own width, and the size test keeps memcmp inside constant. If two
    // enumerators share a value, the first one declared gives the name.
    if (size <= sizeof(constant) && std::memcmp(&constant, value, size) == 0)
      return travik::vm::String::New(travik::vm::Field::GetName(field));
  }
  // No enumerator matched, as with 5 where only 0 to 2 are declared, so the underlying value
  // formats itself.
  return CallVirtual<TravikString*>(Enum::get_value(self), System_Enum_ToString_use_toString);
}
