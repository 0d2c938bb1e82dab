#pragma once
#include <cstdint>
#include <vector>

#include "TravikRecords.h"
#include "os/NativeMutex.h"
#include "vm/ParsedTypeName.h"

struct TravikGenericParameter;

namespace travik {
namespace vm {

// Class records are made cheaply from the metadata (MetadataCache); everything that needs other classes
// is filled here on demand, once per class, under the one recursive class set-up mutex. A bit or a
// non-null pointer marks each finished step and is read without the lock (acquire) once published
// (release).
class Class {
 public:
  // The recursive class set-up mutex.
  static os::NativeMutex& SetupMutex();

  static TravikClass* FromType(const TravikType* type);
  // The class of a System.Type object: its first field holds the type descriptor.
  static TravikClass* FromSystemType(const TravikObject* typeObject);
  static TravikClass* FromName(const TravikImage* image, const char* namespaceName, const char* name);
  static const TravikImage* GetImage(const TravikClass* klass) { return klass->image; }
  // The definition class of a generic instance.
  static TravikClass* GetGenericTypeDefinition(const TravikGenericClass* genericClass);
  // The nested types of a type definition in declaration order; none for classes made at run time.
  static void GetNestedTypes(const TravikClass* klass, std::vector<TravikClass*>* nested);
  // The method named ".cctor" with the special-name flag, in the class or its parents; null when none.
  static const MethodInfo* GetCCtor(TravikClass* klass);
  // The method in the class's virtual-table entry at System.Object's "Finalize" slot, for classes with the
  // has-finalizer bit; null for every other class.
  static const MethodInfo* GetFinalizer(TravikClass* klass);

  // Whole set-up: returns at once without a lock once the initialized bit is set.
  static void Init(TravikClass* klass);
  // The steps; each is idempotent and takes the mutex itself.
  static void SetupFields(TravikClass* klass);
  static void SetupMethods(TravikClass* klass);
  static void SetupInterfaces(TravikClass* klass);
  static void SetupTypeHierarchy(TravikClass* klass);
  // Property and event records; a generic instance's come from its definition's, with its own methods.
  static void SetupProperties(TravikClass* klass);
  static void SetupEvents(TravikClass* klass);

  // Member enumerators: `iterator` starts at null; each call returns the next member, null past the end.
  // The first call sets the list up.
  static FieldInfo* GetFields(TravikClass* klass, void** iterator);
  static const MethodInfo* GetMethods(TravikClass* klass, void** iterator);
  static const PropertyInfo* GetProperties(TravikClass* klass, void** iterator);
  static const EventInfo* GetEvents(TravikClass* klass, void** iterator);
  static TravikClass* GetInterfaces(TravikClass* klass, void** iterator);
  // Null at once for generic instances: their nested types are not enumerated.
  static TravikClass* GetNestedTypes(TravikClass* klass, void** iterator);

  static FieldInfo* GetFieldFromName(TravikClass* klass, const char* name);  // searches the parents too
  static const MethodInfo* GetMethodFromName(TravikClass* klass, const char* name, int parameterCount);
  // Also requires every bit of `flags` in the method's attribute flags.
  static const MethodInfo* GetMethodFromNameFlags(TravikClass* klass, const char* name, int parameterCount,
                                                  uint16_t flags);
  // Index of the class's first field in the metadata's field section, -1 without one.
  static int32_t FirstFieldIndex(const TravikClass* klass);

  // Arrays: one class per element class and shape, made on first request. A vector (rank 1, not
  // bounded) is named "E[]", a bounded rank-1 array "E[*]", rank 2 "E[,]". Null when the core library
  // has neither System.Array nor System.Object to derive from.
  static TravikClass* GetBoundedArrayClass(TravikClass* elementClass, uint32_t rank, bool bounded);
  static TravikClass* GetArrayClass(TravikClass* elementClass, uint32_t rank);
  // The pointer class of a class, named "E*", made on first request.
  static TravikClass* GetPtrClass(TravikClass* elementClass);
  static TravikClass* FromGenericParameter(const TravikGenericParameter* parameter);
  static uint32_t GetArrayElementSize(const TravikClass* arrayClass) { return arrayClass->elementSize; }
  // The classes whose generic collection interfaces a vector takes: the element class and each of its
  // declared interfaces, then the same for each parent up to the first value type, System.ValueType or
  // System.Enum. Empty for general arrays; a class may appear more than once.
  static void CollectArrayElementClasses(TravikClass* arrayClass, std::vector<TravikClass*>* classes);
  // A parsed type name as a type: the class from the named assembly, else from the calling code's image
  // and then the core library; its generic arguments resolved the same way (a count other than the
  // definition's arity raises System.ArgumentException); then the modifiers. A name that finds nothing
  // raises System.TypeLoadException with `throwOnError`, else gives null.
  static const TravikType* FromParsedTypeName(const ParsedTypeName& info, bool throwOnError, bool ignoreCase);
  static TravikClass* ResolveGenericArguments(TravikClass* klass, const ParsedTypeName& info, bool throwOnError,
                                              bool ignoreCase);
  // Pointer, array (bounded after a bounded mark) and by-reference modifiers in text order; a generic
  // definition left open is instantiated first, without raising.
  static const TravikType* ApplyTypeNameModifiers(TravikClass* klass, const ParsedTypeName& info, bool ignoreCase);
  // The class of a generic definition instantiated with the given type arguments, made on first request.
  static TravikClass* GetGenericInstance(TravikClass* definition, const TravikType* const* arguments, uint32_t count);

  // Plain reads of the class record; no set-up runs.
  static const char* GetName(const TravikClass* klass) { return klass->name; }
  static const char* GetNamespace(const TravikClass* klass) { return klass->namespaceName; }
  static TravikClass* GetParent(const TravikClass* klass) { return klass->parent; }
  static TravikClass* GetDeclaringType(const TravikClass* klass) { return klass->declaringType; }
  static TravikClass* GetElementClass(const TravikClass* klass) { return klass->elementClass; }
  static const TravikType* GetType(const TravikClass* klass) { return klass->byValueType; }
  static uint32_t GetFlags(const TravikClass* klass) { return klass->flags; }
  static bool IsAbstract(const TravikClass* klass) { return (klass->flags & 0x0080) != 0; }
  static bool IsEnum(const TravikClass* klass) { return (klass->bits & kTravikClassEnum) != 0; }
  static bool IsGeneric(const TravikClass* klass) { return (klass->bits & kTravikClassGenericTypeDefinition) != 0; }
  static bool IsInflated(const TravikClass* klass) { return klass->genericClass != nullptr; }
  static uint32_t GetInstanceSize(const TravikClass* klass) { return klass->instanceSize; }
  static uint16_t GetNumFields(const TravikClass* klass) { return klass->fieldCount; }
  static const TravikGenericContainer* GetGenericContainer(const TravikClass* klass);
  // The name of the class's image.
  static const char* GetAssemblyName(const TravikClass* klass) { return klass->image->name; }
  // Null when the element class is the class itself, else the element class's type: an enum's
  // underlying type, an array's element type.
  static const TravikType* GetElementType(const TravikClass* klass);
  // True when one of the class's custom attributes is of the attribute class, derives from it or, for an
  // interface, implements it.
  static bool HasAttribute(const TravikClass* klass, const TravikClass* attributeClass);

  // (instance size minus the header, minimum alignment) of a value-type class; set up first unless its
  // set-up is running.
  static void GetValueSizeAndAlignment(TravikClass* klass, uint32_t* size, uint32_t* alignment);
  // The field's default-value bytes in the metadata and the type they are stored as; null without one.
  static const uint8_t* GetDefaultFieldValue(const FieldInfo* field, const TravikType** type);
  // The classes that have static storage, in the order it was made: roots of the liveness walk.
  static std::vector<TravikClass*> GetStaticFieldClasses();

  // Size of a value of the class's type: 1, 2, 4 or 8 for primitives and references, the unboxed size of
  // a struct, -1 for kinds that have no value.
  static int32_t GetValueSize(TravikClass* klass);

  // Type compatibility: whether a value of class `source` may be stored where `target` is expected.
  static bool IsAssignableFrom(TravikClass* target, TravikClass* source);
  static bool IsSubclassOf(TravikClass* klass, TravikClass* ancestor, bool checkInterfaces);
  static bool HasParent(TravikClass* klass, TravikClass* parent);
  // Inline: every interface call's slot lookup asks.
  static bool IsInterface(const TravikClass* klass) {
    const uint8_t kind = TravikTypeKind(klass->byValueType);
    return (klass->flags & 0x0020) != 0 || kind == kTravikTypeVar || kind == kTravikTypeMVar;
  }
  static bool IsNullable(const TravikClass* klass);
  static TravikClass* GetNullableArgument(const TravikClass* klass);
  static bool IsValueType(const TravikClass* klass) { return (klass->bits & kTravikClassValueType) != 0; }

 private:
  friend class FieldLayout;
  static void SetupClassLocked(TravikClass* klass);
  static void SetupFieldsLocked(TravikClass* klass);
  static void SetupGCDescriptor(TravikClass* klass);
  static void SetupVTable(TravikClass* klass);
  // A vector's interfaces are IList<E>, ICollection<E> and IEnumerable<E>; its interface offsets and
  // virtual table extend System.Array's with one block per element class, whose slots are System.Array's
  // "InternalArray__" methods instantiated for that class.
  static void SetupArrayInterfaces(TravikClass* klass);
  static void SetupArrayElementInfo(TravikClass* klass);
  static void SetupArrayVTable(TravikClass* klass);
  static void SetupArrayMethods(TravikClass* klass);
  static MethodInfo* NewArrayMethod(TravikClass* klass, const char* name, const TravikType* returnType,
                                    uint32_t parameterCount, const TravikType* lastParameterType);
};

}  // namespace vm
}  // namespace travik
