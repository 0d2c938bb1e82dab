#pragma once
#include <cstdint>
#include <string>

#include "TravikRecords.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {

// Type names in the four formats and the small queries on type descriptors that class set-up, the
// liveness walk and reflection share.
class Type {
 public:
  enum NameFormat : int32_t {
    kNameFormatIL = 0,                 // N.Outer.Inner, List<System.Int32>
    kNameFormatReflection = 1,         // N.Outer+Inner, List`1[System.Int32]
    kNameFormatFullName = 2,           // List`1[[System.Int32, <assembly>]]
    kNameFormatAssemblyQualified = 3,  // the full name, ", " and the assembly's display name
  };

  static std::string GetName(const TravikType* type, NameFormat format);
  // With `skipGenericArguments` only the (possibly nested) name is written: no arguments, "&" or assembly.
  static void AppendName(std::string* out, const TravikType* type, NameFormat format, bool skipGenericArguments);

  static uint8_t GetElementKind(const TravikType* type) { return TravikTypeKind(type); }
  static const TravikGenericParameter* GetGenericParameter(const TravikType* type);
  static TravikClass* GetClassFromHandle(const TravikType* type);
  static TravikClass* GetClassOrElementClass(const TravikType* type);
  static const TravikType* GetUnderlyingType(const TravikType* type);
  static bool IsGenericInstance(const TravikType* type) { return TravikTypeKind(type) == kTravikTypeGenericInst; }
  static bool IsReference(const TravikType* type);
  static bool IsStruct(const TravikType* type);
  static bool GenericInstanceIsValueType(const TravikType* type);
  static bool IsEnum(const TravikType* type);
  static bool HasNoGenericDefinition(const TravikType* type);
  static bool IsSystemDBNull(const TravikType* type);
  static bool IsSystemDateTime(const TravikType* type);
  static bool IsSystemDecimal(const TravikType* type);

  // `name` qualified with `assembly` (", " and the display name) when it parses and names no assembly of
  // its own; otherwise `name` itself. Null gives null.
  static TravikString* GetTypeFromName(TravikString* name, const char* assembly);
};

}  // namespace vm
}  // namespace travik
