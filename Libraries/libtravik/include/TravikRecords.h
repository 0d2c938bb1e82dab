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
  const TravikType* elementType;
  uint8_t rank;
  uint8_t sizeCount;
  uint8_t lowerBoundCount;
  const int32_t* sizes;
  const int32_t* lowerBounds;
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
  uint32_t argumentCount;
  const TravikType* const* arguments;
};

struct TravikGenericContext {
  const TravikGenericInst* classInstantiation;
  const TravikGenericInst* methodInstantiation;
};

struct TravikGenericClass {
  int32_t typeDefinitionIndex;  // -1 when the definition is unknown to the metadata
  TravikGenericContext context;
  TravikClass* cachedClass;    // published with release, read with acquire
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
  const TravikType* parameterType;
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
  TravikInvoker invoker;
  const char* name;
  TravikClass* klass;
  const TravikType* returnType;
  const ParameterInfo* parameters;
  union {
    const void* genericContextData;                         // an instance of a generic method
    const TravikMethodDefinition* methodDefinition;  // every other method made from metadata
  };
  union {
    const TravikGenericMethod* genericMethod;        // inflated methods
    const TravikGenericContainer* genericContainer;  // generic method definitions
  };
  int32_t customAttributeIndex;
  uint32_t token;
  uint16_t flags;
  uint16_t implementationFlags;
  uint16_t slot;
  uint8_t parameterCount;
  uint8_t bits;  // bit 0 generic method definition, bit 1 inflated
};

struct TravikVirtualTableSlot {
  TravikMethodPointer code;
  const MethodInfo* method;
};

struct TravikInterfaceOffset {
  TravikClass* interfaceType;
  int32_t offset;
};

struct TravikClass {
  const TravikImage* image;
  void* collectorDescriptor;
  const char* name;
  const char* namespaceName;
  const TravikType* byValueType;
  const TravikType* byReferenceType;
  TravikClass* elementClass;
  TravikClass* castTargetClass;
  TravikClass* declaringType;
  TravikClass* parent;
  TravikGenericClass* genericClass;
  const TravikTypeDefinition* typeDefinition;
  FieldInfo* fields;
  const EventInfo* events;
  const PropertyInfo* properties;
  const MethodInfo** methods;
  TravikClass** nestedTypes;
  TravikClass** interfaces;
  TravikVirtualTableSlot* vtable;
  TravikInterfaceOffset* interfaceOffsets;
  void* staticFields;
  void** genericContextData;
  TravikClass** hierarchy;
  uint32_t staticConstructorStarted;
  uint32_t staticConstructorFinished;
  uint64_t staticConstructorThread;
  int32_t genericContainerIndex;
  int32_t customAttributeIndex;
  uint32_t instanceSize;
  uint32_t allocationSize;
  uint32_t elementSize;
  int32_t nativeSize;
  uint32_t staticFieldsSize;
  uint32_t threadStaticFieldsSize;
  int32_t threadStaticFieldsOffset;
  uint32_t flags;
  uint32_t token;
  uint16_t methodCount;
  uint16_t propertyCount;
  uint16_t fieldCount;
  uint16_t eventCount;
  uint16_t nestedTypeCount;
  uint16_t virtualTableCount;
  uint16_t interfaceCount;
  uint16_t interfaceOffsetCount;
  uint8_t hierarchyDepth;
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
  kTravikClassStaticConstructorFailed = 1u << 11,  // the static constructor threw; set before finished
};

inline bool TravikClassHasBit(const TravikClass* klass, uint16_t bit) {
  return (__atomic_load_n(&klass->bits, __ATOMIC_ACQUIRE) & bit) != 0;
}

struct TravikArrayBounds {
  uint32_t length;
  int32_t lowerBound;
};

struct TravikArray : TravikObject {
  TravikArrayBounds* bounds;  // null for a one-dimensional zero-based array
  uint32_t length;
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
  void* classesByName;  // built on first lookup, published with release
  uint32_t token;
};

// The fields of System.Exception the runtime reads and writes, in the class's storage order; the core
// library declares the class with exactly this layout (the static_asserts of its generated tables pin it).
struct TravikException : TravikObject {
  TravikArray* trace;  // System.IntPtr[] of method records, innermost frame first; null until first raised
  TravikException* innerException;
  TravikString* message;
  void* helpLink;
  void* className;
  void* stackTraceText;
  void* remoteStackTrace;
  int32_t remoteStackIndex;
  int32_t hresult;
  void* source;
  void* data;
};

struct TravikArgumentException : TravikException {
  TravikString* paramName;
};

// The one native exception type a managed exception crosses native frames as: generated try blocks catch
// it by reference, the runtime's entry points turn it into an exception slot. Thrown by value, no base, no
// destructor, so every catch site in every module matches the same type.
struct TravikExceptionWrapper {
  TravikException* exception;  // never null
};

// The fields of System.Threading.Thread the runtime reads and writes, in the class's storage order.
struct TravikThread : TravikObject {
  void* osThread;  // travik::os::Thread
  bool threadPoolThread;
  char16_t* name;  // NUL-terminated, native memory; null for none
  int32_t state;   // ThreadState bits, under the thread's own lock
  TravikException* abortException;
  uint64_t threadId;
  void** threadStaticData;  // one slot per registered thread-static block, or null
  TravikObject* currentContext;
  int32_t interruptionRequested;
  void* synchronizationLock;  // the thread's recursive runtime mutex
  void* serializedCulture;
  uint8_t apartmentState;
};
