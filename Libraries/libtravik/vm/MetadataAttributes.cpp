// Custom-attribute caches: per attribute list, the constructed attribute objects and the attribute
// classes, allocated on first use.
#include "vm/MetadataCache.h"

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "utils/Memory.h"
#include "vm/MetadataCacheState.h"
#include "vm/Object.h"

namespace travik {
namespace vm {

using namespace metadata_cache;


namespace {

using utils::Memory;

// Builds attribute lists on first request and keeps them in two tables indexed by attribute list:
// one for constructed objects, one for bare classes. A lookup makes sure the tables exist, reads
// its slot, and on a miss builds a list and publishes it with a compare-and-swap. The mutex guards
// only the making and dropping of the tables, so racing threads may each build a list, but all of
// them return the one that was published.
struct AttributeTables {
  TravikCustomAttributesCache** objects = nullptr;
  TravikCustomAttributesCache** classes = nullptr;
  bool ready = false;
};

AttributeTables g_Attributes;

// Allocated once and never deleted, so the mutex outlives static destruction.
os::NativeMutex& AttributeMutex() {
  static os::NativeMutex* mutex = new os::NativeMutex();
  return *mutex;
}

bool PrepareAttributeTables() {
  if (__atomic_load_n(&g_Attributes.ready, __ATOMIC_ACQUIRE)) return true;
  os::NativeMutexLock lock(AttributeMutex());
  // Checked again under the lock, as another thread may have made the tables while this one
  // waited.
  if (!g_Attributes.ready) {
    const uint32_t count = g_State.code->customAttributeCount;
    g_Attributes.objects =
        static_cast<TravikCustomAttributesCache**>(Memory::Calloc(count + 1, sizeof(TravikCustomAttributesCache*)));
    g_Attributes.classes =
        static_cast<TravikCustomAttributesCache**>(Memory::Calloc(count + 1, sizeof(TravikCustomAttributesCache*)));
    // Stored last with release order: a thread that sees true without taking the lock also sees
    // both table pointers.
    __atomic_store_n(&g_Attributes.ready, true, __ATOMIC_RELEASE);
  }
  return true;
}

TravikCustomAttributesCache* NewAttributeList(int32_t index, bool objects) {
  const TravikCustomAttributeTypeRange& range =
      Section<TravikCustomAttributeTypeRange>(kTravikSectionAttributeRanges)[index];
  TravikCustomAttributesCache* cache =
      static_cast<TravikCustomAttributesCache*>(Memory::Calloc(1, sizeof(TravikCustomAttributesCache)));
  cache->count = static_cast<int32_t>(range.count);
  // Attribute objects live in the collector's heap: the list holding them is scanned fixed memory.
  cache->attributes = static_cast<TravikObject**>(
      gc::GarbageCollector::AllocateFixed((range.count + 1) * sizeof(TravikObject*), nullptr));
  const int32_t* types = Section<int32_t>(kTravikSectionAttributeTypes);
  for (uint32_t i = 0; i < range.count; ++i) {
    // With start 5 and count 2, this reads type entries 5 and 6.
    TravikClass* klass = MetadataCache::GetClassFromTypeIndex(types[range.start + i]);
    // In a class list the slots hold class pointers cast to objects, which must be cast back
    // before use.
    cache->attributes[i] = objects ? Object::New(klass) : reinterpret_cast<TravikObject*>(klass);
  }
  return cache;
}

void FreeAttributeList(TravikCustomAttributesCache* cache) {
  gc::GarbageCollector::FreeFixed(cache->attributes);
  Memory::Free(cache);
}

}  // namespace

TravikCustomAttributesCache* MetadataCache::GetCustomAttributesCache(int32_t index) {
  // Index 0 means no attributes; with a count of 3, only 1 and 2 pass.
  if (index <= 0 || static_cast<uint32_t>(index) >= g_State.code->customAttributeCount) return nullptr;
  PrepareAttributeTables();
  TravikCustomAttributesCache* cache = Load(&g_Attributes.objects[index]);
  if (cache != nullptr) return cache;
  cache = NewAttributeList(index, true);
  // Runs before publishing, so no other thread can see a list whose generator hasn't finished. In
  // a race it can run more than once for an index.
  g_State.code->customAttributeGenerators[index](cache);
  TravikCustomAttributesCache* winner = Publish(&g_Attributes.objects[index], cache);
  // The loser's attribute objects are dropped with it; the collector reclaims them once it owns them.
  if (winner != cache) FreeAttributeList(cache);
  return winner;
}

const TravikCustomAttributesCache* MetadataCache::GetCustomAttributeTypes(int32_t index) {
  if (index <= 0 || static_cast<uint32_t>(index) >= g_State.code->customAttributeCount) return nullptr;
  PrepareAttributeTables();
  TravikCustomAttributesCache* cache = Load(&g_Attributes.classes[index]);
  if (cache != nullptr) return cache;
  cache = NewAttributeList(index, false);
  TravikCustomAttributesCache* winner = Publish(&g_Attributes.classes[index], cache);
  if (winner != cache) FreeAttributeList(cache);
  return winner;
}

// Must not overlap a lookup, which reads its slot without the lock. Resetting the struct clears
// the ready flag, so the next lookup allocates new tables.
void metadata_cache::ForgetAttributeCaches() {
  os::NativeMutexLock lock(AttributeMutex());
  Memory::Free(g_Attributes.objects);
  Memory::Free(g_Attributes.classes);
  g_Attributes = AttributeTables();
}

// Constructs no attribute: it walks each listed class up its parents. If B derives from A, a list
// holding B matches A on the second step.
bool MetadataCache::AttributesInclude(int32_t index, const TravikClass* attributeClass) {
  const TravikCustomAttributesCache* types = GetCustomAttributeTypes(index);
  if (types == nullptr) return false;
  for (int32_t i = 0; i < types->count; ++i)
    for (const TravikClass* k = reinterpret_cast<const TravikClass*>(types->attributes[i]); k != nullptr; k = k->parent)
      if (k == attributeClass) return true;
  return false;
}

}  // namespace vm
}  // namespace travik
