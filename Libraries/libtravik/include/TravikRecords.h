#pragma once
// The runtime's in-memory records. Generated code reads and writes them in place (an object's class is
// its first word, a class's virtual table is indexed directly, an array's length is read inline), so
// their field order and widths are a contract with all managed code: change nothing here without
// regenerating every assembly.
#include <cstddef>
#include <cstdint>

struct TravikClass;
struct TravikType;
struct TravikImage;
struct MethodInfo;
struct TravikGenericClass;
struct TravikGenericMethod;
// Records of the metadata file, used in place (metadata/MetadataFileFormat.h).
struct TravikTypeDefinition;
struct TravikMethodDefinition;
struct TravikGenericContainer;

typedef void (*TravikMethodPointer)();
// Calls `code` with boxed or pointer arguments: args[i] is the reference itself for reference types and
// by-reference parameters, the address of the value for value types; a non-void result is stored at
// `result` when it is not null.
typedef void (*TravikInvoker)(TravikMethodPointer code, const MethodInfo* method, void* obj, void** args, void* result);

struct TravikObject {
  TravikClass* klass;
  void* monitor;  // null until the object is first locked
};

struct TravikArrayType {
  const TravikType* etype;
  uint8_t rank;
  uint8_t numsizes;
  uint8_t numlobounds;
  const int32_t* sizes;
  const int32_t* lobounds;
};

union TravikTypeData {
  int32_t typeDefinitionIndex;    // kinds 0x11, 0x12 (and the core primitives, whose classes it names)
  int32_t genericParameterIndex;  // kinds 0x13, 0x1E
  const TravikType* type;         // kinds 0x0F, 0x1D: the element type
  const TravikArrayType* array;   // kind 0x14
  TravikGenericClass* genericClass;  // kind 0x15
  void* dummy;
};

// bits: attributes in 0-15, element kind in 16-23, by-reference in 30; 24-29 and 31 are carried along.
struct TravikType {
  TravikTypeData data;
  uint32_t bits;
};

const uint32_t kTravikTypeByRefBit = 1u << 30;

inline uint16_t TravikTypeAttributes(const TravikType* type) { return static_cast<uint16_t>(type->bits & 0xFFFF); }
inline uint8_t TravikTypeKind(const TravikType* type) { return static_cast<uint8_t>((type->bits >> 16) & 0xFF); }
inline bool TravikTypeIsByRef(const TravikType* type) { return (type->bits & kTravikTypeByRefBit) != 0; }

enum TravikTypeKindCode : uint8_t {
  kTravikTypeVoid = 0x01, kTravikTypeBoolean = 0x02, kTravikTypeChar = 0x03, kTravikTypeI1 = 0x04,
  kTravikTypeU1 = 0x05, kTravikTypeI2 = 0x06, kTravikTypeU2 = 0x07, kTravikTypeI4 = 0x08, kTravikTypeU4 = 0x09,
  kTravikTypeI8 = 0x0A, kTravikTypeU8 = 0x0B, kTravikTypeR4 = 0x0C, kTravikTypeR8 = 0x0D,
  kTravikTypeString = 0x0E, kTravikTypePtr = 0x0F, kTravikTypeByRef = 0x10, kTravikTypeValueType = 0x11,
  kTravikTypeClass = 0x12, kTravikTypeVar = 0x13, kTravikTypeArray = 0x14, kTravikTypeGenericInst = 0x15,
  kTravikTypeTypedByRef = 0x16, kTravikTypeI = 0x18, kTravikTypeU = 0x19, kTravikTypeFnPtr = 0x1B,
  kTravikTypeObject = 0x1C, kTravikTypeSzArray = 0x1D, kTravikTypeMVar = 0x1E,
};

// Field attribute bits the runtime tests.
const uint16_t kTravikFieldStatic = 0x0010;
const uint16_t kTravikFieldLiteral = 0x0040;
const uint16_t kTravikFieldHasRva = 0x0100;
const uint16_t kTravikFieldHasDefault = 0x8000;

struct TravikGenericInst {
  uint32_t type_argc;
  const TravikType* const* type_argv;
};

struct TravikGenericContext {
  const TravikGenericInst* class_inst;
  const TravikGenericInst* method_inst;
};

struct TravikGenericClass {
  int32_t typeDefinitionIndex;  // -1 when the definition is unknown to the metadata
  TravikGenericContext context;
  TravikClass* cached_class;    // published with release, read with acquire
};

struct TravikGenericMethod {
  const MethodInfo* methodDefinition;
  TravikGenericContext context;
};

struct ParameterInfo {
  const char* name;
  int32_t position;
  uint32_t token;
  int32_t customAttributeIndex;
  const TravikType* parameter_type;
};

struct FieldInfo {
  const char* name;
  const TravikType* type;
  TravikClass* parent;
  int32_t offset;  // instance: from the object start, header included; static: into static storage; -1 thread-static
  int32_t customAttributeIndex;
  uint32_t token;
};

struct EventInfo {
  const char* name;
  const TravikType* eventType;
  TravikClass* parent;
  const MethodInfo* add;
  const MethodInfo* remove;
  const MethodInfo* raise;
  int32_t customAttributeIndex;
  uint32_t token;
};

struct PropertyInfo {
  TravikClass* parent;
  const char* name;
  const MethodInfo* get;
  const MethodInfo* set;
  uint32_t attrs;
  int32_t customAttributeIndex;
  uint32_t token;
};

struct MethodInfo {
  TravikMethodPointer methodPointer;
  TravikInvoker invoker_method;
  const char* name;
  TravikClass* klass;
  const TravikType* return_type;
  const ParameterInfo* parameters;
  union {
    const void* rgctx_data;                         // an instance of a generic method
    const TravikMethodDefinition* methodDefinition;  // every other method made from metadata
  };
  union {
    const TravikGenericMethod* genericMethod;        // inflated methods
    const TravikGenericContainer* genericContainer;  // generic method definitions
  };
  int32_t customAttributeIndex;
  uint32_t token;
  uint16_t flags;
  uint16_t iflags;
  uint16_t slot;
  uint8_t parameters_count;
  uint8_t bits;  // bit 0 generic method definition, bit 1 inflated
};

struct VirtualInvokeData {
  TravikMethodPointer methodPtr;
  const MethodInfo* method;
};

struct TravikRuntimeInterfaceOffsetPair {
  TravikClass* interfaceType;
  int32_t offset;
};

struct TravikClass {
  const TravikImage* image;
  void* gc_desc;
  const char* name;
  const char* namespaze;
  const TravikType* byval_arg;
  const TravikType* this_arg;
  TravikClass* element_class;
  TravikClass* castClass;
  TravikClass* declaringType;
  TravikClass* parent;
  TravikGenericClass* generic_class;
  const TravikTypeDefinition* typeDefinition;
  FieldInfo* fields;
  const EventInfo* events;
  const PropertyInfo* properties;
  const MethodInfo** methods;
  TravikClass** nestedTypes;
  TravikClass** implementedInterfaces;
  VirtualInvokeData* vtable;
  TravikRuntimeInterfaceOffsetPair* interfaceOffsets;
  void* static_fields;
  void** rgctx_data;
  TravikClass** typeHierarchy;
  uint32_t cctor_started;
  uint32_t cctor_finished;
  uint64_t cctor_thread;
  int32_t genericContainerIndex;
  int32_t customAttributeIndex;
  uint32_t instance_size;
  uint32_t actualSize;
  uint32_t element_size;
  int32_t native_size;
  uint32_t static_fields_size;
  uint32_t thread_static_fields_size;
  int32_t thread_static_fields_offset;
  uint32_t flags;
  uint32_t token;
  uint16_t method_count;
  uint16_t property_count;
  uint16_t field_count;
  uint16_t event_count;
  uint16_t nested_type_count;
  uint16_t vtable_count;
  uint16_t interfaces_count;
  uint16_t interface_offsets_count;
  uint8_t typeHierarchyDepth;
  uint8_t rank;
  uint8_t minimumAlignment;
  uint8_t packingSize;
  uint16_t bits;  // read and written through the atomic helpers below once the class is published
};

enum TravikClassBit : uint16_t {
  kTravikClassValueType = 1u << 0,
  kTravikClassInitialized = 1u << 1,
  kTravikClassEnum = 1u << 2,
  kTravikClassGenericTypeDefinition = 1u << 3,
  kTravikClassHasReferences = 1u << 4,
  kTravikClassInitPending = 1u << 5,
  kTravikClassFieldsLaidOut = 1u << 6,
  kTravikClassHasFinalizer = 1u << 7,
  kTravikClassHasStaticConstructor = 1u << 8,
  kTravikClassBlittable = 1u << 9,
  kTravikClassComImport = 1u << 10,
};

inline bool TravikClassHasBit(const TravikClass* klass, uint16_t bit) {
  return (__atomic_load_n(&klass->bits, __ATOMIC_ACQUIRE) & bit) != 0;
}

struct TravikArrayBounds {
  uint32_t length;
  int32_t lower_bound;
};

struct TravikArray : TravikObject {
  TravikArrayBounds* bounds;  // null for a one-dimensional zero-based array
  uint32_t max_length;
};

// Elements start here, whatever their type: the header is padded to 32 bytes.
const size_t kTravikArrayElementsOffset = 32;
static_assert(sizeof(TravikArray) == kTravikArrayElementsOffset, "array elements must start at offset 32");

inline void* TravikArrayElements(TravikArray* array) {
  return reinterpret_cast<char*>(array) + kTravikArrayElementsOffset;
}

struct TravikString : TravikObject {
  int32_t length;  // UTF-16 units; the characters follow, then one 16-bit 0 not counted
};

// Right after the 32-bit length, which follows the header.
const size_t kTravikStringCharsOffset = sizeof(TravikObject) + sizeof(int32_t);

inline char16_t* TravikStringChars(TravikString* string) {
  return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(string) + kTravikStringCharsOffset);
}

// The runtime image record.
struct TravikImage {
  const char* name;
  int32_t assemblyIndex;
  int32_t typeStart;
  uint32_t typeCount;
  int32_t entryPointIndex;
  void* nameToClassHashTable;  // built on first lookup, published with release
  uint32_t token;
};
