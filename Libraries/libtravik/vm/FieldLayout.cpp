// Field set-up: field records, the has-references bit, the layout of generic instances, static storage
// and the collector descriptor that lets the collector scan exactly the reference fields.
#include "vm/FieldLayout.h"

#include <cstring>
#include <string>

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "vm/GenericMethod.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Thread.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// Field offsets and instance sizes count from the start of the object, header included. Code that
// needs the size of a bare value, or the place of a field inside an embedded struct, subtracts
// this.
const uint32_t kHeaderSize = sizeof(TravikObject);

// The OR is atomic so that threads setting different bits in the same word cannot lose each
// other's update. Release order makes what was written before the bit visible to a thread that
// reads the bit with acquire order.
void SetBit(TravikClass* klass, uint16_t bit) { __atomic_fetch_or(&klass->bits, bit, __ATOMIC_RELEASE); }

// Rounds up to a multiple of the alignment: 13 with alignment 8 gives (13 + 7) / 8 * 8 = 16, and
// 16 stays 16. Alignment 0, which GetTypeSizeAndAlignment reports for a kind it gives no size,
// returns the value unchanged instead of dividing by zero.
uint32_t RoundUp(uint32_t value, uint32_t alignment) {
  return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

bool IsEnumType(const TravikType* type) {
  const uint8_t kind = TravikTypeKind(type);
  if (kind == kTravikTypeValueType) {
    const TravikClass* klass = Class::FromType(type);
    return klass != nullptr && (klass->bits & kTravikClassEnum) != 0;
  }
  return kind == kTravikTypeGenericInst && GenericClass::IsEnum(type->data.genericClass);
}

// An enum stands for its underlying integral type; by-reference types stay as they are.
const TravikType* UnderlyingType(const TravikType* type) {
  // A by-reference enum is a pointer, so replacing it with its integral type would lose that and
  // give it the wrong size.
  if (TravikTypeIsByRef(type) || !IsEnumType(type)) return type;
  const TravikClass* klass = Class::FromType(type);
  return klass->elementClass != nullptr ? klass->elementClass->byValueType : type;
}

// Type parameters answer false here; MarkReferenceFields tests for them separately and marks them
// as references.
bool IsReferenceKind(const TravikType* type) {
  switch (TravikTypeKind(type)) {
    case kTravikTypeString: case kTravikTypeClass: case kTravikTypeArray: case kTravikTypeObject:
    case kTravikTypeSzArray:
      return true;
    case kTravikTypeGenericInst:
      return !GenericClass::IsValueType(type->data.genericClass);
    default:
      return false;
  }
}

// Enums are excluded because they are laid out as plain integers and have no fields worth
// scanning.
bool IsStructKind(const TravikType* type) {
  const uint8_t kind = TravikTypeKind(type);
  if (kind == kTravikTypeTypedByRef) return true;
  if (kind == kTravikTypeValueType) return !IsEnumType(type);
  return kind == kTravikTypeGenericInst && GenericClass::IsValueType(type->data.genericClass) &&
         !GenericClass::IsEnum(type->data.genericClass);
}

bool IsStatic(const FieldInfo& field) { return (TravikTypeAttributes(field.type) & kTravikFieldStatic) != 0; }
bool IsLiteral(const FieldInfo& field) { return (TravikTypeAttributes(field.type) & kTravikFieldLiteral) != 0; }

// Runs under the set-up mutex through SetupFieldsLocked. A non-null `fields` pointer means the
// records are already made, so a second call changes nothing.
void MakeFieldRecords(TravikClass* klass) {
  if (klass->fieldCount == 0 || klass->fields != nullptr) return;
  FieldInfo* fields = static_cast<FieldInfo*>(Memory::Calloc(klass->fieldCount, sizeof(FieldInfo)));
  if (klass->genericClass != nullptr) {
    TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
    // The definition's records are the source of the copy below and must exist first. This takes
    // the set-up mutex again while it is already held, which works because runtime mutexes are
    // recursive.
    Class::SetupFields(definition);
    for (uint16_t i = 0; i < klass->fieldCount; ++i) {
      // The copy brings the name, token and offset along. An offset of -1 therefore still tells
      // SetupFieldsLocked that the field is thread-static, while the parent and the type are
      // replaced for this instance.
      fields[i] = definition->fields[i];
      fields[i].parent = klass;
      fields[i].type = GenericMetadata::InflateIfNeeded(definition->fields[i].type, &klass->genericClass->context);
    }
  } else {
    const TravikTypeDefinition* def = klass->typeDefinition;
    for (uint16_t i = 0; i < klass->fieldCount; ++i) {
      // A type's fields are consecutive in the metadata, and one index serves both the definition
      // and the offset lookup: with fieldStart 40, the third field (i = 2) is index 42.
      const int32_t index = def->fieldStart + i;
      const TravikFieldDefinition* field = MetadataCache::GetFieldDefinitionFromIndex(index);
      fields[i].name = MetadataCache::GetStringFromIndex(field->nameIndex);
      fields[i].type = MetadataCache::GetTypeFromIndex(field->typeIndex);
      fields[i].parent = klass;
      fields[i].offset = MetadataCache::GetFieldOffsetFromIndex(index);
      fields[i].customAttributeIndex = field->customAttributeIndex;
      fields[i].token = field->token;
    }
  }
  // Published last and with release order, so a reader that loads the pointer with acquire order
  // never finds half-filled records.
  __atomic_store_n(&klass->fields, fields, __ATOMIC_RELEASE);
}

// The static-storage classes, in the order their storage was made: collector roots for the process.
std::vector<TravikClass*>& StaticFieldClasses() {
  // Allocated and never deleted, so the list is still usable while static destructors run at
  // process exit.
  static auto* classes = new std::vector<TravikClass*>();
  return *classes;
}

// Sets one bit for each 8-byte word of the object that holds a reference, walking up the parents
// because inherited fields lie in the same object. `base` is what to add to a field's offset: 0
// for the object itself, the adjusted position for an embedded struct. The bitmap must already be
// large enough for the whole object, as no bound is checked here.
void MarkReferenceFields(TravikClass* klass, uint64_t* bitmap, int32_t* highest, int32_t base) {
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    if (k->fields == nullptr) continue;
    for (uint16_t i = 0; i < k->fieldCount; ++i) {
      const FieldInfo& field = k->fields[i];
      const uint16_t attributes = TravikTypeAttributes(field.type);
      // Static fields and fields with mapped data take no room in the object, so their offsets
      // must not be turned into bits.
      if ((attributes & (kTravikFieldStatic | kTravikFieldHasRva)) != 0) continue;
      const TravikType* type = UnderlyingType(field.type);
      const uint8_t kind = TravikTypeKind(type);
      if (kind > kTravikTypeMVar) continue;
      const int32_t bit = (base + field.offset) / 8;
      if (IsReferenceKind(type) || kind == kTravikTypeVar || kind == kTravikTypeMVar) {
        // Bit 70, for instance, is bit 6 of bitmap word 1. `highest` records the last bit set,
        // from which the caller derives the descriptor's length.
        bitmap[bit / 64] |= uint64_t{1} << (bit % 64);
        if (bit > *highest) *highest = bit;
      } else if (kind == kTravikTypeValueType || kind == kTravikTypeGenericInst) {
        TravikClass* value = Class::FromType(field.type);
        Class::Init(value);
        // A struct's own field offsets include a header that is absent when it is embedded, so the
        // recursion takes the header off the base. With a 16-byte header, a struct at offset 32
        // whose first reference has offset 16 gives 32 - 16 + 16 = 32, which is bit 4.
        if (value->bits & kTravikClassHasReferences)
          MarkReferenceFields(value, bitmap, highest, base + field.offset - static_cast<int32_t>(kHeaderSize));
      }
    }
  }
}

}  // namespace

// The room a field of this type takes up, not the size of the object it may point to. References,
// pointers and by-reference types take 8 bytes; a struct takes its instance size without the
// header.
FieldLayout::SizeAndAlignment FieldLayout::GetTypeSizeAndAlignment(const TravikType* type) {
  if (TravikTypeIsByRef(type)) return {8, 8};
  switch (TravikTypeKind(type)) {
    case kTravikTypeBoolean: case kTravikTypeI1: case kTravikTypeU1: return {1, 1};
    case kTravikTypeChar: case kTravikTypeI2: case kTravikTypeU2: return {2, 2};
    case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeR4: return {4, 4};
    case kTravikTypeI8: case kTravikTypeU8: case kTravikTypeR8: case kTravikTypeString: case kTravikTypePtr:
    case kTravikTypeClass: case kTravikTypeVar: case kTravikTypeArray: case kTravikTypeI: case kTravikTypeU:
    case kTravikTypeFnPtr: case kTravikTypeObject: case kTravikTypeSzArray: case kTravikTypeMVar:
      return {8, 8};
    case kTravikTypeValueType:
    case kTravikTypeGenericInst: {
      // An instance of a generic class is held by reference, so its size does not depend on its
      // arguments and its class need not be made here.
      if (TravikTypeKind(type) == kTravikTypeGenericInst && !GenericClass::IsValueType(type->data.genericClass))
        return {8, 8};
      TravikClass* klass = Class::FromType(type);
      if (klass->bits & kTravikClassEnum) return GetTypeSizeAndAlignment(klass->elementClass->byValueType);
      SizeAndAlignment result;
      Class::GetValueSizeAndAlignment(klass, &result.size, &result.alignment);
      return result;
    }
    default:
      return {0, 0};
  }
}

// Places the types in order, each at the next multiple of its own alignment. Starting at 16 with
// alignment 8, the types Boolean, I4, Boolean get offsets 16, 20 and 24; the actual size is 25 and
// the instance size 32.
FieldLayout::Result FieldLayout::LayoutFields(uint32_t actualSize, uint32_t alignment,
                                              const std::vector<const TravikType*>& types) {
  Result result;
  result.offsets.reserve(types.size());
  for (const TravikType* type : types) {
    const SizeAndAlignment field = GetTypeSizeAndAlignment(type);
    const uint32_t offset = RoundUp(actualSize, field.alignment);
    result.offsets.push_back(offset);
    actualSize = offset + field.size;
    if (field.alignment > alignment) alignment = field.alignment;
  }
  // Kept unrounded so that a derived class can use the tail: in the example above, a further
  // Boolean in a subclass goes to 25, not 32.
  result.actualSize = actualSize;
  result.minimumAlignment = alignment;
  result.instanceSize = RoundUp(actualSize, alignment);
  return result;
}

// The first test avoids the mutex once the class is done. SetupFieldsLocked repeats it, because
// another thread may have finished the class while this one waited.
void Class::SetupFields(TravikClass* klass) {
  if (TravikClassHasBit(klass, kTravikClassFieldsLaidOut)) return;
  os::NativeMutexLock lock(SetupMutex());
  SetupFieldsLocked(klass);
}

// The caller must hold the set-up mutex. It makes the records, sorts the fields into instance,
// static and thread-static groups, lays them out and reserves static storage, setting the laid-out
// bit at the end of each path.
void Class::SetupFieldsLocked(TravikClass* klass) {
  if (TravikClassHasBit(klass, kTravikClassFieldsLaidOut)) return;
  TravikClass* parent = klass->parent;
  // The parent comes first because its actual size, minimum alignment and has-references bit are
  // all inputs to this class's layout.
  if (parent != nullptr && !TravikClassHasBit(parent, kTravikClassFieldsLaidOut)) SetupFieldsLocked(parent);
  MakeFieldRecords(klass);
  if (klass->genericClass == nullptr && klass->typeDefinition == nullptr) {
    SetBit(klass, kTravikClassFieldsLaidOut);
    return;
  }
  // A definition's fields may still have type parameters as types, so no layout is computed. Its
  // records are made all the same, since each instance copies them.
  if (TravikClassHasBit(klass, kTravikClassGenericTypeDefinition)) {
    SetBit(klass, kTravikClassFieldsLaidOut);
    return;
  }
  // A value type starts from alignment 1 instead of its parent's, so a struct of single bytes
  // stays byte-aligned wherever it is embedded.
  const bool valueType = (klass->bits & kTravikClassValueType) != 0;
  uint32_t startSize = kHeaderSize;
  uint32_t alignment = 8;
  if (parent != nullptr) {
    // Inherited references count too: without this, an object whose references are all in its base
    // class would get no collector descriptor.
    if (parent->bits & kTravikClassHasReferences) SetBit(klass, kTravikClassHasReferences);
    // The record's allocation size holds the actual size (the unrounded end of the last field) once laid out.
    startSize = parent->allocationSize;
    alignment = valueType ? 1 : parent->minimumAlignment;
  }
  // Each pair of lists grows in step, so offset i of a layout belongs to field i of the matching
  // list.
  std::vector<const TravikType*> instanceTypes, staticTypes, threadStaticTypes;
  std::vector<FieldInfo*> instanceFields, staticFields, threadStaticFields;
  for (uint16_t i = 0; i < klass->fieldCount; ++i) {
    FieldInfo& field = klass->fields[i];
    const TravikType* type = UnderlyingType(field.type);
    if (!IsStatic(field)) {
      if (TravikTypeKind(type) == kTravikTypeGenericInst && type->data.genericClass->typeDefinitionIndex == -1) {
        Exception::RaiseExecutionEngineException((std::string("The field '") + field.name + "' in type '" +
                                                  klass->name +
                                                  "' has a type which was not generated by travik.exe. Consider using a "
                                                  "generic type which is not nested so deeply.")
                                                     .c_str());
      }
      if (IsReferenceKind(type)) {
        SetBit(klass, kTravikClassHasReferences);
      } else if (IsStructKind(type) && TravikTypeKind(type) != kTravikTypeTypedByRef) {
        TravikClass* value = Class::FromType(type);
        // A struct whose set-up is running is taken to hold references.
        if (TravikClassHasBit(value, kTravikClassInitPending)) {
          // Its own bit may not be set yet. Assuming references avoids overlooking one; if there
          // turn out to be none, the cost is a descriptor with nothing marked.
          SetBit(klass, kTravikClassHasReferences);
        } else {
          Class::Init(value);
          if (value->bits & kTravikClassHasReferences) SetBit(klass, kTravikClassHasReferences);
        }
      }
      instanceTypes.push_back(type);
      instanceFields.push_back(&field);
    } else if (!IsLiteral(field)) {
      // An offset of -1 marks a field as thread-static. Literals have been left out before this
      // test because they have no storage.
      if (field.offset == -1) {
        threadStaticTypes.push_back(type);
        threadStaticFields.push_back(&field);
      } else {
        staticTypes.push_back(type);
        staticFields.push_back(&field);
      }
    }
  }
  // Computed for every class that gets this far, but a non-generic class takes just the minimum
  // alignment and actual size from it and keeps the offsets and instance size it already has.
  const FieldLayout::Result instance = FieldLayout::LayoutFields(startSize, alignment, instanceTypes);
  klass->minimumAlignment = static_cast<uint8_t>(instance.minimumAlignment);
  if (klass->genericClass != nullptr) {
    // An empty generic struct still occupies one byte, so GetValueSizeAndAlignment reports size 1
    // for it, not 0.
    klass->instanceSize = instanceTypes.empty() && valueType ? kHeaderSize + 1 : instance.instanceSize;
    // Static storage has no object header, so its offsets start at 0.
    const FieldLayout::Result statics = FieldLayout::LayoutFields(0, 1, staticTypes);
    const bool explicitLayout = (klass->flags & 0x0010) != 0;
    // With explicit layout, the offsets copied from the definition stay in force.
    if (!explicitLayout) {
      for (size_t i = 0; i < instanceFields.size(); ++i) instanceFields[i]->offset = static_cast<int32_t>(instance.offsets[i]);
      for (size_t i = 0; i < staticFields.size(); ++i) staticFields[i]->offset = static_cast<int32_t>(statics.offsets[i]);
    }
    klass->staticFieldsSize = staticTypes.empty() ? 0 : statics.instanceSize;
    const FieldLayout::Result threadStatics = FieldLayout::LayoutFields(0, 1, threadStaticTypes);
    klass->threadStaticFieldsSize = threadStaticTypes.empty() ? 0 : threadStatics.instanceSize;
    // Per-thread storage is found through the class's block, never through the field.
    for (FieldInfo* field : threadStaticFields) field->offset = -1;
  }
  klass->allocationSize = instance.actualSize;
  // Static storage is a collector root: references stored there keep their objects alive.
  if (klass->staticFieldsSize != 0 && klass->staticFields == nullptr) {
    // Reserved before the laid-out bit is set, and just once, thanks to the null test. Registering
    // the class right after makes it appear in GetStaticFieldClasses.
    klass->staticFields = gc::GarbageCollector::AllocateFixed(klass->staticFieldsSize, nullptr);
    StaticFieldClasses().push_back(klass);
  }
  // Every attached thread gets a zeroed block of this size now, and each thread attached later at its start.
  if (klass->threadStaticFieldsSize != 0 && klass->threadStaticFieldsOffset == -1)
    klass->threadStaticFieldsOffset = Thread::RegisterThreadStaticBlock(static_cast<int32_t>(klass->threadStaticFieldsSize));
  // Must stay last: SetupFields returns without locking once it sees this bit, so offsets, sizes
  // and storage have to be complete by then.
  SetBit(klass, kTravikClassFieldsLaidOut);
}

// Needs finished field set-up, which supplies the has-references bit and the offsets. Arrays,
// classes without references and System.String keep the descriptor they have.
void Class::SetupGCDescriptor(TravikClass* klass) {
  if (klass->rank != 0 || (klass->bits & kTravikClassHasReferences) == 0) return;
  if (klass->image == Image::GetCorlib() && strcmp(klass->name, "String") == 0 && strcmp(klass->namespaceName, "System") == 0)
    return;
  // Each 64-bit word describes 512 bytes of the object, so this is always enough: an 80-byte
  // instance needs 10 bits and gets two words.
  const size_t words = klass->instanceSize / 64 + 1;
  std::vector<uint64_t> bitmap(words, 0);
  int32_t highest = 0;
  MarkReferenceFields(klass, bitmap.data(), &highest, 0);
  // The bitmap's length is one more than the highest index: a last reference at offset 24 is bit
  // 3, so four bits are passed.
  klass->collectorDescriptor = gc::GarbageCollector::MakeDescriptorForObject(bitmap.data(), highest + 1);
}

// Gives the size without the header: with a 16-byte header, an instance size of 24 yields 8. A
// class whose set-up is already running is not initialised again; its current numbers are used.
void Class::GetValueSizeAndAlignment(TravikClass* klass, uint32_t* size, uint32_t* alignment) {
  if (!TravikClassHasBit(klass, kTravikClassInitPending)) Class::Init(klass);
  *size = klass->instanceSize - kHeaderSize;
  *alignment = klass->minimumAlignment;
}

std::vector<TravikClass*> Class::GetStaticFieldClasses() {
  // A copy: the list grows under the set-up mutex while other classes are set up.
  os::NativeMutexLock lock(SetupMutex());
  return StaticFieldClasses();
}

// Without a default entry both the result and `*type` are null. Otherwise the bytes are to be read
// as `*type`, the type the entry records, not as the field's own type.
const uint8_t* Class::GetDefaultFieldValue(const FieldInfo* field, const TravikType** type) {
  const TravikFieldDefaultValue* entry = MetadataCache::GetFieldDefaultValueForField(field);
  if (entry == nullptr) {
    *type = nullptr;
    return nullptr;
  }
  *type = MetadataCache::GetTypeFromIndex(entry->typeIndex);
  return MetadataCache::GetFieldDefaultValueDataFromIndex(entry->dataIndex);
}

// Reads instanceSize without initialising the class, so a struct must have been set up before.
// Returns 0 for void and -1 for kinds that have no value size.
int32_t Class::GetValueSize(TravikClass* klass) {
  // Follows `type` through the loop: for an enum both move on to the underlying type and the
  // switch runs again, so an enum over I2 returns 2.
  const TravikClass* sized = klass;
  const TravikType* type = klass->byValueType;
  for (;;) {
    switch (TravikTypeKind(type)) {
      case kTravikTypeVoid: return 0;
      case kTravikTypeBoolean: case kTravikTypeI1: case kTravikTypeU1: return 1;
      case kTravikTypeChar: case kTravikTypeI2: case kTravikTypeU2: return 2;
      case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeR4: return 4;
      case kTravikTypeValueType: {
        TravikClass* current = Class::FromType(type);
        if (current->bits & kTravikClassEnum) {
          sized = current->elementClass;
          type = current->elementClass->byValueType;
          continue;
        }
        return static_cast<int32_t>(sized->instanceSize - kHeaderSize);
      }
      case kTravikTypeGenericInst: {
        // A generic reference type is worth one pointer, whatever its instance size.
        if (!GenericClass::IsValueType(type->data.genericClass)) return 8;
        TravikClass* definition = GenericClass::GetDefinition(type->data.genericClass);
        // The definition is enough here, since an enum's underlying type cannot depend on type
        // arguments.
        if (definition->bits & kTravikClassEnum) {
          sized = definition->elementClass;
          type = definition->elementClass->byValueType;
          continue;
        }
        return static_cast<int32_t>(sized->instanceSize - kHeaderSize);
      }
      case kTravikTypeByRef: case kTravikTypeTypedByRef: case kTravikTypeFnPtr: case 0x00: case 0x17: case 0x1A:
        return -1;
      default:
        // The kinds left below 0x1F are those that fill 8 bytes: 64-bit numbers, native integers,
        // pointers and references.
        return TravikTypeKind(type) >= 0x1F ? -1 : 8;
    }
  }
}

}  // namespace vm
}  // namespace travik
