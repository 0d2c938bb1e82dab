#pragma once
#include <string>

#include "TravikRecords.h"
#include "metadata/GenericHash.h"

namespace travik {
namespace vm {

// Method records of generic method instances and of the methods of generic instance types: one per
// generic-method record, made on first request under the class set-up mutex.
class GenericMethod {
 public:
  // Null when the declaring class of a class-instantiated method cannot be made.
  static const MethodInfo* GetMethod(const TravikGenericMethod* genericMethod);
  // "System.Collections.Generic.List`1<System.Int32>::Add", the instantiations in angle brackets.
  static std::string GetFullName(const TravikGenericMethod* genericMethod);
  // Empty for null, else "<" and the arguments' full names joined by ", ", then ">".
  static std::string FormatInstantiation(const TravikGenericInst* inst);
};

}  // namespace vm
}  // namespace travik
