#pragma once
#include <cstddef>
#include <cstdint>

#include "TravikRecords.h"
#include "vm/String.h"

namespace travik {
namespace vm {

// The operations on managed objects that generated code calls on almost every line. Objects live in the
// collector's heap, which never moves them. The fast paths take no lock.
class Object {
 public:
  // Zeroed fields, finalizer registered when the class has one, the static constructor run.
  static TravikObject* New(TravikClass* klass);
  // The same as New; runtime start-up makes the domain's two managed objects through it.
  static TravikObject* NewInternal(TravikClass* klass);
  // The allocation primitives the array and string operations build on; `size` includes the header.
  static TravikObject* AllocateScanned(size_t size, TravikClass* klass);
  // Class stored and monitor null; the caller clears or fills the rest.
  static TravikObject* AllocatePtrFree(size_t size, TravikClass* klass);
  static TravikObject* AllocateTyped(size_t size, TravikClass* klass);

  static TravikObject* Clone(TravikObject* object);
  // A reference type gives the reference stored at `value`; a Nullable gives null without a value, else
  // its boxed argument; another value type a new object holding a copy of the value, after the class's
  // static constructor has run.
  static TravikObject* Box(TravikClass* klass, const void* value);
  static void* Unbox(TravikObject* object) { return reinterpret_cast<char*>(object) + sizeof(TravikObject); }
  static void NullableInit(void* destination, TravikObject* boxed, TravikClass* nullableClass);
  static TravikClass* GetClass(const TravikObject* object) { return object->klass; }
  // Stable for the object's life: the collector never moves objects.
  static uint32_t GetHash(const TravikObject* object);
  // The object when it is an instance of the class, else null.
  static TravikObject* IsInst(TravikObject* object, TravikClass* klass);
  // The method a virtual call on the object reaches; null for an interface method whose interface the
  // object's class does not implement.
  static const MethodInfo* GetVirtualMethod(const TravikObject* object, const MethodInfo* method);

  // Objects allocated so far; updated without synchronisation, so approximate under concurrent use.
  static uint64_t GetAllocationCount();
};

}  // namespace vm
}  // namespace travik
