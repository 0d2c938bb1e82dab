#include "vm/Object.h"

#include <cstring>
#include <vector>

#include "TravikCodegen.h"
#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/Runtime.h"

namespace travik {
namespace vm {

namespace {

// Until the collector exists this list is the managed heap: every object stays reachable and lives for
// the process, as an object the collector never collects would.
struct Heap {
  os::NativeMutex mutex;
  std::vector<void*> objects;
};

void* AllocateManaged(size_t size) {
  static Heap* heap = new Heap();
  void* memory = utils::Memory::Calloc(1, size);
  os::NativeMutexLock lock(heap->mutex);
  heap->objects.push_back(memory);
  return memory;
}

}  // namespace

TravikObject* Object::New(TravikClass* klass) {
  Class::Init(klass);
  const size_t size = klass->instanceSize < sizeof(TravikObject) ? sizeof(TravikObject) : klass->instanceSize;
  TravikObject* object = static_cast<TravikObject*>(AllocateManaged(size));
  object->klass = klass;
  return object;
}

namespace {

size_t ValueSize(const TravikClass* klass) {
  return klass->instanceSize > sizeof(TravikObject) ? klass->instanceSize - sizeof(TravikObject) : 0;
}

// The core library's Nullable`1 instance: T's value first, its has-value byte right after it.
TravikClass* NullableArgument(const TravikClass* klass) {
  if (klass->genericClass == nullptr || strcmp(klass->name, "Nullable`1") != 0 ||
      strcmp(klass->namespaceName, "System") != 0 || klass->image != Image::GetCorlib())
    return nullptr;
  return klass->elementClass != klass ? klass->elementClass : nullptr;
}

}  // namespace

TravikObject* Object::Box(TravikClass* klass, const void* value) {
  Class::Init(klass);
  if ((klass->bits & kTravikClassValueType) == 0) {
    TravikObject* reference;
    memcpy(&reference, value, sizeof(reference));
    return reference;
  }
  if (TravikClass* argument = NullableArgument(klass)) {
    Class::Init(argument);
    if (static_cast<const uint8_t*>(value)[ValueSize(argument)] == 0) return nullptr;
    klass = argument;
  }
  TravikObject* object = New(klass);
  memcpy(Unbox(object), value, ValueSize(klass));
  Runtime::RunStaticConstructor(klass);
  return object;
}

TravikString* String::NewLen(const char* utf8, uint32_t length) {
  static TravikClass* s_StringClass = Image::ClassFromName(Image::GetCorlib(), "System", "String");
  const utils::UTF16String units = utils::StringUtils::Utf8ToUtf16(utf8, length);
  const size_t size = kTravikStringCharsOffset + (units.size() + 1) * sizeof(char16_t);
  TravikString* string = static_cast<TravikString*>(AllocateManaged(size));
  string->klass = s_StringClass;
  string->length = static_cast<int32_t>(units.size());
  if (!units.empty()) memcpy(TravikStringChars(string), units.data(), units.size() * sizeof(char16_t));
  return string;
}

}  // namespace vm
}  // namespace travik

TravikString* travik_codegen_string_new(const char* utf8, uint32_t length) {
  return travik::vm::String::NewLen(utf8, length);
}
