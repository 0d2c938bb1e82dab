// Array classes: one per element class and shape, made on first request under the class set-up mutex.
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/Image.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// (element class, rank, bounded) -> array class; read and written under the class set-up mutex.
std::map<std::tuple<const TravikClass*, uint32_t, bool>, TravikClass*>& ArrayClasses() {
  static auto* classes = new std::map<std::tuple<const TravikClass*, uint32_t, bool>, TravikClass*>();
  return *classes;
}

TravikClass* Corlib(const char* name) { return Image::ClassFromName(Image::GetCorlib(), "System", name); }

bool IsReferenceType(const TravikType* type) {
  switch (TravikTypeKind(type)) {
    case kTravikTypeString: case kTravikTypeClass: case kTravikTypeArray: case kTravikTypeObject:
    case kTravikTypeSzArray:
      return true;
    case kTravikTypeGenericInst:
      return (Class::FromType(type)->bits & kTravikClassValueType) == 0;
    default:
      return false;
  }
}

// Arrays of integers of one width share a cast class, so int[] and uint[] are assignable both ways.
TravikClass* ReducedCastClass(TravikClass* element) {
  TravikClass* cast = (element->bits & kTravikClassEnum) ? element->elementClass : element;
  if (cast->image != Image::GetCorlib() || strcmp(cast->namespaceName, "System") != 0) return cast;
  static const struct {
    const char* from;
    const char* to;
  } kReductions[] = {{"SByte", "Byte"},  {"UInt16", "Int16"}, {"UInt32", "Int32"},
                     {"UInt64", "Int64"}, {"IntPtr", "Int64"}, {"UIntPtr", "Int64"}};
  for (const auto& reduction : kReductions) {
    if (strcmp(cast->name, reduction.from) != 0) continue;
    TravikClass* to = Corlib(reduction.to);
    return to != nullptr ? to : cast;
  }
  return cast;
}

}  // namespace

TravikClass* Class::GetArrayClass(TravikClass* elementClass, uint32_t rank) {
  return GetBoundedArrayClass(elementClass, rank, false);
}

TravikClass* Class::GetBoundedArrayClass(TravikClass* elementClass, uint32_t rank, bool bounded) {
  const bool vector = rank < 2 && !bounded;
  if (rank == 0) rank = 1;
  os::NativeMutexLock lock(SetupMutex());
  const auto key = std::make_tuple(static_cast<const TravikClass*>(elementClass), rank, vector ? false : true);
  auto found = ArrayClasses().find(key);
  if (found != ArrayClasses().end()) return found->second;
  TravikClass* arrayBase = Corlib("Array");
  if (arrayBase == nullptr) arrayBase = Corlib("Object");
  Init(arrayBase);
  SetupFields(elementClass);

  TravikClass* klass = static_cast<TravikClass*>(Memory::Calloc(1, sizeof(TravikClass)));
  klass->image = elementClass->image;
  klass->namespaceName = elementClass->namespaceName;
  const std::string name = std::string(elementClass->name) + "[" + std::string(rank - 1, ',') +
                           (rank < 2 && bounded ? "*" : "") + "]";
  char* stored = static_cast<char*>(Memory::Calloc(name.size() + 1, 1));
  memcpy(stored, name.c_str(), name.size());
  klass->name = stored;
  klass->parent = arrayBase;
  klass->flags = 0x2101;
  klass->rank = static_cast<uint8_t>(rank);
  klass->instanceSize = static_cast<uint32_t>(sizeof(TravikArray));
  klass->allocationSize = klass->instanceSize;
  const int32_t elementSize = GetValueSize(elementClass);
  klass->elementSize = elementSize > 0 ? static_cast<uint32_t>(elementSize) : 0;
  klass->threadStaticFieldsOffset = -1;
  klass->nativeSize = -1;
  const bool references = IsReferenceType(elementClass->byValueType) || (elementClass->bits & kTravikClassHasReferences);
  klass->bits = references ? kTravikClassHasReferences : 0;
  klass->elementClass = elementClass;
  klass->castTargetClass = ReducedCastClass(elementClass);

  TravikType* types = static_cast<TravikType*>(Memory::Calloc(2, sizeof(TravikType)));
  if (vector) {
    types[0].data.type = elementClass->byValueType;
    types[0].bits = static_cast<uint32_t>(kTravikTypeSzArray) << 16;
  } else {
    TravikArrayType* shape = static_cast<TravikArrayType*>(Memory::Calloc(1, sizeof(TravikArrayType)));
    shape->elementType = elementClass->byValueType;
    shape->rank = static_cast<uint8_t>(rank);
    types[0].data.array = shape;
    types[0].bits = static_cast<uint32_t>(kTravikTypeArray) << 16;
  }
  types[1] = types[0];
  types[1].bits |= kTravikTypeByRefBit;
  klass->byValueType = &types[0];
  klass->byReferenceType = &types[1];
  ArrayClasses().emplace(key, klass);
  return klass;
}

// An array starts from System.Array's virtual table and interface offsets. The generic collection
// interfaces of a vector's element type are not mapped onto System.Array's methods yet.
void Class::SetupArrayVTable(TravikClass* klass) {
  TravikClass* base = klass->parent;
  if (base == nullptr || klass->vtable != nullptr) return;
  if (base->interfaceOffsetCount != 0) {
    TravikInterfaceOffset* offsets =
        static_cast<TravikInterfaceOffset*>(Memory::Calloc(base->interfaceOffsetCount, sizeof(TravikInterfaceOffset)));
    memcpy(offsets, base->interfaceOffsets, base->interfaceOffsetCount * sizeof(TravikInterfaceOffset));
    klass->interfaceOffsets = offsets;
    klass->interfaceOffsetCount = base->interfaceOffsetCount;
  }
  if (base->virtualTableCount != 0) {
    TravikVirtualTableSlot* vtable =
        static_cast<TravikVirtualTableSlot*>(Memory::Calloc(base->virtualTableCount, sizeof(TravikVirtualTableSlot)));
    memcpy(vtable, base->vtable, base->virtualTableCount * sizeof(TravikVirtualTableSlot));
    klass->vtable = vtable;
    klass->virtualTableCount = base->virtualTableCount;
  }
}

}  // namespace vm
}  // namespace travik
