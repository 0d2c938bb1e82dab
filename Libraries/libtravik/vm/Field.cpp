/*
 * Reads and writes field values of managed objects and classes, and answers questions about a
 * field's kind. Copies go through SetValueRaw, which picks the width and the meaning of the source
 * pointer from the field's type. Instance fields are addressed from the object pointer and
 * ordinary statics from the parent's static block, while literals have their value decoded from
 * metadata. An offset of -1 marks a static field as thread-static.
 */
#include "vm/Field.h"

#include <cstring>

#include "vm/BlobReader.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/GenericClass.h"
#include "vm/MetadataCache.h"
#include "vm/Reflection.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

namespace travik {
namespace vm {

namespace {

bool IsStatic(const FieldInfo* field) { return (TravikTypeAttributes(field->type) & kTravikFieldStatic) != 0; }
bool IsLiteral(const FieldInfo* field) { return (TravikTypeAttributes(field->type) & kTravikFieldLiteral) != 0; }

// The value size of a value type: its boxed size less the header (generic instances have theirs once
// their fields are laid out).
size_t UnboxedSize(const TravikClass* klass) {
  // The guard keeps the unsigned subtraction from wrapping. If the header takes 16 bytes, an
  // instance size of 24 gives 8 and one of 16 gives 0.
  return klass->instanceSize > sizeof(TravikObject) ? klass->instanceSize - sizeof(TravikObject) : 0;
}

// A null source stands for the default value, so writing null to an integer field stores 0.
void CopyOrZero(void* destination, const void* source, size_t size) {
  if (source != nullptr)
    memcpy(destination, source, size);
  else
    memset(destination, 0, size);
}

}  // namespace

// For reference and pointer kinds, dereference tells what source is: true means the address of a
// slot holding the reference, false means the reference itself. Value kinds ignore the flag, as
// their source is the address of the data or null.
void Field::SetValueRaw(const TravikType* type, void* destination, const void* source, bool dereference) {
  if (TravikTypeIsByRef(type)) {
    // A by-ref slot holds an address, so the source pointer itself is stored whatever dereference
    // says.
    memcpy(destination, &source, sizeof(void*));
    return;
  }
  switch (TravikTypeKind(type)) {
    case kTravikTypeBoolean: case kTravikTypeI1: case kTravikTypeU1:
      CopyOrZero(destination, source, 1);
      return;
    case kTravikTypeChar: case kTravikTypeI2: case kTravikTypeU2:
      CopyOrZero(destination, source, 2);
      return;
    case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeR4:
      CopyOrZero(destination, source, 4);
      return;
    case kTravikTypeI8: case kTravikTypeU8: case kTravikTypeR8:
      CopyOrZero(destination, source, 8);
      return;
    case kTravikTypeString: case kTravikTypeClass: case kTravikTypeArray: case kTravikTypeObject:
    case kTravikTypeSzArray: case kTravikTypePtr: case kTravikTypeFnPtr:
      // Reading passes true and needs a non-null slot address. Writing passes false, where a null
      // source stores a null reference.
      if (dereference)
        memcpy(destination, source, sizeof(void*));
      else
        memcpy(destination, &source, sizeof(void*));
      return;
    case kTravikTypeValueType: {
      TravikClass* klass = Class::FromType(type);
      // An enum is copied as its underlying type: one based on a 4-byte integer comes back through
      // the I4 case and copies 4 bytes.
      if (klass->bits & kTravikClassEnum) {
        SetValueRaw(klass->elementClass->byValueType, destination, source, dereference);
        return;
      }
      CopyOrZero(destination, source, UnboxedSize(klass));
      return;
    }
    case kTravikTypeGenericInst: {
      // A reference-type instance copies like its definition (a reference). A value-type instance must copy
      // its own size: the definition's says nothing about the instance's layout.
      TravikClass* definition = GenericClass::GetDefinition(type->data.genericClass);
      // Without a definition it cannot be known whether the instance is a reference or a value, so
      // nothing is copied.
      if (definition == nullptr) Exception::RaiseMaxGenericNestingException();
      if ((definition->bits & kTravikClassValueType) == 0) {
        SetValueRaw(definition->byValueType, destination, source, dereference);
        return;
      }
      TravikClass* instance = GenericClass::GetClass(type->data.genericClass);
      if (instance->bits & kTravikClassEnum) {
        SetValueRaw(instance->elementClass->byValueType, destination, source, dereference);
        return;
      }
      CopyOrZero(destination, source, UnboxedSize(instance));
      return;
    }
    default:
      return;
  }
}

// The offset counts from the start of the object, header included. Neither this method nor
// SetValue checks for a null object.
void Field::GetValue(TravikObject* object, const FieldInfo* field, void* destination) {
  SetValueRaw(field->type, destination, reinterpret_cast<char*>(object) + field->offset, true);
}

// For a reference field, value is the reference to store; for a value-type field, it is the
// address of the data.
void Field::SetValue(TravikObject* object, const FieldInfo* field, void* value) {
  SetValueRaw(field->type, reinterpret_cast<char*>(object) + field->offset, value, false);
}

// Makes no call to run the static constructor, unlike GetValueObject. A literal without a metadata
// entry leaves the destination untouched, so callers should initialise it first.
void Field::StaticGetValue(const FieldInfo* field, void* destination) {
  if (IsLiteral(field)) {
    const TravikFieldDefaultValue* entry = MetadataCache::GetFieldDefaultValueForField(field);
    if (entry == nullptr) return;
    const TravikType* valueType = MetadataCache::GetTypeFromIndex(entry->typeIndex);
    // Decoded by the type recorded with the constant, not by the field's declared type.
    BlobReader::ReadConstant(TravikTypeKind(valueType), MetadataCache::GetFieldDefaultValueDataFromIndex(entry->dataIndex),
                             destination);
    return;
  }
  Class::SetupFields(field->parent);
  if (field->offset == -1) {
    // Thread-static storage is per thread; without a thread's block the value reads as zero or null.
    SetValueRaw(field->type, destination, nullptr, false);
    return;
  }
  SetValueRaw(field->type, destination, static_cast<char*>(field->parent->staticFields) + field->offset, true);
}

namespace {

TravikObject* BoxFrom(TravikClass* klass, const void* value) {
  // Classes of arrays and pointers are not made yet; their values are references all the same.
  if (klass == nullptr) {
    TravikObject* reference;
    memcpy(&reference, value, sizeof(reference));
    return reference;
  }
  return Object::Box(klass, value);
}

}  // namespace

// Returns the value as an object. The object argument is used only for instance fields and may be
// null for static ones.
TravikObject* Field::GetValueObject(const FieldInfo* field, TravikObject* object) {
  TravikClass* klass = Class::FromType(field->type);
  if (IsLiteral(field)) {
    // Large enough for any constant: the blob holds primitives and string references only.
    uint64_t buffer[2] = {0, 0};
    StaticGetValue(field, buffer);
    return BoxFrom(klass, buffer);
  }
  if (IsStatic(field)) {
    // A thread-static field gives null here even if it is of a value type, where StaticGetValue
    // gives zeroed bytes.
    if (field->offset == -1) return nullptr;
    // Runs before the read so that values assigned by the static constructor are seen.
    Runtime::RunStaticConstructor(field->parent);
    Class::SetupFields(field->parent);
    // A class without static storage has no value to read.
    if (field->parent->staticFields == nullptr) return nullptr;
    return BoxFrom(klass, static_cast<char*>(field->parent->staticFields) + field->offset);
  }
  return BoxFrom(klass, reinterpret_cast<char*>(object) + field->offset);
}

bool Field::HasAttribute(const FieldInfo* field, const TravikClass* attributeClass) {
  return Reflection::FieldHasAttribute(field, const_cast<TravikClass*>(attributeClass));
}

// The flag test spares the metadata lookup for fields with neither a default value nor initial
// data. The result points at the encoded bytes, not at a decoded value.
const uint8_t* Field::GetData(const FieldInfo* field) {
  const uint16_t flags = TravikTypeAttributes(field->type);
  if ((flags & (kTravikFieldHasDefault | kTravikFieldHasRva)) == 0) return nullptr;
  const TravikFieldDefaultValue* entry = MetadataCache::GetFieldDefaultValueForField(field);
  return entry != nullptr ? MetadataCache::GetFieldDefaultValueDataFromIndex(entry->dataIndex) : nullptr;
}

// These three tests do not overlap, and a literal satisfies none of them when it is flagged
// static, since it has no storage to address.
bool Field::IsInstance(const FieldInfo* field) { return !IsStatic(field); }
bool Field::IsNormalStatic(const FieldInfo* field) { return IsStatic(field) && !IsLiteral(field) && field->offset != -1; }
bool Field::IsThreadStatic(const FieldInfo* field) { return IsStatic(field) && !IsLiteral(field) && field->offset == -1; }

}  // namespace vm
}  // namespace travik
