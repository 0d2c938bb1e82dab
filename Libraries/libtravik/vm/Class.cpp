/*
 * Turns type descriptors into class records and fills those records in stages. A record comes from
 * the metadata cache, from GenericClass::GetClass for a generic instance, or from the array and
 * pointer makers, and starts out mostly empty. Init takes the recursive set-up mutex and
 * SetupClassLocked runs the steps in a fixed order, with the generic definition, element class and
 * parent ahead of the steps that build on them, and sets the initialized bit last. The public
 * steps can also run alone, as the name lookups do: they test a pointer without the lock, take the
 * mutex and test again. Nothing here frees a record or its arrays, so pointers to classes, methods
 * and fields can be kept.
 */
#include "vm/Class.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "metadata/MetadataFileFormat.h"
#include "utils/Memory.h"
#include "vm/Exception.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "vm/GenericMethod.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Reflection.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// The atomic OR changes one bit and leaves the others as they are, which a plain read and write
// could lose.
void SetBit(TravikClass* klass, uint16_t bit) { __atomic_fetch_or(&klass->bits, bit, __ATOMIC_RELEASE); }

}  // namespace

os::NativeMutex& Class::SetupMutex() {
  // Allocated on first use and never deleted, so threads still running at process exit don't meet
  // a destroyed mutex. C++ makes the initialization of a local static thread-safe.
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

// Works from the outside in and recurses on the element type: for a pointer to a vector of Int32
// it first gets Int32, then "Int32[]", then "Int32[]*". A null element class makes the whole
// result null, and so does a kind the switch does not list.
TravikClass* Class::FromType(const TravikType* type) {
  if (type == nullptr) return nullptr;
  switch (TravikTypeKind(type)) {
    case kTravikTypeVoid: case kTravikTypeBoolean: case kTravikTypeChar: case kTravikTypeI1: case kTravikTypeU1:
    case kTravikTypeI2: case kTravikTypeU2: case kTravikTypeI4: case kTravikTypeU4: case kTravikTypeI8:
    case kTravikTypeU8: case kTravikTypeR4: case kTravikTypeR8: case kTravikTypeString: case kTravikTypeI:
    case kTravikTypeU: case kTravikTypeObject: case kTravikTypeTypedByRef: case kTravikTypeValueType:
    case kTravikTypeClass:
      // Primitive kinds carry a type definition index just as classes and structs do, so one
      // lookup serves them all.
      return MetadataCache::GetClassFromTypeDefinitionIndex(type->data.typeDefinitionIndex);
    case kTravikTypeGenericInst:
      return GenericClass::GetClass(type->data.genericClass);
    case kTravikTypeSzArray: {
      TravikClass* element = FromType(type->data.type);
      return element != nullptr ? GetArrayClass(element, 1) : nullptr;
    }
    case kTravikTypeArray: {
      TravikClass* element = FromType(type->data.array->elementType);
      // True keeps a general array of rank 1 apart from the vector of the same element, which has
      // its own class.
      return element != nullptr ? GetBoundedArrayClass(element, type->data.array->rank, true) : nullptr;
    }
    case kTravikTypePtr: {
      TravikClass* element = FromType(type->data.type);
      return element != nullptr ? GetPtrClass(element) : nullptr;
    }
    case kTravikTypeVar: case kTravikTypeMVar:
      return FromGenericParameter(MetadataCache::GetGenericParameterFromIndex(type->data.genericParameterIndex));
    default:
      return nullptr;
  }
}

TravikClass* Class::FromSystemType(const TravikObject* typeObject) {
  const TravikType* type;
  // The descriptor pointer sits directly behind the object header. There is no null check, so the
  // caller must pass a real type object.
  memcpy(&type, reinterpret_cast<const uint8_t*>(typeObject) + sizeof(TravikObject), sizeof(type));
  return FromType(type);
}

TravikClass* Class::FromGenericParameter(const TravikGenericParameter* parameter) {
  return MetadataCache::GetClassFromGenericParameter(parameter);
}

TravikClass* Class::GetPtrClass(TravikClass* elementClass) {
  // Keyed by the element record, which is never freed, so a key is never reused by another class.
  static auto* pointerClasses = new std::unordered_map<const TravikClass*, TravikClass*>();
  // The lock covers both the search and the insertion, so two threads asking for the same pointer
  // class get one record.
  os::NativeMutexLock lock(SetupMutex());
  auto found = pointerClasses->find(elementClass);
  if (found != pointerClasses->end()) return found->second;
  TravikClass* klass = static_cast<TravikClass*>(Memory::Calloc(1, sizeof(TravikClass)));
  klass->namespaceName = elementClass->namespaceName;
  const std::string name = std::string(elementClass->name) + "*";
  // The extra byte stays zero from Calloc and ends the string, since the memcpy below copies only
  // the characters: "Int32*" takes 7 bytes.
  char* stored = static_cast<char*>(Memory::Calloc(name.size() + 1, 1));
  memcpy(stored, name.c_str(), name.size());
  klass->name = stored;
  klass->image = elementClass->image;
  // Born initialized: Init and SetupClassLocked return at once for a pointer class, so every field
  // it needs has to be set here.
  klass->bits = kTravikClassInitialized;
  klass->flags = elementClass->flags & 0x7;
  klass->instanceSize = sizeof(void*);
  // One block holds both descriptors: the first is the by-value type, the second the same type
  // with the by-reference bit added.
  TravikType* types = static_cast<TravikType*>(Memory::Calloc(2, sizeof(TravikType)));
  types[0].data.type = elementClass->byValueType;
  types[0].bits = static_cast<uint32_t>(kTravikTypePtr) << 16;
  types[1] = types[0];
  types[1].bits |= kTravikTypeByRefBit;
  klass->byValueType = &types[0];
  klass->byReferenceType = &types[1];
  klass->elementClass = elementClass;
  klass->castTargetClass = elementClass;
  klass->threadStaticFieldsOffset = -1;
  pointerClasses->emplace(elementClass, klass);
  return klass;
}

TravikClass* Class::FromName(const TravikImage* image, const char* namespaceName, const char* name) {
  return Image::ClassFromName(image, namespaceName, name);
}

int32_t Class::FirstFieldIndex(const TravikClass* klass) {
  // Generic instances and pointer classes are made without a type definition, so they take the -1
  // branch.
  return klass->typeDefinition != nullptr ? klass->typeDefinition->fieldStart : -1;
}

namespace {

// Methods of a type definition, one record per method definition.
void SetupDefinitionMethods(TravikClass* klass, const TravikTypeDefinition* def) {
  const MethodInfo** methods = static_cast<const MethodInfo**>(Memory::Calloc(klass->methodCount, sizeof(MethodInfo*)));
  // All records share one block that is never moved, so the address of a MethodInfo can serve as
  // the method's identity. The finalizer test below compares such addresses.
  MethodInfo* records = static_cast<MethodInfo*>(Memory::Calloc(klass->methodCount, sizeof(MethodInfo)));
  for (uint16_t i = 0; i < klass->methodCount; ++i) {
    // The methods of a type lie next to each other in the metadata: with methodStart 200, the
    // third method (i = 2) is definition 202.
    const TravikMethodDefinition* m = MetadataCache::GetMethodDefinitionFromIndex(def->methodStart + i);
    MethodInfo& method = records[i];
    method.methodPointer = MetadataCache::GetMethodPointerFromIndex(m->methodIndex);
    method.invoker = MetadataCache::GetMethodInvokerFromIndex(m->invokerIndex);
    method.name = MetadataCache::GetStringFromIndex(m->nameIndex);
    method.klass = klass;
    method.returnType = MetadataCache::GetTypeFromIndex(m->returnType);
    // A method without parameters keeps a null parameter array, so readers must go by
    // parameterCount.
    if (m->parameterCount > 0) {
      ParameterInfo* params = static_cast<ParameterInfo*>(Memory::Calloc(m->parameterCount, sizeof(ParameterInfo)));
      for (uint16_t p = 0; p < m->parameterCount; ++p) {
        const TravikParameterDefinition* param = MetadataCache::GetParameterDefinitionFromIndex(m->parameterStart + p);
        params[p].name = MetadataCache::GetStringFromIndex(param->nameIndex);
        params[p].position = p;
        params[p].token = param->token;
        params[p].customAttributeIndex = param->customAttributeIndex;
        params[p].parameterType = MetadataCache::GetTypeFromIndex(param->typeIndex);
      }
      method.parameters = params;
    }
    method.methodDefinition = m;
    method.genericContainer = MetadataCache::GetGenericContainerFromIndex(m->genericContainerIndex);
    method.customAttributeIndex = m->customAttributeIndex;
    method.token = m->token;
    method.flags = m->flags;
    method.implementationFlags = m->implementationFlags;
    method.slot = m->slot;
    method.parameterCount = static_cast<uint8_t>(m->parameterCount);
    // Bit 1 marks a method that has generic parameters of its own, which is when its container
    // index is not -1.
    method.bits = m->genericContainerIndex != -1 ? 1 : 0;
    methods[i] = &method;
  }
  // Published last with release: a thread that sees the array through an acquire load also sees
  // every record and parameter in it.
  __atomic_store_n(&klass->methods, methods, __ATOMIC_RELEASE);
}

// Classes whose set-up runs on this thread right now (the mutex is held throughout): a dependency that
// leads back to one of them takes it as it stands instead of starting over.
std::vector<TravikClass*>& InProgress() {
  // The list has no lock of its own. Only the thread holding the set-up mutex may touch it.
  static auto* classes = new std::vector<TravikClass*>();
  return *classes;
}

// Scoped entry: the destructor removes the class on every way out of the set-up, also when an
// exception unwinds it. Nested set-ups end in reverse order, so pop_back always removes the
// entry's own class.
struct InProgressEntry {
  explicit InProgressEntry(TravikClass* klass) { InProgress().push_back(klass); }
  ~InProgressEntry() { InProgress().pop_back(); }
};

bool IsInProgress(const TravikClass* klass) {
  for (const TravikClass* k : InProgress())
    if (k == klass) return true;
  return false;
}

const TravikGenericContext* ContextOf(const TravikClass* klass) {
  // Null means the class is not a generic instance and its types need no inflation.
  return klass->genericClass != nullptr ? &klass->genericClass->context : nullptr;
}

// Resolves a type as seen from the class: for an instance with T = Int32, a declared
// IEnumerable<T> becomes the class of IEnumerable<Int32>. For any other class the type is resolved
// as written.
TravikClass* Inflated(const TravikType* type, const TravikClass* klass) {
  const TravikGenericContext* context = ContextOf(klass);
  return Class::FromType(context != nullptr ? GenericMetadata::InflateIfNeeded(type, context) : type);
}

// A method named by a generic definition's virtual table, for an instance of that definition: methods of
// generic types and method specs with open arguments are inflated with the instance's arguments.
const MethodInfo* InflateSlotMethod(const MethodInfo* method, uint32_t encoded, const TravikClass* klass) {
  // An empty slot stays empty in the instance's table.
  if (method == nullptr) return nullptr;
  const TravikGenericContext* context = ContextOf(klass);
  if (TravikEncodedKind(encoded) == kTravikEncodedMethodSpec && (method->bits & 2) != 0) {
    const TravikGenericMethod* record = method->genericMethod;
    const TravikGenericInst* classInst = record->context.classInstantiation;
    if (classInst != nullptr) {
      // Builds the closed argument list in a temporary vector: [T, String] with T = Int32 becomes
      // [Int32, String]. GetGenericInst then gives the instantiation for that list, which the
      // generic method is looked up by.
      std::vector<const TravikType*> arguments(classInst->argumentCount);
      for (uint32_t i = 0; i < classInst->argumentCount; ++i)
        arguments[i] = GenericMetadata::InflateIfNeeded(classInst->arguments[i], context);
      classInst = MetadataCache::GetGenericInst(arguments.data(), classInst->argumentCount);
    }
    return GenericMethod::GetMethod(MetadataCache::GetGenericMethod(record->methodDefinition, classInst,
                                                                    record->context.methodInstantiation));
  }
  // A method of a generic definition takes the instance's own class arguments. A method of an
  // ordinary class, such as one inherited from Object, has nothing to inflate and is returned
  // unchanged below.
  if (TravikClassHasBit(method->klass, kTravikClassGenericTypeDefinition))
    return GenericMethod::GetMethod(MetadataCache::GetGenericMethod(method, context->classInstantiation, nullptr));
  return method;
}

// Both values are set once Object itself has been set up. Until then the null and -1 make
// OverridesFinalize answer false.
TravikClass* g_ObjectClass = nullptr;
int32_t g_FinalizerSlot = -1;

// Object's own Finalize does nothing, yet every class has its slot: only a slot holding an override,
// declared by the class or inherited, makes objects worth registering with the collector, which costs
// each allocation and every collection. An interface's table holds its own methods, not Object's.
bool OverridesFinalize(const TravikClass* klass) {
  if (g_ObjectClass == nullptr || g_FinalizerSlot < 0 || klass->vtable == nullptr ||
      static_cast<uint32_t>(g_FinalizerSlot) >= klass->virtualTableCount || Class::IsInterface(klass))
    return false;
  // Compares method addresses, not names. Object's own slot equals itself, so Object does not
  // count as overriding, while a class that inherits a parent's override does.
  const MethodInfo* method = klass->vtable[g_FinalizerSlot].method;
  return method != nullptr && method != g_ObjectClass->vtable[g_FinalizerSlot].method;
}

}  // namespace

// Afterwards klass->methods is filled, or still null when the class has no methods, so callers
// have to accept null as an empty list.
void Class::SetupMethods(TravikClass* klass) {
  if (__atomic_load_n(&klass->methods, __ATOMIC_ACQUIRE) != nullptr) return;
  os::NativeMutexLock lock(SetupMutex());
  // Second look under the lock: another thread may have finished the array while this one waited.
  if (klass->methods != nullptr) return;
  // An array's methods fill its virtual table, so they are made with it.
  if (klass->rank != 0) {
    // The array's table extends the parent's table and uses the element class, so both are set up
    // before it is built.
    SetupClassLocked(klass->elementClass);
    if (klass->parent != nullptr) SetupClassLocked(klass->parent);
    SetupArrayVTable(klass);
    return;
  }
  if (klass->methodCount == 0) return;
  if (klass->genericClass != nullptr) {
    TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
    // The definition's records have to exist first, because each instance method is made from the
    // one at the same index. The mutex is recursive, so this nested call can take it again.
    SetupMethods(definition);
    const MethodInfo** methods =
        static_cast<const MethodInfo**>(Memory::Calloc(klass->methodCount, sizeof(MethodInfo*)));
    for (uint16_t i = 0; i < klass->methodCount; ++i)
      methods[i] = GenericMethod::GetMethod(MetadataCache::GetGenericMethod(
          definition->methods[i], klass->genericClass->context.classInstantiation, nullptr));
    __atomic_store_n(&klass->methods, methods, __ATOMIC_RELEASE);
    return;
  }
  if (klass->typeDefinition != nullptr) SetupDefinitionMethods(klass, klass->typeDefinition);
}

void Class::SetupInterfaces(TravikClass* klass) {
  // A class without interfaces keeps the null pointer. The count test spares it the lock on every
  // call.
  if (__atomic_load_n(&klass->interfaces, __ATOMIC_ACQUIRE) != nullptr || klass->interfaceCount == 0) return;
  os::NativeMutexLock lock(SetupMutex());
  if (klass->interfaces != nullptr) return;
  if (klass->rank != 0) return SetupArrayInterfaces(klass);
  const TravikTypeDefinition* def = klass->typeDefinition;
  // An instance has no type definition of its own, so the declared interfaces are read from the
  // definition and then inflated for this instance.
  if (klass->genericClass != nullptr) def = GenericClass::GetDefinition(klass->genericClass)->typeDefinition;
  if (def == nullptr) return;
  TravikClass** interfaces = static_cast<TravikClass**>(Memory::Calloc(klass->interfaceCount, sizeof(TravikClass*)));
  for (uint16_t i = 0; i < klass->interfaceCount; ++i)
    interfaces[i] = Inflated(MetadataCache::GetInterfaceFromIndex(def->interfacesStart + i), klass);
  __atomic_store_n(&klass->interfaces, interfaces, __ATOMIC_RELEASE);
}

// Builds the path from the root down to the class: Object has depth 1 and [Object], a direct child
// C has depth 2 and [Object, C]. An ancestor of depth d is therefore found at index d - 1 in every
// descendant, so one comparison can settle ancestry.
void Class::SetupTypeHierarchy(TravikClass* klass) {
  if (__atomic_load_n(&klass->hierarchy, __ATOMIC_ACQUIRE) != nullptr) return;
  os::NativeMutexLock lock(SetupMutex());
  if (klass->hierarchy != nullptr) return;
  TravikClass* parent = klass->parent;
  // The parent's path is copied below, so it has to be complete first.
  if (parent != nullptr) SetupTypeHierarchy(parent);
  const uint8_t depth = parent != nullptr ? static_cast<uint8_t>(parent->hierarchyDepth + 1) : 1;
  TravikClass** hierarchy = static_cast<TravikClass**>(Memory::Calloc(depth, sizeof(TravikClass*)));
  for (uint8_t i = 0; i + 1 < depth; ++i) hierarchy[i] = parent->hierarchy[i];
  hierarchy[depth - 1] = klass;
  // The depth is written before the release store of the array, so a reader that sees the array
  // also sees its length.
  klass->hierarchyDepth = depth;
  __atomic_store_n(&klass->hierarchy, hierarchy, __ATOMIC_RELEASE);
}

// Takes no lock itself: the caller must hold the set-up mutex. Slot order comes straight from the
// metadata, and an instance has the same slots as its definition, with inflated methods.
void Class::SetupVTable(TravikClass* klass) {
  if (klass->vtable != nullptr) return;
  if (klass->rank != 0) return SetupArrayVTable(klass);
  TravikClass* definition = klass->genericClass != nullptr ? GenericClass::GetDefinition(klass->genericClass) : klass;
  const TravikTypeDefinition* def = definition->typeDefinition;
  if (def == nullptr) return;
  // Offsets are checked separately from the table, because a type can have interface offsets and
  // yet no table, and would then get here with vtable still null.
  if (def->interfaceOffsetCount != 0 && klass->interfaceOffsets == nullptr) {
    TravikInterfaceOffset* offsets =
        static_cast<TravikInterfaceOffset*>(Memory::Calloc(def->interfaceOffsetCount, sizeof(TravikInterfaceOffset)));
    for (uint16_t i = 0; i < def->interfaceOffsetCount; ++i) {
      // Each pair names an interface and the first slot of its methods. With offset 5, the
      // interface's method 2 is in slot 7.
      const TravikInterfaceOffsetPair* pair = MetadataCache::GetInterfaceOffsetsFromIndex(def->interfaceOffsetsStart + i);
      offsets[i].interfaceType = Inflated(MetadataCache::GetTypeFromIndex(pair->interfaceTypeIndex), klass);
      offsets[i].offset = pair->offset;
    }
    klass->interfaceOffsetCount = def->interfaceOffsetCount;
    klass->interfaceOffsets = offsets;
  }
  // Such a class keeps a null table and a zero count; its interface offsets are already in place.
  if (def->virtualTableCount == 0) return;
  TravikVirtualTableSlot* vtable =
      static_cast<TravikVirtualTableSlot*>(Memory::Calloc(def->virtualTableCount, sizeof(TravikVirtualTableSlot)));
  for (uint16_t i = 0; i < def->virtualTableCount; ++i) {
    const uint32_t encoded = MetadataCache::GetVTableMethodFromIndex(def->vtableStart + i);
    const MethodInfo* method = MetadataCache::GetMethodFromEncodedIndex(encoded);
    // The encoded index goes along because it tells whether the slot names a method spec, which is
    // inflated in another way than a plain method.
    if (klass->genericClass != nullptr) method = InflateSlotMethod(method, encoded, klass);
    vtable[i].method = method;
    // The code pointer is copied beside the method, so a virtual call can read it from the slot
    // without going through the MethodInfo.
    vtable[i].code = method != nullptr ? method->methodPointer : nullptr;
  }
  klass->virtualTableCount = def->virtualTableCount;
  klass->vtable = vtable;
}

// Runs the whole set-up of one class; the caller must hold the set-up mutex. It calls itself for
// the classes this one depends on.
void Class::SetupClassLocked(TravikClass* klass) {
  // The in-progress test ends cycles: if setting up A leads to B and B leads back to A, the inner
  // call returns and B uses A in its unfinished state.
  if (TravikClassHasBit(klass, kTravikClassInitialized) || IsInProgress(klass)) return;
  InProgressEntry entry(klass);
  SetBit(klass, kTravikClassInitPending);
  if (klass->genericClass != nullptr) {
    TravikClass* definition = GenericClass::GetDefinition(klass->genericClass);
    // The definition comes first, since the instance's methods and parent are derived from it.
    SetupClassLocked(definition);
    // An open parent (Base<T>) is named by the definition and inflated with the instance's arguments.
    const TravikType* parent = MetadataCache::GetTypeFromIndex(definition->typeDefinition->parentIndex);
    // GetClass has already set a non-generic parent. One that is still null is generic: for D<T> :
    // Base<T>, the instance D<Int32> gets Base<Int32> here. This must precede the parent's set-up
    // below.
    if (klass->parent == nullptr && parent != nullptr) klass->parent = Inflated(parent, klass);
  }
  if (klass->rank != 0) SetupClassLocked(klass->elementClass);
  SetupInterfaces(klass);
  // The parent is set up before the class's own hierarchy, table and fields, so these steps find
  // its data in place.
  if (klass->parent != nullptr) SetupClassLocked(klass->parent);
  SetupMethods(klass);
  SetupTypeHierarchy(klass);
  SetupVTable(klass);
  SetupFieldsLocked(klass);
  // Instances are left out, so their nestedTypes pointer stays null.
  if (klass->genericClass == nullptr && klass->typeDefinition != nullptr && klass->nestedTypeCount != 0 &&
      klass->nestedTypes == nullptr) {
    TravikClass** nested = static_cast<TravikClass**>(Memory::Calloc(klass->nestedTypeCount, sizeof(TravikClass*)));
    for (uint16_t i = 0; i < klass->nestedTypeCount; ++i)
      nested[i] = MetadataCache::GetNestedTypeFromIndex(klass->typeDefinition->nestedTypesStart + i);
    klass->nestedTypes = nested;
  }
  // Recognizes System.Object of the core library. This must follow SetupVTable, whose finished
  // table is searched for the Finalize slot. Other classes set up their parents first, so the slot
  // is normally known by the time a descendant is tested for an override.
  if (klass->parent == nullptr && klass->image == Image::GetCorlib() && strcmp(klass->name, "Object") == 0 &&
      strcmp(klass->namespaceName, "System") == 0) {
    g_ObjectClass = klass;
    for (uint16_t i = 0; i < klass->virtualTableCount; ++i)
      if (klass->vtable[i].method != nullptr && strcmp(klass->vtable[i].method->name, "Finalize") == 0)
        g_FinalizerSlot = i;
  }
  // No object is ever created from an open generic definition, so only other classes get a
  // descriptor.
  if (!TravikClassHasBit(klass, kTravikClassGenericTypeDefinition)) SetupGCDescriptor(klass);
  // The definition lists the types and methods its shared code looks up at run time; here they are
  // resolved with this instance's arguments.
  if (klass->genericClass != nullptr && klass->genericContextData == nullptr) {
    const TravikTypeDefinition* def = GenericClass::GetDefinition(klass->genericClass)->typeDefinition;
    klass->genericContextData = GenericMetadata::InflateRuntimeGenericContext(
        def->genericContextStart, def->genericContextCount, &klass->genericClass->context);
  }
  // One store: every set-up field is written before the bit that lets readers skip the lock. The
  // has-finalizer bit is settled here, from the finished table, before any object of the class exists.
  uint16_t bits = static_cast<uint16_t>((klass->bits & ~(kTravikClassInitPending | kTravikClassHasFinalizer)) |
                                        kTravikClassInitialized);
  // The earlier value of the bit was masked out above, so only the table decides. A class that
  // merely inherits Object's Finalize ends up without it; one whose parent overrides Finalize gets
  // it, even if it declares none itself.
  if (OverridesFinalize(klass)) bits |= kTravikClassHasFinalizer;
  __atomic_store_n(&klass->bits, bits, __ATOMIC_RELEASE);
}

void Class::Init(TravikClass* klass) {
  if (TravikClassHasBit(klass, kTravikClassInitialized)) return;
  os::NativeMutexLock lock(SetupMutex());
  // No second test is needed here, because SetupClassLocked checks the initialized bit again under
  // the lock.
  SetupClassLocked(klass);
}

const MethodInfo* Class::GetFinalizer(TravikClass* klass) {
  // The bit is only final after set-up: before that it may be a copy from the generic definition.
  Init(klass);
  if (!TravikClassHasBit(klass, kTravikClassHasFinalizer) || g_FinalizerSlot < 0 ||
      static_cast<uint32_t>(g_FinalizerSlot) >= klass->virtualTableCount)
    return nullptr;
  return klass->vtable[g_FinalizerSlot].method;
}

const MethodInfo* Class::GetMethodFromNameFlags(TravikClass* klass, const char* name, int parameterCount,
                                                uint16_t flags) {
  // Whole set-up, not just the methods: it also fills in a generic instance's parent, which
  // GetClass may have left null, so that the walk below reaches inherited methods.
  Init(klass);
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupMethods(k);
    const MethodInfo** methods = __atomic_load_n(&k->methods, __ATOMIC_ACQUIRE);
    if (methods == nullptr) continue;
    for (uint16_t i = 0; i < k->methodCount; ++i) {
      const MethodInfo* m = methods[i];
      if (m == nullptr || strcmp(m->name, name) != 0) continue;
      // A negative count accepts any number of parameters.
      if (parameterCount >= 0 && m->parameterCount != parameterCount) continue;
      // All requested bits must be present, extra ones do not matter: a request for 0x0010 accepts
      // flags 0x0016, and a request for 0 accepts every method.
      if ((m->flags & flags) == flags) return m;
    }
  }
  return nullptr;
}

FieldInfo* Class::GetFieldFromName(TravikClass* klass, const char* name) {
  // Starts at the class itself, so a field that hides a parent's field of the same name is the one
  // found.
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupFields(k);
    FieldInfo* fields = __atomic_load_n(&k->fields, __ATOMIC_ACQUIRE);
    // A class without fields does not end the search; its parents may still have the name.
    if (fields == nullptr) continue;
    for (uint16_t i = 0; i < k->fieldCount; ++i)
      if (strcmp(fields[i].name, name) == 0) return &fields[i];
  }
  return nullptr;
}

const MethodInfo* Class::GetMethodFromName(TravikClass* klass, const char* name, int parameterCount) {
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupMethods(k);
    const MethodInfo** methods = __atomic_load_n(&k->methods, __ATOMIC_ACQUIRE);
    if (methods == nullptr) continue;
    // Methods are tried in declaration order, so with a negative count the first overload of the
    // name wins.
    for (uint16_t i = 0; i < k->methodCount; ++i)
      if (strcmp(methods[i]->name, name) == 0 && (parameterCount < 0 || methods[i]->parameterCount == parameterCount))
        return methods[i];
  }
  return nullptr;
}

// An unknown definition answers false: only making the instance's class raises.
bool GenericClass::IsValueType(const TravikGenericClass* genericClass) {
  // The definition already knows whether it is a value type, so the instance's class does not have
  // to be made just to ask.
  const TravikClass* definition = GetDefinition(genericClass);
  return definition != nullptr && (definition->bits & kTravikClassValueType) != 0;
}

bool GenericClass::IsEnum(const TravikGenericClass* genericClass) {
  const TravikClass* definition = GetDefinition(genericClass);
  return definition != nullptr && (definition->bits & kTravikClassEnum) != 0;
}

TravikClass* Class::GetGenericTypeDefinition(const TravikGenericClass* genericClass) {
  return GenericClass::GetDefinition(genericClass);
}

TravikClass* GenericContainer::GetDeclaringType(const TravikGenericContainer* container) {
  // ownerIndex has two meanings: a method definition index when isMethod is set, otherwise a type
  // definition index. A method's container therefore takes one more step, to the type that
  // declares the method.
  if (container->isMethod) {
    const TravikMethodDefinition* method = MetadataCache::GetMethodDefinitionFromIndex(container->ownerIndex);
    return MetadataCache::GetClassFromTypeDefinitionIndex(method->declaringType);
  }
  return MetadataCache::GetClassFromTypeDefinitionIndex(container->ownerIndex);
}

const TravikGenericParameter* GenericContainer::GetGenericParameter(const TravikGenericContainer* container,
                                                                    int32_t index) {
  // Parameters of one container lie next to each other: start 12 and index 1 give parameter 13.
  // The index counts from zero and is not checked against the container's size.
  return MetadataCache::GetGenericParameterFromIndex(container->genericParameterStart + index);
}

const TravikGenericContainer* Class::GetGenericContainer(const TravikClass* klass) {
  return MetadataCache::GetGenericContainerFromIndex(klass->genericContainerIndex);
}

const TravikType* Class::GetElementType(const TravikClass* klass) {
  // A class that is its own element class has no separate element type. For an instance of
  // Nullable`1 over Int32, GetClass stored Int32 as the element class, so Int32's type is
  // returned.
  return klass->elementClass == klass || klass->elementClass == nullptr ? nullptr : klass->elementClass->byValueType;
}

bool Class::HasAttribute(const TravikClass* klass, const TravikClass* attributeClass) {
  return Reflection::ClassHasAttribute(klass, const_cast<TravikClass*>(attributeClass));
}

void Class::GetNestedTypes(const TravikClass* klass, std::vector<TravikClass*>* nested) {
  const TravikTypeDefinition* def = klass->typeDefinition;
  if (def == nullptr) return;
  // Reads the metadata directly, so the class needs no set-up first. Results are added to whatever
  // the vector already holds.
  for (uint16_t i = 0; i < def->nestedTypeCount; ++i)
    nested->push_back(MetadataCache::GetNestedTypeFromIndex(def->nestedTypesStart + i));
}

const MethodInfo* Class::GetCCtor(TravikClass* klass) {
  // The class's own initializer is found before one of a parent.
  for (TravikClass* k = klass; k != nullptr; k = k->parent) {
    SetupMethods(k);
    const MethodInfo** methods = __atomic_load_n(&k->methods, __ATOMIC_ACQUIRE);
    if (methods == nullptr) continue;
    for (uint16_t i = 0; i < k->methodCount; ++i)
      if ((methods[i]->flags & 0x0800) != 0 && strcmp(methods[i]->name, ".cctor") == 0) return methods[i];
  }
  return nullptr;
}

TravikClass* GenericClass::GetDefinition(const TravikGenericClass* genericClass) {
  return MetadataCache::GetClassFromTypeDefinitionIndex(genericClass->typeDefinitionIndex);
}

// Makes the instance's class at most once per generic class record. Only what can be copied from
// the definition is filled in here; methods, interfaces, fields and the table wait for the set-up
// steps.
TravikClass* GenericClass::GetClass(TravikGenericClass* genericClass) {
  TravikClass* cached = __atomic_load_n(&genericClass->cachedClass, __ATOMIC_ACQUIRE);
  if (cached != nullptr) return cached;
  os::NativeMutexLock lock(Class::SetupMutex());
  // Another thread may have stored the class while this one waited for the mutex.
  cached = __atomic_load_n(&genericClass->cachedClass, __ATOMIC_ACQUIRE);
  if (cached != nullptr) return cached;
  TravikClass* definition = GetDefinition(genericClass);
  // The definition is dereferenced from here on, so this call must not return.
  if (definition == nullptr) Exception::RaiseMaxGenericNestingException();
  TravikClass* klass = static_cast<TravikClass*>(utils::Memory::Calloc(1, sizeof(TravikClass)));
  klass->image = definition->image;
  klass->name = definition->name;
  klass->namespaceName = definition->namespaceName;
  klass->flags = definition->flags;
  klass->customAttributeIndex = definition->customAttributeIndex;
  klass->token = definition->token;
  // Only the counts are copied. The matching arrays stay null from Calloc, which is how the set-up
  // steps know they still have work to do.
  klass->methodCount = definition->methodCount;
  klass->propertyCount = definition->propertyCount;
  klass->fieldCount = definition->fieldCount;
  klass->eventCount = definition->eventCount;
  klass->interfaceCount = definition->interfaceCount;
  klass->genericClass = genericClass;
  klass->genericContainerIndex = -1;
  TravikType* byval = static_cast<TravikType*>(utils::Memory::Calloc(2, sizeof(TravikType)));
  byval[0].data.genericClass = genericClass;
  byval[0].bits = static_cast<uint32_t>(kTravikTypeGenericInst) << 16;
  byval[1] = byval[0];
  byval[1].bits |= kTravikTypeByRefBit;
  klass->byValueType = &byval[0];
  klass->byReferenceType = &byval[1];
  // Neither the initialized bit nor the generic-definition bit is taken over: the instance needs
  // its own set-up and is no longer an open definition.
  klass->bits = definition->bits & (kTravikClassEnum | kTravikClassValueType | kTravikClassHasStaticConstructor |
                                    kTravikClassHasFinalizer);
  // The class stands for itself by default; nullable and enum instances replace both pointers at
  // the end.
  klass->elementClass = klass;
  klass->castTargetClass = klass;
  klass->threadStaticFieldsOffset = -1;
  klass->nativeSize = -1;
  // Stored before the parent, declaring type and argument are resolved. If one of those lookups
  // leads back to this generic class on the same thread, it finds this record instead of making a
  // second one or recursing without end.
  __atomic_store_n(&genericClass->cachedClass, klass, __ATOMIC_RELEASE);
  // The parent is taken as declared when it is closed; an open parent (Base<T>) waits for inflation.
  const TravikTypeDefinition* def = definition->typeDefinition;
  const TravikType* parent = MetadataCache::GetTypeFromIndex(def->parentIndex);
  // A generic parent stays null here, and SetupClassLocked fills it in later.
  if (parent != nullptr && TravikTypeKind(parent) != kTravikTypeGenericInst) klass->parent = Class::FromType(parent);
  // Likewise the declaring class: a nested type of a generic type is itself generic over the outer
  // arguments, so only a non-generic declaring type is taken before inflation exists.
  const TravikType* declaring = MetadataCache::GetTypeFromIndex(def->declaringTypeIndex);
  if (declaring != nullptr && TravikTypeKind(declaring) != kTravikTypeGenericInst)
    klass->declaringType = Class::FromType(declaring);
  if (strcmp(klass->name, "Nullable`1") == 0 && genericClass->context.classInstantiation != nullptr &&
      genericClass->context.classInstantiation->argumentCount == 1) {
    // A nullable stands for its argument in element and cast checks, so both pointers name the
    // wrapped type, such as Int32.
    TravikClass* argument = Class::FromType(genericClass->context.classInstantiation->arguments[0]);
    if (argument != nullptr) {
      klass->elementClass = argument;
      klass->castTargetClass = argument;
    }
  } else if (definition->bits & kTravikClassEnum) {
    // An enum nested in a generic type is an instance too. Its underlying type does not depend on
    // the arguments, so the definition's element class is used.
    klass->elementClass = definition->elementClass;
    klass->castTargetClass = definition->elementClass;
  }
  return klass;
}

}  // namespace vm
}  // namespace travik
