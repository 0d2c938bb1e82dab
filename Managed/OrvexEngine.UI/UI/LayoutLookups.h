#pragma once
// The component and child lookups of layout. A rebuild asks every rect transform of its tree for its
// layout elements, controllers, ignorers and children again and again (each size of each child, in
// every pass, every frame): each rect transform's own components of a class, and its children, are
// found once and kept with the engine's answers about them (whether a component is active and enabled,
// whether a child is active in the hierarchy). The kept answers hold until the engine's object
// structure version moves (a component added, removed, enabled, disabled or destroyed anywhere, a game
// object activated or deactivated, a parent or a sibling order changed, a script component given
// another script: a layout script may do any of these), and are let go at the first lookup after it
// moved that no earlier answer is still being read through. An answer read after the version moved
// under it is asked of the engine again, so a walk sees what the engine would tell at that moment.
// Main thread only, as layout is.
#include <atomic>
#include <cstdint>

#include "UI/GraphicSupport.h"

namespace orvex_engine::ui {

// The interface methods layout calls on its components, each kept per class under its own slot.
enum class LayoutCall : uint8_t {
  kCalculateHorizontal,
  kCalculateVertical,
  kSetHorizontal,
  kSetVertical,
  kIgnoreLayout,
  kPriority,
  kMinWidth,
  kPreferredWidth,
  kFlexibleWidth,
  kMinHeight,
  kPreferredHeight,
  kFlexibleHeight,
  kCount
};

// The class tests layout makes of its components.
enum class LayoutKind : uint8_t { kBehaviour, kSelfController, kCount };

// Answers about a class made of several of the above, kept under a slot of their own.
enum class LayoutTrait : uint8_t { kOwnElementSizes, kOwnInputCalculations, kCount };

// What layout asks of a component's class: the class tests and the implementations of the interface
// methods, each answered at its first use and kept (classes are permanent metadata: the runtime starts
// once per process, and an object's class never changes). Every answer remembers what it was asked
// for, so a caller naming another class or method under the same slot gets a fresh answer.
class LayoutClass {
 public:
  explicit LayoutClass(TravikClass* klass) : m_Class(klass) {
    for (int8_t& trait : m_Traits) trait = -1;
  }

  // The instance's implementation of the interface method; null when it has none.
  const MethodInfo* Implementation(LayoutCall call, const MethodInfo* interfaceMethod, TravikObject* instance) const {
    const Kept& kept = m_Calls[static_cast<int>(call)];
    if (kept.asked == interfaceMethod) [[likely]]
      return kept.implementation;
    return FindImplementation(call, interfaceMethod, instance);
  }

  // The trait's answer, found by `find` (given this class and the instance) at its first use. A trait
  // stands for one fixed question, so its answer is final.
  template <class Find>
  bool Has(LayoutTrait trait, TravikObject* instance, Find find) const {
    int8_t& kept = m_Traits[static_cast<int>(trait)];
    if (kept >= 0) [[likely]]
      return kept != 0;
    const bool has = instance != nullptr && m_Class != nullptr && find(*this, instance);
    if (instance != nullptr && m_Class != nullptr) kept = has ? 1 : 0;
    return has;
  }

  // The trait's answer once found: -1 while not asked yet.
  int Known(LayoutTrait trait) const { return m_Traits[static_cast<int>(trait)]; }

  // Whether the instance (of this class) is one of `klass` or implements it.
  bool Is(LayoutKind kind, TravikClass* klass, TravikObject* instance) const {
    const KeptKind& kept = m_Kinds[static_cast<int>(kind)];
    if (kept.asked == klass) [[likely]]
      return kept.is;
    return FindKind(kind, klass, instance);
  }

 private:
  struct Kept {
    const MethodInfo* asked = nullptr;
    const MethodInfo* implementation = nullptr;
  };
  struct KeptKind {
    TravikClass* asked = nullptr;
    bool is = false;
  };
  const MethodInfo* FindImplementation(LayoutCall call, const MethodInfo* interfaceMethod, TravikObject* instance) const;
  bool FindKind(LayoutKind kind, TravikClass* klass, TravikObject* instance) const;

  TravikClass* m_Class;
  mutable Kept m_Calls[static_cast<int>(LayoutCall::kCount)];
  mutable KeptKind m_Kinds[static_cast<int>(LayoutKind::kCount)];
  mutable int8_t m_Traits[static_cast<int>(LayoutTrait::kCount)];  // -1: not asked yet
};

// A kept component (or child) and its class's answers; `counts` is the engine's answer kept with it:
// for a component whether it counts (see CountsNow), for a child whether it is active in the hierarchy.
// A child's `marks` are what layout learnt about it while the answers hold (see LayoutChildren).
struct LayoutEntry {
  TravikObject* component;
  const LayoutClass* klass;
  bool counts;
  uint8_t marks;
};

// Components that are behaviours count only while active and enabled; any other component always
// counts. Asked of the engine now.
bool CountsNow(TravikObject* component, const LayoutClass& klass, TravikClass* behaviourClass);

namespace layout_detail {
// A rebuild's lookups in the order they came, with their answers (see LayoutLookupRun).
struct TraceStep {
  const void* rect;
  TravikClass* klass;
  int32_t first;
  int32_t count;
};
// What every lookup reads, kept together for the lookups answered in line (LayoutLookups.cpp owns it).
struct LookupState {
  const std::atomic<uint32_t>* versionAddress;  // the engine's object structure version, once found
  uint32_t version;                             // the version the answers handed out were found at
  uint32_t generation;                          // 0: nothing found yet; 1: the table was emptied last
  int depth;                                    // answers being read
  LayoutEntry* entries;
  const TraceStep* steps;  // the running rebuild's trace
  uint32_t traceLength;
  uint32_t traceAt;
  TravikClass* behaviourClass;  // the class the kept answers of whether a component counts are asked for
  TravikClass* elementClass;    // the layout element interface, once the first lookup found it
};
extern LookupState gLookups;  // main thread only
// The answer of a lookup the trace does not give in line; the lookup is being read until Close.
void OpenSearched(const void* rect, TravikClass* klass, int32_t& first, int32_t& count);

// The next step of the running rebuild's trace when it answers this lookup and nothing moved.
[[gnu::always_inline]] inline void Open(const void* rect, TravikClass* klass, int32_t& first, int32_t& count) {
  LookupState& state = gLookups;
  const uint32_t version = state.versionAddress->load(std::memory_order_relaxed);
  if (version == state.version && (state.depth != 0 || state.generation == 1) && state.traceAt < state.traceLength) [[likely]] {
    const TraceStep& step = state.steps[state.traceAt];
    if (step.rect == rect && step.klass == klass) [[likely]] {
      ++state.traceAt;
      ++state.depth;
      first = step.first;
      count = step.count;
      return;
    }
  }
  OpenSearched(rect, klass, first, count);
}
inline void Close() { --gLookups.depth; }
}  // namespace layout_detail

// Whether the kept answers read at `version` still hold.
inline bool LayoutAnswersHold(uint32_t version) { return layout_detail::gLookups.versionAddress->load(std::memory_order_relaxed) == version; }

// The rect transform's own components of the class (an interface or a class), in component order. The
// answer is a snapshot: what a call made while walking it changes does not reach it, as with a filled
// list.
class LayoutComponents {
 public:
  LayoutComponents(OrvexEngine_RectTransform_o* rect, TravikClass* klass) {
    layout_detail::Open(rect, klass, m_First, m_Count);
    m_Version = layout_detail::gLookups.version;
  }
  ~LayoutComponents() { layout_detail::Close(); }
  LayoutComponents(const LayoutComponents&) = delete;
  LayoutComponents& operator=(const LayoutComponents&) = delete;

  int32_t size() const { return m_Count; }
  TravikObject* operator[](int32_t i) const { return Entry(i).component; }
  const LayoutClass& classOf(int32_t i) const { return *Entry(i).klass; }
  // Whether the component counts now (see CountsNow): the kept answer while the version holds.
  bool counts(int32_t i, TravikClass* behaviourClass) const {
    const LayoutEntry& entry = Entry(i);
    if (behaviourClass == layout_detail::gLookups.behaviourClass && LayoutAnswersHold(m_Version)) [[likely]]
      return entry.counts;
    return CountsNow(entry.component, *entry.klass, behaviourClass);
  }

 private:
  const LayoutEntry& Entry(int32_t i) const { return layout_detail::gLookups.entries[m_First + i]; }

  int32_t m_First = 0;
  int32_t m_Count = 0;
  uint32_t m_Version = 0;
};

// The rect transform's children in sibling order and whether each child's game object is active in
// the hierarchy. While the version holds these are the kept answers; after it moved every read asks
// the transform again, as a walk of the live children would.
class LayoutChildren {
 public:
  explicit LayoutChildren(OrvexEngine_RectTransform_o* rect) : m_Rect(rect) {
    layout_detail::Open(rect, ChildrenKey(), m_First, m_Count);
    m_Version = layout_detail::gLookups.version;
  }
  ~LayoutChildren() { layout_detail::Close(); }

  // The key under which a rect transform's children are kept (no class has this address).
  static TravikClass* ChildrenKey() { return reinterpret_cast<TravikClass*>(const_cast<char*>(&kChildrenKey)); }
  LayoutChildren(const LayoutChildren&) = delete;
  LayoutChildren& operator=(const LayoutChildren&) = delete;

  int32_t size() const { return LayoutAnswersHold(m_Version) ? m_Count : LiveCount(); }
  OrvexEngine_Transform_o* operator[](int32_t i) const {
    if (LayoutAnswersHold(m_Version)) [[likely]]
      return reinterpret_cast<OrvexEngine_Transform_o*>(Entry(i).component);
    return LiveChild(i);
  }
  bool active(int32_t i) const {
    if (LayoutAnswersHold(m_Version)) [[likely]]
      return Entry(i).counts;
    return LiveActive(i);
  }

  // The child at i with its kept entry while the answers hold (null once the version moved, the child
  // then asked of the transform); false past the last child. One test of the version a step, for walks
  // that may move it at every step.
  struct Child {
    OrvexEngine_Transform_o* transform;
    LayoutEntry* kept;
  };
  bool at(int32_t i, Child& child) const {
    if (LayoutAnswersHold(m_Version)) [[likely]] {
      if (i >= m_Count) return false;
      LayoutEntry& entry = Entry(i);
      child = Child{reinterpret_cast<OrvexEngine_Transform_o*>(entry.component), &entry};
      return true;
    }
    if (i >= LiveCount()) return false;
    child = Child{LiveChild(i), nullptr};
    return true;
  }

  // A yes-or-no answer about a child that layout works out from the kept answers alone, so it holds as
  // long as they do: -1 while not yet known (or the child was not read from them), else the answer.
  enum class Mark : uint8_t { kNoInput, kNoControl };
  static int mark(const Child& child, Mark m) {
    if (child.kept == nullptr) return -1;
    const uint8_t marks = static_cast<uint8_t>(child.kept->marks >> (2 * static_cast<int>(m)));
    return (marks & 1) != 0 ? (marks >> 1) & 1 : -1;
  }
  // Kept only while the answers it was worked out from still hold.
  void remember(const Child& child, Mark m, bool answer) const {
    if (child.kept == nullptr || !LayoutAnswersHold(m_Version)) return;
    child.kept->marks |= static_cast<uint8_t>((answer ? 3 : 1) << (2 * static_cast<int>(m)));
  }

 private:
  static constexpr char kChildrenKey = 0;
  LayoutEntry& Entry(int32_t i) const { return layout_detail::gLookups.entries[m_First + i]; }
  int32_t LiveCount() const;
  OrvexEngine_Transform_o* LiveChild(int32_t i) const;
  bool LiveActive(int32_t i) const;

  OrvexEngine_RectTransform_o* m_Rect;
  int32_t m_First = 0;
  int32_t m_Count = 0;
  uint32_t m_Version = 0;
};

// The lookups of one rebuild of a root. While nothing changes, the rebuilds of a root ask for the same
// components in the same order: the answers are followed in that order (each checked against what it
// answers) instead of searched for, and the order is learnt again where it differs.
class LayoutLookupRun {
 public:
  explicit LayoutLookupRun(const void* root);
  ~LayoutLookupRun();
  LayoutLookupRun(const LayoutLookupRun&) = delete;
  LayoutLookupRun& operator=(const LayoutLookupRun&) = delete;

 private:
  void* m_OuterTrace;
  uint32_t m_OuterAt;
};

// A rect transform's minimum, preferred and flexible size on an axis, as the layout utility's three
// functions give them (the preferred size never below the minimum; 0 for a null rect transform).
struct LayoutSizes {
  float min, preferred, flexible;
};
LayoutSizes LayoutSizesOfAny(OrvexEngine_RectTransform_o* rect, int32_t axis);

// Whether the running rebuild's trace can be read in line: the version has not moved and the answers its
// steps name are current. Only a call that may run a script or search the table changes that, so a loop
// that reads a run of children tests it once and again after such a call.
[[gnu::always_inline]] inline bool LayoutTraceReadable() {
  const layout_detail::LookupState& state = layout_detail::gLookups;
  return state.versionAddress->load(std::memory_order_relaxed) == state.version && (state.depth != 0 || state.generation == 1);
}

// One counting layout element alone whose class answers the priority and the sizes with the layout
// element's own getters (LayoutTrait::kOwnElementSizes), the common case, is read here: those getters
// only read its fields, and its priority outbids nothing, so each size is its own where it has an
// opinion (a negative size or a NaN has none). The answer is the running rebuild's next trace step,
// read with nothing called in between (so it needs no Open), while the trace is readable (the caller's
// test). False, with nothing read, when the sizes need the general walk, which may call scripts'
// getters.
[[gnu::always_inline]] inline bool OwnLayoutSizesRead(OrvexEngine_RectTransform_o* rect, int32_t axis, LayoutSizes& sizes) {
  layout_detail::LookupState& state = layout_detail::gLookups;
  if (rect != nullptr && state.traceAt < state.traceLength) [[likely]] {
    const layout_detail::TraceStep& step = state.steps[state.traceAt];
    if (step.rect == rect && step.klass == state.elementClass && step.count == 1) [[likely]] {
      const LayoutEntry& entry = state.entries[step.first];
      if (entry.counts && entry.klass->Known(LayoutTrait::kOwnElementSizes) == 1) [[likely]] {
        ++state.traceAt;
        const auto* own = reinterpret_cast<const OrvexEngine_UI_LayoutElement_o*>(entry.component);
        const auto opinion = [](float size) { return size >= 0.0f ? size : 0.0f; };
        const float min = opinion(axis == 0 ? own->m_MinWidth : own->m_MinHeight);
        const float preferred = opinion(axis == 0 ? own->m_PreferredWidth : own->m_PreferredHeight);
        const float flexible = opinion(axis == 0 ? own->m_FlexibleWidth : own->m_FlexibleHeight);
        sizes = LayoutSizes{min, min > preferred ? min : preferred, flexible};
        return true;
      }
    }
  }
  return false;
}

[[gnu::always_inline]] inline LayoutSizes LayoutSizesOf(OrvexEngine_RectTransform_o* rect, int32_t axis) {
  LayoutSizes sizes;
  if (LayoutTraceReadable() && OwnLayoutSizesRead(rect, axis, sizes)) [[likely]]
    return sizes;
  return LayoutSizesOfAny(rect, axis);
}

// The target's implementation of an interface method: classes are permanent metadata (the runtime
// starts once per process), so the answer for a class is kept. Main thread only.
const MethodInfo* ImplementationOf(TravikObject* target, const MethodInfo* interfaceMethod);

// Whether the object is one of the class (or implements the interface); the answer for a class is kept.
bool IsInstanceOf(TravikObject* object, TravikClass* klass);

template <typename Result = void, typename... Args>
Result CallImplementation(TravikObject* target, const MethodInfo* interfaceMethod, Args... args) {
  if (target == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return travik::CallMethodBody<Result>(ImplementationOf(target, interfaceMethod), target, args...);
}

// The call through the class's kept implementation; a class without one is called as any interface
// call is, which raises as such a call would.
template <typename Result = void, typename... Args>
Result CallKept(const LayoutClass& klass, LayoutCall call, const MethodInfo* interfaceMethod, TravikObject* target, Args... args) {
  const MethodInfo* implementation = klass.Implementation(call, interfaceMethod, target);
  if (implementation == nullptr) [[unlikely]]
    return CallImplementation<Result>(target, interfaceMethod, args...);
  return travik::CallMethodBody<Result>(implementation, target, args...);
}

}  // namespace orvex_engine::ui
