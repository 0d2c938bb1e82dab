#pragma once
// What generated code sees of the runtime: the records, the registration tables that metagen fills, and
// the few entry points that generated tables and wrappers call.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "TravikRecords.h"

struct TravikCustomAttributesCache {
  int32_t count;
  TravikObject** attributes;
};

// Runs the constructors of one custom-attribute list on objects the runtime allocated, then sets the
// named arguments.
typedef void (*TravikCustomAttributesGenerator)(TravikCustomAttributesCache* cache);

// Each count is a 32-bit value in a pointer-size word, followed by its array.
struct TravikCodeRegistration {
  uint32_t methodPointersCount;
  const TravikMethodPointer* methodPointers;
  uint32_t reversePInvokeWrapperCount;
  const TravikMethodPointer* reversePInvokeWrappers;
  uint32_t delegateWrappersFromManagedToNativeCount;
  const TravikMethodPointer* delegateWrappersFromManagedToNative;
  uint32_t marshalingFunctionsCount;
  const void* marshalingFunctions;
  uint32_t ccwMarshalingFunctionsCount;
  const TravikMethodPointer* ccwMarshalingFunctions;
  uint32_t genericMethodPointersCount;
  const TravikMethodPointer* genericMethodPointers;
  uint32_t invokerPointersCount;
  const TravikInvoker* invokerPointers;
  uint32_t customAttributeCount;
  const TravikCustomAttributesGenerator* customAttributeGenerators;
  uint32_t guidCount;
  const void* const* guids;
};

struct TravikGenericMethodFunctions {
  int32_t genericMethodIndex;  // method spec
  int32_t methodIndex;         // into the generic-method code addresses
  int32_t invokerIndex;
};

struct TravikMethodSpec {
  int32_t methodDefinitionIndex;
  int32_t classIndexIndex;   // into the instantiations; -1 for none
  int32_t methodIndexIndex;  // into the instantiations; -1 for none
};

struct TravikTypeDefinitionSizes {
  int32_t instance_size;
  int32_t native_size;
  int32_t static_fields_size;
  int32_t thread_static_fields_size;
};

struct TravikMetadataRegistration {
  uint32_t genericClassesCount;
  TravikGenericClass* const* genericClasses;
  uint32_t genericInstsCount;
  const TravikGenericInst* const* genericInsts;
  uint32_t genericMethodTableCount;
  const TravikGenericMethodFunctions* genericMethodTable;
  uint32_t typesCount;
  const TravikType* const* types;
  uint32_t methodSpecsCount;
  const TravikMethodSpec* methodSpecs;
  uint32_t fieldOffsetsCount;
  const int32_t* fieldOffsets;
  uint32_t typeDefinitionsSizesCount;
  const TravikTypeDefinitionSizes* typeDefinitionsSizes;
  uint32_t metadataUsagesCount;
  void* const* metadataUsages;  // each entry is the address of one pointer-size usage slot
};

struct TravikCodeGenOptions {
  uint8_t enablePrimitiveValueTypeGenericSharing;
};

// Called by the generated start-up callback.
void travik_codegen_register_metadata(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                                      const TravikCodeGenOptions* options);
// Fills the usage slots of one method's usage list; the generated guard calls it once per method.
void travik_codegen_resolve_usages(uint32_t listIndex);
// The native function registered for an engine internal call; raises System.MissingMethodException with
// the signature as its message when none is registered (and then does not return).
TravikMethodPointer travik_codegen_resolve_icall(const char* signature);
// A managed string of UTF-8 bytes, for the string arguments of custom attributes.
TravikString* travik_codegen_string_new(const char* utf8, uint32_t length);
