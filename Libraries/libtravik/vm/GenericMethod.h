#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Structural hash and equality of type descriptors, on which the instantiation and generic-method sets
// are keyed.
class TypeHash {
 public:
  static uint64_t Hash(const TravikType* type);
  static uint64_t Hash(const TravikGenericInst* inst);  // null hashes as 0
};

class TypeCompare {
 public:
  static bool Equal(const TravikType* a, const TravikType* b);
  static bool Equal(const TravikGenericInst* a, const TravikGenericInst* b);  // both null is equal
};

// Method records of generic method instances: one per generic-method record, made on first request under
// the class set-up mutex. What is here is the least the instances of generic methods need: the
// signature inflated with the method's and class's arguments, and the generated code and invoker of the
// instance. The runtime generic context of a method instance, inflation of generic instances that have
// no generated record, and the shared-form code lookup for instances without their own table entry
// belong to the generic-instance subsystem, which takes these over.
class GenericMethod {
 public:
  // Null when the declaring class of a class-instantiated method cannot be made.
  static const MethodInfo* GetMethod(const TravikGenericMethod* genericMethod);
  // The generic-class record of (definition, class instantiation): the generated one when the generator
  // made it, else one made now and kept for the process.
  static TravikGenericClass* GetGenericClass(int32_t definitionIndex, const TravikGenericInst* inst);
  // The runtime generic context of a generic instance class or a method instance: for each of the
  // metadata's entries first .. first + count - 1, the inflated type (kind 1), its class (kind 2) or the
  // inflated method (kind 3); null entries for other kinds, and no array at all when first is -1.
  static void** InflateRuntimeGenericContext(int32_t first, int32_t count, const TravikGenericContext* context);
  // A type with the context's generic parameters replaced; the type itself when nothing changes.
  static const TravikType* InflateIfNeeded(const TravikType* type, const TravikGenericContext* context);
};

}  // namespace vm
}  // namespace travik
