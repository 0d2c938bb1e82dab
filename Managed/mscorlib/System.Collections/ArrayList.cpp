// System.Collections.ArrayList: the items in an object array that doubles when full (4 at the least).
#include <cstring>

#include "icalls/mscorlib/System/Array.h"
#include "icalls/mscorlib/System/Object.h"
#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Array.h"
#include "vm/Object.h"

using classlib::CheckCopyTarget;
using classlib::kFinished;
using classlib::kNotStarted;
using classlib::Objects;
using classlib::RaiseOutOfRange;

namespace {

using List = System_Collections_ArrayList_o;
using ListEnumerator = System_Collections_ArrayList_Enumerator_o;

// The first growth from an empty array goes straight to this size, since doubling 0 would give 0
// again.
constexpr int32_t kDefaultCapacity = 4;

// This is the number of slots, not the number of items. A null array counts as 0.
int32_t CapacityOf(const List* list) {
  return list->_items != nullptr ? static_cast<int32_t>(list->_items->length) : 0;
}

// Makes room for needed items and does nothing when they already fit. Callers must fetch the items
// pointer after this call, because growing replaces the array.
void EnsureCapacity(List* list, int32_t needed) {
  const int32_t capacity = CapacityOf(list);
  if (needed <= capacity) return;
  // Capacities run 0, 4, 8, 16 and so on. Above INT32_MAX / 2 the doubling would overflow int32_t,
  // so the result is pinned to INT32_MAX instead.
  const int32_t doubled = capacity == 0 ? kDefaultCapacity : capacity > INT32_MAX / 2 ? INT32_MAX : capacity * 2;
  // The larger of the two wins, so a request beyond the doubled size is still met: from capacity
  // 4, needing 20 gives 20, not 8.
  System_Collections_ArrayList_set_Capacity(list, doubled < needed ? needed : doubled, nullptr);
}

// The bound is the item count, not the capacity: with 5 items in 8 slots, index 6 is refused
// although the slot exists.
void CheckIndex(const List* list, int32_t index) {
  if (index < 0 || index >= list->_size)
    RaiseOutOfRange("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
}

}  // namespace

// Capacity 0 still allocates an empty array here, because set_Capacity returns early only when an
// array is already present.
void System_Collections_ArrayList_ctor(List* self, const MethodInfo*) {
  System_Collections_ArrayList_set_Capacity(self, 0, nullptr);
}

void System_Collections_ArrayList_ctor_Capacity(List* self, int32_t capacity, const MethodInfo*) {
  if (capacity < 0) RaiseOutOfRange("capacity", "'capacity' must be non-negative.");
  System_Collections_ArrayList_set_Capacity(self, capacity, nullptr);
}

TravikObject* System_Collections_ArrayList_get_Item(List* self, int32_t index, const MethodInfo*) {
  CheckIndex(self, index);
  return Objects(self->_items)[index];
}

// Replaces an item in place and cannot append, since index == _size is refused. The version goes
// up even though the count stays the same, so a running enumerator raises at its next MoveNext.
void System_Collections_ArrayList_set_Item(List* self, int32_t index, TravikObject* value, const MethodInfo*) {
  CheckIndex(self, index);
  Objects(self->_items)[index] = value;
  ++self->_version;
}

int32_t System_Collections_ArrayList_get_Count(List* self, const MethodInfo*) { return self->_size; }
int32_t System_Collections_ArrayList_get_Capacity(List* self, const MethodInfo*) { return CapacityOf(self); }

// Moves the items into a new array of exactly value slots, which can also shrink the list down to
// its item count. The version stays as it is: the items keep their indices, and enumerators read
// the list's array afresh at each step.
void System_Collections_ArrayList_set_Capacity(List* self, int32_t value, const MethodInfo*) {
  System_Collections_ArrayList_set_Capacity_ResolveUsages();
  if (value < self->_size) RaiseOutOfRange("value", "capacity was less than the current size.");
  // The null test matters for the constructors: a value of 0 equals the capacity of a missing
  // array, yet an array must still be made.
  if (self->_items != nullptr && value == CapacityOf(self)) return;
  TravikArray* items = travik::vm::Array::New(System_Collections_ArrayList_set_Capacity_use_objectClass, value);
  // Only the first _size slots hold items, so the spare ones are not copied.
  if (self->_size > 0)
    std::memcpy(Objects(items), Objects(self->_items), sizeof(TravikObject*) * static_cast<size_t>(self->_size));
  self->_items = items;
}

bool System_Collections_ArrayList_get_IsReadOnly(List*, const MethodInfo*) { return false; }
bool System_Collections_ArrayList_get_IsFixedSize(List*, const MethodInfo*) { return false; }
bool System_Collections_ArrayList_get_IsSynchronized(List*, const MethodInfo*) { return false; }
// Callers that lock on this lock on the list object itself.
TravikObject* System_Collections_ArrayList_get_SyncRoot(List* self, const MethodInfo*) { return self; }

// Appends and returns the index the item landed at, which is the count before the call: the third
// item added returns 2.
int32_t System_Collections_ArrayList_Add(List* self, TravikObject* value, const MethodInfo*) {
  // Room is made before any field changes, and _items is read only afterwards, as it may be a new
  // array.
  EnsureCapacity(self, self->_size + 1);
  Objects(self->_items)[self->_size] = value;
  ++self->_version;
  return self->_size++;
}

// An index equal to the count is allowed and appends; the move below then covers zero elements.
void System_Collections_ArrayList_Insert(List* self, int32_t index, TravikObject* value, const MethodInfo*) {
  if (index < 0 || index > self->_size)
    RaiseOutOfRange("index", "Insertion index was out of range. Must be non-negative and less than or equal to size.");
  EnsureCapacity(self, self->_size + 1);
  TravikObject** items = Objects(self->_items);
  // The ranges overlap, so this has to be memmove. With 5 items and index 2, slots 2 to 4 move to
  // 3 to 5, leaving slot 2 for the new item.
  std::memmove(items + index + 1, items + index, sizeof(TravikObject*) * static_cast<size_t>(self->_size - index));
  items[index] = value;
  ++self->_size;
  ++self->_version;
}

// Linear search for the first match, or -1. A null value matches the first null item.
int32_t System_Collections_ArrayList_IndexOf(List* self, TravikObject* value, const MethodInfo*) {
  System_Collections_ArrayList_IndexOf_ResolveUsages();
  // The item's own Equals is asked, and it may change the list: each step reads the list again.
  for (int32_t i = 0; i < self->_size; ++i) {
    TravikObject* item = Objects(self->_items)[i];
    // Equals is called on the stored item with the value as argument, not the other way round.
    // Null items are skipped when the value is not null, so there is no call on a null object.
    if (value == nullptr ? item == nullptr
                         : item != nullptr && classlib::CallVirtual<bool>(
                                                  item, System_Collections_ArrayList_IndexOf_use_equals, value))
      return i;
  }
  return -1;
}

bool System_Collections_ArrayList_Contains(List* self, TravikObject* value, const MethodInfo*) {
  return System_Collections_ArrayList_IndexOf(self, value, nullptr) >= 0;
}

// Removes the first match only. When nothing matches, the list and its version stay unchanged, so
// enumerators remain valid.
void System_Collections_ArrayList_Remove(List* self, TravikObject* value, const MethodInfo*) {
  const int32_t index = System_Collections_ArrayList_IndexOf(self, value, nullptr);
  if (index >= 0) System_Collections_ArrayList_RemoveAt(self, index, nullptr);
}

// Closes the gap by moving later items down one slot, which keeps their order. The capacity does
// not shrink.
void System_Collections_ArrayList_RemoveAt(List* self, int32_t index, const MethodInfo*) {
  CheckIndex(self, index);
  TravikObject** items = Objects(self->_items);
  // Lowered first, so that _size - index below is the number of items after the removed one. With
  // 5 items and index 1, _size becomes 4, slots 2 to 4 move to 1 to 3, and slot 4 is then cleared.
  --self->_size;
  std::memmove(items + index, items + index + 1, sizeof(TravikObject*) * static_cast<size_t>(self->_size - index));
  // The slot past the end lets go of what it held, for the collector.
  items[self->_size] = nullptr;
  ++self->_version;
}

// Keeps the array and its capacity for reuse but nulls the used slots, so the list no longer keeps
// the old items alive. The version rises even if the list was already empty.
void System_Collections_ArrayList_Clear(List* self, const MethodInfo*) {
  if (self->_size > 0) std::memset(Objects(self->_items), 0, sizeof(TravikObject*) * static_cast<size_t>(self->_size));
  self->_size = 0;
  ++self->_version;
}

void System_Collections_ArrayList_CopyTo(List* self, System_Array_o* array, int32_t index, const MethodInfo*) {
  // Null, rank and room are checked before the first store, so these errors leave the target
  // untouched. A store that raises in the loop below leaves the earlier items already written.
  CheckCopyTarget(array, index, self->_size);
  // Element by element, so that each store checks its element class (an ArrayTypeMismatchException or an
  // InvalidCastException for an item the target cannot hold).
  TravikArray* target = reinterpret_cast<TravikArray*>(array);
  for (int32_t i = 0; i < self->_size; ++i)
    travik::icalls::mscorlib::System::Array::SetValueImpl(target, Objects(self->_items)[i], index + i);
}

// The result is always a new array with as many slots as there are items, not the capacity; an
// empty list gives one of length 0.
TravikArray* System_Collections_ArrayList_ToArray(List* self, const MethodInfo*) {
  System_Collections_ArrayList_ToArray_ResolveUsages();
  TravikArray* copy = travik::vm::Array::New(System_Collections_ArrayList_ToArray_use_objectClass, self->_size);
  if (self->_size > 0)
    std::memcpy(Objects(copy), Objects(self->_items), sizeof(TravikObject*) * static_cast<size_t>(self->_size));
  return copy;
}

// A list of the same class holding the same items (not copies of them).
TravikObject* System_Collections_ArrayList_Clone(List* self, const MethodInfo*) {
  auto* copy = reinterpret_cast<List*>(travik::icalls::mscorlib::System::Object::MemberwiseClone(self));
  // The memberwise copy still points at the original's array. Without its own array, a set_Item on
  // one list would show up in the other.
  if (self->_items != nullptr) copy->_items = travik::icalls::mscorlib::System::Array::Clone(self->_items);
  // No enumerator refers to the copy yet, so its count of changes can start over.
  copy->_version = 0;
  return copy;
}

TravikObject* System_Collections_ArrayList_GetEnumerator(List* self, const MethodInfo*) {
  System_Collections_ArrayList_GetEnumerator_ResolveUsages();
  auto* enumerator = reinterpret_cast<ListEnumerator*>(
      travik::vm::Object::New(System_Collections_ArrayList_GetEnumerator_use_enumeratorClass));
  enumerator->list = self;
  enumerator->index = kNotStarted;
  // This snapshot is what MoveNext and Reset compare with the list's version to notice changes.
  enumerator->version = self->_version;
  return enumerator;
}

// Returns the item cached by the last MoveNext and does not look at the list, so it still answers
// after the list has changed.
TravikObject* System_Collections_ArrayList_Enumerator_get_Current(ListEnumerator* self, const MethodInfo*) {
  if (self->index == kNotStarted)
    travik::vm::Exception::RaiseInvalidOperationException("Enumeration has not started. Call MoveNext.");
  if (self->index == kFinished) travik::vm::Exception::RaiseInvalidOperationException("Enumeration already finished.");
  return self->current;
}

bool System_Collections_ArrayList_Enumerator_MoveNext(ListEnumerator* self, const MethodInfo*) {
  // This check comes before the finished test, so a change to the list raises even after the
  // enumeration has ended.
  if (self->version != self->list->_version) classlib::RaiseChangedUnderEnumerator();
  // Needed before the step below: kFinished is -2, and -2 + 1 = -1 would pass the size test and
  // read the slot before the array.
  if (self->index == kFinished) return false;
  // From kNotStarted, -1 + 1 = 0 leads to the first item without a special case.
  if (self->index + 1 < self->list->_size) {
    self->current = Objects(self->list->_items)[++self->index];
    return true;
  }
  self->index = kFinished;
  self->current = nullptr;
  return false;
}

// Goes back to before the first item but keeps the old version, so an enumerator whose list has
// changed cannot be revived this way.
void System_Collections_ArrayList_Enumerator_Reset(ListEnumerator* self, const MethodInfo*) {
  if (self->version != self->list->_version) classlib::RaiseChangedUnderEnumerator();
  self->index = kNotStarted;
  self->current = nullptr;
}
