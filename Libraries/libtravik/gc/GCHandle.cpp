/*
 * Turns object references into 32-bit numbers and back through four tables, one per HandleType
 * value, guarded by a single mutex. Allocate picks a slot from a bitmap, doubles a full table and
 * packs slot and table into the number; the calls that take a handle unpack it with TableOf and
 * check it with InUse before touching an entry. Strong tables store plain pointers in memory the
 * collector scans, while weak tables store hidden links handled through the collector's weak link
 * functions. A slot whose bit is clear holds a null entry, and Allocate relies on that.
 */
#include "gc/GCHandle.h"

#include <cstring>

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "utils/Memory.h"

namespace travik {
namespace gc {

namespace {

using utils::Memory;

struct HandleTable {
  uint32_t* used = nullptr;  // bit s % 32 of word s / 32: slot s in use
  void** entries = nullptr;
  uint32_t size = 0;         // 0 until the first handle, then 32, doubled on each growth
  uint8_t type = 0;
  uint32_t hint = 0;         // bitmap word where the next search starts

  bool IsWeak() const { return type <= static_cast<uint8_t>(HandleType::kWeakTrackResurrection); }
};

struct Tables {
  os::NativeMutex mutex;
  HandleTable tables[4];
  Tables() {
    for (uint8_t i = 0; i < 4; ++i) tables[i].type = i;
  }
};

Tables& AllTables() {
  // Never destroyed: handles may be freed while the process exits.
  static Tables* tables = new Tables();
  return *tables;
}

// Builds the tables while the library loads rather than at the first handle. Only the types are
// set then; the arrays wait for Allocate.
Tables& g_TablesAtLoad = AllTables();

// Null for type bits 0 and 5-7.
HandleTable* TableOf(uint32_t handle) {
  const uint32_t type = handle & 7;
  if (type == 0 || type > 4) return nullptr;
  return &AllTables().tables[type - 1];
}

bool InUse(const HandleTable& table, uint32_t slot) {
  // The range test has to come first: it stops a slot beyond the table from reading past the
  // bitmap, and at size 0 the bitmap pointer is still null.
  return slot < table.size && (table.used[slot / 32] & (1u << (slot % 32))) != 0;
}

// The lowest clear bit of the first word from `from` to `to` (exclusive) that has one; false when none.
bool FindFree(HandleTable& table, uint32_t from, uint32_t to, uint32_t* slot) {
  for (uint32_t word = from; word < to; ++word) {
    // A full word must be skipped because __builtin_ctz(0) is undefined. With bits 0-2 taken in
    // word 1, the lowest set bit of the complement is 3, so the slot is 1 * 32 + 3 = 35.
    if (table.used[word] == 0xFFFFFFFFu) continue;
    *slot = word * 32 + static_cast<uint32_t>(__builtin_ctz(~table.used[word]));
    table.hint = word;
    return true;
  }
  return false;
}

// The caller holds the mutex. Going from 32 to 64 slots makes a two-word bitmap: word 0 is copied
// and word 1 stays zero, so slot 32 is free for the caller. Slots keep their numbers, so handles
// already given out stay valid.
void Grow(HandleTable& table) {
  const uint32_t oldSize = table.size;
  const uint32_t newSize = oldSize * 2;
  uint32_t* used = static_cast<uint32_t*>(Memory::Calloc(newSize / 32, sizeof(uint32_t)));
  memcpy(used, table.used, oldSize / 32 * sizeof(uint32_t));
  Memory::Free(table.used);
  table.used = used;
  if (table.IsWeak()) {
    // The links point at the old slots: each live one moves to the same slot of the new array, with
    // collections held off so none is cleared half-way.
    GarbageCollector::Disable();
    void** entries = static_cast<void**>(Memory::Calloc(newSize, sizeof(void*)));
    for (uint32_t slot = 0; slot < oldSize; ++slot) {
      if (table.entries[slot] == nullptr) continue;
      TravikObject* object = GarbageCollector::GetWeakLink(&table.entries[slot]);
      GarbageCollector::RemoveWeakLink(&table.entries[slot]);
      if (object != nullptr) GarbageCollector::AddWeakLink(&entries[slot], object, table.type == 1);
    }
    Memory::Free(table.entries);
    table.entries = entries;
    GarbageCollector::Enable();
  } else {
    void** entries = static_cast<void**>(GarbageCollector::AllocateFixed(newSize * sizeof(void*), nullptr));
    // Plain pointers can be copied as they are. The old array is freed only after the copy, so the
    // targets stay referenced from a scanned array throughout.
    memcpy(entries, table.entries, oldSize * sizeof(void*));
    GarbageCollector::FreeFixed(table.entries);
    table.entries = entries;
  }
  table.size = newSize;
}

uint32_t Allocate(HandleTable& table, TravikObject* object, bool track) {
  os::NativeMutexLock lock(AllTables().mutex);
  if (table.size == 0) {
    table.size = 32;
    table.entries = table.IsWeak()
                        ? static_cast<void**>(Memory::Calloc(32, sizeof(void*)))
                        : static_cast<void**>(GarbageCollector::AllocateFixed(32 * sizeof(void*), nullptr));
    table.used = static_cast<uint32_t*>(Memory::Calloc(1, sizeof(uint32_t)));
  }
  const uint32_t words = table.size / 32;
  uint32_t slot = 0;
  bool found = table.hint < words && FindFree(table, table.hint, words, &slot);
  // Slots freed behind the hint are found here. With 4 words and hint 2, the first pass covers
  // words 2 and 3 and this one 0 and 1; with hint 0 the first pass has already covered the whole
  // bitmap.
  if (!found && table.hint != 0) found = FindFree(table, 0, table.hint < words ? table.hint : words, &slot);
  if (!found) {
    slot = table.size;
    Grow(table);
    // Past the last word: the next search starts over from word 0 and finds freed slots first.
    table.hint = slot + 1;
  }
  table.used[slot / 32] |= 1u << (slot % 32);
  if (table.IsWeak()) {
    // A null target still takes the slot and gets a nonzero handle; its entry is already null, so
    // nothing is written.
    if (object != nullptr) GarbageCollector::AddWeakLink(&table.entries[slot], object, track);
  } else {
    table.entries[slot] = object;
  }
  // A normal handle (type 2) in slot 5 becomes 3 | 40 = 43; TableOf reads 43 & 7 = 3 and picks
  // tables[2], and 43 >> 3 gives slot 5 again.
  return (static_cast<uint32_t>(table.type) + 1) | (slot << 3);
}

}  // namespace

uint32_t GCHandle::New(TravikObject* object, bool pinned) {
  return Allocate(AllTables().tables[static_cast<int>(pinned ? HandleType::kPinned : HandleType::kNormal)], object,
                  false);
}

uint32_t GCHandle::NewWeakRef(TravikObject* object, bool trackResurrection) {
  const HandleType type = trackResurrection ? HandleType::kWeakTrackResurrection : HandleType::kWeak;
  return Allocate(AllTables().tables[static_cast<int>(type)], object, trackResurrection);
}

uint32_t GCHandle::NewOfType(TravikObject* object, uint32_t handle, int32_t typeIndex) {
  // Allocate takes the mutex itself, so this branch returns before the lock below is taken.
  if (typeIndex >= 0 && typeIndex <= 3) return Allocate(AllTables().tables[typeIndex], object, typeIndex == 1);
  if (typeIndex != -1) return 0;
  HandleTable* table = TableOf(handle);
  if (table == nullptr) return handle;
  os::NativeMutexLock lock(AllTables().mutex);
  const uint32_t slot = handle >> 3;
  if (!InUse(*table, slot)) return handle;
  if (table->IsWeak()) {
    // The old link is dropped first, so a null object leaves the slot empty and unregistered. An
    // entry that is already null has no link to drop.
    if (table->entries[slot] != nullptr) GarbageCollector::RemoveWeakLink(&table->entries[slot]);
    if (object != nullptr) GarbageCollector::AddWeakLink(&table->entries[slot], object, table->type == 1);
  } else {
    table->entries[slot] = object;
  }
  return handle;
}

TravikObject* GCHandle::GetTarget(uint32_t handle) {
  HandleTable* table = TableOf(handle);
  if (table == nullptr) return nullptr;
  os::NativeMutexLock lock(AllTables().mutex);
  const uint32_t slot = handle >> 3;
  if (!InUse(*table, slot)) return nullptr;
  if (table->IsWeak()) return GarbageCollector::GetWeakLink(&table->entries[slot]);
  return static_cast<TravikObject*>(table->entries[slot]);
}

void GCHandle::Free(uint32_t handle) {
  HandleTable* table = TableOf(handle);
  if (table == nullptr) return;
  os::NativeMutexLock lock(AllTables().mutex);
  const uint32_t slot = handle >> 3;
  if (!InUse(*table, slot)) return;
  if (table->IsWeak()) {
    if (table->entries[slot] != nullptr) GarbageCollector::RemoveWeakLink(&table->entries[slot]);
  } else {
    // A strong entry left in place would keep its object alive after the handle is gone.
    table->entries[slot] = nullptr;
  }
  table->used[slot / 32] &= ~(1u << (slot % 32));
}

}  // namespace gc
}  // namespace travik
