#include "vm/Liveness.h"

#include <algorithm>
#include <cstdlib>

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "vm/Class.h"
#include "vm/Field.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Type.h"

namespace travik {
namespace vm {

namespace {

const uintptr_t kVisitMark = 1;
const int kReportBatch = 64;
const uint64_t kMinimumCapacity = 1000;

TravikClass* ClassOf(const TravikObject* object) {
  return reinterpret_cast<TravikClass*>(reinterpret_cast<uintptr_t>(object->klass) & ~kVisitMark);
}
bool IsMarked(const TravikObject* object) { return (reinterpret_cast<uintptr_t>(object->klass) & kVisitMark) != 0; }
void SetMark(TravikObject* object) {
  object->klass = reinterpret_cast<TravikClass*>(reinterpret_cast<uintptr_t>(object->klass) | kVisitMark);
}
void ClearMark(TravikObject* object) { object->klass = ClassOf(object); }

void ClearMarks(LivenessState* state) {
  for (uint64_t i = 0; i < state->objectCount; ++i) ClearMark(state->objects[i]);
}
void SetMarks(LivenessState* state) {
  for (uint64_t i = 0; i < state->objectCount; ++i) SetMark(state->objects[i]);
}

bool IsKindOf(const TravikClass* klass, const TravikClass* filter) {
  if (klass->hierarchy != nullptr && filter->hierarchy != nullptr && filter->hierarchyDepth > 0)
    return klass->hierarchyDepth >= filter->hierarchyDepth && klass->hierarchy[filter->hierarchyDepth - 1] == filter;
  for (const TravikClass* k = klass; k != nullptr; k = k->parent)
    if (k == filter) return true;
  return false;
}

// The class of a struct-typed field or element.
TravikClass* StructClass(const TravikType* type) {
  if (TravikTypeKind(type) == kTravikTypeGenericInst) return GenericClass::GetClass(type->data.genericClass);
  return MetadataCache::GetClassFromTypeDefinitionIndex(type->data.typeDefinitionIndex);
}

// Whether a field can hold a reference the walk follows.
bool IsFollowedReference(const FieldInfo* field) {
  const uint16_t attributes = TravikTypeAttributes(field->type);
  return (attributes & kTravikFieldLiteral) == 0 && TravikTypeKind(field->type) != kTravikTypeString &&
         Type::IsReference(field->type) && field->offset != -1;
}

bool ElementsHoldReferences(TravikClass* element) {
  if (!Class::IsValueType(element)) return true;
  for (uint16_t i = 0; element->fields != nullptr && i < element->fieldCount; ++i) {
    const FieldInfo* field = &element->fields[i];
    if (Type::IsStruct(field->type) || IsFollowedReference(field)) return true;
  }
  return false;
}

}  // namespace

LivenessState* Liveness::Begin(TravikClass* filter, int32_t capacity, LivenessReportCallback report, void* userData,
                               LivenessWorldCallback worldStarted, LivenessWorldCallback worldStopping) {
  if (filter != nullptr) Class::SetupTypeHierarchy(filter);
  const uint64_t base = std::max<uint64_t>(capacity > 0 ? static_cast<uint64_t>(capacity) : 0, kMinimumCapacity);
  LivenessState* state = new LivenessState();
  state->firstIndex = 0;
  state->objectCapacity = 4 * base;
  state->objects = static_cast<TravikObject**>(malloc(state->objectCapacity * sizeof(TravikObject*)));
  state->objectCount = 0;
  state->stackCapacity = base;
  state->stack = static_cast<TravikObject**>(malloc(state->stackCapacity * sizeof(TravikObject*)));
  state->stackCount = 0;
  state->filter = filter;
  state->report = report;
  state->userData = userData;
  state->worldStarted = worldStarted;
  state->worldStopping = worldStopping;
  // The static-storage list is kept under the class set-up mutex, which a stopped thread may hold.
  state->staticClasses = new std::vector<TravikClass*>(Class::GetStaticFieldClasses());
  if (worldStopping != nullptr) worldStopping();
  gc::GarbageCollector::StopWorld();
  return state;
}

void Liveness::End(LivenessState* state) {
  ClearMarks(state);
  gc::GarbageCollector::StartWorld();
  if (state->worldStarted != nullptr) state->worldStarted();
  free(state->objects);
  free(state->stack);
  delete state->staticClasses;
  delete state;
}

void Liveness::SafeGrow(TravikObject*** array, uint64_t* capacity, LivenessState* state) {
  ClearMarks(state);
  gc::GarbageCollector::StartWorld();
  if (state->worldStarted != nullptr) state->worldStarted();
  TravikObject** grown = static_cast<TravikObject**>(realloc(*array, *capacity * 2 * sizeof(TravikObject*)));
  if (grown == nullptr) abort();  // out of memory with the walk's marks to restore: nothing sane is left
  *array = grown;
  *capacity *= 2;
  if (state->worldStopping != nullptr) state->worldStopping();
  gc::GarbageCollector::StopWorld();
  SetMarks(state);
}

void Liveness::AddProcessObject(TravikObject* object, LivenessState* state) {
  if (object == nullptr || IsMarked(object)) return;
  TravikClass* klass = object->klass;
  const bool hasReferences = (klass->bits & kTravikClassHasReferences) != 0;
  if (!hasReferences && state->filter != nullptr && !IsKindOf(klass, state->filter)) return;
  if (state->objectCount == state->objectCapacity) SafeGrow(&state->objects, &state->objectCapacity, state);
  state->objects[state->objectCount++] = object;
  SetMark(object);
  if (hasReferences) {
    if (state->stackCount == state->stackCapacity) SafeGrow(&state->stack, &state->stackCapacity, state);
    state->stack[state->stackCount++] = object;
  }
}

void Liveness::ProcessStack(LivenessState* state) {
  while (state->stackCount > 0) ProcessObject(state->stack[--state->stackCount], state);
}

void Liveness::ProcessObject(TravikObject* object, LivenessState* state) {
  TravikClass* klass = ClassOf(object);
  const uintptr_t descriptor = reinterpret_cast<uintptr_t>(klass->collectorDescriptor);
  if ((descriptor & 1) != 0) {
    TravikObject** words = reinterpret_cast<TravikObject**>(object);
    for (int i = 0; i < 62; ++i)
      if ((descriptor >> (63 - i)) & 1) AddProcessObject(words[i], state);
  } else if (klass->rank != 0) {
    TraverseArray(static_cast<TravikArray*>(object), state);
  } else {
    TraverseObject(reinterpret_cast<char*>(object), false, klass, state);
  }
}

void Liveness::TraverseObject(char* address, bool embedded, TravikClass* klass, LivenessState* state) {
  if ((klass->bits & kTravikClassInitialized) == 0) return;
  // Field offsets count from an object's start, header included.
  char* base = embedded ? address - sizeof(TravikObject) : address;
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    for (uint16_t i = 0; k->fields != nullptr && i < k->fieldCount; ++i) {
      const FieldInfo* field = &k->fields[i];
      if ((TravikTypeAttributes(field->type) & kTravikFieldStatic) != 0) continue;
      if (Type::IsStruct(field->type)) {
        TravikClass* structClass = StructClass(field->type);
        if (structClass != nullptr && field->offset >= 0) TraverseObject(base + field->offset, true, structClass, state);
        continue;
      }
      if (!IsFollowedReference(field)) continue;
      TravikObject* value = *reinterpret_cast<TravikObject**>(base + field->offset);
      AddProcessObject(value, state);
    }
  }
}

void Liveness::TraverseArray(TravikArray* array, LivenessState* state) {
  TravikClass* element = ClassOf(array)->elementClass;
  if (element == nullptr || !ElementsHoldReferences(element)) return;
  const uint32_t length = array->length;
  char* first = static_cast<char*>(TravikArrayElements(array));
  const bool valueElements = Class::IsValueType(element);
  const uint32_t size = valueElements ? element->instanceSize - static_cast<uint32_t>(sizeof(TravikObject)) : 0;
  for (uint32_t i = 0; i < length; ++i) {
    if (valueElements)
      TraverseObject(first + static_cast<size_t>(i) * size, true, element, state);
    else
      AddProcessObject(reinterpret_cast<TravikObject**>(first)[i], state);
    // A long array of deep graphs would otherwise pile its whole reach onto the stack at once.
    if ((i + 1) % 64 == 0) ProcessStack(state);
  }
}

void Liveness::FromRoot(TravikObject* root, LivenessState* state) {
  state->firstIndex = state->objectCount;
  state->stackCount = 0;
  if (root != nullptr) state->stack[state->stackCount++] = root;
  ProcessStack(state);
  Report(state);
}

void Liveness::FromStatics(LivenessState* state) {
  state->firstIndex = state->objectCount;
  state->stackCount = 0;
  const TravikImage* corlib = Image::GetCorlib();
  for (TravikClass* klass : *state->staticClasses) {
    if (klass == nullptr || klass->image == corlib || (klass->bits & kTravikClassFieldsLaidOut) == 0) continue;
    char* storage = static_cast<char*>(klass->staticFields);
    if (storage == nullptr) continue;
    for (uint16_t i = 0; klass->fields != nullptr && i < klass->fieldCount; ++i) {
      const FieldInfo* field = &klass->fields[i];
      const uint16_t attributes = TravikTypeAttributes(field->type);
      if ((attributes & kTravikFieldStatic) == 0 || (attributes & kTravikFieldLiteral) != 0 || field->offset == -1)
        continue;
      if (Type::IsStruct(field->type)) {
        TravikClass* structClass = StructClass(field->type);
        if (structClass != nullptr) TraverseObject(storage + field->offset, true, structClass, state);
        continue;
      }
      if (TravikTypeKind(field->type) == kTravikTypeString || !Type::IsReference(field->type)) continue;
      TravikObject* value = nullptr;
      Field::StaticGetValue(field, &value);
      AddProcessObject(value, state);
    }
  }
  ProcessStack(state);
  Report(state);
}

void Liveness::Report(LivenessState* state) {
  TravikObject* batch[kReportBatch];
  int32_t count = 0;
  for (uint64_t i = state->firstIndex; i < state->objectCount; ++i) {
    TravikObject* object = state->objects[i];
    if (state->filter != nullptr && !IsKindOf(ClassOf(object), state->filter)) continue;
    batch[count++] = object;
    if (count == kReportBatch) {
      if (state->report != nullptr) state->report(batch, count, state->userData);
      count = 0;
    }
  }
  if (count != 0 && state->report != nullptr) state->report(batch, count, state->userData);
}

}  // namespace vm
}  // namespace travik
