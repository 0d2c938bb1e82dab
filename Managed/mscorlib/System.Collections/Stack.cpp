// System.Collections.Stack: the items in an object array, the top at the end, doubling when full.
#include <cstring>

#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Array.h"
#include "vm/Exception.h"

using classlib::Objects;

namespace {

using StackObject = System_Collections_Stack_o;

// Keeps the live items at indices 0 to _size - 1, so pushing and popping touch only the end of the
// array. Push swaps in a larger array when the current one is full, while Pop and Peek check for
// an empty stack before they index. Changes to the contents bump _version; Peek and Count leave it
// alone.
constexpr int32_t kStackDefaultCapacity = 10;

[[noreturn]] void RaiseStackEmpty() { travik::vm::Exception::RaiseInvalidOperationException("Stack empty."); }

}  // namespace

void System_Collections_Stack_ctor(StackObject* self, const MethodInfo*) {
  System_Collections_Stack_ctor_ResolveUsages();
  self->_array = travik::vm::Array::New(System_Collections_Stack_ctor_use_objectClass, kStackDefaultCapacity);
  self->_size = 0;
  self->_version = 0;
}

int32_t System_Collections_Stack_get_Count(StackObject* self, const MethodInfo*) { return self->_size; }

void System_Collections_Stack_Push(StackObject* self, TravikObject* obj, const MethodInfo*) {
  System_Collections_Stack_Push_ResolveUsages();
  const int32_t capacity = static_cast<int32_t>(self->_array->length);
  if (self->_size == capacity) {
    // An empty array grows to 10, then 20, 40 and so on. Above half of INT32_MAX doubling would
    // overflow, so the capacity is pinned there.
    const int32_t grown = capacity == 0 ? kStackDefaultCapacity : capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
    // Equal only when the capacity already is INT32_MAX and cannot grow.
    if (grown == capacity) travik::vm::Exception::RaiseOutOfMemoryException();
    TravikArray* items = travik::vm::Array::New(System_Collections_Stack_Push_use_objectClass, grown);
    // Copy before _array is replaced, since the old array is the source.
    std::memcpy(Objects(items), Objects(self->_array), sizeof(TravikObject*) * static_cast<size_t>(self->_size));
    self->_array = items;
  }
  Objects(self->_array)[self->_size++] = obj;
  ++self->_version;
}

TravikObject* System_Collections_Stack_Pop(StackObject* self, const MethodInfo*) {
  if (self->_size == 0) RaiseStackEmpty();
  TravikObject** items = Objects(self->_array);
  // The decrement comes first: with _size 3 this reads slot 2 and leaves _size at 2.
  TravikObject* top = items[--self->_size];
  // The slot lets its object go.
  items[self->_size] = nullptr;
  ++self->_version;
  return top;
}

TravikObject* System_Collections_Stack_Peek(StackObject* self, const MethodInfo*) {
  if (self->_size == 0) RaiseStackEmpty();
  return Objects(self->_array)[self->_size - 1];
}

void System_Collections_Stack_Clear(StackObject* self, const MethodInfo*) {
  // Needs the old _size, so it runs before the reset. Slots above it were nulled by Pop, and the
  // capacity is kept.
  std::memset(Objects(self->_array), 0, sizeof(TravikObject*) * static_cast<size_t>(self->_size));
  self->_size = 0;
  ++self->_version;
}
