/*
 * Creates, copies, boxes and type-tests managed objects, and finds the target of virtual calls.
 * New sets up the class, picks an allocation primitive by whether instances hold references, then
 * registers the finalizer, tells the profiler and runs the static constructor; Box builds on New,
 * while Clone allocates for itself. The three primitives share one counter and turn a null from
 * the collector into an exception. An instance size includes the TravikObject header, and the
 * value or fields start right behind it.
 */
#include "vm/Object.h"

#include <cstdio>
#include <cstring>

#include "gc/GarbageCollector.h"
#include "metadata/MetadataFileFormat.h"
#include "vm/Class.h"
#include "vm/ComObject.h"
#include "vm/NativeComWrapper.h"
#include "vm/Exception.h"
#include "vm/MetadataCache.h"
#include "vm/Profiler.h"
#include "vm/Runtime.h"

namespace travik {
namespace vm {

namespace {

uint64_t g_AllocationCount = 0;

// A separate load and store instead of an atomic add: two threads that both read 7 both store 8,
// and one allocation goes uncounted. In return the allocation path needs no locked instruction.
void Count() { __atomic_store_n(&g_AllocationCount, __atomic_load_n(&g_AllocationCount, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED); }

// The primitives write to the result at once or hand it on unchecked, so a null has to leave as an
// exception here.
TravikObject* Checked(void* memory) {
  if (memory == nullptr) Exception::RaiseOutOfMemoryException();
  return static_cast<TravikObject*>(memory);
}

// The bytes of a value without its header: with a 16-byte header, an instance size of 24 gives 8.
// The comparison comes first because the unsigned subtraction would wrap to a huge length for a
// smaller instance size.
size_t ValueSize(const TravikClass* klass) {
  return klass->instanceSize > sizeof(TravikObject) ? klass->instanceSize - sizeof(TravikObject) : 0;
}

// By the class's kind: pointer-free memory is not cleared by the collector, so it is cleared here.
TravikObject* AllocateInstance(TravikClass* klass) {
  // At least a whole header, so that the length of the clearing below cannot wrap.
  const size_t size = klass->instanceSize < sizeof(TravikObject) ? sizeof(TravikObject) : klass->instanceSize;
  if ((klass->bits & kTravikClassHasReferences) == 0) {
    TravikObject* object = Object::AllocatePtrFree(size, klass);
    // Starts behind the header: AllocatePtrFree has already stored the class there, and clearing
    // from the start would erase it.
    memset(reinterpret_cast<char*>(object) + sizeof(TravikObject), 0, size - sizeof(TravikObject));
    return object;
  }
  if (klass->collectorDescriptor != nullptr) return Object::AllocateTyped(size, klass);
  return Object::AllocateScanned(size, klass);
}

// Runs on the collector's finalizer thread for an unreachable object whose class has a finalizer.
void RunFinalizer(TravikObject* target) {
  const MethodInfo* finalizer = Class::GetFinalizer(target->klass);
  // A finalizer without code or without an invoker is skipped silently.
  if (finalizer == nullptr || finalizer->methodPointer == nullptr || finalizer->invoker == nullptr) return;
  try {
    finalizer->invoker(finalizer->methodPointer, finalizer, target, nullptr, nullptr);
  } catch (const TravikExceptionWrapper& wrapper) {
    // A throwing finalizer must not end the finalizer thread: the exception is reported and dropped.
    const TravikClass* klass = wrapper.exception->klass;
    std::fprintf(stderr, "Unhandled exception in a finalizer of %s: %s.%s: %s\n", target->klass->name,
                 klass->namespaceName, klass->name, Exception::GetMessageUtf8(wrapper.exception).c_str());
  }
}

}  // namespace

// Writes the class alone. The monitor word and the fields rely on scanned memory arriving cleared,
// unlike pointer-free memory.
TravikObject* Object::AllocateScanned(size_t size, TravikClass* klass) {
  TravikObject* object = Checked(gc::GarbageCollector::AllocateScanned(size));
  object->klass = klass;
  Count();
  return object;
}

TravikObject* Object::AllocatePtrFree(size_t size, TravikClass* klass) {
  TravikObject* object = Checked(gc::GarbageCollector::AllocatePtrFree(size));
  object->klass = klass;
  // Monitor takes a non-null word for an attached record, so leftover bytes here would be followed
  // as a pointer.
  object->monitor = nullptr;
  Count();
  return object;
}

// The class goes to the collector call instead of being stored here; New adds nothing to the
// header afterwards, so the call must leave it complete.
TravikObject* Object::AllocateTyped(size_t size, TravikClass* klass) {
  TravikObject* object = Checked(gc::GarbageCollector::AllocateTyped(size, klass));
  Count();
  return object;
}

uint64_t Object::GetAllocationCount() { return __atomic_load_n(&g_AllocationCount, __ATOMIC_RELAXED); }

TravikObject* Object::New(TravikClass* klass) {
  // Comes first because the allocation and the finalizer test below read the size and the bits of
  // the class.
  Class::Init(klass);
  TravikObject* object = AllocateInstance(klass);
  if (klass->bits & kTravikClassHasFinalizer) gc::GarbageCollector::RegisterFinalizer(object, &RunFinalizer);
  if (Profiler::WantsAllocations()) Profiler::NotifyAllocation(object, klass);
  // Last step, yet before the caller receives the object.
  Runtime::RunStaticConstructor(klass);
  return object;
}

TravikObject* Object::NewInternal(TravikClass* klass) { return New(klass); }

TravikObject* Object::Clone(TravikObject* object) {
  TravikClass* klass = object->klass;
  const size_t size = klass->rank != 0 || klass->instanceSize < sizeof(TravikObject) ? sizeof(TravikObject)
                                                                                        : klass->instanceSize;
  // Scanned memory for either kind of class: it suits fields with and without references.
  TravikObject* copy = AllocateScanned(size, klass);
  // A shallow copy: references in the fields are copied as they are, so both objects share what
  // they point to.
  memcpy(reinterpret_cast<char*>(copy) + sizeof(TravikObject), reinterpret_cast<char*>(object) + sizeof(TravikObject),
         size - sizeof(TravikObject));
  // The copy starts unlocked even when the original is locked; a shared monitor record would tie
  // the two locks together.
  copy->monitor = nullptr;
  if (klass->bits & kTravikClassHasFinalizer) gc::GarbageCollector::RegisterFinalizer(copy, &RunFinalizer);
  if (Profiler::WantsAllocations()) Profiler::NotifyAllocation(copy, klass);
  return copy;
}

TravikObject* Object::Box(TravikClass* klass, const void* value) {
  Class::Init(klass);
  // For a reference type, value is the address of a variable that holds the reference, so the
  // reference is read out of it and nothing is allocated.
  if ((klass->bits & kTravikClassValueType) == 0) {
    TravikObject* reference;
    memcpy(&reference, value, sizeof(reference));
    return reference;
  }
  if (Class::IsNullable(klass)) {
    TravikClass* argument = Class::GetNullableArgument(klass);
    Class::Init(argument);
    // A Nullable holds the value first and its flag in the byte right behind: for a 4-byte
    // argument the flag is byte 4.
    if (static_cast<const uint8_t*>(value)[ValueSize(argument)] == 0) return nullptr;
    // From here on the argument is boxed, so a boxed object never has the Nullable itself as its
    // class.
    klass = argument;
  }
  TravikObject* object = New(klass);
  memcpy(Unbox(object), value, ValueSize(klass));
  return object;
}

// The reverse of boxing a Nullable, with the same layout: a boxed 4-byte value fills bytes 0 to 3
// and sets byte 4 to 1.
void Object::NullableInit(void* destination, TravikObject* boxed, TravikClass* nullableClass) {
  TravikClass* argument = Class::GetNullableArgument(nullableClass);
  Class::Init(argument);
  const size_t size = ValueSize(argument);
  uint8_t* bytes = static_cast<uint8_t*>(destination);
  if (boxed != nullptr) {
    memcpy(bytes, Unbox(boxed), size);
    bytes[size] = 1;
  } else {
    bytes[size] = 0;
  }
}

uint32_t Object::GetHash(const TravikObject* object) {
  const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
  // The shift drops the low three bits, which differ little between aligned addresses; the odd
  // factor then spreads neighbours without merging any two shifted values. Addresses 0x1000 and
  // 0x1008 shift to 512 and 513 and hash to 1861444096 and 220912561.
  return (low >> 3) * 2654435761u;
}

TravikObject* Object::IsInst(TravikObject* object, TravikClass* klass) {
  if (object == nullptr) return nullptr;
  // The metadata answers first; the native object is asked only when both classes are COM imports
  // and the wanted one is an interface.
  if (Class::IsAssignableFrom(klass, object->klass)) return object;
  // An imported object may implement more than its class declares: its native identity is asked.
  if (!TravikClassHasBit(klass, kTravikClassComImport) || !TravikClassHasBit(object->klass, kTravikClassComImport) ||
      !Class::IsInterface(klass) || klass->typeDefinition == nullptr)
    return nullptr;
  const TravikGuid* iid = static_cast<const TravikGuid*>(MetadataCache::GetGuidFromIndex(klass->typeDefinition->guidIndex));
  if (iid == nullptr) return nullptr;
  // Without a native identity there is no function table to call through.
  if (ComObject::NativeIdentity(object) == nullptr) return nullptr;
  void* found = NativeComWrapper::QueryInterface(object, *iid, false);
  if (found == nullptr) return nullptr;
  // A successful query hands over a reference. Only the answer matters here, so it is given back
  // at once, or each test would leak one.
  NativeComWrapper::ReleaseInterface(found);
  return object;
}

const MethodInfo* Object::GetVirtualMethod(const TravikObject* object, const MethodInfo* method) {
  // These methods are returned as they are, before the object is read at all.
  if ((method->flags & 0x0040) == 0 || (method->flags & 0x0020) != 0) return method;
  TravikClass* klass = object->klass;
  // The bit is Init's own first test, made here so that a call on a set-up class costs no further call.
  if (!TravikClassHasBit(klass, kTravikClassInitialized)) [[unlikely]]
    Class::Init(klass);
  // For a class method the slot is the table index itself. For an interface method it counts from
  // where that interface's block starts in the object's class: slot 2 with offset 5 reads entry 7.
  uint32_t index = method->slot;
  if (Class::IsInterface(method->klass)) {
    int32_t offset = -1;
    for (uint16_t i = 0; i < klass->interfaceOffsetCount; ++i) {
      if (klass->interfaceOffsets[i].interfaceType == method->klass) {
        offset = klass->interfaceOffsets[i].offset;
        break;
      }
    }
    // Slot -1 of the table would be read otherwise: the class does not implement the interface.
    if (offset < 0) return nullptr;
    index += static_cast<uint32_t>(offset);
  }
  // Covers both kinds of method: an index past the table gives null instead of a read beyond its
  // end.
  if (index >= klass->virtualTableCount) return nullptr;
  return klass->vtable[index].method;
}

}  // namespace vm
}  // namespace travik
