// System.Collections.Hashtable: entries in parallel arrays (key, value, hash, next link), chained from a
// power-of-two bucket array. The arrays are made by the sized constructor or the first insertion and double
// when full; a removed entry goes on the free list, from which the next insertion takes its place.
#include <cstring>
#include <string>

#include "icalls/mscorlib/System/Array.h"
#include "icalls/mscorlib/System/Object.h"
#include "mscorlib.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "mscorlib/System/VirtualCall.h"
#include "vm/Array.h"
#include "vm/Object.h"

using classlib::CallVirtual;
using classlib::CheckCopyTarget;
using classlib::Int32s;
using classlib::kFinished;
using classlib::kNotStarted;
using classlib::Objects;

namespace {

using Table = System_Collections_Hashtable_o;
using TableEnumerator = System_Collections_Hashtable_Enumerator_o;
using View = System_Collections_Hashtable_ViewCollection_o;

// Smallest size chosen by growth on insertion; the sized constructor may go below it. A table made
// with capacity 1 grows to 4, then 8.
constexpr int32_t kMinimumCapacity = 4;
using classlib::kFreeEntry;
// What an enumerator hands out.
constexpr int32_t kEntries = 0;
// The kind travels from a view to its enumerator and to CopyEntries, which use it to choose
// between key, value and boxed pair.
constexpr int32_t kKeys = 1;
constexpr int32_t kValues = 2;

// The key, value, hash and next arrays share one length, so the keys stand for all of them. It is
// 0 until the arrays are made.
int32_t CapacityOf(const Table* table) {
  return table->_keys != nullptr ? static_cast<int32_t>(table->_keys->length) : 0;
}

// Fibonacci hashing spreads hash codes that differ in their high or low bits only (object identities,
// small integers) over the buckets alike.
int32_t BucketOf(const Table* table, int32_t hash) {
  // The bucket array must exist and its length must be a power of two, as Resize makes it; the
  // shift below depends on that.
  const uint32_t count = table->_buckets->length;
  // Done in unsigned arithmetic, where overflow wraps instead of being undefined.
  const uint32_t mixed = static_cast<uint32_t>(hash) * 0x9E3779B9u;
  // Keeps the top bits: for 8 buckets the shift is 32 - 3 = 29, leaving 3 bits, so hash 1 goes to
  // bucket 4 and hash 2 to bucket 1. A single bucket is handled apart because shifting a 32-bit
  // value by 32 is undefined.
  return count == 1 ? 0 : static_cast<int32_t>(mixed >> (32 - __builtin_ctz(count)));
}

[[noreturn]] void RaiseNullKey() {
  TravikException* exception = travik::vm::Exception::GetArgumentNullException("key");
  exception->message = travik::vm::String::New("Key cannot be null.");
  travik::vm::Exception::Raise(exception);
}

// An object whose string form is null adds nothing to the text.
void AppendText(std::u16string& text, TravikObject* object, const MethodInfo* toString) {
  if (TravikString* string = CallVirtual<TravikString*>(object, toString))
    text.append(TravikStringChars(string), static_cast<size_t>(string->length));
}

// Adds the pair, or with `replace` sets the value of an equal key already there.
void Insert(Table* table, TravikObject* key, TravikObject* value, bool replace, const MethodInfo* toString) {
  if (key == nullptr) RaiseNullKey();
  int32_t hash = 0;
  // Runs before the capacity and free list are read, since the key's own hash and equality code
  // may change the table. It also fills in hash, which the new entry needs.
  const int32_t found = System_Collections_Hashtable_FindEntry(table, key, &hash, nullptr);
  if (found >= 0) {
    if (!replace) {
      // The message names the stored key as well as the new one, since two equal keys can have
      // different texts.
      TravikObject* existing = Objects(table->_keys)[found];
      std::u16string text = u"Item has already been added. Key in dictionary: '";
      AppendText(text, existing, toString);
      text += u"'  Key being added: '";
      AppendText(text, key, toString);
      text += u"'";
      TravikException* exception = travik::vm::Exception::GetArgumentException(nullptr, nullptr);
      exception->message = travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size()));
      travik::vm::Exception::Raise(exception);
    }
    // Only the value changes; the table keeps the key object it already had, not the equal one
    // passed in.
    Objects(table->_values)[found] = value;
    ++table->_version;
    return;
  }
  // Growth waits until the free list is empty and no unused slot is left. A table without arrays
  // satisfies this as 0 == 0, which is how the first insertion creates them.
  if (table->_free == 0 && table->_used == CapacityOf(table)) {
    const int32_t capacity = CapacityOf(table);
    System_Collections_Hashtable_Resize(table,
                                        capacity < kMinimumCapacity ? kMinimumCapacity
                                        : capacity > INT32_MAX / 2  ? INT32_MAX
                                                                    : capacity * 2,
                                        nullptr);
  }
  int32_t entry;
  if (table->_free != 0) {
    // Links are stored as entry + 1, so 0 can mean none and zeroed arrays read as empty chains. A
    // _free of 3 means entry 2 is the first free one.
    entry = table->_free - 1;
    // For a free entry, next holds the following free entry rather than a chain link.
    table->_free = Int32s(table->_next)[entry];
  } else {
    entry = table->_used++;
  }
  // Computed only after a possible Resize, because the bucket depends on the number of buckets.
  const int32_t bucket = BucketOf(table, hash);
  Objects(table->_keys)[entry] = key;
  Objects(table->_values)[entry] = value;
  Int32s(table->_hashes)[entry] = hash;
  // The new entry becomes the head of its chain, so the old head must be saved before the bucket
  // is overwritten. If the bucket holds 2 (entry 1) and the new entry is 4, next[4] becomes 2 and
  // the bucket 5.
  Int32s(table->_next)[entry] = Int32s(table->_buckets)[bucket];
  Int32s(table->_buckets)[bucket] = entry + 1;
  ++table->_count;
  ++table->_version;
}

// The version taken here ties the enumerator to the table's present state; MoveNext and Reset
// raise once it differs.
TravikObject* NewEnumerator(TravikClass* klass, Table* table, int32_t kind) {
  auto* enumerator = reinterpret_cast<TableEnumerator*>(travik::vm::Object::New(klass));
  enumerator->table = table;
  enumerator->index = kNotStarted;
  enumerator->version = table->_version;
  enumerator->kind = kind;
  return enumerator;
}

// The view refers to the table and copies nothing, so later changes to the table show through it.
TravikObject* NewView(TravikClass* klass, Table* table, int32_t kind) {
  auto* view = reinterpret_cast<View*>(travik::vm::Object::New(klass));
  view->table = table;
  view->kind = kind;
  return view;
}

// Calls visit(entry) for each live entry, in array order.
template <class Visit>
void ForEachEntry(const Table* table, Visit&& visit) {
  // _used counts slots ever handed out since the last rebuild or clear, including removed ones.
  // Those are told apart by their hash of -1, which a live hash, with its sign bit cleared, cannot
  // equal.
  for (int32_t entry = 0; entry < table->_used; ++entry)
    if (Int32s(table->_hashes)[entry] != kFreeEntry) visit(entry);
}

// entryClass is used only for kEntries, so callers copying keys or values may pass null.
void CopyEntries(Table* table, System_Array_o* array, int32_t index, int32_t kind, TravikClass* entryClass) {
  // Room is needed for the live entries only, not for the removed slots among them.
  CheckCopyTarget(array, index, table->_count);
  TravikArray* target = reinterpret_cast<TravikArray*>(array);
  ForEachEntry(table, [&](int32_t entry) {
    TravikObject* key = Objects(table->_keys)[entry];
    TravikObject* value = Objects(table->_values)[entry];
    TravikObject* item = kind == kKeys ? key : value;
    if (kind == kEntries) {
      // Each pair is boxed into an object of its own, holding the same key and value references as
      // the table.
      System_Collections_DictionaryEntry_t pair{key, value};
      item = travik::vm::Object::Box(entryClass, &pair);
    }
    // The index advances per live entry, so gaps close up: with entries 0 and 2 live and index 5,
    // they land in slots 5 and 6.
    travik::icalls::mscorlib::System::Array::SetValueImpl(target, item, index++);
  });
}

}  // namespace

// No arrays are made: lookups treat a null bucket array as an empty table, and the first insertion
// allocates.
void System_Collections_Hashtable_ctor(Table*, const MethodInfo*) {}

// The comparer supplies both hashing and equality in FindEntry. Stored hashes come from it, so
// replacing it while the table holds entries would make them unfindable.
void System_Collections_Hashtable_ctor_Comparer(Table* self, TravikObject* comparer, const MethodInfo*) { self->_comparer = comparer; }

void System_Collections_Hashtable_ctor_Capacity(Table* self, int32_t capacity, const MethodInfo*) {
  if (capacity < 0) classlib::RaiseOutOfRange("capacity", "Non-negative number required.");
  // The entry arrays get exactly this capacity, while the buckets round up: 5 gives 5 entries and
  // 8 buckets. Capacity 0 leaves the table without arrays, as the plain constructor does.
  if (capacity > 0) System_Collections_Hashtable_Resize(self, capacity, nullptr);
}

// Returns the index of the matching entry or -1, and writes the hash either way so that Insert and
// Remove need not ask the key again. The key must not be null; the callers check it.
int32_t System_Collections_Hashtable_FindEntry(Table* self, TravikObject* key, int32_t* hash, const MethodInfo*) {
  System_Collections_Hashtable_FindEntry_ResolveUsages();
  TravikObject* comparer = self->_comparer;
  *hash = (comparer != nullptr ? CallVirtual<int32_t>(comparer, System_Collections_Hashtable_FindEntry_use_comparerHash, key)
                               : CallVirtual<int32_t>(key, System_Collections_Hashtable_FindEntry_use_hash)) &
          INT32_MAX;
  // Tested after hashing, since a first insertion still needs the hash from this call.
  if (self->_buckets == nullptr) return -1;
  // A key's Equals may change the table: each step reads the arrays again.
  for (int32_t entry = Int32s(self->_buckets)[BucketOf(self, *hash)] - 1; entry >= 0;
       entry = Int32s(self->_next)[entry] - 1) {
    // Comparing stored hashes first means equality code runs only for keys whose full hash agrees,
    // not for each key sharing the bucket.
    if (Int32s(self->_hashes)[entry] != *hash) continue;
    TravikObject* stored = Objects(self->_keys)[entry];
    // The same object counts as found without asking its Equals or the comparer.
    if (stored == key) return entry;
    if (comparer != nullptr ? CallVirtual<bool>(comparer, System_Collections_Hashtable_FindEntry_use_comparerEquals, stored, key)
                            : CallVirtual<bool>(stored, System_Collections_Hashtable_FindEntry_use_equals, key))
      return entry;
  }
  return -1;
}

// Rebuilds the table with the given entry capacity, which must be at least the number of live
// entries. Live entries are packed to the front in their old order, so entry indices from before
// the call are no longer valid.
void System_Collections_Hashtable_Resize(Table* self, int32_t capacity, const MethodInfo*) {
  System_Collections_Hashtable_Resize_ResolveUsages();
  TravikClass* int32Class = System_Collections_Hashtable_Resize_use_int32Class;
  TravikClass* objectClass = System_Collections_Hashtable_Resize_use_objectClass;
  // Doubled up to the first power of two not below the capacity, at most 2^30: capacity 4 gives 4
  // buckets, 5 gives 8.
  uint32_t buckets = 1;
  while (buckets < static_cast<uint32_t>(capacity) && buckets < (1u << 30)) buckets <<= 1;
  TravikArray* keys = travik::vm::Array::New(objectClass, capacity);
  TravikArray* values = travik::vm::Array::New(objectClass, capacity);
  TravikArray* hashes = travik::vm::Array::New(int32Class, capacity);
  TravikArray* next = travik::vm::Array::New(int32Class, capacity);
  int32_t moved = 0;
  ForEachEntry(self, [&](int32_t entry) {
    Objects(keys)[moved] = Objects(self->_keys)[entry];
    Objects(values)[moved] = Objects(self->_values)[entry];
    Int32s(hashes)[moved] = Int32s(self->_hashes)[entry];
    ++moved;
  });
  // The last of five allocations, and it finishes before any field is assigned, so one that raises
  // leaves the old table as it was.
  self->_buckets = travik::vm::Array::New(int32Class, static_cast<int32_t>(buckets));
  self->_keys = keys;
  self->_values = values;
  self->_hashes = hashes;
  self->_next = next;
  self->_used = moved;
  // The removed entries were dropped by the packing, so the old free list would point at slots
  // that are now live or unused.
  self->_free = 0;
  // Chains cannot be carried over because the bucket count may differ. They are relinked from the
  // stored hashes, so no key's code runs here. BucketOf reads the new bucket array, which must
  // therefore be in place already.
  for (int32_t entry = 0; entry < moved; ++entry) {
    const int32_t bucket = BucketOf(self, Int32s(hashes)[entry]);
    Int32s(next)[entry] = Int32s(self->_buckets)[bucket];
    Int32s(self->_buckets)[bucket] = entry + 1;
  }
}

// A missing key gives null, the same answer as a key stored with a null value; ContainsKey tells
// the two apart.
TravikObject* System_Collections_Hashtable_get_Item(Table* self, TravikObject* key, const MethodInfo*) {
  if (key == nullptr) RaiseNullKey();
  int32_t hash = 0;
  const int32_t entry = System_Collections_Hashtable_FindEntry(self, key, &hash, nullptr);
  return entry >= 0 ? Objects(self->_values)[entry] : nullptr;
}

void System_Collections_Hashtable_set_Item(Table* self, TravikObject* key, TravikObject* value, const MethodInfo*) {
  // The null toString is never used, because replacing does not reach the duplicate-key message.
  Insert(self, key, value, true, nullptr);
}

void System_Collections_Hashtable_Add(Table* self, TravikObject* key, TravikObject* value, const MethodInfo*) {
  System_Collections_Hashtable_Add_ResolveUsages();
  Insert(self, key, value, false, System_Collections_Hashtable_Add_use_toString);
}

int32_t System_Collections_Hashtable_get_Count(Table* self, const MethodInfo*) { return self->_count; }

TravikObject* System_Collections_Hashtable_get_Keys(Table* self, const MethodInfo*) {
  System_Collections_Hashtable_get_Keys_ResolveUsages();
  return NewView(System_Collections_Hashtable_get_Keys_use_viewClass, self, kKeys);
}

TravikObject* System_Collections_Hashtable_get_Values(Table* self, const MethodInfo*) {
  System_Collections_Hashtable_get_Values_ResolveUsages();
  return NewView(System_Collections_Hashtable_get_Values_use_viewClass, self, kValues);
}

bool System_Collections_Hashtable_get_IsReadOnly(Table*, const MethodInfo*) { return false; }
bool System_Collections_Hashtable_get_IsFixedSize(Table*, const MethodInfo*) { return false; }
bool System_Collections_Hashtable_get_IsSynchronized(Table*, const MethodInfo*) { return false; }
TravikObject* System_Collections_Hashtable_get_SyncRoot(Table* self, const MethodInfo*) { return self; }

bool System_Collections_Hashtable_ContainsKey(Table* self, TravikObject* key, const MethodInfo*) {
  if (key == nullptr) RaiseNullKey();
  int32_t hash = 0;
  return System_Collections_Hashtable_FindEntry(self, key, &hash, nullptr) >= 0;
}

bool System_Collections_Hashtable_Contains(Table* self, TravikObject* key, const MethodInfo*) {
  return System_Collections_Hashtable_ContainsKey(self, key, nullptr);
}

// Walks all used slots, as values are not hashed. A null value matches a stored null; otherwise
// the stored value's Equals is asked.
bool System_Collections_Hashtable_ContainsValue(Table* self, TravikObject* value, const MethodInfo*) {
  System_Collections_Hashtable_ContainsValue_ResolveUsages();
  for (int32_t entry = 0; entry < self->_used; ++entry) {
    if (Int32s(self->_hashes)[entry] == kFreeEntry) continue;
    TravikObject* stored = Objects(self->_values)[entry];
    if (value == nullptr ? stored == nullptr
                         : stored != nullptr &&
                               CallVirtual<bool>(stored, System_Collections_Hashtable_ContainsValue_use_equals, value))
      return true;
  }
  return false;
}

// Removing an absent key changes nothing, not even the version.
void System_Collections_Hashtable_Remove(Table* self, TravikObject* key, const MethodInfo*) {
  if (key == nullptr) RaiseNullKey();
  int32_t hash = 0;
  const int32_t entry = System_Collections_Hashtable_FindEntry(self, key, &hash, nullptr);
  if (entry < 0) return;
  // Unlinked from its chain by index: no key is asked again.
  int32_t* link = &Int32s(self->_buckets)[BucketOf(self, hash)];
  while (*link != entry + 1) link = &Int32s(self->_next)[*link - 1];
  *link = Int32s(self->_next)[entry];
  // Dropping both references keeps the free slot from holding the old key and value alive.
  Objects(self->_keys)[entry] = nullptr;
  Objects(self->_values)[entry] = nullptr;
  Int32s(self->_hashes)[entry] = kFreeEntry;
  // Safe to reuse only now that the chain has been relinked past this entry. Removing entry 2 and
  // then 5 leaves _free = 6, next[5] = 3 and next[2] = 0, so the next insertions take 5, then 2.
  Int32s(self->_next)[entry] = self->_free;
  self->_free = entry + 1;
  --self->_count;
  ++self->_version;
}

void System_Collections_Hashtable_Clear(Table* self, const MethodInfo*) {
  // With no live and no free entries, no slot is in use and there is nothing to reset. The early
  // return also covers a table whose arrays were never made, which the clearing below could not
  // handle.
  if (self->_count == 0 && self->_free == 0) return;
  const auto clear = [](TravikArray* array, size_t elementSize) {
    std::memset(TravikArrayElements(array), 0, elementSize * array->length);
  };
  clear(self->_buckets, sizeof(int32_t));
  clear(self->_keys, sizeof(TravikObject*));
  clear(self->_values, sizeof(TravikObject*));
  // The hash and next arrays keep stale contents, which is harmless: slots at or past _used are
  // not read, and Insert writes both before linking an entry.
  self->_used = 0;
  self->_free = 0;
  self->_count = 0;
  ++self->_version;
}

void System_Collections_Hashtable_CopyTo(Table* self, System_Array_o* array, int32_t index, const MethodInfo*) {
  System_Collections_Hashtable_CopyTo_ResolveUsages();
  CopyEntries(self, array, index, kEntries, System_Collections_Hashtable_CopyTo_use_entryClass);
}

// A table of the same class holding the same pairs (not copies of the keys and values).
TravikObject* System_Collections_Hashtable_Clone(Table* self, const MethodInfo*) {
  auto* copy = reinterpret_cast<Table*>(travik::icalls::mscorlib::System::Object::MemberwiseClone(self));
  // Chains are made of indices, not pointers, so copied arrays link up correctly as they are.
  // Sharing them instead would let a change to one table corrupt the other. The comparer stays
  // shared.
  for (TravikArray** array : {&copy->_buckets, &copy->_keys, &copy->_values, &copy->_hashes, &copy->_next})
    if (*array != nullptr) *array = travik::icalls::mscorlib::System::Array::Clone(*array);
  copy->_version = 0;
  return copy;
}

TravikObject* System_Collections_Hashtable_GetEnumerator(Table* self, const MethodInfo*) {
  System_Collections_Hashtable_GetEnumerator_ResolveUsages();
  return NewEnumerator(System_Collections_Hashtable_GetEnumerator_use_enumeratorClass, self, kEntries);
}

TravikObject* System_Collections_Hashtable_IEnumerable_GetEnumerator(Table* self, const MethodInfo*) {
  return System_Collections_Hashtable_GetEnumerator(self, nullptr);
}

// The enumerator.

namespace {

// Both markers, -1 before the start and -2 after the end, are negative, so one test covers them.
void CheckPositioned(const TableEnumerator* enumerator) {
  if (enumerator->index < 0)
    travik::vm::Exception::RaiseInvalidOperationException(
        "Enumeration has either not started or has already finished.");
}

}  // namespace

// For pairs, each call boxes a new object, so two reads at the same position give different
// objects.
TravikObject* System_Collections_Hashtable_Enumerator_get_Current(TableEnumerator* self, const MethodInfo*) {
  System_Collections_Hashtable_Enumerator_get_Current_ResolveUsages();
  CheckPositioned(self);
  if (self->kind == kKeys) return self->key;
  if (self->kind == kValues) return self->value;
  System_Collections_DictionaryEntry_t pair{self->key, self->value};
  return travik::vm::Object::Box(System_Collections_Hashtable_Enumerator_get_Current_use_entryClass, &pair);
}

// Works whatever the enumerator's kind, since MoveNext caches both the key and the value.
TravikObject* System_Collections_Hashtable_Enumerator_get_Key(TableEnumerator* self, const MethodInfo*) {
  CheckPositioned(self);
  return self->key;
}

TravikObject* System_Collections_Hashtable_Enumerator_get_Value(TableEnumerator* self, const MethodInfo*) {
  CheckPositioned(self);
  return self->value;
}

// Gives the same pair as Current does for entries, but by value and without boxing.
System_Collections_DictionaryEntry_t System_Collections_Hashtable_Enumerator_get_Entry(TableEnumerator* self,
                                                                                       const MethodInfo*) {
  CheckPositioned(self);
  return System_Collections_DictionaryEntry_t{self->key, self->value};
}

bool System_Collections_Hashtable_Enumerator_MoveNext(TableEnumerator* self, const MethodInfo*) {
  const Table* table = self->table;
  if (self->version != table->_version) classlib::RaiseChangedUnderEnumerator();
  // Without this, a finished index of -2 would start the loop at entry -1.
  if (self->index == kFinished) return false;
  for (int32_t entry = self->index + 1; entry < table->_used; ++entry) {
    // Removed entries stay in the arrays until reused or packed away, so they have to be stepped
    // over.
    if (Int32s(table->_hashes)[entry] == kFreeEntry) continue;
    self->index = entry;
    self->key = Objects(table->_keys)[entry];
    self->value = Objects(table->_values)[entry];
    return true;
  }
  self->index = kFinished;
  self->key = nullptr;
  self->value = nullptr;
  return false;
}

// The version is checked but not renewed, so after a change to the table a new enumerator is
// needed.
void System_Collections_Hashtable_Enumerator_Reset(TableEnumerator* self, const MethodInfo*) {
  if (self->version != self->table->_version) classlib::RaiseChangedUnderEnumerator();
  self->index = kNotStarted;
  self->key = nullptr;
  self->value = nullptr;
}

// The keys or values view.

int32_t System_Collections_Hashtable_ViewCollection_get_Count(View* self, const MethodInfo*) {
  return self->table->_count;
}
// The table itself, so code locking on a view and code locking on its table exclude each other.
TravikObject* System_Collections_Hashtable_ViewCollection_get_SyncRoot(View* self, const MethodInfo*) {
  return self->table;
}
bool System_Collections_Hashtable_ViewCollection_get_IsSynchronized(View*, const MethodInfo*) { return false; }

void System_Collections_Hashtable_ViewCollection_CopyTo(View* self, System_Array_o* array, int32_t index,
                                                        const MethodInfo*) {
  // No entry class is needed, because views are created only with kKeys or kValues.
  CopyEntries(self->table, array, index, self->kind, nullptr);
}

TravikObject* System_Collections_Hashtable_ViewCollection_GetEnumerator(View* self, const MethodInfo*) {
  System_Collections_Hashtable_ViewCollection_GetEnumerator_ResolveUsages();
  // Walks the table directly; passing on the view's kind makes Current return bare keys or values
  // instead of pairs.
  return NewEnumerator(System_Collections_Hashtable_ViewCollection_GetEnumerator_use_enumeratorClass, self->table,
                       self->kind);
}
