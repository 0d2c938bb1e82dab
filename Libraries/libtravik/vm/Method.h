#pragma once
#include <cstdint>
#include <string>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Read-only queries on method records, shared by the embedding API, reflection, generated delegate
// invocation and the class library. None takes a lock; only the default-value object and the full name
// allocate.
class Method {
 public:
  static bool IsInstance(const MethodInfo* method) { return (method->flags & 0x0010) == 0; }
  static uint32_t GetParamCount(const MethodInfo* method) { return method->parameterCount; }
  // Null when the index is not below the parameter count.
  static const TravikType* GetParam(const MethodInfo* method, uint32_t index);
  static TravikClass* GetClass(const MethodInfo* method) { return method->klass; }
  static const TravikType* GetReturnType(const MethodInfo* method) { return method->returnType; }
  static const char* GetName(const MethodInfo* method) { return method->name; }
  static bool IsGeneric(const MethodInfo* method) { return (method->bits & 1) != 0; }
  static bool IsInflated(const MethodInfo* method) { return (method->bits & 2) != 0; }
  // A custom attribute of the class, of a class derived from it, or (for an interface) implementing it.
  static bool HasAttribute(const MethodInfo* method, TravikClass* attributeClass);
  // Whether two properties take the same index parameters (by-reference bits and classes).
  static bool IsSameOverloadSignature(const PropertyInfo* a, const PropertyInfo* b);
  // The encoded default value of the parameter and its stored type; null without one, and null with
  // `isExplicitNull` set for a default of null.
  static const uint8_t* GetParameterDefaultValue(const MethodInfo* method, const ParameterInfo* parameter,
                                                 const TravikType** type, bool* isExplicitNull);
  // The default as an object: boxed with the parameter's own class for value types (an enum parameter
  // gets a boxed enum), a string or null otherwise.
  static TravikObject* GetParameterDefaultValueObject(const MethodInfo* method, const ParameterInfo* parameter,
                                                      bool* isExplicitNull);
  // The declaring type's full name, "::" and the method's name.
  static std::string GetFullName(const MethodInfo* method);
};

}  // namespace vm
}  // namespace travik
