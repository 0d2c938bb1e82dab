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

// A value type's platform-invoke marshalling: to its native form, back, and the clean-up of a native form.
struct TravikMarshalingFunctions {
  TravikMethodPointer toNative;
  TravikMethodPointer fromNative;
  TravikMethodPointer cleanup;
};

// Each count is a 32-bit value in a pointer-size word, followed by its array.
struct TravikCodeRegistration {
  uint32_t methodCodeCount;
  const TravikMethodPointer* methodCode;
  uint32_t nativeToManagedWrapperCount;
  const TravikMethodPointer* nativeToManagedWrappers;
  uint32_t managedToNativeDelegateWrapperCount;
  const TravikMethodPointer* managedToNativeDelegateWrappers;
  uint32_t marshalingFunctionsCount;
  const TravikMarshalingFunctions* marshalingFunctions;
  uint32_t comWrapperFactoryCount;
  const TravikMethodPointer* comWrapperFactories;
  uint32_t genericMethodCodeCount;
  const TravikMethodPointer* genericMethodCode;
  uint32_t invokerCount;
  const TravikInvoker* invokers;
  uint32_t customAttributeCount;
  const TravikCustomAttributesGenerator* customAttributeGenerators;
  uint32_t interfaceGuidCount;
  const void* const* interfaceGuids;
};

struct TravikGenericMethodFunctions {
  int32_t genericMethodIndex;  // method spec
  int32_t methodIndex;         // into the generic-method code addresses
  int32_t invokerIndex;
};

struct TravikMethodSpec {
  int32_t methodDefinitionIndex;
  int32_t classInstantiationIndex;   // into the instantiations; -1 for none
  int32_t methodInstantiationIndex;  // into the instantiations; -1 for none
};

struct TravikTypeDefinitionSizes {
  int32_t instanceSize;
  int32_t nativeSize;
  int32_t staticFieldsSize;
  int32_t threadStaticFieldsSize;
};

struct TravikMetadataRegistration {
  uint32_t genericClassesCount;
  TravikGenericClass* const* genericClasses;
  uint32_t instantiationCount;
  const TravikGenericInst* const* instantiations;
  uint32_t genericMethodTableCount;
  const TravikGenericMethodFunctions* genericMethodTable;
  uint32_t typesCount;
  const TravikType* const* types;
  uint32_t methodSpecsCount;
  const TravikMethodSpec* methodSpecs;
  uint32_t fieldOffsetsCount;
  const int32_t* fieldOffsets;
  uint32_t typeDefinitionSizeCount;
  const TravikTypeDefinitionSizes* typeDefinitionSizes;
  uint32_t usageSlotCount;
  void* const* usageSlots;  // each entry is the address of one pointer-size usage slot
};

struct TravikCodeGenOptions {
  uint8_t sharesSmallValueTypes;
};

// Called by the generated start-up callback.
void travik_codegen_register_metadata(const TravikCodeRegistration* code, const TravikMetadataRegistration* metadata,
                                      const TravikCodeGenOptions* options);
// Fills the usage slots of one method's usage list; the generated guard calls it once per method.
void travik_codegen_resolve_usages(uint32_t listIndex);
// The native function registered for an engine internal call; raises System.MissingMethodException with
// the signature as its message when none is registered (and then does not return).
TravikMethodPointer travik_codegen_resolve_icall(const char* signature);
// The System.Type object of a type descriptor, for the typeof arguments of custom attributes. Defined by
// the reflection layer; a set whose attributes take typeof arguments needs it to link.
TravikObject* travik_codegen_type_object(const TravikType* type);
// A managed string of UTF-8 bytes, for the string arguments of custom attributes.
TravikString* travik_codegen_string_new(const char* utf8, uint32_t length);
// For the delegates made from native function pointers: a string's new NUL-terminated UTF-8 copy (null
// for null), freed after the call with travik_codegen_free_native.
char* travik_codegen_string_to_native(TravikString* string);
void travik_codegen_free_native(void* memory);
// Raises System.Runtime.InteropServices.MarshalDirectiveException with the message: the generated
// marshalling of a record that cannot cross to native code.
[[noreturn]] void travik_codegen_raise_marshal_directive(const char* message);
