#pragma once
// Records of "global-metadata.dat" as they lie in the mapped file: little-endian, naturally aligned,
// without gaps. Tools/metagen writes the same layout.
#include <cstddef>
#include <cstdint>

// Byte offset in the header of the {offset, size} pair of each section. Pairs at 0, 80, 112 and 216 are
// not read.
enum TravikMetadataSection : uint32_t {
  kTravikSectionStringLiterals = 8,
  kTravikSectionStringLiteralData = 16,
  kTravikSectionStrings = 24,
  kTravikSectionEvents = 32,
  kTravikSectionProperties = 40,
  kTravikSectionMethods = 48,
  kTravikSectionParameterDefaultValues = 56,
  kTravikSectionFieldDefaultValues = 64,
  kTravikSectionDefaultValueData = 72,
  kTravikSectionParameters = 88,
  kTravikSectionFields = 96,
  kTravikSectionGenericParameters = 104,
  kTravikSectionGenericContainers = 120,
  kTravikSectionNestedTypes = 128,
  kTravikSectionInterfaces = 136,
  kTravikSectionVTableMethods = 144,
  kTravikSectionInterfaceOffsets = 152,
  kTravikSectionTypeDefinitions = 160,
  kTravikSectionGenericContextEntries = 168,
  kTravikSectionImages = 176,
  kTravikSectionAssemblies = 184,
  kTravikSectionUsageLists = 192,
  kTravikSectionUsagePairs = 200,
  kTravikSectionFieldRefs = 208,
  kTravikSectionAttributeRanges = 224,
  kTravikSectionAttributeTypes = 232,
};

const size_t kTravikMetadataHeaderSize = 240;

struct TravikStringLiteral {
  uint32_t length;  // UTF-8 bytes, not NUL-terminated
  int32_t dataIndex;
};

struct TravikEventDefinition {
  int32_t nameIndex;
  int32_t typeIndex;
  int32_t add;  // relative to the declaring type's first method; -1 for none
  int32_t remove;
  int32_t raise;
  int32_t customAttributeIndex;
  uint32_t token;
};

struct TravikPropertyDefinition {
  int32_t nameIndex;
  int32_t get;
  int32_t set;
  uint32_t attrs;
  int32_t customAttributeIndex;
  uint32_t token;
};

struct TravikMethodDefinition {
  int32_t nameIndex;
  int32_t declaringType;
  int32_t returnType;
  int32_t parameterStart;
  int32_t customAttributeIndex;
  int32_t genericContainerIndex;
  int32_t methodIndex;
  int32_t invokerIndex;
  int32_t nativeToManagedWrapperIndex;
  int32_t genericContextStart;
  int32_t genericContextCount;
  uint32_t token;
  uint16_t flags;
  uint16_t implementationFlags;
  uint16_t slot;
  uint16_t parameterCount;
};

struct TravikParameterDefaultValue {
  int32_t parameterIndex;
  int32_t typeIndex;
  int32_t dataIndex;
};

struct TravikFieldDefaultValue {
  int32_t fieldIndex;
  int32_t typeIndex;
  int32_t dataIndex;
};

struct TravikParameterDefinition {
  int32_t nameIndex;
  uint32_t token;
  int32_t customAttributeIndex;
  int32_t typeIndex;
};

struct TravikFieldDefinition {
  int32_t nameIndex;
  int32_t typeIndex;
  int32_t customAttributeIndex;
  uint32_t token;
};

struct TravikGenericParameter {
  int32_t ownerIndex;
  int32_t nameIndex;
  int16_t constraintsStart;
  int16_t constraintsCount;
  uint16_t num;
  uint16_t flags;
};

struct TravikGenericContainer {
  int32_t ownerIndex;
  int32_t argumentCount;
  int32_t isMethod;
  int32_t genericParameterStart;
};

struct TravikInterfaceOffsetPair {
  int32_t interfaceTypeIndex;
  int32_t offset;
};

struct TravikTypeDefinition {
  int32_t nameIndex;
  int32_t namespaceIndex;
  int32_t customAttributeIndex;
  int32_t byValueTypeIndex;
  int32_t byReferenceTypeIndex;
  int32_t declaringTypeIndex;
  int32_t parentIndex;
  int32_t elementTypeIndex;
  int32_t genericContextStart;
  int32_t genericContextCount;
  int32_t genericContainerIndex;
  int32_t managedToNativeDelegateWrapperIndex;
  int32_t unused48;
  int32_t comWrapperFactoryIndex;
  int32_t guidIndex;
  uint32_t flags;
  int32_t fieldStart;
  int32_t methodStart;
  int32_t eventStart;
  int32_t propertyStart;
  int32_t nestedTypesStart;
  int32_t interfacesStart;
  int32_t vtableStart;
  int32_t interfaceOffsetsStart;
  uint16_t methodCount;
  uint16_t propertyCount;
  uint16_t fieldCount;
  uint16_t eventCount;
  uint16_t nestedTypeCount;
  uint16_t virtualTableCount;
  uint16_t interfaceCount;
  uint16_t interfaceOffsetCount;
  uint32_t bitfield;
  uint32_t token;
};

// Bits of TravikTypeDefinition::bitfield.
const uint32_t kTravikTypeDefValueType = 1u << 0;
const uint32_t kTravikTypeDefEnum = 1u << 1;
const uint32_t kTravikTypeDefHasFinalizer = 1u << 2;
const uint32_t kTravikTypeDefHasStaticConstructor = 1u << 3;
const uint32_t kTravikTypeDefBlittable = 1u << 4;
const uint32_t kTravikTypeDefComImport = 1u << 5;
const uint32_t kTravikTypeDefPackingShift = 6;
const uint32_t kTravikTypeDefPackingMask = 0xF;

struct TravikGenericContextEntry {
  int32_t type;
  int32_t data;
};

struct TravikImageDefinition {
  int32_t nameIndex;
  int32_t assemblyIndex;
  int32_t typeStart;
  uint32_t typeCount;
  int32_t entryPointIndex;
  uint32_t token;
};

struct TravikAssemblyDefinition {
  int32_t imageIndex;
  int32_t unused4[3];
  int32_t nameIndex;
  int32_t cultureIndex;
  int32_t unused24[4];
  uint32_t flags;
  int32_t major;
  int32_t minor;
  int32_t build;
  int32_t revision;
  uint8_t publicKeyToken[8];
};

struct TravikMetadataUsageList {
  uint32_t start;
  uint32_t count;
};

struct TravikMetadataUsagePair {
  uint32_t destinationIndex;
  uint32_t encodedSourceIndex;
};

struct TravikFieldRef {
  int32_t typeIndex;
  int32_t fieldIndex;  // within the type's fields
};

struct TravikCustomAttributeTypeRange {
  int32_t start;
  uint32_t count;
};

static_assert(sizeof(TravikStringLiteral) == 8, "string literal record");
static_assert(sizeof(TravikEventDefinition) == 28, "event record");
static_assert(sizeof(TravikPropertyDefinition) == 24, "property record");
static_assert(sizeof(TravikMethodDefinition) == 56, "method record");
static_assert(sizeof(TravikParameterDefaultValue) == 12, "parameter default record");
static_assert(sizeof(TravikFieldDefaultValue) == 12, "field default record");
static_assert(sizeof(TravikParameterDefinition) == 16, "parameter record");
static_assert(sizeof(TravikFieldDefinition) == 16, "field record");
static_assert(sizeof(TravikGenericParameter) == 16, "generic parameter record");
static_assert(sizeof(TravikGenericContainer) == 16, "generic container record");
static_assert(sizeof(TravikInterfaceOffsetPair) == 8, "interface offset record");
static_assert(sizeof(TravikTypeDefinition) == 120, "type definition record");
static_assert(sizeof(TravikGenericContextEntry) == 8, "generic-context entry record");
static_assert(sizeof(TravikImageDefinition) == 24, "image record");
static_assert(sizeof(TravikAssemblyDefinition) == 68, "assembly record");
static_assert(sizeof(TravikMetadataUsageList) == 8, "usage list record");
static_assert(sizeof(TravikMetadataUsagePair) == 8, "usage pair record");
static_assert(sizeof(TravikFieldRef) == 8, "field reference record");
static_assert(sizeof(TravikCustomAttributeTypeRange) == 8, "attribute range record");

// Usage pair sources and encoded method indexes: kind in bits 29-31, index in bits 0-28.
const uint32_t kTravikEncodedIndexMask = 0x1FFFFFFF;
inline uint32_t TravikEncodedKind(uint32_t encoded) { return encoded >> 29; }
inline uint32_t TravikEncodedIndex(uint32_t encoded) { return encoded & kTravikEncodedIndexMask; }
const uint32_t kTravikEncodedMethodSpec = 6;

enum TravikUsageKind : uint32_t {
  kTravikUsageClass = 1,
  kTravikUsageType = 2,
  kTravikUsageMethodDef = 3,
  kTravikUsageFieldRef = 4,
  kTravikUsageStringLiteral = 5,
  kTravikUsageMethodSpec = 6,
};
