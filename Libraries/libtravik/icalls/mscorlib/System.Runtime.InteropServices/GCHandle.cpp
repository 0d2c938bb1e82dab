/*
 * Passes managed handle calls on to the collector's handles and gives managed code raw access to
 * native memory. Asking for a pinned handle first tests whether the object's data can be pinned,
 * and the address handed out later depends on the target's kind: string, array or other object.
 * The marshalling half keeps no state of its own; it copies blocks between arrays and native
 * memory and reads or writes single values at a byte offset.
 */
#include "icalls/mscorlib/System.Runtime.InteropServices/GCHandle.h"

#include <cstdlib>
#include <cstring>

#include "gc/GCHandle.h"
#include "icalls/CoreClasses.h"
#include "vm/Exception.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Runtime {
namespace InteropServices {

namespace {

const int32_t kPinned = 3;

uint32_t Name(int32_t handle) { return static_cast<uint32_t>(handle); }

// The string test comes before the array step, so a string passes at once, while a string array is
// judged by its element class. An int array is likewise judged as int. Boolean and char are
// accepted whatever their blittable bit says.
bool IsBlittable(TravikObject* obj) {
  TravikClass* klass = obj->klass;
  if (klass == StringClass()) return true;
  if (klass->rank != 0) klass = klass->elementClass;
  const uint8_t kind = TravikTypeKind(klass->byValueType);
  if (kind == kTravikTypeBoolean || kind == kTravikTypeChar) return true;
  return (klass->bits & kTravikClassBlittable) != 0;
}

// Where an object's data starts: a string's characters, an array's elements, any other object's fields.
char* DataAddress(TravikObject* obj) {
  if (obj->klass == StringClass()) return reinterpret_cast<char*>(obj) + kTravikStringCharsOffset;
  if (obj->klass->rank != 0) return reinterpret_cast<char*>(obj) + kTravikArrayElementsOffset;
  return reinterpret_cast<char*>(obj) + sizeof(TravikObject);
}

}  // namespace

bool GCHandle::CheckCurrentDomain(int32_t) { return true; }
void GCHandle::FreeHandle(int32_t handle) { gc::GCHandle::Free(Name(handle)); }
TravikObject* GCHandle::GetTarget(int32_t handle) { return gc::GCHandle::GetTarget(Name(handle)); }

int32_t GCHandle::GetTargetHandle(TravikObject* obj, int32_t handle, int32_t type) {
  // Just the pinned type is checked, and a null target skips the check because IsBlittable reads
  // the object's class.
  if (obj != nullptr && type == kPinned && !IsBlittable(obj))
    vm::Exception::RaiseArgumentException(nullptr, "Object contains non-primitive or non-blittable data.");
  return static_cast<int32_t>(gc::GCHandle::NewOfType(obj, Name(handle), type));
}

intptr_t GCHandle::GetAddrOfPinnedObject(int32_t handle) {
  if (gc::GCHandle::GetType(Name(handle)) != kPinned) return -2;
  TravikObject* obj = gc::GCHandle::GetTarget(Name(handle));
  // A pinned handle may hold null, and DataAddress would dereference it.
  return obj == nullptr ? 0 : reinterpret_cast<intptr_t>(DataAddress(obj));
}

// The block comes from malloc, so its bytes start uninitialised and it must be released through
// FreeHGlobal, which calls the matching free.
void* Marshal::AllocHGlobal(intptr_t size) { return malloc(static_cast<size_t>(size)); }
void Marshal::FreeHGlobal(void* pointer) { free(pointer); }

// startIndex and length count elements, not bytes: with 4-byte elements, startIndex 3 and length 2
// write 8 bytes from byte 12 of the element data.
void Marshal::copy_from_unmanaged(const void* source, int32_t startIndex, TravikArray* destination, int32_t length) {
  const size_t size = destination->klass->elementSize;
  memcpy(static_cast<char*>(TravikArrayElements(destination)) + size * static_cast<size_t>(startIndex), source,
         size * static_cast<size_t>(length));
}

void Marshal::copy_to_unmanaged(TravikArray* source, int32_t startIndex, void* destination, int32_t length) {
  const size_t size = source->klass->elementSize;
  memcpy(destination, static_cast<const char*>(TravikArrayElements(source)) + size * static_cast<size_t>(startIndex),
         size * static_cast<size_t>(length));
}

TravikString* Marshal::PtrToStringAnsi(const char* pointer) {
  return pointer == nullptr ? nullptr : vm::String::New(pointer);
}

uint8_t Marshal::ReadByte(const void* pointer, int32_t offset) { return static_cast<const uint8_t*>(pointer)[offset]; }
// memcpy is used because pointer plus offset may be unaligned, where a direct int16_t read would
// be undefined. The value is taken in the host's byte order, as in the other multi-byte reads and
// writes below.
int16_t Marshal::ReadInt16(const void* pointer, int32_t offset) {
  int16_t value;
  memcpy(&value, static_cast<const char*>(pointer) + offset, sizeof(value));
  return value;
}
int32_t Marshal::ReadInt32(const void* pointer, int32_t offset) {
  int32_t value;
  memcpy(&value, static_cast<const char*>(pointer) + offset, sizeof(value));
  return value;
}
void Marshal::WriteByte(void* pointer, int32_t offset, uint8_t value) { static_cast<uint8_t*>(pointer)[offset] = value; }
void Marshal::WriteInt16(void* pointer, int32_t offset, int16_t value) {
  memcpy(static_cast<char*>(pointer) + offset, &value, sizeof(value));
}
void Marshal::WriteInt32(void* pointer, int32_t offset, int32_t value) {
  memcpy(static_cast<char*>(pointer) + offset, &value, sizeof(value));
}
void Marshal::WriteInt64(void* pointer, int32_t offset, int64_t value) {
  memcpy(static_cast<char*>(pointer) + offset, &value, sizeof(value));
}

}  // namespace InteropServices
}  // namespace Runtime
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
