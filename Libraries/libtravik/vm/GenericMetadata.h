#pragma once
#include <cstdint>

#include "TravikRecords.h"
#include "metadata/GenericHash.h"

namespace travik {
namespace vm {

// Generic instances made on first use and shared: the generic-class cache (one record per definition and
// class instantiation, the generator's own records included) and the inflation of types, parameters,
// generic-method records, methods and runtime generic contexts by the arguments of a context.
//
// Lock order: the class set-up mutex may be held while the generic-class cache's own mutex is taken,
// never the reverse; the cache calls nothing out while it holds its mutex.
class GenericMetadata {
 public:
  // The one record of (definition, class instantiation), made on first request; `inst` need not be
  // interned.
  static TravikGenericClass* GetGenericClass(int32_t definitionIndex, const TravikGenericInst* inst);
  static TravikGenericClass* GetGenericClass(const TravikClass* definition, const TravikGenericInst* inst);
  // Enters a ready record (the generator's); an equal record already there is kept.
  static void AddGenericClass(TravikGenericClass* record);

  // A type with the context's generic parameters replaced; the type itself when nothing changes.
  static const TravikType* InflateIfNeeded(const TravikType* type, const TravikGenericContext* context);
  // A new array of `count` records: name, position and token of the source, the type inflated.
  static ParameterInfo* InflateParameters(const ParameterInfo* parameters, uint32_t count,
                                          const TravikGenericContext* context);
  // The interned record of the record's method with both instantiations inflated.
  static const TravikGenericMethod* InflateGenericMethod(const TravikGenericMethod* genericMethod,
                                                         const TravikGenericContext* context);
  // The method record of (method, the context's class instantiation, its method instantiation).
  static const MethodInfo* InflateMethod(const MethodInfo* method, const TravikGenericContext* context);
  // For each of the metadata's entries first .. first + count - 1, the inflated type (kind 1), its class
  // (kind 2) or the inflated method (kind 3); null entries for other kinds, no array when first is -1.
  static void** InflateRuntimeGenericContext(int32_t first, int32_t count, const TravikGenericContext* context);
};

}  // namespace vm
}  // namespace travik
