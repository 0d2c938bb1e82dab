#include "metadata/MetadataValidation.h"

#include <cinttypes>
#include <cstring>

#include "metadata/MetadataFileFormat.h"
#include "utils/StringUtils.h"

namespace travik {
namespace metadata {

namespace {

using utils::StringUtils;

struct SectionInfo {
  uint32_t slot;
  const char* name;
  uint32_t recordSize;  // 1 for byte sections
};

const SectionInfo kSections[] = {
    {kTravikSectionStringLiterals, "string literals", sizeof(TravikStringLiteral)},
    {kTravikSectionStringLiteralData, "string-literal data", 1},
    {kTravikSectionStrings, "strings", 1},
    {kTravikSectionEvents, "events", sizeof(TravikEventDefinition)},
    {kTravikSectionProperties, "properties", sizeof(TravikPropertyDefinition)},
    {kTravikSectionMethods, "method definitions", sizeof(TravikMethodDefinition)},
    {kTravikSectionParameterDefaultValues, "parameter default values", sizeof(TravikParameterDefaultValue)},
    {kTravikSectionFieldDefaultValues, "field default values", sizeof(TravikFieldDefaultValue)},
    {kTravikSectionDefaultValueData, "default-value data", 1},
    {kTravikSectionParameters, "parameters", sizeof(TravikParameterDefinition)},
    {kTravikSectionFields, "fields", sizeof(TravikFieldDefinition)},
    {kTravikSectionGenericParameters, "generic parameters", sizeof(TravikGenericParameter)},
    {kTravikSectionGenericContainers, "generic containers", sizeof(TravikGenericContainer)},
    {kTravikSectionNestedTypes, "nested types", sizeof(int32_t)},
    {kTravikSectionInterfaces, "interfaces", sizeof(int32_t)},
    {kTravikSectionVTableMethods, "virtual-table methods", sizeof(uint32_t)},
    {kTravikSectionInterfaceOffsets, "interface offsets", sizeof(TravikInterfaceOffsetPair)},
    {kTravikSectionTypeDefinitions, "type definitions", sizeof(TravikTypeDefinition)},
    {kTravikSectionGenericContextEntries, "runtime-generic-context entries", sizeof(TravikGenericContextEntry)},
    {kTravikSectionImages, "images", sizeof(TravikImageDefinition)},
    {kTravikSectionAssemblies, "assemblies", sizeof(TravikAssemblyDefinition)},
    {kTravikSectionUsageLists, "metadata-usage lists", sizeof(TravikMetadataUsageList)},
    {kTravikSectionUsagePairs, "metadata-usage pairs", sizeof(TravikMetadataUsagePair)},
    {kTravikSectionFieldRefs, "field references", sizeof(TravikFieldRef)},
    {kTravikSectionAttributeRanges, "custom-attribute type ranges", sizeof(TravikCustomAttributeTypeRange)},
    {kTravikSectionAttributeTypes, "custom-attribute types", sizeof(int32_t)},
};

class Validator {
 public:
  Validator(const uint8_t* data, size_t size, const TravikCodeRegistration& code,
            const TravikMetadataRegistration& metadata)
      : m_Data(data), m_Size(size), m_Code(code), m_Metadata(metadata) {}

  bool Run(std::string* error) {
    if (!CheckSections() || !CheckStrings() || !CheckRegistration() || !CheckTypeDefinitions() || !CheckMethods() ||
        !CheckMembers() || !CheckDefaults() || !CheckGenerics() || !CheckTypeLists() || !CheckImages() ||
        !CheckUsages() || !CheckAttributes()) {
      *error = m_Error;
      return false;
    }
    return true;
  }

 private:
  struct Section {
    const uint8_t* start = nullptr;
    uint32_t size = 0;
    uint32_t count = 0;
  };

  template <typename T>
  const T* Records(uint32_t slot) const {
    return reinterpret_cast<const T*>(m_Sections[slot / 8].start);
  }
  uint32_t Count(uint32_t slot) const { return m_Sections[slot / 8].count; }

  bool Fail(const std::string& message) {
    m_Error = message;
    return false;
  }

  bool CheckSections() {
    if (m_Size < kTravikMetadataHeaderSize)
      return Fail(StringUtils::Printf("the file is truncated: %zu bytes, shorter than its %zu-byte header", m_Size,
                                      kTravikMetadataHeaderSize));
    for (const SectionInfo& info : kSections) {
      uint32_t pair[2];
      memcpy(pair, m_Data + info.slot, sizeof(pair));
      const uint64_t end = static_cast<uint64_t>(pair[0]) + pair[1];
      if (end > m_Size)
        return Fail(StringUtils::Printf("section %s (offset %u, size %u) ends past the end of the file (%zu bytes)",
                                        info.name, pair[0], pair[1], m_Size));
      if (info.recordSize > 1 && (pair[0] % 4 != 0 || pair[1] % info.recordSize != 0))
        return Fail(StringUtils::Printf("section %s (offset %u, size %u) is not a whole number of aligned %u-byte records",
                                        info.name, pair[0], pair[1], info.recordSize));
      Section& section = m_Sections[info.slot / 8];
      section.start = m_Data + pair[0];
      section.size = pair[1];
      section.count = pair[1] / info.recordSize;
    }
    return true;
  }

  bool CheckStrings() {
    const Section& strings = m_Sections[kTravikSectionStrings / 8];
    if (strings.size > 0 && strings.start[strings.size - 1] != 0)
      return Fail("section strings does not end with a NUL byte");
    return true;
  }

  // Index checks: `what` names the entry for the message.
  bool InRange(int64_t value, int64_t limit, bool allowNone, const char* section, uint32_t entry, const char* field) {
    if ((allowNone && value == -1) || (value >= 0 && value < limit)) return true;
    return Fail(StringUtils::Printf("%s entry %u: %s %" PRId64 " is out of range (%" PRId64 " entries)", section, entry,
                                    field, value, limit));
  }
  bool String(int32_t index, bool allowNone, const char* section, uint32_t entry, const char* field) {
    return InRange(index, m_Sections[kTravikSectionStrings / 8].size, allowNone, section, entry, field);
  }
  bool Type(int32_t index, bool allowNone, const char* section, uint32_t entry, const char* field) {
    return InRange(index, m_Metadata.typesCount, allowNone, section, entry, field);
  }
  bool Attribute(int32_t index, const char* section, uint32_t entry) {
    return index == 0 || InRange(index, Count(kTravikSectionAttributeRanges), false, section, entry, "custom-attribute index");
  }
  bool Range(int32_t first, uint32_t count, uint32_t sectionSlot, const char* section, uint32_t entry, const char* field) {
    if (count == 0) return true;
    const int64_t limit = Count(sectionSlot);
    if (first >= 0 && static_cast<int64_t>(first) + count <= limit) return true;
    return Fail(StringUtils::Printf("%s entry %u: %s [%d, %d + %u) is out of range (%" PRId64 " entries)", section, entry,
                                    field, first, first, count, limit));
  }
  bool EncodedMethod(uint32_t encoded, const char* section, uint32_t entry, const char* field) {
    const uint32_t index = TravikEncodedIndex(encoded);
    if (index == 0) return true;
    if (TravikEncodedKind(encoded) == kTravikEncodedMethodSpec)
      return InRange(index, m_Metadata.methodSpecsCount, false, section, entry, field);
    return InRange(index, Count(kTravikSectionMethods), false, section, entry, field);
  }

  // The generated tables must come from the same build as the file.
  bool CheckRegistration() {
    const uint32_t typeDefinitions = Count(kTravikSectionTypeDefinitions);
    if (m_Metadata.typeDefinitionSizeCount != typeDefinitions)
      return Fail(StringUtils::Printf("the file has %u type definitions but the generated code sizes %u: they come from different builds",
                                      typeDefinitions, m_Metadata.typeDefinitionSizeCount));
    if (m_Metadata.fieldOffsetsCount != Count(kTravikSectionFields))
      return Fail(StringUtils::Printf("the file has %u fields but the generated code lays out %u: they come from different builds",
                                      Count(kTravikSectionFields), m_Metadata.fieldOffsetsCount));
    for (uint32_t i = 0; i < m_Metadata.typesCount; ++i) {
      const TravikType* type = m_Metadata.types[i];
      const uint8_t kind = TravikTypeKind(type);
      const bool namesDefinition = (kind >= kTravikTypeVoid && kind <= kTravikTypeString) || kind == kTravikTypeValueType ||
                                   kind == kTravikTypeClass || kind == kTravikTypeI || kind == kTravikTypeU ||
                                   kind == kTravikTypeObject || kind == kTravikTypeTypedByRef;
      if (namesDefinition && !InRange(type->data.typeDefinitionIndex, typeDefinitions, false, "generated types", i,
                                      "type-definition index"))
        return false;
      if (kind == kTravikTypeGenericInst &&
          !InRange(type->data.genericClass->typeDefinitionIndex, typeDefinitions, true, "generated types", i,
                   "generic definition index"))
        return false;
      if ((kind == kTravikTypeVar || kind == kTravikTypeMVar) &&
          !InRange(type->data.genericParameterIndex, Count(kTravikSectionGenericParameters), false, "generated types", i,
                   "generic-parameter index"))
        return false;
    }
    return true;
  }

  bool CheckTypeDefinitions() {
    const char* kName = "type definitions";
    const TravikTypeDefinition* types = Records<TravikTypeDefinition>(kTravikSectionTypeDefinitions);
    for (uint32_t i = 0; i < Count(kTravikSectionTypeDefinitions); ++i) {
      const TravikTypeDefinition& t = types[i];
      if (!String(t.nameIndex, false, kName, i, "name") || !String(t.namespaceIndex, false, kName, i, "namespace") ||
          !Attribute(t.customAttributeIndex, kName, i) ||
          // Every class has its own two types, which the runtime reads without a further check.
          !Type(t.byValueTypeIndex, false, kName, i, "by-value type") ||
          !Type(t.byReferenceTypeIndex, false, kName, i, "by-reference type") ||
          !Type(t.declaringTypeIndex, true, kName, i, "declaring type") || !Type(t.parentIndex, true, kName, i, "parent") ||
          !Type(t.elementTypeIndex, true, kName, i, "element type") ||
          !InRange(t.genericContainerIndex, Count(kTravikSectionGenericContainers), true, kName, i, "generic container") ||
          // Indexes into the generated code's tables, which the runtime reads without a further check.
          !InRange(t.managedToNativeDelegateWrapperIndex, m_Code.managedToNativeDelegateWrapperCount, true, kName, i,
                   "delegate marshaling wrapper index") ||
          !InRange(t.comWrapperFactoryIndex, m_Code.comWrapperFactoryCount, true, kName, i, "COM wrapper factory index") ||
          !InRange(t.guidIndex, m_Code.interfaceGuidCount, true, kName, i, "interface GUID index") ||
          !Range(t.fieldStart, t.fieldCount, kTravikSectionFields, kName, i, "fields") ||
          !Range(t.methodStart, t.methodCount, kTravikSectionMethods, kName, i, "methods") ||
          !Range(t.eventStart, t.eventCount, kTravikSectionEvents, kName, i, "events") ||
          !Range(t.propertyStart, t.propertyCount, kTravikSectionProperties, kName, i, "properties") ||
          !Range(t.nestedTypesStart, t.nestedTypeCount, kTravikSectionNestedTypes, kName, i, "nested types") ||
          !Range(t.interfacesStart, t.interfaceCount, kTravikSectionInterfaces, kName, i, "interfaces") ||
          !Range(t.vtableStart, t.virtualTableCount, kTravikSectionVTableMethods, kName, i, "virtual-table methods") ||
          !Range(t.interfaceOffsetsStart, t.interfaceOffsetCount, kTravikSectionInterfaceOffsets, kName, i,
                 "interface offsets") ||
          !Range(t.genericContextStart, t.genericContextCount > 0 ? static_cast<uint32_t>(t.genericContextCount) : 0,
                 kTravikSectionGenericContextEntries, kName, i, "runtime-generic-context entries"))
        return false;
      if (t.methodCount > 0 && t.methodStart == 0)
        return Fail(StringUtils::Printf("%s entry %u: methods start at the reserved index 0", kName, i));
    }
    return true;
  }

  bool CheckMethods() {
    const char* kName = "method definitions";
    const TravikMethodDefinition* methods = Records<TravikMethodDefinition>(kTravikSectionMethods);
    // Entry 0 stands for "no method" and is never followed.
    for (uint32_t i = 1; i < Count(kTravikSectionMethods); ++i) {
      const TravikMethodDefinition& m = methods[i];
      if (!String(m.nameIndex, false, kName, i, "name") ||
          !InRange(m.declaringType, Count(kTravikSectionTypeDefinitions), false, kName, i, "declaring type") ||
          !Type(m.returnType, false, kName, i, "return type") ||
          !Range(m.parameterStart, m.parameterCount, kTravikSectionParameters, kName, i, "parameters") ||
          !Attribute(m.customAttributeIndex, kName, i) ||
          !InRange(m.genericContainerIndex, Count(kTravikSectionGenericContainers), true, kName, i, "generic container") ||
          !InRange(m.methodIndex, m_Code.methodCodeCount, true, kName, i, "method-pointer index") ||
          !InRange(m.invokerIndex, m_Code.invokerCount, true, kName, i, "invoker index") ||
          !InRange(m.nativeToManagedWrapperIndex, m_Code.nativeToManagedWrapperCount, true, kName, i,
                   "reverse-callback wrapper index"))
        return false;
      if (m.parameterCount > 255)
        return Fail(StringUtils::Printf("%s entry %u: %u parameters, more than a method record holds", kName, i,
                                        m.parameterCount));
      // A method must lie inside its declaring type's method range, which is how the runtime finds it.
      const TravikTypeDefinition& owner = Records<TravikTypeDefinition>(kTravikSectionTypeDefinitions)[m.declaringType];
      if (owner.methodCount == 0 || static_cast<int64_t>(i) < owner.methodStart ||
          static_cast<int64_t>(i) >= static_cast<int64_t>(owner.methodStart) + owner.methodCount)
        return Fail(StringUtils::Printf("%s entry %u: not among the methods of its declaring type %d", kName, i,
                                        m.declaringType));
    }
    return true;
  }

  bool CheckMembers() {
    const TravikParameterDefinition* params = Records<TravikParameterDefinition>(kTravikSectionParameters);
    for (uint32_t i = 0; i < Count(kTravikSectionParameters); ++i)
      if (!String(params[i].nameIndex, false, "parameters", i, "name") ||
          !Type(params[i].typeIndex, false, "parameters", i, "type") ||
          !Attribute(params[i].customAttributeIndex, "parameters", i))
        return false;
    const TravikFieldDefinition* fields = Records<TravikFieldDefinition>(kTravikSectionFields);
    for (uint32_t i = 0; i < Count(kTravikSectionFields); ++i)
      if (!String(fields[i].nameIndex, false, "fields", i, "name") || !Type(fields[i].typeIndex, false, "fields", i, "type") ||
          !Attribute(fields[i].customAttributeIndex, "fields", i))
        return false;
    // Accessors are numbered from their declaring type's first method, so they are checked per type.
    const TravikTypeDefinition* types = Records<TravikTypeDefinition>(kTravikSectionTypeDefinitions);
    const TravikPropertyDefinition* properties = Records<TravikPropertyDefinition>(kTravikSectionProperties);
    const TravikEventDefinition* events = Records<TravikEventDefinition>(kTravikSectionEvents);
    for (uint32_t t = 0; t < Count(kTravikSectionTypeDefinitions); ++t) {
      const int64_t methods = types[t].methodCount;
      for (uint32_t p = 0; p < types[t].propertyCount; ++p) {
        const uint32_t i = types[t].propertyStart + p;
        if (!String(properties[i].nameIndex, false, "properties", i, "name") ||
            !InRange(properties[i].get, methods, true, "properties", i, "getter") ||
            !InRange(properties[i].set, methods, true, "properties", i, "setter") ||
            !Attribute(properties[i].customAttributeIndex, "properties", i))
          return false;
      }
      for (uint32_t e = 0; e < types[t].eventCount; ++e) {
        const uint32_t i = types[t].eventStart + e;
        if (!String(events[i].nameIndex, false, "events", i, "name") || !Type(events[i].typeIndex, false, "events", i, "type") ||
            !InRange(events[i].add, methods, true, "events", i, "add method") ||
            !InRange(events[i].remove, methods, true, "events", i, "remove method") ||
            !InRange(events[i].raise, methods, true, "events", i, "raise method") ||
            !Attribute(events[i].customAttributeIndex, "events", i))
          return false;
      }
    }
    return true;
  }

  // The constant must fit in the default-value data: its width comes from the value's type.
  bool DefaultData(int32_t typeIndex, int32_t dataIndex, const char* section, uint32_t entry) {
    if (!Type(typeIndex, false, section, entry, "value type")) return false;
    if (dataIndex == -1) return true;
    const Section& data = m_Sections[kTravikSectionDefaultValueData / 8];
    if (!InRange(dataIndex, data.size, false, section, entry, "data index")) return false;
    uint64_t width = 0;
    switch (TravikTypeKind(m_Metadata.types[typeIndex])) {
      case kTravikTypeBoolean: case kTravikTypeI1: case kTravikTypeU1: width = 1; break;
      case kTravikTypeChar: case kTravikTypeI2: case kTravikTypeU2: width = 2; break;
      case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeR4: width = 4; break;
      case kTravikTypeI8: case kTravikTypeU8: case kTravikTypeR8: width = 8; break;
      case kTravikTypeString: {
        if (static_cast<uint64_t>(dataIndex) + 4 > data.size) break;
        uint32_t length;
        memcpy(&length, data.start + dataIndex, sizeof(length));
        width = 4 + static_cast<uint64_t>(length);
        break;
      }
      default: return true;
    }
    if (width == 0 || static_cast<uint64_t>(dataIndex) + width > data.size)
      return Fail(StringUtils::Printf("%s entry %u: the value at data index %d runs past the default-value data (%u bytes)",
                                      section, entry, dataIndex, data.size));
    return true;
  }

  bool CheckDefaults() {
    const TravikFieldDefaultValue* fields = Records<TravikFieldDefaultValue>(kTravikSectionFieldDefaultValues);
    for (uint32_t i = 0; i < Count(kTravikSectionFieldDefaultValues); ++i)
      if (!InRange(fields[i].fieldIndex, Count(kTravikSectionFields), false, "field default values", i, "field") ||
          !DefaultData(fields[i].typeIndex, fields[i].dataIndex, "field default values", i))
        return false;
    const TravikParameterDefaultValue* params = Records<TravikParameterDefaultValue>(kTravikSectionParameterDefaultValues);
    for (uint32_t i = 0; i < Count(kTravikSectionParameterDefaultValues); ++i)
      if (!InRange(params[i].parameterIndex, Count(kTravikSectionParameters), false, "parameter default values", i,
                   "parameter") ||
          !DefaultData(params[i].typeIndex, params[i].dataIndex, "parameter default values", i))
        return false;
    return true;
  }

  bool CheckGenerics() {
    const TravikGenericContainer* containers = Records<TravikGenericContainer>(kTravikSectionGenericContainers);
    for (uint32_t i = 0; i < Count(kTravikSectionGenericContainers); ++i) {
      const TravikGenericContainer& c = containers[i];
      const uint32_t owners = c.isMethod ? Count(kTravikSectionMethods) : Count(kTravikSectionTypeDefinitions);
      if (!InRange(c.ownerIndex, owners, false, "generic containers", i, "owner") ||
          !Range(c.genericParameterStart, c.argumentCount > 0 ? static_cast<uint32_t>(c.argumentCount) : 0,
                 kTravikSectionGenericParameters, "generic containers", i, "generic parameters"))
        return false;
    }
    const TravikGenericParameter* params = Records<TravikGenericParameter>(kTravikSectionGenericParameters);
    for (uint32_t i = 0; i < Count(kTravikSectionGenericParameters); ++i)
      if (!InRange(params[i].ownerIndex, Count(kTravikSectionGenericContainers), false, "generic parameters", i, "owner") ||
          !String(params[i].nameIndex, false, "generic parameters", i, "name"))
        return false;
    const TravikGenericContextEntry* contextEntries = Records<TravikGenericContextEntry>(kTravikSectionGenericContextEntries);
    for (uint32_t i = 0; i < Count(kTravikSectionGenericContextEntries); ++i) {
      const bool ok = contextEntries[i].type == 3 ? InRange(contextEntries[i].data, m_Metadata.methodSpecsCount, false, "runtime-generic-context entries", i, "method spec")
                                         : Type(contextEntries[i].data, false, "runtime-generic-context entries", i, "type");
      if (!ok) return false;
    }
    return true;
  }

  bool CheckTypeLists() {
    const int32_t* nested = Records<int32_t>(kTravikSectionNestedTypes);
    for (uint32_t i = 0; i < Count(kTravikSectionNestedTypes); ++i)
      if (!InRange(nested[i], Count(kTravikSectionTypeDefinitions), false, "nested types", i, "type definition")) return false;
    const int32_t* interfaces = Records<int32_t>(kTravikSectionInterfaces);
    for (uint32_t i = 0; i < Count(kTravikSectionInterfaces); ++i)
      if (!Type(interfaces[i], false, "interfaces", i, "type")) return false;
    const uint32_t* vtable = Records<uint32_t>(kTravikSectionVTableMethods);
    for (uint32_t i = 0; i < Count(kTravikSectionVTableMethods); ++i)
      if (!EncodedMethod(vtable[i], "virtual-table methods", i, "method")) return false;
    const TravikInterfaceOffsetPair* offsets = Records<TravikInterfaceOffsetPair>(kTravikSectionInterfaceOffsets);
    for (uint32_t i = 0; i < Count(kTravikSectionInterfaceOffsets); ++i)
      if (!Type(offsets[i].interfaceTypeIndex, false, "interface offsets", i, "interface")) return false;
    return true;
  }

  bool CheckImages() {
    const TravikImageDefinition* images = Records<TravikImageDefinition>(kTravikSectionImages);
    for (uint32_t i = 0; i < Count(kTravikSectionImages); ++i)
      if (!String(images[i].nameIndex, false, "images", i, "name") ||
          !InRange(images[i].assemblyIndex, Count(kTravikSectionAssemblies), false, "images", i, "assembly") ||
          !Range(images[i].typeStart, images[i].typeCount, kTravikSectionTypeDefinitions, "images", i, "types") ||
          !InRange(images[i].entryPointIndex, Count(kTravikSectionMethods), true, "images", i, "entry point"))
        return false;
    const TravikAssemblyDefinition* assemblies = Records<TravikAssemblyDefinition>(kTravikSectionAssemblies);
    for (uint32_t i = 0; i < Count(kTravikSectionAssemblies); ++i)
      if (!InRange(assemblies[i].imageIndex, Count(kTravikSectionImages), false, "assemblies", i, "image") ||
          !String(assemblies[i].nameIndex, false, "assemblies", i, "name") ||
          !String(assemblies[i].cultureIndex, true, "assemblies", i, "culture"))
        return false;
    return true;
  }

  bool CheckUsages() {
    const TravikStringLiteral* literals = Records<TravikStringLiteral>(kTravikSectionStringLiterals);
    const uint32_t literalData = m_Sections[kTravikSectionStringLiteralData / 8].size;
    for (uint32_t i = 0; i < Count(kTravikSectionStringLiterals); ++i) {
      const int64_t start = literals[i].dataIndex;
      if (start < 0 || start + static_cast<int64_t>(literals[i].length) > literalData)
        return Fail(StringUtils::Printf("string literals entry %u: %u bytes at data index %d run past the string-literal data (%u bytes)",
                                        i, literals[i].length, literals[i].dataIndex, literalData));
    }
    const TravikMetadataUsageList* lists = Records<TravikMetadataUsageList>(kTravikSectionUsageLists);
    for (uint32_t i = 0; i < Count(kTravikSectionUsageLists); ++i)
      if (!Range(static_cast<int32_t>(lists[i].start), lists[i].count, kTravikSectionUsagePairs, "metadata-usage lists", i,
                 "pairs") ||
          (lists[i].count > 0 && lists[i].start > INT32_MAX &&
           !Fail(StringUtils::Printf("metadata-usage lists entry %u: first pair %u is out of range", i, lists[i].start))))
        return false;
    const TravikMetadataUsagePair* pairs = Records<TravikMetadataUsagePair>(kTravikSectionUsagePairs);
    for (uint32_t i = 0; i < Count(kTravikSectionUsagePairs); ++i) {
      const char* kName = "metadata-usage pairs";
      if (!InRange(pairs[i].destinationIndex, m_Metadata.usageSlotCount, false, kName, i, "usage slot")) return false;
      const uint32_t encoded = pairs[i].encodedSourceIndex;
      const uint32_t index = TravikEncodedIndex(encoded);
      bool ok = true;
      switch (TravikEncodedKind(encoded)) {
        case kTravikUsageClass:
        case kTravikUsageType: ok = Type(index, false, kName, i, "type"); break;
        case kTravikUsageMethodDef:
        case kTravikUsageMethodSpec: ok = EncodedMethod(encoded, kName, i, "method"); break;
        case kTravikUsageFieldRef: ok = InRange(index, Count(kTravikSectionFieldRefs), false, kName, i, "field reference"); break;
        case kTravikUsageStringLiteral: ok = InRange(index, Count(kTravikSectionStringLiterals), false, kName, i, "string literal"); break;
        default: break;
      }
      if (!ok) return false;
    }
    const TravikFieldRef* refs = Records<TravikFieldRef>(kTravikSectionFieldRefs);
    const TravikTypeDefinition* types = Records<TravikTypeDefinition>(kTravikSectionTypeDefinitions);
    for (uint32_t i = 0; i < Count(kTravikSectionFieldRefs); ++i) {
      if (!Type(refs[i].typeIndex, false, "field references", i, "type")) return false;
      const TravikType* type = m_Metadata.types[refs[i].typeIndex];
      int32_t definition = -1;
      if (TravikTypeKind(type) == kTravikTypeGenericInst)
        definition = type->data.genericClass->typeDefinitionIndex;
      else if (TravikTypeKind(type) != kTravikTypeVar && TravikTypeKind(type) != kTravikTypeMVar &&
               TravikTypeKind(type) != kTravikTypeSzArray && TravikTypeKind(type) != kTravikTypeArray &&
               TravikTypeKind(type) != kTravikTypePtr)
        definition = type->data.typeDefinitionIndex;
      if (definition < 0)
        return Fail(StringUtils::Printf("field references entry %u: type %d has no fields", i, refs[i].typeIndex));
      if (!InRange(refs[i].fieldIndex, types[definition].fieldCount, false, "field references", i, "field number"))
        return false;
    }
    return true;
  }

  bool CheckAttributes() {
    const uint32_t ranges = Count(kTravikSectionAttributeRanges);
    if (m_Code.customAttributeCount != 0 && ranges > m_Code.customAttributeCount)
      return Fail(StringUtils::Printf("the file has %u custom-attribute lists but the generated code has %u generators: they come from different builds",
                                      ranges, m_Code.customAttributeCount));
    const TravikCustomAttributeTypeRange* r = Records<TravikCustomAttributeTypeRange>(kTravikSectionAttributeRanges);
    for (uint32_t i = 0; i < ranges; ++i)
      if (!Range(r[i].start, r[i].count, kTravikSectionAttributeTypes, "custom-attribute type ranges", i, "types"))
        return false;
    const int32_t* types = Records<int32_t>(kTravikSectionAttributeTypes);
    for (uint32_t i = 0; i < Count(kTravikSectionAttributeTypes); ++i)
      if (!Type(types[i], false, "custom-attribute types", i, "type")) return false;
    return true;
  }

  const uint8_t* m_Data;
  size_t m_Size;
  const TravikCodeRegistration& m_Code;
  const TravikMetadataRegistration& m_Metadata;
  Section m_Sections[kTravikMetadataHeaderSize / 8];
  std::string m_Error;
};

}  // namespace

bool ValidateMetadata(const uint8_t* data, size_t size, const TravikCodeRegistration& code,
                      const TravikMetadataRegistration& metadata, std::string* error) {
  Validator validator(data, size, code, metadata);
  return validator.Run(error);
}

}  // namespace metadata
}  // namespace travik
