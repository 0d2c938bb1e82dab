// The UI's indexed set: a list plus a map from each item to its place in it. Every reference-type
// instance shares these bodies. The map holds the indexes boxed, which lets it run on the dictionary's
// shared bodies.
#include <algorithm>
#include <vector>

#include "GenericArguments.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Exception.h"

using orvex_engine::AsObjectList;
using orvex_engine::At;
using orvex_engine::Count;
using orvex_engine::FieldClass;
using orvex_engine::NewList;
using orvex_engine::ObjectList;

namespace {

using Set = OrvexEngine_UI_IndexedSet_1_System_Object_o;
using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// Raises on a null set. The bodies below call this before SetMap, which makes no such test itself,
// so keep that order when adding a method.
ObjectList* SetList(Set* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return AsObjectList(self->m_List);
}
Map* SetMap(Set* self) { return reinterpret_cast<Map*>(self->m_Dictionary); }

// Points straight into the list's backing array with no bounds check. That array can be longer
// than the list's count, so an index has to be checked first. The pointer is fetched again at each
// use because a growing list can replace its array.
TravikObject** SetItems(ObjectList* list) { return static_cast<TravikObject**>(TravikArrayElements(list->_items)); }

// Needed because SetItems reads raw memory: with three items, index 3 may still lie inside the
// backing array but holds no item, so it raises here.
void CheckSetIndex(const ObjectList* list, int32_t index) {
  if (index < 0 || index >= Count(list))
    classlib::RaiseOutOfRange("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
}

// A boxed index never changes, so every set shares one box per index: queuing an element each frame
// then takes no heap. The boxes sit in one object array that a handle keeps alive.
TravikObject* BoxedIndex(TravikClass* indexClass, int32_t index) {
  // Zero means no array has been made yet, and the length below then reads as 0.
  static uint32_t s_Handle = 0;
  TravikArray* boxes = s_Handle != 0 ? reinterpret_cast<TravikArray*>(travik_gchandle_get_target(s_Handle)) : nullptr;
  const int32_t length = boxes != nullptr ? static_cast<int32_t>(boxes->length) : 0;
  if (index >= length) {
    // Doubles until the index fits: the first call makes 64 slots, index 64 grows them to 128, and
    // a jump from 64 slots to index 200 gives 256.
    int32_t grown = length == 0 ? 64 : length;
    while (grown <= index) grown *= 2;
    // Held as objects: Int32's base's base.
    TravikArray* bigger = travik_array_new(travik_class_get_parent(travik_class_get_parent(indexClass)), grown);
    // The existing boxes are carried over, so maps that already hold them and later calls still
    // share one box per index.
    for (int32_t i = 0; i < length; ++i)
      static_cast<TravikObject**>(TravikArrayElements(bigger))[i] = static_cast<TravikObject**>(TravikArrayElements(boxes))[i];
    // The bigger array gets its handle before the old handle is freed, so one of the two holds the
    // boxes throughout.
    const uint32_t handle = travik_gchandle_new(reinterpret_cast<TravikObject*>(bigger), 0);
    if (s_Handle != 0) travik_gchandle_free(s_Handle);
    s_Handle = handle;
    boxes = bigger;
  }
  // A reference to the slot, so the box made on the next line is stored in the shared array and
  // found there next time. Slots fill on first use, not when the array grows.
  TravikObject*& box = static_cast<TravikObject**>(TravikArrayElements(boxes))[index];
  if (box == nullptr) box = travik_value_box(indexClass, &index);
  return box;
}

// Maps the item to the index, replacing what it was mapped to.
void MapItemTo(Set* self, TravikObject* item, int32_t index, TravikClass* indexClass) {
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(SetMap(self), item, BoxedIndex(indexClass, index),
                                                                                nullptr);
}

}  // namespace

void OrvexEngine_UI_IndexedSet_1_ctor_System_Object(Set* self, const MethodInfo*) {
  // Both members exist before the base constructor runs, as their initialisers would make them.
  self->m_List = reinterpret_cast<decltype(self->m_List)>(NewList(FieldClass(self->klass, "m_List")));
  // The class comes from the field as declared on the object's own class, so this shared body
  // creates the dictionary type that belongs to this particular set.
  auto* map = reinterpret_cast<Map*>(travik_object_new(FieldClass(self->klass, "m_Dictionary")));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  self->m_Dictionary = reinterpret_cast<decltype(self->m_Dictionary)>(map);
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// A present item raises the map's duplicate-key error before the list changes.
void OrvexEngine_UI_IndexedSet_1_Add_System_Object(Set* self, TravikObject* item, const MethodInfo*) {
  OrvexEngine_UI_IndexedSet_1_Add_ResolveUsages();
  ObjectList* list = SetList(self);
  // The count is read before the append, so it is the index the item is about to take: adding C to
  // [A, B] maps C to 2.
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(
      SetMap(self), item, BoxedIndex(OrvexEngine_UI_IndexedSet_1_Add_use_indexClass, Count(list)), nullptr);
  orvex_engine::Add(list, item);
}

// Returns false for an item already present, where Add would raise. It costs two map lookups, one
// here and one inside Add.
bool OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(Set* self, TravikObject* item, const MethodInfo*) {
  if (OrvexEngine_UI_IndexedSet_1_Contains_System_Object(self, item, nullptr)) return false;
  OrvexEngine_UI_IndexedSet_1_Add_System_Object(self, item, nullptr);
  return true;
}

// The map supplies the slot, so the list is not searched. An absent item gives false and changes
// nothing.
bool OrvexEngine_UI_IndexedSet_1_Remove_System_Object(Set* self, TravikObject* item, const MethodInfo*) {
  const int32_t index = OrvexEngine_UI_IndexedSet_1_IndexOf_System_Object(self, item, nullptr);
  if (index < 0) return false;
  OrvexEngine_UI_IndexedSet_1_RemoveAt_System_Object(self, index, nullptr);
  return true;
}

// The last item fills the freed slot, which keeps removal constant-time.
void OrvexEngine_UI_IndexedSet_1_RemoveAt_System_Object(Set* self, int32_t index, const MethodInfo*) {
  OrvexEngine_UI_IndexedSet_1_RemoveAt_ResolveUsages();
  ObjectList* list = SetList(self);
  CheckSetIndex(list, index);
  // The mapping goes first, while the slot still holds the item being removed; after the move
  // below the slot would name a different one.
  System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(SetMap(self), SetItems(list)[index], nullptr);
  const int32_t last = Count(list) - 1;
  // Removing index 1 from [A, B, C, D] puts D in slot 1, maps D to 1 and drops the last slot,
  // leaving [A, D, C]. The order of items is therefore not kept. When the removed item is itself
  // the last, there is nothing to move or map again.
  if (index != last) {
    TravikObject* moved = SetItems(list)[last];
    SetItems(list)[index] = moved;
    MapItemTo(self, moved, index, OrvexEngine_UI_IndexedSet_1_RemoveAt_use_indexClass);
  }
  orvex_engine::RemoveLast(list);
}

TravikObject* OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(Set* self, int32_t index, const MethodInfo*) {
  ObjectList* list = SetList(self);
  CheckSetIndex(list, index);
  return At(list, index);
}

void OrvexEngine_UI_IndexedSet_1_set_Item_System_Object(Set* self, int32_t index, TravikObject* value, const MethodInfo*) {
  OrvexEngine_UI_IndexedSet_1_set_Item_ResolveUsages();
  ObjectList* list = SetList(self);
  CheckSetIndex(list, index);
  // The old item's mapping is removed while the slot still names it; the new value is mapped once
  // it is in place.
  System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(SetMap(self), SetItems(list)[index], nullptr);
  SetItems(list)[index] = value;
  // The slot is written directly, past the list's own setter, so the version is raised by hand to
  // show that the list has changed.
  ++list->_version;
  MapItemTo(self, value, index, OrvexEngine_UI_IndexedSet_1_set_Item_use_indexClass);
}

// Answers from the map in one lookup, with -1 for an item that is not in the set. The stored value
// is a boxed index and has to be unboxed.
int32_t OrvexEngine_UI_IndexedSet_1_IndexOf_System_Object(Set* self, TravikObject* item, const MethodInfo*) {
  // Called for its null check alone; the list is not used.
  SetList(self);
  TravikObject* index = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(SetMap(self), item, &index, nullptr))
    return -1;
  return *static_cast<int32_t*>(travik_object_unbox(index));
}

bool OrvexEngine_UI_IndexedSet_1_Contains_System_Object(Set* self, TravikObject* item, const MethodInfo*) {
  SetList(self);
  return System_Collections_Generic_Dictionary_2_ContainsKey_System_Object_System_Object(SetMap(self), item, nullptr);
}

// List and map are emptied together, since each item must have one slot and one mapping.
void OrvexEngine_UI_IndexedSet_1_Clear_System_Object(Set* self, const MethodInfo*) {
  orvex_engine::Clear(SetList(self));
  System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(SetMap(self), nullptr);
}

int32_t OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(Set* self, const MethodInfo*) { return Count(SetList(self)); }

bool OrvexEngine_UI_IndexedSet_1_get_IsReadOnly_System_Object(Set*, const MethodInfo*) { return false; }

void OrvexEngine_UI_IndexedSet_1_CopyTo_System_Object(Set* self, TravikArray* array, int32_t arrayIndex, const MethodInfo*) {
  ObjectList* list = SetList(self);
  // The whole range is checked before the first write, so a target that is too short is refused
  // without being partly filled.
  classlib::CheckCopyTarget(reinterpret_cast<System_Array_o*>(array), arrayIndex, Count(list));
  for (int32_t i = 0; i < Count(list); ++i) classlib::Objects(array)[arrayIndex + i] = At(list, i);
}

// Always raises: places in this set shift when an item is removed, so a chosen position is not
// supported.
void OrvexEngine_UI_IndexedSet_1_Insert_System_Object(Set*, int32_t, TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_IndexedSet_1_Insert_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);
  error->message = OrvexEngine_UI_IndexedSet_1_Insert_use_unordered;
  travik::vm::Exception::Raise(error);
}

namespace {

// Marked as not returning, which lets the two enumerator methods below end without a return value.
[[noreturn]] void RaiseNoEnumerator() {
  travik::vm::Exception::Raise(
      travik::vm::Exception::Get("System", "NotImplementedException", "An indexed set cannot be enumerated."));
}

}  // namespace

TravikObject* OrvexEngine_UI_IndexedSet_1_GetEnumerator_System_Object(Set*, const MethodInfo*) { RaiseNoEnumerator(); }
TravikObject* OrvexEngine_UI_IndexedSet_1_IEnumerable_GetEnumerator_System_Object(Set*, const MethodInfo*) { RaiseNoEnumerator(); }

// A removal moves the last item into slot i, which is therefore tested before i moves on.
void OrvexEngine_UI_IndexedSet_1_RemoveAll_System_Object(Set* self, System_Predicate_1_System_Object_o* match, const MethodInfo*) {
  ObjectList* list = SetList(self);
  if (match == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  int32_t i = 0;
  // The count is read again on each pass because removals shrink it. With [A, B, C] and a match on
  // A and C: A goes and C takes slot 0, C is tested there and goes, B takes slot 0, is kept, and
  // the loop ends.
  while (i < Count(list)) {
    TravikObject* item = At(list, i);
    if (System_Predicate_1_Invoke_System_Object(match, item, nullptr))
      OrvexEngine_UI_IndexedSet_1_Remove_System_Object(self, item, nullptr);
    else
      ++i;
  }
}

// Sorted apart and written back, so a comparison that raises leaves the set as it was; then every item
// is mapped to its new place.
void OrvexEngine_UI_IndexedSet_1_Sort_System_Object(Set* self, System_Comparison_1_System_Object_o* sortLayoutFunction,
                                                   const MethodInfo*) {
  OrvexEngine_UI_IndexedSet_1_Sort_ResolveUsages();
  ObjectList* list = SetList(self);
  if (sortLayoutFunction == nullptr) travik::vm::Exception::RaiseArgumentNullException("comparison");
  std::vector<TravikObject*> sorted(SetItems(list), SetItems(list) + Count(list));
  // Items that compare equal keep their present order, which the stable sort guarantees.
  std::stable_sort(sorted.begin(), sorted.end(), [sortLayoutFunction](TravikObject* a, TravikObject* b) {
    return System_Comparison_1_Invoke_System_Object(sortLayoutFunction, a, b, nullptr) < 0;
  });
  std::copy(sorted.begin(), sorted.end(), SetItems(list));
  ++list->_version;
  // The sort can move any item, so each one is mapped again; the setter replaces existing entries,
  // so no mapping has to be removed first.
  for (int32_t i = 0; i < Count(list); ++i) MapItemTo(self, At(list, i), i, OrvexEngine_UI_IndexedSet_1_Sort_use_indexClass);
}
