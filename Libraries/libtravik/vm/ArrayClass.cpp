// Array classes: one per element class and shape, made on first request under the class set-up mutex.
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/GenericClass.h"
#include "vm/GenericMetadata.h"
#include "vm/GenericMethod.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"

namespace travik {
namespace vm {

namespace {

using utils::Memory;

// (element class, rank, bounded) -> array class; read and written under the class set-up mutex.
std::map<std::tuple<const TravikClass*, uint32_t, bool>, TravikClass*>& ArrayClasses() {
  // Allocated once and never deleted, so no static destructor runs on the map at exit and the
  // class pointers in it stay reachable.
  static auto* classes = new std::map<std::tuple<const TravikClass*, uint32_t, bool>, TravikClass*>();
  return *classes;
}

TravikClass* Corlib(const char* name) { return Image::ClassFromName(Image::GetCorlib(), "System", name); }

// A core class from the start-up table, or by name when the table is not filled (metadata loaded without
// the whole start); null types when the core library lacks it.
const TravikType* CoreType(TravikClass* fromTable, const char* name) {
  TravikClass* klass = fromTable != nullptr ? fromTable : Corlib(name);
  return klass != nullptr ? klass->byValueType : nullptr;
}

// A generic instance does not show in its type kind whether it is a value or a reference, so its
// class is resolved: List<int> gives true, Nullable<int> false. Kinds not listed, such as pointers
// and generic parameters, give false.
bool IsReferenceType(const TravikType* type) {
  switch (TravikTypeKind(type)) {
    case kTravikTypeString: case kTravikTypeClass: case kTravikTypeArray: case kTravikTypeObject:
    case kTravikTypeSzArray:
      return true;
    case kTravikTypeGenericInst:
      return (Class::FromType(type)->bits & kTravikClassValueType) == 0;
    default:
      return false;
  }
}

// Arrays of integers of one width share a cast class, so int[] and uint[] are assignable both ways.
TravikClass* ReducedCastClass(TravikClass* element) {
  // An enum is first replaced by its elementClass, so an enum over UInt32 ends up with Int32, the
  // same cast class as int[] and uint[].
  TravikClass* cast = (element->bits & kTravikClassEnum) ? element->elementClass : element;
  // Only the core library's own System types are reduced; a type called UInt32 in another image or
  // namespace keeps itself as cast class.
  if (cast->image != Image::GetCorlib() || strcmp(cast->namespaceName, "System") != 0) return cast;
  static const struct {
    const char* from;
    const char* to;
  } kReductions[] = {{"SByte", "Byte"},  {"UInt16", "Int16"}, {"UInt32", "Int32"},
                     {"UInt64", "Int64"}, {"IntPtr", "Int64"}, {"UIntPtr", "Int64"}};
  // One pass is enough, because no target name in the table is also a source name. If the core
  // library lacks the target, the class stays unreduced.
  for (const auto& reduction : kReductions) {
    if (strcmp(cast->name, reduction.from) != 0) continue;
    TravikClass* to = Corlib(reduction.to);
    return to != nullptr ? to : cast;
  }
  return cast;
}

// The three generic collection interface definitions a vector takes, in interface-offset order: IList,
// ICollection, IEnumerable. A vector takes none when the core library lacks any of them.
TravikClass* CollectionInterface(int which) {
  switch (which) {
    case 0: return g_CoreClasses.genericIListClass;
    case 1: return g_CoreClasses.genericICollectionClass;
    default: return g_CoreClasses.genericIEnumerableClass;
  }
}

// All or nothing: code that runs after a true result dereferences all three definitions without
// checking them again.
bool HasCollectionInterfaces() {
  return CollectionInterface(0) != nullptr && CollectionInterface(1) != nullptr && CollectionInterface(2) != nullptr;
}

}  // namespace

TravikClass* Class::GetArrayClass(TravikClass* elementClass, uint32_t rank) {
  return GetBoundedArrayClass(elementClass, rank, false);
}

// Rank 0 or 1 without `bounded` gives the vector, such as Int32[]. Rank 1 with `bounded` gives the
// separate class Int32[*], and rank 2 or more is a general array either way. The result is null
// when the core library has neither Array nor Object, so callers must allow for that.
TravikClass* Class::GetBoundedArrayClass(TravikClass* elementClass, uint32_t rank, bool bounded) {
  const bool vector = rank < 2 && !bounded;
  if (rank == 0) rank = 1;
  // Held from the lookup to the insertion, so two threads asking for the same shape get the same
  // class pointer instead of building two classes.
  os::NativeMutexLock lock(SetupMutex());
  // The last part is false for vectors only. For rank 2 and above it is true whatever `bounded`
  // says, so both ways of asking for Int32[,] find one entry.
  const auto key = std::make_tuple(static_cast<const TravikClass*>(elementClass), rank, vector ? false : true);
  auto found = ArrayClasses().find(key);
  if (found != ArrayClasses().end()) return found->second;
  TravikClass* arrayBase = Corlib("Array");
  if (arrayBase == nullptr) arrayBase = Corlib("Object");
  // A metadata file whose core library names neither class has nothing an array could derive from.
  if (arrayBase == nullptr) return nullptr;
  Init(arrayBase);
  // The element's fields are laid out before its size and reference bit are read below, since for
  // a struct both depend on the fields.
  SetupFields(elementClass);

  TravikClass* klass = static_cast<TravikClass*>(Memory::Calloc(1, sizeof(TravikClass)));
  klass->image = elementClass->image;
  klass->namespaceName = elementClass->namespaceName;
  // Rank 3 over Int32 gives "Int32[,,]", with rank - 1 commas; the star appears only for a bounded
  // rank-1 array.
  const std::string name = std::string(elementClass->name) + "[" + std::string(rank - 1, ',') +
                           (rank < 2 && bounded ? "*" : "") + "]";
  // The class keeps this pointer for good, so the name is copied out of the local string. The
  // extra zeroed byte is its terminator.
  char* stored = static_cast<char*>(Memory::Calloc(name.size() + 1, 1));
  memcpy(stored, name.c_str(), name.size());
  klass->name = stored;
  klass->parent = arrayBase;
  klass->flags = 0x2101;
  klass->rank = static_cast<uint8_t>(rank);
  klass->instanceSize = static_cast<uint32_t>(sizeof(TravikArray));
  klass->allocationSize = klass->instanceSize;
  const int32_t elementSize = GetValueSize(elementClass);
  // A size of zero or less is stored as 0, so a negative result cannot turn into a huge unsigned
  // element size.
  klass->elementSize = elementSize > 0 ? static_cast<uint32_t>(elementSize) : 0;
  klass->threadStaticFieldsOffset = -1;
  klass->nativeSize = -1;
  // A struct that merely contains a reference counts too. Array allocation reads this bit to
  // choose storage, and elements wrongly marked as free of references would go into memory the
  // collector does not scan.
  const bool references = IsReferenceType(elementClass->byValueType) || (elementClass->bits & kTravikClassHasReferences);
  klass->bits = references ? kTravikClassHasReferences : 0;
  klass->elementClass = elementClass;
  klass->castTargetClass = ReducedCastClass(elementClass);

  // Both types share one zeroed block and describe the same shape; the second differs only in its
  // by-reference bit.
  TravikType* types = static_cast<TravikType*>(Memory::Calloc(2, sizeof(TravikType)));
  if (vector) {
    types[0].data.type = elementClass->byValueType;
    types[0].bits = static_cast<uint32_t>(kTravikTypeSzArray) << 16;
  } else {
    TravikArrayType* shape = static_cast<TravikArrayType*>(Memory::Calloc(1, sizeof(TravikArrayType)));
    shape->elementType = elementClass->byValueType;
    shape->rank = static_cast<uint8_t>(rank);
    types[0].data.array = shape;
    types[0].bits = static_cast<uint32_t>(kTravikTypeArray) << 16;
  }
  types[1] = types[0];
  types[1].bits |= kTravikTypeByRefBit;
  klass->byValueType = &types[0];
  klass->byReferenceType = &types[1];
  // Only the count is set here, while the interface array stays null. That pair of values is what
  // tells SetupArrayInterfaces there is work to do; general arrays keep 0 and are skipped there.
  if (vector && HasCollectionInterfaces()) klass->interfaceCount = 3;
  // Entered only when every field above is filled, so a later lookup cannot return a half-built
  // class.
  ArrayClasses().emplace(key, klass);
  return klass;
}

// Goes from the argument list to its shared instantiation record, then to the generic class
// record, then to the class: the IList definition with the argument string leads to IList<string>.
TravikClass* Class::GetGenericInstance(TravikClass* definition, const TravikType* const* arguments, uint32_t count) {
  const TravikGenericInst* inst = MetadataCache::GetGenericInst(arguments, count);
  TravikGenericClass* record = GenericMetadata::GetGenericClass(MetadataCache::GetIndexForTypeDefinition(definition), inst);
  return GenericClass::GetClass(record);
}

namespace {

bool IsVector(const TravikClass* klass) { return TravikTypeKind(klass->byValueType) == kTravikTypeSzArray; }

// One "InternalArray__" method of System.Array, the interface method it stands in for, and the name the
// array's synthesised method takes.
struct InternalArrayMethod {
  std::string fullName;
  const MethodInfo* arrayMethod;
  const MethodInfo* interfaceMethod;
};

// Built once, under the class set-up mutex, from System.Array's methods in method-table order.
std::vector<InternalArrayMethod>& InternalArrayMethods() {
  static auto* methods = new std::vector<InternalArrayMethod>();
  return *methods;
}

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// The last method of the interface definition with that name: overloads resolve to the one declared last.
const MethodInfo* LastMethodNamed(TravikClass* definition, const char* name) {
  // The methods array is read just below, so it has to be set up first. With no match the result
  // is null, and SetupArrayMethods then skips that entry.
  Class::SetupMethods(definition);
  const MethodInfo* found = nullptr;
  for (uint16_t i = 0; i < definition->methodCount; ++i)
    if (strcmp(definition->methods[i]->name, name) == 0) found = definition->methods[i];
  return found;
}

// The prefix decides the interface and the rest of the name is the interface method.
// "InternalArray__ICollection_get_Count" becomes
// "System.Collections.Generic.ICollection`1.get_Count", while "InternalArray__get_Item" has no
// interface part and goes to IList. A list that already has entries is left alone, so the work is
// not repeated for each array class.
void BuildInternalArrayMethods(TravikClass* arrayBase) {
  std::vector<InternalArrayMethod>& list = InternalArrayMethods();
  if (!list.empty()) return;
  list.reserve(13);
  Class::SetupMethods(arrayBase);
  static const char kPrefix[] = "InternalArray__";
  static const char kCollection[] = "InternalArray__ICollection_";
  static const char kEnumerable[] = "InternalArray__IEnumerable_";
  for (uint16_t i = 0; i < arrayBase->methodCount; ++i) {
    const MethodInfo* method = arrayBase->methods[i];
    if (!StartsWith(method->name, kPrefix)) continue;
    TravikClass* definition;
    const char* shortName;
    const char* format;
    // The longer prefixes must be tested before the fallback, because they also begin with the
    // plain one and would otherwise be taken for IList methods.
    if (StartsWith(method->name, kCollection)) {
      definition = CollectionInterface(1);
      shortName = method->name + strlen(kCollection);
      format = "System.Collections.Generic.ICollection`1.";
    } else if (StartsWith(method->name, kEnumerable)) {
      definition = CollectionInterface(2);
      shortName = method->name + strlen(kEnumerable);
      format = "System.Collections.Generic.IEnumerable`1.";
    } else {
      definition = CollectionInterface(0);
      shortName = method->name + strlen(kPrefix);
      format = "System.Collections.Generic.IList`1.";
    }
    list.push_back(InternalArrayMethod{std::string(format) + shortName, method, LastMethodNamed(definition, shortName)});
  }
}

char* CopyText(const std::string& text) {
  char* stored = static_cast<char*>(Memory::Calloc(text.size() + 1, 1));
  memcpy(stored, text.c_str(), text.size());
  return stored;
}

}  // namespace

// Walks from the element class up its parents, adding each class followed by its interfaces;
// string[] gives String, String's interfaces, then Object and any of its own. Duplicates are kept,
// so an interface listed on both a class and its parent appears twice. For arrays other than
// vectors the list is left empty.
void Class::CollectArrayElementClasses(TravikClass* arrayClass, std::vector<TravikClass*>* classes) {
  classes->clear();
  if (!IsVector(arrayClass)) return;
  TravikClass* valueType = g_CoreClasses.valueTypeClass != nullptr ? g_CoreClasses.valueTypeClass : Corlib("ValueType");
  TravikClass* enumClass = g_CoreClasses.enumClass != nullptr ? g_CoreClasses.enumClass : Corlib("Enum");
  for (TravikClass* c = arrayClass->elementClass; c != nullptr;) {
    classes->push_back(c);
    SetupInterfaces(c);
    for (uint16_t i = 0; i < c->interfaceCount && c->interfaces != nullptr; ++i) classes->push_back(c->interfaces[i]);
    c = c->parent;
    // Tested on parents only, after the element itself was added: int[] keeps Int32 and its
    // interfaces but stops before ValueType.
    if (c == nullptr || (c->bits & kTravikClassValueType) || c == valueType || c == enumClass) break;
  }
}

// Fills the three interfaces promised by interfaceCount, so string[] gets IList<string>,
// ICollection<string> and IEnumerable<string>. A second call returns at once.
void Class::SetupArrayInterfaces(TravikClass* klass) {
  if (klass->interfaces != nullptr || klass->interfaceCount == 0) return;
  const TravikType* argument = klass->elementClass->byValueType;
  TravikClass** interfaces = static_cast<TravikClass**>(Memory::Calloc(3, sizeof(TravikClass*)));
  for (int i = 0; i < 3; ++i) interfaces[i] = GetGenericInstance(CollectionInterface(i), &argument, 1);
  // The release store comes after all three entries are written, so a thread that loads the
  // pointer with acquire ordering finds them filled.
  __atomic_store_n(&klass->interfaces, interfaces, __ATOMIC_RELEASE);
}

// Works out again what was derived when the class was made, from the element's present state. The
// reference bit is only ever added here, never cleared.
void Class::SetupArrayElementInfo(TravikClass* klass) {
  TravikClass* element = klass->elementClass;
  klass->castTargetClass = ReducedCastClass(element);
  // Atomic: Init's check for the initialised bit reads the same word without the set-up lock.
  if (IsReferenceType(element->byValueType) || (element->bits & kTravikClassHasReferences))
    __atomic_fetch_or(&klass->bits, kTravikClassHasReferences, __ATOMIC_RELAXED);
}

// The interface offsets and virtual table of System.Array come first; a vector adds, for each element
// class X, the blocks of IList<X>, ICollection<X> and IEnumerable<X>, filled by SetupArrayMethods. The
// methods array is written last and marks the whole step done.
void Class::SetupArrayVTable(TravikClass* klass) {
  if (klass->methods != nullptr) return;
  SetupArrayElementInfo(klass);
  TravikClass* base = klass->parent;
  std::vector<TravikClass*> elements;
  if (HasCollectionInterfaces()) CollectArrayElementClasses(klass, &elements);
  uint32_t blockSize = 0;
  uint32_t sizes[3] = {0, 0, 0};
  if (!elements.empty())
    for (int i = 0; i < 3; ++i) {
      // Each interface method takes one slot, so the method count is the size of that interface's
      // block.
      sizes[i] = CollectionInterface(i)->methodCount;
      blockSize += sizes[i];
    }

  const uint32_t offsetCount = base->interfaceOffsetCount + 3u * static_cast<uint32_t>(elements.size());
  if (offsetCount != 0 && klass->interfaceOffsets == nullptr) {
    TravikInterfaceOffset* offsets =
        static_cast<TravikInterfaceOffset*>(Memory::Calloc(offsetCount, sizeof(TravikInterfaceOffset)));
    if (base->interfaceOffsetCount != 0)
      memcpy(offsets, base->interfaceOffsets, base->interfaceOffsetCount * sizeof(TravikInterfaceOffset));
    uint32_t next = base->interfaceOffsetCount;
    // With 10 slots in the base and blocks of 5, 7 and 1, the first element class gets offsets 10,
    // 15 and 22, and the second starts at 23. Two element classes thus need 10 + 2 * 13 = 36
    // slots.
    int32_t slot = base->virtualTableCount;
    for (TravikClass* element : elements) {
      const TravikType* argument = element->byValueType;
      for (int i = 0; i < 3; ++i) {
        offsets[next].interfaceType = GetGenericInstance(CollectionInterface(i), &argument, 1);
        offsets[next].offset = slot;
        slot += static_cast<int32_t>(sizes[i]);
        ++next;
      }
    }
    klass->interfaceOffsets = offsets;
    klass->interfaceOffsetCount = static_cast<uint16_t>(offsetCount);
  }

  // The count covers the added blocks too, so that a virtual-method lookup through an array's collection
  // interface stays inside the table it checks against.
  const uint32_t slotCount = base->virtualTableCount + static_cast<uint32_t>(elements.size()) * blockSize;
  if (slotCount != 0 && klass->vtable == nullptr) {
    TravikVirtualTableSlot* vtable =
        static_cast<TravikVirtualTableSlot*>(Memory::Calloc(slotCount, sizeof(TravikVirtualTableSlot)));
    // The inherited slots keep their positions at the front, so the offsets copied from the base
    // stay valid for this table.
    if (base->virtualTableCount != 0)
      memcpy(vtable, base->vtable, base->virtualTableCount * sizeof(TravikVirtualTableSlot));
    klass->vtable = vtable;
    klass->virtualTableCount = static_cast<uint16_t>(slotCount);
  }
  // Has to come after both steps above, since it reads the interface offsets and writes into the
  // new table.
  SetupArrayMethods(klass);
}

// Builds a method whose first `parameterCount` parameters are Int32, followed by
// `lastParameterType` if that is not null: Set on a rank-2 array takes two indices and the
// element, three in all. The name pointer is stored, not copied, so it must outlive the method;
// the callers here pass literals.
MethodInfo* Class::NewArrayMethod(TravikClass* klass, const char* name, const TravikType* returnType,
                                  uint32_t parameterCount, const TravikType* lastParameterType) {
  MethodInfo* method = static_cast<MethodInfo*>(Memory::Calloc(1, sizeof(MethodInfo)));
  const bool constructor = strcmp(name, ".ctor") == 0;
  method->name = name;
  method->klass = klass;
  method->returnType = returnType;
  method->flags = constructor ? 0x1806 : 0x0006;
  method->implementationFlags = constructor ? 0x1000 : 0x1003;
  method->slot = 0xFFFF;
  const uint32_t total = parameterCount + (lastParameterType != nullptr ? 1 : 0);
  method->parameterCount = static_cast<uint8_t>(total);
  if (total != 0) {
    ParameterInfo* parameters = static_cast<ParameterInfo*>(Memory::Calloc(total, sizeof(ParameterInfo)));
    for (uint32_t i = 0; i < total; ++i) {
      parameters[i].position = static_cast<int32_t>(i);
      parameters[i].parameterType = i < parameterCount ? CoreType(g_CoreClasses.int32Class, "Int32") : lastParameterType;
    }
    method->parameters = parameters;
  }
  return method;
}

void Class::SetupArrayMethods(TravikClass* klass) {
  if (klass->methods != nullptr) return;
  TravikClass* element = klass->elementClass;
  const uint32_t rank = klass->rank;
  const TravikType* voidType = CoreType(g_CoreClasses.voidClass, "Void");
  std::vector<const MethodInfo*> methods;
  methods.push_back(NewArrayMethod(klass, ".ctor", voidType, rank, nullptr));
  // Arrays of rank 2 and up also have a constructor taking a lower bound and a length for each
  // dimension, so rank 2 has one with two parameters and one with four.
  if (rank > 1) methods.push_back(NewArrayMethod(klass, ".ctor", voidType, 2 * rank, nullptr));
  methods.push_back(NewArrayMethod(klass, "Set", voidType, rank, element->byValueType));
  methods.push_back(NewArrayMethod(klass, "Address", element->byReferenceType, rank, nullptr));
  methods.push_back(NewArrayMethod(klass, "Get", element->byValueType, rank, nullptr));

  if (HasCollectionInterfaces()) BuildInternalArrayMethods(klass->parent);
  for (uint16_t o = 0; o < klass->interfaceOffsetCount; ++o) {
    const TravikInterfaceOffset& entry = klass->interfaceOffsets[o];
    const TravikGenericClass* generic = entry.interfaceType->genericClass;
    // Entries inherited from the base may be plain interfaces, which have no generic arguments to
    // match on.
    if (generic == nullptr) continue;
    const TravikClass* definition = GenericClass::GetDefinition(generic);
    const TravikGenericInst* arguments = generic->context.classInstantiation;
    for (const InternalArrayMethod& internal : InternalArrayMethods()) {
      if (internal.interfaceMethod == nullptr || internal.interfaceMethod->klass != definition) continue;
      MethodInfo* method = static_cast<MethodInfo*>(Memory::Calloc(1, sizeof(MethodInfo)));
      method->name = CopyText(internal.fullName);
      method->klass = klass;
      const MethodInfo* source = internal.arrayMethod;
      // A generic source method is instantiated over the interface's own type argument, so the
      // block for IList<string> gets code for string and the one for IList<object> gets code for
      // object.
      if (source->bits & 1) {
        const TravikGenericMethod* instance = MetadataCache::GetGenericMethod(
            source, nullptr, MetadataCache::GetGenericInst(arguments->arguments, arguments->argumentCount));
        source = GenericMethod::GetMethod(instance);
        method->bits = 2;
        method->genericMethod = instance;
        method->genericContextData = source != nullptr ? source->genericContextData : nullptr;
      }
      if (source == nullptr) continue;
      method->flags = source->flags;
      method->implementationFlags = source->implementationFlags;
      method->slot = source->slot;
      method->parameterCount = source->parameterCount;
      method->parameters = source->parameters;
      method->returnType = source->returnType;
      // The array's method takes over the source's code pointer and invoker, so a call through the
      // collection interface runs System.Array's implementation.
      method->methodPointer = source->methodPointer;
      method->invoker = source->invoker;
      methods.push_back(method);
      // The block's start plus the method's slot within the interface: offset 15 and slot 2 give
      // table slot 17. An index beyond the table is not written, though the method stays in the
      // list.
      const uint32_t index = static_cast<uint32_t>(entry.offset) + internal.interfaceMethod->slot;
      if (index < klass->virtualTableCount) {
        klass->vtable[index].code = method->methodPointer;
        klass->vtable[index].method = method;
      }
    }
  }
  const MethodInfo** stored = static_cast<const MethodInfo**>(Memory::Calloc(methods.size(), sizeof(MethodInfo*)));
  memcpy(stored, methods.data(), methods.size() * sizeof(MethodInfo*));
  klass->methodCount = static_cast<uint16_t>(methods.size());
  // The count and table entries are written before this release store, so a thread that sees the
  // pointer with acquire ordering sees them as well. The pointer is never null here, as at least
  // four methods were added.
  __atomic_store_n(&klass->methods, stored, __ATOMIC_RELEASE);
}

}  // namespace vm
}  // namespace travik
