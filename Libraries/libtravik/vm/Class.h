#pragma once
#include <cstdint>
#include <vector>

#include "TravikRecords.h"
#include "os/NativeMutex.h"

namespace travik {
namespace vm {

// The least of class set-up that the metadata needs: fields with their generated offsets and static
// storage, and method records with their code and invokers. Virtual tables, interfaces, the type
// hierarchy, collector descriptors, static constructors and the set-up of generic instances' members are
// the class set-up subsystem's, which replaces Init.
class Class {
 public:
  // The recursive class set-up mutex.
  static os::NativeMutex& SetupMutex();

  static TravikClass* FromType(const TravikType* type);
  static TravikClass* FromName(const TravikImage* image, const char* namespaceName, const char* name);
  static const TravikImage* GetImage(const TravikClass* klass) { return klass->image; }
  // The definition class of a generic instance.
  static TravikClass* GetGenericTypeDefinition(const TravikGenericClass* genericClass);
  // The nested types of a type definition in declaration order; none for classes made at run time.
  static void GetNestedTypes(const TravikClass* klass, std::vector<TravikClass*>* nested);
  // The method named ".cctor" with the special-name flag, in the class or its parents; null when none.
  static const MethodInfo* GetCCtor(TravikClass* klass);

  static void SetupFields(TravikClass* klass);
  static void SetupMethods(TravikClass* klass);
  // Sets up fields and methods and publishes the initialized bit.
  static void Init(TravikClass* klass);

  static FieldInfo* GetFieldFromName(TravikClass* klass, const char* name);  // searches the parents too
  static const MethodInfo* GetMethodFromName(TravikClass* klass, const char* name, int parameterCount);
  // Index of the class's first field in the metadata's field section, -1 without one.
  static int32_t FirstFieldIndex(const TravikClass* klass);
};

}  // namespace vm
}  // namespace travik
