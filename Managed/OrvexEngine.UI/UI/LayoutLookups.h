#pragma once
// The component lookups of layout. A rebuild asks every rect transform of its tree for its layout
// elements, controllers and ignorers again and again (each size of each child, in every pass, every
// frame): each rect transform's own components of a class are found once and kept. The kept answers
// hold until the engine's object structure version moves (a component added, removed or destroyed
// anywhere, a script component given another script: a layout script may do any of these), and are
// let go at the first lookup after it moved that no earlier answer is still being read through.
// Whether a component counts (enabled, active) is still asked at every use. Main thread only, as
// layout is.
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

// A kept component and its class's answers.
struct LayoutEntry {
  TravikObject* component;
  const LayoutClass* klass;
};

// The rect transform's own components of the class (an interface or a class), in component order. The
// answer is a snapshot: what a call made while walking it changes does not reach it, as with a filled
// list.
class LayoutComponents {
 public:
  LayoutComponents(OrvexEngine_RectTransform_o* rect, TravikClass* klass);
  ~LayoutComponents();
  LayoutComponents(const LayoutComponents&) = delete;
  LayoutComponents& operator=(const LayoutComponents&) = delete;

  int32_t size() const { return m_Count; }
  TravikObject* operator[](int32_t i) const { return Entry(i).component; }
  const LayoutClass& classOf(int32_t i) const { return *Entry(i).klass; }

 private:
  const LayoutEntry& Entry(int32_t i) const;

  int32_t m_First = 0;
  int32_t m_Count = 0;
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
LayoutSizes LayoutSizesOf(OrvexEngine_RectTransform_o* rect, int32_t axis);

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
