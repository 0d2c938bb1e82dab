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
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gc/GarbageCollector.h"

namespace orvex_engine::ui {

namespace {
// Until the first lookup finds the engine's count: generation 0 sends that lookup to Refresh.
const std::atomic<uint32_t> kNoVersion{0};
}  // namespace

layout_detail::LookupState layout_detail::gLookups = {&kNoVersion, 0, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr};

namespace {

using Rect = OrvexEngine_RectTransform_o;

TravikClass* ChildrenKey() { return LayoutChildren::ChildrenKey(); }

// The class the kept answers of whether a component counts are asked for.
TravikClass* KeptBehaviourClass() {
  OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_ResolveUsages();
  return OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_behaviourClass;
}
using travik::gc::GarbageCollector;

struct LookupSlot {
  Rect* rect;
  TravikClass* klass;
  int32_t first;
  int32_t count;
  uint32_t generation;  // 0: empty; otherwise valid while it equals the table's
};

// One answer per class, at a stable address for as long as the process runs.
const LayoutClass* LayoutClassOf(TravikObject* component) {
  static const LayoutClass kNone(nullptr);
  if (component == nullptr) return &kNone;
  static std::unordered_map<TravikClass*, std::unique_ptr<LayoutClass>> known;  // main thread only
  std::unique_ptr<LayoutClass>& slot = known[component->klass];
  if (slot == nullptr) slot = std::make_unique<LayoutClass>(component->klass);
  return slot.get();
}

class LookupTable {
 public:
  // The kept answer, found now when there is none (the trace's next step answered in line when it
  // could, see layout_detail::Open). The answer is being read (and so kept readable) until Close.
  void Open(Rect* rect, TravikClass* klass, int32_t& first, int32_t& count) {
    const uint32_t version = m_State.versionAddress->load(std::memory_order_relaxed);
    if (version != m_State.version || (m_State.depth == 0 && m_State.generation != 1)) [[unlikely]]
      Refresh(version);
    ++m_State.depth;
    if (m_Trace != nullptr && m_State.traceAt < m_Trace->length) [[likely]] {
      const TraceStep& step = m_Trace->steps[m_State.traceAt];
      if (step.rect == rect && step.klass == klass) [[likely]] {
        ++m_State.traceAt;
        first = step.first;
        count = step.count;
        return;
      }
    }
    Search(rect, klass, first, count);
  }

 private:
  void Search(Rect* rect, TravikClass* klass, int32_t& first, int32_t& count) {
    uint32_t index = Hash(rect, klass);
    for (;;) {
      const LookupSlot& slot = m_Slots[index];
      if (slot.generation != m_State.generation) break;
      if (slot.rect == rect && slot.klass == klass) {
        first = slot.first;
        count = slot.count;
        Remember(rect, klass, first, count);
        return;
      }
      index = (index + 1) & m_Mask;
    }
    try {
      Insert(rect, klass, first, count);
    } catch (...) {
      --m_State.depth;
      throw;
    }
    Remember(rect, klass, first, count);
  }

 public:

  // The rebuild of a root starts following the answers of the root's last rebuild; the returned state
  // is the one to go back to at its end (rebuilds may nest).
  std::pair<void*, uint32_t> BeginRun(const void* root) {
    const std::pair<void*, uint32_t> outer{m_Trace, m_State.traceAt};
    ++m_Runs;
    Trace* chosen = &m_Traces[0];
    for (Trace& trace : m_Traces) {
      if (trace.root == root) {
        chosen = &trace;
        break;
      }
      if (trace.lastRun < chosen->lastRun) chosen = &trace;
    }
    if (chosen->root != root) {
      chosen->root = root;
      chosen->length = 0;
    }
    chosen->lastRun = m_Runs;
    m_Trace = chosen;
    m_State.traceAt = 0;
    ShowTrace();
    return outer;
  }
  void EndRun(std::pair<void*, uint32_t> outer) {
    m_Trace = static_cast<Trace*>(outer.first);
    m_State.traceAt = outer.second;
    ShowTrace();
  }

 private:
  // A moved version makes every kept answer stale: with no answer being read they are let go now;
  // otherwise they stay readable (a new generation hides them from the search) until the first lookup
  // that no earlier answer is being read through.
  [[gnu::noinline]] void Refresh(uint32_t version) {
    if (m_State.versionAddress == &kNoVersion) {
      m_State.versionAddress =
          reinterpret_cast<const std::atomic<uint32_t>*>(OrvexEngine_GameObject_GetObjectStructureVersionAddress(nullptr, nullptr));
      version = m_State.versionAddress->load(std::memory_order_relaxed);
      m_State.behaviourClass = KeptBehaviourClass();
      m_State.elementClass = OrvexEngine_UI_LayoutUtility_GetLayoutPropertyOf_use_elementClass;
    }
    if (m_Capacity == 0) Grow();
    if (m_State.depth == 0) {
      Clear();
    } else if (version != m_State.version) {
      if (++m_State.generation == 0) m_State.generation = 1;
      m_Live = 0;
      ForgetTraces();
    }
    m_State.version = version;
  }

  // A rebuild's lookups in the order they came, with their answers: while the structure version holds,
  // a rebuild of the same root asks the same questions in the same order, so the next answer is read in
  // sequence rather than searched. A step is used only when it names the same rect transform and class,
  // and every step is an answer of the current generation, so the answers are the table's.
  using TraceStep = layout_detail::TraceStep;
  struct Trace {
    const void* root = nullptr;
    TraceStep* steps = nullptr;
    uint32_t length = 0;
    uint32_t capacity = 0;
    uint64_t lastRun = 0;
  };

  // The answer becomes the running rebuild's next step; the steps after it are dropped (they followed
  // a question that came differently this time). A rebuild resumed past its trace's end (its steps were
  // dropped while a rebuild inside it ran) records nothing more: what lies before would not be its own.
  void Remember(Rect* rect, TravikClass* klass, int32_t first, int32_t count) {
    Trace* trace = m_Trace;
    uint32_t& at = m_State.traceAt;
    if (trace == nullptr || at > trace->length || at >= kMaxSteps) return;
    if (at >= trace->capacity) {
      const uint32_t capacity = trace->capacity == 0 ? 1024 : trace->capacity * 2;
      auto* grown = static_cast<TraceStep*>(std::realloc(trace->steps, capacity * sizeof(TraceStep)));
      if (grown == nullptr) return;
      trace->steps = grown;
      trace->capacity = capacity;
    }
    trace->steps[at++] = TraceStep{rect, klass, first, count};
    trace->length = at;
    ShowTrace();
  }

  // Steps of an earlier generation name answers that may be gone.
  void ForgetTraces() {
    for (Trace& trace : m_Traces) trace.length = 0;
    m_State.traceAt = 0;
    ShowTrace();
  }

  // The running trace as the lookups answered in line read it.
  void ShowTrace() {
    m_State.steps = m_Trace != nullptr ? m_Trace->steps : nullptr;
    m_State.traceLength = m_Trace != nullptr ? m_Trace->length : 0;
  }

  // Lets go of every kept object.
  void Clear() {
    ForgetTraces();
    for (uint32_t slot : m_Used) m_Slots[slot] = LookupSlot{};
    m_Used.clear();
    if (m_Entries != nullptr) std::memset(m_Entries, 0, static_cast<size_t>(m_EntryCount) * sizeof(LayoutEntry));
    m_EntryCount = 0;
    m_State.generation = 1;
    m_Live = 0;
  }

  // Fibonacci hashing: the product's top bits mix every bit of the two addresses.
  uint32_t Hash(Rect* rect, TravikClass* klass) const {
    const uint64_t key = reinterpret_cast<uintptr_t>(rect) ^ (reinterpret_cast<uintptr_t>(klass) >> 4);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> m_Shift);
  }

  // Searches the rect's game object and appends what it found (the search may run scripts' code only
  // through the engine, which never re-enters layout).
  [[gnu::noinline]] void Insert(Rect* rect, TravikClass* klass, int32_t& first, int32_t& count) {
    Fill(rect, klass, first, count);
    if ((m_Live + 1) * 2 > m_Capacity) Grow();
    // A stale slot counts as free: entries of one generation all turn stale at once, and a current
    // entry always sits before the first slot that is not current on its probe path.
    uint32_t index = Hash(rect, klass);
    while (m_Slots[index].generation == m_State.generation) index = (index + 1) & m_Mask;
    if (m_Slots[index].generation == 0) m_Used.push_back(index);
    m_Slots[index] = LookupSlot{rect, klass, first, count, m_State.generation};
    ++m_Live;
  }

  void Fill(Rect* rect, TravikClass* klass, int32_t& first, int32_t& count) {
    if (klass == ChildrenKey()) return FillChildren(rect, first, count);
    PooledComponents found;
    OwnComponents(GameObjectOf(rect), klass, found.list());
    count = found.size();
    Reserve(m_EntryCount + count);
    first = m_EntryCount;
    TravikClass* behaviourClass = m_State.behaviourClass;
    for (int32_t i = 0; i < count; ++i) {
      TravikObject* component = found[i];
      const LayoutClass* componentClass = LayoutClassOf(component);
      m_Entries[first + i] = LayoutEntry{component, componentClass, CountsNow(component, *componentClass, behaviourClass), 0};
    }
    m_EntryCount += count;
  }

  void FillChildren(Rect* rect, int32_t& first, int32_t& count) {
    auto* transform = reinterpret_cast<OrvexEngine_Transform_o*>(rect);
    count = OrvexEngine_Transform_get_childCount(transform, nullptr);
    if (count < 0) count = 0;
    Reserve(m_EntryCount + count);
    first = m_EntryCount;
    for (int32_t i = 0; i < count; ++i) {
      OrvexEngine_Transform_o* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
      OrvexEngine_GameObject_o* gameObject = child != nullptr ? GameObjectOf(child) : nullptr;
      const bool active = gameObject != nullptr && OrvexEngine_GameObject_get_activeInHierarchy(gameObject, nullptr);
      m_Entries[first + i] = LayoutEntry{reinterpret_cast<TravikObject*>(child), LayoutClassOf(nullptr), active, 0};
    }
    m_EntryCount += count;
  }

  void Reserve(int32_t needed) {
    if (needed <= m_EntryCapacity) return;
    int32_t capacity = m_EntryCapacity == 0 ? 256 : m_EntryCapacity;
    while (capacity < needed) capacity *= 2;
    auto* grown = static_cast<LayoutEntry*>(GarbageCollector::AllocateFixed(static_cast<size_t>(capacity) * sizeof(LayoutEntry), nullptr));
    if (m_Entries != nullptr) {
      std::memcpy(grown, m_Entries, static_cast<size_t>(m_EntryCount) * sizeof(LayoutEntry));
      GarbageCollector::FreeFixed(m_Entries);
    }
    m_Entries = grown;
    m_State.entries = grown;
    m_EntryCapacity = capacity;
  }

  // Twice the slots, the current entries moved over and the stale ones dropped.
  void Grow() {
    const uint32_t capacity = m_Capacity == 0 ? 256 : m_Capacity * 2;
    auto* grown = static_cast<LookupSlot*>(GarbageCollector::AllocateFixed(capacity * sizeof(LookupSlot), nullptr));
    LookupSlot* old = m_Slots;
    m_Slots = grown;
    m_Capacity = capacity;
    m_Mask = capacity - 1;
    m_Shift = 64 - static_cast<uint32_t>(__builtin_ctz(capacity));
    std::vector<uint32_t> used;
    used.reserve(m_Used.capacity());
    m_Live = 0;
    for (uint32_t at : m_Used) {
      const LookupSlot& slot = old[at];
      if (slot.generation != m_State.generation) continue;
      uint32_t index = Hash(slot.rect, slot.klass);
      while (grown[index].generation != 0) index = (index + 1) & m_Mask;
      grown[index] = slot;
      used.push_back(index);
      ++m_Live;
    }
    if (old != nullptr) GarbageCollector::FreeFixed(old);
    m_Used.swap(used);
  }

  layout_detail::LookupState& m_State = layout_detail::gLookups;
  LookupSlot* m_Slots = nullptr;
  uint32_t m_Capacity = 0;  // a power of two
  uint32_t m_Mask = 0;
  uint32_t m_Shift = 64;
  uint32_t m_Live = 0;           // current entries
  std::vector<uint32_t> m_Used;  // slots written since the table was last emptied
  LayoutEntry* m_Entries = nullptr;
  int32_t m_EntryCount = 0;
  int32_t m_EntryCapacity = 0;
  // A few roots' traces, the least recently rebuilt given to a new root.
  static constexpr int kTraces = 8;
  static constexpr uint32_t kMaxSteps = 1u << 18;  // 6 MB; a larger rebuild searches the rest
  Trace m_Traces[kTraces];
  Trace* m_Trace = nullptr;  // the running rebuild's
  uint64_t m_Runs = 0;
};

LookupTable gLayoutLookups;  // main thread only

}  // namespace

void layout_detail::OpenSearched(const void* rect, TravikClass* klass, int32_t& first, int32_t& count) {
  gLayoutLookups.Open(static_cast<Rect*>(const_cast<void*>(rect)), klass, first, count);
}

LayoutLookupRun::LayoutLookupRun(const void* root) {
  const std::pair<void*, uint32_t> outer = gLayoutLookups.BeginRun(root);
  m_OuterTrace = outer.first;
  m_OuterAt = outer.second;
}

LayoutLookupRun::~LayoutLookupRun() { gLayoutLookups.EndRun({m_OuterTrace, m_OuterAt}); }

int32_t LayoutChildren::LiveCount() const { return OrvexEngine_Transform_get_childCount(reinterpret_cast<OrvexEngine_Transform_o*>(m_Rect), nullptr); }

OrvexEngine_Transform_o* LayoutChildren::LiveChild(int32_t i) const {
  return OrvexEngine_Transform_GetChild(reinterpret_cast<OrvexEngine_Transform_o*>(m_Rect), i, nullptr);
}

bool LayoutChildren::LiveActive(int32_t i) const { return OrvexEngine_GameObject_get_activeInHierarchy(GameObjectOf(LiveChild(i)), nullptr); }

bool CountsNow(TravikObject* component, const LayoutClass& klass, TravikClass* behaviourClass) {
  if (!klass.Is(LayoutKind::kBehaviour, behaviourClass, component)) return true;
  return OrvexEngine_Behaviour_get_isActiveAndEnabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(component), nullptr);
}

const MethodInfo* LayoutClass::FindImplementation(LayoutCall call, const MethodInfo* interfaceMethod, TravikObject* instance) const {
  if (instance == nullptr || m_Class == nullptr) return nullptr;
  const MethodInfo* implementation = travik_object_get_virtual_method(instance, interfaceMethod);
  if (implementation != nullptr) m_Calls[static_cast<int>(call)] = Kept{interfaceMethod, implementation};
  return implementation;
}

bool LayoutClass::FindKind(LayoutKind kind, TravikClass* klass, TravikObject* instance) const {
  if (instance == nullptr || m_Class == nullptr) return false;
  const bool is = orvex_engine::IsAssignableInstance(instance, klass);
  m_Kinds[static_cast<int>(kind)] = KeptKind{klass, is};
  return is;
}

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
