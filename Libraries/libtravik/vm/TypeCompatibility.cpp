// Whether a value of one class may be used where another is expected: casts, type tests, array stores.
#include <cstring>

#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"

namespace travik {
namespace vm {

namespace {

TravikClass* Corlib(const char* name) { return Image::ClassFromName(Image::GetCorlib(), "System", name); }

bool IsCorlibClass(const TravikClass* klass, const char* name) {
  return klass->image == Image::GetCorlib() && strcmp(klass->namespaceName, "System") == 0 &&
         strcmp(klass->name, name) == 0;
}

// Constant-time ancestor test. The ancestor can stand in just one slot of the table, its own depth
// minus one, so an ancestor of depth 2 is looked up in slot 1. A depth of zero must fail first,
// because it has no slot to index.
bool InHierarchy(const TravikClass* klass, const TravikClass* ancestor) {
  return ancestor->hierarchyDepth != 0 && klass->hierarchyDepth >= ancestor->hierarchyDepth &&
         klass->hierarchy[ancestor->hierarchyDepth - 1] == ancestor;
}

// Each class up the parent chain is searched, since an interface may be listed on a base class
// alone. SetupInterfaces has to run on every step before that class's lists are read.
bool Implements(TravikClass* klass, const TravikClass* interfaceClass) {
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    Class::SetupInterfaces(k);
    for (uint16_t i = 0; i < k->interfaceCount; ++i)
      if (k->interfaces != nullptr && k->interfaces[i] == interfaceClass) return true;
    for (uint16_t i = 0; i < k->interfaceOffsetCount; ++i)
      if (k->interfaceOffsets[i].interfaceType == interfaceClass) return true;
  }
  return false;
}

// Integers of one width compare as one class; every other element kind stays itself.
TravikClass* ReduceByKind(TravikClass* klass) {
  const char* name = nullptr;
  // Signed and unsigned kinds fall together here, so a uint array passes where an int array is
  // expected: both elements reduce to Int32.
  switch (TravikTypeKind(klass->byValueType)) {
    case kTravikTypeI1: case kTravikTypeU1: name = "SByte"; break;
    case kTravikTypeI2: case kTravikTypeU2: name = "Int16"; break;
    case kTravikTypeI4: case kTravikTypeU4: name = "Int32"; break;
    case kTravikTypeI8: case kTravikTypeU8: name = "Int64"; break;
    case kTravikTypeI: case kTravikTypeU: name = "IntPtr"; break;
    default: return klass;
  }
  TravikClass* reduced = Corlib(name);
  // If corlib has no such class, the class stands for itself and matches by identity.
  return reduced != nullptr ? reduced : klass;
}

}  // namespace

bool Class::IsNullable(const TravikClass* klass) {
  if (klass->genericClass == nullptr) return false;
  const TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
  return definition != nullptr && IsCorlibClass(definition, "Nullable`1");
}

// The caller must have seen IsNullable succeed first, as the generic class and its first argument
// are read without a test.
TravikClass* Class::GetNullableArgument(const TravikClass* klass) {
  return FromType(klass->genericClass->context.classInstantiation->arguments[0]);
}

bool Class::IsAssignableFrom(TravikClass* target, TravikClass* source) {
  if (target == source) return true;
  // Each pass takes one layer off, an array level or a Nullable, and then starts the tests again.
  // For object[][] from string[][] the ranks agree twice, and object from string then ends in the
  // Object test.
  for (;;) {
    Init(target);
    Init(source);
    if (IsInterface(target)) return Implements(source, target);
    if (target->rank != 0) {
      if (source->rank != target->rank) return false;
      TravikClass* targetCast = target->castTargetClass;
      TravikClass* sourceCast = source->castTargetClass;
      // Arrays of value types are not covariant. An int[] is refused as object[] because Int32 and
      // Object differ after reduction.
      if (sourceCast->bits & kTravikClassValueType) return ReduceByKind(targetCast) == ReduceByKind(sourceCast);
      target = targetCast;
      source = sourceCast;
      if (target == source) return true;
      continue;
    }
    if (target->parent == nullptr && IsCorlibClass(target, "Object")) return true;
    // A Nullable target also takes its bare argument: for a target int? and a source int, the
    // target becomes int and the two are equal.
    if (IsNullable(target)) {
      target = GetNullableArgument(target);
      if (target == source) return true;
      continue;
    }
    return InHierarchy(source, target);
  }
}

bool Class::IsSubclassOf(TravikClass* klass, TravikClass* ancestor, bool checkInterfaces) {
  // Set-up classes (nearly every call) skip the set-up calls; only the interface search reads the
  // interface lists.
  if (__atomic_load_n(&klass->hierarchy, __ATOMIC_ACQUIRE) == nullptr) SetupTypeHierarchy(klass);
  if (__atomic_load_n(&ancestor->hierarchy, __ATOMIC_ACQUIRE) == nullptr) SetupTypeHierarchy(ancestor);
  if (checkInterfaces && IsInterface(ancestor)) {
    SetupInterfaces(klass);
    if (!IsInterface(klass)) {
      // A class may inherit the interface from a base, so its parents are searched too, while an
      // interface is searched by its own list alone.
      for (TravikClass* k = klass; k != nullptr; k = k->parent) {
        SetupInterfaces(k);
        for (uint16_t i = 0; i < k->interfaceCount; ++i)
          if (k->interfaces[i] == ancestor) return true;
      }
    } else {
      for (uint16_t i = 0; i < klass->interfaceCount; ++i)
        if (klass->interfaces[i] == ancestor) return true;
    }
  } else if (!IsInterface(klass) && InHierarchy(klass, ancestor)) {
    return true;
  }
  // Object is the ancestor of everything, including interfaces, which the hierarchy test above
  // leaves out.
  return ancestor->parent == nullptr && IsCorlibClass(ancestor, "Object");
}

bool Class::HasParent(TravikClass* klass, TravikClass* parent) {
  SetupTypeHierarchy(klass);
  SetupTypeHierarchy(parent);
  return InHierarchy(klass, parent);
}

}  // namespace vm
}  // namespace travik
