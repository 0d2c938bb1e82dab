#include "vm/Type.h"

#include <cstring>

#include "utils/StringUtils.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/String.h"
#include "vm/TypeNameReader.h"

namespace travik {
namespace vm {

namespace {

void AppendAssemblyOf(std::string* out, const TravikClass* klass) {
  const TravikAssemblyDefinition* assembly =
      klass != nullptr && klass->image != nullptr ? MetadataCache::GetAssemblyDefinitionFromIndex(klass->image->assemblyIndex)
                                                  : nullptr;
  if (assembly == nullptr) return;
  *out += ", ";
  *out += AssemblyName::FormatFullName(assembly);
}

const char* GenericParameterName(const TravikType* type) {
  const TravikGenericParameter* parameter = MetadataCache::GetGenericParameterFromIndex(type->data.genericParameterIndex);
  return parameter != nullptr ? MetadataCache::GetStringFromIndex(parameter->nameIndex) : "";
}

// The class that encloses a nested class; a generic instance's is its definition's, written without
// arguments anyway.
const TravikClass* EnclosingClass(const TravikClass* klass) {
  if (klass->declaringType != nullptr) return klass->declaringType;
  if (klass->genericClass != nullptr) {
    const TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
    if (definition != nullptr) return definition->declaringType;
  }
  return nullptr;
}

bool IsCoreClassNamed(const TravikType* type, const char* name) {
  const uint8_t kind = TravikTypeKind(type);
  if (kind != kTravikTypeValueType && kind != kTravikTypeClass) return false;
  const TravikClass* klass = MetadataCache::GetClassFromTypeDefinitionIndex(type->data.typeDefinitionIndex);
  return klass != nullptr && klass->image == Image::GetCorlib() && strcmp(klass->namespaceName, "System") == 0 &&
         strcmp(klass->name, name) == 0;
}

}  // namespace

std::string Type::GetName(const TravikType* type, NameFormat format) {
  std::string out;
  AppendName(&out, type, format, false);
  return out;
}

void Type::AppendName(std::string* out, const TravikType* type, NameFormat format, bool skip) {
  const NameFormat elementFormat = format == kNameFormatAssemblyQualified ? kNameFormatFullName : format;
  const bool byRef = TravikTypeIsByRef(type);
  switch (TravikTypeKind(type)) {
    case kTravikTypePtr: {
      AppendName(out, type->data.type, elementFormat, false);
      *out += '*';
      if (byRef) *out += '&';
      if (format == kNameFormatAssemblyQualified) AppendAssemblyOf(out, Class::FromType(type->data.type));
      return;
    }
    case kTravikTypeArray: {
      TravikClass* klass = Class::FromType(type);
      TravikClass* element = klass->elementClass;
      AppendName(out, element->byValueType, elementFormat, false);
      *out += '[';
      if (klass->rank == 1) *out += '*';
      for (uint32_t i = 1; i < klass->rank; ++i) *out += ',';
      *out += ']';
      if (byRef) *out += '&';
      if (format == kNameFormatAssemblyQualified) AppendAssemblyOf(out, element);
      return;
    }
    case kTravikTypeSzArray: {
      TravikClass* element = Class::FromType(type->data.type);
      AppendName(out, element->byValueType, elementFormat, false);
      *out += "[]";
      if (byRef) *out += '&';
      if (format == kNameFormatAssemblyQualified) AppendAssemblyOf(out, element);
      return;
    }
    case kTravikTypeVar:
    case kTravikTypeMVar:
      *out += GenericParameterName(type);
      if (byRef) *out += '&';
      return;
    default:
      break;
  }

  TravikClass* klass = Class::FromType(type);
  if (klass == nullptr) return;
  Class::Init(klass);
  const TravikClass* enclosing = EnclosingClass(klass);
  if (enclosing != nullptr) {
    AppendName(out, enclosing->byValueType, format, true);
    *out += format == kNameFormatIL ? '.' : '+';
  } else if (klass->namespaceName != nullptr && klass->namespaceName[0] != 0) {
    *out += klass->namespaceName;
    *out += '.';
  }
  const char* name = klass->name;
  const char* accent = format == kNameFormatIL ? strchr(name, '`') : nullptr;
  out->append(name, accent != nullptr ? static_cast<size_t>(accent - name) : strlen(name));
  if (skip) return;

  if (klass->genericClass != nullptr) {
    const TravikGenericInst* inst = klass->genericClass->context.classInstantiation;
    const NameFormat argumentFormat = format == kNameFormatFullName ? kNameFormatAssemblyQualified : format;
    *out += format == kNameFormatIL ? '<' : '[';
    for (uint32_t i = 0; inst != nullptr && i < inst->argumentCount; ++i) {
      if (i > 0) *out += ',';
      const TravikType* argument = inst->arguments[i];
      const bool bracket = argumentFormat == kNameFormatAssemblyQualified && TravikTypeKind(argument) != kTravikTypeVar;
      if (bracket) *out += '[';
      AppendName(out, argument, argumentFormat, false);
      if (bracket) *out += ']';
    }
    *out += format == kNameFormatIL ? '>' : ']';
  } else if (Class::IsGeneric(klass) && (format == kNameFormatIL || format == kNameFormatReflection)) {
    const TravikGenericContainer* container = Class::GetGenericContainer(klass);
    *out += format == kNameFormatIL ? '<' : '[';
    for (int32_t i = 0; container != nullptr && i < container->argumentCount; ++i) {
      if (i > 0) *out += ',';
      const TravikGenericParameter* parameter = GenericContainer::GetGenericParameter(container, i);
      *out += MetadataCache::GetStringFromIndex(parameter->nameIndex);
    }
    *out += format == kNameFormatIL ? '>' : ']';
  }
  if (byRef) *out += '&';
  if (format == kNameFormatAssemblyQualified) AppendAssemblyOf(out, klass);
}

const TravikGenericParameter* Type::GetGenericParameter(const TravikType* type) {
  return MetadataCache::GetGenericParameterFromIndex(type->data.genericParameterIndex);
}

TravikClass* Type::GetClassFromHandle(const TravikType* type) {
  return MetadataCache::GetClassFromTypeDefinitionIndex(type->data.typeDefinitionIndex);
}

TravikClass* Type::GetClassOrElementClass(const TravikType* type) {
  switch (TravikTypeKind(type)) {
    case kTravikTypeSzArray: return Class::FromType(type->data.type);
    case kTravikTypeArray: return Class::FromType(type->data.array->elementType);
    default: return MetadataCache::GetClassFromTypeDefinitionIndex(type->data.typeDefinitionIndex);
  }
}

const TravikType* Type::GetUnderlyingType(const TravikType* type) {
  if (TravikTypeIsByRef(type)) return type;
  const uint8_t kind = TravikTypeKind(type);
  if (kind == kTravikTypeValueType) {
    TravikClass* klass = GetClassFromHandle(type);
    if (klass != nullptr && Class::IsEnum(klass)) return Class::GetElementType(klass);
  } else if (kind == kTravikTypeGenericInst) {
    TravikClass* definition = GenericClass::GetDefinition(type->data.genericClass);
    if (definition != nullptr && Class::IsEnum(definition)) return Class::GetElementType(definition);
  }
  return type;
}

bool Type::IsReference(const TravikType* type) {
  if (type == nullptr) return false;
  switch (TravikTypeKind(type)) {
    case kTravikTypeString: case kTravikTypeClass: case kTravikTypeArray: case kTravikTypeObject:
    case kTravikTypeSzArray: return true;
    case kTravikTypeGenericInst: return !GenericInstanceIsValueType(type);
    default: return false;
  }
}

bool Type::IsStruct(const TravikType* type) {
  if (TravikTypeIsByRef(type)) return false;
  switch (TravikTypeKind(type)) {
    case kTravikTypeValueType: return !IsEnum(type);
    case kTravikTypeTypedByRef: return true;
    case kTravikTypeGenericInst:
      return GenericClass::IsValueType(type->data.genericClass) && !GenericClass::IsEnum(type->data.genericClass);
    default: return false;
  }
}

bool Type::GenericInstanceIsValueType(const TravikType* type) { return GenericClass::IsValueType(type->data.genericClass); }

bool Type::IsEnum(const TravikType* type) {
  if (TravikTypeKind(type) != kTravikTypeValueType) return false;
  const TravikClass* klass = GetClassFromHandle(type);
  return klass != nullptr && Class::IsEnum(klass);
}

bool Type::HasNoGenericDefinition(const TravikType* type) {
  return TravikTypeKind(type) == kTravikTypeGenericInst && type->data.genericClass->typeDefinitionIndex == -1;
}

bool Type::IsSystemDBNull(const TravikType* type) { return IsCoreClassNamed(type, "DBNull"); }
bool Type::IsSystemDateTime(const TravikType* type) { return IsCoreClassNamed(type, "DateTime"); }
bool Type::IsSystemDecimal(const TravikType* type) { return IsCoreClassNamed(type, "Decimal"); }

TravikString* Type::GetTypeFromName(TravikString* name, const char* assembly) {
  if (name == nullptr) return nullptr;
  const std::string text = utils::StringUtils::Utf16ToUtf8(String::GetChars(name));
  ParsedTypeName parsed;
  TypeNameReader reader(text.data(), text.size(), &parsed, false);
  if (!reader.ParseType(true) || !parsed.assemblyName.empty()) return name;
  return String::New((text + ", " + assembly).c_str());
}

}  // namespace vm
}  // namespace travik
