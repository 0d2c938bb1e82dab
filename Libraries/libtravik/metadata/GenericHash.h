#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Structural hashing and equality of type descriptors and of the generic records built from them, on
// which every generic cache of the runtime is keyed: two descriptors made apart for the same type hash
// alike and compare equal. They read only immutable records and take no lock.
class TypeHash {
 public:
  static uint64_t Hash(const TravikType* type);
  static uint64_t Hash(const TravikGenericInst* inst);  // null hashes as 0
  static uint64_t Hash(const TravikGenericContext& context);
  static uint64_t Hash(const TravikGenericClass* genericClass);
  static uint64_t Hash(const TravikGenericMethod* genericMethod);
};

class TypeCompare {
 public:
  static bool Equal(const TravikType* a, const TravikType* b);
  static bool Equal(const TravikGenericInst* a, const TravikGenericInst* b);  // both null is equal
  static bool Equal(const TravikGenericContext& a, const TravikGenericContext& b);
  static bool Equal(const TravikGenericClass* a, const TravikGenericClass* b);
  static bool Equal(const TravikGenericMethod* a, const TravikGenericMethod* b);
};

}  // namespace vm
}  // namespace travik
