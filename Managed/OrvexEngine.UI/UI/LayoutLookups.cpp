// The kept component lookups of layout rebuilds (see LayoutLookups.h).
//
// The kept answers live in two blocks of the collector's fixed memory (scanned, never collected): the
// components a table entry names, and the table itself, whose keys are the rect transforms. So every
// object kept stays alive while it is kept, and no key's address can be reused by a new object while
// its entry may still be found. The components of an entry are appended and never moved while any
// answer is being read (a grown block is copied whole), so a snapshot being walked stays as it was even
// when a change of structure makes every entry stale; the stale ones are dropped when no answer is
// being read any more.
#include "UI/LayoutLookups.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "gc/GarbageCollector.h"

namespace orvex_engine::ui {

namespace {

using Rect = OrvexEngine_RectTransform_o;
using travik::gc::GarbageCollector;

struct LookupSlot {
  Rect* rect;
  TravikClass* klass;
  int32_t first;
  int32_t count;
  uint32_t generation;  // 0: empty; otherwise valid while it equals the table's
};

class LookupTable {
 public:
  // Around every answer being read; the first one drops what a change of structure made stale.
  void Open() {
    if (m_Depth++ > 0) return;
    const uint32_t version = CurrentVersion();
    if (version != m_Version || m_Generation != 1) Clear();
    m_Version = version;
  }
  void Close() { --m_Depth; }

  // Lets go of every kept object.
  [[gnu::noinline]] void Clear() {
    for (uint32_t slot : m_Used) m_Slots[slot] = LookupSlot{};
    m_Used.clear();
    if (m_Components != nullptr) std::memset(m_Components, 0, static_cast<size_t>(m_ComponentCount) * sizeof(TravikObject*));
    m_ComponentCount = 0;
    m_Generation = 1;
    m_Live = 0;
    m_Last = Last{};
  }

  // The kept answer, found now when there is none.
  void Find(Rect* rect, TravikClass* klass, int32_t& first, int32_t& count) {
    const uint32_t version = CurrentVersion();
    if (version != m_Version) {
      // Something changed components: every kept answer is stale (but stays readable until Clear).
      m_Version = version;
      if (++m_Generation == 0) m_Generation = 1;
      m_Live = 0;
    }
    // The sizes of one child are asked one after the other.
    if (m_Last.rect == rect && m_Last.klass == klass && m_Last.generation == m_Generation) {
      first = m_Last.first;
      count = m_Last.count;
      return;
    }
    if (m_Capacity == 0 || (m_Live + 1) * 2 > m_Capacity) Grow();
    const uint32_t mask = m_Capacity - 1;
    uint32_t index = Hash(rect, klass) & mask;
    while (m_Slots[index].generation == m_Generation) {
      const LookupSlot& slot = m_Slots[index];
      if (slot.rect == rect && slot.klass == klass) {
        first = slot.first;
        count = slot.count;
        m_Last = Last{rect, klass, first, count, m_Generation};
        return;
      }
      index = (index + 1) & mask;
    }
    if (m_Slots[index].generation == 0) m_Used.push_back(index);
    // A stale slot counts as free: entries of one generation all turn stale at once, and a current
    // entry always sits before the first slot that is not current on its probe path.
    Fill(rect, klass, first, count);
    if (m_Slots[index].generation != m_Generation) ++m_Live;
    m_Slots[index] = LookupSlot{rect, klass, first, count, m_Generation};
    m_Last = Last{rect, klass, first, count, m_Generation};
  }

  TravikObject* At(int32_t i) const { return m_Components[i]; }

 private:
  static uint32_t CurrentVersion() {
    static const auto* version =
        reinterpret_cast<const std::atomic<uint32_t>*>(OrvexEngine_GameObject_GetObjectStructureVersionAddress(nullptr, nullptr));
    return version->load(std::memory_order_relaxed);
  }

  static uint32_t Hash(Rect* rect, TravikClass* klass) {
    uint64_t mixed = reinterpret_cast<uintptr_t>(rect) ^ (reinterpret_cast<uintptr_t>(klass) << 17);
    mixed = (mixed ^ (mixed >> 33)) * 0xFF51AFD7ED558CCDull;
    mixed = (mixed ^ (mixed >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(mixed ^ (mixed >> 33));
  }

  // Searches the rect's game object and appends what it found (the search may run scripts' code only
  // through the engine, which never re-enters layout).
  [[gnu::noinline]] void Fill(Rect* rect, TravikClass* klass, int32_t& first, int32_t& count) {
    PooledComponents found;
    OwnComponents(GameObjectOf(rect), klass, found.list());
    count = found.size();
    Reserve(m_ComponentCount + count);
    first = m_ComponentCount;
    for (int32_t i = 0; i < count; ++i) m_Components[first + i] = found[i];
    m_ComponentCount += count;
  }

  void Reserve(int32_t needed) {
    if (needed <= m_ComponentCapacity) return;
    int32_t capacity = m_ComponentCapacity == 0 ? 256 : m_ComponentCapacity;
    while (capacity < needed) capacity *= 2;
    auto* grown = static_cast<TravikObject**>(GarbageCollector::AllocateFixed(static_cast<size_t>(capacity) * sizeof(TravikObject*), nullptr));
    if (m_Components != nullptr) {
      std::memcpy(grown, m_Components, static_cast<size_t>(m_ComponentCount) * sizeof(TravikObject*));
      GarbageCollector::FreeFixed(m_Components);
    }
    m_Components = grown;
    m_ComponentCapacity = capacity;
  }

  // Twice the slots, the current entries moved over and the stale ones dropped.
  [[gnu::noinline]] void Grow() {
    const uint32_t capacity = m_Capacity == 0 ? 256 : m_Capacity * 2;
    auto* grown = static_cast<LookupSlot*>(GarbageCollector::AllocateFixed(capacity * sizeof(LookupSlot), nullptr));
    std::vector<uint32_t> used;
    used.reserve(m_Used.capacity());
    m_Live = 0;
    for (uint32_t old : m_Used) {
      const LookupSlot& slot = m_Slots[old];
      if (slot.generation != m_Generation) continue;
      uint32_t index = Hash(slot.rect, slot.klass) & (capacity - 1);
      while (grown[index].generation != 0) index = (index + 1) & (capacity - 1);
      grown[index] = slot;
      used.push_back(index);
      ++m_Live;
    }
    if (m_Slots != nullptr) GarbageCollector::FreeFixed(m_Slots);
    m_Slots = grown;
    m_Capacity = capacity;
    m_Used.swap(used);
  }

  // The last answer given (its key only compared, never read through).
  struct Last {
    Rect* rect = nullptr;
    TravikClass* klass = nullptr;
    int32_t first = 0;
    int32_t count = 0;
    uint32_t generation = 0;
  };

  int m_Depth = 0;
  Last m_Last;
  uint32_t m_Version = 0;
  uint32_t m_Generation = 1;
  LookupSlot* m_Slots = nullptr;
  uint32_t m_Capacity = 0;  // a power of two
  uint32_t m_Live = 0;      // current entries
  std::vector<uint32_t> m_Used;  // slots written since the table was last emptied
  TravikObject** m_Components = nullptr;
  int32_t m_ComponentCount = 0;
  int32_t m_ComponentCapacity = 0;
};

LookupTable gLayoutLookups;  // main thread only

}  // namespace

LayoutComponents::LayoutComponents(Rect* rect, TravikClass* klass) {
  gLayoutLookups.Open();
  try {
    gLayoutLookups.Find(rect, klass, m_First, m_Count);
  } catch (...) {
    gLayoutLookups.Close();
    throw;
  }
}

LayoutComponents::~LayoutComponents() { gLayoutLookups.Close(); }

TravikObject* LayoutComponents::operator[](int32_t i) const { return gLayoutLookups.At(m_First + i); }

const MethodInfo* ImplementationOf(TravikObject* target, const MethodInfo* interfaceMethod) {
  struct Known {
    TravikClass* klass;
    const MethodInfo* interfaceMethod;
    const MethodInfo* implementation;
  };
  constexpr size_t kSlots = 64;
  static Known known[kSlots] = {};  // main thread only
  TravikClass* klass = target->klass;
  const uintptr_t mixed = (reinterpret_cast<uintptr_t>(klass) >> 4) ^ (reinterpret_cast<uintptr_t>(interfaceMethod) >> 3);
  Known& slot = known[(mixed ^ (mixed >> 6)) % kSlots];
  if (slot.klass == klass && slot.interfaceMethod == interfaceMethod) [[likely]]
    return slot.implementation;
  const MethodInfo* implementation = travik_object_get_virtual_method(target, interfaceMethod);
  if (implementation != nullptr) slot = {klass, interfaceMethod, implementation};
  return implementation;
}

bool IsInstanceOf(TravikObject* object, TravikClass* klass) {
  if (object == nullptr) return false;
  struct Known {
    TravikClass* objectClass;
    TravikClass* klass;
    bool is;
  };
  constexpr size_t kSlots = 32;
  static Known known[kSlots] = {};  // main thread only
  TravikClass* objectClass = object->klass;
  const uintptr_t mixed = (reinterpret_cast<uintptr_t>(objectClass) >> 4) ^ (reinterpret_cast<uintptr_t>(klass) >> 3);
  Known& slot = known[(mixed ^ (mixed >> 6)) % kSlots];
  if (slot.objectClass == objectClass && slot.klass == klass && objectClass != nullptr) [[likely]]
    return slot.is;
  const bool is = orvex_engine::IsAssignableInstance(object, klass);
  slot = {objectClass, klass, is};
  return is;
}

}  // namespace orvex_engine::ui
