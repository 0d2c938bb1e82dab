#include "metadata/GenericHash.h"

namespace travik {
namespace vm {

namespace {

const uint64_t kMultiplier = 486187739u;

uint64_t Combine(uint64_t hash, uint64_t value) { return hash * kMultiplier + value; }
uint64_t Signed(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

}  // namespace

uint64_t TypeHash::Hash(const TravikType* type) {
  const uint8_t kind = TravikTypeKind(type);
  const uint64_t hash = Combine(kind, TravikTypeIsByRef(type) ? 1 : 0);
  switch (kind) {
    case kTravikTypePtr:
    case kTravikTypeSzArray: return Combine(hash, Hash(type->data.type));
    case kTravikTypeValueType:
    case kTravikTypeClass: return Combine(hash, Signed(type->data.typeDefinitionIndex));
    case kTravikTypeGenericInst: {
      const TravikGenericClass* record = type->data.genericClass;
      uint64_t h = Combine(hash, Signed(record->typeDefinitionIndex));
      const TravikGenericInst* inst = record->context.classInstantiation;
      for (uint32_t i = 0; inst != nullptr && i < inst->argumentCount; ++i) h = Combine(h, Hash(inst->arguments[i]));
      return h;
    }
    default: return hash;
  }
}

uint64_t TypeHash::Hash(const TravikGenericInst* inst) {
  if (inst == nullptr) return 0;
  uint64_t hash = inst->argumentCount;
  for (uint32_t i = 0; i < inst->argumentCount; ++i) hash = Combine(hash, Hash(inst->arguments[i]));
  return hash;
}

uint64_t TypeHash::Hash(const TravikGenericContext& context) {
  uint64_t hash = 0;
  if (context.classInstantiation != nullptr) hash = Hash(context.classInstantiation) * kMultiplier;
  if (context.methodInstantiation != nullptr) hash += Hash(context.methodInstantiation);
  return hash;
}

uint64_t TypeHash::Hash(const TravikGenericClass* genericClass) {
  return Hash(genericClass->context) + Signed(genericClass->typeDefinitionIndex) * kMultiplier;
}

uint64_t TypeHash::Hash(const TravikGenericMethod* genericMethod) {
  return Hash(genericMethod->context) + static_cast<uint64_t>(genericMethod->methodDefinition->token) * kMultiplier;
}

bool TypeCompare::Equal(const TravikType* a, const TravikType* b) {
  const uint8_t kind = TravikTypeKind(a);
  if (kind != TravikTypeKind(b) || TravikTypeIsByRef(a) != TravikTypeIsByRef(b)) return false;
  switch (kind) {
    case kTravikTypeValueType:
    case kTravikTypeClass: return a->data.typeDefinitionIndex == b->data.typeDefinitionIndex;
    case kTravikTypeVar:
    case kTravikTypeMVar: return a->data.genericParameterIndex == b->data.genericParameterIndex;
    case kTravikTypeArray:
      return a->data.array->rank == b->data.array->rank && Equal(a->data.array->elementType, b->data.array->elementType);
    case kTravikTypePtr:
    case kTravikTypeSzArray: return Equal(a->data.type, b->data.type);
    case kTravikTypeGenericInst:
      return a->data.genericClass->typeDefinitionIndex == b->data.genericClass->typeDefinitionIndex &&
             Equal(a->data.genericClass->context.classInstantiation, b->data.genericClass->context.classInstantiation);
    case kTravikTypeTypedByRef:
    case kTravikTypeI:
    case kTravikTypeU:
    case kTravikTypeObject: return true;
    default: return kind >= kTravikTypeVoid && kind <= kTravikTypeString;
  }
}

bool TypeCompare::Equal(const TravikGenericInst* a, const TravikGenericInst* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  if (a->argumentCount != b->argumentCount) return false;
  for (uint32_t i = 0; i < a->argumentCount; ++i)
    if (!Equal(a->arguments[i], b->arguments[i])) return false;
  return true;
}

bool TypeCompare::Equal(const TravikGenericContext& a, const TravikGenericContext& b) {
  return Equal(a.classInstantiation, b.classInstantiation) && Equal(a.methodInstantiation, b.methodInstantiation);
}

bool TypeCompare::Equal(const TravikGenericClass* a, const TravikGenericClass* b) {
  return a->typeDefinitionIndex == b->typeDefinitionIndex &&
         Equal(a->context.classInstantiation, b->context.classInstantiation);
}

bool TypeCompare::Equal(const TravikGenericMethod* a, const TravikGenericMethod* b) {
  return a->methodDefinition == b->methodDefinition && Equal(a->context, b->context);
}

}  // namespace vm
}  // namespace travik
