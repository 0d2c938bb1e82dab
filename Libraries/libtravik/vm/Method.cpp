#include "vm/Method.h"

#include <vector>

#include "vm/BlobReader.h"
#include "vm/Class.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/Type.h"

namespace travik {
namespace vm {

const TravikType* Method::GetParam(const MethodInfo* method, uint32_t index) {
  return index < method->parameterCount ? method->parameters[index].parameterType : nullptr;
}

bool Method::HasAttribute(const MethodInfo* method, TravikClass* attributeClass) {
  return Reflection::MethodHasAttribute(method, attributeClass);
}

bool Method::IsSameOverloadSignature(const PropertyInfo* a, const PropertyInfo* b) {
  auto indexParameters = [](const PropertyInfo* property, const ParameterInfo** list) -> int {
    if (property->get != nullptr) {
      *list = property->get->parameters;
      return property->get->parameterCount;
    }
    if (property->set == nullptr) return 0;
    *list = property->set->parameters;
    return property->set->parameterCount - 1;
  };
  const ParameterInfo* left = nullptr;
  const ParameterInfo* right = nullptr;
  const int count = indexParameters(a, &left);
  if (count != indexParameters(b, &right)) return false;
  for (int i = 0; i < count; ++i) {
    const TravikType* x = left[i].parameterType;
    const TravikType* y = right[i].parameterType;
    if (TravikTypeIsByRef(x) != TravikTypeIsByRef(y) || Class::FromType(x) != Class::FromType(y)) return false;
  }
  return true;
}

const uint8_t* Method::GetParameterDefaultValue(const MethodInfo* method, const ParameterInfo* parameter,
                                                const TravikType** type, bool* isExplicitNull) {
  *isExplicitNull = false;
  const TravikParameterDefaultValue* entry = MetadataCache::GetParameterDefaultValueForParameter(method, parameter);
  if (entry == nullptr) return nullptr;
  *type = MetadataCache::GetTypeFromIndex(entry->typeIndex);
  if (entry->dataIndex == -1) {
    *isExplicitNull = true;
    return nullptr;
  }
  return MetadataCache::GetParameterDefaultValueDataFromIndex(entry->dataIndex);
}

TravikObject* Method::GetParameterDefaultValueObject(const MethodInfo* method, const ParameterInfo* parameter,
                                                     bool* isExplicitNull) {
  const TravikType* type = nullptr;
  const uint8_t* data = GetParameterDefaultValue(method, parameter, &type, isExplicitNull);
  if (data == nullptr) return nullptr;
  TravikClass* klass = Class::FromType(parameter->parameterType);
  if (Class::IsValueType(klass)) {
    Class::SetupFields(klass);
    uint32_t size = 0;
    uint32_t alignment = 0;
    Class::GetValueSizeAndAlignment(klass, &size, &alignment);
    std::vector<uint64_t> buffer(size / 8 + 2, 0);
    if (BlobReader::ReadConstant(TravikTypeKind(type), data, buffer.data()) != 0) return nullptr;
    return Object::Box(klass, buffer.data());
  }
  TravikObject* value = nullptr;
  if (BlobReader::ReadConstant(TravikTypeKind(type), data, &value) != 0) return nullptr;
  return value;
}

std::string Method::GetFullName(const MethodInfo* method) {
  const TravikClass* klass = method->klass;
  std::string text;
  if (klass->byValueType != nullptr) {
    text = Type::GetName(klass->byValueType, Type::kNameFormatFullName);
  } else {
    // A class record made by hand, without descriptors: its own names are all there is.
    if (klass->namespaceName != nullptr && klass->namespaceName[0] != 0) text = std::string(klass->namespaceName) + ".";
    text += klass->name;
  }
  text += "::";
  text += method->name;
  return text;
}

}  // namespace vm
}  // namespace travik
