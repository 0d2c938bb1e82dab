#include "vm/GenericMethod.h"

#include <unordered_map>

#include "metadata/MetadataFileFormat.h"
#include "utils/Memory.h"
#include "vm/Class.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "vm/MetadataCache.h"
#include "vm/Type.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// The inflated-method cache: generic-method records are interned, so the record's address is its key.
// Guarded by the class set-up mutex.
std::unordered_map<const TravikGenericMethod*, MethodInfo*>& InflatedMethods() {
  static auto* methods = new std::unordered_map<const TravikGenericMethod*, MethodInfo*>();
  return *methods;
}

}  // namespace

const MethodInfo* GenericMethod::GetMethod(const TravikGenericMethod* genericMethod) {
  os::NativeMutexLock lock(Class::SetupMutex());
  auto found = InflatedMethods().find(genericMethod);
  if (found != InflatedMethods().end()) return found->second;
  const MethodInfo* definition = genericMethod->methodDefinition;
  const TravikGenericContext* context = &genericMethod->context;
  TravikClass* declaring = definition->klass;
  if (context->classInstantiation != nullptr) {
    if (MetadataCache::GetIndexForTypeDefinition(declaring) < 0) return nullptr;
    declaring = GenericClass::GetClass(GenericMetadata::GetGenericClass(declaring, context->classInstantiation));
    if (declaring == nullptr) return nullptr;
  }
  MethodInfo* method = static_cast<MethodInfo*>(Memory::Calloc(1, sizeof(MethodInfo)));
  // In the cache before it is filled, so a recursive request for the same instance finds it.
  InflatedMethods().emplace(genericMethod, method);
  method->klass = declaring;
  method->flags = definition->flags;
  method->implementationFlags = definition->implementationFlags;
  method->slot = definition->slot;
  method->name = definition->name;
  method->customAttributeIndex = definition->customAttributeIndex;
  method->token = definition->token;
  method->bits = 2;  // inflated
  method->returnType = GenericMetadata::InflateIfNeeded(definition->returnType, context);
  method->parameterCount = definition->parameterCount;
  method->parameters = GenericMetadata::InflateParameters(definition->parameters, definition->parameterCount, context);
  method->genericMethod = genericMethod;
  // Only a definition made from metadata carries its definition record in the field the context takes.
  if (context->methodInstantiation != nullptr && (definition->bits & 2) == 0 && definition->methodDefinition != nullptr)
    method->genericContextData = GenericMetadata::InflateRuntimeGenericContext(definition->methodDefinition->genericContextStart,
                                                             definition->methodDefinition->genericContextCount, context);
  if (context->methodInstantiation == nullptr) {
    // A method of a generic instance type; a generic method there stays a definition until instantiated.
    if (definition->bits & 1) method->bits |= 1;
    method->methodDefinition = definition->methodDefinition;
    if (declaring->genericClass == nullptr) method->genericContainer = definition->genericContainer;
  }
  method->methodPointer = MetadataCache::GetGenericMethodPointer(definition, context);
  method->invoker = MetadataCache::GetGenericMethodInvoker(definition, context);
  return method;
}

std::string GenericMethod::FormatInstantiation(const TravikGenericInst* inst) {
  if (inst == nullptr) return std::string();
  std::string text = "<";
  for (uint32_t i = 0; i < inst->argumentCount; ++i) {
    if (i > 0) text += ", ";
    Type::AppendName(&text, inst->arguments[i], Type::kNameFormatFullName, false);
  }
  return text + ">";
}

std::string GenericMethod::GetFullName(const TravikGenericMethod* genericMethod) {
  const MethodInfo* method = genericMethod->methodDefinition;
  std::string text = Type::GetName(method->klass->byValueType, Type::kNameFormatFullName);
  text += FormatInstantiation(genericMethod->context.classInstantiation);
  text += "::";
  text += method->name;
  text += FormatInstantiation(genericMethod->context.methodInstantiation);
  return text;
}

}  // namespace vm
}  // namespace travik
