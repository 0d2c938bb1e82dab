// System.Collections.Generic.Dictionary over a Hashtable of its own: the table keeps the pairs in the order
// they were added until one is removed, which is the order the enumerators, the views and CopyTo give.
// Reference-type instances share these bodies (the System.Object instance); the pairs are two references.
#include "icalls/mscorlib/System/Array.h"
#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Array.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using classlib::CallVirtual;
using classlib::CheckCopyTarget;
using classlib::Int32s;
using classlib::kFinished;
using classlib::kFreeEntry;
using classlib::kNotStarted;
using classlib::Objects;

namespace {

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;
using Pair = System_Collections_Generic_KeyValuePair_2_System_Object_System_Object_t;
using PairEnumerator = System_Collections_Generic_DictionaryEnumerator_2_System_Object_System_Object_o;
using View = System_Collections_Generic_DictionaryView_1_System_Object_o;
using ViewEnumerator = System_Collections_Generic_DictionaryViewEnumerator_1_System_Object_o;
using Table = System_Collections_Hashtable_o;

// Values of a view's kind field. NewView sets the field and a view copies it into each enumerator
// it creates. ItemOf and the view's Contains test only for kKeys and treat every other value as
// the values side, so a third kind would need changes in both.
constexpr int32_t kKeys = 1;
constexpr int32_t kValues = 2;

// Raises for a null key. It is separate from Find because the indexer's setter needs the same
// check without a lookup.
void CheckKey(TravikObject* key) {
  if (key == nullptr) travik::vm::Exception::RaiseArgumentNullException("key");
}

// Returns the entry's index into the table's parallel _keys and _values arrays; callers take a
// negative result as absent. The hash that FindEntry hands back is dropped. The index is good only
// until the table is next changed, so callers use it at once and don't keep it.
int32_t Find(Table* table, TravikObject* key) {
  CheckKey(key);
  int32_t hash = 0;
  return System_Collections_Hashtable_FindEntry(table, key, &hash, nullptr);
}

// The next live entry after `index`, or -1.
int32_t NextEntry(const Table* table, int32_t index) {
  // Removed entries leave holes below _used, marked by kFreeEntry in _hashes, so _count can't
  // serve as the loop bound. With _used at 4 and entries 1 and 2 free, a call with index 0 returns
  // 3, and a call with index 3 returns -1.
  for (int32_t entry = index + 1; entry < table->_used; ++entry)
    if (Int32s(table->_hashes)[entry] != kFreeEntry) return entry;
  return -1;
}

// Steps an enumerator's (index, version) over the table; false at the end.
bool Step(const Table* table, int32_t* index, int32_t version) {
  // The version test comes before the finished test, so an enumerator that has already reached the
  // end still raises if the table has changed since, where it would otherwise go on returning
  // false.
  if (version != table->_version) classlib::RaiseChangedUnderEnumerator();
  // Without this test a finished enumerator would go back to NextEntry with a marker instead of an
  // entry index, and could start over.
  if (*index == kFinished) return false;
  // For a fresh enumerator index is still kNotStarted, which has to sit just before entry 0 for
  // the scan to begin there. With _used at 3 and entry 1 free, successive calls leave index at 0,
  // then 2, then kFinished; the first two return true and the third false.
  const int32_t next = NextEntry(table, *index);
  *index = next >= 0 ? next : kFinished;
  return next >= 0;
}

// Guards the non-generic Current getters. Both markers, kNotStarted and kFinished, are expected to
// be negative, so one comparison covers the time before the first MoveNext and the time after the
// last.
void CheckPositioned(int32_t index) {
  if (index < 0)
    travik::vm::Exception::RaiseInvalidOperationException("Enumeration has either not started or has already finished.");
}

// Compares a stored value with the caller's. Two nulls match and a null never matches an object.
// The null test has to come first because the virtual call is dispatched on stored. The same
// reference counts as equal without calling Equals, even if the type's own Equals would say
// otherwise. The caller passes the Equals method because each method resolves its own usages.
bool ValuesEqual(TravikObject* stored, TravikObject* value, const MethodInfo* equals) {
  if (stored == nullptr || value == nullptr) return stored == value;
  return stored == value || CallVirtual<bool>(stored, equals, value);
}

// Shared by the three constructors. Object::New only supplies the object, so the table's
// constructor is called explicitly before anything else touches it. _table is assigned nowhere
// else, which is why views and enumerators can hold the table directly and stay attached to this
// dictionary's contents.
void Create(Map* self, TravikClass* tableClass, int32_t capacity) {
  self->_table = reinterpret_cast<Table*>(travik::vm::Object::New(tableClass));
  System_Collections_Hashtable_ctor_Capacity(self->_table, capacity, nullptr);
}

// Being noreturn lets the view's Remove, which returns bool, end with this call and no return
// statement.
[[noreturn]] void RaiseReadOnly() { travik::vm::Exception::RaiseNotSupportedException("Mutating a key collection derived from a dictionary is not allowed."); }

}  // namespace

void System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(Map* self, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_ctor_ResolveUsages();
  Create(self, System_Collections_Generic_Dictionary_2_ctor_use_tableClass, 0);
}

void System_Collections_Generic_Dictionary_2_ctor_Capacity_System_Object_System_Object(Map* self, int32_t capacity,
                                                                                        const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_ctor_Capacity_ResolveUsages();
  Create(self, System_Collections_Generic_Dictionary_2_ctor_Capacity_use_tableClass, capacity);
}

// A null comparer is accepted and leaves the table's _comparer as its constructor set it.
void System_Collections_Generic_Dictionary_2_ctor_Comparer_System_Object_System_Object(Map* self, TravikObject* comparer,
                                                                                        const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_ctor_Comparer_ResolveUsages();
  Create(self, System_Collections_Generic_Dictionary_2_ctor_Comparer_use_tableClass, 0);
  if (comparer == nullptr) return;
  // The table calls the non-generic members: a comparer without them could not be used at all.
  if (travik::vm::Object::IsInst(comparer, System_Collections_Generic_Dictionary_2_ctor_Comparer_use_comparerClass) == nullptr)
    travik::vm::Exception::RaiseArgumentException("comparer", "The comparer must also implement System.Collections.IEqualityComparer.");
  // Set while the table is still empty. Changing the comparer once keys are stored would leave
  // them placed by hashes that the new comparer might not reproduce.
  self->_table->_comparer = comparer;
}

TravikObject* System_Collections_Generic_Dictionary_2_get_Item_System_Object_System_Object(Map* self, TravikObject* key,
                                                                                            const MethodInfo*) {
  const int32_t entry = Find(self->_table, key);
  // A missing key raises, while a key stored with a null value returns null normally. The raise
  // must not return, or the negative entry would be used as an array index below.
  if (entry < 0)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System.Collections.Generic", "KeyNotFoundException",
                                                            "The given key was not present in the dictionary."));
  return Objects(self->_table->_values)[entry];
}

// Unlike Add, this makes no test for an existing key, so assigning to a key that is already
// present doesn't raise.
void System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(Map* self, TravikObject* key,
                                                                                   TravikObject* value, const MethodInfo*) {
  CheckKey(key);
  System_Collections_Hashtable_set_Item(self->_table, key, value, nullptr);
}

int32_t System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(Map* self, const MethodInfo*) {
  // Live entries only; _used would also count the holes left by removals.
  return self->_table->_count;
}

bool System_Collections_Generic_Dictionary_2_get_IsReadOnly_System_Object_System_Object(Map*, const MethodInfo*) {
  return false;
}

namespace {

// A view copies nothing: it points at the dictionary's own table, so later additions and removals
// show through it. Each call to get_Keys or get_Values creates a new view object.
TravikObject* NewView(TravikClass* klass, Table* table, int32_t kind) {
  auto* view = reinterpret_cast<View*>(travik::vm::Object::New(klass));
  view->table = table;
  view->kind = kind;
  return view;
}

}  // namespace

TravikObject* System_Collections_Generic_Dictionary_2_get_Keys_System_Object_System_Object(Map* self, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_get_Keys_ResolveUsages();
  return NewView(System_Collections_Generic_Dictionary_2_get_Keys_use_viewClass, self->_table, kKeys);
}

TravikObject* System_Collections_Generic_Dictionary_2_get_Values_System_Object_System_Object(Map* self, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_get_Values_ResolveUsages();
  return NewView(System_Collections_Generic_Dictionary_2_get_Values_use_viewClass, self->_table, kValues);
}

void System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(Map* self, TravikObject* key,
                                                                              TravikObject* value, const MethodInfo*) {
  // The lookup has to come before the store, because the table's set_Item is the same call the
  // indexer uses and wouldn't report the duplicate here. A null key raises inside Find, before
  // anything is changed.
  if (Find(self->_table, key) >= 0)
    travik::vm::Exception::RaiseArgumentException(nullptr, "An item with the same key has already been added.");
  System_Collections_Hashtable_set_Item(self->_table, key, value, nullptr);
}

// Goes through Add, so a null key or a duplicate raises in the same way.
void System_Collections_Generic_Dictionary_2_Add_Pair_System_Object_System_Object(Map* self, Pair pair, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_Add_System_Object_System_Object(self, pair.key, pair.value, nullptr);
}

bool System_Collections_Generic_Dictionary_2_ContainsKey_System_Object_System_Object(Map* self, TravikObject* key,
                                                                                      const MethodInfo*) {
  return Find(self->_table, key) >= 0;
}

// True only when both key and value match: with a stored under 1, the pair (1, b) gives false
// unless a equals b. A null key in the pair raises instead of returning false.
bool System_Collections_Generic_Dictionary_2_Contains_System_Object_System_Object(Map* self, Pair pair, const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_Contains_ResolveUsages();
  const int32_t entry = Find(self->_table, pair.key);
  return entry >= 0 && ValuesEqual(Objects(self->_table->_values)[entry], pair.value,
                                   System_Collections_Generic_Dictionary_2_Contains_use_equals);
}

bool System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(Map* self, TravikObject* key,
                                                                                      TravikObject** value, const MethodInfo*) {
  // A null key raises here before *value is written. For a missing key *value is set to null, so
  // only the returned bool tells that apart from a stored null.
  const int32_t entry = Find(self->_table, key);
  *value = entry >= 0 ? Objects(self->_table->_values)[entry] : nullptr;
  return entry >= 0;
}

bool System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(Map* self, TravikObject* key,
                                                                                 const MethodInfo*) {
  // The lookup is what supplies the result, since the table's Remove is called here without one. A
  // missing key returns before the table is touched.
  if (Find(self->_table, key) < 0) return false;
  System_Collections_Hashtable_Remove(self->_table, key, nullptr);
  return true;
}

bool System_Collections_Generic_Dictionary_2_Remove_Pair_System_Object_System_Object(Map* self, Pair pair,
                                                                                      const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_Remove_Pair_ResolveUsages();
  // Removes only if the stored value matches too. With a stored under 1, removing (1, b) for an
  // unequal b returns false and leaves the entry in place.
  const int32_t entry = Find(self->_table, pair.key);
  if (entry < 0 || !ValuesEqual(Objects(self->_table->_values)[entry], pair.value,
                                System_Collections_Generic_Dictionary_2_Remove_Pair_use_equals))
    return false;
  System_Collections_Hashtable_Remove(self->_table, pair.key, nullptr);
  return true;
}

void System_Collections_Generic_Dictionary_2_Clear_System_Object_System_Object(Map* self, const MethodInfo*) {
  // The table is emptied, not replaced, so views handed out earlier still refer to this
  // dictionary's table.
  System_Collections_Hashtable_Clear(self->_table, nullptr);
}

void System_Collections_Generic_Dictionary_2_CopyTo_System_Object_System_Object(Map* self, TravikArray* array,
                                                                                 int32_t arrayIndex, const MethodInfo*) {
  const Table* table = self->_table;
  // Has to run before the loop, which writes through a raw pointer with no bounds checks of its
  // own. The room needed is _count, the number of live entries the loop will visit.
  CheckCopyTarget(reinterpret_cast<System_Array_o*>(array), arrayIndex, table->_count);
  // The elements are pairs stored inline, not references to boxed pairs, so the data is addressed
  // as an array of Pair.
  auto* pairs = static_cast<Pair*>(TravikArrayElements(array));
  // Holes are skipped and the output is packed. With entries 0 and 2 live and arrayIndex 5, the
  // pairs go to elements 5 and 6.
  for (int32_t entry = NextEntry(table, -1); entry >= 0; entry = NextEntry(table, entry))
    pairs[arrayIndex++] = Pair{Objects(table->_keys)[entry], Objects(table->_values)[entry]};
}

TravikObject* System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(Map* self,
                                                                                                 const MethodInfo*) {
  System_Collections_Generic_Dictionary_2_GetEnumerator_ResolveUsages();
  auto* enumerator = reinterpret_cast<PairEnumerator*>(
      travik::vm::Object::New(System_Collections_Generic_Dictionary_2_GetEnumerator_use_enumeratorClass));
  // The enumerator keeps the table, not the dictionary, along with the table's version at this
  // moment. MoveNext and Reset compare against that version to detect a change.
  enumerator->table = self->_table;
  enumerator->index = kNotStarted;
  enumerator->version = self->_table->_version;
  return enumerator;
}

TravikObject* System_Collections_Generic_Dictionary_2_IEnumerable_GetEnumerator_System_Object_System_Object(
    Map* self, const MethodInfo*) {
  return System_Collections_Generic_Dictionary_2_GetEnumerator_System_Object_System_Object(self, nullptr);
}

// The pair enumerator.

Pair System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(PairEnumerator* self,
                                                                                              const MethodInfo*) {
  // The typed Current returns an empty pair before the first MoveNext and after the end, where the
  // non-generic one raises. The test also keeps the negative markers from being used as array
  // indexes. The version isn't checked here, only in MoveNext and Reset.
  if (self->index < 0) return Pair{nullptr, nullptr};
  return Pair{Objects(self->table->_keys)[self->index], Objects(self->table->_values)[self->index]};
}

TravikObject* System_Collections_Generic_DictionaryEnumerator_2_get_IEnumerator_Current_System_Object_System_Object(
    PairEnumerator* self, const MethodInfo*) {
  System_Collections_Generic_DictionaryEnumerator_2_get_IEnumerator_Current_ResolveUsages();
  // Must come before the typed getter is called, which would hide a bad position behind an empty
  // pair.
  CheckPositioned(self->index);
  Pair pair = System_Collections_Generic_DictionaryEnumerator_2_get_Current_System_Object_System_Object(self, nullptr);
  // The pair is a value type and the caller expects an object, so each call boxes a local copy.
  return travik::vm::Object::Box(System_Collections_Generic_DictionaryEnumerator_2_get_IEnumerator_Current_use_pairClass,
                                 &pair);
}

bool System_Collections_Generic_DictionaryEnumerator_2_MoveNext_System_Object_System_Object(PairEnumerator* self,
                                                                                           const MethodInfo*) {
  return Step(self->table, &self->index, self->version);
}

void System_Collections_Generic_DictionaryEnumerator_2_Reset_System_Object_System_Object(PairEnumerator* self,
                                                                                        const MethodInfo*) {
  // Reset doesn't take a new version, so it can't revive an enumerator whose table has changed; a
  // new enumerator is needed.
  if (self->version != self->table->_version) classlib::RaiseChangedUnderEnumerator();
  self->index = kNotStarted;
}

void System_Collections_Generic_DictionaryEnumerator_2_Dispose_System_Object_System_Object(PairEnumerator*,
                                                                                          const MethodInfo*) {}

void System_Collections_Generic_KeyValuePair_2_ctor_System_Object_System_Object(Pair* self, TravikObject* key,
                                                                                TravikObject* value, const MethodInfo*) {
  self->key = key;
  self->value = value;
}

TravikObject* System_Collections_Generic_KeyValuePair_2_get_Key_System_Object_System_Object(Pair* self, const MethodInfo*) {
  return self->key;
}

TravikObject* System_Collections_Generic_KeyValuePair_2_get_Value_System_Object_System_Object(Pair* self,
                                                                                             const MethodInfo*) {
  return self->value;
}

// The key and value views.

namespace {

// Entry must be a live index from NextEntry or Find; nothing is checked here.
TravikObject* ItemOf(const Table* table, int32_t kind, int32_t entry) {
  return Objects(kind == kKeys ? table->_keys : table->_values)[entry];
}

}  // namespace

int32_t System_Collections_Generic_DictionaryView_1_get_Count_System_Object(View* self, const MethodInfo*) {
  return self->table->_count;
}

// The views report themselves read-only, and their mutators below raise without looking at their
// arguments. The dictionary itself reports false.
bool System_Collections_Generic_DictionaryView_1_get_IsReadOnly_System_Object(View*, const MethodInfo*) { return true; }
void System_Collections_Generic_DictionaryView_1_Add_System_Object(View*, TravikObject*, const MethodInfo*) { RaiseReadOnly(); }
void System_Collections_Generic_DictionaryView_1_Clear_System_Object(View*, const MethodInfo*) { RaiseReadOnly(); }
bool System_Collections_Generic_DictionaryView_1_Remove_System_Object(View*, TravikObject*, const MethodInfo*) { RaiseReadOnly(); }

bool System_Collections_Generic_DictionaryView_1_Contains_System_Object(View* self, TravikObject* item, const MethodInfo*) {
  System_Collections_Generic_DictionaryView_1_Contains_ResolveUsages();
  // A null item can't be a key, so the answer is false; passed on to Find it would raise. Keys use
  // the hash lookup, while values have no index and need the scan below.
  if (self->kind == kKeys) return item != nullptr && Find(self->table, item) >= 0;
  // Takes time proportional to _used and stops at the first match. A null item is valid here and
  // matches a stored null through ValuesEqual.
  for (int32_t entry = NextEntry(self->table, -1); entry >= 0; entry = NextEntry(self->table, entry))
    if (ValuesEqual(ItemOf(self->table, kValues, entry), item, System_Collections_Generic_DictionaryView_1_Contains_use_equals))
      return true;
  return false;
}

void System_Collections_Generic_DictionaryView_1_CopyTo_System_Object(View* self, TravikArray* array, int32_t arrayIndex,
                                                                      const MethodInfo*) {
  const Table* table = self->table;
  CheckCopyTarget(reinterpret_cast<System_Array_o*>(array), arrayIndex, table->_count);
  // Walks the entries in the same sequence for either kind, so copies of the keys and values views
  // of an unchanged table line up element by element. Each item goes through SetValueImpl instead
  // of the raw pointer that the dictionary's CopyTo uses.
  for (int32_t entry = NextEntry(table, -1); entry >= 0; entry = NextEntry(table, entry))
    travik::icalls::mscorlib::System::Array::SetValueImpl(array, ItemOf(table, self->kind, entry), arrayIndex++);
}

TravikObject* System_Collections_Generic_DictionaryView_1_GetEnumerator_System_Object(View* self, const MethodInfo*) {
  System_Collections_Generic_DictionaryView_1_GetEnumerator_ResolveUsages();
  auto* enumerator = reinterpret_cast<ViewEnumerator*>(
      travik::vm::Object::New(System_Collections_Generic_DictionaryView_1_GetEnumerator_use_enumeratorClass));
  enumerator->table = self->table;
  // The kind travels with the enumerator, which from here on reads the table without going back to
  // the view.
  enumerator->kind = self->kind;
  enumerator->index = kNotStarted;
  enumerator->version = self->table->_version;
  return enumerator;
}

TravikObject* System_Collections_Generic_DictionaryView_1_IEnumerable_GetEnumerator_System_Object(View* self,
                                                                                                 const MethodInfo*) {
  return System_Collections_Generic_DictionaryView_1_GetEnumerator_System_Object(self, nullptr);
}

TravikObject* System_Collections_Generic_DictionaryViewEnumerator_1_get_Current_System_Object(ViewEnumerator* self,
                                                                                             const MethodInfo*) {
  // Null here can mean either no current item or a stored null value; the non-generic getter below
  // raises in the first case.
  return self->index < 0 ? nullptr : ItemOf(self->table, self->kind, self->index);
}

TravikObject* System_Collections_Generic_DictionaryViewEnumerator_1_get_IEnumerator_Current_System_Object(
    ViewEnumerator* self, const MethodInfo*) {
  CheckPositioned(self->index);
  return ItemOf(self->table, self->kind, self->index);
}

// Uses the same Step as the pair enumerator, so the end of the table and a change during
// enumeration are handled identically.
bool System_Collections_Generic_DictionaryViewEnumerator_1_MoveNext_System_Object(ViewEnumerator* self, const MethodInfo*) {
  return Step(self->table, &self->index, self->version);
}

void System_Collections_Generic_DictionaryViewEnumerator_1_Reset_System_Object(ViewEnumerator* self, const MethodInfo*) {
  if (self->version != self->table->_version) classlib::RaiseChangedUnderEnumerator();
  self->index = kNotStarted;
}

void System_Collections_Generic_DictionaryViewEnumerator_1_Dispose_System_Object(ViewEnumerator*, const MethodInfo*) {}
